// Length rows and force-equilibrium rows against closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/constraints/constraint_set.h"
#include "model/constraints/equilibrium_rows.h"
#include "model/constraints/length_rows.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fd_check.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"

using namespace plm;

using plm::Constraint;
using plm::ConstraintSet;
using plm::Edge;
using plm::Model;
using plm::Vert;
using plm::test::Vec3;
using Opt = plm::ConstraintOptions;

namespace {

using plm::test::set_type;

// Picks the rows about one edge, whichever of its halves the row names: a length row has a single
// squared-length term, a force bound row a single force density term and no length term. Vertex
// rows and equal-tension rows have several force density terms and are passed over.
std::vector<Constraint> rows_on(const ConstraintSet& s, const Edge* e) {
    std::vector<Constraint> out;
    for (const Constraint& c : s.equality) {
        auto has = [e](const std::vector<Edge*>& v) {
            return v.size() == 1 && (v[0] == e || v[0] == e->pair);
        };
        if (has(c.p_elsq) || (has(c.p_force_density) && c.p_el.empty())) out.push_back(c);
    }
    return out;
}

// Both halves get the value, since a row may be built from either one.
void set_rest(Edge* e, double rest) { e->rest_length = e->pair->rest_length = rest; }
void set_q(Edge* e, double q) { e->force_density = e->pair->force_density = q; }

}  // namespace

// ---- length rows ----

