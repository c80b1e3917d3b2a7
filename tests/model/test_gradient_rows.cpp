// Jacobian rows of the conditions: each term kind against central finite
// differences of the quantity it linearises, the row families against
// differences of their values, and the entries that must (not) appear.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "linalg/sparse_matrix.h"
#include "model/constraints/constraint_set.h"
#include "model/constraints/equilibrium_rows.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/solver/gradient.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fd_check.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

using plm::Constraint;
using plm::ConstraintOptions;
using plm::ConstraintSet;
using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::RowEntries;
using plm::test::Vec3;

namespace {

// Small deterministic shifts, so no coincidence of the regular sheets hides a
// wrong index or sign.
void jitter(Model& m, double amp, unsigned seed) {
    // The fixed seed makes the engine repeat its sequence on each run, so a failure can be
    // reproduced. How the distribution turns that sequence into doubles is left to the standard
    // library, so a test on a shifted sheet should compute its expected numbers from the model
    // rather than write them down.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-amp, amp);
    for (Vert& v : m.vertlist) v.pos += Vec3(u(rng), u(rng), u(rng));
    // Moving pos alone leaves the stored values behind. The builders below read dir, fold_angle
    // and the like, so the model is updated before anyone sees it.
    update_all(m);
}

// The name must be one of the four below: for another string m stays null and the jitter call
// would dereference it. A new fixture needs a branch here and, to take part in the full sweeps, an
// entry in kAllFixtures.
std::unique_ptr<Model> make_fixture(const std::string& name) {
    std::unique_ptr<Model> m;
    if (name == "square")
        m = plm::test::folded_square(0.9, plm::edge_unassigned);
    else if (name == "degree4")
        m = plm::test::degree4_vertex(0.5);
    else if (name == "miura")
        m = plm::test::miura_ori(2, 2, 0.6);
    else if (name == "tetra")
        m = plm::test::tetrahedron();
    // Each coordinate moves by at most 0.03, small against the unit sides of the square. The seed
    // is shared, so the fixtures draw from the same stream of shifts, in vertlist order.
    jitter(*m, 0.03, 7);
    return m;
}

const std::vector<std::string> kAllFixtures = {"square", "degree4", "miura", "tetra"};

// ---- quantities computed from positions alone ----

Vec3 P(const Vert* v) { return v->pos; }
// A half-edge stores the vertex it points to, and its pair points back, so the pair's vertex is
// where this one starts. head minus tail is therefore the edge vector in the direction of travel.
Vec3 head(const Edge* e) { return e->vert->pos; }
Vec3 tail(const Edge* e) { return e->pair->vert->pos; }
// Unsigned angle in [0, pi]. atan2 needs no unit vectors and stays accurate near 0 and pi, where
// acos of a normalised dot product loses digits. For a = (1,0,0) and b = (0,2,0) the cross product
// has length 2 and the dot product is 0, giving pi/2.
double angle(const Vec3& a, const Vec3& b) { return std::atan2(a.cross(b).abs(), a.dot(b)); }
// Filter for quantities that belong to the whole edge, such as its length, where a row for each
// half-edge would repeat the same value.
bool primary(const Edge& e) { return e.primary_sign() == 1; }
// A fold angle or a tetrahedron over an edge needs a facet on both sides. Boundary edges fail this
// test and are skipped by those builders.
bool hinge(const Edge& e) { return e.face != nullptr && e.pair->face != nullptr; }

// The reference points into the vector and lasts only until the next add_row, which may
// reallocate. Callers fill the terms of one row before they ask for another.
Constraint& add_row(std::vector<Constraint>& rows, double value) {
    Constraint& c = rows.emplace_back();
    c.value = value;
    return c;
}

// ---- one row kind per builder, with the value it linearises ----

struct KindCase {
    const char* name;
    std::function<void(Model&)> setup;  // numbering switches etc.
    // A builder must read its values from, and point its terms into, the model it is handed. That
    // way the same function can be evaluated on a shifted copy without reaching back into the
    // original.
    plm::test::RowBuilder build;
};

// Each case returns rows whose value is a coefficient times one geometric quantity and whose term
// list holds that one kind with the same coefficient. Several coefficients are negative or differ
// from 1, so a dropped factor or sign shows up as a mismatch. The quantities are mostly recomputed
// from positions with the helpers above, which keeps them independent of the stored values.
std::vector<KindCase> kind_cases() {
    std::vector<KindCase> cases;
    auto none = [](Model&) {};
    cases.push_back({"p_el", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             if (!primary(e)) continue;
                             // The derivative is 0.7 times the unit edge vector at the head and
                             // its negative at the tail. An edge along x therefore gives 0.7 and
                             // -0.7 in the two x columns and zero elsewhere.
                             Constraint& c = add_row(rows, 0.7 * (head(&e) - tail(&e)).abs());
                             c.p_el.push_back(&e);
                             c.k_el.push_back(0.7);
                         }
                         return rows;
                     }});
    cases.push_back({"p_elsq", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             if (!primary(e)) continue;
                             // Squaring brings in a factor 2: for an edge vector (1,0,0) the
                             // derivative is 2 * -1.3 = -2.6 in the head's x column and +2.6 in
                             // the tail's.
                             Constraint& c = add_row(rows, -1.3 * (head(&e) - tail(&e)).abs2());
                             c.p_elsq.push_back(&e);
                             c.k_elsq.push_back(-1.3);
                         }
                         return rows;
                     }});
    cases.push_back({"p_theta", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             // The sector term writes nothing for a half-edge without facet, so a
                             // row for one would pair a value that moves with an empty Jacobian
                             // row.
                             if (e.face == nullptr) continue;
                             const Vec3 h = head(&e);
                             // The corner lies at the head: both directions start there, one back
                             // to the tail and one on to the next vertex of the facet.
                             Constraint& c = add_row(rows, angle(tail(&e) - h, P(e.next->vert) - h));
                             c.p_theta.push_back(&e);
                             c.k_theta.push_back(1.0);
                         }
                         return rows;
                     }});
    cases.push_back({"p_2_theta", none, [](Model& m) {
                         // angle between consecutive outgoing directions at each vertex
                         std::vector<Constraint> rows;
                         for (Vert& v : m.vertlist) {
                             for (Edge* o : v.edge) {
                                 // o->prev ends at v, where o starts, so its pair leaves v as
                                 // well. That makes o2 the outgoing neighbour of o around the
                                 // vertex.
                                 Edge* o2 = o->prev->pair;
                                 Constraint& c = add_row(rows, 0.5 * angle(o->dir, o2->dir));
                                 // This kind takes its half-edges two at a time: entries 2i and
                                 // 2i+1 of p_2_theta share weight i of k_2_theta. The weight list
                                 // is half as long as the pointer list.
                                 c.p_2_theta.push_back(o);
                                 c.p_2_theta.push_back(o2);
                                 c.k_2_theta.push_back(0.5);
                             }
                         }
                         return rows;
                     }});
    cases.push_back({"p_fold", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             if (!primary(e) || !hinge(e)) continue;
                             // This value is read from the model instead of being recomputed,
                             // because the fold angle is signed and the helper angle() would lose
                             // the sign. It is right only after an update of the moved sheet.
                             Constraint& c = add_row(rows, 2.0 * e.fold_angle);
                             c.p_fold.push_back(&e);
                             c.k_fold.push_back(2.0);
                         }
                         return rows;
                     }});
    cases.push_back({"p_height", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             if (e.face == nullptr) continue;
                             const Vec3 d = head(&e) - tail(&e);
                             // Distance of the opposite corner from the line of the edge: the
                             // parallelogram area divided by the base. With |d| = 2 and a cross
                             // product of length 3 the height is 1.5. The base length moves too,
                             // so both ends of the edge carry derivatives as well as the apex.
                             const double h = d.cross(P(e.next->vert) - tail(&e)).abs() / d.abs();
                             Constraint& c = add_row(rows, h);
                             c.p_height.push_back(&e);
                             c.k_height.push_back(1.0);
                         }
                         return rows;
                     }});
    cases.push_back({"p_area", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Face& f : m.facelist) {
                             // Facets are triangles, so whichever edge the facet starts with, the
                             // cross product has the same length. With two unit sides at a right
                             // angle that length is 1 and the row value is 3, although the area is
                             // 0.5: a weight on p_area multiplies twice the area.
                             const Edge* e = f.edge;
                             const Vec3 a = head(e) - tail(e), b = P(e->next->vert) - tail(e);
                             Constraint& c = add_row(rows, 3.0 * a.cross(b).abs());  // 3 * 2 * area
                             c.p_area.push_back(&f);
                             c.k_area.push_back(3.0);
                         }
                         return rows;
                     }});
    cases.push_back({"p_voltetra", none, [](Model& m) {
                         // no builder makes this kind: checked against the triple product
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             if (!primary(e) || !hinge(e)) continue;
                             // The order matters: tail, head, apex on this side, apex on the other
                             // side. Exchanging two of them flips the sign of the triple product
                             // and the row would fail with its sign reversed.
                             const Vec3 v0 = tail(&e), v1 = head(&e), v2 = P(e.next->vert),
                                        v3 = P(e.pair->next->vert);
                             // The triple product is six times the signed volume of the
                             // tetrahedron, and the term is expected without the factor 1/6. Three
                             // unit edges along the axes from v0 give 1, not 1/6.
                             Constraint& c = add_row(rows, (v1 - v0).dot((v2 - v0).cross(v3 - v0)));
                             c.p_voltetra.push_back(&e);
                             c.k_voltetra.push_back(1.0);
                         }
                         return rows;
                     }});
    cases.push_back({"p_coord", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         // Three different components, one of them negative, so that exchanged
                         // axes or a lost sign cannot cancel out.
                         const Vec3 k(0.3, -0.2, 0.5);
                         for (Vert& v : m.vertlist) {
                             Constraint& c = add_row(rows, k.dot(v.pos));
                             c.p_coord.push_back(&v);
                             c.k_coord.push_back(k);
                         }
                         return rows;
                     }});
    cases.push_back({"p_edgevec", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         const Vec3 k(1.0, -2.0, 0.25);
                         // Both halves of an edge get a row here, since the edge vector changes
                         // sign with the direction of travel. The row is linear: +k in the head's
                         // columns and -k in the tail's.
                         for (Edge& e : m.edgelist) {
                             Constraint& c = add_row(rows, k.dot(head(&e) - tail(&e)));
                             c.p_edgevec.push_back(&e);
                             c.k_edgevec.push_back(k);
                         }
                         return rows;
                     }});
    cases.push_back({"p_corner", none, [](Model& m) {
                         std::vector<Constraint> rows;
                         const Vec3 k(0.5, 1.5, -1.0);
                         for (Edge& e : m.edgelist) {
                             if (e.face == nullptr) continue;
                             // The weights are +k at the head and -k at both the tail and the next
                             // vertex. They add up to -k, so unlike lengths and angles this value
                             // changes when the whole sheet is translated.
                             Constraint& c = add_row(rows, k.dot(head(&e) - tail(&e) - P(e.next->vert)));
                             c.p_corner.push_back(&e);
                             c.k_corner.push_back(k);
                         }
                         return rows;
                     }});
    // Force densities and the support load are unknowns only in the force modes.
    auto forces = [](Model& m) { m.option[ConstraintOptions::gravity] = true; assign_ids(m); };
    cases.push_back({"p_force_density", forces, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             if (!primary(e)) continue;
                             // The unknown itself is the quantity, so the row is the single entry
                             // -0.4 in the edge's own column. The forces setup has to number it
                             // first; with id_var at -1 the row would be empty.
                             Constraint& c = add_row(rows, -0.4 * e.force_density);
                             c.p_force_density.push_back(&e);
                             c.k_force_density.push_back(-0.4);
                         }
                         return rows;
                     }});
    cases.push_back({"p_var_double", forces, [](Model& m) {
                         std::vector<Constraint> rows;
                         // There is one support load per model, hence a single row. The pointer
                         // refers to the member of the model passed in, so a shifted copy gets a
                         // row on its own load.
                         Constraint& c = add_row(rows, 2.5 * m.support_load.value);
                         c.p_var_double.push_back(&m.support_load);
                         c.k_var_double.push_back(2.5);
                         return rows;
                     }});
    // Crease-pattern coordinates are unknowns only with 2D unknowns numbered.
    auto robust = [](Model& m) {
        // The switch has to be set before assign_ids, which takes nothing but the model and
        // decides from it which quantities get columns.
        m.option[ConstraintOptions::develop_robust] = true;
        assign_ids(m);
    };
    cases.push_back({"p_el2d", robust, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             if (!primary(e)) continue;
                             const Vert* h = e.vert;
                             const Vert* t = e.pair->vert;
                             // Length in the crease pattern: it depends on xy alone, so the
                             // columns of the folded positions must stay without weight in this
                             // row.
                             const double l = std::hypot(h->xy.x - t->xy.x, h->xy.y - t->xy.y);
                             Constraint& c = add_row(rows, 0.8 * l);
                             c.p_el2d.push_back(&e);
                             c.k_el2d.push_back(0.8);
                         }
                         return rows;
                     }});
    cases.push_back({"p_theta_2d", robust, [](Model& m) {
                         std::vector<Constraint> rows;
                         for (Edge& e : m.edgelist) {
                             if (e.face == nullptr) continue;
                             const Vert* h = e.vert;
                             const Vert* t = e.pair->vert;
                             const Vert* n = e.next->vert;
                             // signed corner at the head in the crease pattern
                             const double ax = n->xy.x - h->xy.x, ay = n->xy.y - h->xy.y;
                             const double bx = h->xy.x - t->xy.x, by = h->xy.y - t->xy.y;
                             // With b running into the corner and a running out of it, this is the
                             // interior angle, positive for a left turn. For t = (0,0), h = (1,0),
                             // n = (0,1): a = (-1,1), b = (1,0), and atan2(1, 1) = pi/4. Mirroring
                             // n to (0,-1) gives -pi/4.
                             const double a = std::atan2(bx * ay - by * ax, -(ax * bx + ay * by));
                             Constraint& c = add_row(rows, a);
                             c.p_theta_2d.push_back(&e);
                             c.k_theta_2d.push_back(1.0);
                         }
                         return rows;
                     }});
    return cases;
}

