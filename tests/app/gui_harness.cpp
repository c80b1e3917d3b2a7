#include "tests/app/gui_harness.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/kestrane_app.h"
#include "app/main_frame.h"
#include "view/gl_canvas.h"
#include "tests/support/display_hold.h"
#include "tests/support/wx_test_support.h"

namespace plm::test {

namespace {

namespace fs = std::filesystem;

KestraneApp* g_app = nullptr;

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        plm::test::use_test_display_settings();
        dir_ = fs::temp_directory_path() / ("plm_app_test_" + std::to_string(static_cast<long>(getpid())));
        fs::create_directories(dir_);
        fs::current_path(dir_);

        static int argc = 1;
        static char name[] = "kestrane";
        static char* argv[] = {name, nullptr};
        g_app = new KestraneApp;
        wxApp::SetInstance(g_app);
        // A failed start has deleted the application already. A display that
        // is still starting or resetting is waited for.
        {
            const plm::test::DisplayHold hold;
            if (!wxEntryStart(argc, argv)) plm::test::fail_set_up("no display: run under xvfb-run");
        }
        wxSetAssertHandler(plm::test::fail_on_wx_assert);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        if (!g_app->CallOnInit()) plm::test::fail_set_up("the application did not start");
        MainFrame& f = *g_app->frame;
        f.key_timer.Stop();
        f.wake_timer.Stop();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!f.canvas_folded->IsShownOnScreen() && std::chrono::steady_clock::now() < until) settle(1);
        settle();
        if (!f.canvas_folded->IsShownOnScreen()) plm::test::fail_set_up("the main window was not shown within 20 s");
    }

    void TearDown() override {
        if (g_app && g_app->frame) g_app->frame->Close(true);  // no question about changes
        if (g_app) g_app->OnExit();
        wxEntryCleanup();
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

KestraneApp& app() { return *g_app; }
MainFrame& frame() { return *g_app->frame; }

void settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void point_at(const wxWindow& window) {
    // A dialog of an earlier test may have been on top.
    wxGetTopLevelParent(const_cast<wxWindow*>(&window))->Raise();
    settle(2);
    const wxPoint p = window.GetScreenPosition() + wxPoint(window.GetSize().x / 2, window.GetSize().y / 2);
    wxUIActionSimulator().MouseMove(p);
    settle();
}

std::string example_path() { return (fs::path(PLM_SOURCE_DIR) / "examples" / "miura-ori-4x4.fold").string(); }

}  // namespace plm::test
