// Topology edits on small sheets: every edit must leave a consistent mesh
// whose every pointer is owned, survive a full copy, and keep the geometric
// promises of the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/boundary.h"
#include "model/change.h"
#include "model/consistency.h"
#include "model/constraints/constraint_set.h"
#include "model/cut_path.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/selection.h"
#include "model/tags.h"
#include "model/topology_edits.h"
#include "model/triangulation.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"

using namespace plm;

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::half_edge;
using plm::test::polygon_model;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using plm::test::expect_sound;
using plm::test::loop_length;
using plm::test::set_type;

using plm::pi;


// Consistent, owning every pointer, and copyable into a model that is too.
// The selection lists name exactly the elements whose byte is set.
template <typename T>
void expect_listed_as_flagged(const std::list<T>& elements, const std::list<T*>& listed, const char* what) {
    std::set<const T*> flagged, named(listed.begin(), listed.end());
    for (const T& x : elements)
        if (x.selected) flagged.insert(&x);
    EXPECT_EQ(named.size(), listed.size()) << what << " listed twice";
    EXPECT_EQ(flagged, named) << what;
}

void expect_selection_in_step(const Model& m) {
    expect_listed_as_flagged(m.edgelist, m.selected_edges, "half-edges");
    expect_listed_as_flagged(m.facelist, m.selected_faces, "facets");
    std::list<Vert*> mesh_verts;
    for (Vert* v : m.selected_verts)
        if (std::none_of(m.refvertlist.begin(), m.refvertlist.end(), [&](const Vert& r) { return &r == v; }))
            mesh_verts.push_back(v);
    expect_listed_as_flagged(m.vertlist, mesh_verts, "vertices");
}

template <typename T>
std::map<const T*, int> index_of(const std::list<T>& list) {
    std::map<const T*, int> idx;
    int i = 0;
    for (const T& x : list) idx[&x] = i++;
    return idx;
}

// Connectivity, types, targets and positions as plain numbers, to tell that an
// edit that refused changed nothing.
std::vector<double> snapshot(const Model& m) {
    auto vi = index_of(m.vertlist);
    auto ei = index_of(m.edgelist);
    auto fi = index_of(m.facelist);
    auto num = [](const auto& idx, const auto* p) { return p ? double(idx.at(p)) : -1.0; };
    std::vector<double> s{double(m.vertlist.size()), double(m.edgelist.size()), double(m.facelist.size()),
                          double(m.stitchlist.size())};
    for (const Edge& e : m.edgelist) {
        for (double x : {num(vi, e.vert), num(fi, e.face), num(ei, e.pair), num(ei, e.next), num(ei, e.prev),
                         double(e.type), e.target_fold_angle, e.rest_length})
            s.push_back(x);
    }
    for (const Vert& v : m.vertlist) {
        for (double x : {v.pos.x, v.pos.y, v.pos.z}) s.push_back(x);
        for (const Edge* o : v.edge) s.push_back(num(ei, o));
    }
    for (const Face& f : m.facelist) s.push_back(num(ei, f.edge));
    return s;
}

size_t loop_entries(const Model& m) {
    size_t n = 0;
    for (const auto& loop : m.perimloops) n += loop.size();
    return n;
}

Vec3 rotate_x(const Vec3& p, double a) {
    return {p.x, std::cos(a) * p.y - std::sin(a) * p.z, std::sin(a) * p.y + std::cos(a) * p.z};
}

// Two squares side by side and a quad on top with a straight corner, the
// shared sides paired and the boundary closed with facet-less halves, as the
// import repair leaves a loaded model. Vertex k is the k-th of vertlist.
std::unique_ptr<Model> three_quads() {
    auto m = std::make_unique<Model>();
    const std::vector<Vec3> pts = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}, {1, 2, 0}};
    std::vector<Vert*> v;
    for (const Vec3& p : pts) v.push_back(&m->vertlist.emplace_back(p, p));
    add_face(*m, {v[0], v[1], v[4], v[5]}, {});
    add_face(*m, {v[1], v[2], v[3], v[4]}, {});
    add_face(*m, {v[5], v[4], v[3], v[6]}, {});
    std::vector<Edge*> sides;
    for (Edge& e : m->edgelist) sides.push_back(&e);
    for (Edge* a : sides)
        for (Edge* b : sides)
            if (a != b && a->vert == b->prev->vert && b->vert == a->prev->vert) a->pair = b;
    std::vector<Edge*> open;
    for (Edge* a : sides)
        if (!a->pair) {
            Edge* b = &m->edgelist.emplace_back();
            b->vert = a->prev->vert;
            b->pair = a;
            a->pair = b;
            a->vert->edge.push_back(b);
            open.push_back(b);
        }
    for (Edge* b : open)
        for (Edge* c : open)
            if (c->pair->vert == b->vert) {
                b->next = c;
                c->prev = b;
            }
    mark_boundary(*m);
    build_perimeter_loops(*m);
    update_all(*m);
    assign_ids(*m);
    return m;
}

// ---------------------------------------------------------------------------
// add_face

TEST(AddFace, RefusesEmptyOrNullLoopsWithoutChange) {
    auto m = plm::test::flat_square_with_diagonal();
    const auto before = snapshot(*m);
    EXPECT_EQ(add_face(*m, {}, {}), nullptr);
    EXPECT_EQ(add_face(*m, {vert_at(*m, 0), nullptr, vert_at(*m, 2)}, {1, 1, 1}), nullptr);
    EXPECT_EQ(snapshot(*m), before);
}

TEST(AddFace, LinksLoopAndAppliesTypesOnlyWhenCountsMatch) {
    struct Case {
        std::vector<int> types;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{{0, 1, 3}, {0, 1, 3}}, Case{{0, 1}, {5, 5, 5}}, Case{{}, {5, 5, 5}},
                          Case{{0, 1, 2, 3}, {5, 5, 5}}}) {
        Model m;
        std::vector<Vert*> vs;
        for (int i = 0; i < 3; ++i) vs.push_back(&m.vertlist.emplace_back(Vec3(i, i * i, 0), Vec3(0, 0, 0)));
        Face* f = add_face(m, vs, c.types);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(m.edgelist.size(), 3u);
        Edge* d = f->edge;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d->vert, vs[i]);  // d_i ends at verts[i]
            EXPECT_EQ(d->face, f);
            EXPECT_EQ(d->next->prev, d);
            EXPECT_EQ(d->pair, nullptr);
            EXPECT_EQ(d->type, c.expected[i]);
            // d_(i+1) leaves verts[i]
            ASSERT_EQ(vs[i]->edge.size(), 1u);
            EXPECT_EQ(vs[i]->edge[0], d->next);
            d = d->next;
        }
        EXPECT_EQ(d, f->edge);
    }
}

// ---------------------------------------------------------------------------
// flip_edge

TEST(FlipEdge, DiagonalOfPlanarSquareTurnsAndTurnsBack) {
    auto m = plm::test::flat_square_with_diagonal(plm::edge_flat);
    Edge* e = half_edge(*m, 0, 2);
    vert_at(*m, 0)->pred = e;  // a route along the old diagonal
    vert_at(*m, 1)->pred = half_edge(*m, 1, 0);
    ASSERT_TRUE(flip_edge(*m, e));
    EXPECT_EQ(vert_at(*m, 0)->pred, nullptr);
    EXPECT_EQ(vert_at(*m, 1)->pred, half_edge(*m, 1, 0));
    expect_sound(*m);
    EXPECT_EQ(half_edge(*m, 0, 2), nullptr);
    EXPECT_EQ(half_edge(*m, 2, 0), nullptr);
    Edge* d = half_edge(*m, 1, 3) ? half_edge(*m, 1, 3) : half_edge(*m, 3, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d == e || d == e->pair);  // the same two halves, re-linked
    for (Edge* h : {d, d->pair}) {
        EXPECT_EQ(h->target_fold_angle, 0);
        EXPECT_NEAR(h->rest_length, std::sqrt(2.0), 1e-12);
        EXPECT_NEAR(h->rest_length, h->length, 1e-15);
        EXPECT_EQ(loop_length(h), 3);
    }
    for (const Face& f : m->facelist) EXPECT_NEAR(f.area, 0.5, 1e-12);

    ASSERT_TRUE(flip_edge(*m, d));
    expect_sound(*m);
    EXPECT_TRUE(half_edge(*m, 0, 2) || half_edge(*m, 2, 0));
    EXPECT_EQ(half_edge(*m, 1, 3), nullptr);
    EXPECT_EQ(half_edge(*m, 3, 1), nullptr);
}

TEST(FlipEdge, RefusesWithoutChange) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Model>()> build;
        int tail, head;
    };
    const std::vector<Case> cases = {
        {"boundary edge", [] { return plm::test::flat_square_with_diagonal(); }, 0, 1},
        {"boundary half", [] { return plm::test::flat_square_with_diagonal(); }, 1, 0},
        // Every other diagonal of a tetrahedron already exists.
        {"other diagonal exists", [] { return plm::test::tetrahedron(); }, 0, 1},
        // The path counts as boundary, whichever half it lists.
        {"diagonal on the cut path",
         [] {
             auto m = plm::test::flat_square_with_diagonal(plm::edge_flat);
             m->cutpath = {half_edge(*m, 2, 0)};
             return m;
         },
         0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.build();
        const auto before = snapshot(*m);
        EXPECT_FALSE(flip_edge(*m, half_edge(*m, c.tail, c.head)));
        EXPECT_EQ(snapshot(*m), before);
    }
    Model empty;
    EXPECT_FALSE(flip_edge(empty, nullptr));
}

// Only the flipped diagonal loses its target: the creases around the quad
// keep folding toward theirs.
TEST(FlipEdge, OuterCreasesKeepTheirTargets) {
    auto m = plm::test::miura_ori(3, 3, 0.3);
    const int a = plm::test::miura_index(3, 1, 1), b = plm::test::miura_index(3, 2, 2);
    Edge* diag = half_edge(*m, a, b);
    ASSERT_NE(diag, nullptr);
    ASSERT_EQ(diag->type, plm::edge_flat);
    // The side after the diagonal in its triangle is an interior crease.
    Edge* c = diag->next;
    ASSERT_FALSE(c->boundary);
    ASSERT_TRUE(c->type == plm::edge_mountain || c->type == plm::edge_valley);
    const double c_target = c->target_fold_angle;
    ASSERT_EQ(std::fabs(c_target), pi);
    std::map<const Edge*, double> targets;
    int creases = 0;
    for (const Edge& e : m->edgelist) {
        targets[&e] = e.target_fold_angle;
        if (&e != diag && &e != diag->pair && (e.type == plm::edge_mountain || e.type == plm::edge_valley))
            ++creases;
    }
    // The quad's outer sides include interior mountain/valley creases.
    int outer_creases = 0;
    for (const Edge* h : {diag->next, diag->prev, diag->pair->next, diag->pair->prev})
        if (!h->boundary && (h->type == plm::edge_mountain || h->type == plm::edge_valley)) ++outer_creases;
    ASSERT_GT(outer_creases, 0);
    ASSERT_GT(creases, 0);

    ASSERT_TRUE(flip_edge(*m, diag));
    expect_sound(*m);
    EXPECT_EQ(c->target_fold_angle, c_target);
    EXPECT_EQ(c->pair->target_fold_angle, c_target);
    for (const Edge& e : m->edgelist) {
        if (&e == diag || &e == diag->pair)
            EXPECT_EQ(e.target_fold_angle, 0);
        else
            EXPECT_EQ(e.target_fold_angle, targets[&e]);
    }
}

// ---------------------------------------------------------------------------
// flip_folded_diagonals

// The spread from one facet, and the work list seeded with the diagonal.
const std::pair<const char*, std::function<void(Model&, Edge*)>> flip_ways[] = {
    {"spread", [](Model& m, Edge* e) { flip_folded_diagonals(m, e); }},
    {"work list", [](Model& m, Edge* e) { flip_folded_edges(m, {e, e->pair}); }},
};

TEST(FlipFoldedDiagonals, FlipsOnlyBeyondRightAngle) {
    struct Case {
        double fold;
        bool flips;
    };
    for (const auto& [way, flip] : flip_ways)
    for (const Case& c : {Case{0.5, false}, Case{-1.5, false}, Case{2.0, true}, Case{-2.2, true}}) {
        SCOPED_TRACE(std::string(way) + " " + std::to_string(c.fold));
        // Built as a valley (a flat diagonal this far folded is flipped when a
        // mesh is built), then made flat.
        auto m = plm::test::folded_square(c.fold, plm::edge_valley);
        set_type(half_edge(*m, 0, 2), plm::edge_flat);
        half_edge(*m, 0, 2)->set_target_angle(0);
        update_all(*m);
        ASSERT_NEAR(half_edge(*m, 0, 2)->fold_angle, c.fold, 1e-9);
        testing::internal::CaptureStdout();
        flip(*m, half_edge(*m, 0, 2));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("flip:e") != std::string::npos, c.flips) << out;
        const bool diagonal_13 = half_edge(*m, 1, 3) || half_edge(*m, 3, 1);
        EXPECT_EQ(diagonal_13, c.flips);
        topology_changed(*m);
        expect_sound(*m);
    }
}

// Crumpled sheet whose edges are all flat: many diagonals sit beyond a right
// angle in both directions.
namespace {
auto crumpled_flat_sheet() {
    auto m = plm::test::miura_ori(4, 4, 0.0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5);
    for (Vert& v : m->vertlist) v.pos.z += jitter(rng);
    for (Edge& e : m->edgelist)
        if (!e.boundary) e.type = plm::edge_flat;
    set_target_angles_from_type(*m);
    update_all(*m);
    return m;
}
}  // namespace

// On the crumpled sheet the spread must end, flipping each edge at most once,
// and leave a sound mesh.
TEST(FlipFoldedDiagonals, EndsOnCrumpledSheetFlippingEachEdgeOnce) {
    auto m = crumpled_flat_sheet();
    int beyond = 0;
    for (const Edge& e : m->edgelist)
        if (e.type == plm::edge_flat && std::fabs(e.fold_angle) > pi / 2) ++beyond;
    ASSERT_GT(beyond, 4);

    testing::internal::CaptureStdout();
    flip_folded_diagonals(*m, &m->edgelist.front());
    const std::string out = testing::internal::GetCapturedStdout();
    std::multiset<int> flipped;
    const std::string mark = "flip:e";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
        flipped.insert(std::stoi(out.substr(at + mark.size())));
    EXPECT_FALSE(flipped.empty());
    for (int id : flipped) EXPECT_EQ(flipped.count(id), 1u) << "edge " << id << " flipped twice";
    expect_sound(*m);
}

