// The UV-fitted patterns on a flat unit square whose map is the square
// itself: the lattice counts, each pattern developable and flat-foldable as
// generated (its crease types agree with the lifted shape), the lookups'
// tolerance, and what a bad source or a bad receiver does.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "model/change.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/ownership.h"
#include "pattern/miura_ori.h"
#include "pattern/uv_generators.h"
#include "pattern/uv_lattice.h"
#include "pattern/uv_map.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::MessageCapture;
using plm::test::Vec3;

namespace {

// The flat unit square of two counter-clockwise triangles; its map is the
// square (a vertex starts with uv = its position) and bbox_uv is [0, 1]^2.
std::unique_ptr<Model> unit_square(double scale = 1) {
    plm::test::Sheet s = plm::test::square_with_diagonal_sheet(0);
    for (Vec3& p : s.pos) p = p * scale;
    return plm::test::build_model(s);
}

struct Call {
    UvPatternKind kind;
    int grids;
    double stretch;
    const char* name;
};

std::string name_of(const Call& c) { return std::string(c.name) + "(" + std::to_string(c.grids) + ", " +
                                          std::to_string(c.stretch) + ")"; }

struct Generated {
    std::unique_ptr<Model> model;
    UvPattern pattern;
    std::size_t removed = 0;  // "remove verts" lines
};

Generated generate(const Call& c, const Model& source) {
    Generated g;
    g.model = std::make_unique<Model>();
    std::string why;
    EXPECT_TRUE(lay_uv_pattern(c.kind, source, c.grids, c.stretch, g.pattern, &why)) << why;
    MessageCapture console;
    EXPECT_TRUE(build_uv_pattern(*g.model, g.pattern, &why)) << why;
    const std::string& text = console.text();
    for (std::size_t at = text.find("remove verts\n"); at != std::string::npos; at = text.find("remove verts\n", at + 1))
        ++g.removed;
    return g;
}

std::set<double> heights(const Model& m) {
    std::set<double> z;
    for (const Vert& v : m.vertlist) z.insert(std::round(v.pos.z * 1e9) / 1e9);
    return z;
}

TEST(UvPatterns, LatticeCountsOnTheUnitSquare) {
    auto square = unit_square();
    struct Row {
        Call call;
        std::size_t made, removed, verts, triangles;
    };
    const double h = 0.375 * std::sqrt(1.41 * 1.41 - 1);
    for (const Row& r : {Row{{UvPatternKind::voss, 3, 1.0, "Voss"}, 9, 0, 9, 8},
                         Row{{UvPatternKind::voss, 4, 1.41, "Voss"}, 9, 0, 9, 8},
                         Row{{UvPatternKind::miura, 4, 2.0, "Miura"}, 23, 3, 20, 24},
                         Row{{UvPatternKind::miura, 4, 0.5, "Miura"}, 23, 0, 23, 28},
                         Row{{UvPatternKind::waterbomb, 3, 1, "Waterbomb"}, 41, 17, 24, 30},
                         Row{{UvPatternKind::resch, 4, 1, "Resch"}, 92, 5, 87, 128}}) {
        SCOPED_TRACE(name_of(r.call));
        Generated g = generate(r.call, *square);
        EXPECT_EQ(g.pattern.verts.size(), r.made);
        EXPECT_EQ(g.removed, r.removed);
        EXPECT_EQ(g.model->vertlist.size(), r.verts);
        EXPECT_EQ(g.model->facelist.size(), r.triangles);
        plm::test::expect_sound(*g.model);
        for (const Vert& v : g.model->vertlist) {
            EXPECT_TRUE(plm::test::finite(v.pos) && plm::test::finite(v.uv));
            EXPECT_EQ(v.target_pos, v.pos);
            EXPECT_EQ(v.target_weight_n, 1);
            EXPECT_EQ(v.target_weight_t, 1);
            // Flat source, normal +z: the height is the lift.
            EXPECT_NEAR(v.pos.z, v.uv.z, 1e-12);
            EXPECT_NEAR(v.pos.x, v.uv.x, 1e-12);
        }
    }
    Generated voss3 = generate({UvPatternKind::voss, 3, 1.0, "Voss"}, *square);
    EXPECT_EQ(heights(*voss3.model), (std::set<double>{0}));
    EXPECT_EQ(plm::test::count_type(*voss3.model, edge_flat), 4u);
    Generated voss4 = generate({UvPatternKind::voss, 4, 1.41, "Voss"}, *square);
    EXPECT_EQ(heights(*voss4.model),
              (std::set<double>{0, std::round(h * 1e9) / 1e9, std::round(2 * h * 1e9) / 1e9}));
    Generated flat_miura = generate({UvPatternKind::miura, 4, 0.5, "Miura"}, *square);
    EXPECT_EQ(heights(*flat_miura.model), (std::set<double>{0}));
}

TEST(UvPatterns, EachPatternIsDevelopableAndFlatFoldableAsGenerated) {
    auto square = unit_square();
    std::vector<Call> calls;
    for (int n : {3, 4})
        for (double s : {1.0, 1.41, 2.0}) calls.push_back({UvPatternKind::voss, n, s, "Voss"});
    for (double s : {1.0, 1.41, 2.0}) calls.push_back({UvPatternKind::miura, 4, s, "Miura"});
    for (int n : {3, 4, 8}) calls.push_back({UvPatternKind::waterbomb, n, 1, "Waterbomb"});
    for (int n : {3, 4, 8}) calls.push_back({UvPatternKind::resch, n, 1, "Resch"});
    std::map<std::string, std::size_t> interior;
    for (const Call& c : calls) {
        SCOPED_TRACE(name_of(c));
        Generated g = generate(c, *square);
        // The facets of the lattice give both sides of an edge one type.
        std::map<std::pair<int, int>, int> side_type;
        for (std::size_t f = 0; f < g.pattern.faces.size(); ++f) {
            const auto& v = g.pattern.faces[f];
            const auto& t = g.pattern.types[f];
            const std::pair<int, int> sides[3] = {{v[2], v[0]}, {v[0], v[1]}, {v[1], v[2]}};
            for (int k = 0; k < 3; ++k) {
                const auto key = std::minmax(sides[k].first, sides[k].second);
                auto [it, fresh] = side_type.emplace(key, t[k]);
                EXPECT_TRUE(fresh || it->second == t[k]) << key.first << "-" << key.second;
            }
        }
        const Model& m = *g.model;
        for (const Edge& e : m.edgelist) {
            EXPECT_EQ(e.type, e.pair->type);
            if (e.type == edge_flat && e.face && e.pair->face) {
                EXPECT_NEAR(e.fold_angle, 0, 1e-9);
            }
        }
        std::size_t count = 0;
        for (const Vert& v : m.vertlist) {
            if (v.boundary) continue;
            ++count;
            EXPECT_NEAR(v.defect, v.defect_target, 1e-9) << v.id;
            EXPECT_NEAR(v.alt_sum, v.alt_sum_target, 1e-9) << v.id;
        }
        interior[name_of(c)] = count;
    }
    EXPECT_EQ(interior[name_of({UvPatternKind::resch, 4, 1, "Resch"})], 43u);
    EXPECT_EQ(interior[name_of({UvPatternKind::waterbomb, 3, 1, "Waterbomb"})], 8u);
    EXPECT_EQ(interior[name_of({UvPatternKind::miura, 4, 2.0, "Miura"})], 6u);
}

TEST(UvPatterns, ReschNodesHaveTheirBottomBelowAndTheirThreeTopsAtOnePlace) {
    auto square = unit_square();
    Generated g = generate({UvPatternKind::resch, 4, 1, "Resch"}, *square);
    const double depth = (1 / 4.2) / std::sqrt(3.0);
    std::map<std::pair<double, double>, std::vector<const Vert*>> tops;
    std::size_t bottoms = 0;
    for (const Vert& v : g.model->vertlist) {
        if (v.uv.z < 0) {
            ++bottoms;
            EXPECT_NEAR(v.pos.z, -depth, 1e-12);
        } else {
            tops[{v.uv.x, v.uv.y}].push_back(&v);
        }
    }
    EXPECT_NEAR(depth, 0.137464, 1e-6);
    EXPECT_GT(bottoms, 0u);
    std::size_t triples = 0;
    for (const auto& [at, verts] : tops) {
        for (const Vert* v : verts) EXPECT_EQ(v->pos, verts.front()->pos);
        if (verts.size() == 3) ++triples;
    }
    EXPECT_GT(triples, 10u);
}

TEST(UvPatterns, TheUvMiuraOriIsTheRigidSheetReadTheOtherWayRound) {
    // With stretch b the lifted lattice is a folded Miura-ori of sides
    // e * b, corner alpha and facet angle fold < 0 where sin(alpha) sin(-fold) =
    // sqrt(b^2 - 1) / b and cos(fold) tan(alpha) = 1 / sqrt(b^2 - 1), its rows
    // and columns exchanged and every odd row shifted back by one column.
    const double b = 1.6, e = 0.25;
    const double s1 = std::sqrt(b * b - 1) / b, t1 = 1 / std::sqrt(b * b - 1);
    const double alpha = std::asin(std::sqrt((s1 * s1 + t1 * t1) / (1 + t1 * t1)));
    const double fold = -std::asin(s1 / std::sin(alpha));
    const MiuraSpacing sheet = miura_ori_spacing({4, 4, fold, e * b, e * b, alpha});
    auto square = unit_square();
    const double depth = e * std::sqrt(b * b - 1);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const Vec3 p = miura_lattice_point(i, j, e, e, depth, depth - e, 0, 0, 0, *square);
            const Vec3 q = miura_ori_node(sheet, j, i - j % 2);
            EXPECT_NEAR(p.x, q.y, 1e-12);
            EXPECT_NEAR(p.y, q.x, 1e-12);
            EXPECT_NEAR(p.z, q.z, 1e-12);
        }
}

