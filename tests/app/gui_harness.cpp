/*
 * Starts one application for the whole test program and puts it back to its start-up state before
 * each test. The global environment builds it in a fixed order: working directory, toolkit,
 * application start, timers stopped, window shown. Only then is a listener added that has recorded
 * the frame's settings and views; it writes them back whenever a test starts. The free functions
 * below reach the same application through one global pointer, so they work only between set-up
 * and tear-down. Events are run by hand through settle(), as no main loop runs here.
 */
#include "tests/app/gui_harness.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <thread>
#include <vector>

#include "app/kestrane_app.h"
#include "app/main_frame.h"
#include "app/workspace.h"
#include "view/gl_canvas.h"
#include "tests/support/display_hold.h"
#include "tests/support/wx_test_support.h"

namespace plm::test {

namespace {

namespace fs = std::filesystem;

// Set in SetUp and read without a check by app() and frame(). The toolkit deletes the object in
// wxEntryCleanup, so nothing may use the pointer after TearDown.
KestraneApp* g_app = nullptr;

// Everything of a Workspace but its history, from one into another.
void copy_settings(Workspace& to, const Workspace& from) {
    // Copied field by field because the model history must stay out. A setting added to Workspace
    // needs a line here too, or one test's value reaches the next.
    to.draw_facets = from.draw_facets;
    to.draw_edges = from.draw_edges;
    to.draw_verts = from.draw_verts;
    to.draw_aux = from.draw_aux;
    to.show_flat_edges = from.show_flat_edges;
    to.draw_rigid = from.draw_rigid;
    to.shade_cp = from.shade_cp;
    to.draw_face_sign = from.draw_face_sign;
    to.draw_multi = from.draw_multi;
    to.perspective = from.perspective;
    to.orthogonal = from.orthogonal;
    to.draw_tensegrity = from.draw_tensegrity;
    to.select_facets = from.select_facets;
    to.select_edges = from.select_edges;
    to.select_verts = from.select_verts;
    to.select_aux = from.select_aux;
    to.select_kind = from.select_kind;
    to.step_times = from.step_times;
    to.fps = from.fps;
    to.tab_latch = from.tab_latch;
    to.simulation_off = from.simulation_off;
    to.constraint = from.constraint;
    to.tool_table = from.tool_table;
    to.tool = from.tool;
    to.crease_type = from.crease_type;
    to.solver_mode = from.solver_mode;
    to.open_dir = from.open_dir;
    to.file_name = from.file_name;
    to.input_file = from.input_file;
    to.save_dir = from.save_dir;
    to.withdrawn_checks = from.withdrawn_checks;
    to.keys = from.keys;
    to.clock = from.clock;
    // A hook often captures a test's local variables by reference, so one left behind must be
    // replaced before the model is stepped again.
    to.solver_step_hook = from.solver_step_hook;
    to.ctrl_held = from.ctrl_held;
    to.work = from.work;
}

// What the start left, for every test to start from: the tests share one
// application, and what one leaves (commands or key readers of its own in
// the frame, a key press the stopped timer never saw end, a model, switches,
// views, full screen) must not reach the next.
class StartState {
public:
    explicit StartState(const fs::path& dir) : dir_(dir) {
        MainFrame& f = *g_app->frame;
        copy_settings(workspace_, *f.the);
        // The current view is kept as an index, since an iterator into the canvas's own list could
        // not be used with the saved copy.
        for (const pliGLCanvas* c : canvases(f)) views_.push_back({c->history, c->current_index()});
        size_ = f.GetSize();
        title_ = f.GetTitle();
    }

    void restore() {
        std::error_code ec;
        fs::current_path(dir_, ec);
        MainFrame& f = *g_app->frame;
        // Full screen ends before the size is compared, so that the size set is that of the normal
        // window.
        if (f.IsFullScreen()) f.ShowFullScreen(false);
        if (f.GetSize() != size_) f.SetSize(size_);
        f.use_own_hooks();
        f.idle = IdleCounter();
        f.key_ticks.tick_count = 0;
        f.key_ticks.key_acceleration = 1.0;
        f.key_tick_due = false;
        f.draw_work = {};

        Workspace& w = *f.the;
        w.clear_history();
        w.polyhedra.clear();
        // Clearing the list invalidates poly_current, so it is set to end(), which stands for no
        // model, before settle() below lets idle events run.
        w.poly_current = w.polyhedra.end();
        w.forget_refreshes();
        copy_settings(w, workspace_);

        const auto canvas = canvases(f);
        for (std::size_t i = 0; i < canvas.size(); ++i) {
            canvas[i]->history = views_[i].history;
            // Assigning the list can destroy the node current_view pointed to. It is found again
            // by counting from the front: a saved index of 0 gives begin().
            canvas[i]->current_view = std::next(canvas[i]->history.begin(), views_[i].current);
        }
        // The layout the canvases were made with: only the folded view shows.
        f.GetSizer()->Hide(f.side_column);
        for (pliGLCanvas* c : {f.canvas_pattern, f.canvas_flat, f.canvas_force}) c->Hide();
        f.Layout();
        f.SetStatusText("", 0);
        f.SetTitle(title_);
        // Comes after copy_settings, so that the check marks follow the restored switches and not
        // those of the last test.
        f.sync_menus();
        f.canvas_folded->SetFocus();
        settle();
    }

private:
    struct Views {
        std::list<ViewState> history;
        std::size_t current;
    };

