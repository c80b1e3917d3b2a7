// Saving and exporting: the writer chosen by the extension in any case, the
// filter's extension for a name without one, failures that say so, the
// questions before DXF and SVG, and the texture command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/file_paths.h"
#include "files/dxf_import.h"
#include "files/fold_reader.h"
#include "files/obj_reader.h"
#include "tests/app/file_commands_fakes.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/svg_checks.h"

using namespace plm;
using plm::test::FileRig;
using plm::test::TempFolder;

namespace {

namespace fs = std::filesystem;

// The model read back from a FOLD file has the saved one's vertices.
void expect_fold_of(const std::string& path, const Model& saved) {
    test::MessageCapture quiet;
    Model back;
    // A failed ASSERT returns from this helper only, so the calling test goes on with its own
    // checks afterwards.
    ASSERT_TRUE(load_fold(back, path).ok) << path;
    // Only the vertex counts are compared, so rounding of coordinates in the file's text cannot
    // fail the check.
    EXPECT_EQ(back.vertlist.size(), saved.vertlist.size());
}

// Each case queues one answer of the save dialog, runs Save As on a fresh model and reads the file
// back from the path it should have ended up at.
TEST(SaveAs, NamesWithoutAKnownExtensionGetTheFiltersOne) {
    TempFolder dir;
    // The folder has to exist beforehand, because saving into a missing folder is refused rather
    // than creating it.
    fs::create_directories(dir / "v1.2");
    struct Case {
        std::string typed;
        std::string written;
    };
    // An ending that is no known file type counts as part of the name: "model.v2" becomes
    // "model.v2.fold". A trailing dot is used up instead of doubled, so "dotted." becomes
    // "dotted.fold". A known ending is kept exactly as typed, capitals included.
    const std::vector<Case> cases{
        {dir / "model", dir / "model.fold"},
        {dir / "v1.2/model", dir / "v1.2/model.fold"},  // the folder's dot is no extension
        {dir / "model.v2", dir / "model.v2.fold"},
        {dir / "dotted.", dir / "dotted.fold"},
        {dir / "UPPER.FOLD", dir / "UPPER.FOLD"},
        {dir / "plain.fold", dir / "plain.fold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FileRig rig;
        const Model& m = rig.add(*test::flat_square_with_diagonal());
        // The answer is the typed path and the index of the chosen filter. Index 0 is the only
        // filter Save As has, the one for FOLD.
        rig.ui.save_files.push_back({c.typed, 0});
        rig.commands.on_save_as();
        EXPECT_TRUE(rig.ui.boxes.empty());
        // Every target is new in this folder, so a replace question here would mean that the
        // command looked at the wrong path.
        EXPECT_TRUE(rig.ui.replace_asked.empty());
        expect_fold_of(c.written, m);
        EXPECT_EQ(rig.ws.save_dir, folder_of(c.written));
        EXPECT_EQ(rig.ws.polyhedra.size(), 1u);  // saving takes no snapshot
    }
}

// The dialog returns "model", but the file at risk is "model.fold", a name that exists only once
// the extension is added. The command therefore has to ask about replacing it itself.
TEST(SaveAs, AnExistingFileNotNamedInTheDialogIsReplacedOnlyWhenAllowed) {
    TempFolder dir;
    const std::string existing = dir.write("model.fold", "keep me");
    // The refusal must come first: it checks that the old text is still there, and the allowed
    // pass then overwrites that text.
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        FileRig rig;
        const Model& m = rig.add(*test::flat_square_with_diagonal());
        rig.ui.replace = allow;
        rig.ui.save_files.push_back({dir / "model", 0});
        rig.commands.on_save_as();
        // The question is asked in both passes and carries the completed path, not the typed one.
        EXPECT_EQ(rig.ui.replace_asked, (std::vector<std::string>{existing}));
        if (allow)
            expect_fold_of(existing, m);
        else
            EXPECT_EQ(test::read_text(existing), "keep me");
    }
}

TEST(SaveFile, FailuresSaySoAndWriteNothing) {
    TempFolder dir;
    // A plain file that the first case uses as if it were a folder.
    const std::string file = dir.write("file", "");
    struct Case {
        std::string path;
        const char* reason;
    };
    // The cases cover the path as well as the type. The third writes a file inside "folder.fold"
    // and then takes the parent, so the target is a folder whose name has a valid extension and
    // only the folder check can reject it.
    const std::vector<Case> cases{
        {file + "/x.fold", "A part of the path is not a folder."},  // a file where a folder should be
        {dir / "nowhere/x.fold", "The folder does not exist."},
        {fs::path(dir.write("folder.fold/inside", "")).parent_path().string(), "It is a folder."},
        {dir / "x.txt", "Files ending in \".txt\" are not written by this program."},
        {dir / "x", "The file name has no extension."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileRig rig;
        rig.add(*test::flat_square_with_diagonal());
        // This calls save_file directly, without a dialog, so no filter can supply an extension
        // and "x" has to fail.
        EXPECT_FALSE(rig.commands.save_file(c.path));
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].caption, "Save Error");
        std::string text = "could not save file:\n" + c.path;
        if (*c.reason) text += std::string("\n") + c.reason;
        EXPECT_EQ(rig.ui.boxes[0].text, text);
        EXPECT_TRUE(rig.ui.questions.empty());  // no question for a file that cannot be written
        // This asks for a regular file rather than mere existence, since the folder case names
        // something that does exist.
        EXPECT_FALSE(fs::is_regular_file(c.path));
    }

