// Reading OBJ text: one small file per case, with the console lines that
// say what was read, left out or refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/constants.h"
#include "files/obj_reader.h"
#include "model/consistency.h"
#include "model/model.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/scratch_file.h"

using namespace plm;
using plm::test::MessageCapture;

namespace {

struct Loaded {
    LoadResult result;
    std::string console;
};

Loaded load(Model& m, const std::string& text, bool weld = false, int digits = 7) {
    MessageCapture console;
    Loaded l;
    l.result = load_obj_text(m, text, weld, digits);
    l.console = console.text();
    return l;
}

// n "v" lines of points no three of which lie on a line: vertex i at (i, i^2, 0).
std::string vertices(int n) {
    std::string t;
    for (int i = 1; i <= n; ++i) t += "v " + std::to_string(i) + " " + std::to_string(i * i) + " 0\n";
    return t;
}

bool empty(const Model& m) {
    return m.vertlist.empty() && m.refvertlist.empty() && m.edgelist.empty() && m.facelist.empty();
}

// The x of each corner of the facet, from the head of its half-edge on.
std::vector<double> corner_xs(const Face& f) {
    std::vector<double> xs;
    const Edge* e = f.edge;
    do {
        xs.push_back(e->vert->pos.x);
        e = e->next;
    } while (e != f.edge && xs.size() < 100);
    return xs;
}

// The half-edge from the vertex at `from` to the vertex at `to`, or null.
Edge* edge_between(Model& m, vector3dT<double> from, vector3dT<double> to) {
    for (Edge& e : m.edgelist)
        if (e.pair && e.pair->vert->pos == from && e.vert->pos == to) return &e;
    return nullptr;
}

TEST(ObjReader, Refusals) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // the console line that says why, also the reason
    };
    const Case cases[] = {
        {"index past the v lines", vertices(10) + "f 1 2 11\n", "index exceeds the range in line 11"},
        {"negative index past the first", vertices(10) + "f 1 2 -11\n", "index exceeds the range in line 11"},
        {"index 0", vertices(3) + "f 0 1 2\n", "index exceeds the range in line 4"},
        {"index beyond 32 bits", vertices(3) + "f 1 2 4294967297\n", "index exceeds the range in line 4"},
        {"index beyond 64 bits", vertices(3) + "f 1 2 18446744073709551617\n",
         "index exceeds the range in line 4"},
        {"index before its v line", "v 0 0 0\nf 1 2 3\n" + vertices(2), "index exceeds the range in line 2"},
        {"v with two numbers", "v 1 2\n", "wrong number of tokens in line 1"},
        {"v with six tokens", "v 1 2 3 4 5\n", "wrong number of tokens in line 1"},
        {"v not a number", "v 1 2 x\n", "problem with coordinate reading in line 1"},
        {"v with trailing text", "v 1 2 3x\n", "problem with coordinate reading in line 1"},
        {"v nan", "v nan 0 0\n", "problem with coordinate reading in line 1"},
        {"v inf", "v 0 -inf 0\n", "problem with coordinate reading in line 1"},
        {"v beyond a double", "v 0 0 1e999\n", "problem with coordinate reading in line 1"},
        {"vt without a number", "vt\n", "wrong number of tokens in line 1"},
        {"vt with four numbers", "vt 0 0 0 0\n", "wrong number of tokens in line 1"},
        {"v with eight tokens", "v 1 2 3 4 5 6 7\n", "wrong number of tokens in line 1"},
        {"vt not a number", "vt 0.5 u\n", "problem with coordinate reading in line 1"},
        {"vn with two numbers", "vn 0 1\n", "wrong number of tokens in line 1"},
        {"vn with a weight", "vn 0 0 1 1\n", "wrong number of tokens in line 1"},
        {"vn not a number", "vn 0 0 nan\n", "problem with coordinate reading in line 1"},
        {"line continued past the end", vertices(3) + "f 1 2 3\n# end \\\n", "unexpected EoF in line 6"},
        {"continued past the end, CRLF", "v 0 0 0\r\nv 1 0 0\r\n#\\\r\n", "unexpected EoF in line 4"},
        {"no v line", "# nothing\n", "no vertex in the file"},
        {"empty file", "", "no vertex in the file"},
        {"no face", vertices(3), "no face in the file"},
        {"every face degenerate", "v 0 0 0\nf 1 1 1\n",
         "no facet left: every face has fewer than three distinct corners"},
        {"only a two-corner facet left", vertices(2) + "f 1 2 1\n",
         "no facet left: every face has fewer than three distinct corners"},
        {"faces collapse under welding", "v 0 0 0\nv 1e-9 0 0\nv 0 1e-9 0\nf 1 2 3\n",
         "no facet left: every face has fewer than three distinct corners"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        const Loaded l = load(m, c.text, true);
        EXPECT_FALSE(l.result.ok);
        EXPECT_EQ(l.result.reason, c.message);
        EXPECT_NE(l.console.find(c.message + "\n"), std::string::npos) << l.console;
        EXPECT_TRUE(empty(m));
    }
}

