/*
 * Opens an X connection by polling until the server accepts it or a deadline passes, and closes it
 * at scope end.
 */
#include "tests/support/display_hold.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace plm::test {

DisplayHold::DisplayHold() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    // A reset takes milliseconds, longer on a loaded machine.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The open comes before the clock test, so at least one attempt is made.
    while (!(display_ = XOpenDisplay(name)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

DisplayHold::~DisplayHold() {
    if (display_) XCloseDisplay(display_);
}

}  // namespace plm::test
