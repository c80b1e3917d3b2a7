// Everything of a canvas that needs no window: colours, texture scale, the
// camera history and the camera operations of the frame and the gestures.
#pragma once

#include <cstddef>
#include <list>

#include "linalg/vector2d.h"
#include "model/model.h"
#include "view/shading.h"
#include "view/view_matrices.h"
#include "view/view_state.h"
#include "view/view_switches.h"

namespace plm {

class CanvasState {
public:
    // The history never holds more records than this; the oldest go first.
    // A held fold key re-centres many times a second, so it would grow forever.
    static constexpr std::size_t max_history = 10000;

    vector3dT<double> light_dir;
    Rgb shade_dark{0.47, 0.45, 0.30};
    Rgb shade_paper{0.9, 0.9, 0.8};
    Rgb shade_light{1, 1, 1};
    Rgb flat_face_color{0.95, 0.95, 0.96};
    Rgb pattern_face_color{1.2, 1.2, 1.2};
    Rgb background{1, 1, 1};
    Rgb locked_background{0.75, 0.75, 0.75};
    vector2dT tex_scale{1, 1};
    std::list<ViewState> history;                // never empty
    std::list<ViewState>::iterator current_view;  // always one of history's records
    vector2dT pan_start, rotate_start, press_point, mouse_point;  // window pixels, y down
    bool rubber_band = false;
    int wheel_total = 0;
    DiagramMode mode = DiagramMode::folded_form;
    bool texture_loaded = false;

    CanvasState();
    // current_view of the copy names the record at the same position.
    CanvasState(const CanvasState& other);
    CanvasState& operator=(const CanvasState& other);
    virtual ~CanvasState() = default;

    ViewState& view() { return *current_view; }
    const ViewState& view() const { return *current_view; }
    std::size_t current_index() const;
    ShadeColors shade_colors() const { return {shade_dark, shade_paper, shade_light}; }

    // Appends a copy of the current record and makes it current.
    void push_view();
    // One record toward the front or the back; nothing at either end.
    void undo_view();
    void redo_view();

    // Moves the camera toward the centre of the mode's box by `blend` (0 does
    // nothing), keeping its direction. Pushes a view even without a model.
    void center_view(Model* model, double blend);
    // A model newly opened: the history starts again with one record that
    // looks straight at the whole of the mode's box (no turn, zoomed out as
    // far as a box deeper than it is wide needs, for a frame `aspect` times
    // as wide as high). The projection and the field of view stay as they
    // were; views of the model before would not show this one.
    void frame_model(Model* model, double aspect);
    // Snaps the azimuth to 45 degrees and the tilt to the nearest standard elevation.
    void align_view();
    // cos and sin of the azimuth into the rotation of the 2D diagram drawn.
    void publish_rotation(Model& model) const;
    // The camera for a viewport of width by height pixels; stores eye.z.
    ViewMatrices view_matrices(const Model& model, double width, double height,
                               const Mat4* matrix = nullptr);
};

}  // namespace plm
