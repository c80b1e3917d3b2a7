// What every windowed test program shares: wx assertions that fail the
// running test instead of opening a box, and the display settings the tests
// run with.
#pragma once

#include <wx/string.h>

#include <string>

namespace plm::test {

// An assertion handler for wxSetAssertHandler that fails the running test.
void fail_on_wx_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg);

// GTK on X11 (the GL canvas needs GLX; under Wayland GTK would pick EGL), and
// the software GL rendering in the calling thread without a shader cache:
// the leak checker's stop of all threads at exit crashed now and then on the
// renderer's and the cache writer's threads. Call before the toolkit starts;
// settings already in the environment are kept.
void use_test_display_settings();

// Starts the toolkit, with a plain application that opens no window, for a
// windowed test program called `program`: the display settings above, wx
// assertions that fail the running test, then the application's OnInit. A
// display that is resetting is waited for. When there is no display or the
// application does not start, the test program ends with a failure (true
// otherwise).
bool start_toolkit(const char* program);

// Ends a windowed test program failed, saying why, when its global set-up
// cannot go on: after a fatal failure there gtest reports every test as
// skipped, and ctest counts a skip as no fault.
[[noreturn]] void fail_set_up(const std::string& why);

}  // namespace plm::test