TEST(UvLookups, APointOutsideTheMapIsKeptWithinOnePercentOfTheSideOnly) {
    auto square = unit_square();
    for (double scale : {1.0, 100.0}) {
        auto m = unit_square(scale);
        EXPECT_NE(find_uv_face(*m, 0.5 * scale, -0.005 * scale), nullptr);
        EXPECT_EQ(find_uv_face(*m, 0.5 * scale, -0.02 * scale), nullptr);
        EXPECT_NE(find_uv_face(*m, 1.005 * scale, 0.3 * scale), nullptr);
        EXPECT_EQ(find_uv_face(*m, 1.02 * scale, 0.3 * scale), nullptr);
        // From any start the walk finds the facet that holds the point.
        for (const Face& start : m->facelist) {
            const Face* f = locate_uv_face(*m, 0.9 * scale, 0.1 * scale, &start);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f, locate_uv_face(*m, 0.9 * scale, 0.1 * scale, nullptr));
        }
        const auto p = uv_to_3d(*m, 0.25 * scale, 0.5 * scale, 2, nullptr);
        ASSERT_TRUE(p.has_value());
        plm::test::expect_vec_near(*p, Vec3{0.25 * scale, 0.5 * scale, 2}, 1e-12 * scale);
    }
}

// ---- what cannot be generated ----