// Crease-pattern coordinates: an oblique projection of the sheet, shifted a
// little, so no facet of the fixtures collapses to a segment in 2D (its corner
// angles would then sit on the +-pi cut of the signed angle).
void set_crease_pattern(Model& m) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-0.05, 0.05);
    for (Vert& v : m.vertlist) {
        // A point at (1, 2, 0.5) lands at (1.15, 1.9) before the random shift. Earlier xy values
        // are overwritten, so changes to the pattern must come after this call.
        v.xy.x = v.pos.x + 0.3 * v.pos.z + u(rng);
        v.xy.y = v.pos.y - 0.2 * v.pos.z + u(rng);
    }
    update_all(m);
}

}  // namespace

// Every term kind, on every fixture: the Jacobian row is the derivative of the
// quantity the kind names.
TEST(GradientKinds, MatchCentralDifferencesOnPerturbedSheets) {
    for (const KindCase& kc : kind_cases()) {
        for (const std::string& fx : kAllFixtures) {
            SCOPED_TRACE(std::string(kc.name) + " on " + fx);
            // A new model for each pair of kind and fixture, because setup switches options and
            // renumbers unknowns, which must not leak into the next case.
            auto m = make_fixture(fx);
            kc.setup(*m);
            // The pattern is set for the 3D kinds too. It changes xy and leaves pos alone, so one
            // sequence serves both sorts of kinds.
            set_crease_pattern(*m);
            const plm::test::FdResult r = plm::test::fd_check_rows(*m, kc.build);
            // With no rows there is nothing to compare and the check could pass without testing
            // anything, for instance if a filter such as hinge() dropped each edge.
            EXPECT_GT(r.row_count, 0u);
            EXPECT_TRUE(r.ok) << r.report;
        }
    }
}

