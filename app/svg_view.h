// The SVG drawing of a canvas's view: the canvas's camera, shading and flat
// edge switch handed to the SVG writer as plain numbers, without GL. The
// "Render SVG" command calls these; "&View + Authographic" adds the three
// orthographic views, computed on a copy of the canvas's view record.
#pragma once

#include <array>
#include <string>

#include "files/svg_export.h"
#include "view/canvas_state.h"
#include "view/view_matrices.h"
#include "view/view_state.h"
#include "view/view_switches.h"

namespace plm {

// The camera drawn with: the matrices setup_view loads and the viewport.
SvgCamera svg_camera(const ViewMatrices& matrices, const SvgViewport& viewport);

// Corner greys as the canvas shades its facets: the green channel of
// shade_color with the canvas's colours and light.
SvgCornerGrey svg_corner_grey(const CanvasState& canvas);

// Writes the canvas's current view of the model, drawn into `viewport` (the
// canvas's GL viewport, in pixels). Like drawing, it stores the camera
// distance in the current record's eye.z. False when the file was not written.
bool export_svg(const Model& model, const std::string& path, CanvasState& canvas,
                const ViewSwitches& switches, const SvgViewport& viewport);

// One of the extra views, seen with the eye straight above the centre:
// top shows model z toward the viewer, front z up looking along +y, right z
// up looking from +x.
struct OrthographicView {
    const char* name;
    double azimuth;  // degrees
    double tilt;     // degrees
    const char* suffix;
};
inline constexpr std::array<OrthographicView, 3> orthographic_views{{
    {"top", 0, 0, "_T."},
    {"front", 0, 90, "_F."},
    {"right", -90, 90, "_R."},
}};
inline constexpr double orthographic_view_size = 1024;

// The record turned to an orthographic view: orthographic projection, the
// view's azimuth and tilt (bases too); zoom, eye, centre and field of view
// carry over.
ViewState orthographic_view_state(ViewState view, const OrthographicView& o);

// The matrices of an orthographic view of a copy of `view`, for the
// 1024 by 1024 viewport of the extra files: framed on the model's box, turned
// about its centre and seen whole (zoom 1, the eye straight above the
// centre), whatever the canvas's own zoom and centre. `view` itself is not
// changed.
ViewMatrices orthographic_view_matrices(ViewState view, const OrthographicView& o, const Model& model,
                                        DiagramMode mode = DiagramMode::folded_form);

// The file of an extra view: the suffix in place of the file name's last
// ".", so "x.svg" gives "x_T.svg"; a name without "." gets the suffix
// without its dot at the end.
std::string orthographic_path(const std::string& path, const char* suffix);

// "&View + Authographic": export_svg of the canvas's view to `path`, then
// the three orthographic views to their files. The canvas's records stay as
// they were, but for the eye.z the first export stores. True when all four
// files were written.
bool export_svg_with_orthographic_views(const Model& model, const std::string& path, CanvasState& canvas,
                                        const ViewSwitches& switches, const SvgViewport& viewport);

}  // namespace plm