// Generates into a copy of the source and says whether it did; the copy
// must then be unchanged when it did not.
bool generate_into_copy(const Call& c, const Model& source) {
    Model receiver(source);
    const std::size_t verts = receiver.vertlist.size(), faces = receiver.facelist.size();
    const auto revision = receiver.revision.topology;
    MessageCapture console;
    bool made = false;
    switch (c.kind) {
    case UvPatternKind::voss: made = generate_voss_on_uv(receiver, source, c.grids, c.stretch); break;
    case UvPatternKind::miura: made = generate_miura_on_uv(receiver, source, c.grids, c.stretch); break;
    case UvPatternKind::waterbomb: made = generate_waterbomb_on_uv(receiver, source, c.grids); break;
    case UvPatternKind::resch: made = generate_resch_on_uv(receiver, source, c.grids); break;
    }
    if (!made) {
        EXPECT_EQ(receiver.vertlist.size(), verts);
        EXPECT_EQ(receiver.facelist.size(), faces);
        EXPECT_EQ(receiver.revision.topology, revision);
        EXPECT_FALSE(console.text().empty());
    }
    plm::test::expect_sound(receiver);
    for (const Vert& v : receiver.vertlist) EXPECT_TRUE(plm::test::finite(v.pos));
    return made;
}

TEST(UvPatterns, BadGridsBoxesAndReceiversAreRefusedWithNothingChanged) {
    auto square = unit_square();
    for (UvPatternKind kind : {UvPatternKind::voss, UvPatternKind::miura, UvPatternKind::waterbomb,
                               UvPatternKind::resch}) {
        EXPECT_FALSE(generate_into_copy({kind, 2, 1.41, "grids 2"}, *square));
        EXPECT_FALSE(generate_into_copy({kind, -5, 1.41, "negative grids"}, *square));
    }
    // A map of one line (the box has no height), a box never computed, a
    // thin box that would need millions of nodes.
    auto line = unit_square();
    for (Vert& v : line->vertlist) v.uv.y = 0;
    update_bounding_boxes(*line);
    auto never = unit_square();
    never->bbox_uv = BoundingBox{};
    auto thin = unit_square();
    for (Vert& v : thin->vertlist) v.uv.y *= 1e-4;
    update_bounding_boxes(*thin);
    // A box away from the map: no node falls on it.
    auto away = unit_square();
    away->bbox_uv.min = {10, 10, 0};
    away->bbox_uv.max = {11, 11, 0};
    for (const Model* source : {line.get(), never.get(), thin.get(), away.get()})
        for (UvPatternKind kind : {UvPatternKind::voss, UvPatternKind::resch})
            EXPECT_FALSE(generate_into_copy({kind, 128, 1.41, "box"}, *source));
    EXPECT_FALSE(generate_voss_on_uv(*square, *square, 4, 1.41));
    EXPECT_EQ(square->vertlist.size(), 4u);
}