// The work list on the crumpled sheet above, seeded with every half-edge: it
// ends, flips each edge at most once, and the geometry each flip refreshed
// locally (its two triangles and the fold angles across their sides) is what
// a whole recompute gives.
TEST(FlipFoldedEdges, EndsOnCrumpledSheetWithTheGeometryOfAFullRecompute) {
    auto m = crumpled_flat_sheet();
    std::vector<Edge*> seeds;
    for (Edge& e : m->edgelist) seeds.push_back(&e);

    testing::internal::CaptureStdout();
    const size_t flips = flip_folded_edges(*m, seeds);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(flips, 4u);
    std::multiset<int> flipped;
    const std::string mark = "flip:e";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
        flipped.insert(std::stoi(out.substr(at + mark.size())));
    EXPECT_EQ(flipped.size(), flips);
    for (int id : flipped) EXPECT_EQ(flipped.count(id), 1u) << "edge " << id << " flipped twice";

    std::map<const Edge*, std::pair<double, double>> local;
    for (const Edge& e : m->edgelist)
        if (e.face) local[&e] = {e.length, e.fold_angle};
    for (const Face& f : m->facelist) ASSERT_EQ(loop_length(f.edge), 3);
    update_geometry(*m);
    for (const auto& [e, values] : local) {
        EXPECT_NEAR(values.first, e->length, 1e-12);
        EXPECT_NEAR(values.second, e->fold_angle, 1e-12);
    }
    topology_changed(*m);
    expect_sound(*m);
}

// ---------------------------------------------------------------------------
// delete_face

TEST(DeleteFace, OnlyTriangleTakesEverythingWithIt) {
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 1));
    m->equal_length_groups.emplace_back().edges = {half_edge(*m, 0, 1), half_edge(*m, 1, 2)};
    m->equal_length_groups.back().selected = 1;
    m->selected_groups = {&m->equal_length_groups.back()};
    m->selected_verts = {vert_at(*m, 2)};
    testing::internal::CaptureStdout();
    delete_face(*m, plm::test::face_at(*m, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m->vertlist.empty());
    EXPECT_TRUE(m->edgelist.empty());
    EXPECT_TRUE(m->facelist.empty());
    EXPECT_TRUE(m->stitchlist.empty());
    EXPECT_TRUE(m->equal_length_groups.empty());
    EXPECT_TRUE(m->selected_groups.empty());
    EXPECT_TRUE(m->selected_verts.empty());
    EXPECT_TRUE(m->roots.empty());
    const std::string tail = "F:0 E:0 V:0 Constraint:1 \n";
    ASSERT_GE(out.size(), tail.size()) << out;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    expect_sound(*m);
}

TEST(DeleteFace, KeepsSharedEdgeAndPurgesEveryReferenceToTheRest) {
    auto m = plm::test::flat_square_with_diagonal();
    Model& s = *m;
    Vert* v1 = vert_at(s, 1);  // opposite corner of facet (0, 1, 2)
    Vert* anchor = &s.refvertlist.emplace_back(Vec3(5, 5, 0), Vec3(5, 5, 0));
    s.stitchlist.emplace_back(v1, anchor);
    s.stitchlist.emplace_back(vert_at(s, 0), vert_at(s, 3));
    s.selected_stitches = {&s.stitchlist.front()};
    Edge* e01 = half_edge(s, 0, 1);
    Edge* e12 = half_edge(s, 1, 2);
    Edge* e23 = half_edge(s, 2, 3);
    Edge* e30 = half_edge(s, 3, 0);
    s.eqten_groups.emplace_back().edges = {e01, e23};          // loses one: dropped
    s.equal_angle_groups.emplace_back().edges = {e23, e30, e12};  // keeps two
    s.eqten_groups.back().selected = 1;
    s.equal_angle_groups.back().selected = 1;
    s.selected_groups = {&s.eqten_groups.back(), &s.equal_angle_groups.back()};
    s.orientlist.emplace_back().verts = {v1, vert_at(s, 0), vert_at(s, 2), vert_at(s, 3), vert_at(s, 0), anchor};
    s.selected_orients = {&s.orientlist.back()};
    v1->support = true;
    record_keyframe(s, *v1);
    ASSERT_EQ(s.motion_paths.size(), 1u);
    s.cutpath = {e01, e12, half_edge(s, 2, 0)};
    s.roots = {e01};
    vert_at(s, 0)->pred = e01->pair;
    vert_at(s, 3)->rep = v1;
    tag_edges(s, {e01, e23}, "edges");
    tag_verts(s, {v1}, "verts");
    tag_faces(s, {plm::test::face_at(s, 0)}, "faces");
    e12->selected = e23->selected = 1;
    s.selected_edges = {e12, e23};
    s.selected_verts = {v1};
    s.selected_faces = {plm::test::face_at(s, 0)};
    set_constraints(s);
    Vert* v0 = vert_at(s, 0);
    Edge* shared = half_edge(s, 0, 2);

    testing::internal::CaptureStdout();
    delete_face(s, plm::test::face_at(s, 0));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(s.facelist.size(), 1u);
    EXPECT_EQ(s.vertlist.size(), 3u);
    EXPECT_EQ(s.edgelist.size(), 6u);
    EXPECT_TRUE(shared->boundary);
    EXPECT_TRUE(shared->pair->boundary);
    EXPECT_EQ(shared->pair->face, nullptr);
    for (const Vert& v : s.vertlist) EXPECT_NE(&v, v1);
    ASSERT_EQ(s.stitchlist.size(), 1u);  // the one to the anchor went with v1
    EXPECT_EQ(s.stitchlist.front().vert0, v0);
    EXPECT_TRUE(s.selected_stitches.empty());
    EXPECT_TRUE(s.eqten_groups.empty());
    ASSERT_EQ(s.equal_angle_groups.size(), 1u);
    EXPECT_EQ(s.equal_angle_groups.front().edges.size(), 2u);
    ASSERT_EQ(s.selected_groups.size(), 1u);
    EXPECT_TRUE(s.orientlist.empty());
    EXPECT_TRUE(s.selected_orients.empty());
    EXPECT_TRUE(s.motion_paths.empty());
    EXPECT_EQ(s.cutpath.size(), 1u);
    EXPECT_EQ(s.roots.size(), 1u);
    EXPECT_EQ(s.tags["edges"].edges.size(), 1u);
    EXPECT_TRUE(s.tags["verts"].verts.empty());
    EXPECT_TRUE(s.tags["faces"].faces.empty());
    EXPECT_EQ(s.selected_edges, (std::list<Edge*>{e23}));  // collected again from the flags
    EXPECT_EQ(s.perimloops.size(), 1u);
    EXPECT_EQ(s.perimloops.front().size(), 3u);
    EXPECT_EQ(s.constraintlist.size(), 1u);
    expect_sound(s);
}

