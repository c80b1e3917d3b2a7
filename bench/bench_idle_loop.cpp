// Frames per second of the main window's working idle cycle (geometry, one
// solve step, status line, title, redraw of the shown views) on Miura-ori
// sheets of about 1k and 10k vertices in the simulation-mode start-up state,
// with only the folded view shown (1280 by 720 window). The sheets are split
// along the diagonals the mesh adaptation keeps, and one untimed cycle runs
// first (for "folding" a fold cycle, whose step makes the fold actuation's
// matrix afresh; its time is the counter first_fold_ms): the rate is that of
// a sheet being worked on, not of its first step.
// "folding" actuates the creases before each cycle as a held fold key does;
// "resting" steps a sheet nobody moves.
//
// BM_IdleCycle calls the cycle directly; BM_EventLoop runs the window's own
// event loop with its key timer and idle handler, the fold key held
// ("folding") or not ("resting"), so that it also shows what the loop waits.
// Both end with a table of where a cycle goes: geometry refresh, 2D layouts,
// solver steps (those of the key timer too), status line and title, redraw,
// and the rest (in the event loop: the waits and the loop itself), in ms per
// idle cycle, fastest run of the repetitions.
//
// "redraw" is the drawing of the views alone; "mouse" one pointer motion over
// the folded view (its numbering check, tool and camera steps and one
// redraw), "numbering every event" the same with the model numbered at each
// event, as the handler did before it kept track of the connectivity it
// numbered. Needs a display: run under xvfb-run (software GL there).

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/init.h>
#include <wx/log.h>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <tuple>

#include "app/kestrane_app.h"
#include "app/main_frame.h"
#include "app/workspace.h"
#include "app/wx_key_state.h"
#include "bench/miura_sheet.h"
#include "core/messages.h"
#include "core/startup_environment.h"
#include "model/forces.h"
#include "view/gl_canvas.h"

using namespace plm;

