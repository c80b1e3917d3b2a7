/*
 * Finds what lies under a rectangle or a point by drawing the diagram in GL selection mode and
 * applies the result to the model's selection. The elements are numbered first, since the drawing
 * names them by id, and the selection lists are matched to the bytes before anything is changed.
 * The buffer is then read, the old selection is kept for the caller if asked, and the update
 * follows.
 */
#include "view/picking.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <span>
#include <vector>

#include "model/selection.h"
#include "view/gl_canvas.h"
#include "view/pick_hits.h"
#include "view/render_gates.h"

namespace plm {

namespace {

// A buffer that overflows is tried again at twice the size, this many times.
constexpr int max_buffer_doublings = 12;

}  // namespace

bool pick(pliGLCanvas& canvas, Model& model, const vector2dT& p0, const vector2dT& p1, PickKind kind,
          bool toggle, bool nearest, bool enclosed, SelectionBefore* before) {
    canvas.numbering.number(model);
    if (!canvas.IsShownOnScreen() || !canvas.make_current()) return false;
    // update_selection relies on lists and bytes that agree.
    apply_selection(model);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Event points are logical pixels; the viewport is in physical ones.
    const double scale = canvas.GetContentScaleFactor();
    const PickRegion region = pick_region(p0 * scale, p1 * scale, viewport);

    std::vector<GLuint> buffer(selection_buffer_size(model));
    int count = -1;
    for (int attempt = 0; attempt <= max_buffer_doublings; ++attempt) {
        // Must come before entering selection mode, and again on each attempt because resizing can
        // move the buffer.
        glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
        glRenderMode(GL_SELECT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The pick matrix has to stand leftmost in the projection, so it is loaded before the
        // drawing multiplies its own camera in.
        gluPickMatrix(region.x, region.y, region.width, region.height, viewport);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (diagram_drawn(canvas.mode, canvas.conditions())) canvas.draw_diagram(&model);
        // Leaving selection mode returns the number of hits, or -1 if the buffer overflowed.
        // Should the last attempt overflow too, the negative count makes the readers return
        // nothing.
        count = glRenderMode(GL_RENDER);
        if (count >= 0) break;
        buffer.resize(buffer.size() * 2);
    }

    const bool show_flat = canvas.switches().show_flat_edges;
    const std::span<const uint32_t> words(buffer.data(), buffer.size());
    const PickResult picked = enclosed ? parse_hits_enclosed(model, words, count, kind, show_flat)
                                       : parse_hits(model, words, count, kind, nearest, show_flat);
    const bool hit = picked.has(kind);
    // Toggling changes only what was picked; otherwise a hit replaces and a
    // miss clears.
    if (before && (!toggle || !picked.empty())) before->keep(model);
    // Comes after the copy above, which must see the old selection.
    update_selection(model, picked, toggle, hit);
    return hit;
}

bool pick_at(pliGLCanvas& canvas, Model& model, const vector2dT& point, PickKind kind, bool toggle,
             SelectionBefore* before) {
    // In logical pixels; pick applies the content scale.
    const double b = pick_half_size(kind);
    return pick(canvas, model, point - vector2dT(b, b), point + vector2dT(b, b), kind, toggle, true, false, before);
}

}  // namespace plm
