// The parts of a path the file commands read, and the one table of file
// types behind the loaders, the savers and the dialog filters.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/file_paths.h"
#include "app/file_types.h"

using namespace plm;

namespace {

// Three functions split the same path, and each row gives all three results, so that they agree on
// where the file name starts.
TEST(FilePaths, ExtensionAndFolderComeFromTheFileNameOnly) {
    struct Case {
        const char* path;
        const char* extension;
        const char* folder;
        const char* name;
    };
    // Only the extension is lower-cased; the name keeps its capitals. A file in the root keeps "/"
    // as its folder rather than an empty one. A path ending in a slash has an empty name, so the
    // dot in "d.fold/" belongs to the folder and gives no extension.
    const Case cases[] = {
        {"v1.2/model", "", "v1.2", "model"},  // a dot in a folder is no extension
        {"a.b/c.FOLD", "fold", "a.b", "c.FOLD"},
        {"x\\y.fold", "fold", "", "x\\y.fold"},  // a backslash belongs to the name
        {"/home/u/crane.Obj", "obj", "/home/u", "crane.Obj"},
        {"/c.fold", "fold", "/", "c.fold"},
        {"model.v2.dxf", "dxf", "", "model.v2.dxf"},
        {".fold", "", "", ".fold"},  // a hidden file, not an extension
        {"x.", "", "", "x."},
        {"d.fold/", "", "d.fold", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_extension(c.path), c.extension);
        EXPECT_EQ(folder_of(c.path), c.folder);
        EXPECT_EQ(file_name_of(c.path), c.name);
    }
}

// The extension is added after whatever the name holds and never replaces an ending, so "model.v2"
// keeps its "v2". Only a dot at the very end is reused.
TEST(FilePaths, AppendedExtension) {
    EXPECT_EQ(with_extension("/tmp/model", "fold"), "/tmp/model.fold");
    EXPECT_EQ(with_extension("v1.2/model", "dxf"), "v1.2/model.dxf");
    EXPECT_EQ(with_extension("model.v2", "fold"), "model.v2.fold");
    EXPECT_EQ(with_extension("model.", "svg"), "model.svg");
}

// description|pattern;pattern|... into pairs.
std::vector<std::pair<std::string, std::vector<std::string>>> split_wildcard(const std::string& w) {
    // The text is first cut at the bars into one flat list, with descriptions at even places and
    // pattern lists at odd ones. For example "A|*.x;*.y|B|*.z" gives four parts and so two pairs,
    // the first with two patterns.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar; (bar = w.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(w.substr(start, bar - start));
    // What follows the last bar has no bar to end it and is added here. An empty text thus gives
    // one empty part, an odd count that the check at the end reports.
    parts.push_back(w.substr(start));
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    // The bound stops before a description without patterns, so the access to the next part stays
    // in range.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> patterns;
        std::size_t s = 0;
        const std::string& p = parts[i + 1];
        for (std::size_t semi; (semi = p.find(';', s)) != std::string::npos; s = semi + 1)
            patterns.push_back(p.substr(s, semi - s));
        // As with the bars, the last pattern has no semicolon after it.
        patterns.push_back(p.substr(s));
        out.emplace_back(parts[i], patterns);
    }
    EXPECT_EQ(parts.size() % 2, 0u) << w;
    return out;
}

