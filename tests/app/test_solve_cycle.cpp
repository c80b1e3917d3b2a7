// One working cycle of the idle loop and the key timer, headless: the
// geometry and the 2D layouts are refreshed at most once per cycle, only when
// something they read changed, and the layouts only while something shows or
// reads them; none of it changes where the sheet goes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/idle_loop.h"
#include "app/workspace.h"
#include "model/geometry.h"
#include "model/parts.h"
#include "model/tool_edits.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using Opt = ConstraintOptions;
using plm::test::WorkspaceRig;

namespace {

constexpr int cells = 4;
constexpr double fold = 0.4;

HeldKeys space() {
    HeldKeys k;
    k.space = true;
    return k;
}

// A Miura-ori sheet as the only model, in the start-up settings (simulation
// mode, projection solver), folded by the held Space key as the frame does it.
struct CycleRig {
    WorkspaceRig rig;
    KeyTimer timer;
    ModelGate gate;

    explicit CycleRig(const std::vector<Opt::Index>& on = {}, bool design = false) {
        rig.add(*test::miura_ori(cells, cells, fold));
        Workspace& w = rig.ws;
        w.apply_startup_settings();
        for (Opt::Index i : on) w.constraint[i] = true;
        if (design) w.constraint[Opt::lock_lengths] = false;
        w.apply_constraints();
        timer.tick_count = 1;
    }
    Workspace& ws() { return rig.ws; }
    Model& m() { return *rig.ws.poly_current; }