    // With no model in the workspace a valid path also fails, with one message and without leaving
    // an empty file behind.
    FileRig empty;
    EXPECT_FALSE(empty.commands.save_file(dir / "y.fold"));
    ASSERT_EQ(empty.ui.boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "y.fold"));
}

// OBJ in any case; Planar Facets writes each flat region as one face.
TEST(SaveFile, ObjReadsBackWithItsFacets) {
    TempFolder dir;
    for (bool planar : {false, true}) {
        SCOPED_TRACE(planar);
        FileRig rig;
        // The diagonal is a flat crease here, so the two triangles lie in one flat region. With
        // the switch on they are written as one face, with it off as two.
        const Model& m = rig.add(*test::flat_square_with_diagonal(edge_flat));
        rig.ws.constraint[ConstraintOptions::planar] = planar;
        const std::string path = dir / (planar ? "planar.OBJ" : "tri.obj");
        EXPECT_TRUE(rig.commands.save_file(path));
        EXPECT_TRUE(rig.ui.questions.empty());
        EXPECT_TRUE(rig.ui.boxes.empty());
        std::size_t faces = 0;
        // The newline in the pattern ties each match to the start of a line, so only face records
        // are counted. The loop's increment steps past the match just found; without it the same
        // line would be found forever.
        for (std::size_t at = 0; (at = test::read_text(path).find("\nf ", at)) != std::string::npos; ++at) ++faces;
        EXPECT_EQ(faces, planar ? 1u : m.facelist.size());
        Model back;
        ASSERT_TRUE(load_obj(back, path).ok);
        // Merging the triangles must not drop a vertex, so this count is the same in both passes.
        EXPECT_EQ(back.vertlist.size(), m.vertlist.size());
    }
}

// The program's own DXF writer behind the table: the facet border question
// first, then a drawing that reads back as the same crease pattern.
TEST(SaveFile, DxfInAnyCaseAsksAboutFacetBordersAndReadsBack) {
    TempFolder dir;
    // Filled in loop order: entry 0 is the count without borders, entry 1 the count with them.
    // They are compared after the loop.
    std::vector<std::size_t> polylines;
    for (bool borders : {false, true}) {
        SCOPED_TRACE(borders);
        FileRig rig;
        const Model& m = rig.add(*test::flat_square_with_diagonal());
        rig.ui.facet_border = borders;
        const std::string path = dir / (borders ? "with.DXF" : "without.dxf");
        EXPECT_TRUE(rig.commands.save_file(path));
        // The question is asked once per save whatever the answer, and the upper-case extension
        // leads to it just the same.
        EXPECT_EQ(rig.ui.questions, (std::vector<std::string>{"facet border"}));
        EXPECT_TRUE(rig.ui.boxes.empty());
        const std::string text = test::read_text(path);
        std::size_t n = 0;
        // The pattern includes the group code line before the entity name, so the word elsewhere
        // in the drawing is not counted.
        for (std::size_t at = text.find("  0\nPOLYLINE\n"); at != std::string::npos;
             at = text.find("  0\nPOLYLINE\n", at + 1))
            ++n;
        polylines.push_back(n);
        Model back;
        // Both variants must read back to the same counts: the border polylines repeat existing
        // edges and may not turn into extra vertices or facets.
        ASSERT_TRUE(load_dxf(back, path).ok);
        EXPECT_EQ(back.vertlist.size(), m.vertlist.size());
        EXPECT_EQ(back.facelist.size(), m.facelist.size());
    }
    // "&Yes" adds a border polyline per facet.
    EXPECT_EQ(polylines[1], polylines[0] + 2);

    // A missing folder also has to fail for this writer, with one message and no file.
    FileRig rig;
    rig.add(*test::flat_square_with_diagonal());
    EXPECT_FALSE(rig.commands.save_file(dir / "nowhere/x.dxf"));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The reason that may follow is left open.
    EXPECT_EQ(rig.ui.boxes[0].text.rfind("could not save file:\n" + (dir / "nowhere/x.dxf"), 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "nowhere/x.dxf"));
}