TEST(ObjReader, MissingFileIsRefused) {
    Model m;
    MessageCapture console;
    const LoadResult r = load_obj(m, "/nonexistent-folder/model.obj");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "could not open file");
    EXPECT_TRUE(empty(m));
}

// A face of fewer than three corners is left out with a line; the file still
// needs one face.
TEST(ObjReader, ShortFaceLines) {
    Model m;
    Loaded l = load(m, vertices(3) + "f 1 2\n");
    EXPECT_FALSE(l.result.ok);
    EXPECT_EQ(l.console,
              "A face requires more than 3 vertex indices. I simply ignore this line 4\nno face in the file\n");

    l = load(m, vertices(3) + "f\nf 1 2 3\n");
    EXPECT_TRUE(l.result.ok);
    EXPECT_EQ(m.facelist.size(), 1u);
    EXPECT_EQ(l.result.notes,
              std::vector<std::string>{"A face requires more than 3 vertex indices. I simply ignore this line 4"});
}

// Face lines that are no simple loop: one that passes a corner twice is split
// there, one that encloses no area is left out, each named; the rest loads,
// and soundly.
TEST(ObjReader, FacesThatAreNoSimpleLoopAreSplitOrLeftOut) {
    Model m;
    const Loaded l = load(m, vertices(5) + "f 1 2 3 1 4 5\nf 2 3 2\n");
    ASSERT_TRUE(l.result.ok) << l.console;
    EXPECT_EQ(m.facelist.size(), 2u);
    EXPECT_EQ(l.result.notes, (std::vector<std::string>{"Face 0 passes a corner twice: taken as 2 faces.",
                                                        "Face 1 encloses no area: left out."}));
    for (const std::string& n : l.result.notes) EXPECT_NE(l.console.find(n + "\n"), std::string::npos);
    test::expect_sound(m);
}

TEST(ObjReader, NegativeIndicesCountBackFromTheVLinesSoFar) {
    Model m;
    ASSERT_TRUE(load(m, vertices(10) + "f -1 -2 -3\n").result.ok);
    ASSERT_EQ(m.facelist.size(), 1u);
    EXPECT_EQ(corner_xs(m.facelist.front()), (std::vector<double>{9, 8, 10}));
    EXPECT_EQ(m.vertlist.size(), 3u);
    EXPECT_EQ(m.refvertlist.size(), 7u);  // the vertices no face uses

    Model twice;
    ASSERT_TRUE(load(twice, vertices(3) + "f -3 -2 -1\nv 4 16 0\nv 5 25 0\nf -1 -2 -3\n").result.ok);
    ASSERT_EQ(twice.facelist.size(), 2u);
    EXPECT_EQ(corner_xs(twice.facelist.back()), (std::vector<double>{4, 3, 5}));
}

