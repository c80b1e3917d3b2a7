// Keys in the main frame under X (xvfb-run): letters typed in the folded view
// reach their menu commands once, held Space folds the example sheet, Tab and
// the arrows leave the focus where it is, the frame's character commands, and
// the idle loop's rhythm.
#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <utility>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/kestrane_app.h"
#include "app/main_frame.h"
#include "app/workspace.h"
#include "app/wx_key_state.h"
#include "tests/app/gui_harness.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_checks.h"
#include "view/gl_canvas.h"

using namespace plm;
using plm::test::frame;
using plm::test::settle;

namespace {

Workspace& ws() { return *frame().the; }
Model& current() { return *ws().poly_current; }

struct Recorder : MenuCommandHooks {
    std::vector<std::string> calls;
    std::vector<bool> select_checked, rigidize_checked;  // at each tool command
    void tool_menu() override {
        calls.push_back("tool_menu");
        select_checked.push_back(frame().menus.is_checked("&Select\tS"));
        rigidize_checked.push_back(frame().menus.is_checked("&Rigidize Edge \tR"));
    }
    void stitch_overlapped() override { calls.push_back("stitch_overlapped"); }
    void optimize_uv() override { calls.push_back("optimize_uv"); }
};

struct FileRecorder : FileCommandHooks {
    std::vector<std::string>& calls;
    explicit FileRecorder(std::vector<std::string>& c) : calls(c) {}
    void open() override { calls.push_back("open"); }
};

Recorder& record_commands() {
    auto hooks = std::make_unique<Recorder>();
    Recorder& r = *hooks;
    frame().menu_commands = std::move(hooks);
    frame().file_commands = std::make_unique<FileRecorder>(r.calls);
    return r;
}

void type(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator().Char(key, modifiers);
    settle();
}

// A key held down on the X server until release() or the end of the scope,
// also when an assertion ends the test early: left down, it would be held
// in every later test.
class HeldKey {
public:
    explicit HeldKey(int key) : key_(key) {
        sim_.KeyDown(key_);
        settle();
    }
    ~HeldKey() { release(); }
    void release() {
        if (!down_) return;
        down_ = false;
        sim_.KeyUp(key_);
        settle();
    }

private:
    wxUIActionSimulator sim_;
    int key_;
    bool down_ = true;
};

void char_event(int key, bool shift = false) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    event.SetShiftDown(shift);
    frame().on_char(event);
}

// A key timer tick that is not one of the resting ones, and the idle cycle
// it acts in.
void working_tick() {
    if (frame().key_ticks.tick_count % 8 == 0) ++frame().key_ticks.tick_count;
    wxTimerEvent event(frame().key_timer);
    frame().on_key_timer(event);
    frame().update_status();
}

TEST(FrameKeys, LettersTypedInTheFoldedViewRunTheirCommandOnce) {
    Recorder& r = record_commands();
    test::point_at(*frame().canvas_folded);
    ASSERT_EQ(wxWindow::FindFocus(), frame().canvas_folded);
    type('s');
    EXPECT_EQ(r.calls, std::vector<std::string>{"tool_menu"});
    EXPECT_EQ(r.select_checked, std::vector<bool>{true});
    // Rigidize Edge and Fix Fold Angle share R: the first in the menu takes it.
    type('r');
    ASSERT_EQ(r.rigidize_checked.size(), 2u);
    EXPECT_TRUE(r.rigidize_checked.back());
    r.calls.clear();
    type('s', wxMOD_SHIFT);
    EXPECT_EQ(r.calls, std::vector<std::string>{"stitch_overlapped"});
    // Ctrl accelerators stay the toolkit's; the withdrawn Ctrl-O item is gone.
    r.calls.clear();
    type('o', wxMOD_CONTROL);
    EXPECT_EQ(r.calls, std::vector<std::string>{"open"});
}

