// The projection step: its edge cases on tiny models, its line search and step
// limiter on their own, and whole folding runs checked against what rigid
// folding must keep (edge lengths, angle sums, the degree-4 fold relation,
// planar Miura facets).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

#include "core/constants.h"
#include "model/change.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/solver/line_search.h"
#include "model/numbering.h"
#include "model/topology_edits.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/linalg_test_util.h"
#include "tests/support/model_fixtures.h"
#include "linalg/cgls.h"

using namespace plm;

using plm::Edge;
using plm::Model;
using plm::Vert;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using plm::pi;

// Where a small step from a consistent state ends: 1 - t0 with the line
// search's first offset t0 = 0.5 / (2^16 - 1) + 0.5.
constexpr double kSmallStepFactor = 0.4999923704890517;
using Opt = plm::ConstraintOptions;

// The start-up switches of the application: simulation mode, every edge
// length held, the step limiter on.
void simulation_mode(Model& m, std::initializer_list<int> extra = {}) {
    m.option.fill(false);
    for (int k : {Opt::rigid_segment, Opt::lock_lengths, Opt::stitch, Opt::avoid_thin, Opt::step_limiter})
        m.option[k] = true;
    for (int k : extra) m.option[k] = true;
    take_rest_lengths(m);
    assign_ids(m);
    set_constraints(m);
    m.solver.limit_step = m.option[Opt::step_limiter];
    m.solver.max_iteration = m.max_num_iteration;
}

// What the application does around each solver step (without adaptation).
bool app_step(Model& m) {
    const bool ok = m.solver.step();
    clear_forces(m);
    update_all(m);
    return ok;
}

// Steps without any requested motion until the conditions hold.
void converge(Model& m) {
    for (int k = 0; k < 200; ++k) {
        ASSERT_TRUE(app_step(m));
        // Below this the rows are at the rounding floor of the lengths.
        if (m.solver.residual_norm2 < 1e-20) return;
    }
    FAIL() << "no convergence, residual " << m.solver.residual_norm2;
}

std::vector<Vec3> positions(const Model& m) {
    std::vector<Vec3> p;
    for (const Vert& v : m.vertlist) p.push_back(v.pos);
    return p;
}

double max_length_drift(const Model& m) {
    double worst = 0;
    for (const Edge& e : m.edgelist)
        worst = std::max(worst, std::fabs(e.length - e.rest_length) / e.rest_length);
    return worst;
}