// Corner tokens: "v", "v/vt", "v//vn", "v/vt/vn"; texture and normal indices
// are checked but not used; a fourth part is said and the corner still read.
TEST(ObjReader, CornerTokens) {
    struct Case {
        const char* face;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"f 1/1 2/2 3/3", {}},
        {"f 1//7 2//8 3//9", {}},
        {"f 1/4/7 2/5/8 3/6/9", {}},
        {"f 1/2/3/4 2 3", {"wrong number of tokens in line 4"}},
        {"f 1/x 2 3/1/y", {"problem reading indices (vt) in line 4", "problem reading indices (vn) in line 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        Model m;
        const Loaded l = load(m, vertices(3) + c.face + "\n");
        ASSERT_TRUE(l.result.ok) << l.console;
        ASSERT_EQ(m.facelist.size(), 1u);
        EXPECT_EQ(corner_xs(m.facelist.front()), (std::vector<double>{2, 3, 1}));
        EXPECT_EQ(l.result.notes, c.notes);
    }
}

// A trailing backslash joins the next line, whatever the line ends; the
// message names the last line of the record.
TEST(ObjReader, ContinuedLines) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        const std::string e = end;
        Model m;
        const Loaded l = load(m, "v 1 2 3 \\" + e + "1" + e + "v 0 0 0" + e + "v 1 0 \\" + e + "0" + e +
                                     "f 1 2 \\" + e + "3" + e);
        ASSERT_TRUE(l.result.ok) << l.console;
        EXPECT_EQ(l.result.notes, std::vector<std::string>{"ignored the weight value in line 2"});
        EXPECT_EQ(m.vertlist.size(), 3u);
        EXPECT_EQ(m.vertlist.front().pos, (vector3dT<double>{1, 2, 3}));
    }
}

TEST(ObjReader, WeightsAndTextureLines) {
    Model m;
    const Loaded l = load(m, "v 0 0 0 1\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0 0\nvn 0 0 1\nf 1/1 2/2 3/1\n");
    ASSERT_TRUE(l.result.ok);
    EXPECT_EQ(l.result.notes,
              (std::vector<std::string>{"ignored the weight value in line 1", "ignored the weight value in line 5"}));
}

// What other programs write: vertex colours after the position, texture
// coordinates of one value.
TEST(ObjReader, VertexColoursAndOneValueTextureLines) {
    Model m;
    const Loaded l = load(m, "v 0 0 0 1 0.5 0\nv 2 0 0 0 0 1\nv 0 2 0 0.2 0.2 0.2\nv 2 2 1\n"
                             "vt 0.25\nvt 0.5\nvt 1\nf 1/1 2/2 3/3\nf 2/2 4/3 3/1\n");
    ASSERT_TRUE(l.result.ok) << l.console;
    EXPECT_EQ(l.result.notes, std::vector<std::string>{"ignored the colours of 3 vertices"});
    ASSERT_EQ(m.vertlist.size(), 4u);
    std::vector<vector3dT<double>> positions;
    for (const Vert& v : m.vertlist) positions.push_back(v.pos);
    EXPECT_EQ(positions, (std::vector<vector3dT<double>>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 1}}));
    EXPECT_EQ(m.facelist.size(), 2u);
    test::expect_sound(m);

    // The weld question reads coloured lines alike.
    plm::test::ScratchFile file(".obj", "v 0 0 0 1 0 0\nv 0 0 0 0 1 0\n");
    MessageCapture console;
    EXPECT_TRUE(obj_has_coincident_vertices(file.path()));
    EXPECT_EQ(console.text(), "");
}

double triangle_area(const Face& f) {
    const Edge* e = f.edge;
    const vector3dT<double> a = e->vert->pos, b = e->next->vert->pos, c = e->next->next->vert->pos;
    return (b - a).cross(c - a).abs() / 2;
}