// The descriptions are compared letter for letter, uneven blanks and missing dots included. The
// patterns are checked apart from them, since those are what the chooser matches names against.
TEST(FileDialogs, FiltersKeepTheirTextsAndMatchEveryExtensionListed) {
    struct Case {
        FileDialogKind kind;
        const char* title;
        std::vector<std::string> descriptions;
        std::vector<std::vector<std::string>> extensions;
    };
    const std::vector<Case> cases{
        {FileDialogKind::open, "Open File", {"FOLD or DXF-2D or OBJ-3D (*.fold; *.dxf; *.obj)"}, {{"fold", "dxf", "obj"}}},
        {FileDialogKind::insert, "Insert File", {"FOLD or DXF-2D or OBJ-3D (*.fold;*.dxf; *.obj)"}, {{"fold", "dxf", "obj"}}},
        {FileDialogKind::add_reference, "Open File to Append", {"vector data(*txt; *xyz; *.dxf; *.obj) "},
         {{"txt", "xyz", "dxf", "obj"}}},
        {FileDialogKind::texture, "Open Texture", {"Image (*.bmp; *.png; *.jpg; *jpeg)"}, {{"bmp", "png", "jpg", "jpeg"}}},
        {FileDialogKind::save_as, "Save As", {"Save Model in FOLD format (*.fold)"}, {{"fold"}}},
        {FileDialogKind::export_model, "Export As", {"Export 3D Model in OBJ (*.obj)", "Crease Pattern in DXF (*.dxf)"},
         {{"obj"}, {"dxf"}}},
        {FileDialogKind::render_svg, "Save As", {"Rendering Image in SVG (*.svg)"}, {{"svg"}}},
    };
    // The whole pattern has to match, so a blank, a missing dot or a second extension in one
    // pattern fails.
    const std::regex plain_pattern(R"(\*\.[a-zA-Z]+)");
    for (const Case& c : cases) {
        const FileDialogFilters& d = file_dialog(c.kind);
        SCOPED_TRACE(std::string(d.title));
        EXPECT_EQ(d.title, c.title);
        const auto filters = split_wildcard(dialog_wildcard(d));
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // lists by the same number.
        ASSERT_EQ(filters.size(), c.descriptions.size());
        for (std::size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].first, c.descriptions[i]);
            // No blank around a pattern: the file chooser would never match it.
            for (const std::string& p : filters[i].second) EXPECT_TRUE(std::regex_match(p, plain_pattern)) << "'" << p << "'";
            // Only the presence of each expected pattern is required, so further ones such as
            // upper-case forms may stand beside it.
            for (const std::string& e : c.extensions[i]) {
                const auto& ps = filters[i].second;
                EXPECT_NE(std::find(ps.begin(), ps.end(), "*." + e), ps.end()) << e;
            }
        }
    }
    // Open dialogs also show upper-case names, which the loaders take.
    const auto open = split_wildcard(dialog_wildcard(file_dialog(FileDialogKind::open)));
    EXPECT_NE(std::find(open[0].second.begin(), open[0].second.end(), "*.FOLD"), open[0].second.end());
}

// This ties the dialogs to the format table: an extension shown in a dialog must have an entry
// with the flag and the function that the dialog's command relies on. Adding an extension to a
// filter alone fails here.
TEST(FileDialogs, EveryExtensionOfferedIsTakenByItsCommand) {
    for (const FileDialogFilters& d : file_dialogs()) {
        for (const FileFilter& f : d.filters) {
            for (std::string_view e : f.extensions) {
                SCOPED_TRACE(std::string(d.title) + " " + std::string(e));
                const FileFormat* format = find_format(file_formats(), e);
                // The entry is used below, so a missing one has to end the test instead of being
                // dereferenced.
                ASSERT_NE(format, nullptr);
                switch (d.kind) {
                case FileDialogKind::open:
                case FileDialogKind::insert:
                    EXPECT_TRUE(format->model);
                    EXPECT_NE(format->read, nullptr);
                    break;
                case FileDialogKind::add_reference:
                    EXPECT_TRUE(format->points);
                    EXPECT_NE(format->read_points, nullptr);
                    break;
                case FileDialogKind::texture:
                    EXPECT_TRUE(format->texture);
                    break;
                // The saving dialogs end up here. The check of the save flag makes a new opening
                // kind fail until it gets a case of its own.
                default:
                    EXPECT_TRUE(d.save);
                    EXPECT_TRUE(format->saved);
                    EXPECT_NE(format->write, nullptr);
                }
            }
        }
    }
}

TEST(FileDialogs, FilterIndexGivesTheExtensionToAppend) {
    const FileDialogFilters& exp = file_dialog(FileDialogKind::export_model);
    EXPECT_EQ(filter_extension(exp, 0), "obj");
    EXPECT_EQ(filter_extension(exp, 1), "dxf");
    // The export dialog has two filters, so only 0 and 1 are valid. An index past the end or below
    // zero falls back to the first filter, and a name still gets an extension.
    EXPECT_EQ(filter_extension(exp, 7), "obj");
    EXPECT_EQ(filter_extension(exp, -1), "obj");
    EXPECT_EQ(filter_extension(file_dialog(FileDialogKind::save_as), 0), "fold");
    EXPECT_EQ(filter_extension(file_dialog(FileDialogKind::render_svg), 0), "svg");
}

TEST(FileFormats, ExtensionsAreLowerCaseAndUnique) {
    const auto table = file_formats();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string e(table[i].extension);
        EXPECT_TRUE(std::regex_match(e, std::regex("[a-z]+"))) << e;
        // The addresses are compared, which also proves uniqueness: with two equal extensions the
        // lookup would return the same entry for both, and one of the two rows would fail.
        EXPECT_EQ(find_format(table, e), &table[i]) << e;
    }
    EXPECT_EQ(find_format(table, "FOLD"), nullptr);  // callers lower-case first
    // A name without an extension must match no format at all, not the first one.
    EXPECT_EQ(find_format(table, ""), nullptr);
}

}  // namespace