// Space held in the folded view, ticks and idle steps called as the timer
// and the event loop would: the sheet folds toward its targets, every edge
// keeps its length (simulation mode), the press is one undo step, and the
// title shows the solve rate.
TEST(FrameKeys, HeldSpaceFoldsTheExampleKeepingItsLengths) {
    MainFrame& f = frame();
    ASSERT_TRUE(f.load_file(test::example_path()));
    ASSERT_TRUE(ws().constraint[ConstraintOptions::lock_lengths]);
    const std::size_t history = ws().polyhedra.size();
    const double start = plm::test::distance_to_fold_targets(current());
    // Creases and boundary edges by their end vertices: the flat diagonals
    // may be flipped by the mesh adaptation as the cells fold.
    const auto lengths = [](const Model& m) {
        std::map<std::pair<int, int>, double> out;
        for (const Edge& e : m.edgelist)
            if (e.type != edge_flat && e.primary_sign() == 1) out[{e.vert->id, e.pair->vert->id}] = e.length;
        return out;
    };
    const auto rest = lengths(current());

    test::point_at(*f.canvas_folded);
    HeldKey space(WXK_SPACE);
    ASSERT_TRUE(read_held_keys().space);
    ASSERT_TRUE(f.folded_has_focus());
    for (int k = 0; k < 30; ++k) {
        working_tick();
        f.update_status();
    }
    space.release();
    working_tick();
    EXPECT_EQ(f.key_ticks.key_acceleration, 1.0);
    for (int k = 0; k < 50 && current().step_residual > 1e-20; ++k) f.update_status();

    EXPECT_EQ(ws().polyhedra.size(), history + 1);
    EXPECT_LT(plm::test::distance_to_fold_targets(current()), 0.9 * start);
    const auto now = lengths(current());
    ASSERT_EQ(now.size(), rest.size());
    for (const auto& [ends, length] : rest)
        EXPECT_NEAR(now.at(ends), length, 1e-6 * length) << "edge " << ends.first << "-" << ends.second;
    const std::string title = f.GetTitle().utf8_string();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(title, match, std::regex("Kestrane - fps:([0-9.e+]+)"))) << title;
    EXPECT_GT(std::stod(match[1]), 0);
    EXPECT_EQ(f.GetStatusBar()->GetStatusText(0).utf8_string().rfind("r:", 0), 0u);
}

// Tab (held, it switches the working mode) and the arrows would move the
// focus to a neighbouring window; the folded view keeps it, and Space still folds.
TEST(FrameKeys, TabAndArrowsLeaveTheFocusOnTheFoldedView) {
    MainFrame& f = frame();
    ASSERT_TRUE(f.load_file(test::example_path()));
    ws().draw_multi = true;
    ws().constraint[ConstraintOptions::flat] = true;  // a neighbour to move to
    f.update_layout();
    test::point_at(*f.canvas_folded);
    ASSERT_EQ(wxWindow::FindFocus(), f.canvas_folded);
    const int frame_index = current().current_frame;
    test::CaptureMessages quiet;
    for (int key : {WXK_TAB, WXK_RIGHT, WXK_DOWN, WXK_TAB}) {
        type(key);
        EXPECT_EQ(wxWindow::FindFocus(), f.canvas_folded) << "key " << key;
    }
    EXPECT_EQ(current().current_frame, frame_index + 1) << "Right moved the motion frame";

    const std::size_t history = ws().polyhedra.size();
    HeldKey space(WXK_SPACE);
    working_tick();
    space.release();
    EXPECT_EQ(ws().polyhedra.size(), history + 1) << "the fold key acted";
}

TEST(FrameKeys, EscDeleteAndMotionFrames) {
    MainFrame& f = frame();
    ASSERT_TRUE(f.load_file(test::example_path()));
    Model& m = current();
    const std::size_t history = ws().polyhedra.size(), faces = m.facelist.size();
    for (Face* face : {&m.facelist.front(), &m.facelist.back()}) {
        face->selected = 1;
        m.selected_faces.push_back(face);
    }
    char_event(WXK_DELETE);
    EXPECT_EQ(current().facelist.size(), faces - 2);
    EXPECT_EQ(ws().polyhedra.size(), history) << "no snapshot";

    current().vertlist.front().selected = 1;
    current().selected_verts.push_back(&current().vertlist.front());
    char_event(WXK_ESCAPE);
    EXPECT_TRUE(current().selected_verts.empty());
    EXPECT_EQ(current().vertlist.front().selected, 0);

    test::CaptureMessages out;
    const int at = current().current_frame;
    char_event(WXK_LEFT);
    EXPECT_EQ(current().current_frame, at - 1);
    char_event(WXK_RIGHT);
    EXPECT_EQ(current().current_frame, at);
}

TEST(FrameKeys, FullScreenKeysSwitchBackAndForth) {
    MainFrame& f = frame();
    for (bool shift : {false, true}) {
        char_event(shift ? 'F' : 'f', shift);
        settle();
        EXPECT_TRUE(f.IsFullScreen()) << shift;
        char_event(shift ? 'F' : 'f', shift);
        settle();
        EXPECT_FALSE(f.IsFullScreen()) << shift;
    }
    char_event('F', false);  // without Shift: no command
    EXPECT_FALSE(f.IsFullScreen());
}