namespace {

KestraneApp* g_app = nullptr;

void settle() {
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The sheet as the current model, centred in the views.
Model& load_sheet(int cells) {
    Workspace& ws = g_app->workspace;
    ws.polyhedra.clear();
    ws.polyhedra.emplace_back(*bench::miura_short_diagonals(cells, cells, 0.3));
    ws.poly_current = std::prev(ws.polyhedra.end());
    ws.poly_current->solver.set_model(&*ws.poly_current);
    // Another model may now live where the last one did.
    ws.forget_refreshes();
    ws.apply_constraints();
    g_app->frame->refresh_views(1.0);
    g_app->frame->update_status();
    return *ws.poly_current;
}

// The first fold step of a sheet makes the fold actuation's matrix afresh
// (as the first step of any sheet makes its rows and analysis): it runs
// untimed before a folding run, and its time is given apart, in ms.
double first_fold_cycle(bool folding) {
    if (!folding) return 0;
    const auto t0 = std::chrono::steady_clock::now();
    actuate_main_creases(*g_app->workspace.poly_current, 0.125);
    g_app->frame->update_status();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Where the idle cycles of one run went, in seconds, and how many there were.
struct Split {
    double wall = 0, geometry = 0, layout = 0, step = 0, status = 0, redraw = 0;
    uint64_t cycles = 0, steps = 0;

    static Split now(double wall) {
        const CycleWork& w = g_app->workspace.work;
        const MainFrame::DrawWork& d = g_app->frame->draw_work;
        return {wall, w.geometry_s, w.layout_s, w.step_s, d.status_s, d.redraw_s, d.cycles, w.steps};
    }
    Split operator-(const Split& o) const {
        return {wall - o.wall,     geometry - o.geometry, layout - o.layout, step - o.step,
                status - o.status, redraw - o.redraw,     cycles - o.cycles, steps - o.steps};
    }
    double rest() const { return wall - geometry - layout - step - status - redraw; }
};

// Fastest run of each (driver, vertices, label).
std::map<std::tuple<std::string, int64_t, std::string>, Split> g_splits;

void report(benchmark::State& state, const char* driver, int64_t vertices, const char* label, const Split& s) {
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["cycles_per_s"] = s.wall > 0 ? s.cycles / s.wall : 0;
    state.counters["steps_per_s"] = s.wall > 0 ? s.steps / s.wall : 0;
    state.SetLabel(label);
    const auto key = std::make_tuple(std::string(driver), vertices, std::string(label));
    auto it = g_splits.find(key);
    const auto rate = [](const Split& x) { return x.wall > 0 ? x.cycles / x.wall : 0; };
    if (it == g_splits.end() || rate(s) > rate(it->second)) g_splits[key] = s;
}

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_IdleCycle(benchmark::State& state) {
    const bool folding = state.range(1) != 0;
    Model& loaded = load_sheet(static_cast<int>(state.range(0)));
    const auto vertices = static_cast<int64_t>(loaded.vertlist.size());
    MainFrame& frame = *g_app->frame;
    Workspace& ws = g_app->workspace;
    const double first_fold = first_fold_cycle(folding);
    const Split start = Split::now(seconds());
    for (auto _ : state) {
        if (folding) actuate_main_creases(*ws.poly_current, 0.125);
        frame.update_status();
    }
    report(state, "direct", vertices, folding ? "folding" : "resting", Split::now(seconds()) - start);
    if (folding) state.counters["first_fold_ms"] = first_fold;
    state.counters["solve_fps"] = ws.fps;  // the title's rate: solve steps over the last 32
}

// The window's own loop for a number of idle cycles, the key timer running
// and the fold key held or not.
void BM_EventLoop(benchmark::State& state) {
    const bool folding = state.range(1) != 0;
    const auto cycles = static_cast<uint64_t>(state.range(2));
    Model& loaded = load_sheet(static_cast<int>(state.range(0)));
    const auto vertices = static_cast<int64_t>(loaded.vertlist.size());
    MainFrame& frame = *g_app->frame;
    HeldKeys keys;
    keys.space = folding;
    frame.read_keys = [keys] { return keys; };
    frame.folded_has_focus = [] { return true; };
    const double first_fold = first_fold_cycle(folding);
    Split total;
    for (auto _ : state) {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        const uint64_t end = frame.draw_work.cycles + cycles;
        // Bound after the frame's handler, so called before it: it only
        // watches the count and lets the event go on.
        auto watch = [&](wxIdleEvent& event) {
            if (frame.draw_work.cycles >= end) loop.Exit();
            event.Skip();
        };
        frame.Bind(wxEVT_IDLE, watch);
        const Split start = Split::now(seconds());
        frame.key_timer.Start(50);
        frame.wake_timer.Start(500);
        loop.Run();
        frame.key_timer.Stop();
        frame.wake_timer.Stop();
        const Split run = Split::now(seconds()) - start;
        frame.Unbind(wxEVT_IDLE, watch);
        state.SetIterationTime(run.wall);
        total = total.wall > 0 ? Split{total.wall + run.wall, total.geometry + run.geometry, total.layout + run.layout,
                                       total.step + run.step, total.status + run.status, total.redraw + run.redraw,
                                       total.cycles + run.cycles, total.steps + run.steps}
                               : run;
    }
    frame.read_keys = read_held_keys;
    report(state, "event loop", vertices, folding ? "folding" : "resting", total);
    if (folding) state.counters["first_fold_ms"] = first_fold;
}

void BM_Redraw(benchmark::State& state) {
    const Model& loaded = load_sheet(static_cast<int>(state.range(0)));
    state.counters["vertices"] = static_cast<double>(loaded.vertlist.size());
    for (auto _ : state) g_app->frame->repaint_views();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MouseMove(benchmark::State& state) {
    const Model& loaded = load_sheet(static_cast<int>(state.range(0)));
    const bool renumber = state.range(1) != 0;
    state.counters["vertices"] = static_cast<double>(loaded.vertlist.size());
    pliGLCanvas& canvas = *g_app->frame->canvas_folded;
    int step = 0;
    for (auto _ : state) {
        if (renumber) canvas.numbering.forget();
        wxMouseEvent e(wxEVT_MOTION);
        e.SetEventObject(&canvas);
        e.m_x = 200 + step % 400;
        e.m_y = 300;
        ++step;
        canvas.HandleWindowEvent(e);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(renumber ? "numbering every event" : "mouse");
}

// Cells per side for 1024 and 10000 vertices; fixed cycle counts, so every
// run folds the same sheets the same way. Rates per second of wall time: the
// solver's threads and the GL driver work beside the measuring thread.
BENCHMARK(BM_IdleCycle)->Args({31, 1})->Args({31, 0})->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCycle)->Args({99, 1})->Args({99, 0})->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
// Idle cycles per run: about a second of work each.
BENCHMARK(BM_EventLoop)
    ->Args({31, 1, 100})
    ->Args({31, 0, 100})
    ->Args({99, 1, 20})
    ->Args({99, 0, 20})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)->Arg(31)->Arg(99)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMove)
    ->Args({31, 0})
    ->Args({31, 1})
    ->Args({99, 0})
    ->Args({99, 1})
    ->Iterations(30)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void print_split() {
    if (g_splits.empty()) return;
    std::printf("\nWhere an idle cycle goes (ms per idle cycle; steps include the key timer's; rest: in the event loop the"
                " waits and the loop itself)\n");
    std::printf("%-10s %8s %-8s %9s %9s %8s %8s %8s %8s %8s %8s %8s\n", "driver", "vertices", "", "cycles/s",
                "steps/s", "geometry", "layout", "step", "status", "redraw", "rest", "total");
    for (const auto& [key, s] : g_splits) {
        const auto& [driver, vertices, label] = key;
        const double k = s.cycles ? 1e3 / double(s.cycles) : 0;
        std::printf("%-10s %8lld %-8s %9.1f %9.1f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", driver.c_str(),
                    static_cast<long long>(vertices), label.c_str(), s.wall > 0 ? s.cycles / s.wall : 0.0,
                    s.wall > 0 ? s.steps / s.wall : 0.0, s.geometry * k, s.layout * k, s.step * k, s.status * k,
                    s.redraw * k, s.rest() * k, s.wall * k);
    }
}

}  // namespace

int main(int argc, char** argv) {
    plm::use_startup_environment(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    setenv("GDK_BACKEND", "x11", 0);
    static int wx_argc = 1;
    static char name[] = "kestrane";
    static char* wx_argv[] = {name, nullptr};
    g_app = new KestraneApp;
    wxApp::SetInstance(g_app);
    if (!wxEntryStart(wx_argc, wx_argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    g_app->CallOnInit();
    // Nothing but the benchmark steps the model.
    g_app->frame->key_timer.Stop();
    g_app->frame->wake_timer.Stop();
    settle();
    {
        // The repair, the part count and the convergence stamps print lines; keep the table readable.
        ScopedMessageSink quiet;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    print_split();
    // Forced: the folded sheets are unsaved work, and a question would wait.
    g_app->frame->Close(true);
    g_app->OnExit();
    wxEntryCleanup();
    return 0;
}
