// Workspace::step in each solver mode, the roll-back of a failed projection,
// the convergence time stamp and the motion frame.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <vector>

#include "app/workspace.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using Opt = ConstraintOptions;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;
using plm::test::WorkspaceRig;

namespace {

std::vector<Vec3> positions(const Model& m) {
    std::vector<Vec3> p;
    for (const Vert& v : m.vertlist) p.push_back(v.pos);
    return p;
}

double mark(const Model& m) { return m.vertlist.front().pos.z; }

int count_timestamps(const std::string& text) {
    static const std::regex stamp(R"(\d+H\d+M\d+\.\d+S\n)");
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), stamp),
                                          std::sregex_iterator()));
}

TEST(Step, RequiresACurrentModel) {
    WorkspaceRig rig;
    plm::test::ExpectAssert expect("poly_current != polyhedra.end()");
    rig.ws.step();
    EXPECT_TRUE(rig.ws.step_times.empty()) << "nothing else happens";
}

// Mode 3 on the unit square split along 0-2: forces move vertices as they
// are, each edge's spring counts once from its primary half.
TEST(Step, ExplicitMoveAppliesForcesAndPrimarySprings) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    Model& m = rig.add(*plm::test::flat_square_with_diagonal());
    ASSERT_FALSE(m.option[Opt::adaptive_mesh] || m.option[Opt::penalty] || m.option[Opt::approximate]);
    ws.solver_mode = SolverMode::constraint_off;
    const std::vector<Vec3> before = positions(m);

    const Vec3 s(0.125, -0.25, 0.5);
    Edge* primary = half_edge(m, 2, 0);  // head 0 < tail 2
    ASSERT_EQ(primary->primary_sign(), 1);
    primary->spring = s;
    primary->pair->spring = Vec3(7, 7, 7);  // never read
    vert_at(m, 1)->force = Vec3(1, 0, 0);
    m.step_residual = 0.5;
    const uint64_t geometry_revision = m.revision.geometry;

    ws.step();
    Model& after = *ws.poly_current;
    ASSERT_EQ(&after, &m);
    EXPECT_GT(after.revision.geometry, geometry_revision) << "views and solver rows must see the move";
    const std::vector<Vec3> p = positions(after);
    EXPECT_EQ(p[0], before[0] + s);
    EXPECT_EQ(p[1], before[1] + Vec3(1, 0, 0));
    EXPECT_EQ(p[2], before[2] - s);
    EXPECT_EQ(p[3], before[3]);
    EXPECT_EQ(after.step_residual, 0);
    EXPECT_EQ(after.prev_step_residual, 0.5);
    for (const Vert& v : after.vertlist) EXPECT_EQ(v.force, Vec3(0, 0, 0));
    for (const Edge& e : after.edgelist) {
        EXPECT_EQ(e.spring, Vec3(0, 0, 0));
        EXPECT_EQ(e.force, 0);
        EXPECT_EQ(e.fold_increment, 0);
    }
    // The geometry follows the new positions.
    const Edge* side = half_edge(after, 0, 1);
    EXPECT_NEAR(side->length, (p[1] - p[0]).abs(), 1e-12);
}

TEST(Step, ConvergenceStampPrintedOnceWhenTheResidualFalls) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    Model& m = rig.add(*plm::test::flat_square_with_diagonal());
    ws.solver_mode = SolverMode::constraint_off;
    m.step_residual = 1;
    test::CaptureMessages out;
    ws.step();
    EXPECT_EQ(count_timestamps(out.text), 1) << out.text;
    ws.step();
    EXPECT_EQ(count_timestamps(out.text), 1) << "stays below: no second stamp\n" << out.text;

    WorkspaceRig fresh;
    fresh.add(*plm::test::flat_square_with_diagonal());
    fresh.ws.solver_mode = SolverMode::constraint_off;
    test::CaptureMessages quiet;
    fresh.ws.step();
    EXPECT_EQ(count_timestamps(quiet.text), 0) << "a fresh model starts at 0";
}