    // The constructor and restore() pair canvases with views_ by position, so both must take them
    // from this one order.
    static std::vector<pliGLCanvas*> canvases(const MainFrame& f) {
        return {f.canvas_folded, f.canvas_pattern, f.canvas_flat, f.canvas_force, f.canvas_uv};
    }

    fs::path dir_;
    Workspace workspace_;
    std::vector<Views> views_;
    wxSize size_;
    wxString title_;
};

// Google Test calls OnTestStart before the test body, so a test needs no fixture to get the start
// state.
class CleanStart : public ::testing::EmptyTestEventListener {
public:
    explicit CleanStart(const fs::path& dir) : start_(dir) {}
    void OnTestStart(const ::testing::TestInfo&) override { start_.restore(); }

private:
    StartState start_;
};

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        plm::test::use_test_display_settings();
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("plm_app_test_" + std::to_string(static_cast<long>(getpid())));
        fs::create_directories(dir_);
        fs::current_path(dir_);

        static int argc = 1;
        static char name[] = "kestrane";
        static char* argv[] = {name, nullptr};
        g_app = new KestraneApp;
        // Must come before wxEntryStart, which would otherwise create an application object of its
        // own.
        wxApp::SetInstance(g_app);
        // A failed start has deleted the application already. A display that
        // is still starting or resetting is waited for.
        {
            const plm::test::DisplayHold hold;
            if (!wxEntryStart(argc, argv)) plm::test::fail_set_up("no display: run under xvfb-run");
        }
        wxSetAssertHandler(plm::test::fail_on_wx_assert);
        // SetActiveTarget hands back the old target, which the caller then owns. Messages go to
        // stderr because a message box would wait for an answer.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        if (!g_app->CallOnInit()) plm::test::fail_set_up("the application did not start");
        MainFrame& f = *g_app->frame;
        f.key_timer.Stop();
        f.wake_timer.Stop();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!f.canvas_folded->IsShownOnScreen() && std::chrono::steady_clock::now() < until) settle(1);
        settle();
        if (!f.canvas_folded->IsShownOnScreen()) plm::test::fail_set_up("the main window was not shown within 20 s");
        // Created only now, because its constructor reads the size, title and views of the
        // finished window.
        clean_start_ = new CleanStart(dir_);
        ::testing::UnitTest::GetInstance()->listeners().Append(clean_start_);
    }

    void TearDown() override {
        // Release gives the listener back without deleting it. It goes first, while the frame and
        // application still exist.
        delete ::testing::UnitTest::GetInstance()->listeners().Release(clean_start_);
        clean_start_ = nullptr;
        if (g_app && g_app->frame) g_app->frame->Close(true);  // no question about changes
        if (g_app) g_app->OnExit();
        wxEntryCleanup();
        std::error_code ec;
        // The directory is left before it is removed; errors in either step are ignored.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
    CleanStart* clean_start_ = nullptr;
};

// The initializer registers the environment before main runs, and Google Test owns it from then
// on.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

KestraneApp& app() { return *g_app; }
MainFrame& frame() { return *g_app->frame; }

Workspace& ws() { return *frame().the; }
Model& model() { return *ws().poly_current; }

// A failed ASSERT leaves only this function: the calling test is marked as failed but goes on.
void run(const std::string& label) {
    const int id = frame().menus.id_of(label);
    ASSERT_NE(id, wxID_NONE) << label;
    frame().run_menu_item(id);
}

std::string status() { return frame().GetStatusBar()->GetStatusText(0).utf8_string(); }

// Each round sleeps 10 ms, so the default of 10 rounds takes at least 100 ms. Yield(true) returns
// quietly when a yield is already under way.
void settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void point_at(const wxWindow& window) {
    // A dialog of an earlier test may have been on top.
    wxGetTopLevelParent(const_cast<wxWindow*>(&window))->Raise();
    // The position is read after the raise has had time to take effect.
    settle(2);
    const wxPoint p = window.GetScreenPosition() + wxPoint(window.GetSize().x / 2, window.GetSize().y / 2);
    wxUIActionSimulator().MouseMove(p);
    settle();
}

std::string example_path() { return (fs::path(PLM_SOURCE_DIR) / "examples" / "miura-ori-4x4.fold").string(); }

}  // namespace plm::test