// Deleting facet after facet of a folded Miura sheet passes through splits
// into parts and pinched vertices down to nothing.
TEST(DeleteFace, WholeSheetFacetByFacet) {
    auto m = plm::test::miura_ori(3, 2, 0.4);
    m->equal_length_groups.emplace_back().edges = {half_edge(*m, 0, 1), half_edge(*m, 1, 2),
                                                   half_edge(*m, 2, 3)};
    m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 11));
    set_constraints(*m);
    std::mt19937 rng(3);
    testing::internal::CaptureStdout();
    while (!m->facelist.empty()) {
        std::uniform_int_distribution<size_t> pick(0, m->facelist.size() - 1);
        auto it = m->facelist.begin();
        std::advance(it, pick(rng));
        delete_face(*m, &*it);
        ASSERT_TRUE(check_consistency(*m));
        ASSERT_TRUE(plm::test::all_pointers_owned(*m));
        for (const Vert& v : m->vertlist) EXPECT_FALSE(v.edge.empty());
        std::set<const Face*> faces;
        for (const Edge* r : m->roots) {
            ASSERT_NE(r->face, nullptr);
            EXPECT_TRUE(faces.insert(r->face).second);
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m->vertlist.empty());
    EXPECT_TRUE(m->edgelist.empty());
    EXPECT_TRUE(m->stitchlist.empty());
    EXPECT_TRUE(m->equal_length_groups.empty());
    expect_sound(*m);
}

// ---------------------------------------------------------------------------
// cut_edge

TEST(CutEdge, InteriorEndsOpenAClosedSlit) {
    auto m = plm::test::miura_ori(3, 3, 0.3);
    const size_t verts = m->vertlist.size(), loops = m->perimloops.size(), entries = loop_entries(*m);
    Edge* e = half_edge(*m, 5, 6);
    Edge* e2 = e->pair;
    ASSERT_FALSE(vert_at(*m, 5)->boundary || vert_at(*m, 6)->boundary);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(cut_edge(*m, e));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m->vertlist.size(), verts);
    ASSERT_EQ(m->perimloops.size(), loops + 1);
    EXPECT_EQ(loop_entries(*m), entries + 2);
    EXPECT_EQ(m->perimloops.back().size(), 2u);
    Edge* y = e->pair;  // new facet-less half beside e
    EXPECT_EQ(y->pair, e);
    EXPECT_EQ(y->face, nullptr);
    EXPECT_EQ(y->next->next, y);  // the slit: x -> y -> x
    EXPECT_EQ(y->next->pair, e2);  // x now pairs the old other half
    EXPECT_TRUE(e->boundary && y->boundary);
    EXPECT_TRUE(vert_at(*m, 5)->boundary && vert_at(*m, 6)->boundary);
    EXPECT_EQ(m->roots.size(), 1u);
    expect_sound(*m);
}

TEST(CutEdge, FromTheBoundarySplitsTheBoundaryVertex) {
    auto m = plm::test::miura_ori(3, 3, 0.3);
    const size_t verts = m->vertlist.size(), loops = m->perimloops.size(), entries = loop_entries(*m);
    Vert* b = vert_at(*m, 1);
    ASSERT_TRUE(b->boundary);
    const Vec3 at = b->pos;
    size_t fan = 0;  // facets around the rim vertex
    for (const Edge* o : b->edge) fan += o->face != nullptr;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(cut_edge(*m, half_edge(*m, 5, 1)));
    const std::string out = testing::internal::GetCapturedStdout();
    // One mark per facet as the two fans of the rim vertex are walked: "."
    // on one side, then "-" on the other; the interior end prints nothing.
    const std::string marks = out.substr(0, out.find_first_not_of(".-"));
    EXPECT_EQ(marks.size(), fan) << out;
    EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end(), [](char x, char y) { return x == '.' && y == '-'; }));
    EXPECT_NE(marks.find('.'), std::string::npos);
    EXPECT_NE(marks.find('-'), std::string::npos);
    EXPECT_EQ(out.find_first_of("+*"), std::string::npos) << out;
    ASSERT_EQ(m->vertlist.size(), verts + 1);
    EXPECT_EQ(m->vertlist.back().pos, at);
    EXPECT_EQ(m->perimloops.size(), loops);
    EXPECT_EQ(loop_entries(*m), entries + 2);
    // The two halves of the old vertex own disjoint fans.
    for (const Edge* o : m->vertlist.back().edge) EXPECT_EQ(o->pair->vert, &m->vertlist.back());
    for (const Edge* o : b->edge) EXPECT_EQ(o->pair->vert, b);
    EXPECT_EQ(m->roots.size(), 1u);
    expect_sound(*m);

    // Cutting on along the slit from its inner end keeps one sheet.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(cut_edge(*m, half_edge(*m, 5, 9)));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m->vertlist.size(), verts + 2);
    EXPECT_EQ(m->roots.size(), 1u);
    expect_sound(*m);
}

// A chord between two boundary vertices splits the sheet: both pieces get a
// root, a layer parity and a layout.
TEST(CutEdge, ChordSplitsThePart) {
    auto m = plm::test::folded_square(1.0, plm::edge_valley);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(cut_edge(*m, half_edge(*m, 0, 2)));
    assign_layer_parity(*m);
    unfold_parts(*m);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m->vertlist.size(), 6u);
    EXPECT_EQ(m->roots.size(), 2u);
    EXPECT_EQ(m->perimloops.size(), 2u);
    for (const Face& f : m->facelist) {
        EXPECT_NE(f.parity_mv, 0);
        // Laid out: the corners are as far apart as the 3D edges are long.
        Edge* h = f.edge;
        for (int i = 0; i < 3; ++i, h = h->next) {
            const vector2dT d = h->p2d - h->prev->p2d;
            EXPECT_NEAR(std::sqrt(d.dot(d)), h->length, 1e-9);
        }
    }
    expect_sound(*m);
}

TEST(CutEdge, BoundaryEdgeIsRefusedWithoutChange) {
    auto m = plm::test::flat_square_with_diagonal();
    const auto before = snapshot(*m);
    EXPECT_FALSE(cut_edge(*m, half_edge(*m, 0, 1)));
    EXPECT_FALSE(cut_edge(*m, half_edge(*m, 1, 0)));
    EXPECT_EQ(snapshot(*m), before);
}

// ---------------------------------------------------------------------------
// Pinched vertices: fans that meet at one point. Each boundary loop must keep
// to one fan there, or a later cut splices the slit into the wrong loop.

