// Writing OBJ text: the records in their order, the comment records of our
// own, one face per flat region without the triangulation, and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/constants.h"
#include "files/obj_writer.h"
#include "model/model.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/obj_text.h"
#include "tests/support/scratch_file.h"

using namespace plm;
using namespace plm::test;

namespace {

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// 1-based position in a list.
template <class L, class T>
size_t position(const L& list, const T* x) {
    size_t i = 1;
    for (const auto& y : list) {
        if (&y == x) return i;
        ++i;
    }
    return 0;
}

std::string first_words(const std::string& text) {
    std::string keys;
    for (const auto& r : obj_records(text)) keys += (r.empty() ? "" : r[0]) + ",";
    return keys;
}

TEST(ObjWriter, SquareWithValleyDiagonal) {
    auto m = flat_square_with_diagonal(edge_valley);
    const std::string text = obj_text(*m, true);

    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(0, text.find("# 4 vertices\n")),
              "# This is an output from Kestrane\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n");
    EXPECT_EQ(first_words(text), "#,v,v,v,v,#,vt,vt,vt,vt,#,f,f,#,#e,#e,#e,#e,#e,#e,#e,#e,#e,#e,#,");
    for (const char* count : {"\n# 4 vertices\n", "\n# 4 tex vertices\n", "\n# 2 faces\n", "\n# 10 edges\n"})
        EXPECT_NE(text.find(count), std::string::npos) << count;

    // Texture lines: the vertex's u and v, a blank before the line end.
    const auto vt = records_of(text, "vt");
    auto v = m->vertlist.begin();
    for (size_t k = 0; k < vt.size(); ++k, ++v) {
        ASSERT_EQ(vt[k].size(), 2u);
        EXPECT_EQ(number(vt[k][0]), v->uv.x);
        EXPECT_EQ(number(vt[k][1]), v->uv.y);
    }
    EXPECT_NE(text.find(" \n# 4 tex vertices"), std::string::npos);

    // Face lines: "i/i" per corner, from the head of the facet's half-edge on.
    for (const auto& r : records_of(text, "f"))
        for (const std::string& c : r) EXPECT_EQ(c.substr(0, c.find('/')), c.substr(c.find('/') + 1));
    EXPECT_EQ(face_corners(text), model_faces(*m));

    // One "#e" per half-edge in list order: the diagonal's halves valley (2),
    // the eight border halves 0.
    const auto e_lines = records_of(text, "#e");
    ASSERT_EQ(e_lines.size(), m->edgelist.size());
    size_t k = 0, valleys = 0;
    for (const Edge& e : m->edgelist) {
        const auto& f = e_lines[k++];
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(number(f[0]), double(position(m->vertlist, e.pair->vert)));
        EXPECT_EQ(number(f[1]), double(position(m->vertlist, e.vert)));
        EXPECT_EQ(f[2], e.boundary ? "0" : "2");
        valleys += f[2] == "2";
        EXPECT_EQ(number(f[3]), 0.0);  // flat, and the border
        EXPECT_EQ(number(f[4]), 0.0);
    }
    EXPECT_EQ(valleys, 2u);
    EXPECT_TRUE(records_of(text, "#t").empty());
    EXPECT_TRUE(records_of(text, "#s").empty());
}

// Every crease type gets its code; angles and forces are written so that
// they read back to the same double.
TEST(ObjWriter, CodesAnglesAndForces) {
    const std::pair<int, const char*> codes[] = {{edge_valley, "2"},       {edge_mountain, "3"},
                                                 {edge_supp_valley, "4"},  {edge_supp_mountain, "5"},
                                                 {edge_flat, "1"},         {edge_unassigned, "0"}};
    for (const auto& [type, code] : codes) {
        SCOPED_TRACE(type);
        auto m = folded_square(1.0, type);
        for (Edge& e : m->edgelist) e.force_density = 0.1 * (1 + e.length);
        const auto e_lines = records_of(obj_text(*m, true), "#e");
        size_t k = 0;
        for (const Edge& e : m->edgelist) {
            const auto& f = e_lines[k++];
            const bool inner = !e.boundary;
            EXPECT_EQ(f[2], inner ? code : "0");
            const double angle = inner && type != edge_flat ? e.fold_angle / pi * 180 : 0.0;
            EXPECT_EQ(number(f[3]), angle);
            EXPECT_EQ(number(f[4]), e.force_density * e.length);
        }
    }
}