    // A working key tick with Space held; the refreshes and steps it took.
    CycleWork tick() {
        const CycleWork before = ws().work;
        if (timer.tick_count % 8 == 0) ++timer.tick_count;
        timer.tick(ws(), gate, space(), true);
        return since(before);
    }
    // One working idle cycle.
    CycleWork idle(bool layout_shown) {
        const CycleWork before = ws().work;
        EXPECT_TRUE(run_cycle(ws(), gate, layout_shown));
        return since(before);
    }
    CycleWork since(const CycleWork& before) const {
        const CycleWork& now = rig.ws.work;
        return {now.geometry - before.geometry, now.layout - before.layout, now.steps - before.steps, 0, 0, 0};
    }
};

// Bits of every position and of every crease-pattern corner.
std::vector<uint64_t> bits(const Model& m, bool layout) {
    std::vector<uint64_t> out;
    auto put = [&out](double x) {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        out.push_back(b);
    };
    for (const Vert& v : m.vertlist)
        for (int i = 0; i < 3; ++i) put(v.pos(i));
    if (layout)
        for (const Edge& e : m.edgelist) {
            put(e.p2d.x);
            put(e.p2d.y);
            put(e.p2d_flat.x);
            put(e.p2d_flat.y);
        }
    return out;
}

// Held Space over many cycles: each key tick and each idle cycle takes each
// refresh at most once. Once folding, the step's own write-back leaves the
// geometry current, so only a new unfolding makes it refresh again; the
// layouts are made once per cycle while shown, never while hidden.
TEST(SolveCycle, EachRefreshAtMostOncePerCycle) {
    for (bool shown : {false, true}) {
        CycleRig r;
        for (int k = 0; k < 12; ++k) {
            const CycleWork t = r.tick();
            const CycleWork c = r.idle(shown);
            SCOPED_TRACE("shown " + std::to_string(shown) + ", cycle " + std::to_string(k));
            EXPECT_EQ(t.steps, 1u);
            EXPECT_EQ(c.steps, 1u);
            EXPECT_LE(t.geometry, 1u);
            EXPECT_LE(c.geometry, 1u);
            EXPECT_EQ(t.layout, 0u) << "the key timer shows nothing";
            EXPECT_EQ(c.layout, shown ? 1u : 0u);
            // The steps leave the geometry current; an unfolding moves the
            // crease-pattern coordinates, which the geometry reads.
            if (k > 0) {
                EXPECT_EQ(t.geometry + c.geometry, shown ? 1u : 0u);
            }
        }
    }
}

// An edit between cycles (a crease turned mountain, the model replaced by
// an undo) moves what the geometry reads: the next cycle refreshes it once,
// the one after does not.
TEST(SolveCycle, AnEditBetweenCyclesIsRefreshedOnce) {
    CycleRig r;
    r.tick();
    r.idle(false);
    for (Edge& e : r.m().edgelist)
        if (e.face && e.pair && e.pair->face && e.type == edge_valley) {
            r.m().selected_edges.push_back(&e);
            break;
        }
    ASSERT_EQ(r.m().selected_edges.size(), 1u);
    ASSERT_TRUE(assign_crease_type(r.m(), edge_mountain));
    EXPECT_EQ(r.idle(false).geometry, 1u);
    EXPECT_EQ(r.idle(false).geometry, 0u);
    r.ws().undo();
    EXPECT_EQ(r.idle(false).geometry, 1u);
    EXPECT_EQ(r.idle(false).geometry, 0u);
}

// The same folds with every refresh the loop used to take (geometry and
// layouts before the step and again after it) and with the refreshes the
// revisions call for: the same bits, whatever shows the layouts.
TEST(SolveCycle, SkippedRefreshesChangeNoResult) {
    struct Case {
        const char* name;
        std::vector<Opt::Index> on;
        bool design;
        bool shown;
    };
    const Case cases[] = {
        {"simulation, hidden", {}, false, false},
        {"simulation, shown", {Opt::develop}, false, true},
        {"design, flat and develop shown", {Opt::develop, Opt::flat}, true, true},
        {"design, hidden", {Opt::develop, Opt::flat}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CaptureMessages quiet;
        CycleRig every(c.on, c.design);
        CycleRig lean(c.on, c.design);
        for (int k = 0; k < 10; ++k) {
            for (CycleRig* r : {&every, &lean}) r->tick();
            update_all(every.m());
            update_2d(every.m());
            every.ws().step();
            update_all(every.m());
            update_2d(every.m());
            lean.idle(c.shown);
            ASSERT_EQ(bits(lean.m(), false), bits(every.m(), false)) << "cycle " << k;
        }
        lean.ws().refresh_layout();
        EXPECT_EQ(bits(lean.m(), true), bits(every.m(), true)) << "the layouts, once asked for";
    }
}

// develop_robust makes the crease-pattern coordinates unknowns that start
// where the unfolding puts them. Switched on after folding with the layouts
// hidden, they start from the unfolding of the sheet as it is (as a fresh
// layout of a copy gives them), their lengths follow them, and the sheet goes
// where it goes with the layouts shown all along.
TEST(SolveCycle, RobustStartsFromTheLayoutOfTheSheetAsItIs) {
    test::CaptureMessages quiet;
    CycleRig hidden({}, true);
    CycleRig shown({}, true);
    for (int k = 0; k < 10; ++k) {
        if (k == 5) {
            Model fresh = hidden.m();
            update_2d(fresh);
            for (CycleRig* r : {&hidden, &shown}) {
                r->ws().constraint[Opt::develop_robust] = true;
                r->ws().apply_constraints();
            }
            auto v = fresh.vertlist.begin();
            for (const Vert& x : hidden.m().vertlist) {
                EXPECT_EQ(x.xy.x, v->xy.x);
                EXPECT_EQ(x.xy.y, v->xy.y);
                ++v;
            }
            for (CycleRig* r : {&hidden, &shown})
                for (const Edge& e : r->m().edgelist) {
                    const Vert& h = *e.vert;
                    const Vert& t = *e.pair->vert;
                    EXPECT_EQ(e.length2d, (vector2dT(t.xy.x, t.xy.y) - vector2dT(h.xy.x, h.xy.y)).abs());
                }
        }
        for (CycleRig* r : {&hidden, &shown}) r->tick();
        hidden.idle(false);
        shown.idle(true);
        ASSERT_EQ(bits(hidden.m(), false), bits(shown.m(), false)) << "cycle " << k;
    }
}

}  // namespace