namespace {

std::vector<size_t> loop_sizes(const Model& m) {
    std::vector<size_t> sizes;
    for (const auto& loop : m.perimloops) sizes.push_back(loop.size());
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

Edge* edge_between(Vert* tail, Vert* head) {
    for (Edge* o : tail->edge)
        if (o->vert == head) return o;
    return nullptr;
}

}  // namespace

// 3 by 3 vertices, vertex (i, j) = 3 j + i, every cell split from (i, j) to
// (i + 1, j + 1). Without the cells (1, 0) and (0, 1) the centre is pinched
// between cells (0, 0) and (1, 1); cutting the diagonal from the centre to
// (0, 0) then splits cell (0, 0) into two loose triangles.
TEST(PinchedVertex, DeletingToAPinchThenCuttingThroughIt) {
    plm::test::Sheet grid;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) grid.pos.emplace_back(i, j, 0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int a = 3 * j + i;
            grid.faces.push_back({a, a + 1, a + 4});
            grid.faces.push_back({a, a + 4, a + 3});
        }
    // Facets 2, 3 are cell (1, 0), facets 4, 5 cell (0, 1); every order.
    std::vector<int> order = {2, 3, 4, 5};
    do {
        SCOPED_TRACE(testing::PrintToString(order));
        auto m = plm::test::build_model(grid);
        Vert* centre = vert_at(*m, 4);
        Vert* corner = vert_at(*m, 0);
        std::vector<Face*> doomed;
        for (int k : order) doomed.push_back(plm::test::face_at(*m, k));
        testing::internal::CaptureStdout();
        for (Face* f : doomed) delete_face(*m, f);
        const bool after_delete = check_consistency(*m);
        const std::vector<size_t> loops_after_delete = loop_sizes(*m);
        const bool cut = cut_edge(*m, edge_between(centre, corner));
        testing::internal::GetCapturedStdout();

        EXPECT_TRUE(after_delete);
        EXPECT_EQ(loops_after_delete, (std::vector<size_t>{4, 4}));
        EXPECT_TRUE(cut);
        expect_sound(*m);
        // Two triangles and the square of cell (1, 1), apart but for the
        // pinch: the centre and (0, 0) each became two vertices.
        EXPECT_EQ(loop_sizes(*m), (std::vector<size_t>{3, 3, 4}));
        EXPECT_EQ(m->roots.size(), 3u);
        EXPECT_EQ(m->vertlist.size(), 9u);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Collapsing the middle rung of a two-cell strip merges its two rim vertices
// into one pinched vertex between the two triangles that are left.
TEST(PinchedVertex, CollapseJoiningTwoRimVertices) {
    // 0 1 2 along the bottom, 3 4 5 along the top.
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                                   {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}});
    Vert* kept = vert_at(*m, 4);
    testing::internal::CaptureStdout();
    const bool collapsed = collapse_edge(*m, half_edge(*m, 1, 4));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(collapsed);
    expect_sound(*m);
    EXPECT_EQ(m->facelist.size(), 2u);
    EXPECT_EQ(m->vertlist.size(), 5u);
    EXPECT_EQ(loop_sizes(*m), (std::vector<size_t>{3, 3}));
    EXPECT_EQ(kept->edge.size(), 4u);

    // Each triangle comes away whole.
    testing::internal::CaptureStdout();
    delete_face(*m, &m->facelist.front());
    testing::internal::GetCapturedStdout();
    expect_sound(*m);
    EXPECT_EQ(loop_sizes(*m), (std::vector<size_t>{3}));
}

// Boundary loops that jump between the fans of a pinched vertex cannot take a
// slit there: the cut refuses, with no change, rather than tear next/prev.
TEST(PinchedVertex, CutRefusesLoopsThatJumpBetweenFans) {
    // Two squares meeting at vertex 2; the cut runs along a diagonal to it.
    auto m = plm::test::build_model(plm::test::pinched_squares_sheet());
    ASSERT_TRUE(plm::test::tangle_boundary_loops(*vert_at(*m, 2)));
    const auto before = snapshot(*m);
    {
        plm::test::ExpectAssert expect("boundary loops follow the fans at the cut's ends");
        EXPECT_FALSE(cut_edge(*m, half_edge(*m, 0, 2)));
    }
    EXPECT_EQ(snapshot(*m), before);
}

// ---------------------------------------------------------------------------
// collapse_edge

TEST(CollapseEdge, InteriorEdgeMergesAtTheMidpoint) {
    auto m = plm::test::miura_ori(3, 3, 0.0);
    Model& s = *m;
    const int L = 5, K = 6;
    Edge* e = half_edge(s, L, K);
    Vert* k = vert_at(s, K);
    Vert* l = vert_at(s, L);
    const Vec3 mid = (k->pos + l->pos) * 0.5;
    const size_t verts = s.vertlist.size(), edges = s.edgelist.size(), faces = s.facelist.size();
    // Annotations naming the doomed halves and the removed vertex.
    Edge* en = e->next;  // K -> W, merges into the half L -> W
    Edge* survivor = e->prev->pair;
    Edge* other = half_edge(s, 0, 1);
    s.equal_length_groups.emplace_back().edges = {en, other};
    s.equal_angle_groups.emplace_back().edges = {e, e->pair};
    s.stitchlist.emplace_back(k, l);
    s.stitchlist.emplace_back(l, vert_at(s, 0));
    s.cutpath = {e, en};
    s.roots = {e};
    vert_at(s, 0)->pred = e->pair;
    l->selected = 1;
    s.selected_verts = {l};
    l->support = true;
    record_keyframe(s, *l);
    ASSERT_EQ(s.motion_paths.size(), 1u);

    char counts[80];
    std::snprintf(counts, sizeof counts, "v0:%zu v1:%zu\nn0:%zu n1:%zu\n", k->edge.size(), l->edge.size(),
                  e->next->vert->edge.size(), e->pair->next->vert->edge.size());

    testing::internal::CaptureStdout();
    ASSERT_TRUE(collapse_edge(s, e));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, std::string(counts).size()), counts);
    EXPECT_EQ(s.vertlist.size(), verts - 1);
    EXPECT_EQ(s.facelist.size(), faces - 2);
    EXPECT_EQ(s.edgelist.size(), edges - 6);
    EXPECT_NEAR((k->pos - mid).abs(), 0, 1e-12);
    ASSERT_EQ(s.equal_length_groups.size(), 1u);
    EXPECT_EQ(s.equal_length_groups.front().edges, (std::list<Edge*>{survivor, other}));
    EXPECT_TRUE(s.equal_angle_groups.empty());
    ASSERT_EQ(s.stitchlist.size(), 1u);
    EXPECT_EQ(s.stitchlist.front().vert0, k);
    EXPECT_EQ(s.cutpath, (std::list<Edge*>{survivor}));
    EXPECT_EQ(s.roots.size(), 1u);
    EXPECT_EQ(vert_at(s, 0)->pred, nullptr);
    EXPECT_EQ(s.selected_verts, (std::list<Vert*>{k}));
    EXPECT_TRUE(s.motion_paths.empty());
    expect_sound(s);
}

TEST(CollapseEdge, BoundaryEndStaysPut) {
    auto m = plm::test::miura_ori(3, 3, 0.0);
    Vert* k = vert_at(*m, 1);
    ASSERT_TRUE(k->boundary);
    ASSERT_FALSE(vert_at(*m, 5)->boundary);
    const Vec3 at = k->pos;
    const size_t verts = m->vertlist.size();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(collapse_edge(*m, half_edge(*m, 5, 1)));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m->vertlist.size(), verts - 1);
    EXPECT_EQ(k->pos, at);
    expect_sound(*m);
}