// ---- direct entries ----

namespace {

RowEntries entries_of(const Constraint& c) { return plm::test::gradient_of(c); }

}  // namespace

TEST(GradientKinds, CoordTermIsOneEntryAtItsAxis) {
    auto m = plm::test::flat_square_with_diagonal();
    Vert* v = plm::test::vert_at(*m, 2);
    Constraint c;
    c.p_coord.push_back(v);
    c.k_coord.push_back(Vec3(0, 0, 1));
    const RowEntries e = entries_of(c);
    // The zero x and y weights must not leave stored zeros behind: a row with three entries, two
    // of them 0, would fail here.
    ASSERT_EQ(e.size(), 1u);
    // A vertex owns three consecutive columns starting at id_var, in the order x, y, z.
    EXPECT_EQ(e.begin()->first, v->id_var + 2);
    EXPECT_EQ(e.begin()->second, 1.0);
}

TEST(GradientKinds, LengthTermAlongXIsPlusOneAtHeadMinusOneAtTail) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* e = plm::test::half_edge(*m, 0, 1);  // (0,0,0) -> (1,0,0)
    ASSERT_NE(e, nullptr);
    Constraint c;
    c.p_el.push_back(e);
    c.k_el.push_back(1.0);
    const RowEntries r = entries_of(c);
    const int h = e->vert->id_var, t = e->pair->vert->id_var;
    // The gradient of |H - T| at the head is the unit vector from tail to head, here (1,0,0), and
    // the tail gets its negative.
    EXPECT_NEAR(r.at(h), 1.0, 1e-15);
    EXPECT_NEAR(r.at(t), -1.0, 1e-15);
    // Looser than the coordinate test above: the y and z columns of both ends may be present as
    // long as they hold exactly zero.
    for (const auto& [col, v] : r)
        if (col != h && col != t) {
            EXPECT_EQ(v, 0.0) << "column " << col;
        }
}

TEST(GradientKinds, TermsThatWriteNothing) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* inner = plm::test::half_edge(*m, 0, 1);
    Edge* outer = inner->pair;  // boundary half without facet
    ASSERT_EQ(outer->face, nullptr);
    struct Case {
        const char* name;
        std::function<void(Constraint&)> fill;
    };
    const std::vector<Case> cases = {
        {"sector of a half-edge without facet",
         [&](Constraint& c) { c.p_theta.push_back(outer); c.k_theta.push_back(1.0); }},
        {"height of a half-edge without facet",
         [&](Constraint& c) { c.p_height.push_back(outer); c.k_height.push_back(1.0); }},
        {"force density without unknown",
         [&](Constraint& c) { c.p_force_density.push_back(inner); c.k_force_density.push_back(1.0); }},
        {"direction and spare terms",
         [&](Constraint& c) {
             // The weights are nonzero on purpose, so an empty row shows that the kinds themselves
             // are ignored and not that their products vanished.
             c.p_direction.push_back(inner);
             c.k_direction.push_back(Vec3(1, 2, 3));
             c.p_spare.push_back(inner);
             c.k_spare.push_back(5.0);
         }},
        {"scalar unknown that is not numbered",
         [&](Constraint& c) { c.p_var_double.push_back(&m->support_load); c.k_var_double.push_back(1.0); }},
    };
    // The default numbering gives neither force densities nor the support load a column. Checking
    // for -1 first makes sure the two cases below really test unnumbered unknowns.
    ASSERT_EQ(inner->id_var, -1);
    ASSERT_EQ(m->support_load.id_var, -1);
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        Constraint c;
        cs.fill(c);
        // Stricter than zero weights: no entry may be created, not even one that holds 0.
        EXPECT_TRUE(entries_of(c).empty());
    }
}