// The writers in this table only record their job and report success, so the test sees which
// format was picked and with what settings, and no file is written.
TEST(Export, FilterChoosesTheFormatOfANameWithoutExtension) {
    // Static storage lets the lambdas below use these two lists without capturing anything.
    static std::vector<std::string> written;
    static std::vector<SaveJob> jobs;
    static const FileFormat table[] = {
        {.extension = "obj", .name = "OBJ", .saved = true,
         .write = [](SaveJob& j) { written.push_back("obj " + j.path); jobs.push_back(j); return true; }},
        {.extension = "dxf", .name = "DXF", .saved = true,
         .write = [](SaveJob& j) { written.push_back("dxf " + j.path); jobs.push_back(j); return true; },
         .question = SaveQuestion::facet_border},
    };
    TempFolder dir;
    FileRig rig;
    // A second command object on the same workspace and dialogs, so that the recording table is
    // used instead of the one behind rig.commands.
    FileCommands commands(rig.ws, rig.ui, table);
    rig.add(*test::flat_square_with_diagonal());
    // The exports take these answers in order. Filter 0 turns "a" into "a.obj" and filter 1 turns
    // "b" into "b.dxf". "c.OBJ" already names a known type, which wins over the DXF filter chosen
    // with it.
    rig.ui.save_files = {{dir / "a", 0}, {dir / "b", 1}, {dir / "c.OBJ", 1}};
    rig.ui.facet_border = true;
    rig.ws.constraint[ConstraintOptions::planar] = true;

    commands.on_export();
    commands.on_export();
    commands.on_export();

    EXPECT_EQ(written, (std::vector<std::string>{"obj " + (dir / "a.obj"), "dxf " + (dir / "b.dxf"),
                                                  "obj " + (dir / "c.OBJ")}));
    // Three exports but one question, because only the DXF entry of the table carries one.
    EXPECT_EQ(rig.ui.questions, (std::vector<std::string>{"facet border"}));
    ASSERT_EQ(jobs.size(), 3u);
    // Job 1 is the DXF export; the yes to the facet border question reaches the writer through
    // this flag.
    EXPECT_TRUE(jobs[1].write_faces);
    for (const SaveJob& j : jobs) EXPECT_FALSE(j.write_tri);  // Planar Facets on
    EXPECT_EQ(rig.ui.dialogs[0]->kind, FileDialogKind::export_model);
}

