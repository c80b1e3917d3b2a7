/*
 * Owns the GL context of one view window and turns window events into tool actions, camera moves
 * and redraws. A mouse event passes through the tools first, then the camera gestures, and ends in
 * render(), which draws a frame and swaps the buffers. draw_frame() clears, resets both matrices
 * and hands over to the diagram of the current mode, whose passes call back into setup_view() for
 * the camera. Camera, mouse and colour state sit in the CanvasState base, while the model and the
 * switches are asked from the host each time.
 */
#include "view/gl_canvas.h"

#include <GL/glu.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "view/canvas_tools.h"
#include "view/diagram_styles.h"
#include "view/drag_tools.h"
#include "view/folded_form.h"
#include "view/force_diagram.h"
#include "view/gl_texture.h"
#include "view/pattern_diagrams.h"
#include "view/render_gates.h"
#include "view/texture_scale.h"

namespace plm {

const wxGLAttributes& pliGLCanvas::attributes() {
    // Built once, on the first call, and shared by all canvases; EndList() must come last because
    // it terminates the attribute list.
    static const wxGLAttributes attrs = [] {
        wxGLAttributes a;
        a.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
        return a;
    }();
    return attrs;
}

pliGLCanvas::pliGLCanvas(wxWindow* parent, CanvasHost* host_, const wxString& name)
    : wxGLCanvas(parent, attributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, name),
      host(host_),
      axis_keys([] { return AxisKeys{wxGetKeyState(wxKeyCode('Z')), wxGetKeyState(wxKeyCode('X')),
                                     wxGetKeyState(wxKeyCode('Y'))}; }) {
    // The context is made from this window, so the base class must be constructed first. The
    // destructor deletes it while the window base still exists.
    context = new wxGLContext(this);
    Bind(wxEVT_SIZE, &pliGLCanvas::on_size, this);
    Bind(wxEVT_PAINT, &pliGLCanvas::on_paint, this);
    Bind(wxEVT_CHAR, &pliGLCanvas::on_char, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                      wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL,
                      wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(type, &pliGLCanvas::on_mouse, this);
}

pliGLCanvas::~pliGLCanvas() { delete context; }

Model* pliGLCanvas::current_model() const { return host ? host->current_model() : nullptr; }

// Returns a reference, so without a host it has to point at a static default that outlives the
// call.
const ViewSwitches& pliGLCanvas::switches() const {
    static const ViewSwitches defaults;
    return host ? host->view_switches() : defaults;
}

const std::array<bool, ConstraintOptions::count>& pliGLCanvas::conditions() const {
    static const std::array<bool, ConstraintOptions::count> none{};
    return host ? host->condition_switches() : none;
}

bool pliGLCanvas::make_current() {
    // The order matters: the pointer is tested before it is used, and SetCurrent() is reached only
    // for a window that is on screen.
    return IsShownOnScreen() && context && context->IsOK() && SetCurrent(*context);
}

void pliGLCanvas::copy_view(const pliGLCanvas& other) {
    if (this == &other) return;
    host = other.host;
    // Assigns just the base part, so the axis key source, the facet arrays, the numbering stamp
    // and the texture_image flag stay this canvas's own.
    CanvasState::operator=(other);
}

void pliGLCanvas::setup_view(const Mat4* matrix) {
    Model* model = current_model();
    if (!model) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const ViewMatrices vm = view_matrices(*model, viewport[2], viewport[3], matrix);
    const ViewState& v = view();

    glMatrixMode(GL_PROJECTION);
    // Multiplied in ahead of the projection below, so the zoom scales the projected picture in x
    // and y and leaves depth alone. Nothing is loaded here: the caller's matrix, including its z
    // shift, stays in front. If neither projection flag is set, the zoom is all that is added.
    glScaled(v.zoom, v.zoom, 1);
    if (v.perspective) {
        gluPerspective(v.fov, vm.aspect, vm.z_near, vm.z_far);
    } else if (v.orthographic) {
        // An extent of 10 with an aspect of 2 gives h = 6 and w = 12, a view volume 24 wide and 12
        // high.
        const double h = 0.6 * vm.extent, w = h * vm.aspect;
        glOrtho(-w, w, -h, h, vm.z_near, vm.z_far);
    }

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(v.eye.x, v.eye.y, v.eye.z, v.center.x, v.center.y, v.center.z, 0, 1, 0);
    if (is_3d_mode(mode)) {
        // GL applies the last matrix first: a vertex is placed by the copy's matrix, turned about
        // z by the azimuth, then tilted, and only then seen from the eye.
        glRotated(v.tilt, -1, 0, 0);
        glRotated(v.azimuth, 0, 0, 1);
        if (mode == DiagramMode::folded_form && matrix) glMultMatrixd(matrix->data());
    } else {
        glRotated(v.azimuth, 0, 0, 1);
    }
}

bool pliGLCanvas::load_texture(const wxString& path, double repeat) {
    // The upload goes to whichever context is current, so this canvas's own is selected before
    // anything else.
    if (!make_current()) return false;
    ensure_image_handlers();
    if (!wxFileName::FileExists(path)) return false;
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    switch (image_kind(path.ToStdString())) {
        case ImageKind::png: type = wxBITMAP_TYPE_PNG; break;
        case ImageKind::bmp: type = wxBITMAP_TYPE_BMP; break;
        case ImageKind::jpeg: type = wxBITMAP_TYPE_JPEG; break;
        case ImageKind::unknown: return false;
    }
    wxImage image;
    {
        // Failure is told by the result; a log box would wait for a click.
        wxLogNull quiet;
        if (!image.LoadFile(path, type)) return false;
    }
    const auto scale = texture_scale(image.GetWidth(), image.GetHeight(), repeat);
    if (!scale) return false;
    // Canvas state changes only from here on, after the last failing return, so that scale and
    // picture always belong together.
    tex_scale = *scale;
    upload_texture(image.GetData(), image.GetWidth(), image.GetHeight());
    texture_image = true;
    return true;
}

void pliGLCanvas::init_texture() {
    if (texture_loaded || !IsShownOnScreen()) return;
    make_current();
    load_texture("./papertexture.png", 4);
    // Set whether or not the load succeeded; otherwise a missing file would be looked for on every
    // frame.
    texture_loaded = true;
}

void pliGLCanvas::render() {
    if (!IsShownOnScreen()) return;
    draw_frame();
    glFlush();
    SwapBuffers();
}

void pliGLCanvas::draw_frame() {
    if (!IsShownOnScreen()) return;
    // Done ahead of the clearing and drawing so that the first frame can already show the texture.
    if (!texture_loaded) init_texture();
    if (!make_current()) return;
    glClearColor(static_cast<float>(background.r), static_cast<float>(background.g),
                 static_cast<float>(background.b), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (Model* model = current_model()) {
        // The clear colour is only GL state, so the new background needs a second clear to replace
        // the one above.
        if (uses_locked_background(mode, conditions())) {
            glClearColor(static_cast<float>(locked_background.r), static_cast<float>(locked_background.g),
                         static_cast<float>(locked_background.b), 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        if (diagram_drawn(mode, conditions())) draw_diagram(model);
    }
    draw_rubber_band();
}

void pliGLCanvas::draw_diagram(Model* model) {
    switch (mode) {
        case DiagramMode::folded_form: draw_folded_form(*this, model); break;
        case DiagramMode::crease_pattern: draw_crease_pattern(*this, model); break;
        case DiagramMode::flat_layout: draw_flat_layout(*this, model); break;
        case DiagramMode::uv_view: draw_uv_view(*this, model); break;
        case DiagramMode::force_diagram: draw_force_diagram(*this, model); break;
    }
}

// Identity matrices make the vertices below normalized device coordinates, independent of the
// camera. Depth testing is off so the band lies over the diagram, and is put back as it was found.
void pliGLCanvas::draw_rubber_band() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    if (rubber_band) {
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        // Window points are logical pixels; the viewport is in physical ones.
        const double scale = GetContentScaleFactor();
        // A viewport without width or height counts as 1, so the conversion never gets a zero
        // size.
        const double w = vp[2] > 0 ? vp[2] : 1, h = vp[3] > 0 ? vp[3] : 1;
        auto ndc = [&](double x, double y) {
            // With a content scale of 2, the window point (100, 50) becomes the physical pixel
            // (200, 100).
            const vector3dT<double> p = window_to_ndc(vector2dT(x, y) * scale, w, h);
            glVertex3d(p.x, p.y, p.z);
        };
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glColor3d(0, 1, 0);
        glLineWidth(2);
        glBegin(GL_LINE_LOOP);
        ndc(press_point.x, press_point.y);
        ndc(mouse_point.x, press_point.y);
        ndc(mouse_point.x, mouse_point.y);
        ndc(press_point.x, mouse_point.y);
        glEnd();
    }
    if (depth) glEnable(GL_DEPTH_TEST);
}

void pliGLCanvas::on_size(wxSizeEvent& event) {
    event.Skip();
    if (!make_current()) return;
    // The viewport takes physical pixels: 400 by 300 at a content scale of 2 gives 800 by 600.
    const wxSize size = event.GetSize() * GetContentScaleFactor();
    glViewport(0, 0, size.x, size.y);
    render();
}

void pliGLCanvas::on_paint(wxPaintEvent&) {
    // Not drawn with, but wxWidgets requires a wxPaintDC in each paint handler; without it some
    // platforms keep sending paint events.
    wxPaintDC dc(this);
    render();
    if (Model* model = current_model()) publish_rotation(*model);
}

void pliGLCanvas::on_char(wxKeyEvent& event) {
    if (host) host->key_command(event);
    // GTK moves the focus to a neighbouring window on a Tab or arrow key that
    // nobody took; the held-key commands need it to stay here. The host's
    // handler may have let the event go on: take it back.
    switch (event.GetKeyCode()) {
        case WXK_TAB:
        case WXK_LEFT:
        case WXK_RIGHT:
        case WXK_UP:
        case WXK_DOWN: event.Skip(false); break;
        default: event.Skip();
    }
}

MouseInput pliGLCanvas::mouse_input(const wxMouseEvent& e) {
    MouseInput in;
    in.point = {static_cast<double>(e.GetX()), static_cast<double>(e.GetY())};
    in.left_down = e.LeftDown();
    in.left_up = e.LeftUp();
    in.middle_down = e.MiddleDown();
    in.middle_up = e.MiddleUp();
    in.right_down = e.RightDown();
    in.right_up = e.RightUp();
    in.left_held = e.LeftIsDown();
    in.middle_held = e.MiddleIsDown();
    in.right_held = e.RightIsDown();
    in.shift = e.ShiftDown();
    in.entering = e.Entering();
    in.leaving = e.Leaving();
    in.dragging = e.Dragging();
    // The wheel fields are filled for wheel events alone; in other events they keep the defaults
    // of MouseInput.
    if (e.GetEventType() == wxEVT_MOUSEWHEEL) {
        in.wheel_rotation = e.GetWheelRotation();
        in.wheel_delta = e.GetWheelDelta();
    }
    return in;
}

void pliGLCanvas::set_cursor(CursorKind kind) {
    cursor_kind = kind;
    switch (kind) {
        case CursorKind::sizing: SetCursor(wxCursor(wxCURSOR_SIZING)); break;
        case CursorKind::pencil: SetCursor(wxCursor(wxCURSOR_PENCIL)); break;
        case CursorKind::cross: SetCursor(wxCursor(wxCURSOR_CROSS)); break;
        case CursorKind::hand: SetCursor(wxCursor(wxCURSOR_HAND)); break;
        case CursorKind::standard: SetCursor(wxNullCursor); break;
    }
}

void pliGLCanvas::on_mouse(wxMouseEvent& event) {
    if (!IsShownOnScreen()) return;
    // Tools and picks may issue GL calls, so the context is selected before they run, not just in
    // render().
    make_current();
    SetFocus();
    const MouseInput in = mouse_input(event);
    mouse_point = in.point;
    Gestures gestures = classify_gestures(in);

    int first_selected_facet = -1;
    if (Model* model = current_model()) {
        // Numbering comes before the id is read. The id is taken now because apply_tool() may
        // change the selection, and the drag tools are to get the facet that led it before this
        // event.
        numbering.number(*model);
        if (!model->selected_faces.empty() && model->selected_faces.front())
            first_selected_facet = model->selected_faces.front()->id;
    }
    apply_tool(*this, in);
    apply_drag_tools(*this, in, first_selected_facet);

    // A tool may have pushed a snapshot or stepped: ask for the model again.
    if (finger_moves_camera(switches().tool, current_model())) gestures = with_left_button_camera(gestures, in);
    set_cursor(tool_cursor(gestures.rotating || gestures.panning, switches().tool, in.left_held));

    // Logical pixels, the same unit as the mouse point in the input.
    const wxSize client = GetClientSize();
    apply_camera_gestures(*this, in, gestures, client.x, client.y);
    render();
}

}  // namespace plm
