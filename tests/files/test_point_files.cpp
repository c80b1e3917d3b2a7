// Reference points from point lists and from the vertices of OBJ files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/point_files.h"
#include "model/model.h"
#include "tests/support/message_capture.h"
#include "tests/support/scratch_file.h"

using namespace plm;
using plm::test::MessageCapture;
using plm::test::ScratchFile;

namespace {

using Points = std::vector<vector3dT<double>>;

// Copies positions only, in list order, so comparing the result with a Points value also checks
// the order and the number of vertices.
Points reference_points(const Model& m) {
    Points p;
    for (const Vert& v : m.refvertlist) p.push_back(v.pos);
    return p;
}

// Puts the ending after the last line too, and turns an empty string in the list into a blank line
// of the file.
std::string lines(const std::vector<std::string>& ls, const std::string& end) {
    std::string t;
    for (const std::string& l : ls) t += l + end;
    return t;
}

// Mixes blank, comma, semicolon and quoted separators with comments, one of them indented, and a
// blank line. The last line has a fourth number, which mixed_points shows is dropped.
const std::vector<std::string> mixed_file = {"# hdr", "1 2 3", "4;5;6", "\"7\",\"8\",\"9\"", "   # c", "",
                                             "10 11 12 13"};
const Points mixed_points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};

TEST(ImportPoints, FileTable) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        Points points;
    };
    const std::string long_comment = "#" + std::string(2000, 'a');
    // The result is 0 once a line gives a point and -1 when none does. A line that is neither
    // blank nor a comment counts even without a number: missing or unreadable fields become 0, so
    // "5" gives (5, 0, 0). Words starting with "nan" or "inf", and 1e999, which overflows a
    // double, must also end as 0. The signature literal is split because a hex escape would
    // otherwise swallow the digit 1 after it.
    const Case cases[] = {
        {"LF", lines(mixed_file, "\n"), 0, mixed_points},
        {"CRLF", lines(mixed_file, "\r\n"), 0, mixed_points},
        {"CR", lines(mixed_file, "\r"), 0, mixed_points},
        {"blank CRLF line", "1 2 3\r\n \r\n\t\r\n", 0, {{1, 2, 3}}},
        {"header of words", "x,y,z\n", 0, {{0, 0, 0}}},
        {"one or two fields", "1 2\n5\n", 0, {{1, 2, 0}, {5, 0, 0}}},
        {"number prefixes", "1.5e1abc;-2x;.5\n", 0, {{15, -2, 0.5}}},
        {"no finite number", "nanometres,information,1e999\n-1e999 0 0\n", 0, {{0, 0, 0}, {0, 0, 0}}},
        {"signature", "\xEF\xBB\xBF" "1 2 3\n", 0, {{1, 2, 3}}},
        {"long comment", long_comment + "\n1 2 3\n", 0, {{1, 2, 3}}},
        {"long point line", "1 2 3" + std::string(3000, ' ') + "4\n", 0, {{1, 2, 3}}},
        {"only comments", "# a\n\n", -1, {}},
        {"empty", "", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile file(".xyz", c.text);
        Model m;
        EXPECT_EQ(import_points(m, file.path()), c.result);
        EXPECT_EQ(reference_points(m), c.points);
        for (const Vert& v : m.refvertlist) EXPECT_EQ(v.target_pos, (vector3dT<double>{0, 0, 0}));
        // The points are for reference only: the import must not add vertices to the model proper.
        EXPECT_TRUE(m.vertlist.empty());
    }
}

TEST(ImportPoints, AppendsAfterTheReferenceVerticesThere) {
    ScratchFile file(".txt", lines(mixed_file, "\n"));
    Model m;
    // A vertex that is not in the file, so that replacing the list or inserting in front of it
    // would show.
    m.refvertlist.emplace_back(vector3dT<double>{-1, -1, -1}, vector3dT<double>{0, 0, 0});
    EXPECT_EQ(import_points(m, file.path()), 0);
    Points expected = {{-1, -1, -1}};
    expected.insert(expected.end(), mixed_points.begin(), mixed_points.end());
    EXPECT_EQ(reference_points(m), expected);
}

TEST(ImportPoints, MissingFile) {
    // Both importers have the same signature, so the braced list deduces one function pointer type
    // and they share the checks.
    for (auto import : {import_points, import_obj_points}) {
        MessageCapture console;
        Model m;
        m.refvertlist.emplace_back(vector3dT<double>{1, 2, 3}, vector3dT<double>{0, 0, 0});
        EXPECT_EQ(import(m, "/nonexistent-folder/points.txt"), -1);
        EXPECT_EQ(console.text(), "could not open file\n");
        // A failed open leaves the vertices that were there.
        EXPECT_EQ(m.refvertlist.size(), 1u);
    }
}

TEST(ImportObjPoints, VertexLinesOnly) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        Points points;
        std::string console;
    };
    // Vertex lines are echoed after a tab, without the carriage return of a CRLF ending. "v 4 5"
    // is echoed as well, then reported and skipped, while the result stays 0 because another line
    // gave a point. A fourth number is ignored, and "vt" and "vn" lines are not vertices.
    const Case cases[] = {
        {"mixed", "v 1 2 3\nv 4 5\n# v 9 9 9\nvt 1 1\n", 0, {{1, 2, 3}},
         "\tv 1 2 3\n\tv 4 5\nerror! vert coord should be 3D\n"},
        {"CRLF, weight, tabs", "v\t1 2 3 1\r\nf 1 2 3\r\n", 0, {{1, 2, 3}}, "\tv\t1 2 3 1\n"},
        {"no number", "v a 2 inf\n", 0, {{0, 2, 0}}, "\tv a 2 inf\n"},
        {"no v line", "# 3 vertices\nf 1 2 3\nvn 0 0 1\n", -1, {}, ""},
        {"long comment", "#" + std::string(2000, 'v') + "\nv 1 2 3\n", 0, {{1, 2, 3}}, "\tv 1 2 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile file(".obj", c.text);
        Model m;
        MessageCapture console;
        EXPECT_EQ(import_obj_points(m, file.path()), c.result);
        EXPECT_EQ(reference_points(m), c.points);
        EXPECT_EQ(console.text(), c.console);
        EXPECT_TRUE(m.vertlist.empty());
    }
}

}  // namespace
