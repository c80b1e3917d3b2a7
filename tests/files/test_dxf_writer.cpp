// Writing DXF drawings: the exact text of a small sheet, the layers by crease
// type, the turn of the crease-pattern view, facet polylines, and reading the
// written file back with this program and with ezdxf.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/dxf_import.h"
#include "files/dxf_reader.h"
#include "files/dxf_writer.h"
#include "model/consistency.h"
#include "model/model.h"
#include "model/parts.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

namespace {

// The process id in the name keeps test processes running at the same time from overwriting each
// other's files. Within one process the same name gives the same path again, so each test removes
// its file before the path is reused.
std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("plm_dxf_writer_" + std::to_string(::getpid()) + "_" + name + ".dxf"))
        .string();
}

// The unit square with its diagonal from vertex 0 (0, 0) to vertex 2 (1, 1),
// laid out where it lies.
std::unique_ptr<Model> square(int diagonal_type) {
    test::MessageCapture quiet;
    auto m = test::flat_square_with_diagonal(diagonal_type);
    // Each edge's flat position is set to the position of the vertex at its head. The drawings are
    // written from p2d, so tests scale p2d, or set cp_rotation, to change the expected text.
    for (Edge& e : m->edgelist) e.p2d = {e.vert->pos.x, e.vert->pos.y};
    return m;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after the last match, not past its end, so overlapping
    // matches count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One letter for each segment, in the order the reader stores them. chop() is not called, so the
// string mirrors the written file: the diagonal first, if there is one, then the four border
// sides.
std::string letters(const std::string& text) {
    test::MessageCapture quiet;
    DxfReader r;
    r.read_dxf_text(text);
    std::string s;
    for (const DxfSegment& seg : r.segments) s += seg.letter;
    return s;
}

// The text expected when facets are not written. The 70 group gives the number of layers that
// follow, five here; with facets it becomes 6 and a Face layer is added at the end.
const char* const head_and_tables =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1006\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n5\n"
    "  0\nLAYER\n  2\nCrease\n 62\n0\n"
    "  0\nLAYER\n  2\nOutline\n 62\n3\n"
    "  0\nLAYER\n  2\nMountain\n 62\n1\n"
    "  0\nLAYER\n  2\nValley\n 62\n5\n"
    "  0\nLAYER\n  2\nTriangulation\n 62\n7\n"
    "  0\nENDTAB\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n";

TEST(DxfWriter, TextOfASquareWithAValleyDiagonal) {
    auto m = square(edge_valley);
    const std::string text = dxf_text(*m, true, false);
    // rfind with start position 0 can match only at the very beginning, so this checks that the
    // text starts with the header.
    ASSERT_EQ(text.rfind(head_and_tables, 0), 0u) << text;
    // The diagonal once, from the head with the larger id to the smaller.
    EXPECT_EQ(count(text, "  0\nLINE\n"), 1u);
    // Groups 10 and 20 hold the start, 11 and 21 the end, so the line runs from vertex 2 at (1, 1)
    // to vertex 0 at (0, 0).
    EXPECT_NE(text.find("  0\nLINE\n  8\nValley\n 62\n5\n 10\n1\n 20\n1\n 11\n0\n 21\n0\n"), std::string::npos)
        << text;
    // One closed border polyline through the four corners.
    EXPECT_EQ(count(text, "  0\nPOLYLINE\n"), 1u);
    EXPECT_NE(text.find("  0\nPOLYLINE\n  8\nOutline\n 70\n1\n 62\n3\n 10\n0\n 20\n0\n  0\nVERTEX\n"),
              std::string::npos);
    // The polyline carries the closed flag, 70 with value 1, so the first corner is not repeated:
    // four vertices, not five.
    EXPECT_EQ(count(text, "VERTEX\n"), 4u);
    for (const char* corner : {" 10\n0\n 20\n0\n", " 10\n1\n 20\n0\n", " 10\n1\n 20\n1\n", " 10\n0\n 20\n1\n"})
        EXPECT_NE(text.find("VERTEX\n" + std::string(corner)), std::string::npos) << corner;
    const std::string tail = "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Writing must leave every edge's flag cleared on the model.
    for (const Edge& e : m->edgelist) EXPECT_FALSE(e.flag);
}

TEST(DxfWriter, TurnOfTheCreasePatternView) {
    auto m = square(edge_valley);
    m->cp_rotation = {0, 1};  // a quarter turn: (x, y) -> (-y, x)
    const std::string text = dxf_text(*m, true, false);
    // Vertex 2 at (1, 1) turns to (-1, 1), and vertex 0 stays at the origin. The comparison is on
    // exact text, so a zero written as -0 would fail here.
    EXPECT_NE(text.find("  8\nValley\n 62\n5\n 10\n-1\n 20\n1\n 11\n0\n 21\n0\n"), std::string::npos) << text;
    for (const char* corner : {" 10\n0\n 20\n0\n", " 10\n0\n 20\n1\n", " 10\n-1\n 20\n1\n", " 10\n-1\n 20\n0\n"})
        EXPECT_NE(text.find("VERTEX\n" + std::string(corner)), std::string::npos) << corner;
}

// Layer and colour by crease type, and what the reader makes of them.
TEST(DxfWriter, LayersByTypeAndTheirLetters) {
    struct Case {
        int type;
        bool write_tri;
        const char* line;  // empty: no LINE
        const char* letters;
    };
    // The first letter comes from the diagonal and the four Bs from the sides of the border. Both
    // supplementary types and the unassigned one share the Crease layer, so all three read back as
    // C and their difference is lost in the file.
    const Case cases[] = {
        {edge_mountain, false, "  8\nMountain\n 62\n1\n", "MBBBB"},
        {edge_valley, false, "  8\nValley\n 62\n5\n", "VBBBB"},
        {edge_supp_mountain, false, "  8\nCrease\n 62\n0\n", "CBBBB"},
        {edge_supp_valley, false, "  8\nCrease\n 62\n0\n", "CBBBB"},
        {edge_unassigned, false, "  8\nCrease\n 62\n0\n", "CBBBB"},
        {edge_flat, true, "  8\nTriangulation\n 62\n7\n", "TBBBB"},
        {edge_flat, false, "", "BBBB"},
    };
    for (const Case& c : cases) {
        auto m = square(c.type);
        const std::string text = dxf_text(*m, c.write_tri, false);
        if (*c.line)
            EXPECT_NE(text.find(std::string("LINE\n") + c.line), std::string::npos) << c.type;
        else
            EXPECT_EQ(count(text, "  0\nLINE\n"), 0u) << c.type;
        EXPECT_EQ(letters(text), c.letters) << c.type;
    }
}

TEST(DxfWriter, FacetPolylines) {
    struct Case {
        int type;
        bool write_tri;
        size_t facets, corners;
    };
    // Triangles joined by a flat crease are one polygon unless triangles are asked for.
    const Case cases[] = {{edge_valley, false, 2, 3}, {edge_flat, false, 1, 4}, {edge_flat, true, 2, 3}};
    for (const Case& c : cases) {
        auto m = square(c.type);
        const std::string text = dxf_text(*m, c.write_tri, true);
        EXPECT_NE(text.find(" 70\n6\n"), std::string::npos);
        EXPECT_NE(text.find("  0\nLAYER\n  2\nTriangulation\n 62\n7\n  0\nLAYER\n  2\nFace\n 62\n0\n  0\nENDTAB\n"),
                  std::string::npos);
        // The vertices are counted separately because this header, with its point at the origin,
        // is the same for every facet polyline.
        const std::string header = "  0\nPOLYLINE\n  8\nFace\n 70\n1\n 62\n0\n 10\n0\n 20\n0\n";
        EXPECT_EQ(count(text, header), c.facets) << c.type;
        // Four border corners plus those of the facets: 4 + 2 * 3 = 10 for the valley, 4 + 1 * 4 =
        // 8 for the flat crease left out, and 10 again when triangles are asked for.
        EXPECT_EQ(count(text, "VERTEX\n"), 4 + c.facets * c.corners) << c.type;
        for (const Edge& e : m->edgelist) EXPECT_FALSE(e.flag);
    }
}

TEST(DxfWriter, CutPathLines) {
    auto m = square(edge_valley);
    Edge* border = nullptr;
    // An edge with no face lies on the outside of the sheet. The loop keeps the last one found;
    // any of the four would do.
    for (Edge& e : m->edgelist)
        if (!e.face) border = &e;
    ASSERT_NE(border, nullptr);
    m->cutpath.push_back(border);
    const std::string text = dxf_text(*m, true, false);
    // The valley diagonal and the cut path edge. The cut edge gets a LINE of its own on the
    // Outline layer, besides its place in the border polyline.
    EXPECT_EQ(count(text, "  0\nLINE\n"), 2u);
    EXPECT_EQ(count(text, "  0\nLINE\n  8\nOutline\n 62\n3\n"), 1u);
}

// Sheets the program wrote load again with their regions and creases.
TEST(DxfWriter, ProgramReadsItsOwnFiles) {
    struct Case {
        int type;
        bool write_tri, write_faces;
        size_t facets;  // after the load's triangulation
        int diagonal;   // type of the diagonal read back
    };
    const Case cases[] = {
        {edge_valley, true, false, 2, edge_valley},
        {edge_mountain, false, true, 2, edge_mountain},  // facet polylines repeat the creases: dropped
        {edge_flat, false, false, 2, edge_flat},         // an uncreased sheet is one region, triangulated
        {edge_flat, true, true, 2, edge_flat},
    };
    for (const Case& c : cases) {
        auto m = square(c.type);
        const std::string path = temp_path("own");
        test::MessageCapture console;
        ASSERT_TRUE(save_dxf(*m, path, c.write_tri, c.write_faces));
        Model back;
        const LoadResult r = load_dxf(back, path);
        // Removed before the result is checked, so a failed load leaves no file behind.
        std::remove(path.c_str());
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_TRUE(check_consistency(back));
        EXPECT_EQ(back.vertlist.size(), 4u) << c.type;
        EXPECT_EQ(back.facelist.size(), c.facets) << c.type;
        // The total catches facets loaded twice or lost, whichever way the square was divided.
        double area = 0;
        for (const Face& f : back.facelist) area += f.area;
        EXPECT_NEAR(area, 1, 1e-12) << c.type;
        int interior = -1;
        // Only the diagonal has a face on both sides, so both of its halves give the same type.
        // Without such an edge, interior keeps its starting value of -1.
        for (const Edge& e : back.edgelist)
            if (e.face && e.pair && e.pair->face) interior = e.type;
        EXPECT_EQ(interior, c.diagonal) << c.type;
    }
}

// A larger sheet: the waterbomb base, laid out by unfolding, written and read
// back keeps its eight triangles and their areas.
TEST(DxfWriter, RoundTripOfALoadedDrawing) {
    test::MessageCapture console;
    Model m;
    ASSERT_TRUE(load_dxf(m, std::string(PLM_SOURCE_DIR) + "/tests/files/dxf/waterbomb_lines_r12.dxf").ok);
    unfold_parts(m);
    const std::string path = temp_path("waterbomb");
    ASSERT_TRUE(save_dxf(m, path, false, true));
    Model back;
    ASSERT_TRUE(load_dxf(back, path).ok);
    std::remove(path.c_str());
    ASSERT_EQ(back.facelist.size(), 8u);
    // Eight equal triangles of 5000 make up a sheet of 40000.
    for (const Face& f : back.facelist) EXPECT_NEAR(f.area, 5000, 1e-6);
    size_t mountains = 0, valleys = 0;
    for (const Edge& e : back.edgelist) {
        // Each comparison adds 0 or 1. The list holds both halves of a crease, so the 8 expected
        // below means four creases of each type.
        mountains += e.type == edge_mountain;
        valleys += e.type == edge_valley;
    }
    EXPECT_EQ(mountains, 8u);
    EXPECT_EQ(valleys, 8u);
}

TEST(DxfWriter, CommaLocaleWritesPoints) {
    auto m = square(edge_valley);
    // Halving turns the corner at 1 into 0.5. Whole numbers have no decimal separator and could
    // not show a comma.
    for (Edge& e : m->edgelist) e.p2d = e.p2d * 0.5;
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    const std::string text = dxf_text(*m, true, false);
    // The locale belongs to the whole process, so it is put back before the check; otherwise later
    // tests would run with decimal commas.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_NE(text.find(" 10\n0.5\n 20\n0.5\n"), std::string::npos);
}

TEST(DxfWriter, UnwritablePathIsReported) {
    auto m = square(edge_valley);
    test::MessageCapture console;
    // The folder does not exist, so opening the file fails whatever rights the user running the
    // test has.
    EXPECT_FALSE(save_dxf(*m, "/nonexistent/folder/out.dxf", true, false));
    EXPECT_NE(console.text().find("could not write file /nonexistent/folder/out.dxf"), std::string::npos);
}

// ---- ezdxf, when this machine has it

std::string python_with_ezdxf() {
    // The system interpreter is tried first, then whichever one is on the path. The probe exits
    // with 0 only if the import works; if neither does, the empty result makes the caller skip the
    // test.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(python) + " -c 'import ezdxf' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return python;
    }
    return {};
}

std::vector<std::string> ezdxf_listing(const std::string& python, const std::string& path, int& status) {
    // Error output is joined to the listing, so a Python traceback shows up in the test's failure
    // message.
    const std::string command =
        python + " " + std::string(PLM_SOURCE_DIR) + "/tests/files/dxf/read_back.py '" + path + "' 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        // A status other than 0 makes the caller's check fail, just as a failing script would.
        status = -1;
        return lines;
    }
    char buf[1024];
    // fgets stops at a newline or after 1023 characters, so a longer line would arrive as several
    // entries.
    while (std::fgets(buf, sizeof buf, pipe)) {
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        lines.push_back(s);
    }
    // pclose waits for the script to end and returns its status, which is why it comes after all
    // output has been read.
    status = pclose(pipe);
    return lines;
}

TEST(DxfWriter, EzdxfReadsWhatWasWritten) {
    const std::string python = python_with_ezdxf();
    if (python.empty()) GTEST_SKIP() << "python3 with ezdxf not found (Debian package python3-ezdxf)";
    auto m = square(edge_valley);
    m->cp_rotation = {0, 1};
    const std::string path = temp_path("ezdxf");
    {
        test::MessageCapture quiet;
        ASSERT_TRUE(save_dxf(*m, path, true, true));
    }
    int status = 0;
    const std::vector<std::string> lines = ezdxf_listing(python, path, status);
    std::remove(path.c_str());
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    ASSERT_EQ(status, 0) << all;
    const std::vector<std::string> want{
        "version AC1009",  // AC1006 is loaded as R12
        "layer Crease 0",
        "layer Outline 3",
        "layer Mountain 1",
        "layer Valley 5",
        "layer Triangulation 7",
        "layer Face 0",
        "LINE Valley 5 -1.0 1.0 0.0 0.0",
        "POLYLINE Outline 1 4",
        "POLYLINE Face 1 3",
        "POLYLINE Face 1 3",
    };
    // This only proves that each line is present: the repeated Face line finds the same match
    // twice. The counts below settle how many there are.
    for (const std::string& w : want) EXPECT_NE(all.find(w + "\n"), std::string::npos) << w << "\n" << all;
    // The leading newline keeps "LINE " from also matching the end of "POLYLINE ".
    EXPECT_EQ(count(all, "\nLINE "), 1u) << all;
    // One outline and two triangles.
    EXPECT_EQ(count(all, "\nPOLYLINE "), 3u) << all;
}

}  // namespace
