// An X connection held while a test program's toolkit connects.
//
// The shared virtual server of a test run resets whenever its last client
// leaves, and refuses connections while it does; with test programs starting
// and ending beside each other that happens now and then. A hold waits for
// the server to take it, and keeps the server from resetting under the
// toolkit's own connection.
#pragma once

struct _XDisplay;

namespace plm::test {

class DisplayHold {
public:
    // Connects to $DISPLAY, trying again for a while; holds nothing when
    // there is no display.
    DisplayHold();
    ~DisplayHold();
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;

    bool held() const { return display_ != nullptr; }

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace plm::test