TEST(LengthRows, StretchedEdgeRowAndItsJacobian) {
    auto m = plm::test::build_model({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    Edge* e = plm::test::half_edge(*m, 0, 1);
    set_rest(e, 1.0);
    ConstraintSet s;
    add_length_constraints(*m, s, true, false);
    const std::vector<Constraint> rows = rows_on(s, e);
    ASSERT_EQ(rows.size(), 1u);
    // The row is (length squared - rest squared) / rest squared, so the coefficient is 1 / rest
    // squared, which is 1 here.
    EXPECT_EQ(rows[0].k_elsq[0], 1.0);
    EXPECT_NEAR(rows[0].value, 3.0, 1e-12);  // (4 - 1) / 1
    const int x2 = plm::test::vert_at(*m, 1)->id_var, x0 = plm::test::vert_at(*m, 0)->id_var;
    // The squared length changes by 2 * (2 - 0) = 4 per unit of x at vertex 1 and by -4 at vertex
    // 0. The edge lies along x, so no y or z entries are expected. id_var is the column of a
    // vertex's x coordinate.
    EXPECT_EQ(plm::test::gradient_of(rows[0]), (plm::test::RowEntries{{x0, -4.0}, {x2, 4.0}}));
}

// The value is stretch squared - 1: 1.21 - 1 = 0.21 and 0.81 - 1 = -0.19. Mountains and
// supplementary valleys get a row only above their rest length, and exactly at it they get none. A
// valley also gets one when shorter, a flat edge none, and the rigid flag brings a row whatever
// the type or the direction.
TEST(LengthRows, CablesGetRowsOnlyWhileStretchedWithTensegrity) {
    struct Case {
        const char* name;
        int type;
        bool rigid;
        double stretch;  // length / rest length
        bool row;
        double value;
    };
    const std::vector<Case> cases = {
        {"mountain shorter", plm::edge_mountain, false, 0.9, false, 0},
        {"mountain at rest length", plm::edge_mountain, false, 1.0, false, 0},
        {"mountain stretched", plm::edge_mountain, false, 1.1, true, 0.21},
        {"supplementary valley stretched", plm::edge_supp_valley, false, 1.1, true, 0.21},
        {"valley shorter (strut)", plm::edge_valley, false, 0.9, true, -0.19},
        {"flat", plm::edge_flat, false, 1.1, false, 0},
        {"flat and rigid", plm::edge_flat, true, 1.1, true, 0.21},
        {"rigid mountain shorter", plm::edge_mountain, true, 0.9, true, -0.19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::flat_square_with_diagonal();
        Edge* d = plm::test::half_edge(*m, 2, 0);
        set_type(d, c.type);
        d->rigid = d->pair->rigid = c.rigid;
        // The rest length is fitted to the stretch so that the geometry stays untouched: the
        // diagonal of 1.4142 with stretch 1.1 gets a rest length of 1.2856.
        set_rest(d, d->length / c.stretch);
        ConstraintSet s;
        add_length_constraints(*m, s, true, true);
        const std::vector<Constraint> rows = rows_on(s, d);
        ASSERT_EQ(rows.size(), c.row ? 1u : 0u);
        if (c.row) {
            EXPECT_NEAR(rows[0].value, c.value, 1e-12);
        }
    }
}

// The residual is added to the vertex force, not assigned, so a second build without clearing the
// force in between leaves twice the residual there.
TEST(LengthRows, TensegrityAddsTheResidualForceAtEveryBuild) {
    auto m = plm::test::degree4_vertex(0.3);
    m->option[Opt::tensegrity] = true;
    assign_ids(*m);
    for (Edge& e : m->edgelist) e.force_density = 0.5;
    Vert* centre = plm::test::vert_at(*m, 0);
    const Vec3 r = centre->get_residual_force();
    // With a residual of 0 the comparison below would hold even if nothing were added.
    ASSERT_GT(r.abs(), 1e-3);
    for (int build = 1; build <= 2; ++build) {
        ConstraintSet s;
        add_length_constraints(*m, s, false, true);
        EXPECT_TRUE(s.equality.empty());  // no rigid edge, not locked
        EXPECT_NEAR((centre->force - r * build).abs(), 0.0, 1e-12);
    }
}

TEST(IsometryRows, LengthAgainstCreasePatternAndTurnedCorners) {
    auto m = plm::test::flat_square_with_diagonal();
    m->option[Opt::develop_robust] = true;
    // Lift vertex 3 so its 3D edges are longer than in the crease pattern,
    // and fold corner 3 over in the crease pattern.
    Vert* v3 = plm::test::vert_at(*m, 3);
    v3->pos.z = 0.5;
    // With vertices 0 and 2 at (0,0) and (1,1), the turn is 1 * 0.5 - 1 * 1.2 = -0.7, negative and
    // so clockwise.
    v3->xy.x = 1.2;  // (0,2,3) now turns clockwise in 2D
    v3->xy.y = 0.5;
    // Lengths and angles are derived state, so they have to be recomputed after the vertex is
    // moved and before rows are built from them.
    update_all(*m);
    ConstraintSet s;
    add_isometry_2d_constraints(*m, s);
    const double c = 1.0 / get_harmonic_mean_length(*m);
    int length_rows = 0, corner_rows = 0;
    for (const Constraint& row : s.equality) {
        // The two kinds of row share one list. A length row has a 3D length term, a corner row
        // only a crease-pattern angle.
        if (!row.p_el.empty()) {
            ++length_rows;
            const Edge* e = row.p_el[0];
            EXPECT_EQ(row.p_el2d[0], e);
            EXPECT_EQ(row.k_el[0], c);
            EXPECT_EQ(row.k_el2d[0], -c);
            const Vert* h = e->vert;
            const Vert* t = e->pair->vert;
            // Worked out from the crease-pattern coordinates themselves, so the row is checked
            // against an independent value.
            const double l2d = std::hypot(h->xy.x - t->xy.x, h->xy.y - t->xy.y);
            EXPECT_NEAR(row.value, ((h->pos - t->pos).abs() - l2d) * c, 1e-12);
        } else {
            ++corner_rows;
            ASSERT_EQ(row.p_theta_2d.size(), 1u);
            EXPECT_EQ(row.p_theta_2d[0]->face, plm::test::face_at(*m, 1));
            EXPECT_LE(row.value, 0.0);
        }
    }
    // One row for each edge, not for each half: four sides and the diagonal.
    EXPECT_EQ(length_rows, 5);
    EXPECT_EQ(corner_rows, 3);  // every corner of the turned triangle
}

// A crease-pattern triangle squeezed onto a segment: its two corners of
// exactly 0 get rows of value 0, its straight corner (pi) none.
TEST(IsometryRows, ZeroCreasePatternCornersGetRows) {
    auto m = plm::test::flat_square_with_diagonal();
    m->option[Opt::develop_robust] = true;
    Vert* v3 = plm::test::vert_at(*m, 3);
    v3->xy.x = 0.5;  // midway along the diagonal 0-2
    v3->xy.y = 0.5;
    update_all(*m);
    ConstraintSet s;
    add_isometry_2d_constraints(*m, s);
    std::vector<const Vert*> heads;
    for (const Constraint& row : s.equality) {
        if (row.p_theta_2d.empty()) continue;
        // The coordinates 0.5 and 1 are exact in floating point, so the turn is exactly 0 and
        // needs no tolerance.
        EXPECT_EQ(row.value, 0.0);
        heads.push_back(row.p_theta_2d[0]->vert);
    }
    std::vector<const Vert*> expected = {plm::test::vert_at(*m, 0), plm::test::vert_at(*m, 2)};
    // The order of the rows is not part of the test. Sorting both lists by address leaves only
    // which corners got rows, and how often.
    std::sort(heads.begin(), heads.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heads, expected);
}

// ---- equilibrium rows ----

namespace {

// Centre vertex 0 above three support vertices on the unit circle.
std::unique_ptr<Model> star() {
    // The supports stand 120 degrees apart, and s is the sine of 60 degrees. With all three held,
    // the centre is the only free vertex.
    const double s = std::sqrt(3.0) / 2;
    auto m = plm::test::build_model({{0, 0, 0.3}, {1, 0, 0}, {-0.5, s, 0}, {-0.5, -s, 0}},
                                   {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}});
    for (int k = 1; k <= 3; ++k) plm::test::vert_at(*m, k)->support = true;
    return m;
}

}  // namespace

TEST(EquilibriumRows, FreeCentreOfAStar) {
    auto m = star();
    m->option.fill(false);
    m->option[Opt::tensegrity] = true;
    Vert* c = plm::test::vert_at(*m, 0);
    // Force densities 1, 2 and 3 leave the centre out of balance and make an exchange of two edges
    // show in the sums.
    for (int k = 1; k <= 3; ++k) set_q(plm::test::half_edge(*m, 0, k), double(k));
    update_all(*m);
    set_constraints(*m);
    const auto& rows = m->constraintlist.front().equality;
    ASSERT_EQ(rows.size(), 3u);
    const double g = 1.0 / get_harmonic_mean_length(*m);
    Vec3 sum(0, 0, 0);
    // The net force is the sum of force density times edge vector: x is 1 - 1 - 1.5 = -1.5, y is
    // 1.7321 - 2.5981 = -0.866, and z is -0.3 * 6 = -1.8. Each axis has its own row, scaled by g.
    for (int k = 1; k <= 3; ++k) sum += (plm::test::vert_at(*m, k)->pos - c->pos) * double(k);
    int i = 0;
    for (const Constraint& row : rows) {
        EXPECT_NEAR(row.value, g * sum(i), 1e-12);
        EXPECT_TRUE(row.p_edgevec.empty());  // position terms not yet on
        ASSERT_EQ(row.p_force_density.size(), 3u);
        for (size_t t = 0; t < 3; ++t) {
            const Edge* e = row.p_force_density[t];
            // The terms name the halves that leave the centre, so that the edge vector points from
            // the centre to the support.
            EXPECT_EQ(e->pair->vert, c);
            // The value is linear in each force density, so the coefficient is that edge's vector
            // component times the same scale g.
            EXPECT_NEAR(row.k_force_density[t], g * (e->vert->pos - c->pos)(i), 1e-12);
        }
        ++i;
    }
}

// The position terms come on when the residual is nonzero and has stopped changing, and the model
// remembers this in shape_terms_on. Later changes of the residual do not turn them off.
TEST(EquilibriumRows, PositionTermsLatchOnOnceTheResidualSettles) {
    auto m = plm::test::degree4_vertex(0.3);
    m->option[Opt::shaky] = true;
    assign_ids(*m);
    // Each call starts with an empty set but works on the same model, so the flag is the state
    // carried from one build to the next. Returns whether some row has a position term.
    auto build = [&m] {
        ConstraintSet s;
        add_equilibrium_constraints(*m, s, false, false, true);
        bool edgevec = false;
        for (const Constraint& c : s.equality) edgevec = edgevec || !c.p_edgevec.empty();
        return edgevec;
    };
    // A new model: both residuals 0, no position terms.
    EXPECT_FALSE(build());
    EXPECT_FALSE(m->shape_terms_on);
    m->prev_step_residual = m->step_residual = 0.5;
    EXPECT_TRUE(build());
    EXPECT_TRUE(m->shape_terms_on);
    // From 2.0 to 0.1 the residual is changing again, and only the stored flag keeps the terms on.
    m->prev_step_residual = 2.0;
    m->step_residual = 0.1;
    EXPECT_TRUE(build());
    EXPECT_TRUE(m->shape_terms_on);
}

TEST(EquilibriumRows, ForceBoundRowsByCreaseType) {
    struct Case {
        const char* name;
        bool latched;  // position terms on: bound 0 instead of 0.01
        int type;
        double q;
        bool row;
        double value;
    };
    const std::vector<Case> cases = {
        {"mountain above the band", false, plm::edge_mountain, 0.5, true, 0.49},
        {"mountain inside the band", false, plm::edge_mountain, 0.01, false, 0},
        {"valley at zero", false, plm::edge_valley, 0.0, true, 0.01},
        {"flat at zero", false, plm::edge_flat, 0.0, true, 0.0},
        {"flat pulled", false, plm::edge_flat, 0.3, true, 0.3},
        {"unassigned", false, plm::edge_unassigned, 0.7, false, 0},
        {"latched mountain positive", true, plm::edge_mountain, 0.5, false, 0},
        {"latched mountain negative", true, plm::edge_mountain, -0.2, true, -0.2},
        {"latched valley positive", true, plm::edge_valley, 0.2, true, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::flat_square_with_diagonal();
        // With a ratio of 1 the rows are expected in plain force densities, with coefficient 1.
        m->force_density_ratio = 1.0;
        m->option[Opt::shaky] = true;
        Edge* d = plm::test::half_edge(*m, 2, 0);
        set_type(d, c.type);
        set_q(d, c.q);
        update_all(*m);
        m->shape_terms_on = c.latched;
        m->prev_step_residual = 1.0;  // still changing
        // The two residuals must differ: equal nonzero ones would switch the position terms on
        // during the build and override the case's latched value.
        m->step_residual = 0.5;
        ConstraintSet s;
        add_equilibrium_constraints(*m, s, false, false, true);
        const std::vector<Constraint> rows = rows_on(s, d);
        ASSERT_EQ(rows.size(), c.row ? 1u : 0u);
        if (!c.row) continue;
        EXPECT_EQ(rows[0].k_force_density[0], 1.0);
        EXPECT_NEAR(rows[0].value, c.value, 1e-12);
    }
}

TEST(EquilibriumRows, SupportOnlyModelKeepsBoundAndTensionRows) {
    auto m = plm::test::flat_square_with_diagonal(plm::edge_flat);
    m->option[Opt::tensegrity] = true;
    // With every vertex held there is no force balance to write, but the rows about single edges
    // and tension groups must still be made.
    for (Vert& v : m->vertlist) v.support = true;
    assign_ids(*m);
    auto& group = m->eqten_groups.emplace_back();
    group.edges = {plm::test::half_edge(*m, 0, 1), plm::test::half_edge(*m, 1, 2)};
    ConstraintSet s;
    add_equilibrium_constraints(*m, s, false, false, false);
    // the flat diagonal's bound row and one equal-tension row
    ASSERT_EQ(s.equality.size(), 2u);
    // Bound rows come before tension rows. The bound row has one force density term, the tension
    // row two length terms.
    EXPECT_EQ(s.equality.front().p_force_density.size(), 1u);
    EXPECT_EQ(s.equality.back().p_el.size(), 2u);
}

TEST(EquilibriumRows, ShakyLeavesBoundaryVerticesAndTheirEdgesOut) {
    auto m = plm::test::degree4_vertex(0.3);
    m->option[Opt::shaky] = true;
    assign_ids(*m);
    ConstraintSet s;
    add_equilibrium_constraints(*m, s, false, false, true);
    const Vert* centre = plm::test::vert_at(*m, 0);
    int vertex_rows = 0;
    for (const Constraint& c : s.equality) {
        // A bound row has a single force density term, while a vertex row has one for each edge at
        // the vertex.
        if (c.p_force_density.size() < 2) continue;  // bound rows
        ++vertex_rows;
        // Every edge in a vertex row starts at the centre, so the edges along the rim stay out.
        for (const Edge* e : c.p_force_density) EXPECT_EQ(e->pair->vert, centre);
    }
    // One row per axis for the only interior vertex.
    EXPECT_EQ(vertex_rows, 3);
}

// Tension is length times force density, here 1, 2 and 1.4142 * 3 = 4.2426. Each member is
// compared with the one before it, which gives 2 - 1 = 1 and 4.2426 - 2 = 2.2426.
TEST(EquilibriumRows, EqualTensionChainsTheGroup) {
    auto m = plm::test::flat_square_with_diagonal();
    m->option[Opt::tensegrity] = true;
    assign_ids(*m);
    Edge* a = plm::test::half_edge(*m, 0, 1);
    Edge* b = plm::test::half_edge(*m, 1, 2);
    Edge* d = plm::test::half_edge(*m, 2, 0);
    set_q(a, 1.0);
    set_q(b, 2.0);
    set_q(d, 3.0);
    auto& three = m->eqten_groups.emplace_back();
    three.edges = {a, b, d};
    m->eqten_groups.emplace_back().edges = {a};  // one member: no row
    ConstraintSet s;
    add_equilibrium_constraints(*m, s, false, false, false);
    std::vector<Constraint> rows;
    // Among the equilibrium rows here, only the equal-tension ones have length terms.
    for (const Constraint& c : s.equality)
        if (!c.p_el.empty()) rows.push_back(c);
    ASSERT_EQ(rows.size(), 2u);
    Edge* pairs[2][2] = {{b, a}, {d, b}};
    for (int r = 0; r < 2; ++r) {
        Edge* e = pairs[r][0];
        Edge* p = pairs[r][1];
        const Constraint& c = rows[r];
        EXPECT_EQ(c.p_force_density, (std::vector<Edge*>{e, p}));
        EXPECT_EQ(c.p_el, (std::vector<Edge*>{e, p}));
        // Derivatives of a product: the length is the coefficient of the force density, and the
        // force density that of the length. The earlier member takes both with a minus sign.
        EXPECT_EQ(c.k_force_density, (std::vector<double>{e->length, -p->length}));
        EXPECT_EQ(c.k_el, (std::vector<double>{e->force_density, -p->force_density}));
        EXPECT_NEAR(c.value, e->length * e->force_density - p->length * p->force_density, 1e-12);
    }
}