TEST(GradientKinds, FoldTermOnBoundaryEdgeWritesOnlyTheFacetSide) {
    auto m = plm::test::folded_square(0.8);
    Edge* e = plm::test::half_edge(*m, 0, 1);
    ASSERT_NE(e->face, nullptr);
    ASSERT_EQ(e->pair->face, nullptr);
    Constraint c;
    c.p_fold.push_back(e);
    c.k_fold.push_back(1.0);
    const RowEntries r = entries_of(c);
    // The three corners of the facet, three axes each; vertex 3 untouched.
    const Face* f = e->face;
    const Edge* q = f->edge;
    // Nine columns in loop order, so corner k on axis i sits at cols[3 * k + i]. The sum at the
    // end of the test relies on this layout.
    std::vector<int> cols;
    do {
        for (int i = 0; i < 3; ++i) cols.push_back(q->vert->id_var + i);
        q = q->next;
    } while (q != f->edge);
    for (const auto& [col, v] : r) {
        bool in_facet = std::find(cols.begin(), cols.end(), col) != cols.end();
        if (!in_facet) {
            EXPECT_EQ(v, 0.0) << "column " << col;
        }
    }
    const Vert* v3 = plm::test::vert_at(*m, 3);
    // Vertex 3 must be absent from the row altogether, while the loop above would have accepted an
    // explicit zero.
    EXPECT_EQ(r.count(v3->id_var), 0u);
    // Three weights times the unit normal: the row sums to zero per axis
    // (a rigid translation does not change a fold angle).
    for (int i = 0; i < 3; ++i) {
        double sum = 0;
        // An entry that was not written counts as zero, so the sum does not depend on whether zero
        // weights are stored.
        for (int k = 0; k < 3; ++k) sum += r.count(cols[3 * k + i]) ? r.at(cols[3 * k + i]) : 0.0;
        EXPECT_NEAR(sum, 0.0, 1e-12);
    }
}

TEST(GradientKinds, WeldedVertexWritesIntoItsRepresentativesColumns) {
    auto m = plm::test::flat_square_with_diagonal();
    Vert* a = plm::test::vert_at(*m, 1);
    Vert* b = plm::test::vert_at(*m, 3);
    // The weld takes effect through the numbering: assign_ids has to run after it, and then makes
    // vertex 1 the representative of vertex 3.
    m->stitchlist.emplace_back(a, b).welded = true;
    assign_ids(*m);
    ASSERT_EQ(b->rep, a);
    Constraint c;
    c.p_coord.push_back(b);
    c.k_coord.push_back(Vec3(1, 2, 3));
    const RowEntries r = entries_of(c);
    // Three entries in total, all in a's columns, though the term points to b. With anything
    // written under a separate set of columns for b the count would be higher.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r.at(a->id_var), 1.0);
    EXPECT_EQ(r.at(a->id_var + 1), 2.0);
    EXPECT_EQ(r.at(a->id_var + 2), 3.0);
}

TEST(GradientKinds, VectorUnknownAndLoadTerms) {
    plm::Variable<Vec3> x;
    // No model is needed: the term reads just the column number from the variable, and a vector
    // unknown at 4 occupies columns 4, 5 and 6.
    x.id_var = 4;
    Constraint c;
    c.p_var_vector3d.push_back(&x);
    c.k_var_vector3d.push_back(Vec3(1, -2, 3));
    RowEntries r = entries_of(c);
    EXPECT_EQ(r, (RowEntries{{4, 1.0}, {5, -2.0}, {6, 3.0}}));

    // Load terms are not supported: reported, though their entries still go in.
    plm::Load load;
    load.id_var = 10;
    Constraint l;
    l.p_load.push_back(&load);
    l.k_load.push_back(Vec3(1, 0, 0));
    // The string repeats the text of the asserted expression, so rewording that assertion in the
    // gradient code means changing it here too. The object has to exist before the call that
    // triggers the report.
    plm::test::ExpectAssert expect("con->p_load.size() == 0");
    r = entries_of(l);
    // The whole row is compared, so the zero y and z weights must not appear as entries in columns
    // 11 and 12.
    EXPECT_EQ(r, (RowEntries{{10, 1.0}}));
}

TEST(GradientKinds, MismatchedTermSizesAreReported) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* e = plm::test::half_edge(*m, 0, 1);
    Constraint c;
    // Two half-edges against one weight. What the call returns is not looked at; the test is about
    // the report.
    c.p_el.push_back(e);
    c.p_el.push_back(e->pair);
    c.k_el.push_back(1.0);
    plm::test::ExpectAssert expect("con->p_el.size() == con->k_el.size()");
    entries_of(c);
}

TEST(GradientKinds, ParallelDirectionsGiveNoAngleEntries) {
    // The directions of a half-edge and its pair are antiparallel: the plane
    // of the angle is undefined, so the term is left out instead of writing NaN.
    auto m = plm::test::flat_square_with_diagonal();
    Edge* e = plm::test::half_edge(*m, 0, 2);
    Constraint c;
    c.p_2_theta.push_back(e);
    c.p_2_theta.push_back(e->pair);
    c.k_2_theta.push_back(1.0);
    EXPECT_TRUE(entries_of(c).empty());
}

TEST(GradientKinds, CoincidentCreasePatternEndsGiveNoEntries) {
    auto m = plm::test::flat_square_with_diagonal();
    // Without this switch the crease-pattern coordinates have no columns, and the row would be
    // empty for a reason that has nothing to do with the coinciding ends.
    m->option[ConstraintOptions::develop_robust] = true;
    assign_ids(*m);
    Edge* e = plm::test::half_edge(*m, 0, 1);
    // Just the 2D ends are merged; in space the edge keeps its length. The 2D length becomes 0,
    // and dividing by it for the direction would give NaN.
    e->vert->xy.x = e->pair->vert->xy.x;
    e->vert->xy.y = e->pair->vert->xy.y;
    Constraint c;
    c.p_el2d.push_back(e);
    c.k_el2d.push_back(1.0);
    const RowEntries r = entries_of(c);
    // This adds a clearer message when the row is not empty after all: it tells bad numbers apart
    // from entries that are merely unwanted.
    for (const auto& [col, v] : r) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(r.empty());
}

// ---- the sparse matrix form ----

