// The program starting under X: the application object, its command line,
// the main frame with the command-line model, the key state, and a clean exit.
// Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <omp.h>
#include <cblas.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/kestrane_app.h"
#include "app/main_frame.h"
#include "app/wx_key_state.h"
#include "tests/support/display_hold.h"
#include "tests/support/wx_test_support.h"

using namespace plm;

namespace {

namespace fs = std::filesystem;

// Runs the events already queued, and the key map time to catch up.
void settle() {
    for (int i = 0; i < 10; ++i) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The thread limit OpenBLAS was built with ("MAX_THREADS=64" in its configuration).
int openblas_max_threads() {
    const std::string config = openblas_get_config();
    const std::size_t at = config.find("MAX_THREADS=");
    return at == std::string::npos ? 1 << 20 : std::atoi(config.c_str() + at + 12);
}

TEST(KestraneAppGui, StartsWithTheCommandLineModelAndExitsCleanly) {
    wxSetAssertHandler(plm::test::fail_on_wx_assert);

    // A relative file name, and a second parameter that only draws a complaint.
    const fs::path old_cwd = fs::current_path();
    const fs::path examples = fs::path(PLM_SOURCE_DIR) / "examples";
    fs::current_path(examples);
    std::string a0 = "kestrane", a1 = "miura-ori-4x4.fold", a2 = "second.obj";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    int argc = 3;

    auto* app = new KestraneApp;
    wxApp::SetInstance(app);
    {
        // A display that is still starting or resetting is waited for.
        const plm::test::DisplayHold hold;
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display: run under xvfb-run";
    }
    // Log messages to the terminal: a GUI log target would open boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ASSERT_TRUE(app->CallOnInit());

    Workspace& ws = app->workspace;
    ASSERT_NE(app->frame, nullptr);
    EXPECT_EQ(app->frame->GetTitle(), "Kestrane");
    EXPECT_EQ(app->frame->GetSize(), wxSize(1280, 720));
    ASSERT_NE(app->frame->GetStatusBar(), nullptr);
    EXPECT_EQ(app->frame->GetStatusBar()->GetStatusText(), "");
    EXPECT_EQ(ws.input_file, (examples / "miura-ori-4x4.fold").string());
    // The title will name it.
    EXPECT_EQ(ws.file_name, ws.input_file);
    ASSERT_EQ(ws.polyhedra.size(), 1u);
    EXPECT_TRUE(ws.poly_current == ws.polyhedra.begin());
    EXPECT_GT(ws.poly_current->vertlist.size(), 0u);
    // Start-up settings applied, and copied into the loaded model.
    EXPECT_EQ(ws.solver_mode, SolverMode::constraint_on);
    EXPECT_TRUE(ws.constraint[ConstraintOptions::lock_lengths]);
    EXPECT_EQ(ws.poly_current->option, ws.constraint);
    // The command-line model is what its file holds: nothing to ask about.
    EXPECT_FALSE(ws.has_unsaved_changes());
    EXPECT_EQ(ws.tool, tool_row(ToolId::magnet_move));
    // English where the machine has it; numbers keep their decimal point either way.
    EXPECT_EQ(app->locale.IsOk(), wxLocale::IsAvailable(wxLANGUAGE_ENGLISH));
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");

    // Both thread pools at the processor count (OpenBLAS within its build's limit).
    const int n = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(omp_get_max_threads(), n);
    EXPECT_EQ(openblas_get_num_threads(), std::min(n, openblas_max_threads()));

    // One solve step on the loaded model.
    ws.poly_current->vertlist.back().force = {0, 0, 0.01};
    ws.step();
    EXPECT_EQ(ws.polyhedra.size(), 1u);

    // A drawing opens as the current model, after a snapshot of the previous one.
    const fs::path drawing = fs::path(PLM_SOURCE_DIR) / "tests/files/dxf/waterbomb_lines_r12.dxf";
    ASSERT_TRUE(app->frame->load_file(drawing.string()));
    ASSERT_EQ(ws.polyhedra.size(), 3u);
    EXPECT_TRUE(ws.poly_current == std::prev(ws.polyhedra.end()));
    EXPECT_EQ(ws.poly_current->facelist.size(), 8u);

    // Dropped files load as Open does; a file of another kind is skipped.
    const Model* before = &*ws.poly_current;
    // The event owns its list.
    auto* dropped = new wxString[2]{wxString::FromUTF8((examples / "notes.txt").string()),
                                    wxString::FromUTF8((examples / "miura-ori-4x4.fold").string())};
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 2, dropped);
    app->frame->GetEventHandler()->ProcessEvent(drop);
    ASSERT_EQ(ws.polyhedra.size(), 5u);
    EXPECT_EQ(ws.poly_current->vertlist.size(), ws.polyhedra.front().vertlist.size());
    EXPECT_NE(&*ws.poly_current, before);
    EXPECT_EQ(ws.file_name, (examples / "miura-ori-4x4.fold").string());

    // A file that does not read: the box, and the history as it was.
    const std::string broken = (fs::temp_directory_path() / "kestrane_gui_broken.fold").string();
    std::ofstream(broken) << "{";
    bool loaded = true;
    wxTEST_DIALOG(loaded = app->frame->load_file(broken), wxExpectModal<wxMessageDialog>(wxID_OK));
    fs::remove(broken);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(ws.polyhedra.size(), 5u);

    // The real key state sees Tab and Ctrl.
    app->frame->Raise();
    settle();
    WxKeyState keys;
    wxUIActionSimulator sim;
    EXPECT_FALSE(keys.tab_down());
    sim.KeyDown(WXK_TAB);
    settle();
    EXPECT_TRUE(keys.tab_down());
    sim.KeyUp(WXK_TAB);
    settle();
    EXPECT_FALSE(keys.tab_down());
    sim.KeyDown(WXK_CONTROL);
    settle();
    EXPECT_TRUE(keys.ctrl_down());
    sim.KeyUp(WXK_CONTROL);
    settle();
    EXPECT_FALSE(keys.ctrl_down());

    // Closing: the frame asks the loop to end, the exit handler empties the
    // history, the library deletes the windows and the application object.
    app->frame->Close(true);
    EXPECT_EQ(app->OnExit(), 0);
    EXPECT_TRUE(ws.polyhedra.empty());
    EXPECT_TRUE(ws.poly_current == ws.polyhedra.end());
    wxEntryCleanup();
    EXPECT_EQ(wxTheApp, nullptr);
    fs::current_path(old_cwd);
}

}  // namespace
