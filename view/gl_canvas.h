// The OpenGL view window: draws the current model in its diagram kind, keeps
// its camera history and moves the camera with the mouse.
#pragma once

#include <wx/glcanvas.h>

#include <functional>

#include "view/camera_gestures.h"
#include "view/canvas_host.h"
#include "view/canvas_state.h"
#include "view/drag_vector.h"
#include "view/folded_corners.h"
#include "view/tool_gestures.h"
#include "view/topology_stamp.h"

namespace plm {

class pliGLCanvas : public wxGLCanvas, public CanvasState {
public:
    // RGBA, double buffered, with a depth buffer: without an explicit list
    // some drivers give no depth bits and the depth test does nothing.
    static const wxGLAttributes& attributes();

    pliGLCanvas(wxWindow* parent, CanvasHost* host, const wxString& name = "pliGLCanvas");
    ~pliGLCanvas() override;
    pliGLCanvas(const pliGLCanvas&) = delete;
    pliGLCanvas& operator=(const pliGLCanvas&) = delete;

    wxGLContext* context = nullptr;  // this canvas's own, shared with no other
    CanvasHost* host = nullptr;
    // The axis keys a drag reads (Z, X, Y held); the keyboard by default.
    std::function<AxisKeys()> axis_keys;
    CursorKind cursor_kind = CursorKind::standard;  // the cursor last set
    // Draws the image element by element, as picking draws it, instead of
    // from arrays: slower, the reference the batched image is checked against.
    bool immediate_drawing = false;
    // Storage of the facet arrays, kept from frame to frame.
    CornerArrays corner_arrays;
    // The mouse handler and the picks number the current model through it.
    NumberingStamp numbering;
    // An image was uploaded to this canvas's context: the folded facets show
    // it, placed by the crease-pattern layout.
    bool texture_image = false;

    Model* current_model() const;
    const ViewSwitches& switches() const;
    const std::array<bool, ConstraintOptions::count>& conditions() const;

    // Makes the context current; false while the window is not on screen.
    bool make_current();

    // Takes over the other canvas's colours, camera history and mouse state
    // (not its window or context).
    void copy_view(const pliGLCanvas& other);

    // Multiplies the camera projection onto the projection matrix the caller
    // prepared and loads the modelview. Without a current model the matrices
    // stay as they are.
    void setup_view(const Mat4* matrix = nullptr);
    using CanvasState::center_view;
    void center_view(double blend) { center_view(current_model(), blend); }

    // Loads an image as the texture of this canvas; false, with the texture
    // and tex_scale kept, when the file is missing, of another kind or unreadable.
    bool load_texture(const wxString& path, double repeat);
    // Tries "./papertexture.png" once, the first time the canvas is on screen.
    void init_texture();

    // Draws and shows the canvas; nothing while it is not on screen.
    void render();
    // render without the buffer swap: the picture is left in the back buffer.
    void draw_frame();
    // The picture of the canvas's diagram kind, in the current render mode
    // (image or selection). Expects the context current.
    void draw_diagram(Model* model);

    void on_size(wxSizeEvent& event);
    void on_paint(wxPaintEvent& event);
    void on_mouse(wxMouseEvent& event);
    void on_char(wxKeyEvent& event);

    static MouseInput mouse_input(const wxMouseEvent& event);

private:
    void draw_rubber_band();
    void set_cursor(CursorKind kind);
};

}  // namespace plm