TEST(GradientMatrix, RowAndTransposedColumnHoldTheSameEntriesAndTermsAddUp) {
    auto m = plm::test::folded_square(0.6);
    Edge* e = plm::test::half_edge(*m, 2, 0);
    Constraint c;
    // The id picks row 1 of A and column 1 of At. Row 0 stays free to show that nothing is written
    // beside the chosen row.
    c.id = 1;
    // two terms on the same unknowns: the entries must add
    c.p_el.push_back(e);
    c.k_el.push_back(1.0);
    c.p_el.push_back(e);
    c.k_el.push_back(0.5);
    c.p_coord.push_back(e->vert);
    c.k_coord.push_back(Vec3(0.25, 0, 0));
    const uint64_t n = m->n_var;
    SparseMatrix A(2, n), At(n, 2);
    plm::add_gradient(A, &c, false);
    plm::add_gradient(At, &c, true);
    const int h = e->vert->id_var, t = e->pair->vert->id_var;
    for (int i = 0; i < 3; ++i) {
        // The two length terms give 1.0 + 0.5 = 1.5 times the direction, and the coordinate term
        // adds 0.25 in the head's x column alone. If later terms overwrote earlier ones, the head
        // and tail checks would both fail.
        EXPECT_NEAR(A.get(1, h + i), 1.5 * e->dir(i) + (i == 0 ? 0.25 : 0.0), 1e-15);
        EXPECT_NEAR(A.get(1, t + i), -1.5 * e->dir(i), 1e-15);
    }
    for (uint64_t j = 0; j < n; ++j) {
        EXPECT_EQ(A.get(1, j), At.get(j, 1)) << "column " << j;
        EXPECT_EQ(A.get(0, j), 0.0);
    }
    // A second call accumulates.
    plm::add_gradient(A, &c, false);
    // The tail has no coordinate term, so its x entry simply doubles from -1.5 to -3.0 times the
    // direction. A caller that wants new values in a used matrix has to clear it first.
    EXPECT_NEAR(A.get(1, t), -3.0 * e->dir(0), 1e-15);
}

// The squared-length block that no step calls (the objective list stays
// empty): per axis a = multiplier * k at (H, H) and (T, T), -a across. That is
// half the Hessian of k |H - T|^2, checked against differences of its gradient.
TEST(GradientMatrix, SquaredLengthBlockIsHalfTheHessianOfTheTerms) {
    auto m = plm::test::folded_square(0.6);
    Edge* e = plm::test::half_edge(*m, 2, 0);
    Constraint c;
    // The two edges meet at vertex 0, the head of the first and the tail of the second, so their
    // blocks overlap there. Per axis the diagonal entry is 1.5 * 0.8 + 1.5 * -0.3 = 0.75.
    c.p_elsq = {e, plm::test::half_edge(*m, 0, 1)};
    c.k_elsq = {0.8, -0.3};
    c.p_coord.push_back(e->vert);
    c.k_coord.push_back(Vec3(1, 0, 0));  // no second derivative
    const double multiplier = 1.5;
    const uint64_t n = m->n_var;
    SparseMatrix H(n, n);
    plm::add_elsq_hessian(H, &c, multiplier);

    // The gradient of a squared length is linear in the positions, so the central difference has
    // no truncation error. What remains is round-off, far below the tolerance of 1e-6 at this
    // step.
    const double h = 1e-6;
    for (uint64_t j = 0; j < n; ++j) {
        Model plus(*m), minus(*m);
        plm::test::shift_unknown(plus, int64_t(j), h);
        plm::test::shift_unknown(minus, int64_t(j), -h);
        // the same terms on the shifted copies
        auto moved = [&c](Model& mm) {
            Constraint d = c;
            // The terms of c point into *m, which is not shifted. Each half-edge is looked up
            // again in the copy by the ids of its tail and head; otherwise both gradients would be
            // equal and the difference zero.
            for (Edge*& x : d.p_elsq) x = plm::test::half_edge(mm, x->pair->vert->id, x->vert->id);
            d.p_coord = {plm::test::vert_at(mm, c.p_coord[0]->id)};
            return plm::test::gradient_of(d);
        };
        const RowEntries gp = moved(plus), gm = moved(minus);
        for (uint64_t i = 0; i < n; ++i) {
            const double a = gp.count(i) ? gp.at(i) : 0.0;
            const double b = gm.count(i) ? gm.at(i) : 0.0;
            // Why the factor 0.5: for k = 0.8 the gradient 2k(H - T) changes by 1.6 per unit,
            // while the block holds multiplier * k = 1.2, which is 0.5 * 1.5 * 1.6. The loop
            // covers the full matrix, so entries coupling different axes are held to zero as well.
            EXPECT_NEAR(H.get(i, j), 0.5 * multiplier * (a - b) / (2 * h), 1e-6) << i << ", " << j;
        }
    }
}

TEST(GradientMatrix, RowOutsideTheMatrixIsReportedAndWritesNothing) {
    auto m = plm::test::flat_square_with_diagonal();
    Constraint c;
    // Rows 0 to 2 exist, so 3 is the smallest id out of range and catches a comparison that is off
    // by one.
    c.id = 3;
    c.p_coord.push_back(plm::test::vert_at(*m, 0));
    c.k_coord.push_back(Vec3(1, 1, 1));
    SparseMatrix A(3, m->n_var);
    plm::test::ExpectAssert expect("(Trans?A.get_col():A.get_row()) > size_t(con->get_id())");
    plm::add_gradient(A, &c, false);
    for (uint64_t j = 0; j < m->n_var; ++j)
        for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(A.get(i, j), 0.0);
}

// ---- row families against differences of their own values ----