// Eight idle events: the model is stepped on the second to fourth and the
// sixth to eighth; each event after the first asks for more at once (the
// resting fifth too: a model is being stepped). Without a model the resting
// events let the loop wait.
TEST(FrameIdle, ThreeOfFourIdleEventsStepTheModel) {
    MainFrame& f = frame();
    for (bool with_model : {true, false}) {
        if (with_model) {
            ASSERT_TRUE(f.load_file(test::example_path()));
        } else {
            ws().polyhedra.clear();
            ws().poly_current = ws().polyhedra.end();
        }
        f.idle = IdleCounter();
        ws().step_times.clear();
        std::vector<int> stepped, more;
        for (int n = 0; n < 8; ++n) {
            const std::size_t before = ws().step_times.size();
            wxIdleEvent event;
            f.on_idle(event);
            if (ws().step_times.size() > before) stepped.push_back(n);
            if (event.MoreRequested()) more.push_back(n);
        }
        if (with_model) {
            EXPECT_EQ(stepped, (std::vector<int>{1, 2, 3, 5, 6, 7}));
            EXPECT_EQ(more, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
        } else {
            EXPECT_TRUE(stepped.empty());
            EXPECT_EQ(more, (std::vector<int>{1, 2, 3, 5, 6, 7}));
        }
    }
}

// A key timer tick acts in the next working idle cycle, its step standing
// for that cycle's own: idle events come only when no input is waiting, so
// input and a redraw come between two steps even when a step outlasts the
// timer's period. The cycles after it step as before.
TEST(FrameIdle, KeyTicksActInTheNextIdleCycle) {
    MainFrame& f = frame();
    ASSERT_TRUE(f.load_file(test::example_path()));
    HeldKeys space;
    space.space = true;
    f.read_keys = [space] { return space; };
    f.folded_has_focus = [] { return true; };
    const std::size_t history = ws().polyhedra.size();
    const auto steps = [] { return ws().work.steps; };
    const uint64_t at = steps();
    if (f.key_ticks.tick_count % 8 == 0) ++f.key_ticks.tick_count;
    wxTimerEvent tick(f.key_timer);
    f.on_key_timer(tick);
    EXPECT_EQ(steps(), at) << "the timer itself does not step";
    EXPECT_EQ(ws().polyhedra.size(), history);
    f.idle.count = 1;  // a working event
    wxIdleEvent event;
    f.on_idle(event);
    EXPECT_EQ(steps(), at + 1) << "one step: the tick's";
    EXPECT_EQ(ws().polyhedra.size(), history + 1) << "the press took its snapshot";
    EXPECT_EQ(f.key_ticks.key_acceleration, 1.25);
    wxIdleEvent next;
    f.on_idle(next);
    EXPECT_EQ(steps(), at + 2) << "the cycle's own step";
    EXPECT_EQ(f.key_ticks.key_acceleration, 1.25) << "no tick came due";
}

// The window's own loop with the fold key held over a sheet whose steps
// outlast the key timer's period many times: a click on the status bar made
// during a step is handled before the next step begins.
TEST(FrameLoop, InputDuringALongStepIsHandledBeforeTheNextStep) {
    MainFrame& f = frame();
    ASSERT_TRUE(f.load_file(test::example_path()));
    HeldKeys space;
    space.space = true;
    f.read_keys = [space] { return space; };
    f.folded_has_focus = [] { return true; };
    wxStatusBar& bar = *f.GetStatusBar();
    const wxPoint target = bar.GetScreenPosition() + wxPoint(bar.GetSize().x / 2, bar.GetSize().y / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(target);
    settle();

    std::vector<std::string> log;
    int steps = 0;
    ws().solver_step_hook = [&](Model&) {
        log.push_back("step");
        if (++steps == 3) {
            log.push_back("sending");
            sim.MouseClick();
            log.push_back("sent");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return true;
    };
    const auto down = [&](wxMouseEvent& e) {
        log.push_back("down");
        e.Skip();
    };
    const auto up = [&](wxMouseEvent& e) {
        log.push_back("up");
        e.Skip();
    };
    bar.Bind(wxEVT_LEFT_DOWN, down);
    bar.Bind(wxEVT_LEFT_UP, up);
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        const auto watch = [&](wxIdleEvent& e) {
            if (steps >= 8) loop.Exit();
            e.Skip();
        };
        f.Bind(wxEVT_IDLE, watch);
        wxTimer limit;
        limit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
        limit.StartOnce(20000);
        f.key_timer.Start(10);
        loop.Run();
        f.key_timer.Stop();
        f.Unbind(wxEVT_IDLE, watch);
    }
    bar.Unbind(wxEVT_LEFT_DOWN, down);
    bar.Unbind(wxEVT_LEFT_UP, up);
    ws().solver_step_hook = nullptr;

    std::string order;
    for (const std::string& e : log) order += e + " ";
    const auto at = [&](const std::string& what) { return std::find(log.begin(), log.end(), what) - log.begin(); };
    ASSERT_GE(steps, 8) << order;
    ASSERT_LT(at("sent"), std::ptrdiff_t(log.size())) << order;
    EXPECT_GT(at("down"), at("sent")) << "handled inside the step: " << order;
    const auto next_step = std::find(log.begin() + at("sent"), log.end(), "step") - log.begin();
    EXPECT_LT(at("down"), next_step) << order;
    EXPECT_LT(at("up"), next_step) << order;
}

}  // namespace