TEST(ObjWriter, GroupsByOrdinalAndStitches) {
    auto m = flat_square_with_diagonal(edge_valley);
    Edge* diagonal = half_edge(*m, 0, 2);
    Edge* bottom = half_edge(*m, 0, 1);
    Edge* top = half_edge(*m, 2, 3);
    ASSERT_TRUE(diagonal && bottom && top);
    m->eqten_groups.emplace_back().edges = {diagonal};
    m->equal_length_groups.emplace_back().edges = {bottom, top};
    m->equal_angle_groups.emplace_back();
    m->refvertlist.emplace_back(Vec3{5, 5, 5}, Vec3{0, 0, 0});
    m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 2));
    m->stitchlist.emplace_back(vert_at(*m, 1), &m->refvertlist.back());  // a pin: no index to write

    const std::string text = obj_text(*m, true);
    const auto ordinal = [&](const Edge* e) { return std::to_string(position(m->edgelist, e)); };
    EXPECT_EQ(records_of(text, "#t"), (std::vector<std::vector<std::string>>{{ordinal(diagonal)}}));
    EXPECT_EQ(records_of(text, "#l"),
              (std::vector<std::vector<std::string>>{{ordinal(bottom), ordinal(top)}}));
    EXPECT_EQ(records_of(text, "#a"), (std::vector<std::vector<std::string>>{{}}));
    const std::string tail = text.substr(text.find("# 10 edges\n") + 11);
    EXPECT_EQ(tail, "#t " + ordinal(diagonal) + "\n#l " + ordinal(bottom) + " " + ordinal(top) +
                        "\n#a\n#s 1 3 \n");
    EXPECT_EQ(records_of(text, "v").size(), 4u);  // the reference vertex is not written
}

// Without the triangulation: one face per region of facets joined by flat
// edges, as its outline; never a face under three corners; regions without
// a single outline as their facets.
TEST(ObjWriter, PlanarFacets) {
    Sheet quad{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, {{{0, 2}, edge_flat}}};

    // Hexagon around vertex 7 (index 6), every facet's own half-edge a flat
    // spoke leaving the centre.
    Sheet fan;
    for (int i = 0; i < 6; ++i) fan.pos.push_back({std::cos(i * pi / 3), std::sin(i * pi / 3), 0});
    fan.pos.push_back({0, 0, 0});
    for (int i = 0; i < 6; ++i) {
        fan.faces.push_back({6, i, (i + 1) % 6});
        fan.types[{i, 6}] = edge_flat;
    }

    // Quad region next to a valley-joined triangle: two faces.
    Sheet two = quad;
    two.pos.push_back({2, 0.5, 0});
    two.faces.push_back({1, 4, 2});
    two.types[{1, 2}] = edge_valley;

    // Closed surface, every edge flat: no outline at all.
    Sheet closed = tetrahedron_sheet();
    for (auto& t : closed.types) t.second = edge_flat;

    // Square ring of flat-joined triangles: two outlines.
    Sheet ring;
    ring.pos = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        ring.faces.push_back({i, j, 4 + j});
        ring.faces.push_back({i, 4 + j, 4 + i});
        ring.types[{std::min(i, 4 + j), std::max(i, 4 + j)}] = edge_flat;
        ring.types[{std::min(j, 4 + j), std::max(j, 4 + j)}] = edge_flat;
    }

    struct Case {
        const char* name;
        Sheet sheet;
        std::vector<std::vector<int>> faces;  // cyclic corner lists; empty: the facets as they are
    };
    const Case cases[] = {
        {"quad", quad, {{1, 2, 3, 4}}},
        {"hexagon fan", fan, {{1, 2, 3, 4, 5, 6}}},
        {"two regions", two, {{1, 2, 3, 4}, {2, 5, 3}}},
        {"closed surface", closed, {}},
        {"ring", ring, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = build_model(c.sheet);
        const std::string text = obj_text(*m, false);
        const auto faces = face_corners(text);
        const auto expected = c.faces.empty() ? model_faces(*m) : c.faces;
        ASSERT_EQ(faces.size(), expected.size());
        // Each written face is one of the expected ones, once.
        std::vector<bool> used(expected.size(), false);
        for (const auto& f : faces) {
            EXPECT_GE(f.size(), 3u);
            size_t k = 0;
            while (k < expected.size() && (used[k] || !same_cycle(f, expected[k]))) ++k;
            ASSERT_LT(k, expected.size()) << "unexpected face of " << f.size() << " corners";
            used[k] = true;
        }
        EXPECT_NE(text.find("# " + std::to_string(faces.size()) + " faces\n"), std::string::npos);
        // Flat half-edges keep their records, so ordinals stay list positions.
        EXPECT_EQ(records_of(text, "#e").size(), m->edgelist.size());
    }
}

TEST(ObjWriter, SaveSaysWhetherItWrote) {
    auto m = flat_square_with_diagonal(edge_valley);
    ScratchFile file(".obj");
    EXPECT_TRUE(save_obj(*m, file.path(), true));
    EXPECT_EQ(file.bytes(), obj_text(*m, true));

    MessageCapture console;
    EXPECT_FALSE(save_obj(*m, "/nonexistent-folder/x.obj", true));
    EXPECT_EQ(console.text(), "could not write file /nonexistent-folder/x.obj: the folder does not exist\n");
}

}  // namespace
