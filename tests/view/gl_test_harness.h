// A window with one canvas on the virtual screen for the GL tests, and a host
// that records what the canvas asks of the application.
//
// The wx library starts once per test program (a global test environment):
// it runs in a fresh temporary working directory, so "./papertexture.png" is
// absent unless a test writes it, and any wx assertion fails the test.
#pragma once

#include <array>
#include <memory>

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

    // Leaves the shared canvas without a host, so a late paint finds no dangling one.
    ~TestHost() override;

    Model* current_model() override { return model.get(); }
    const ViewSwitches& view_switches() const override { return switches; }
    const std::array<bool, ConstraintOptions::count>& condition_switches() const override { return conditions; }
    void push_snapshot() override { ++snapshots; }
    bool step() override { return ++steps > 0; }
    void repaint_views() override { ++repaints; }
    void key_command(wxKeyEvent&) override { ++keys; }
};

// The shared canvas, reset to a fresh camera and a new host, its context
// current and its viewport the client area.
pliGLCanvas& fresh_canvas(TestHost& host);

// Window pixel (x right, y down) of a model point in the current camera.
std::array<int, 2> window_point(pliGLCanvas& canvas, const vector3dT<double>& p);

// RGB of the back buffer at a window pixel (y down).
std::array<int, 3> back_pixel(int x, int y);

}  // namespace plm::test
