// Writes a PNG of the folded view of a FOLD file, as the folded canvas draws it:
//   view_folded_screenshot in.fold out.png [fold steps] [tilt] [azimuth]
// With fold steps > 0 the creases are first folded by that many solve steps
// with every edge length held. Run it on an X display (xvfb-run).
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "files/fold_reader.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/parts.h"
#include "view/gl_canvas.h"
#include "view/gl_texture.h"

namespace {

// OnInit opens no window and only reports success: main creates the frame itself and handles
// events with Yield, so the wx main loop never runs.
class ScreenshotApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The canvas keeps a pointer to this host, so it has to outlive the frame. Snapshots, repaints and
// keys are ignored because one frame is drawn from one model. The condition switches are the
// model's own options, so a lock set by fold shows here too.
class Host : public plm::CanvasHost {
public:
    plm::Model model;
    plm::ViewSwitches switches;
    plm::Model* current_model() override { return &model; }
    const plm::ViewSwitches& view_switches() const override { return switches; }
    const std::array<bool, plm::ConstraintOptions::count>& condition_switches() const override {
        return model.option;
    }
    void push_snapshot() override {}
    bool step() override { return model.solver.step(); }
    void repaint_views() override {}
    void key_command(wxKeyEvent&) override {}
};

// The option is set before set_constraints so that the constraint set is built with the lengths
// locked. A failed solve step is reported and the loop goes on. The calls without plm:: are found
// through the type of their argument.
void fold(plm::Model& m, int steps) {
    m.option[plm::ConstraintOptions::lock_lengths] = true;
    set_constraints(m);
    for (int k = 0; k < steps; ++k) {
        actuate_main_creases(m, 1.0);
        if (!m.solver.step()) plm::message("solve step %d failed\n", k);
        clear_forces(m);
        update_all(m);
    }
    // The loop does not touch the 2D layouts, so they are brought up to date once, from the final
    // shape.
    update_2d(m);
    update_all(m);
}

}  // namespace

// Registers the application class for wxEntryStart to create, without defining a main that would
// clash with the one below.
wxIMPLEMENT_APP_NO_MAIN(ScreenshotApp);

int main(int argc, char** argv) {
    if (argc < 3) {
        plm::message("usage: %s in.fold out.png [fold steps] [tilt] [azimuth]\n", argv[0]);
        return 2;
    }
    // The last argument 0 keeps a backend the caller has already chosen. The variable must be set
    // before wxEntryStart starts GTK.
    setenv("GDK_BACKEND", "x11", 0);
    const int steps = argc > 3 ? std::atoi(argv[3]) : 0;
    const double tilt = argc > 4 ? std::atof(argv[4]) : 0;
    const double azimuth = argc > 5 ? std::atof(argv[5]) : 0;

    Host host;
    if (!load_fold(host.model, argv[1]).ok) {
        plm::message("cannot load %s\n", argv[1]);
        return 1;
    }
    if (steps > 0) fold(host.model, steps);

    // wx sees only the program name, so it does not try to parse the file names and angles as its
    // own options.
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv) || !wxTheApp->CallOnInit()) {
        plm::message("no display\n");
        return 1;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "folded", wxDefaultPosition, wxSize(800, 600));
    auto* canvas = new plm::pliGLCanvas(frame, &host);
    frame->Show();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!canvas->IsShownOnScreen() && std::chrono::steady_clock::now() < until) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int k = 0; k < 20; ++k) wxTheApp->Yield(true);

    canvas->center_view(1);
    canvas->view().tilt = canvas->view().tilt_base = tilt;
    canvas->view().azimuth = canvas->view().azimuth_base = azimuth;
    canvas->make_current();
    // Client sizes are in logical units and GL works in pixels: a 400x300 client area at scale 2
    // needs an 800x600 viewport.
    const wxSize size = canvas->GetClientSize() * canvas->GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    canvas->draw_frame();

    std::vector<unsigned char> pixels(static_cast<std::size_t>(3 * size.x * size.y));
    glReadBuffer(GL_BACK);
    // With the default alignment of 4 a row of 799 pixels, 2397 bytes, would be padded to 2400 and
    // overrun the buffer, which has no room for padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    wxImage image(size.x, size.y);
    const std::size_t row = static_cast<std::size_t>(3 * size.x);
    for (int y = 0; y < size.y; ++y)  // GL rows run bottom up
        std::copy_n(pixels.data() + row * static_cast<std::size_t>(size.y - 1 - y), row,
                    image.GetData() + row * static_cast<std::size_t>(y));
    plm::ensure_image_handlers();
    const bool saved = image.SaveFile(argv[2], wxBITMAP_TYPE_PNG);
    plm::message("%s %s (%dx%d)\n", saved ? "wrote" : "could not write", argv[2], size.x, size.y);

    // Destroy only queues a top-level window for deletion, so events are handled once more before
    // the toolkit is shut down.
    frame->Destroy();
    wxTheApp->Yield(true);
    wxEntryCleanup();
    return saved ? 0 : 1;
}