TEST(UvPatterns, AFoldedOrEmptyMapGivesFinitePositionsAndEnds) {
    // The map of one triangle turned over: its UV triangle is folded.
    auto folded = unit_square();
    plm::test::vert_at(*folded, 3)->uv = {1, -1, 0};
    update_bounding_boxes(*folded);
    for (UvPatternKind kind : {UvPatternKind::voss, UvPatternKind::resch}) generate_into_copy({kind, 8, 1.41, "folded"}, *folded);

    // A closed surface whose map is all zero: every walk has NaN-free but
    // direction-free sides; the box is given by hand, as a stale one would be.
    auto closed = plm::test::tetrahedron();
    for (Vert& v : closed->vertlist) v.uv = {0, 0, 0};
    closed->bbox_uv.min = {0, 0, 0};
    closed->bbox_uv.max = {1, 1, 0};
    for (UvPatternKind kind : {UvPatternKind::voss, UvPatternKind::waterbomb})
        generate_into_copy({kind, 4, 1.41, "closed"}, *closed);
    // And one whose map is not a number.
    for (Vert& v : closed->vertlist) v.uv = {std::nan(""), std::nan(""), 0};
    generate_into_copy({UvPatternKind::miura, 4, 1.41, "nan"}, *closed);
}

TEST(UvPatterns, TheReceiverKeepsNoRecordOfTheSourcesElements) {
    auto source = unit_square();
    Model::Edgegroup& group = source->equal_length_groups.emplace_back();
    for (Edge& e : source->edgelist)
        if (e.face) group.edges.push_back(&e);
    TagSet& tag = source->tags["corner"];
    tag.name = "corner";
    tag.verts.push_back(&source->vertlist.front());
    Model::Orient& orient = source->orientlist.emplace_back();
    for (int k = 0; k < 6; ++k) orient.verts.push_back(plm::test::vert_at(*source, k % 4));
    source->stitchlist.emplace_back(plm::test::vert_at(*source, 0), plm::test::vert_at(*source, 2));
    source->cutpath.push_back(&source->edgelist.front());

    Model receiver(*source);
    {
        MessageCapture quiet;
        ASSERT_TRUE(generate_voss_on_uv(receiver, *source, 4, 1.41));
    }
    EXPECT_TRUE(receiver.equal_length_groups.empty());
    EXPECT_TRUE(receiver.tags.empty());
    EXPECT_TRUE(receiver.orientlist.empty());
    EXPECT_TRUE(receiver.stitchlist.empty());
    EXPECT_TRUE(receiver.cutpath.empty());
    EXPECT_EQ(unowned_pointers(receiver), "");
    Model copy(receiver);
    plm::test::expect_sound(copy);
}

}  // namespace