namespace {

using Opt = ConstraintOptions;

std::vector<Constraint> to_vector(const ConstraintSet& s) {
    // Copies the equality rows in order, so the result outlives the set. The copied terms still
    // point into the model the rows were built from, which must stay alive.
    return {s.equality.begin(), s.equality.end()};
}

// The whole constraint set under the model's own switches.
std::vector<Constraint> build_all(Model& m) {
    ConstraintSet s;
    build_constraint_set(m, s, m.option);
    return to_vector(s);
}

double hm_ratio(const Model& probe, const Model& base) {
    // A row value q / hm(probe) times this ratio is q / hm(base). The change of the scale with the
    // positions drops out, as the Jacobian treats the scale as a constant.
    return get_harmonic_mean_length(probe) / get_harmonic_mean_length(base);
}

// Rows scaled by 1/hm get the scale frozen at the base model; the others
// (picked by `scaled`) are read as they are.
plm::test::RowValue frozen_where(std::function<bool(const Constraint&)> scaled) {
    // The predicate is copied into the returned function, which is called long after this one has
    // returned. It is asked row by row because one family can mix scaled and unscaled rows.
    return [scaled](const Model& probe, const Constraint& row, const Model& base) {
        return scaled(row) ? row.value * hm_ratio(probe, base) : row.value;
    };
}

void set_random_force_densities(Model& m, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (Edge& e : m.edgelist) {
        // One draw per edge, written to both halves below. Vertex sums read the outgoing half at
        // each end, so both ends must see the same density for the edge to pull them with opposite
        // forces.
        if (e.primary_sign() != 1) continue;
        // Nonzero densities matter to the position terms: the force q * (H - v) would not move
        // with the positions at q = 0, and a wrong term could pass unnoticed.
        const double q = u(rng);
        e.force_density = q;
        e.pair->force_density = q;
    }
}

void swap_mountain_valley(Model& m) {
    for (Edge& e : m.edgelist) {
        // The else keeps a half-edge that has just become a valley from being turned back in the
        // same visit. The target goes with the label: +pi for valleys, -pi for mountains.
        if (e.type == plm::edge_mountain) {
            e.type = plm::edge_valley;
            e.target_fold_angle = M_PI;
        } else if (e.type == plm::edge_valley) {
            e.type = plm::edge_mountain;
            e.target_fold_angle = -M_PI;
        }
    }
    update_all(m);
}

// Vertex rows with bending loads: g * (sum q (H - v) + load), where the load
// carries hm^3. Both scales are frozen at hm0, so the rows are rewritten from
// the probe's own force sums and loads.
plm::test::RowBuilder bending_rows(double hm0) {
    // hm0 is captured by value and stays the scale of the prepared model, while m may be a shifted
    // one with a different hm.
    return [hm0](Model& m) {
        ConstraintSet s;
        // The three switches are gravity, bending and shaky, in that order.
        add_equilibrium_constraints(m, s, false, true, false);
        std::vector<Constraint> rows = to_vector(s);
        const double hm = get_harmonic_mean_length(m);
        size_t r = 0;
        for (Vert& v : m.vertlist) {
            // Support vertices have no rows. Skipping them keeps r in step with the row order:
            // three rows per free vertex, in vertlist order.
            if (v.support) continue;
            Vec3 f(0, 0, 0);
            for (Edge* o : v.edge) f += (o->vert->pos - v.pos) * o->force_density;
            // The stored load grew with hm^3 of this model, so the factor brings it back to the
            // base scale. With hm0 = 1 and hm = 1.01 it is about 0.971.
            const Vec3 load = v.load * std::pow(hm0 / hm, 3);
            for (int i = 0; i < 3 && r < rows.size(); ++i, ++r)
                rows[r].value = (f(i) + load(i)) / hm0;
        }
        return rows;
    };
}

struct FamilyCase {
    const char* name;
    std::vector<std::string> fixtures;
    std::function<void(Model&)> setup;
    // Called after setup, so a captured scale belongs to the sheet that is actually checked. The
    // row builder it returns is then run on the models to be compared.
    std::function<plm::test::RowBuilder(const Model&)> build;  // may capture the prepared model's scale
    // Says how a row's value is to be read on a shifted model, given the base model: as it stands,
    // or with its scale frozen.
    plm::test::RowValue value;
};

std::vector<FamilyCase> family_cases() {
    auto all = [](const Model&) -> plm::test::RowBuilder { return build_all; };
    // Within the equilibrium families the edge-vector terms mark the vertex rows, which carry
    // 1/hm. This works only with shape_terms_on set, since without position terms a vertex row has
    // no p_edgevec.
    auto scaled_if_edgevec = frozen_where([](const Constraint& c) { return !c.p_edgevec.empty(); });
    std::vector<FamilyCase> cases;

    cases.push_back({"length rows", kAllFixtures,
                     [](Model& m) {
                         // Rest lengths of 0.9 times the present ones keep the edges away from
                         // their targets, so the rows are tested off the solution.
                         for (Edge& e : m.edgelist) e.rest_length = 0.9 * e.length;
                         m.option[Opt::lock_lengths] = true;
                     },
                     all, plm::test::plain_value});

    cases.push_back({"isometry rows", kAllFixtures,
                     [](Model& m) {
                         m.option[Opt::develop_robust] = true;
                         // This comes before the mirroring, because it writes xy anew and would
                         // undo the sign change.
                         set_crease_pattern(m);
                         // mirrored crease pattern: every corner turned over
                         for (Vert& v : m.vertlist) v.xy.x = -v.xy.x;
                         update_all(m);
                     },
                     all, frozen_where([](const Constraint& c) { return !c.p_el.empty(); })});

    cases.push_back({"sector rows", kAllFixtures,
                     [](Model& m) {
                         for (Edge& e : m.edgelist) e.sector_target = 0.9 * e.sector;
                         m.option[Opt::fix_intrinsic_angle] = true;
                     },
                     all, plm::test::plain_value});

    cases.push_back({"planar rows", {"miura"},
                     [](Model& m) { m.option[Opt::planar] = true; }, all, plm::test::plain_value});

    cases.push_back({"area rows", kAllFixtures,
                     [](Model& m) { m.option[Opt::area_minimize] = true; }, all, plm::test::plain_value});

    cases.push_back({"fold-limit rows", {"degree4", "miura"},
                     [](Model& m) {
                         // The labels are reversed while the sheet keeps its shape, so folded
                         // creases end up on the wrong side of their targets and the limits have
                         // something to act on.
                         swap_mountain_valley(m);
                         m.triangulation_flexibility = 0.001;  // flat diagonals out of range
                         update_all(m);
                         m.option[Opt::follow_mv] = true;
                         m.option[Opt::overfold] = true;
                     },
                     all, plm::test::plain_value});

    cases.push_back({"thin-corner rows", kAllFixtures,
                     [](Model& m) {
                         m.thin_limit = 2.0;
                         update_all(m);
                         m.option[Opt::avoid_thin] = true;
                     },
                     all, plm::test::plain_value});

    cases.push_back({"ground rows", kAllFixtures,
                     [](Model& m) {
                         for (Vert& v : m.vertlist) v.grounded = true;
                         m.option[Opt::stitch] = true;
                     },
                     all, plm::test::frozen_inverse_hm(1)});

    cases.push_back({"keyframe rows", kAllFixtures,
                     [](Model& m) {
                         m.current_frame = 3;
                         Vert& v = m.vertlist.front();
                         Model::MotionPath& path = m.motion_paths[&v];
                         path.vert = &v;
                         // The key has to equal current_frame. The target differs from the present
                         // position by another amount on each axis, so mixed-up axes do not go
                         // unnoticed.
                         path.keyframes[3] = v.pos + Vec3(0.1, -0.2, 0.3);
                     },
                     all, plm::test::frozen_inverse_hm(1)});

    cases.push_back({"equilibrium rows, shaky, position terms on", {"degree4", "miura", "tetra"},
                     [](Model& m) {
                         m.option[Opt::shaky] = true;
                         // Set by hand to skip the latch that otherwise delays the position terms;
                         // VertexRowsWithoutPositionTermsUntilTheLatch covers the rows before it
                         // closes.
                         m.shape_terms_on = true;
                         // The numbering follows the option, since force densities get columns
                         // only in the force modes.
                         assign_ids(m);
                         set_random_force_densities(m, 3);
                     },
                     all, scaled_if_edgevec});

    cases.push_back({"equilibrium and equal-tension rows, tensegrity", kAllFixtures,
                     [](Model& m) {
                         m.option[Opt::tensegrity] = true;
                         m.shape_terms_on = true;
                         assign_ids(m);
                         set_random_force_densities(m, 5);
                         Model::Edgegroup& g = m.eqten_groups.emplace_back();
                         int k = 0;
                         // The counter advances on primary half-edges alone, because && stops
                         // before k++ on the others. The group thus gets the first three edges,
                         // whose random densities differ.
                         for (Edge& e : m.edgelist)
                             if (e.primary_sign() == 1 && k++ < 3) g.edges.push_back(&e);
                     },
                     all, scaled_if_edgevec});

    cases.push_back({"equilibrium rows with bending", {"square", "miura"},
                     [](Model& m) {
                         m.option[Opt::bending] = true;
                         m.shape_terms_on = true;
                         assign_ids(m);
                         set_random_force_densities(m, 9);
                         // The last update runs with bending switched on, before bending_rows
                         // reads v.load from the model.
                         update_all(m);
                     },
                     [](const Model& m) { return bending_rows(get_harmonic_mean_length(m)); },
                     plm::test::plain_value});
    return cases;
}

}  // namespace

