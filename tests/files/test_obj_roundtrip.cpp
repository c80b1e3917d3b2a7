// OBJ written and read back: what survives (positions, facets, crease types,
// targets, forces, groups) and what does not (reference vertices, stitches,
// texture coordinates); without the triangulation every flat region comes
// back once, and groups keep their edges.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/constants.h"
#include "files/obj_reader.h"
#include "files/obj_writer.h"
#include "model/consistency.h"
#include "model/model.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/obj_text.h"

using namespace plm;
using namespace plm::test;

namespace {

LoadResult reload(Model& back, const std::string& text) {
    MessageCapture quiet;
    LoadResult r = load_obj_text(back, text);
    EXPECT_TRUE(r.ok) << quiet.text();
    return r;
}

// Tail and head positions.
using Ends = std::array<double, 6>;
Ends ends(const Edge* e) {
    const Vec3 &t = e->pair->vert->pos, &h = e->vert->pos;
    return {t.x, t.y, t.z, h.x, h.y, h.z};
}

std::map<Ends, const Edge*> halves_by_ends(const Model& m) {
    std::map<Ends, const Edge*> by;
    for (const Edge& e : m.edgelist) by[ends(&e)] = &e;
    return by;
}

std::vector<std::vector<Ends>> group_ends(const std::list<Model::Edgegroup>& groups) {
    std::vector<std::vector<Ends>> out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const Edge* e : g.edges) out.back().push_back(ends(e));
    }
    return out;
}

double facet_area_sum(const Model& m) {
    double sum = 0;
    for (const Face& f : m.facelist) {
        const Edge* e = f.edge;
        const Vec3 a = e->prev->vert->pos, b = e->vert->pos, c = e->next->vert->pos;
        sum += (b - a).cross(c - a).abs() / 2;
    }
    return sum;
}

TEST(ObjRoundTrip, TriangulatedModelKeepsItsCreaseData) {
    auto m = miura_ori(2, 2, 0.6);
    // Forces, one per edge, and a spread of crease types.
    int k = 0;
    for (Edge& e : m->edgelist) {
        if (e.pair && &e < e.pair) {
            e.force_density = e.pair->force_density = 0.37 * (k % 5) - 0.5;
            if (!e.boundary && e.type != edge_flat && k % 3 == 0) {
                const int type = k % 2 ? edge_supp_valley : edge_supp_mountain;
                e.type = e.pair->type = type;
                e.set_target_angle(type == edge_supp_valley ? pi : -pi);
            }
            ++k;
        }
    }
    std::vector<Edge*> edges;
    for (Edge& e : m->edgelist) edges.push_back(&e);
    m->eqten_groups.emplace_back().edges = {edges[0], edges[5]};
    m->equal_length_groups.emplace_back().edges = {edges[3], edges[9], edges[12]};
    m->equal_angle_groups.emplace_back().edges = {edges[20], edges.back()};
    m->refvertlist.emplace_back(Vec3{7, 7, 7}, Vec3{0, 0, 0});
    m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 4));
    for (Vert& v : m->vertlist) v.uv = {0.25, 0.75, 0};

    const std::string text = obj_text(*m, true);
    Model back;
    reload(back, text);
    EXPECT_TRUE(check_consistency(back));

    // Positions to the bit, in order.
    ASSERT_EQ(back.vertlist.size(), m->vertlist.size());
    for (auto a = m->vertlist.begin(), b = back.vertlist.begin(); a != m->vertlist.end(); ++a, ++b)
        EXPECT_EQ(a->pos, b->pos);

    // The same facets as cyclic corner lists, in order.
    const auto faces = model_faces(*m), faces_back = model_faces(back);
    ASSERT_EQ(faces_back.size(), faces.size());
    for (size_t f = 0; f < faces.size(); ++f) EXPECT_TRUE(same_cycle(faces[f], faces_back[f])) << f;

    // Crease type, target and force density on every half.
    const auto by = halves_by_ends(back);
    ASSERT_EQ(by.size(), m->edgelist.size());
    for (const Edge& e : m->edgelist) {
        const auto it = by.find(ends(&e));
        ASSERT_NE(it, by.end());
        const Edge* b = it->second;
        EXPECT_EQ(b->type, e.type);
        EXPECT_EQ(b->boundary, e.boundary);
        EXPECT_EQ(b->target_fold_angle, e.target_fold_angle);
        EXPECT_NEAR(b->force_density, e.force_density, 1e-12 * std::abs(e.force_density));
    }

    EXPECT_EQ(group_ends(back.eqten_groups), group_ends(m->eqten_groups));
    EXPECT_EQ(group_ends(back.equal_length_groups), group_ends(m->equal_length_groups));
    EXPECT_EQ(group_ends(back.equal_angle_groups), group_ends(m->equal_angle_groups));

    EXPECT_TRUE(back.refvertlist.empty());
    EXPECT_TRUE(back.stitchlist.empty());
    for (const Vert& v : back.vertlist) EXPECT_NE(v.uv, (Vec3{0.25, 0.75, 0}));

    // Written again: the same vertex lines, faces, and fold angles.
    const std::string again = obj_text(back, true);
    EXPECT_EQ(records_of(again, "v"), records_of(text, "v"));
    const auto written = face_corners(text), rewritten = face_corners(again);
    ASSERT_EQ(rewritten.size(), written.size());
    for (size_t f = 0; f < written.size(); ++f) EXPECT_TRUE(same_cycle(written[f], rewritten[f]));
    for (const Edge& e : m->edgelist) EXPECT_NEAR(by.at(ends(&e))->fold_angle, e.fold_angle, 1e-9);
}