// Sum of the corner angles around v, and their alternating sum.
std::pair<double, double> angle_sums(const Vert& v) {
    double sum = 0, alt = 0, sign = 1;
    const Edge* first = v.edge.front();
    const Edge* o = first;
    do {
        const Edge* in = o->pair;  // head v
        if (in->face) {
            sum += in->sector;
            alt += sign * in->sector;
            sign = -sign;
        }
        o = in->next;
    } while (o != first);
    return {sum, alt};
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// ---- edge cases of one step ----

TEST(SolverStep, WithoutConditionsEveryVertexMovesByExactlyItsMotion) {
    auto m = plm::test::folded_square(0.4);
    m->option.fill(false);
    const std::vector<Vec3> before = positions(*m);
    int k = 0;
    for (Vert& v : m->vertlist) v.force = Vec3(0.1 * k, -0.2, 0.03 * k * k), ++k;
    // A spring pushes the head of its primary half and pulls the tail.
    Edge* e = half_edge(*m, 1, 2);
    Edge* primary = e->primary_sign() > 0 ? e : e->pair;
    primary->spring = Vec3(0, 0, 0.5);
    primary->pair->spring = Vec3(0, 0, -0.5);

    ASSERT_TRUE(m->solver.step());
    ASSERT_EQ(m->solver.residual.row, 0u);
    k = 0;
    for (Vert& v : m->vertlist) {
        Vec3 expected = before[k] + Vec3(0.1 * k, -0.2, 0.03 * k * k);
        if (&v == primary->vert) expected.z += 0.5;
        if (&v == primary->pair->vert) expected.z -= 0.5;
        EXPECT_EQ(v.pos, expected) << "vertex " << k;
        ++k;
    }
}

TEST(SolverStep, ZeroResidualAndZeroMotionLeaveTheModelUntouched) {
    auto m = plm::test::folded_square(0.4);
    simulation_mode(*m);
    const std::vector<Vec3> before = positions(*m);
    // Derived data that only a write-back would recompute.
    Vert* v = vert_at(*m, 1);
    v->normal = Vec3(7, 7, 7);
    ASSERT_TRUE(m->solver.step());
    EXPECT_EQ(positions(*m), before);
    EXPECT_EQ(v->normal, Vec3(7, 7, 7));
    EXPECT_EQ(m->solver.residual_norm2, 0);
}

TEST(SolverStep, MotionIsProjectedOntoTheLengthsAndEndsAtTheFirstProbe) {
    // One triangle with its three length rows, at rest; a small push on the
    // third corner. Only a rigid motion keeps the lengths, and its translation
    // part is the mean of the push.
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    m->option.fill(false);
    m->option[Opt::lock_lengths] = true;
    take_rest_lengths(*m);
    const double delta = 1e-3;
    const std::vector<Vec3> before = positions(*m);
    vert_at(*m, 2)->force = Vec3(delta, 0, 0);
    ASSERT_TRUE(m->solver.step());
    ASSERT_EQ(m->solver.residual.row, 3u);

    Vec3 sum(0, 0, 0);
    const std::vector<Vec3> after = positions(*m);
    for (size_t i = 0; i < after.size(); ++i) sum += after[i] - before[i];
    EXPECT_NEAR(sum.x, kSmallStepFactor * delta, 1e-9 * delta);
    EXPECT_NEAR(sum.y, 0, 1e-9 * delta);
    EXPECT_NEAR(sum.z, 0, 1e-9 * delta);
    EXPECT_LT(max_length_drift(*m), 1e-6);
}

TEST(SolverStep, OneIterationIsOneLeastSquaresStepFromTheMotion) {
    // The Ctrl case: max_iteration 1 gives the direction of a single CGLS
    // iteration started at the motion, scaled by the line search.
    auto make = [] {
        auto m = plm::test::miura_ori(2, 2, 0.5);
        simulation_mode(*m);
        for (Vert& v : m->vertlist) v.force = Vec3(0.01 * v.pos.y, 0.02, -0.01 * v.pos.x);
        return m;
    };
    auto probe = make();
    probe->solver.assemble();
    Vector b(probe->solver.residual.row);
    b.axpby(probe->solver.residual, -1.0, 0.0);
    Vector one = probe->solver.motion, full = probe->solver.motion;
    const double m2 = probe->solver.residual.dot(probe->solver.residual);
    const double tol = std::max(1e-4 * m2, probe->solver.precision);
    ASSERT_EQ(solve_cgls_sparse(one, probe->solver.jacobian, b, tol, 1), 1u);
    ASSERT_GT(solve_cgls_sparse(full, probe->solver.jacobian, b, tol, 1000), 1u);

    auto m = make();
    const std::vector<Vec3> before = positions(*m);
    m->solver.max_iteration = 1;
    ASSERT_TRUE(m->solver.step());
    // Displacement along `one` (up to the line-search factor), not along `full`.
    Vector moved(one.row);
    for (const Vert& v : m->vertlist)
        for (int i = 0; i < 3; ++i) moved[v.id_var + i] = v.pos(i) - before[v.id](i);
    auto distance_to_line = [&](const Vector& dir) {
        const double lambda = moved.dot(dir) / dir.dot(dir);
        Vector r = moved;
        r.axpby(dir, -lambda, 1.0);
        return std::sqrt(r.dot(r) / moved.dot(moved));
    };
    EXPECT_LT(distance_to_line(one), 1e-9);
    EXPECT_GT(distance_to_line(full), 1e-3);
}

TEST(SolverStep, NonFiniteInputNeverReachesThePositions) {
    struct Case {
        const char* name;
        void (*spoil)(Model&);
    };
    const Case cases[] = {
        {"NaN force", [](Model& m) { vert_at(m, 1)->force = Vec3(NAN, 0, 0); }},
        {"infinite spring",
         [](Model& m) {
             Edge* e = half_edge(m, 0, 1);
             e->spring = Vec3(0, HUGE_VAL, 0);
             e->pair->spring = Vec3(0, -HUGE_VAL, 0);
         }},
        {"rest length too small to square",
         [](Model& m) {
             Edge* e = half_edge(m, 0, 2);
             e->rest_length = e->pair->rest_length = 1e-200;
             // Like every edit of what the rows read (the rows of the set-up
             // serve the first step otherwise).
             conditions_changed(m);
             vert_at(m, 1)->force = Vec3(0, 0, 0.01);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::folded_square(0.4);
        simulation_mode(*m);
        c.spoil(*m);
        const std::vector<Vec3> before = positions(*m);
        testing::internal::CaptureStdout();
        const bool ok = m->solver.step();
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        EXPECT_EQ(positions(*m), before);
        EXPECT_EQ(count(out, "step refused"), 1);
    }
}

TEST(SolverStep, LeavesTheConditionsOfTheFinalGeometry) {
    // Whether the search runs or the row set vanishes at the first point, the
    // model ends with the conditions a rebuild at its final geometry gives.
    struct Case {
        const char* name;
        std::unique_ptr<Model> (*make)();
        bool rows_vanish;
    };
    const Case cases[] = {
        {"valley folded the wrong way, follow M/V",
         [] {
             auto m = plm::test::folded_square(-0.05, plm::edge_valley);
             m->option.fill(false);
             m->option[Opt::follow_mv] = true;
             return m;
         },
         true},
        {"Miura sheet folding in simulation mode",
         [] {
             auto m = plm::test::miura_ori(2, 2, 0.3);
             simulation_mode(*m);
             actuate_main_creases(*m, 1);
             return m;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        ASSERT_TRUE(m->solver.step());
        EXPECT_EQ(m->solver.residual.row == 0, c.rows_vanish);
        EXPECT_EQ(m->solver.last_step_times.probes == 0, c.rows_vanish);
        std::vector<double> kept;
        for (const plm::Constraint& row : m->constraintlist.front().equality) kept.push_back(row.value);
        set_constraints(*m);
        std::vector<double> rebuilt;
        for (const plm::Constraint& row : m->constraintlist.front().equality) rebuilt.push_back(row.value);
        EXPECT_EQ(kept, rebuilt);
        EXPECT_EQ(m->n_con, rebuilt.size());
        plm::test::expect_all_pointers_owned(*m);
    }
}

TEST(SolverStep, EveryStepLeavesTheGeometryAndRowsOfAFreshRecompute) {
    // The step keeps the model's elements as arrays while the topology stays
    // and rebuilds its rows over them. After every step, also across a cut
    // that changes the topology between steps, the model must hold what a
    // full recompute at its final positions gives, bit for bit.
    struct Snapshot {
        std::vector<double> numbers;
        std::vector<double> rows;
    };
    const auto take = [](const Model& m) {
        Snapshot s;
        auto put = [&](const Vec3& v) { s.numbers.insert(s.numbers.end(), {v.x, v.y, v.z}); };
        for (const Edge& e : m.edgelist) {
            s.numbers.insert(s.numbers.end(), {e.length, e.fold_angle, e.sector, e.cot, e.height, e.inv_height});
            put(e.dir);
            put(e.bend);
        }
        for (const plm::Face& f : m.facelist) {
            s.numbers.push_back(f.area);
            put(f.normal);
        }
        for (const Vert& v : m.vertlist) {
            s.numbers.insert(s.numbers.end(), {v.defect, v.alt_sum, v.fold_sum});
            put(v.normal);
            put(v.pos);
        }
        for (const plm::Constraint& row : m.constraintlist.front().equality) s.rows.push_back(row.value);
        return s;
    };
    auto m = plm::test::miura_ori(4, 4, 0.6);
    simulation_mode(*m);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        if (k == 6) {
            // The crease from (2, 2) to (2, 3): both ends inside the sheet.
            Edge* inner = half_edge(*m, plm::test::miura_index(4, 2, 2), plm::test::miura_index(4, 2, 3));
            ASSERT_NE(inner, nullptr);
            ASSERT_TRUE(plm::cut_edge(*m, inner));
            take_rest_lengths(*m);
            set_constraints(*m);
        }
        actuate_main_creases(*m, k % 3 == 2 ? -1.0 : 1.0);
        ASSERT_TRUE(m->solver.step());
        const Snapshot stepped = take(*m);
        update_all(*m);
        set_constraints(*m);
        const Snapshot fresh = take(*m);
        EXPECT_EQ(stepped.numbers, fresh.numbers);
        EXPECT_EQ(stepped.rows, fresh.rows);
        plm::test::expect_all_pointers_owned(*m);
        clear_forces(*m);
    }
}

TEST(SolverStep, ProbesOfLengthsAloneStepExactlyAsFullProbes) {
    // With squared-length rows only, the probes measure the facet sides and
    // nothing else. Fold limits that no crease reaches add no rows but make
    // every probe rebuild its rows from a full update: both must step alike,
    // bit for bit, also across a cut that opens an inner boundary.
    struct Case {
        const char* name;
        std::initializer_list<int> extra;
        double thin_limit;
        bool lengths_alone;
    };
    const Case cases[] = {
        {"simulation mode", {}, 0.0, true},
        {"fold limits never reached", {Opt::overfold}, 0.0, false},
        {"thin corners guarded", {}, 0.01, false},
    };
    std::vector<std::vector<Vec3>> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::miura_ori(4, 4, 0.4);
        m->thin_limit = c.thin_limit;
        simulation_mode(*m, c.extra);
        std::vector<Vec3> path;
        for (int k = 0; k < 10; ++k) {
            if (k == 5) {
                Edge* inner = half_edge(*m, plm::test::miura_index(4, 2, 2), plm::test::miura_index(4, 2, 3));
                ASSERT_NE(inner, nullptr);
                ASSERT_TRUE(plm::cut_edge(*m, inner));
                take_rest_lengths(*m);
                set_constraints(*m);
            }
            actuate_main_creases(*m, k % 4 == 3 ? -1.0 : 1.0);
            ASSERT_TRUE(m->solver.step());
            EXPECT_EQ(m->solver.last_step_times.lengths_alone, c.lengths_alone);
            EXPECT_GT(m->solver.last_step_times.probes, 0);
            clear_forces(*m);
            const std::vector<Vec3> p = positions(*m);
            path.insert(path.end(), p.begin(), p.end());
        }
        EXPECT_EQ(m->n_con, m->constraintlist.front().equality.size());
        paths.push_back(std::move(path));
    }
    for (size_t k = 1; k < paths.size(); ++k) {
        ASSERT_EQ(paths[k].size(), paths[0].size());
        for (size_t i = 0; i < paths[0].size(); ++i) {
            ASSERT_EQ(paths[k][i].x, paths[0][i].x) << "case " << k << " entry " << i;
            ASSERT_EQ(paths[k][i].y, paths[0][i].y) << "case " << k << " entry " << i;
            ASSERT_EQ(paths[k][i].z, paths[0][i].z) << "case " << k << " entry " << i;
        }
    }
}

// ---- line search over a residual callback ----

TEST(LineSearch, TiesKeepTheCentreThenTheMinusProbe) {
    struct Case {
        const char* name;
        double (*residual)(double x);  // squared residual at x, one row
        double centre_residual;
        int probes;
        double end;  // final x, from 0 along d = 1
    };
    const double t0 = 0.5 / 65535.0 + 0.5;
    const Case cases[] = {
        // Symmetric minimum at the centre, above the stop: every pair ties
        // with each other and loses to the centre.
        {"symmetric minimum", [](double x) { return 1 + x * x; }, 1, 32, 0},
        // Both probes equal and better: the minus probe wins and stops it.
        {"equal probes below the centre",
         [](double x) {
             const double t = 0.5 / 65535.0 + 0.5;
             return (x * x - t * t) * (x * x - t * t);
         },
         1, 2, -t0},
        {"zero at the centre", [](double x) { return x * x; }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector X(1), d(1, {1.0});
        int calls = 0;
        const int probes = plm::line_search(X, d, c.centre_residual, [&] {
            ++calls;
            return plm::ProbeValue{c.residual(X[0]), 1};
        });
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(calls, c.probes);
        EXPECT_EQ(X[0], c.end);
    }
}

TEST(LineSearch, NaNProbeNeverWinsAndRowCountSetsTheStop) {
    Vector X(1), d(1, {1.0});
    // The plus side is NaN (read as +inf), the minus side better than the centre.
    int probes = plm::line_search(X, d, 1.0, [&] {
        return plm::ProbeValue{X[0] > 0 ? HUGE_VAL : 0.5, 1};
    });
    EXPECT_LT(X[0], 0);
    EXPECT_EQ(probes, 32);  // 0.5 is never below 1e-4 per row
    // With 10^4 rows the same 0.5 is below the stop after the first pair.
    X[0] = 0;
    probes = plm::line_search(X, d, 1.0, [&] { return plm::ProbeValue{X[0] > 0 ? HUGE_VAL : 0.5, 10000}; });
    EXPECT_EQ(probes, 2);
}

// ---- step limiter ----

TEST(StepLimiter, FactorKeepsEdgesWithAForceDensityUnknownFromCollapsing) {
    struct Case {
        const char* name;
        double dx;           // motion of vertex 1 along edge 0 -> 1 (length 1)
        bool unknowns;
        double expected;
    };
    const Case cases[] = {
        {"shortened by 0.9", -0.9, true, 0.8 / 0.9},
        {"shortened by 0.5", -0.5, true, 1},
        {"lengthened", 0.9, true, 1},
        {"shortened by 0.9 without the unknown", -0.9, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::flat_square_with_diagonal();
        m->option.fill(false);
        m->option[Opt::shaky] = c.unknowns;
        assign_ids(*m);
        Vector d(m->n_var);
        d[vert_at(*m, 1)->id_var] = c.dx;
        EXPECT_NEAR(m->solver.step_limit_factor(d), c.expected, 1e-15);
    }
}

TEST(StepLimiter, StepScalesCorrectionAndMotionAndSaysSoOnce) {
    auto m = plm::test::flat_square_with_diagonal();
    m->option.fill(false);
    m->option[Opt::shaky] = true;   // force-density unknowns
    m->option[Opt::stitch] = true;  // with a grounded vertex: one row
    vert_at(*m, 3)->grounded = true;
    assign_ids(*m);
    set_constraints(*m);
    m->solver.limit_step = true;
    m->solver.max_iteration = 0;  // the correction is the motion itself
    vert_at(*m, 1)->force = Vec3(-0.9, 0, 0);

    testing::internal::CaptureStdout();
    ASSERT_TRUE(m->solver.step());
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(out, "step size limited.\n"), 1);
    EXPECT_NEAR(m->solver.motion[vert_at(*m, 1)->id_var], -0.8, 1e-15);
    // The step went along the scaled correction (by a line-search factor).
    const double x = vert_at(*m, 1)->pos.x;
    EXPECT_GE(x, 1 - 0.8 * 1.5);
    EXPECT_LE(x, 1 - 0.8 * 0.5);
}

// ---- fold actuation ----

TEST(Actuation, IncrementBelowTheAbsoluteToleranceDoesNotMove) {
    struct Case {
        double target;
        bool moves;  // b^2 = (0.1 target)^2 against the tolerance 1e-4
    };
    for (const Case& c : {Case{0.09, false}, Case{0.11, true}}) {
        SCOPED_TRACE(c.target);
        auto m = plm::test::flat_square_with_diagonal(plm::edge_valley);
        simulation_mode(*m);
        half_edge(*m, 0, 2)->set_target_angle(c.target);
        actuate_main_creases(*m, 1);
        m->solver.assemble();
        const double motion2 = m->solver.motion.dot(m->solver.motion);
        if (c.moves) {
            EXPECT_GT(motion2, 0);
            ASSERT_TRUE(app_step(*m));
            EXPECT_GT(half_edge(*m, 0, 2)->fold_angle, 0.001);
        } else {
            EXPECT_EQ(motion2, 0);
        }
    }
}

// ---- least squares as the step uses it ----

TEST(Actuation, MotionOfALargeSheetIsTheSameOnOneThreadAndMany) {
    // Enough primary halves for the actuation's passes over them to run on
    // the team, and rows enough for its matrix to be refilled in runs handed
    // out as threads come free: the motion and the Jacobian must not depend
    // on the thread count, neither when the patterns are made nor when they
    // are refilled.
    auto m = plm::test::miura_ori(110, 110, 0.5);
    simulation_mode(*m);
    std::vector<std::vector<double>> motions, jacobians;
    for (int threads : {1, 4, 1}) {
        plm::test::ThreadCount team(threads);
        m->solver.reset();
        for (int k = 0; k < 2; ++k) {
            actuate_main_creases(*m, 1.0);
            m->solver.assemble();
            clear_forces(*m);
            motions.push_back(m->solver.motion.data);
            jacobians.push_back(m->solver.jacobian.csr().val);
        }
    }
    ASSERT_GT(m->n_edge_all, 32768u);
    EXPECT_GT(m->solver.motion.dot(m->solver.motion), 0.0);
    for (std::size_t k = 2; k < motions.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(motions[k], motions[k % 2]);
        EXPECT_EQ(jacobians[k], jacobians[k % 2]);
    }
}

TEST(SolverStep, StepsOfALargeSheetAreTheSameOnAnyThreadCount) {
    // Large enough for the projection's factorisation to be a graph of
    // subtree tasks and tiled fronts, made beside the motion on part of the
    // team: whole steps must leave the same positions, bit for bit, on any
    // number of threads.
    const auto start = plm::test::miura_ori(110, 110, 0.5);
    simulation_mode(*start);
    std::vector<std::vector<double>> positions;
    for (int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        plm::test::ThreadCount team(threads);
        Model m(*start);
        m.solver.reset();
        for (int k = 0; k < 2; ++k) {
            actuate_main_creases(m, 1.0);
            ASSERT_TRUE(m.solver.step());
            clear_forces(m);
            EXPECT_EQ(m.solver.last_step_times.factorisations, 1);
        }
        positions.emplace_back();
        for (const Vert& v : m.vertlist) positions.back().insert(positions.back().end(), {v.pos.x, v.pos.y, v.pos.z});
    }
    for (std::size_t k = 1; k < positions.size(); ++k) EXPECT_EQ(positions[k], positions[0]) << "run " << k << " against the run on one thread";
}

TEST(Cgls, OneIterationAndTheZeroDirectionGuard) {
    SparseMatrix A(2, 2);
    A.add(0, 0, 4);
    A.add(1, 0, 1);
    A.add(0, 1, 1);
    A.add(1, 1, 3);
    Vector x(2);
    EXPECT_EQ(solve_cgls_sparse(x, A, Vector(2, {1, 2}), 1e-30, 1), 1u);
    EXPECT_NEAR(x[0], 51.0 / 169, 1e-15);
    EXPECT_NEAR(x[1], 119.0 / 338, 1e-15);

    // A^T b = 0 with |b|^2 above the tolerance: no step may divide 0 by 0.
    SparseMatrix B(2, 1);
    B.add(0, 0, 1);
    B.add(1, 0, 1);
    Vector y(1);
    solve_cgls_sparse(y, B, Vector(2, {1, -1}), 1e-30, 10);
    EXPECT_EQ(y[0], 0);
}

// ---- whole folds ----

TEST(Folding, SimulationModeKeepsEveryLengthWhileCreasesFold) {
    auto m = plm::test::miura_ori(3, 3, 0);
    simulation_mode(*m);
    auto mean_crease_fold = [&] {
        double sum = 0;
        int n = 0;
        for (const Edge& e : m->edgelist)
            if (e.type == plm::edge_mountain || e.type == plm::edge_valley) sum += std::fabs(e.fold_angle), ++n;
        return sum / n;
    };
    ASSERT_EQ(mean_crease_fold(), 0);
    int steps = 0;
    while (mean_crease_fold() < pi / 2 && steps < 200) {
        actuate_main_creases(*m, 1);
        ASSERT_TRUE(app_step(*m));
        ++steps;
    }
    ASSERT_LT(steps, 200);
    converge(*m);
    EXPECT_LT(max_length_drift(*m), 1e-6);
    for (const Edge& e : m->edgelist) {
        if (e.type != plm::edge_mountain && e.type != plm::edge_valley) continue;
        // Every crease folded its own way, and by a good part of the way.
        EXPECT_GT(e.fold_angle * e.target_fold_angle, 0.2 * pi);
    }
}

TEST(Folding, DegreeFourVertexKeepsItsAnglesAndTheRigidFoldRelation) {
    auto m = plm::test::degree4_vertex(0.1);
    simulation_mode(*m);
    Vert* centre = vert_at(*m, 0);
    auto rho = [&](int k) { return half_edge(*m, 0, k)->fold_angle; };
    const double start = std::fabs(rho(2));
    for (int k = 0; k < 15; ++k) {
        actuate_main_creases(*m, 1);
        ASSERT_TRUE(app_step(*m));
    }
    converge(*m);
    EXPECT_GT(std::fabs(rho(2)), start + 0.5);
    const auto [sum, alt] = angle_sums(*centre);
    EXPECT_NEAR(sum, 2 * pi, 1e-6);
    EXPECT_NEAR(alt, 0, 1e-6);
    // Creases 1 and 3 (both mountains) fold alike; the collinear 2 and 4 fold
    // by equal and opposite angles.
    EXPECT_NEAR(rho(1), rho(3), 1e-5);
    EXPECT_NEAR(rho(2), -rho(4), 1e-5);
    EXPECT_LT(max_length_drift(*m), 1e-6);
}

TEST(Folding, MiuraOriFoldsRigidly) {
    auto m = plm::test::miura_ori(3, 3, 0.2);
    simulation_mode(*m, {Opt::planar});
    auto fold_of = [&](int a, int b) { return half_edge(*m, a, b)->fold_angle; };
    const int n = 3;
    const int v00 = plm::test::miura_index(n, 1, 1), v10 = plm::test::miura_index(n, 2, 1);
    const double start = std::fabs(fold_of(v00, v10));
    for (int k = 0; k < 10; ++k) {
        actuate_main_creases(*m, 1);
        ASSERT_TRUE(app_step(*m));
    }
    converge(*m);
    EXPECT_GT(std::fabs(fold_of(v00, v10)), start + 0.3);
    for (const Edge& e : m->edgelist) {
        if (e.type == plm::edge_flat) {
            EXPECT_LT(std::fabs(e.fold_angle), 1e-6);  // quads stay planar
        } else {
            EXPECT_NEAR(e.length, 1.0, 1e-6);  // sides a = b = 1
        }
    }
}

TEST(Folding, DesignModeMakesAPerturbedSheetDevelopableFlatFoldableAndPlanar) {
    // A flat 4 by 4 Miura-ori pattern (a 3 by 3 grid of degree-four
    // vertices) lifted onto a bowl, every vertex moved a little at random: no
    // condition holds at the start. The three families together are badly
    // conditioned (conjugate gradients, capped at the row count, remove a few
    // percent of the error per step and stall); the exact projection must
    // bring every row to rounding level in a bounded number of steps.
    plm::test::Sheet sheet = plm::test::miura_ori_sheet(4, 4, 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    for (Vec3& p : sheet.pos) p += Vec3(jitter(rng), jitter(rng), jitter(rng) + (p.x * p.x + p.y * p.y) / 10);
    auto m = plm::test::build_model(sheet);
    m->option.fill(false);
    for (int k : {Opt::develop, Opt::flat, Opt::planar}) m->option[k] = true;
    set_constraints(*m);
    m->solver.max_iteration = m->max_num_iteration;

    auto worst_row = [&] {
        double worst = 0;
        for (const plm::Constraint& c : m->constraintlist.front().equality) worst = std::max(worst, std::fabs(c.value));
        return worst;
    };
    const double start = worst_row();
    ASSERT_GT(start, 1e-3);
    int steps = 0;
    while (worst_row() > 1e-8 && steps < 40) {
        ASSERT_TRUE(app_step(*m));
        set_constraints(*m);
        ++steps;
    }
    EXPECT_LE(worst_row(), 1e-8) << "after " << steps << " steps, from " << start;
    // Independently of the rows: at every inner vertex the sectors between
    // creases (a flat diagonal splits a sector) add up to 2 pi (developable)
    // and alternately to 0 (Kawasaki), and every quad stays planar.
    for (const Vert& v : m->vertlist) {
        if (v.boundary) continue;
        std::vector<double> sectors{0};
        const Edge* first = v.edge.front();
        while (first->type == plm::edge_flat) first = first->pair->next;
        const Edge* o = first;
        do {
            const Edge* in = o->pair;  // head v
            sectors.back() += in->sector;
            o = in->next;
            if (o != first && o->type != plm::edge_flat) sectors.push_back(0);
        } while (o != first);
        ASSERT_EQ(sectors.size(), 4u);
        EXPECT_NEAR(sectors[0] + sectors[1] + sectors[2] + sectors[3], 2 * pi, 1e-8);
        EXPECT_NEAR(sectors[0] - sectors[1] + sectors[2] - sectors[3], 0, 1e-8);
    }
    for (const Edge& e : m->edgelist) {
        if (e.type == plm::edge_flat) {
            EXPECT_LT(std::fabs(e.fold_angle), 1e-8);
        }
    }
}