// Every row family whose Jacobian is the derivative of its value, on perturbed
// sheets, with 1/hm-type scales frozen.
TEST(GradientFamilies, MatchCentralDifferencesOfTheirValues) {
    for (const FamilyCase& fc : family_cases()) {
        for (const std::string& fx : fc.fixtures) {
            SCOPED_TRACE(std::string(fc.name) + " on " + fx);
            auto m = make_fixture(fx);
            fc.setup(*m);
            // The builder is made from the model after setup. Made earlier, it could freeze a
            // scale that the prepared sheet no longer has.
            const plm::test::FdResult r = plm::test::fd_check_rows(*m, fc.build(*m), fc.value);
            EXPECT_GT(r.row_count, 0u);
            EXPECT_TRUE(r.ok) << r.report;
        }
    }
}

// A facet turned over in the last update stores negative area, sector and
// height; its sector, fold and height entries must still be the derivatives of
// those stored values (the corner guard on such a facet would otherwise push
// the wrong way).
TEST(GradientFamilies, FlippedFacetEntriesFollowTheStoredSignedValues) {
    auto m = plm::test::flat_square_with_diagonal(plm::edge_unassigned);
    // Turn vertex 3 over the diagonal without an update: the next update sees
    // the facet against its previous normal.
    const plm::test::Sheet folded = plm::test::square_with_diagonal_sheet(2.9);
    plm::test::vert_at(*m, 3)->pos = folded.pos[3] + Vec3(0.01, -0.02, 0.015);

    // The update is tried on a copy. Updating *m itself would store the turned normal, and the
    // next update would then compare the facet with that one and no longer see it as flipped.
    Model probe(*m);
    update_all(probe);
    const Face* f = plm::test::face_at(probe, 1);
    ASSERT_TRUE(f->flipped);
    ASSERT_LT(f->area, 0);

    auto rows = [](Model& mm) {
        std::vector<Constraint> out;
        Face* ff = plm::test::face_at(mm, 1);
        Edge* e = ff->edge;
        do {
            // The stored values are used, not the position helpers: those return lengths and
            // unsigned angles and would lose the negative sign this test is about.
            Constraint& s = add_row(out, e->sector);
            s.p_theta.push_back(e);
            s.k_theta.push_back(1.0);
            Constraint& h = add_row(out, e->height);
            h.p_height.push_back(e);
            h.k_height.push_back(1.0);
            e = e->next;
        } while (e != ff->edge);
        Edge* diag = plm::test::half_edge(mm, 0, 2);
        Constraint& fold = add_row(out, diag->fold_angle);
        fold.p_fold.push_back(diag);
        fold.k_fold.push_back(1.0);
        return out;
    };
    const plm::test::FdResult r = plm::test::fd_check_rows(*m, rows);
    // Three corners with a sector row and a height row each, plus one fold row for the diagonal.
    EXPECT_EQ(r.row_count, 7u);
    EXPECT_TRUE(r.ok) << r.report;
}

// ---- rows whose Jacobian is intentionally not the derivative of their value ----

// Support rows: the value is always 0 while the row holds each support vertex
// with 1/hm per axis, so the vertex stays where it is for one step.
TEST(GradientIntentional, SupportRowsHoldTheVertexWithZeroValue) {
    auto m = make_fixture("square");
    m->option[Opt::support] = true;
    Vert* v = plm::test::vert_at(*m, 1);
    v->support = true;
    update_all(*m);
    const std::vector<Constraint> rows = build_all(*m);
    ASSERT_EQ(rows.size(), 3u);
    const double s = 1.0 / get_harmonic_mean_length(*m);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].value, 0.0);
        EXPECT_EQ(plm::test::gradient_of(rows[i]), (RowEntries{{v->id_var + i, s}}));
        // The value is the constant 0, so its difference is 0 while the entry is 1/hm. That is why
        // this family cannot go through the general derivative check.
        const plm::test::FdColumn c = plm::test::fd_column(*m, build_all, i, v->id_var + i);
        EXPECT_EQ(c.numeric, 0.0);
    }
}