TEST(CollapseEdge, BoundaryEdgeLosesOneTriangle) {
    auto m = plm::test::miura_ori(3, 3, 0.0);
    // 1 -> 2 runs along the boundary with the facet on its side.
    Edge* e = half_edge(*m, 1, 2);
    ASSERT_NE(e->face, nullptr);
    ASSERT_EQ(e->pair->face, nullptr);
    const size_t verts = m->vertlist.size(), edges = m->edgelist.size(), faces = m->facelist.size();
    const Vec3 mid = (vert_at(*m, 1)->pos + vert_at(*m, 2)->pos) * 0.5;
    auto rim_rest = [&] {
        double sum = 0;
        for (const Edge* h : m->perimloops.front()) sum += h->rest_length;
        return sum;
    };
    const double rim = rim_rest();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(collapse_edge(*m, e));
    testing::internal::GetCapturedStdout();
    // The removed rim edge's rest length goes to its two rim neighbours.
    EXPECT_NEAR(rim_rest(), rim, 1e-12);
    EXPECT_EQ(m->vertlist.size(), verts - 1);
    EXPECT_EQ(m->facelist.size(), faces - 1);
    EXPECT_EQ(m->edgelist.size(), edges - 4);
    EXPECT_NEAR((vert_at(*m, 1)->pos - mid).abs(), 0, 1e-12);  // both ends on the boundary
    expect_sound(*m);
}

TEST(CollapseEdge, RefusesWithoutChange) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Model>()> build;
        int tail, head;
    };
    // An annulus around a triangular hole: collapsing a hole side would pinch
    // the hole to a two-edge loop.
    const plm::test::Sheet annulus{{{0, 0, 0}, {4, 0, 0}, {2, 3.5, 0}, {1.5, 1, 0}, {2.5, 1, 0}, {2, 1.8, 0}},
                                  {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {2, 0, 3}, {2, 3, 5}},
                                  {}};
    const std::vector<Case> cases = {
        // Both other sides of the triangle are boundary.
        {"ear triangle", [] { return plm::test::flat_square_with_diagonal(); }, 0, 2},
        {"ear triangle, other half", [] { return plm::test::flat_square_with_diagonal(); }, 2, 0},
        {"lone triangle", [] { return plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); }, 0, 1},
        {"side of a hole", [&] { return plm::test::build_model(annulus); }, 3, 4},
        {"hole side, facet half", [&] { return plm::test::build_model(annulus); }, 4, 3},
        // Facets on both sides, but polygons.
        {"side between two quads", [] { return three_quads(); }, 1, 4},
        // On the rim beside a triangle whose other rim side ends the sheet:
        // the boundary half, then the facet half.
        {"rim at a corner, boundary half", [] { return plm::test::flat_square_with_diagonal(); }, 1, 0},
        {"rim at a corner, facet half", [] { return plm::test::flat_square_with_diagonal(); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.build();
        const auto before = snapshot(*m);
        EXPECT_FALSE(collapse_edge(*m, half_edge(*m, c.tail, c.head)));
        EXPECT_EQ(snapshot(*m), before);
    }
}

// Collapsing short edges one after another, as the mesh adaptation does, keeps
// the sheet sound at every step.
TEST(CollapseEdge, RepeatedCollapsesStaySound) {
    auto m = plm::test::miura_ori(4, 3, 0.5);
    m->equal_angle_groups.emplace_back();
    for (Edge& e : m->edgelist)
        if (e.type == plm::edge_mountain) m->equal_angle_groups.back().edges.push_back(&e);
    m->stitchlist.emplace_back(vert_at(*m, 6), vert_at(*m, 7));
    int done = 0;
    testing::internal::CaptureStdout();
    for (int round = 0; round < 40; ++round) {
        bool any = false;
        for (Edge& e : m->edgelist) {
            if (collapse_edge(*m, &e)) {
                any = true;
                break;
            }
        }
        if (!any) break;
        ++done;
        ASSERT_TRUE(check_consistency(*m));
        ASSERT_TRUE(plm::test::all_pointers_owned(*m));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(done, 5);
    for (const auto& g : m->equal_angle_groups) EXPECT_GE(g.edges.size(), 2u);
    expect_sound(*m);
}

// ---------------------------------------------------------------------------
// split_face and triangulate_face

TEST(SplitFace, AddsFlatEdgeAndNewFacet) {
    auto m = polygon_model({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, false);
    Face* f = &m->facelist.front();
    f->selected = 1;
    m->selected_faces = {f};
    Edge* e0 = f->edge;              // ends at vertex 0
    Edge* e1 = e0->next->next;       // ends at vertex 2
    Edge* q = split_face(*m, e0, e1);
    ASSERT_NE(q, nullptr);
    // Both parts of a selected facet stay selected, in the byte and the list.
    EXPECT_EQ(q->face->selected, 1);
    EXPECT_EQ(m->selected_faces, (std::list<Face*>{f, q->face}));
    EXPECT_EQ(q->vert, e0->vert);
    EXPECT_EQ(q->pair->vert, e1->vert);
    EXPECT_EQ(m->facelist.size(), 2u);
    EXPECT_NE(q->face, f);
    EXPECT_EQ(q->pair->face, f);
    for (Edge* h : {q, q->pair}) {
        EXPECT_EQ(h->type, plm::edge_flat);
        EXPECT_EQ(h->target_fold_angle, 0);
        EXPECT_EQ(loop_length(h), 3);
    }
    build_perimeter_loops(*m);
    update_all(*m);
    expect_sound(*m);

    plm::test::ExpectAssert same_face("e0->face == e1->face");
    plm::test::ExpectAssert has_face("e1->face != nullptr");
    Edge* boundary = q->next->pair;
    ASSERT_EQ(boundary->face, nullptr);
    EXPECT_EQ(split_face(*m, e0, boundary), nullptr);
}

struct PolygonCase {
    const char* name;
    std::vector<Vec3> pts;  // counter-clockwise about +z before the tilt
};

double shoelace(const std::vector<Vec3>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec3& u = p[i];
        const Vec3& w = p[(i + 1) % p.size()];
        a += u.x * w.y - w.x * u.y;
    }
    return a / 2;
}

const std::vector<PolygonCase>& polygon_cases() {
    static const std::vector<PolygonCase> cases = {
        {"convex quad", {{0, 0, 0}, {2, 0, 0}, {2.5, 1.5, 0}, {0, 1, 0}}},
        {"convex pentagon",
         {{1, 0, 0}, {0.309, 0.951, 0}, {-0.809, 0.588, 0}, {-0.809, -0.588, 0}, {0.309, -0.951, 0}}},
        {"dart", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {0.5, 1, 0}}},
        {"L hexagon", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
        {"long L", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}}},
        {"comb",
         {{0, 0, 0}, {6, 0, 0}, {6, 2, 0}, {5, 1, 0}, {4, 2, 0}, {3, 1, 0}, {2, 2, 0}, {1, 1, 0}, {0, 2, 0}}},
        // Spiky star where the widest apex over a side is seen past a spike:
        // both corner cones admit the diagonal, yet it leaves the outline.
        {"spiky star",
         {{0.5186, 0.0000, 0}, {0.1323, 0.0695, 0}, {0.1281, 0.1856, 0}, {0.0223, 0.1836, 0},
          {-0.2401, 0.6331, 0}, {-0.1056, 0.0936, 0}, {-0.2036, 0.0502, 0}, {-0.1362, -0.0336, 0},
          {-0.4654, -0.4123, 0}, {-0.0477, -0.1257, 0}, {0.0653, -0.5379, 0}, {0.0132, -0.0191, 0},
          {0.4429, -0.2324, 0}}},
        {"U with collinear corner",
         {{0, 0, 0}, {1.5, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}},
    };
    return cases;
}

