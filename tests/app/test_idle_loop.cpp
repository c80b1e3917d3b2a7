// The idle counter, the gate on the model the loop may step, and the key
// timer's decisions as functions of held keys, focus and ticks, on a
// Workspace without windows. The projection step is replaced by a hook that
// records what the tick prepared for it.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/idle_loop.h"
#include "app/workspace.h"
#include "core/constants.h"
#include "model/geometry.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::Vec3;
using plm::test::WorkspaceRig;

namespace {

constexpr double fold = 1.0;  // fold angle of the square's valley diagonal

// The one edge between two facets: the square's diagonal.
template <class M>
auto& diagonal(M& m) {
    for (auto& e : m.edgelist)
        if (e.face && e.pair && e.pair->face) return e;
    throw std::logic_error("no interior edge");
}

struct StepSeen {
    double fold_increment;  // on the diagonal
    std::size_t history;    // snapshots in the Workspace
    std::vector<Vec3> forces;
    std::vector<double> edge_forces;
};

// A folded square in the Workspace, stepped by a recording hook that moves nothing.
struct TimerRig {
    WorkspaceRig rig;
    KeyTimer timer;
    ModelGate gate;
    std::vector<StepSeen> steps;

    explicit TimerRig(int diagonal_type = edge_valley) {
        rig.add(*plm::test::folded_square(fold, diagonal_type));
        rig.ws.solver_mode = SolverMode::constraint_on;
        rig.ws.solver_step_hook = [this](Model& m) {
            StepSeen s{diagonal(m).fold_increment, rig.ws.polyhedra.size(), {}, {}};
            for (const Vert& v : m.vertlist) s.forces.push_back(v.force);
            for (const Edge& e : m.edgelist) s.edge_forces.push_back(e.force);
            steps.push_back(s);
            return true;
        };
        timer.tick_count = 1;  // the next tick is a working one
    }
    Workspace& ws() { return rig.ws; }
    bool tick(const HeldKeys& keys, bool focus = true) { return timer.tick(rig.ws, gate, keys, focus); }
};

HeldKeys keys_of(const std::string& names) {
    HeldKeys k;
    for (char c : names) {
        switch (c) {
            case ' ': k.space = true; break;
            case 'R': k.enter = true; break;
            case '<': k.backspace = true; break;
            case 'B': k.b = true; break;
            case 'N': k.n = true; break;
            case 'S': k.shift = true; break;
            case 'U': k.up = true; break;
            case 'D': k.down = true; break;
        }
    }
    return k;
}

TEST(IdleCounter, ThreeOfEveryFourEventsWork) {
    IdleCounter idle;
    std::vector<int> working;
    for (int n = 0; n < 12; ++n)
        if (idle.next()) working.push_back(n);
    EXPECT_EQ(working, (std::vector<int>{1, 2, 3, 5, 6, 7, 9, 10, 11}));
}

// The resting event asks for the next one at once while a model is being
// stepped, and lets the loop wait when there was nothing to step.
TEST(IdleCounter, RestingEventWaitsOnlyWhenNothingIsStepped) {
    for (bool stepping : {false, true}) {
        IdleCounter idle;
        std::vector<int> more;
        for (int n = 0; n < 8; ++n) {
            const bool works = idle.next();
            if (works) idle.stepped = stepping;
            if (idle.more(works)) more.push_back(n);
        }
        EXPECT_EQ(more, stepping ? (std::vector<int>{1, 2, 3, 4, 5, 6, 7}) : (std::vector<int>{1, 2, 3, 5, 6, 7}));
    }
}

// One working tick from rest: how many steps, snapshots, and the factor after it.
TEST(KeyTimer, WhatEachKeyDoesOnOneTick) {
    struct Case {
        const char* keys;  // see keys_of
        bool focus;
        std::size_t steps, snapshots;
        double acceleration;
    };
    const Case cases[] = {
        {"", true, 0, 0, 1.0},      {" ", false, 0, 0, 1.0},   {" ", true, 1, 1, 1.25},
        {"R", true, 1, 1, 1.25},    {"B", true, 1, 1, 1.25},   {"<", true, 1, 1, 1.25},
        {"N", true, 1, 0, 1.25},    {"D", true, 1, 0, 1.0},    {"U", true, 1, 0, 1.0},
        {"S", true, 0, 0, 1.0},     {" B", true, 2, 1, 1.5},   {" NDU", true, 4, 1, 1.5},
        {"BN", false, 0, 0, 1.0},
    };
    for (const Case& c : cases) {
        TimerRig t;
        EXPECT_TRUE(t.tick(keys_of(c.keys), c.focus));
        EXPECT_EQ(t.steps.size(), c.steps) << "keys '" << c.keys << "'";
        EXPECT_EQ(t.ws().polyhedra.size(), 1 + c.snapshots) << "keys '" << c.keys << "'";
        EXPECT_EQ(t.timer.key_acceleration, c.acceleration) << "keys '" << c.keys << "'";
    }
}

// Held Space over ticks 0..9: ticks 0 and 8 rest (without resetting the
// factor), the other eight actuate with 0.125 * (1 + 0.25 k); one snapshot
// for the whole press. A second press starts over.
TEST(KeyTimer, HeldSpaceAcceleratesAndIsOneUndoStep) {
    TimerRig t;
    t.timer.tick_count = 0;
    const HeldKeys space = keys_of(" ");
    std::vector<bool> worked;
    for (int n = 0; n < 10; ++n) worked.push_back(t.tick(space));
    EXPECT_EQ(worked, (std::vector<bool>{false, true, true, true, true, true, true, true, false, true}));
    ASSERT_EQ(t.steps.size(), 8u);
    const double gap = 0.1 * (pi - fold);  // fold increment per unit factor
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(t.steps[k].fold_increment / gap, 0.125 * (1 + 0.25 * k), 1e-12) << "tick " << k;
        EXPECT_EQ(t.steps[k].history, 2u) << "one snapshot, on the first acting tick";
    }

