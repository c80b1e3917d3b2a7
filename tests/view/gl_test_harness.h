// A window with one canvas on the virtual screen for the GL tests, and a host
// that records what the canvas asks of the application.
//
// The wx library starts once per test program (a global test environment):
// it runs in a fresh temporary working directory, so "./papertexture.png" is
// absent unless a test writes it, and any wx assertion fails the test.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <wx/event.h>

#include "model/model.h"
#include "view/canvas_host.h"
#include "view/gl_canvas.h"

namespace plm::test {

class TestHost : public CanvasHost {
public:
    std::unique_ptr<Model> model;
    ViewSwitches switches;
    std::array<bool, ConstraintOptions::count> conditions{};
    int snapshots = 0, steps = 0, repaints = 0, keys = 0;
    // Models left behind by push_snapshot, oldest first: the undo history.
    std::vector<std::unique_ptr<Model>> undo_stack;
    // What step does: 0 the projection solve, 3 every vertex moved by its force.
    int solver_mode = 3;

    // Leaves the shared canvas without a host, so a late paint finds no dangling one.
    ~TestHost() override;

    Model* current_model() override { return model.get(); }
    const ViewSwitches& view_switches() const override { return switches; }
    const std::array<bool, ConstraintOptions::count>& condition_switches() const override { return conditions; }
    // A copy of the current model becomes current, as the application's history does.
    void push_snapshot() override;
    // One solve step in solver_mode, then forces cleared and the geometry and
    // 2D layouts recomputed.
    bool step() override;
    void repaint_views() override { ++repaints; }
    void key_command(wxKeyEvent&) override { ++keys; }
    // Back to the model the last snapshot left behind.
    void undo();
};

// The shared canvas, reset to a fresh camera and a new host, its context
// current and its viewport the client area.
pliGLCanvas& fresh_canvas(TestHost& host);

// Window pixel (x right, y down) of a model point in the current camera.
std::array<int, 2> window_point(pliGLCanvas& canvas, const vector3dT<double>& p);

// RGB of the back buffer at a window pixel (y down).
std::array<int, 3> back_pixel(int x, int y);

// A mouse event of `type` at window pixel p sent through the canvas's own
// handlers; `left` says whether the left button is held during it.
struct MouseState {
    bool left = false;
    bool shift = false;
};
void send_mouse(pliGLCanvas& canvas, wxEventType type, const std::array<int, 2>& p, MouseState state = {});
// A left click (down and up) at p.
void click(pliGLCanvas& canvas, const std::array<int, 2>& p, MouseState state = {});
// Left press at `from`, motion to `to` with the button held, release there.
void drag(pliGLCanvas& canvas, const std::array<int, 2>& from, const std::array<int, 2>& to, MouseState state = {});

}  // namespace plm::test
