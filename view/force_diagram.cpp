#include "view/force_diagram.h"

#include <GL/gl.h>

#include "model/consistency.h"
#include "view/diagram_styles.h"
#include "view/folded_styles.h"
#include "view/gl_batch.h"
#include "view/gl_canvas.h"
#include "view/gl_passes.h"

namespace plm {

using gl::named_level;
using gl::view_pass;

void draw_force_edges(pliGLCanvas& canvas, const Model& model) {
    const bool immediate = gl::draws_immediately(canvas);
    // A white stroke under each crease; it carries no id of its own, so a
    // pick that meets it finds the placeholder and passes over it.
    gl::Batch under(gl::Batch::Kind::lines, immediate);
    for (const Edge& h : model.edgelist) {
        if (h.type == edge_flat || !is_primary_half(h)) continue;
        if (const auto ends = force_edge_ends(h)) under.line(4, {1, 1, 1}, ends->p1, ends->p2);
    }
    under.draw();
    gl::Batch lines(gl::Batch::Kind::lines, immediate);
    for (const Edge& h : model.edgelist) {
        if (!is_drawn_half(h)) continue;
        const auto style = force_edge_style(h);
        const auto ends = force_edge_ends(h);
        if (!style || !ends) continue;
        lines.name(h.id);
        lines.line(style->width, style->color, ends->p1, ends->p2);
    }
    lines.draw();
}

void draw_force_diagram(pliGLCanvas& canvas, Model* model) {
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (!model) return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // Reports what is broken; the edges below pass over what cannot be drawn.
    check_consistency(*model);

    glInitNames();
    glPushName(pick_placeholder);
    named_level(PickKind::facet, [&] {
        view_pass(canvas, -0.002, nullptr, [&] {
            gl::Batch points(gl::Batch::Kind::points, gl::draws_immediately(canvas));
            for (const Face& f : model->facelist) {
                points.name(f.id);
                points.point(6, f.selected ? Rgb{1, 0.8, 0.8} : Rgb{0.1, 0.1, 0.1}, f.dual_point);
            }
            points.draw();
        });
    });
    named_level(PickKind::edge, [&] { view_pass(canvas, -0.001, nullptr, [&] { draw_force_edges(canvas, *model); }); });
    glPopName();
}

}  // namespace plm