// Vertex rows before the position terms switch on: the rows move only the
// force densities, by design, although their values depend on the positions.
TEST(GradientIntentional, VertexRowsWithoutPositionTermsUntilTheLatch) {
    auto m = make_fixture("miura");
    m->option[Opt::shaky] = true;
    assign_ids(*m);
    set_random_force_densities(*m, 4);
    m->prev_step_residual = 1.0;  // residual still changing: latch stays off
    m->step_residual = 0.5;
    auto vertex_rows = [](Model& mm) {
        ConstraintSet s;
        add_equilibrium_constraints(mm, s, false, false, true);
        std::vector<Constraint> out;
        // Vertex rows sum over several edges, so they are recognised by having more than one force
        // density.
        for (const Constraint& c : s.equality)
            if (c.p_force_density.size() > 1) out.push_back(c);
        return out;
    };
    plm::test::FdOptions densities_only;
    // The position columns are left out of this comparison, because there the Jacobian differs
    // from the derivative by design. They are examined one by one below.
    densities_only.unknowns.positions = false;
    const plm::test::FdResult r =
        plm::test::fd_check_rows(*m, vertex_rows, plm::test::frozen_inverse_hm(1), densities_only);
    ASSERT_GT(r.row_count, 0u);
    EXPECT_TRUE(r.ok) << r.report;

    // The builder takes a non-const model and can switch shape_terms_on, so the rows are built on
    // a copy and the latch of *m stays as it was.
    Model base(*m);
    const std::vector<Constraint> rows = vertex_rows(base);
    ASSERT_FALSE(m->shape_terms_on);
    bool moved = false;
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_TRUE(rows[k].p_edgevec.empty());
        // The first term is an outgoing half-edge of the row's vertex, so the head of its pair is
        // that vertex.
        const Vert* v = rows[k].p_force_density[0]->pair->vert;
        for (int i = 0; i < 3; ++i) {
            const plm::test::FdColumn c = plm::test::fd_column(*m, vertex_rows, k, v->id_var + i,
                                                             plm::test::frozen_inverse_hm(1));
            EXPECT_EQ(c.analytic, 0.0);
            // Each row belongs to one axis, so its value need not react to the other two columns.
            // It is enough that some column moves, by far more than differencing noise.
            moved = moved || std::abs(c.numeric) > 1e-3;
        }
    }
    EXPECT_TRUE(moved) << "the values do depend on the positions";
}

// Vertex rows with area_minimize: their values carry the facet loads that the
// update adds, but the rows have no terms for those loads (they depend on the
// positions through the facet normals). Intentional, as specified: the
// Jacobian is the derivative of the force-density part alone.
TEST(GradientIntentional, VertexRowsHaveNoTermsForTheAreaLoads) {
    auto m = make_fixture("square");
    m->option[Opt::tensegrity] = true;
    m->option[Opt::area_minimize] = true;
    m->shape_terms_on = true;
    assign_ids(*m);
    set_random_force_densities(*m, 8);
    update_all(*m);
    const double hm0 = get_harmonic_mean_length(*m);
    const size_t n = 3 * m->vertlist.size();  // every vertex is free: rows come first
    // The rows as built, or with the loads taken out of their values.
    auto vertex_rows = [hm0, n](bool without_loads) {
        return [hm0, n, without_loads](Model& mm) {
            ConstraintSet s;
            add_equilibrium_constraints(mm, s, false, false, false);
            std::vector<Constraint> out = to_vector(s);
            // Cuts off the rows that follow the vertex rows, such as those of area_minimize, which
            // are not under test here.
            out.resize(n);
            size_t r = 0;
            for (const Vert& v : mm.vertlist) {
                Vec3 f(0, 0, 0);
                for (const Edge* o : v.edge) f += (o->vert->pos - v.pos) * o->force_density;
                for (int i = 0; i < 3; ++i, ++r) {
                    // Runs each time the rows are built, on shifted models too. It ties the
                    // recomputed sum to the value the library produced before the next line
                    // replaces that value.
                    EXPECT_NEAR(out[r].value * get_harmonic_mean_length(mm), f(i) + v.load(i), 1e-12);
                    // Dividing by the fixed hm0 freezes the scale, so the check below can read the
                    // values as they are.
                    out[r].value = (without_loads ? f(i) : f(i) + v.load(i)) / hm0;
                }
            }
            return out;
        };
    };
    double load = 0;
    for (const Vert& v : m->vertlist) load += v.load.abs();
    // With negligible loads the two variants would hardly differ, and the expected failure below
    // would prove nothing.
    ASSERT_GT(load, 0.1);
    const plm::test::FdResult as_built = plm::test::fd_check_rows(*m, vertex_rows(false));
    // A mismatch is the expected outcome. If the rows are ever given terms for the facet loads,
    // this expectation has to change with them.
    EXPECT_FALSE(as_built.ok) << "the loads do move with the positions";
    const plm::test::FdResult forces_only = plm::test::fd_check_rows(*m, vertex_rows(true));
    EXPECT_EQ(forces_only.row_count, n);
    EXPECT_TRUE(forces_only.ok) << forces_only.report;
}

// Gravity: no free vertex's row depends on the support load (it loads only
// the support vertices, which have no rows), so the rows carry no term on it
// and are exact in the positions and force densities; the load's column stays
// empty.
TEST(GradientFamilies, GravityRowsLeaveTheSupportLoadOut) {
    auto m = make_fixture("degree4");
    m->option[Opt::gravity] = true;
    // With the boundary held, the centre is the one free vertex left, which gives three rows.
    for (Vert& v : m->vertlist) v.support = v.boundary;
    m->support_load.value = 0.7;
    set_random_force_densities(*m, 6);
    update_all(*m);
    auto rows_of = [](Model& mm) {
        ConstraintSet s;
        add_equilibrium_constraints(mm, s, true, false, false);
        return to_vector(s);
    };
    Model base(*m);
    const std::vector<Constraint> rows = rows_of(base);
    ASSERT_EQ(rows.size(), 3u);  // the centre only
    ASSERT_TRUE(base.shape_terms_on);  // gravity switches the position terms on at once
    const int col = base.support_load.id_var;
    // The load is the first unknown to be numbered. The check also rules out -1, with which the
    // column test below would be meaningless.
    ASSERT_EQ(col, 0);
    for (const Constraint& r : rows) EXPECT_TRUE(r.p_var_double.empty());
    const plm::test::FdResult fd = plm::test::fd_check_rows(*m, rows_of, plm::test::frozen_inverse_hm(1));
    EXPECT_EQ(fd.row_count, 3u);
    EXPECT_TRUE(fd.ok) << fd.report;
    for (size_t k = 0; k < rows.size(); ++k) {
        // No frozen scale is needed here: changing the load moves no vertex, so hm stays the same
        // and the difference must be exactly zero.
        const plm::test::FdColumn z = plm::test::fd_column(*m, rows_of, k, col);
        EXPECT_EQ(z.analytic, 0.0);
        EXPECT_EQ(z.numeric, 0.0);
    }
}