// Every polygon, started at every corner, with a fresh (zero) or one-corner
// normal, flat or tilted: n - 3 flat diagonals, every triangle turned like the
// polygon, and the areas add up, so no triangle lies outside the outline.
TEST(TriangulateFace, StaysInsideTheOutline) {
    for (const PolygonCase& c : polygon_cases()) {
        const size_t n = c.pts.size();
        for (double tilt : {0.0, 2.0}) {
            for (bool fresh : {true, false}) {
                for (size_t start = 0; start < n; ++start) {
                    SCOPED_TRACE(std::string(c.name) + " tilt " + std::to_string(tilt) +
                                 (fresh ? " fresh" : " updated") + " start " + std::to_string(start));
                    std::vector<Vec3> pts;
                    for (const Vec3& p : c.pts) pts.push_back(rotate_x(p, tilt));
                    const Vec3 normal = rotate_x({0, 0, 1}, tilt);
                    auto m = polygon_model(pts, fresh);
                    Edge* e = m->facelist.front().edge;
                    for (size_t i = 0; i < start; ++i) e = e->next;
                    const size_t edges = m->edgelist.size();
                    triangulate_face(*m, e);

                    ASSERT_EQ(m->facelist.size(), n - 2);
                    EXPECT_EQ(m->edgelist.size(), edges + 2 * (n - 3));
                    int flat = 0;
                    for (const Edge& h : m->edgelist)
                        if (h.type == plm::edge_flat) {
                            ++flat;
                            EXPECT_EQ(h.target_fold_angle, 0);
                            EXPECT_NE(h.face, nullptr);
                            EXPECT_NE(h.pair->face, nullptr);
                        }
                    EXPECT_EQ(flat, int(2 * (n - 3)));
                    double sum = 0;
                    for (const Face& f : m->facelist) {
                        ASSERT_EQ(loop_length(f.edge), 3);
                        const Vec3 a = f.edge->prev->vert->pos, b = f.edge->vert->pos,
                                   d = f.edge->next->vert->pos;
                        const double area = (b - a).cross(d - a).dot(normal) / 2;
                        EXPECT_GT(area, 1e-9);
                        sum += area;
                    }
                    EXPECT_NEAR(sum, shoelace(c.pts), 1e-9);
                    build_perimeter_loops(*m);
                    update_all(*m);
                    EXPECT_TRUE(check_consistency(*m));
                    EXPECT_TRUE(plm::test::all_pointers_owned(*m));
                }
            }
        }
    }
}

// The pieces' geometry after the cuts is that of a whole recompute: lengths
// and fold angles of every facet side, however many cuts passed a side after
// its own, and the corners of every piece not taken as turned over (a piece
// inherits the polygon's normal, which a reflex first corner reverses, and a
// facet's first update compares with the normal it had).
TEST(TriangulateFace, LeavesThePiecesGeometryCurrent) {
    size_t corners = 0;
    for (const PolygonCase& c : polygon_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<Vec3> pts;
        for (const Vec3& p : c.pts) pts.push_back(rotate_x(p, 0.3));
        // A corner lifted off the plane, so that the sides fold.
        pts[1].z += 0.05;
        auto m = polygon_model(pts, false);
        triangulate_face(*m, m->facelist.front().edge);
        struct Values {
            double sector, cot, length, fold;
        };
        std::map<const Edge*, Values> after;
        for (const Edge& e : m->edgelist)
            if (e.face) after[&e] = {e.sector, e.cot, e.length, e.fold_angle};
        std::set<const Face*> turned;
        for (const Face& f : m->facelist)
            if (f.flipped) turned.insert(&f);
        update_geometry(*m);
        for (const auto& [e, v] : after) {
            EXPECT_NEAR(v.length, e->length, 1e-12);
            EXPECT_NEAR(v.fold, e->fold_angle, 1e-12);
            if (turned.count(e->face) || turned.count(e->next->face)) continue;
            ++corners;
            EXPECT_NEAR(v.sector, e->sector, 1e-12);
            EXPECT_NEAR(v.cot, e->cot, 1e-9 * std::max(1.0, std::fabs(e->cot)));
        }
    }
    EXPECT_GT(corners, 20u);
}

TEST(TriangulateFace, TrianglesAndBoundaryLoopsAreLeftAlone) {
    auto m = plm::test::flat_square_with_diagonal();
    const auto before = snapshot(*m);
    triangulate_face(*m, m->facelist.front().edge);
    triangulate_face(*m, half_edge(*m, 1, 0));  // facet-less
    triangulate_face(*m, nullptr);
    EXPECT_EQ(snapshot(*m), before);
}

// A sheet of several polygons joined along shared sides, triangulated as a
// loaded model is.
TEST(TriangulateAll, PolygonSheetBecomesTriangles) {
    auto m = three_quads();
    ASSERT_TRUE(check_consistency(*m));

    testing::internal::CaptureStdout();
    triangulate_all(*m);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m->facelist.size(), 6u);
    for (const Face& f : m->facelist) EXPECT_EQ(loop_length(f.edge), 3);
    update_all(*m);
    for (const Face& f : m->facelist) EXPECT_GT(f.area, 0);
    expect_sound(*m);
}