TEST(RenderSvg, ViewOnlyOrWithTheThreeOrthographicViews) {
    TempFolder dir;
    struct Case {
        RenderMode mode;
        std::vector<const char*> files;
    };
    // The three extra views take their names from the chosen one, with a suffix before the
    // extension. Cancelling must leave the folder empty even though a save answer is queued.
    const std::vector<Case> cases{
        {RenderMode::view_only, {"pic.svg"}},
        {RenderMode::with_orthographic_views, {"pic.svg", "pic_T.svg", "pic_F.svg", "pic_R.svg"}},
        {RenderMode::cancelled, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.size());
        FileRig rig;
        Model& m = rig.add(*test::folded_square(1.0));
        // The canvas has to be aimed at this model first, since the picture is drawn from the
        // canvas's view.
        rig.ui.canvas.center_view(&m, 1);
        rig.ui.render_mode = c.mode;
        rig.ui.save_files.push_back({dir / "pic", 0});

        rig.commands.on_render_svg();

        EXPECT_EQ(rig.ui.questions, (std::vector<std::string>{"render mode"}));
        EXPECT_TRUE(rig.ui.boxes.empty());
        std::vector<std::string> found;
        // A directory is listed in no particular order, so both lists are sorted before they are
        // compared. Listing the whole folder also catches files that should not be there.
        for (const auto& e : fs::directory_iterator(dir.path())) found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected(c.files.begin(), c.files.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
        for (const std::string& f : found) {
            const test::ParsedSvg svg(test::read_text(dir / f));
            ASSERT_NE(svg.svg, nullptr) << f;
            // Each facet gives one polygon in every view, including a view in which another facet
            // may cover it.
            EXPECT_EQ(svg.all("polygon").size(), m.facelist.size()) << f;
            // Only the picture of the current view is 640 wide; the orthographic ones are 1024.
            EXPECT_STREQ(svg.svg->Attribute("width"), f == "pic.svg" ? "640.000000" : "1024.000000") << f;
        }
        // The next case lists the same folder and saves under the same name, so leftovers would
        // spoil its result.
        for (const std::string& f : found) fs::remove(dir / f);
    }
}

TEST(RenderSvg, WithoutAViewNothingIsDrawn) {
    TempFolder dir;
    FileRig rig;
    rig.add(*test::flat_square_with_diagonal());
    rig.ui.has_canvas = false;
    // A drawing needs a canvas to take the view from. Without one the save fails with a message,
    // although the path and the model are fine.
    EXPECT_FALSE(rig.commands.save_file(dir / "pic.svg"));
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "pic.svg"));
}

// ---- texture ----

TEST(Texture, RepeatCountFromTheAnswer) {
    struct Case {
        const char* answer;
        int fallback;
        int count;
    };
    // The whole answer must be an integer, with blanks around it and a plus sign allowed; "2.5",
    // "9x" and a number too large for int give the fallback. The result is then raised to at least
    // 1, and the fallback too: an empty answer with fallback 0 gives 1.
    const Case cases[] = {
        {"", 3, 3},     {"5", 3, 5},     {" 7 ", 3, 7},  {"+4", 3, 4},  {"1", 3, 1},   {"0", 3, 1},
        {"-4", 3, 1},   {"abc", 3, 3},   {"2.5", 3, 3},  {"9x", 3, 3},  {"", 0, 1},    {"99999999999", 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileCommands::repeat_count(c.answer, c.fallback), c.count) << "'" << c.answer << "' " << c.fallback;
}

TEST(Texture, PromptStartsAtTheSmallerScaleAndAFailedImageSaysSo) {
    TempFolder dir;
    FileRig rig;
    // The smaller scale, 3.7, is cut down to "3" for the prompt; rounding to the nearest would
    // show "4".
    rig.ui.canvas.tex_scale = {3.7, 5.2};
    rig.ws.file_name = "model.fold";
    const std::string image = dir / "paper.PNG";
    rig.ui.files = {{image}, {image}};

    // The first load accepts the default with an empty answer and repeats 3 times. The second asks
    // for 4 and is made to fail, so exactly one message is expected from the two.
    rig.ui.repeat_answer = "";
    rig.commands.on_load_texture();
    rig.ui.texture_loads = false;
    rig.ui.repeat_answer = "4";
    rig.commands.on_load_texture();

    EXPECT_EQ(rig.ui.dialogs[0]->kind, FileDialogKind::texture);
    EXPECT_EQ(rig.ui.repeat_defaults, (std::vector<std::string>{"3", "3"}));
    ASSERT_EQ(rig.ui.textures.size(), 2u);
    EXPECT_EQ(rig.ui.textures[0], std::make_pair(image, 3.0));
    EXPECT_EQ(rig.ui.textures[1], std::make_pair(image, 4.0));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "could not load the texture image:\n" + image);
    // The image's folder is remembered for the next open dialog, but the model's file name stays:
    // a texture is not the document.
    EXPECT_EQ(rig.ws.open_dir, dir.path().string());
    EXPECT_EQ(rig.ws.file_name, "model.fold");

    // Without a canvas the load is refused before any image is handed over, so the list still
    // holds the two earlier attempts.
    rig.ui.has_canvas = false;
    EXPECT_FALSE(rig.commands.load_texture(image));
    EXPECT_EQ(rig.ui.textures.size(), 2u);
}

}  // namespace