TEST(Step, ModesOneAndTwoMoveNothing) {
    for (int mode : {1, 2}) {
        WorkspaceRig rig;
        Workspace& ws = rig.ws;
        Model& m = rig.add(*plm::test::folded_square(0.7));
        ws.solver_mode = mode;
        vert_at(m, 3)->force = Vec3(0, 0, 1);
        m.solver.residual_norm2 = 0.25;
        m.step_residual = 0.5;
        const std::vector<Vec3> before = positions(m);
        bool called = false;
        ws.solver_step_hook = [&](Model&) { return called = true; };
        ws.step();
        EXPECT_FALSE(called);
        EXPECT_EQ(positions(*ws.poly_current), before);
        EXPECT_EQ(ws.poly_current->step_residual, 0.25);
        EXPECT_EQ(ws.poly_current->prev_step_residual, 0.5);
        EXPECT_EQ(vert_at(*ws.poly_current, 3)->force, Vec3(0, 0, 0));
    }
}

// The projection step of mode 0 moves the dragged vertex and keeps every
// edge length (simulation mode, lengths held).
TEST(Step, ProjectionKeepsEdgeLengths) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    rig.add(*plm::test::folded_square(1.0));
    ws.apply_startup_settings();
    ws.enter_simulation();
    const Vec3 start = vert_at(rig.current(), 3)->pos;
    for (int k = 0; k < 10; ++k) {
        vert_at(*ws.poly_current, 3)->force = Vec3(0, 0, 0.02);
        ws.step();
    }
    // Then without a drag until the lengths hold again.
    for (int k = 0; k < 100 && ws.poly_current->step_residual > 1e-24; ++k) ws.step();
    Model& m = *ws.poly_current;
    EXPECT_GT((vert_at(m, 3)->pos - start).abs(), 0.05);
    for (const Edge& e : m.edgelist) EXPECT_NEAR(e.length, e.rest_length, 1e-9 * e.rest_length);
    EXPECT_LT(m.step_residual, 1e-20);
    EXPECT_EQ(ws.polyhedra.size(), 1u);
}

// An explicit move between projection steps: the next projection sees the
// moved positions and pulls the stretched edge back to its rest length.
TEST(Step, ProjectionAfterAnExplicitMoveSeesTheNewPositions) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    rig.add(*plm::test::folded_square(1.0));
    ws.apply_startup_settings();
    ws.enter_simulation();
    vert_at(*ws.poly_current, 3)->force = Vec3(0, 0, 0.01);
    ws.step();  // a projection with a write-back: its rows stand for these positions

    ws.solver_mode = SolverMode::constraint_off;
    vert_at(*ws.poly_current, 1)->force = Vec3(0.2, 0, 0);
    ws.step();
    const Edge* stretched = half_edge(*ws.poly_current, 0, 1);
    ASSERT_GT(stretched->length, 1.1);

    ws.solver_mode = SolverMode::constraint_on;
    ws.step();  // mode 3 left the residual at 0
    for (int k = 0; k < 100 && ws.poly_current->step_residual > 1e-24; ++k) ws.step();
    for (const Edge& e : ws.poly_current->edgelist) EXPECT_NEAR(e.length, e.rest_length, 1e-9 * e.rest_length);
}

// Whoever calls step gets the model's limiter and iteration cap in the
// solver, Ctrl's cap included, without polling first.
TEST(Step, CopiesLimiterAndIterationCapIntoTheSolver) {
    WorkspaceRig rig;
    Workspace& ws = rig.ws;
    Model& m = rig.add(*plm::test::flat_square_with_diagonal());
    ws.solver_mode = SolverMode::constraint_on;
    m.option[Opt::step_limiter] = true;
    m.max_num_iteration = 321;
    m.solver.limit_step = false;
    m.solver.max_iteration = 7;
    int seen_cap = -1;
    bool seen_limit = false;
    ws.solver_step_hook = [&](Model& s) {
        seen_cap = s.solver.max_iteration;
        seen_limit = s.solver.limit_step;
        return true;
    };
    ws.step();
    EXPECT_EQ(seen_cap, 321);
    EXPECT_TRUE(seen_limit);

    rig.keys->ctrl = true;
    ws.poll_keys();
    ws.poly_current->solver.max_iteration = 7;
    ws.step();
    EXPECT_EQ(seen_cap, 1);
}

