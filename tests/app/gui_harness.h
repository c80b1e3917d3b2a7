// The program started without a file, once per test program, for the
// windowed tests of the main frame and its dialogs. Run under xvfb-run.
//
// It runs in a fresh temporary working directory; any wx assertion fails the
// running test. The frame's own timers are stopped, so that nothing steps the
// model between the calls a test makes; the real keyboard is still read.
// Before each test the frame and the Workspace are put back as the start left
// them (the frame's own commands and key reader, no model, the start-up
// switches, views and layout, the working directory), so that a test may put
// recorders in the frame or change any switch without undoing it.
#pragma once

#include <string>

class wxWindow;

namespace plm {
class KestraneApp;
class MainFrame;
class Model;
class Workspace;
}  // namespace plm

namespace plm::test {

KestraneApp& app();
MainFrame& frame();

// The frame's Workspace and its current model (there must be one).
Workspace& ws();
Model& model();
// Runs the menu item with this label as a click does; withdrawn items too,
// through their id.
void run(const std::string& label);
// The first field of the status line.
std::string status();

// Runs the events already queued, giving the X server time to catch up.
void settle(int rounds = 10);

// Raises the window's frame and moves the pointer over the middle of the
// window: without a window manager the X server sends the keys to the window
// under the pointer.
void point_at(const wxWindow& window);

// The example sheet of the repository.
std::string example_path();

}  // namespace plm::test
