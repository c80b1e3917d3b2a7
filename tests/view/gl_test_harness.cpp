/*
 * Gives GL tests a real canvas to draw on and to send input to. A global gtest environment opens
 * one frame with one canvas before the tests and closes it after them. Each test makes a TestHost
 * and passes it to fresh_canvas, which resets the shared canvas and binds it to that host. From
 * then on, mouse events go in through the window's handlers, and pixels come back from the back
 * buffer in window coordinates with y down.
 */
#include "tests/view/gl_test_harness.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <GL/gl.h>

#include "model/forces.h"
#include "model/geometry.h"
#include "model/parts.h"
#include "tests/support/wx_test_support.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace plm::test {

namespace {

// The frame owns the canvas as its child window, so TearDown destroys only the frame.
wxFrame* g_frame = nullptr;
pliGLCanvas* g_canvas = nullptr;

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("plm_view_test_" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);

        plm::test::start_toolkit("view_gl_test");

        g_frame = new wxFrame(nullptr, wxID_ANY, "view test", wxDefaultPosition, wxSize(320, 240));
        g_canvas = new pliGLCanvas(g_frame, nullptr);
        g_frame->Show();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The window is mapped only while events are handled, so the wait yields every 10 ms
        // instead of blocking.
        while (!g_canvas->IsShownOnScreen() && std::chrono::steady_clock::now() < until) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int k = 0; k < 20; ++k) wxTheApp->Yield(true);
        if (!g_canvas->IsShownOnScreen()) plm::test::fail_set_up("the test canvas was not shown within 20 s");
    }

    void TearDown() override {
        if (g_frame) g_frame->Destroy();
        for (int k = 0; k < 5 && wxTheApp; ++k) wxTheApp->Yield(true);
        wxEntryCleanup();
        // The working directory is moved out of dir_ before that is deleted. The error_code forms
        // keep a failed cleanup from throwing.
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

// Registered during static initialisation, hence before the tests run. gtest takes ownership of
// the environment.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

TestHost::~TestHost() {
    // A host that fresh_canvas has already replaced must not detach its successor.
    if (g_canvas && g_canvas->host == this) g_canvas->host = nullptr;
}

// The original goes onto the undo stack and the copy becomes current, so pointers to vertices or
// edges taken before the call now belong to the stacked model. The copy's solver is pointed at the
// copy, not at the model it was copied from.
void TestHost::push_snapshot() {
    ++snapshots;
    if (!model) return;
    model->solver.reset();
    auto copy = std::make_unique<Model>(*model);
    copy->solver.set_model(copy.get());
    undo_stack.push_back(std::move(model));
    model = std::move(copy);
}

// Forces are used first and cleared afterwards, so they act for one step only. A solver_mode other
// than 0 or 3 moves nothing and just recomputes.
bool TestHost::step() {
    ++steps;
    if (!model) return false;
    Model& m = *model;
    bool ok = true;
    if (solver_mode == 0) {
        m.solver.set_model(&m);
        ok = m.solver.step();
    } else if (solver_mode == 3) {
        for (Vert& v : m.vertlist) v.pos += v.force;
    }
    clear_forces(m);
    update_all(m);
    update_2d(m);
    return ok;
}

// The current model is destroyed here, and pointers into it with it.
void TestHost::undo() {
    if (undo_stack.empty()) return;
    model = std::move(undo_stack.back());
    undo_stack.pop_back();
    model->solver.set_model(model.get());
}

pliGLCanvas& fresh_canvas(TestHost& host) {
    pliGLCanvas& c = *g_canvas;
    // Assigns only the CanvasState part, so the window and its GL context survive the reset.
    static_cast<CanvasState&>(c) = CanvasState{};
    c.texture_loaded = true;  // tests that want the texture reset this
    c.immediate_drawing = false;
    // A new model may take the address of one numbered in an earlier test.
    c.numbering.forget();
    c.host = &host;
    EXPECT_TRUE(c.make_current());
    const wxSize size = c.GetClientSize() * c.GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    return c;
}

std::array<int, 2> window_point(pliGLCanvas& canvas, const vector3dT<double>& p) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The matrices are computed on a copy because doing so can change the view's eye. In a 320x240
    // viewport, x = 0 and y = 1 in normalised coordinates give pixel (160, 0).
    CanvasState copy = canvas;
    const ViewMatrices vm = copy.view_matrices(*canvas.current_model(), vp[2], vp[3]);
    const vector3dT<double> n = transform_point(vm.projection * vm.modelview, p);
    const double x = (n.x + 1) / 2 * vp[2];
    const double y = (1 - n.y) / 2 * vp[3];
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

std::array<int, 3> back_pixel(int x, int y) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    unsigned char rgb[3] = {0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom: in a viewport 240 high, y = 0 reads row 239.
    glReadPixels(x, vp[3] - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

void send_mouse(pliGLCanvas& canvas, wxEventType type, const std::array<int, 2>& p, MouseState state) {
    wxMouseEvent e(type);
    e.SetEventObject(&canvas);
    e.m_x = p[0];
    e.m_y = p[1];
    e.m_leftDown = state.left;
    e.m_shiftDown = state.shift;
    // The handlers run before this returns, so a test can check their effect at once.
    canvas.HandleWindowEvent(e);
}

void click(pliGLCanvas& canvas, const std::array<int, 2>& p, MouseState state) {
    state.left = true;
    send_mouse(canvas, wxEVT_LEFT_DOWN, p, state);
    // The release event reports the button as no longer held.
    state.left = false;
    send_mouse(canvas, wxEVT_LEFT_UP, p, state);
}

void drag(pliGLCanvas& canvas, const std::array<int, 2>& from, const std::array<int, 2>& to, MouseState state) {
    state.left = true;
    send_mouse(canvas, wxEVT_LEFT_DOWN, from, state);
    send_mouse(canvas, wxEVT_MOTION, to, state);
    state.left = false;
    send_mouse(canvas, wxEVT_LEFT_UP, to, state);
}

}  // namespace plm::test