// triangulate_all skips facets whose flat region a search found settled; it
// must end exactly as triangulating and searching from every facet in turn
// does, flips and their console lines included.
TEST(TriangulateAll, SameAsSearchingFromEveryFacet) {
    struct Case {
        const char* name;
        bool flips;
        std::function<std::unique_ptr<Model>()> build;
    };
    auto all_flat = [](Model& m) {
        for (Edge& e : m.edgelist)
            if (e.face && e.pair && e.pair->face) e.type = plm::edge_flat;
        set_target_angles_from_type(m);
        update_all(m);
    };
    const std::vector<Case> cases = {
        // One flat region, nothing folded: the search finds nothing to flip.
        {"flat sheet of flat edges", false,
         [&] {
             auto m = plm::test::miura_ori(4, 4, 0.0);
             all_flat(*m);
             return m;
         }},
        // Crumpled: flips all over, regions searched again and again.
        {"crumpled sheet of flat edges", true,
         [&] {
             auto m = plm::test::miura_ori(4, 4, 0.0);
             std::mt19937 rng(11);
             std::uniform_real_distribution<double> jitter(-1.5, 1.5);
             for (Vert& v : m->vertlist) v.pos.z += jitter(rng);
             all_flat(*m);
             return m;
         }},
        // Polygons joined by flat sides, all settled until the second quad
        // is split: its corner 2 lies folded over it, so its new diagonal
        // starts folded beyond a right angle.
        {"quads, the second folded over once split", true,
         [&] {
             auto m = three_quads();
             all_flat(*m);
             vert_at(*m, 2)->pos = {1.4, 0.6, 1.0};
             update_all(*m);
             return m;
         }},
        // Polygons joined by flat sides, one corner lifted far: the new
        // diagonals start folded.
        {"quads with a lifted corner", true,
         [&] {
             auto m = three_quads();
             all_flat(*m);
             vert_at(*m, 4)->pos.z = 3;
             update_all(*m);
             return m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = c.build();
        auto fast = c.build();
        testing::internal::CaptureStdout();
        for (auto it = plain->facelist.begin(); it != plain->facelist.end(); ++it) {
            triangulate_face(*plain, it->edge);
            flip_folded_diagonals(*plain, it->edge);
        }
        const std::string plain_out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        triangulate_all(*fast);
        const std::string fast_out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(plain_out.find("flip:e") != std::string::npos, c.flips) << plain_out;
        EXPECT_EQ(fast_out, plain_out);
        EXPECT_EQ(snapshot(*fast), snapshot(*plain));
        expect_sound(*fast);
    }
}

// ---------------------------------------------------------------------------
// Every edit on every half-edge of the standard sheets: whether it applies or
// refuses, the model stays sound, and a refusal changes nothing.

TEST(EveryEdit, OnEveryHalfEdgeOfTheStandardSheets) {
    struct Sheet {
        const char* name;
        std::function<std::unique_ptr<Model>()> build;
    };
    struct Edit {
        const char* name;
        std::function<bool(Model&, Edge*)> apply;
    };
    const std::vector<Sheet> sheets = {
        {"flat square", [] { return plm::test::flat_square_with_diagonal(); }},
        {"folded degree-4 vertex", [] { return plm::test::degree4_vertex(0.6); }},
        {"folded Miura-ori", [] { return plm::test::miura_ori(2, 2, 0.5); }},
        {"tetrahedron", [] { return plm::test::tetrahedron(); }},
    };
    const std::vector<Edit> edits = {
        {"cut", [](Model& m, Edge* e) { return cut_edge(m, e); }},
        {"flip", [](Model& m, Edge* e) { return flip_edge(m, e); }},
        {"collapse", [](Model& m, Edge* e) { return collapse_edge(m, e); }},
        {"delete facet",
         [](Model& m, Edge* e) {
             if (!e->face) return false;
             delete_face(m, e->face);
             return true;
         }},
        {"flip folded diagonals",
         [](Model& m, Edge* e) {
             flip_folded_diagonals(m, e);
             return true;
         }},
    };
    for (const Sheet& sheet : sheets) {
        const size_t halves = sheet.build()->edgelist.size();
        for (const Edit& edit : edits) {
            for (size_t k = 0; k < halves; ++k) {
                SCOPED_TRACE(std::string(sheet.name) + ", " + edit.name + " on half-edge " + std::to_string(k));
                auto m = sheet.build();
                // Annotations on everything, so that removals have something to purge.
                m->equal_length_groups.emplace_back();
                for (Edge& e : m->edgelist) m->equal_length_groups.back().edges.push_back(&e);
                for (Vert& v : m->vertlist) {
                    v.support = true;
                    record_keyframe(*m, v);
                    v.selected = 1;
                }
                m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 1));
                // The first facet and its sides selected, routes to the
                // boundary, tags, an orient record and a path along the rim.
                Face* f0 = &m->facelist.front();
                f0->selected = 1;
                for (Edge* h : {f0->edge, f0->edge->next, f0->edge->prev}) h->selected = h->pair->selected = 1;
                update_distances(*m);
                std::list<Edge*> all_edges;
                for (Edge& h : m->edgelist) all_edges.push_back(&h);
                std::list<Vert*> all_verts;
                for (Vert& v : m->vertlist) all_verts.push_back(&v);
                tag_edges(*m, all_edges, "edges");
                tag_verts(*m, all_verts, "verts");
                tag_faces(*m, {f0}, "faces");
                m->orientlist.emplace_back().verts = {vert_at(*m, 0), vert_at(*m, 1), vert_at(*m, 2),
                                                      vert_at(*m, 3), vert_at(*m, 0), vert_at(*m, 1)};
                if (!m->perimloops.empty()) m->cutpath = m->perimloops.front();
                collect_selection(*m);
                set_constraints(*m);
                Edge* e = &*std::next(m->edgelist.begin(), k);
                const auto before = snapshot(*m);
                testing::internal::CaptureStdout();
                const bool applied = edit.apply(*m, e);
                testing::internal::GetCapturedStdout();
                if (!applied) {
                    EXPECT_EQ(snapshot(*m), before);
                }
                expect_sound(*m);
                expect_selection_in_step(*m);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// forget

TEST(Forget, DropsEveryReferenceToARemovedVertex) {
    auto m = plm::test::flat_square_with_diagonal();
    Model& s = *m;
    Vert* anchor = &s.refvertlist.emplace_back(Vec3(3, 3, 0), Vec3(3, 3, 0));
    Vert* keep = &s.refvertlist.emplace_back(Vec3(4, 3, 0), Vec3(4, 3, 0));
    s.stitchlist.emplace_back(vert_at(s, 1), anchor);
    s.stitchlist.emplace_back(vert_at(s, 2), keep);
    s.selected_stitches = {&s.stitchlist.front(), &s.stitchlist.back()};
    s.selected_verts = {anchor, keep};
    keep->rep = anchor;
    s.orientlist.emplace_back().verts = {anchor, keep, keep, keep, keep, keep};
    s.selected_orients = {&s.orientlist.back()};
    anchor->support = true;
    record_keyframe(s, *anchor);
    ASSERT_EQ(s.motion_paths.size(), 1u);
    tag_verts(s, {anchor, keep}, "t");
    set_constraints(s);

    Model::Removal gone;
    gone.verts.push_back(anchor);
    s.remove_elements(gone);
    EXPECT_EQ(s.refvertlist.size(), 1u);
    ASSERT_EQ(s.stitchlist.size(), 1u);
    EXPECT_EQ(s.selected_stitches, (std::list<plm::Stitch*>{&s.stitchlist.front()}));
    EXPECT_EQ(s.selected_verts, (std::list<Vert*>{keep}));
    EXPECT_EQ(keep->rep, keep);
    EXPECT_TRUE(s.orientlist.empty());
    EXPECT_TRUE(s.selected_orients.empty());
    EXPECT_TRUE(s.motion_paths.empty());
    EXPECT_EQ(s.tags["t"].verts, (std::list<Vert*>{keep}));
    EXPECT_TRUE(s.constraintlist.empty());
    expect_sound(s);
}

// A remover that leaves a mesh link to what it removes is told so, and the
// link is cut rather than left dangling.
TEST(Forget, ReportsAndCutsMeshLinksLeftBehind) {
    auto m = plm::test::flat_square_with_diagonal();
    Vert* v = vert_at(*m, 1);
    std::vector<Edge*> incoming;
    for (Edge* o : v->edge) incoming.push_back(o->pair);
    {
        plm::test::ExpectAssert expect("removed vertex still linked");
        m->forget_vert(v);
    }
    for (Edge* h : incoming) EXPECT_EQ(h->vert, nullptr);
}

}  // namespace