// Without the triangulation, the flat diagonal of a quad is written as a
// record no polygon edge matches on reading: the group members after it
// must still land on their own edges.
TEST(ObjRoundTrip, PlanarFacetsKeepGroupsOnTheirEdges) {
    auto m = build_model({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}},
                         {{{0, 2}, edge_flat}});
    Edge* right = half_edge(*m, 2, 3);
    Edge* left = half_edge(*m, 3, 0);
    Edge* diagonal = half_edge(*m, 2, 0);
    ASSERT_TRUE(right && left && diagonal);
    size_t pos = 0, diagonal_pos = 0, right_pos = 0;
    for (const Edge& e : m->edgelist) {
        ++pos;
        if (&e == diagonal || &e == diagonal->pair) diagonal_pos = std::max(diagonal_pos, pos);
        if (&e == right || &e == left) right_pos = right_pos ? right_pos : pos;
    }
    ASSERT_LT(diagonal_pos, right_pos);  // the members' records follow the diagonal's
    m->equal_length_groups.emplace_back().edges = {right, left};

    const std::string text = obj_text(*m, false);
    ASSERT_EQ(face_corners(text).size(), 1u);
    Model back;
    const LoadResult r = reload(back, text);
    EXPECT_EQ(back.facelist.size(), 2u);  // the quad, triangulated again
    ASSERT_EQ(back.equal_length_groups.size(), 1u);
    EXPECT_EQ(group_ends(back.equal_length_groups), group_ends(m->equal_length_groups));
}

// A hexagon of six fan facets, each facet's own half-edge a flat spoke
// leaving the centre: written as one six-corner face, read back as the same
// hexagon (the centre, used by no face, becomes a reference vertex).
TEST(ObjRoundTrip, FanRegionComesBackWhole) {
    Sheet fan;
    for (int i = 0; i < 6; ++i) fan.pos.push_back({std::cos(i * pi / 3), std::sin(i * pi / 3), 0});
    fan.pos.push_back({0, 0, 0});
    for (int i = 0; i < 6; ++i) {
        fan.faces.push_back({6, i, (i + 1) % 6});
        fan.types[{i, 6}] = edge_flat;
    }
    auto m = build_model(fan);
    Model back;
    reload(back, obj_text(*m, false));
    EXPECT_TRUE(check_consistency(back));
    EXPECT_EQ(back.vertlist.size(), 6u);
    EXPECT_EQ(back.refvertlist.size(), 1u);
    EXPECT_NEAR(facet_area_sum(back), 3 * std::sqrt(3.0) / 2, 1e-12);
    size_t border = 0;
    for (const Edge& e : back.edgelist) border += e.boundary && e.face;
    EXPECT_EQ(border, 6u);
}

}  // namespace
