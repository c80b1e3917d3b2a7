// Every OBJ file in the shared fixtures, written by other programs, loads
// into a consistent model; so do the same files as other programs also write
// them (CRLF or CR line ends, a signature, negative indices, "v/vt" corners),
// and a file with a missing field is refused with a line saying where.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/file_bytes.h"
#include "files/obj_reader.h"
#include "files/obj_writer.h"
#include "model/consistency.h"
#include "model/model.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/message_capture.h"
#include "tests/support/obj_text.h"

using namespace plm;
using namespace plm::test;

namespace {

namespace fs = std::filesystem;

// Only the top level of the folder is searched, and the extension must be exactly ".obj" in lower
// case. A missing folder makes the iterator throw, so both tests check for the fixtures first.
// Directory order is unspecified; sorting keeps the order of the runs the same everywhere.
std::vector<fs::path> obj_files() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(fixtures_dir()) / "obj"))
        if (entry.path().extension() == ".obj") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A failed read marks the test as failed but does not stop it: the caller goes on with whatever
// bytes came back.
std::string text_of(const fs::path& p) {
    std::string bytes;
    EXPECT_TRUE(read_file_bytes(p.string(), bytes)) << p;
    return bytes;
}

struct Loaded {
    LoadResult result;
    std::string console;
};

Loaded load(Model& m, const std::string& text, bool weld = false) {
    // Capturing starts before the load so that the reader's messages land in it, and they are
    // copied out while the capture still lives.
    MessageCapture console;
    Loaded l{load_obj_text(m, text, weld, 7), ""};
    l.console = console.text();
    return l;
}

// The text with every line rewritten by `f`, joined by `end`.
template <class F>
std::string rewrite(const std::string& text, const std::string& end, F f) {
    std::string out;
    size_t v_lines = 0;
    for (auto words : obj_records(text)) {
        // Counted before `f` is called, so a "v" line counts itself and an "f" line sees the
        // number of "v" lines above it, which is what negative indices count back from.
        if (!words.empty() && words[0] == "v") ++v_lines;
        std::string line;
        for (const std::string& w : f(words, v_lines)) line += (line.empty() ? "" : " ") + w;
        out += line + end;
    }
    return out;
}

using Words = std::vector<std::string>;

TEST(ObjFixtures, EveryFileLoads) {
    PLM_REQUIRE_FIXTURES();
    const auto files = obj_files();
    // An empty folder would otherwise pass without loading anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        SCOPED_TRACE(p.filename().string());
        const std::string text = text_of(p);
        const size_t v_lines = records_of(text, "v").size(), f_lines = records_of(text, "f").size();
        for (bool weld : {false, true}) {
            Model m;
            const Loaded l = load(m, text, weld);
            ASSERT_TRUE(l.result.ok) << l.result.reason;
            EXPECT_TRUE(check_consistency(m));
            EXPECT_GE(m.facelist.size(), f_lines);  // polygons come back as triangles
            // Welding may join several "v" lines into one vertex, so the count holds only without
            // it: a vertex that no face uses moves to `refvertlist`, the others stay in
            // `vertlist`.
            if (!weld) {
                EXPECT_EQ(m.vertlist.size() + m.refvertlist.size(), v_lines);
            }

            // Written by us and read again: the same mesh.
            for (bool write_tri : {true, false}) {
                Model back;
                // Read back without welding, so that vertices are not joined a second time and the
                // counts stay comparable.
                const Loaded again = load(back, obj_text(m, write_tri));
                ASSERT_TRUE(again.result.ok) << again.result.reason;
                EXPECT_EQ(back.vertlist.size(), m.vertlist.size());
                EXPECT_EQ(back.facelist.size(), m.facelist.size());
                EXPECT_TRUE(check_consistency(back));
            }
        }
    }
}

TEST(ObjFixtures, AsOtherProgramsWriteThem) {
    PLM_REQUIRE_FIXTURES();
    for (const fs::path& p : obj_files()) {
        SCOPED_TRACE(p.filename().string());
        const std::string text = text_of(p);
        Model plain;
        ASSERT_TRUE(load(plain, text).result.ok);
        const auto faces = model_faces(plain);

        const auto same = [](const Words& w, size_t) { return w; };
        // Corner tokens as "i", "i/t" or "i/t/n": the vertex index, and the rest.
        const auto split = [](const std::string& c) {
            // "7//3" gives 7 and "//3"; a plain "7" has no slash, so the whole token is the index
            // and the rest is empty.
            const size_t slash = c.find('/');
            return std::make_pair(std::stol(c.substr(0, slash)), slash == std::string::npos ? "" : c.substr(slash));
        };
        const auto negative = [&](Words w, size_t v_lines) {
            if (!w.empty() && w[0] == "f")
                for (size_t k = 1; k < w.size(); ++k) {
                    const auto [i, rest] = split(w[k]);
                    // With 10 "v" lines so far, index 10 becomes -1 and index 1 becomes -10. This
                    // expects positive indices in the fixture. Without the cast the subtraction
                    // would be unsigned and wrap to a huge number.
                    w[k] = std::to_string(i - static_cast<long>(v_lines) - 1) + rest;
                }
            return w;
        };
        const auto with_texture = [&](Words w, size_t) {
            if (!w.empty() && w[0] == "f")
                for (size_t k = 1; k < w.size(); ++k) {
                    const std::string i = std::to_string(split(w[k]).first);
                    // "5" becomes "5/5/1", replacing whatever followed the vertex index. No "vt"
                    // or "vn" lines are added to match.
                    w[k] = i + "/" + i + "/1";
                }
            return w;
        };
        // Strips all trailing newlines, so the last record is ended by the end of the text alone.
        std::string unended = text;
        while (!unended.empty() && unended.back() == '\n') unended.pop_back();
        struct Variant {
            const char* name;
            std::string text;
        };
        const Variant variants[] = {
            {"CRLF", rewrite(text, "\r\n", same)},
            {"CR", rewrite(text, "\r", same)},
            {"signature, no last line end", "\xEF\xBB\xBF" + unended},
            {"negative indices", rewrite(text, "\n", negative)},
            {"texture and normal indices", rewrite(text, "\n", with_texture)},
        };
        for (const Variant& v : variants) {
            SCOPED_TRACE(v.name);
            Model m;
            const Loaded l = load(m, v.text);
            ASSERT_TRUE(l.result.ok) << l.result.reason;
            // Must stop the test on a mismatch: the loop below checks only the end of the first
            // list while stepping through both.
            ASSERT_EQ(m.vertlist.size(), plain.vertlist.size());
            for (auto a = m.vertlist.begin(), b = plain.vertlist.begin(); a != m.vertlist.end(); ++a, ++b)
                EXPECT_EQ(a->pos, b->pos);
            EXPECT_EQ(model_faces(m), faces);
        }

        // A "v" line losing its last coordinate: refused, saying where.
        size_t line = 0, cut_line = 0;
        const std::string cut = rewrite(text, "\n", [&](Words w, size_t) {
            ++line;
            // Only the first "v" line is cut. It must hold exactly three coordinates: with a
            // weight after them, dropping the last word would leave a valid line.
            if (cut_line == 0 && !w.empty() && w[0] == "v") {
                cut_line = line;
                w.pop_back();
            }
            return w;
        });
        Model m;
        const Loaded l = load(m, cut);
        EXPECT_FALSE(l.result.ok);
        EXPECT_EQ(l.result.reason, "wrong number of tokens in line " + std::to_string(cut_line));
        // A refused load leaves nothing half-built in the model.
        EXPECT_TRUE(m.vertlist.empty() && m.facelist.empty());
    }
}

}  // namespace