// A face with holes, written as one corner list that walks its outline and
// then each hole the other way round, joined by a bridge walked both ways
// (or touching at a corner): the facets cover the outline but not the holes.
TEST(ObjReader, FacesWithHolesAreBuiltWithTheirHoles) {
    // A 4 by 4 square (1-4) with a 2 by 2 hole (5-8) in its middle.
    const std::string square = "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 1 1 0\nv 3 1 0\nv 3 3 0\nv 1 3 0\n";
    // The same tilted out of the plane z = 0: every length along x grows by sqrt 2.
    const std::string tilted =
        "v 0 0 0\nv 4 0 4\nv 4 4 4\nv 0 4 0\nv 1 1 1\nv 3 1 3\nv 3 3 3\nv 1 3 1\n";
    // 6 by 4 with two 1 by 2 holes (5-8, 9-12).
    const std::string two = "v 0 0 0\nv 6 0 0\nv 6 4 0\nv 0 4 0\nv 1 1 0\nv 2 1 0\nv 2 3 0\nv 1 3 0\n"
                            "v 4 1 0\nv 5 1 0\nv 5 3 0\nv 4 3 0\n";
    // A triangular notch (5, 6) touching the outline at corner 1.
    const std::string notch = "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 2 1 0\nv 1 2 0\n";
    struct Hole {
        double x0, y0, x1, y1;  // box of a hole; a facet centre never lies inside
    };
    struct Case {
        const char* name;
        std::string text;
        double area;
        std::size_t border_sides;
        std::vector<Hole> holes;
    };
    const Case cases[] = {
        {"bridge from the first corner", square + "f 1 2 3 4 1 5 8 7 6 5\n", 12, 8, {{1, 1, 3, 3}}},
        {"list starting inside the hole", square + "f 8 7 6 5 1 2 3 4 1 5\n", 12, 8, {{1, 1, 3, 3}}},
        {"bridge from corner 3", square + "f 1 2 3 7 6 5 8 7 3 4\n", 12, 8, {{1, 1, 3, 3}}},
        {"tilted", tilted + "f 1 2 3 4 1 5 8 7 6 5\n", 12 * std::sqrt(2.0), 8, {{1, 1, 3, 3}}},
        {"two holes, the second bridged from the first", two + "f 1 2 3 4 1 5 8 7 6 9 12 11 10 9 6 5\n", 20, 12,
         {{1, 1, 2, 3}, {4, 1, 5, 3}}},
        {"notch touching the outline", notch + "f 1 2 3 4 1 6 5\n", 14.5, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        const Loaded l = load(m, c.text);
        ASSERT_TRUE(l.result.ok) << l.console;
        EXPECT_TRUE(l.result.notes.empty()) << l.console;
        test::expect_sound(m);
        double area = 0;
        for (const Face& f : m.facelist) {
            area += triangle_area(f);
            const vector3dT<double> centre = f.get_center(true);
            for (const Hole& h : c.holes)
                EXPECT_FALSE(centre.x > h.x0 && centre.x < h.x1 && centre.y > h.y0 && centre.y < h.y1)
                    << "a facet over a hole at " << centre.x << ", " << centre.y;
        }
        EXPECT_NEAR(area, c.area, 1e-9);
        // Only the outline and the holes' outlines are border; inside, the
        // bridge too, everything is flat.
        std::size_t border = 0;
        for (const Edge& e : m.edgelist) {
            if (!e.face) continue;
            if (e.boundary)
                ++border;
            else
                EXPECT_EQ(e.type, edge_flat);
        }
        EXPECT_EQ(border, c.border_sides);
    }
}

// Two squares joined by a line walked both ways lie apart: two faces, the
// line between them goes.
TEST(ObjReader, SquaresJoinedByALineStayTwoFaces) {
    Model m;
    const Loaded l = load(m, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 3 0 0\nv 4 0 0\nv 4 1 0\nv 3 1 0\n"
                             "f 1 2 3 4 1 5 6 7 8 5\n");
    ASSERT_TRUE(l.result.ok) << l.console;
    EXPECT_EQ(l.result.notes, std::vector<std::string>{"Face 0 passes a corner twice: taken as 2 faces."});
    double area = 0;
    for (const Face& f : m.facelist) area += triangle_area(f);
    EXPECT_NEAR(area, 2, 1e-12);
}

// A face wound against its neighbour runs their common side the same way, so
// the two cannot share it: the sheet is cut there, and the notes say so.
TEST(ObjReader, FacesWoundAgainstTheirNeighboursAreNamed) {
    // A fan of four triangles around vertex 5 at the middle of a square.
    const std::string fan = "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nv 1 1 0\n";
    struct Case {
        const char* name;
        std::string faces;
        std::vector<std::string> notes;
        std::size_t border_edges;  // edges with the boundary flag
    };
    const Case cases[] = {
        {"all wound alike", "f 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n", {}, 4},
        {"one of two against the other", "f 1 2 5\nf 5 3 2\n",
         {"2 faces wound against their neighbours: the sheet is cut along 1 side"}, 6},
        {"one of four against both neighbours", "f 1 2 5\nf 5 3 2\nf 3 4 5\nf 4 1 5\n",
         {"3 faces wound against their neighbours: the sheet is cut along 2 sides"}, 8},
        // Three facets on one side: the third is left over whatever its
        // winding, which is no winding fault.
        {"three faces on one side", "f 1 2 5\nf 2 3 5\nf 5 2 4\n", {}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        const Loaded l = load(m, fan + c.faces);
        ASSERT_TRUE(l.result.ok) << l.console;
        EXPECT_EQ(l.result.notes, c.notes);
        for (const std::string& n : c.notes) EXPECT_NE(l.console.find(n + "\n"), std::string::npos);
        std::size_t border = 0;
        for (const Edge& e : m.edgelist) border += e.face && e.boundary;
        EXPECT_EQ(border, c.border_edges);
    }
}

// The reader's own lines, in the order of its passes.
TEST(ObjReader, ConsoleOfAPlainLoad) {
    Model m;
    const Loaded l = load(m, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 9 9 9\nf 1 2 3\n#e 1 2 2 0 0\n#l 1\n");
    ASSERT_TRUE(l.result.ok);
    size_t at = 0;
    for (const char* line : {"loaded data\n", "deleted 1 independent vert \n", "closed the boundary\n",
                             "num_edge:1", "-1-"}) {
        const size_t found = l.console.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << l.console;
        at = found;
    }
    EXPECT_TRUE(l.result.notes.empty());
}

// "#e tail head code angle force": the code sets type and target on both
// halves, the force the force density of both.
TEST(ObjReader, CreaseRecords) {
    // Square split along 1-3: the diagonal is the one edge between facets.
    const std::string square = "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3\nf 1 3 4\n";
    struct Case {
        const char* record;
        int type;
        double target;
        double force_density;
        std::vector<std::string> notes;
    };
    const double diagonal = std::sqrt(8.0);
    const Case cases[] = {
        {"#e 1 3 2 0 4", edge_valley, pi, 4 / diagonal, {}},
        {"#e 3 1 3 0 -1", edge_mountain, -pi, -1 / diagonal, {}},
        {"#e 1 3 4", edge_supp_valley, pi, 0, {}},
        {"#e 1 3 5", edge_supp_mountain, -pi, 0, {}},
        {"#e 1 3 1", edge_flat, 0, 0, {}},
        {"#e 1 3 0", edge_unassigned, 0, 0, {}},
        {"#e 1 3 8", edge_valley, pi, 0, {}},  // codes are read modulo 6
        {"#e -4 -2 2", edge_valley, pi, 0, {}},
        {"#e 1 3", edge_unassigned, 0, 0, {}},  // missing fields are 0
        {"#e 1 3 -1", edge_unassigned, 0, 0, {"cannot read edge data in line 7"}},
        {"#e 1 3 99999999999999999999", edge_unassigned, 0, 0, {"cannot read edge data in line 7"}},
        {"#e 1 3 2 0 nan", edge_valley, pi, 0, {"cannot read edge data in line 7"}},
        {"#e 1 3 2 x 1e999", edge_valley, pi, 0, {"cannot read edge data in line 7"}},
        {"#e 1 3 2 0 1e308", edge_valley, pi, 1e308 / diagonal, {}},
        {"#e 0 3 2", edge_unassigned, 0, 0, {"error reading edge information"}},
        {"#e 1 99 2", edge_unassigned, 0, 0, {"error reading edge information"}},
        {"#e x 3 2", edge_unassigned, 0, 0, {"cannot read edge data in line 7", "error reading edge information"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Model m;
        const Loaded l = load(m, square + c.record + "\n");
        ASSERT_TRUE(l.result.ok) << l.console;
        EXPECT_EQ(l.result.notes, c.notes);
        Edge* e = edge_between(m, {0, 0, 0}, {2, 2, 0});
        ASSERT_TRUE(e && e->pair);
        for (const Edge* h : {e, e->pair}) {
            EXPECT_EQ(h->type, c.type);
            EXPECT_EQ(h->target_fold_angle, c.target);
            EXPECT_DOUBLE_EQ(h->force_density, c.force_density);
            EXPECT_EQ(h->fold_angle, 0.0);  // from the positions, not from the record
        }
        // The border keeps what the repair gave it.
        for (const Edge& b : m.edgelist) EXPECT_TRUE(!b.boundary || b.type == edge_unassigned);
        EXPECT_TRUE(check_consistency(m));
    }
}

// Ordinal n is the n-th "#e" record, whatever it matched.
TEST(ObjReader, GroupMembersByRecordOrdinal) {
    const std::string square = "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nf 1 2 3\nf 1 3 4\n";
    Model m;
    const Loaded l = load(m, square +
                                 "#e 1 2 0 0 0\n"    // 1: border
                                 "#e 2 4 1 0 0\n"    // 2: no such edge
                                 "#e 1 3 2 0 0\n"    // 3: the diagonal
                                 "#e 1 3 2 0 0 7\n"  // 4: again, extra field ignored
                                 "#e 1 99 0\n"       // 5: out of range
                                 "#e 3 4 0 0 0\n"    // 6: border
                                 "#t 1 99\n"
                                 "#t\n"
                                 "#l 3 2 6 0 x\n"
                                 "#a 4 5\n");
    ASSERT_TRUE(l.result.ok) << l.console;
    EXPECT_NE(l.console.find("-1--99-bad edge range in line 13\n"), std::string::npos) << l.console;
    EXPECT_NE(l.console.find("-3--2-bad edge range in line 15\n-6--0-bad edge range in line 15\n-0-bad edge range "
                             "in line 15\n"),
              std::string::npos)
        << l.console;

    Edge* bottom = edge_between(m, {0, 0, 0}, {2, 0, 0});
    Edge* diagonal = edge_between(m, {0, 0, 0}, {2, 2, 0});
    Edge* top = edge_between(m, {2, 2, 0}, {0, 2, 0});
    ASSERT_TRUE(bottom && diagonal && top);
    using Members = std::list<Edge*>;
    ASSERT_EQ(m.eqten_groups.size(), 2u);
    EXPECT_EQ(m.eqten_groups.front().edges, Members{bottom});
    EXPECT_TRUE(m.eqten_groups.back().edges.empty());
    ASSERT_EQ(m.equal_length_groups.size(), 1u);
    EXPECT_EQ(m.equal_length_groups.front().edges, (Members{diagonal, top}));
    ASSERT_EQ(m.equal_angle_groups.size(), 1u);
    EXPECT_EQ(m.equal_angle_groups.front().edges, Members{diagonal});
}

// Groups are read only when a record matched a half-edge.
TEST(ObjReader, NoGroupsWithoutMatchedRecords) {
    Model m;
    const Loaded l = load(m, vertices(4) + "f 1 2 3\n#e 1 4 0\n#t 1\n");
    ASSERT_TRUE(l.result.ok);
    EXPECT_TRUE(m.eqten_groups.empty());
    EXPECT_EQ(l.console.find("-1-"), std::string::npos);
}

TEST(ObjReader, WeldingJoinsVerticesThatPrintAlike) {
    // Two triangles of a square whose shared corner is written twice.
    const std::string text = "v 0 0 0\nv -0.00000001 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 3 4\nf 2 4 5\n";
    struct Case {
        bool weld;
        int digits;
        size_t vertices;
        size_t inner_edges;
    };
    const Case cases[] = {
        {true, 7, 4, 1},  {false, 7, 5, 0}, {true, 9, 5, 0},
        {true, 0, 4, 1},  // digits below 1 count as 1
        {true, 99, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weld << " " << c.digits);
        Model m;
        const Loaded l = load(m, text, c.weld, c.digits);
        ASSERT_TRUE(l.result.ok) << l.console;
        EXPECT_EQ(m.vertlist.size(), c.vertices);
        size_t inner = 0;
        for (const Edge& e : m.edgelist) inner += !e.boundary;
        EXPECT_EQ(inner / 2, c.inner_edges);
        EXPECT_TRUE(check_consistency(m));
    }
    EXPECT_TRUE(obj_text_has_coincident_vertices(text));
}

// "#e" records name "v" lines: an alias names the vertex it stands for.
TEST(ObjReader, CreaseRecordsThroughWeldedAliases) {
    Model m;
    const Loaded l = load(m, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 0\nf 1 2 3\nf 5 3 4\n#e 5 3 3\n", true);
    ASSERT_TRUE(l.result.ok) << l.console;
    Edge* diagonal = edge_between(m, {0, 0, 0}, {1, 1, 0});
    ASSERT_TRUE(diagonal);
    EXPECT_EQ(diagonal->type, edge_mountain);
    EXPECT_EQ(diagonal->pair->type, edge_mountain);
}

TEST(ObjReader, CoincidentVertexScan) {
    struct Case {
        const char* name;
        std::string text;
        bool coincident;
        std::string console;
    };
    const Case cases[] = {
        {"apart", "v 0 0 0\nv 0.00001 0 0\n", false, ""},
        {"alike at 5 decimals", "v 0 0 0\nv 0.000001 0 0\n", true, ""},
        {"negative zero", "v -0 0 0\r\nv 0 0 0\r\n", true, ""},
        {"weight", "v 0 0 0 1\nv 0 0 0\n", true, "ignored the weight value in line 1\n"},
        {"no joining", "v 0 0 0 \\\n1\nv 0 0 0\n", true, "ignored the weight value in line 1\n"},
        {"bad line first", "v 0 0\nv 0 0 0\nv 0 0 0\n", false, "wrong number of tokens in line 1\n"},
        {"no number", "v 0 0 0\nv 0 x 0\nv 0 0 0\n", false, "problem with coordinate reading in line 2\n"},
        {"huge coordinates", "v 1e308 -1e308 0\nv 1e308 -1e308 1e-300\n", true, ""},
        {"no v lines", "f 1 2 3\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plm::test::ScratchFile file(".obj", c.text);
        MessageCapture console;
        EXPECT_EQ(obj_has_coincident_vertices(file.path()), c.coincident);
        EXPECT_EQ(console.text(), c.console);
    }
    EXPECT_FALSE(obj_has_coincident_vertices("/nonexistent-folder/model.obj"));
}

}  // namespace
