/*
 * Turns a canvas's view into the camera, corner greys and flat-edge switch that write_svg takes.
 * The main export uses the canvas's own matrices, while the extra views start from a copy of its
 * view record and get matrices of their own. Both end in write_view, so shading and switches are
 * the same in every file.
 */
#include "app/svg_view.h"

#include "view/folded_corners.h"
#include "view/shading.h"

namespace plm {

SvgCamera svg_camera(const ViewMatrices& matrices, const SvgViewport& viewport) {
    SvgCamera cam;
    cam.projection = matrices.projection.m;
    cam.modelview = matrices.modelview.m;
    cam.viewport = viewport;
    return cam;
}

SvgCornerGrey svg_corner_grey(const CanvasState& canvas) {
    // The colours and the light are captured here instead of the canvas, so the function can
    // outlive it. A corner without a vertex or face has nothing to shade and is drawn at 1.0.
    return [colors = canvas.shade_colors(), light = canvas.light_dir](const Edge& h, bool front) {
        if (!h.vert || !h.face) return 1.0;
        const CornerFolds folds = corner_folds(h);
        return shade_color(colors, front, h.vert->fold_sum, folds.fold_a, folds.fold_b, h.face->normal, light).g;
    };
}

namespace {

bool write_view(const Model& model, const std::string& path, const CanvasState& canvas,
                const ViewSwitches& switches, const SvgCamera& camera) {
    return write_svg(model, path, camera, {svg_corner_grey(canvas), switches.show_flat_edges});
}

}  // namespace

bool export_svg(const Model& model, const std::string& path, CanvasState& canvas,
                const ViewSwitches& switches, const SvgViewport& viewport) {
    // The matrices are built for the same width and height the camera gets as its viewport, which
    // keeps the proportions in step.
    const ViewMatrices m = canvas.view_matrices(model, viewport.width, viewport.height);
    return write_view(model, path, canvas, switches, svg_camera(m, viewport));
}

ViewState orthographic_view_state(ViewState view, const OrthographicView& o) {
    view.orthographic = true;
    view.perspective = false;
    // The bases are set along with the angles, so no earlier turn of the view is left in the
    // record.
    view.azimuth = view.azimuth_base = o.azimuth;
    view.tilt = view.tilt_base = o.tilt;
    return view;
}

ViewMatrices orthographic_view_matrices(ViewState view, const OrthographicView& o, const Model& model,
                                        DiagramMode mode) {
    view = orthographic_view_state(view, o);
    // The box's centre is moved to the origin, about which the view turns,
    // and looked at straight on; zoom 1 shows the whole box in every one of
    // the three views, as each sees the box along one of its sides.
    const BoundingBox& box = mode_box(model, mode);
    view.zoom = 1;
    view.center = {0, 0, 0};
    view.eye = {0, 0, 0};
    ViewMatrices m = setup_view_matrices(view, mode, view_extent(box), orthographic_view_size, orthographic_view_size);
    // The translation stands on the right, so it acts on model points before the turn. Put on the
    // left, it would shift the already turned model and the box would no longer be centred.
    m.modelview = m.modelview * translation_matrix(-box_centre(box));
    return m;
}

std::string orthographic_path(const std::string& path, const char* suffix) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "dir.v2/plan" with "_T." becomes
    // "dir.v2/plan_T", not a name split inside "dir.v2".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        const std::string s = suffix;
        return path + (s.empty() || s.back() != '.' ? s : s.substr(0, s.size() - 1));
    }
    return path.substr(0, dot) + suffix + path.substr(dot + 1);
}

bool export_svg_with_orthographic_views(const Model& model, const std::string& path, CanvasState& canvas,
                                        const ViewSwitches& switches, const SvgViewport& viewport) {
    bool all = export_svg(model, path, canvas, switches, viewport);
    for (const OrthographicView& o : orthographic_views) {
        const ViewMatrices m = orthographic_view_matrices(canvas.view(), o, model, canvas.mode);
        const SvgViewport square{0, 0, orthographic_view_size, orthographic_view_size};
        // The write comes before "&& all" so that it still runs after an earlier failure; the
        // other way round, one failed file would skip the rest.
        all = write_view(model, orthographic_path(path, o.suffix), canvas, switches, svg_camera(m, square)) && all;
    }
    return all;
}

}  // namespace plm
