/*
 * Runs the stitch builders, the mirror, the orientation flip and the 4 x 4 transforms on small
 * models and holds the outcome against values worked out beforehand. A test saves positions,
 * angles or links as plain numbers in list order, makes the edit, then walks the same list again
 * with a running index k. This needs the edit to keep the number and order of the elements. The
 * helpers at the top build points and matrices and turn half-edge pointers into indices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "linalg/dense.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/selection.h"
#include "model/stitches.h"
#include "model/transforms.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"
#include "tests/support/linalg_test_util.h"

using namespace plm;

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Stitch;
using plm::Vert;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using plm::test::expect_sound;
using plm::test::expect_matrix_near;

// The pointers stay good when more points are added, since vertlist is a std::list and does not
// move its elements; the orient test adds points in steps and goes on using the earlier vertices.
std::vector<Vert*> add_points(Model& m, const std::vector<Vec3>& points) {
    std::vector<Vert*> out;
    for (const Vec3& p : points) out.push_back(&m.vertlist.emplace_back(p, p));
    return out;
}

Matrix identity() {
    Matrix m(4, 4);
    for (size_t i = 0; i < 4; ++i) m(i, i) = 1;
    return m;
}

// Takes p as a column (x, y, z, 1), so column 3 is the translation. The bottom row is not read,
// which suits affine matrices.
Vec3 apply(const Matrix& m, const Vec3& p) {
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out(i) = m(i, 0) * p.x + m(i, 1) * p.y + m(i, 2) * p.z + m(i, 3);
    return out;
}

// The half-edge links of a model by element index, for comparing two states.
struct Links {
    std::vector<int> vert, face, pair, next, prev, face_edge;
};

template <class T>
std::map<const T*, int> index_of(const std::list<T>& list) {
    std::map<const T*, int> out;
    int k = 0;
    for (const T& x : list) out[&x] = k++;
    return out;
}

Links links_of(const Model& m) {
    auto vi = index_of(m.vertlist);
    auto ei = index_of(m.edgelist);
    auto fi = index_of(m.facelist);
    // A null link becomes -1. map.at throws for a pointer whose element is not in the list, so a
    // dangling link stops the test instead of passing as a number.
    auto at = [](auto& map, auto* p) { return p == nullptr ? -1 : map.at(p); };
    Links l;
    for (const Edge& e : m.edgelist) {
        l.vert.push_back(at(vi, e.vert));
        l.face.push_back(at(fi, e.face));
        l.pair.push_back(at(ei, e.pair));
        l.next.push_back(at(ei, e.next));
        l.prev.push_back(at(ei, e.prev));
    }
    for (const Face& f : m.facelist) l.face_edge.push_back(at(ei, f.edge));
    return l;
}

bool operator==(const Links& a, const Links& b) {
    return a.vert == b.vert && a.face == b.face && a.pair == b.pair && a.next == b.next && a.prev == b.prev &&
           a.face_edge == b.face_edge;
}

// A folded degree-4 vertex with one crease of each kind and a flat edge
// carrying a target of its own.
std::unique_ptr<Model> mixed_creases() {
    auto m = plm::test::degree4_vertex(0.6);
    Edge* supp = half_edge(*m, 0, 2);
    supp->type = supp->pair->type = plm::edge_supp_valley;
    Edge* flat = half_edge(*m, 0, 4);
    flat->type = flat->pair->type = plm::edge_flat;
    set_target_angles_from_type(*m);
    // Has to follow the call above, which sets targets from the types and would replace 0.3.
    // update_all comes last so that normals and fold angles belong to the final state.
    flat->set_target_angle(0.3);
    update_all(*m);
    return m;
}

}  // namespace

// ---- stitches ----

struct CoincidentCase {
    const char* name;
    int digits;
    std::vector<Vec3> points;
    std::vector<std::pair<int, int>> stitches;  // (vert0, vert1) by point index
};

// The cases fit a key made from each coordinate plus one, rounded to the given number of decimals.
// With 0 decimals 0.3 and 0.4 become 1.3 and 1.4, both key 1, while 0.6 becomes 1.6 and key 2.
// With 21 decimals the double itself is the limit: 1 + 1e-20 is exactly 1, so the points are
// stitched, but 1 + 4e-16 is a different double. The later vertex is vert0 and the first at the
// key is vert1, so three equal points give a star, not a chain.
TEST(StitchCoincident, StitchesEachVertexToTheFirstAtItsKey) {
    const CoincidentCase cases[] = {
        {"same key", 0, {{0.3, 0, 0}, {0.4, 0, 0}}, {{1, 0}}},
        {"keys 1 and 2", 0, {{0.4, 0, 0}, {0.6, 0, 0}}, {}},
        {"star of three", 3, {{1, 2, 3}, {5, 5, 5}, {1, 2, 3}, {1, 2, 3}}, {{2, 0}, {3, 0}}},
        {"none coincide", 6, {{0, 0, 0}, {0, 0, 1e-5}}, {}},
        {"huge, 21 decimals", 21, {{1e300, -1e300, 0}, {-1e300, 1e300, 0}, {1e300, -1e300, 0}}, {{2, 0}}},
        {"one double apart after the shift", 21, {{0, 0, 0}, {4e-16, 0, 0}}, {}},
        {"equal once shifted by one", 21, {{0, 0, 0}, {1e-20, 0, 0}}, {{1, 0}}},
    };
    for (const CoincidentCase& c : cases) {
        Model m;
        std::vector<Vert*> v = add_points(m, c.points);
        m.stitchlist.emplace_back(v[0], v[1]);  // an earlier stitch goes in any case
        stitch_coincident(m, c.digits);
        // Fatal on a mismatch, since the loop below steps `it` once per expected stitch and would
        // run past the end of a shorter list.
        ASSERT_EQ(m.stitchlist.size(), c.stitches.size()) << c.name;
        auto it = m.stitchlist.begin();
        for (auto [a, b] : c.stitches) {
            EXPECT_EQ(it->vert0, v[a]) << c.name;
            EXPECT_EQ(it->vert1, v[b]) << c.name;
            EXPECT_EQ(it->active, 1);
            EXPECT_EQ(it->index, -1);
            EXPECT_FALSE(it->welded);
            ++it;
        }
    }
}

// The twin lies on vertex 1 and makes the one coincident pair, so the selected stitch between 0
// and 2 must go. A pointer to it left in selected_stitches would dangle, so the list has to be
// empty before apply_selection and the copy work on the model.
TEST(StitchCoincident, LeavesNoSelectedStitchBehind) {
    auto m = plm::test::flat_square_with_diagonal();
    Vert* twin = &m->vertlist.emplace_back(vert_at(*m, 1)->pos, vert_at(*m, 1)->pos);
    m->stitchlist.emplace_back(vert_at(*m, 0), vert_at(*m, 2));
    m->stitchlist.back().selected = 1;
    m->selected_stitches.push_back(&m->stitchlist.back());
    stitch_coincident(*m, 4);
    EXPECT_TRUE(m->selected_stitches.empty());
    ASSERT_EQ(m->stitchlist.size(), 1u);
    EXPECT_EQ(m->stitchlist.front().vert0, twin);
    apply_selection(*m);
    plm::test::expect_all_pointers_owned(*m);
    Model copy(*m);
    plm::test::expect_all_pointers_owned(copy);
}

// A lone triangle has three boundary vertices. Their anchors and stitches must come in vertlist
// order, as the loop walks the three lists in step. A second call does not look for existing pins
// and adds three more. The tetrahedron is closed, so it has no vertex to pin.
TEST(StitchBoundary, PinsEveryBoundaryVertexToAnAnchor) {
    auto tri = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 2}}, {{0, 1, 2}});
    stitch_boundary(*tri);
    ASSERT_EQ(tri->refvertlist.size(), 3u);
    ASSERT_EQ(tri->stitchlist.size(), 3u);
    auto anchor = tri->refvertlist.begin();
    auto v = tri->vertlist.begin();
    for (Stitch& s : tri->stitchlist) {
        EXPECT_EQ(s.vert0, &*v);
        EXPECT_EQ(s.vert1, &*anchor);
        EXPECT_EQ(anchor->pos, v->pos);
        EXPECT_EQ(anchor->target_pos, Vec3(0, 0, 0));
        EXPECT_FALSE(s.welded);
        ++anchor;
        ++v;
    }
    stitch_boundary(*tri);  // pins again
    EXPECT_EQ(tri->stitchlist.size(), 6u);
    EXPECT_EQ(tri->refvertlist.size(), 6u);
    for (Vert& w : tri->vertlist) EXPECT_FALSE(w.flag);
    expect_sound(*tri);

    auto tet = plm::test::tetrahedron();
    stitch_boundary(*tet);
    EXPECT_TRUE(tet->stitchlist.empty());
    EXPECT_TRUE(tet->refvertlist.empty());
}

// ---- mirror and orientation ----

TEST(Mirror, TwiceRestoresAndOnceTurnsNoFacetOver) {
    auto m = mixed_creases();
    std::vector<Vec3> pos, normals;
    std::vector<int> types;
    std::vector<double> targets, folds;
    for (Vert& v : m->vertlist) pos.push_back(v.pos);
    for (Face& f : m->facelist) normals.push_back(f.normal);
    for (Edge& e : m->edgelist) {
        types.push_back(e.type);
        targets.push_back(e.target_fold_angle);
        folds.push_back(e.fold_angle);
    }

    mirror(*m);
    const int swapped[6] = {1, 0, 3, 2, 4, 5};
    size_t k = 0;
    for (Edge& e : m->edgelist) {
        EXPECT_EQ(e.type, swapped[types[k]]);
        EXPECT_DOUBLE_EQ(e.target_fold_angle, -targets[k]);
        EXPECT_NEAR(e.fold_angle, -folds[k], 1e-12);  // a mountain reads as a valley
        ++k;
    }
    k = 0;
    for (Face& f : m->facelist) {
        EXPECT_FALSE(f.flipped);
        EXPECT_GT(f.area, 0);
        // The expected normal is that of a reflection in z with the corner order kept: negating
        // the z of two sides a and b turns a x b = (x, y, z) into (-x, -y, z). A facet that faced
        // up still does.
        EXPECT_NEAR((f.normal - Vec3(-normals[k].x, -normals[k].y, normals[k].z)).abs(), 0, 1e-12);
        ++k;
    }
    expect_sound(*m);

    // Positions, types and targets must come back exactly, since negating a double twice loses
    // nothing; the normals come out of longer arithmetic and get a tolerance.
    mirror(*m);
    k = 0;
    for (Vert& v : m->vertlist) EXPECT_EQ(v.pos, pos[k++]);
    k = 0;
    for (Face& f : m->facelist) EXPECT_NEAR((f.normal - normals[k++]).abs(), 0, 1e-12);
    k = 0;
    for (Edge& e : m->edgelist) {
        EXPECT_EQ(e.type, types[k]);
        EXPECT_EQ(e.target_fold_angle, targets[k]);
        ++k;
    }
}

TEST(FlipOrientation, OnceReversesTwiceRestores) {
    auto m = mixed_creases();
    m->roots.clear();
    count_parts(*m);
    const Links before = links_of(*m);
    std::vector<Vec3> normals;
    for (Face& f : m->facelist) normals.push_back(f.normal);
    std::vector<int> types;
    std::vector<double> targets, folds;
    for (Edge& e : m->edgelist) {
        types.push_back(e.type);
        targets.push_back(e.target_fold_angle);
        folds.push_back(e.fold_angle);
    }

    flip_orientation(*m);
    EXPECT_TRUE(check_consistency(*m));
    const int swapped[6] = {1, 0, 3, 2, 4, 5};
    size_t k = 0;
    for (Edge& e : m->edgelist) {
        EXPECT_EQ(e.type, swapped[types[k]]);
        // Every target turns, the flat edge's own one included.
        EXPECT_DOUBLE_EQ(e.target_fold_angle, -targets[k]);
        EXPECT_NEAR(e.fold_angle, -folds[k], 1e-12);
        ++k;
    }
    k = 0;
    for (Face& f : m->facelist) {
        EXPECT_NEAR((f.normal + normals[k++]).abs(), 0, 1e-12);
        EXPECT_FALSE(f.flipped);
        EXPECT_GT(f.area, 0);
        EXPECT_EQ(f.edge->face, &f);
    }
    for (Edge* r : m->roots) EXPECT_NE(r->face, nullptr);
    // Loop entries must follow head to tail: the end of one is the start of the next, read as the
    // vert of its pair, and the last leads back to the first. The flip reverses the direction of
    // the facet sides, so the loop's order has to turn with them.
    for (const auto& loop : m->perimloops) {
        for (auto it = loop.begin(); it != loop.end(); ++it) {
            auto nx = std::next(it) == loop.end() ? loop.begin() : std::next(it);
            EXPECT_EQ((*it)->vert, (*nx)->pair->vert);
            EXPECT_NE((*it)->face, nullptr);
        }
    }
    expect_sound(*m);

    flip_orientation(*m);
    EXPECT_TRUE(links_of(*m) == before);
    k = 0;
    for (Edge& e : m->edgelist) {
        EXPECT_EQ(e.type, types[k]);
        EXPECT_EQ(e.target_fold_angle, targets[k]);
        ++k;
    }
}

// ---- homogeneous transforms ----

TEST(ApplyTransform, IdentityTranslationAndRotation) {
    auto m = plm::test::miura_ori(2, 2, 0.7);
    std::vector<Vec3> pos;
    for (Vert& v : m->vertlist) pos.push_back(v.pos);

    Model& same = apply_transform(*m, identity());
    EXPECT_EQ(&same, m.get());
    size_t k = 0;
    for (Vert& v : m->vertlist) EXPECT_EQ(v.pos, pos[k++]);

    Matrix shift = identity();
    shift(0, 3) = 1;
    shift(1, 3) = 2;
    shift(2, 3) = 3;
    apply_transform(*m, shift);
    k = 0;
    for (Vert& v : m->vertlist) EXPECT_NEAR((v.pos - pos[k++] - Vec3(1, 2, 3)).abs(), 0, 1e-12);

    // A rotation keeps every edge length and fold angle.
    std::vector<double> lengths, folds;
    for (Edge& e : m->edgelist) {
        lengths.push_back(e.length);
        folds.push_back(e.fold_angle);
    }
    // A turn by 0.8 about the y axis: x becomes c x + s z and z becomes -s x + c z. The lengths
    // and folds were saved after the shift.
    Matrix turn = identity();
    const double c = std::cos(0.8), s = std::sin(0.8);
    turn(0, 0) = c;
    turn(0, 2) = s;
    turn(2, 0) = -s;
    turn(2, 2) = c;
    apply_transform(*m, turn);
    k = 0;
    for (Edge& e : m->edgelist) {
        EXPECT_NEAR(e.length, lengths[k], 1e-12);
        EXPECT_NEAR(e.fold_angle, folds[k], 1e-12);
        ++k;
    }
    expect_sound(*m);
}

// The 3 x 3 matrix trips the shape assertion, which `expect` matches by its text, so it must be in
// scope before the call. No vertex may move.
TEST(ApplyTransform, RefusesAMatrixThatIsNotFourByFour) {
    auto m = plm::test::flat_square_with_diagonal();
    std::vector<Vec3> pos;
    for (Vert& v : m->vertlist) pos.push_back(v.pos);
    plm::test::ExpectAssert expect("M.row == this->row");
    apply_transform(*m, Matrix(3, 3));
    size_t k = 0;
    for (Vert& v : m->vertlist) EXPECT_EQ(v.pos, pos[k++]);
}

// The first three entries of verts are one frame and the last three the other; get_transform(true)
// maps the first onto the second, and false goes back.
TEST(OrientTransform, MapsTheFirstFrameOntoTheSecond) {
    Model m;
    Model::Orient o;

    // Equal triples: the identity both ways.
    std::vector<Vert*> v = add_points(m, {{0.3, 0.1, 0}, {1.2, 0.4, 0.5}, {0.1, 1.3, -0.2}});
    o.verts = {v[0], v[1], v[2], v[0], v[1], v[2]};
    expect_matrix_near(o.get_transform(true), identity(), 1e-12);
    expect_matrix_near(o.get_transform(false), identity(), 1e-12);

    // A shifted triple: that translation.
    const Vec3 t(1, -2, 0.5);
    std::vector<Vert*> w = add_points(m, {v[0]->pos + t, v[1]->pos + t, v[2]->pos + t});
    o.verts = {v[0], v[1], v[2], w[0], w[1], w[2]};
    Matrix shift = identity();
    for (size_t i = 0; i < 3; ++i) shift(i, 3) = t(static_cast<int>(i));
    expect_matrix_near(o.get_transform(true), shift, 1e-12);

    // Arbitrary triples: vertices 0-2 land on 3-5, o + c on o' + c', and
    // forward times backward is the identity.
    std::vector<Vert*> x = add_points(m, {{2, 1, 0}, {2.5, 3, 1}, {0, 2, -1}, {-1, 0, 4}, {0, 0.5, 3}, {-2, 1, 5}});
    o.verts = x;
    const Matrix fwd = o.get_transform(true), back = o.get_transform(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR((apply(fwd, x[i]->pos) - x[i + 3]->pos).abs(), 0, 1e-12);
        EXPECT_NEAR((apply(back, x[i + 3]->pos) - x[i]->pos).abs(), 0, 1e-12);
    }
    // Three points do not fix an affine map, so a fourth off their plane is checked: o + c with c
    // = a x b / |a|, which is as long as the third corner's height over side a. The arbitrary
    // triples are not congruent, so the map may stretch and shear.
    auto normal_point = [&](int k) {
        const Vec3 a = x[k + 1]->pos - x[k]->pos, b = x[k + 2]->pos - x[k]->pos;
        return x[k]->pos + a.cross(b) / a.abs();
    };
    EXPECT_NEAR((apply(fwd, normal_point(0)) - normal_point(3)).abs(), 0, 1e-12);
    Matrix round(4, 4);
    round.multiply(fwd, false, back);
    expect_matrix_near(round, identity(), 1e-12);
}

// Three points on a line, or one point taken three times, give a x b = 0 and so a frame that
// cannot be inverted. The two loops put the collinear frame on either side and ask for both
// directions, so it is met as source and as target; the answer must be exactly the identity.
TEST(OrientTransform, DegenerateFrameGivesTheIdentity) {
    Model m;
    Model::Orient o;
    std::vector<Vert*> v = add_points(m, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2},  // collinear
                                          {0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    for (bool swap : {false, true}) {
        o.verts = swap ? std::vector<Vert*>{v[3], v[4], v[5], v[0], v[1], v[2]} : v;
        for (bool forward : {true, false}) {
            testing::internal::CaptureStdout();
            const Matrix t = o.get_transform(forward);
            testing::internal::GetCapturedStdout();
            for (double d : t.data) EXPECT_TRUE(std::isfinite(d));
            expect_matrix_near(t, identity(), 0);
        }
    }
    // Coincident points too.
    o.verts = {v[0], v[0], v[0], v[3], v[4], v[5]};
    testing::internal::CaptureStdout();
    expect_matrix_near(o.get_transform(true), identity(), 0);
    testing::internal::GetCapturedStdout();

    plm::test::ExpectAssert expect("verts.size() == 6");
    o.verts = {v[0], v[1], v[2]};
    expect_matrix_near(o.get_transform(true), identity(), 0);
}
