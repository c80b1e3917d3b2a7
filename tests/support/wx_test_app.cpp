// The plain application of the windowed test programs that build their own
// windows, and the toolkit's start for them. A program that calls
// start_toolkit gets this application; one that sets its own instance
// before starting the toolkit does not link this file.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/display_hold.h"
#include "tests/support/wx_test_support.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

namespace plm::test {

bool start_toolkit(const char* program) {
    use_test_display_settings();
    // The toolkit keeps argv for the life of the program.
    static std::string name;
    static char* argv[2] = {nullptr, nullptr};
    static int argc = 1;
    name = program;
    argv[0] = name.data();
    {
        const DisplayHold hold;
        if (!wxEntryStart(argc, argv)) fail_set_up("no display: run under xvfb-run");
    }
    wxSetAssertHandler(fail_on_wx_assert);
    if (!wxTheApp->CallOnInit()) fail_set_up(std::string(program) + ": the application did not start");
    return true;
}

}  // namespace plm::test