    t.tick({});  // released
    EXPECT_EQ(t.timer.key_acceleration, 1.0);
    t.tick(space);
    ASSERT_EQ(t.steps.size(), 9u);
    EXPECT_NEAR(t.steps.back().fold_increment / gap, 0.125, 1e-12);
    EXPECT_EQ(t.steps.back().history, 3u) << "the new press is its own undo step";
}

// Switching from fold to unfold without letting go continues the press.
TEST(KeyTimer, FoldThenUnfoldWithoutReleaseIsOnePress) {
    TimerRig t;
    t.tick(keys_of(" "));
    t.tick(keys_of("B"));
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_EQ(t.ws().polyhedra.size(), 2u);
    EXPECT_EQ(t.timer.key_acceleration, 1.5);
    // Unfold pulls main creases back to flat by a fixed tenth, whatever the factor.
    EXPECT_NEAR(t.steps[1].fold_increment, 0.1 * (0 - fold), 1e-12);
}

// Shift+Space smooths: every vertex pulled toward its neighbours by
// 0.01 * 0.125 of the sum of its edge vectors; no crease is actuated.
TEST(KeyTimer, ShiftSpaceSmoothsInsteadOfFolding) {
    TimerRig t;
    const Model before = t.rig.current();
    t.tick(keys_of(" S"));
    ASSERT_EQ(t.steps.size(), 1u);
    EXPECT_EQ(t.steps[0].fold_increment, 0);
    std::size_t i = 0;
    for (const Vert& v : before.vertlist) {
        Vec3 sum(0, 0, 0);
        for (const Edge* o : v.edge) sum += o->vert->pos - v.pos;
        const Vec3 expected = sum * (0.01 * 0.125);
        EXPECT_NEAR((t.steps[0].forces[i] - expected).abs(), 0, 1e-15) << "vertex " << i;
        ++i;
    }
}

// Tensegrity drawing turns the fold keys into tension: bars (mountain,
// supplementary valley) at least a small push, cables (valley,
// supplementary mountain) at least a small pull; unfold takes tension away.
TEST(KeyTimer, TensegrityFoldAndUnfoldChangeEdgeForces) {
    struct Case {
        int type;
        double density;
        double fold_force;    // per half-edge, e = 0.0125
        double unfold_force;  // after the fold tick, e = 0.0125 * 1.25
    };
    const double e = 0.0125, e2 = 0.0125 * 1.25;
    const Case cases[] = {
        {edge_valley, 2.0, -0.0001 * e, -e2 * 2.0},      {edge_valley, -2.0, -2.0 * e, e2 * 2.0},
        {edge_supp_mountain, -1.0, -e, e2},              {edge_mountain, 2.0, 2.0 * e, -e2 * 2.0},
        {edge_mountain, -2.0, 0.0001 * e, e2 * 2.0},     {edge_supp_valley, 1.0, e, -e2},
        {edge_flat, 3.0, 0.0, -e2 * 3.0},
    };
    for (const Case& c : cases) {
        TimerRig t(c.type);
        t.ws().draw_tensegrity = true;
        for (Edge& h : t.rig.current().edgelist) h.force_density = 0;
        Edge& d = diagonal(t.rig.current());
        d.force_density = d.pair->force_density = c.density;
        t.tick(keys_of(" "));
        t.tick(keys_of("B"));
        ASSERT_EQ(t.steps.size(), 2u);
        const Model& m = *t.ws().poly_current;
        std::size_t i = 0;
        for (const Edge& h : m.edgelist) {
            const bool crease = h.face && h.pair && h.pair->face;
            EXPECT_NEAR(t.steps[0].edge_forces[i], crease ? c.fold_force : 0.0, 1e-15)
                << "type " << c.type << " density " << c.density;
            EXPECT_NEAR(t.steps[1].edge_forces[i], crease ? c.unfold_force : 0.0, 1e-15)
                << "type " << c.type << " density " << c.density;
            ++i;
        }
        EXPECT_EQ(t.steps[0].fold_increment, 0) << "no crease actuation";
    }
}

// N with the C library's own rand: each tick ends, and every vertex's nudge
// lies inside the ball of radius 0.01 h times the factor.
TEST(KeyTimer, NudgeEndsWithTheLibraryRandAndStaysInTheBall) {
    TimerRig t;
    const double h = get_harmonic_mean_length(t.rig.current());
    for (int k = 0; k < 5; ++k) t.tick(keys_of("N"));
    ASSERT_EQ(t.steps.size(), 5u);
    bool moved = false;
    for (std::size_t k = 0; k < t.steps.size(); ++k) {
        const double s = 0.01 * h * (1 + 0.25 * k);
        for (const Vec3& f : t.steps[k].forces) {
            EXPECT_LT(f.abs(), s) << "tick " << k;
            moved = moved || f.abs() > 0;
        }
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(t.ws().polyhedra.size(), 1u) << "a nudge takes no snapshot";
}

// A source that never lands in the ball (always the corner) must not hang
// the tick; the nudge then leaves the vertex alone.
TEST(KeyTimer, NudgeGivesUpOnASourceThatNeverLandsInTheBall) {
    TimerRig t;
    t.timer.random15 = [] { return 0; };
    t.tick(keys_of("N"));
    ASSERT_EQ(t.steps.size(), 1u);
    for (const Vec3& f : t.steps[0].forces) EXPECT_EQ(f, Vec3(0, 0, 0));
}

// Down pushes every vertex down by a tenth of the mean edge, Up lifts it.
TEST(KeyTimer, ArrowsPushEveryVertexVertically) {
    for (const auto& [keys, sign] : {std::pair{"D", -1.0}, std::pair{"U", 1.0}}) {
        TimerRig t;
        const double h = get_harmonic_mean_length(t.rig.current());
        t.tick(keys_of(keys));
        ASSERT_EQ(t.steps.size(), 1u);
        for (const Vec3& f : t.steps[0].forces) EXPECT_NEAR((f - Vec3(0, 0, sign * 0.1 * h)).abs(), 0, 1e-15);
    }
}

TEST(KeyTimer, WithoutAModelOnlyCounts) {
    WorkspaceRig rig;
    KeyTimer timer;
    ModelGate gate;
    timer.key_acceleration = 1.5;
    EXPECT_FALSE(timer.tick(rig.ws, gate, keys_of(" "), true));
    EXPECT_TRUE(timer.tick(rig.ws, gate, keys_of(" "), true));
    EXPECT_EQ(timer.tick_count, 2);
    EXPECT_EQ(timer.key_acceleration, 1.5) << "stops before the reset";
}

// A model that fails its check is not actuated or stepped; the check runs
// once for as long as the model stays as it is.
TEST(ModelGate, BrokenModelIsLeftAloneAndReportedOnce) {
    TimerRig t;
    Model& m = t.rig.current();
    Edge& d = diagonal(m);
    d.pair->pair = nullptr;
    d.pair = nullptr;
    test::CaptureMessages quiet;
    test::ExpectAssert broken("pair");
    for (int k = 0; k < 5; ++k) t.tick(keys_of(" N"));
    EXPECT_TRUE(t.steps.empty());
    EXPECT_EQ(t.ws().polyhedra.size(), 1u);
    const int reports = broken.hits();
    EXPECT_GT(reports, 0);
    EXPECT_EQ(t.gate.workable(t.ws()), nullptr);
    EXPECT_EQ(broken.hits(), reports) << "checked again although nothing changed";
}

TEST(ModelGate, ChecksAgainAfterTheModelChanged) {
    TimerRig t;
    ASSERT_NE(t.gate.workable(t.ws()), nullptr);
    t.ws().push_snapshot();
    EXPECT_EQ(t.gate.workable(t.ws()), &*t.ws().poly_current);
    t.rig.add(Model());
    EXPECT_EQ(t.gate.workable(t.ws()), nullptr) << "a model without vertices is not stepped";
}

}  // namespace