// A failed projection: the failed snapshot goes, and work goes on in an
// earlier one, never in the first itself.
struct RollbackCase {
    int snapshots;                // history [0 .. n-1], current the last
    std::vector<double> after;    // marks of the history afterwards
    int current;                  // index of the current snapshot afterwards
    bool first_copied;            // the current one is a fresh copy of the first
};

TEST(Step, FailedProjectionRollsTheHistoryBack) {
    const std::vector<RollbackCase> cases = {
        {1, {0}, 0, false},
        {2, {0}, 0, false},
        {3, {0, 0, 1}, 1, true},
        {4, {0, 1, 2}, 1, false},
    };
    for (const RollbackCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.snapshots << " snapshots");
        WorkspaceRig rig;
        Workspace& ws = rig.ws;
        const auto base = plm::test::folded_square(0.5);
        std::vector<const Model*> original;
        for (int k = 0; k < c.snapshots; ++k) {
            Model& m = rig.add(*base);
            m.vertlist.front().pos.z = k;
            m.step_residual = 0.5 + k;
            m.prev_step_residual = 0.5 + k;
            m.option[Opt::develop] = k % 2 == 1;  // which switches come back
            original.push_back(&m);
        }
        const std::vector<Vec3> first_positions = positions(ws.polyhedra.front());
        ws.solver_mode = SolverMode::constraint_on;
        // The failed step has moved things before it gave up.
        ws.solver_step_hook = [](Model& m) {
            for (Vert& v : m.vertlist) v.pos.x += 100;
            return false;
        };
        ws.step();

        std::vector<double> got;
        for (const Model& m : ws.polyhedra) got.push_back(mark(m));
        EXPECT_EQ(got, c.after);
        ASSERT_EQ(rig.index_of_current(), c.current);
        Model& now = *ws.poly_current;
        EXPECT_EQ(&ws.polyhedra.front(), original.front()) << "the first snapshot is never replaced";
        if (c.snapshots > 1) {
            EXPECT_EQ(positions(ws.polyhedra.front()), first_positions) << "first untouched";
        }
        if (c.first_copied) {
            EXPECT_NE(&now, original.front());
            EXPECT_EQ(positions(now), first_positions);
        } else if (c.snapshots > 1) {
            EXPECT_EQ(&now, original[c.current]);
        }
        const int source = c.first_copied ? 0 : c.current;
        EXPECT_EQ(now.step_residual, 0.5 + source) << "the residuals stay those of the snapshot";
        EXPECT_EQ(ws.constraint[Opt::develop], source % 2 == 1) << "switches from the snapshot";
        EXPECT_EQ(now.solver.model, &now);
        for (const Model& m : ws.polyhedra) plm::test::expect_all_pointers_owned(m);
        // The model left current is steppable.
        ws.solver_step_hook = nullptr;
        ws.solver_mode = SolverMode::constraint_off;
        ws.step();
    }
}

TEST(ShiftFrame, MovesTheFrameAndPrintsItAsAnInt) {
    WorkspaceRig rig;
    rig.add(*plm::test::flat_square_with_diagonal());
    test::CaptureMessages out;
    rig.ws.shift_frame(-1);
    rig.ws.shift_frame(-1);
    rig.ws.shift_frame(3);
    EXPECT_EQ(out.text, "-1 -2 1 ");
    EXPECT_EQ(rig.current().current_frame, 1);
}

}  // namespace
