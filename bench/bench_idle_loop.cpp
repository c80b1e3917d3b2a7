// Frames per second of the main window's working idle cycle (geometry, one
// solve step, status line, title, redraw of the shown views) on Miura-ori
// sheets of about 1k and 10k vertices in the simulation-mode start-up state,
// with only the folded view shown (1280 by 720 window). The sheets are split
// along the diagonals the mesh adaptation keeps, and one untimed cycle runs
// first: the rate is that of a sheet being worked on, not of its first step. "folding" actuates
// the creases before each cycle as a held fold key does; "resting" steps a
// sheet nobody moves. "redraw" is the drawing of the views alone; "mouse"
// one pointer motion over the folded view (its numbering check, tool and
// camera steps and one redraw), "numbering every event" the same with the
// model numbered at each event, as the handler did before it kept track of
// the connectivity it numbered. Needs a display: run under xvfb-run
// (software GL there).

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>

#include "app/kestrane_app.h"
#include "app/main_frame.h"
#include "app/workspace.h"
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
    ws.apply_constraints();
    g_app->frame->refresh_views(1.0);
    g_app->frame->update_status();
    return *ws.poly_current;
}

void BM_IdleCycle(benchmark::State& state) {
    const bool folding = state.range(1) != 0;
    Model& loaded = load_sheet(static_cast<int>(state.range(0)));
    state.counters["vertices"] = static_cast<double>(loaded.vertlist.size());
    MainFrame& frame = *g_app->frame;
    Workspace& ws = g_app->workspace;
    for (auto _ : state) {
        if (folding) actuate_main_creases(*ws.poly_current, 0.125);
        frame.update_status();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["solve_fps"] = ws.fps;  // the title's rate: solve steps over the last 32
    state.SetLabel(folding ? "folding" : "resting");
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
BENCHMARK(BM_Redraw)->Arg(31)->Arg(99)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MouseMove)
    ->Args({31, 0})
    ->Args({31, 1})
    ->Args({99, 0})
    ->Args({99, 1})
    ->Iterations(30)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
    // Forced: the sheets are no file's, and a question about them would wait
    // for an answer nobody gives.
    g_app->frame->Close(true);
    g_app->OnExit();
    wxEntryCleanup();
    return 0;
}
