#include "view/force_diagram.h"

#include <GL/gl.h>

#include "model/consistency.h"
#include "view/diagram_styles.h"
#include "view/folded_styles.h"
#include "view/gl_canvas.h"
#include "view/gl_passes.h"

namespace plm {

using gl::color;
using gl::load_id;
using gl::named_level;
using gl::vertex;
using gl::view_pass;

void draw_force_edges(pliGLCanvas&, const Model& model) {
    auto line = [](const ForceEdgeEnds& ends) {
        glBegin(GL_LINES);
        vertex(ends.p1);
        vertex(ends.p2);
        glEnd();
    };
    // A white stroke under each crease; it carries no id of its own, so a
    // pick that meets it finds the placeholder and passes over it.
    color({1, 1, 1});
    glLineWidth(4);
    for (const Edge& h : model.edgelist) {
        if (h.type == edge_flat || !is_primary_half(h)) continue;
        if (const auto ends = force_edge_ends(h)) line(*ends);
    }
    for (const Edge& h : model.edgelist) {
        if (!is_drawn_half(h)) continue;
        const auto style = force_edge_style(h);
        const auto ends = force_edge_ends(h);
        if (!style || !ends) continue;
        load_id(h.id);
        glLineWidth(static_cast<float>(style->width));
        color(style->color);
        line(*ends);
    }
    glLineWidth(1);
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
            glPointSize(6);
            for (const Face& f : model->facelist) {
                load_id(f.id);
                color(f.selected ? Rgb{1, 0.8, 0.8} : Rgb{0.1, 0.1, 0.1});
                glBegin(GL_POINTS);
                vertex(f.dual_point);
                glEnd();
            }
            glPointSize(1);
        });
    });
    named_level(PickKind::edge, [&] { view_pass(canvas, -0.001, nullptr, [&] { draw_force_edges(canvas, *model); }); });
    glPopName();
}

}  // namespace plm
