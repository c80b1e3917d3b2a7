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

// Under LeakSanitizer: the GUI toolkit's and the GL driver's caches live until
// the process ends and are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n"
           "leak:swrast_dri.so\n";
}

namespace plm::test {

namespace {

namespace fs = std::filesystem;

KestraneApp* g_app = nullptr;

void fail_on_wx_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                  << file.utf8_string() << ":" << line << " in " << func.utf8_string();
}

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("GDK_BACKEND", "x11", 0);
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        dir_ = fs::temp_directory_path() / ("plm_app_test_" + std::to_string(static_cast<long>(getpid())));
        fs::create_directories(dir_);
        fs::current_path(dir_);

        static int argc = 1;
        static char name[] = "kestrane";
        static char* argv[] = {name, nullptr};
        g_app = new KestraneApp;
        wxApp::SetInstance(g_app);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display: run under xvfb-run";
        wxSetAssertHandler(fail_on_wx_assert);
        delete wxLog::SetActiveTarget(new wxLogStderr);
        ASSERT_TRUE(g_app->CallOnInit());
        MainFrame& f = *g_app->frame;
        f.key_timer.Stop();
        f.wake_timer.Stop();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!f.canvas_folded->IsShownOnScreen() && std::chrono::steady_clock::now() < until) settle(1);
        settle();
        ASSERT_TRUE(f.canvas_folded->IsShownOnScreen());
    }

    void TearDown() override {
        if (g_app && g_app->frame) g_app->frame->Close();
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
