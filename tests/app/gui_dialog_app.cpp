// A bare application for the dialog tests, started once per test program:
// every wx assertion fails the running test, and a dialog no expectation
// answers is cancelled (tests/app/gui_dialog_harness.h). Run under xvfb-run.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

#include "tests/app/gui_dialog_harness.h"
#include "tests/support/wx_test_support.h"

namespace {

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        plm::test::start_toolkit("app_dialog_test");
        plm::test::refuse_unanswered_dialogs();
    }
    void TearDown() override {
        // No application when the toolkit did not start.
        if (!wxTheApp) return;
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace
