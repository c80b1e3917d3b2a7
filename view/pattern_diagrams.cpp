/*
 * Draws the three flat diagrams of a model with fixed-function GL, both for the image and for
 * picking. Each entry point sets up the view, turns off texture and lighting, opens the name stack
 * and runs its facet, edge and vertex passes in that order, so points lie over lines and lines
 * over facets. The passes differ mainly in which position they read: p2d, p2d_flat or the vertex's
 * uv. GL state set by a pass carries over into the next one unless it is put back.
 */
#include "view/pattern_diagrams.h"

#include <GL/gl.h>

#include <vector>

#include "view/diagram_styles.h"
#include "view/folded_corners.h"
#include "view/gl_batch.h"
#include "view/gl_canvas.h"
#include "view/gl_passes.h"

namespace plm {

using gl::color;
using gl::load_id;
using gl::named_level;
using gl::vertex;

namespace {

// The half-edges of a facet's own loop (flat edges not crossed); empty for a
// broken loop.
std::vector<const Edge*> facet_loop(const Face& f, std::size_t limit) {
    std::vector<const Edge*> loop;
    const Edge* e = f.edge;
    // The limit is the model's number of half-edges, which a sound loop can't exceed. Without it,
    // a chain running into a cycle that misses f.edge would never end.
    while (e && loop.size() <= limit) {
        loop.push_back(e);
        e = e->next;
        if (e == f.edge) return loop;
    }
    return {};
}

struct Corner {
    Rgb color;
    vector2dT pos;
};

// A facet loop of exactly three half-edges, found without walking a list.
bool is_three_loop(const Edge* e) {
    // Checks that the three half-edges are distinct and that the third leads back to the first, so
    // a one- or two-edge loop is refused.
    return e && e->next && e->next != e && e->next->next && e->next->next != e && e->next->next->next == e;
}

// Facets of a 2D diagram: triangles from arrays in the image, every other
// loop, and every facet while picking, as one named polygon.
template <class CornerOf>
void draw_facets(const pliGLCanvas& canvas, const Model& model, CornerOf&& corner_of) {
    // Names can't change inside a glDrawArrays call, so a pass that needs an id per facet has to
    // draw polygon by polygon.
    const bool immediate = gl::draws_immediately(canvas);
    std::vector<float> colors, positions;
    if (!immediate) {
        // Three corners of three floats for a triangle; other facets leave part of the reserve
        // unused.
        colors.reserve(9 * model.facelist.size());
        positions.reserve(9 * model.facelist.size());
    }
    for (const Face& f : model.facelist) {
        if (!immediate && is_three_loop(f.edge)) {
            for (const Edge* h : {f.edge, f.edge->next, f.edge->next->next}) {
                const Corner k = corner_of(f, *h);
                colors.insert(colors.end(), {static_cast<float>(k.color.r), static_cast<float>(k.color.g),
                                             static_cast<float>(k.color.b)});
                positions.insert(positions.end(), {static_cast<float>(k.pos.x), static_cast<float>(k.pos.y), 0.0f});
            }
            continue;
        }
        const std::vector<const Edge*> loop = facet_loop(f, model.edgelist.size());
        // GL draws no polygon from fewer than three corners. A broken loop arrives here as an
        // empty one.
        if (loop.size() < 3) continue;
        // The name has to be loaded before glBegin, as GL doesn't accept it between glBegin and
        // glEnd.
        load_id(f.id);
        glBegin(GL_POLYGON);
        for (const Edge* h : loop) {
            const Corner k = corner_of(f, *h);
            color(k.color);
            vertex(k.pos);
        }
        glEnd();
    }
    // Nothing was collected when drawing immediately or when no facet is a triangle.
    if (positions.empty()) return;
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL keeps just the pointers and reads the data in glDrawArrays, so both vectors must stay
    // alive and unchanged until then. They grow together, so corner i has its colour and its
    // position at the same offset, 3 * i.
    glColorPointer(3, GL_FLOAT, 0, colors.data());
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(positions.size() / 3));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Vertex points, each named by its id; vertices that cannot be placed are
// left out.
template <class PositionOf>
void draw_points(const pliGLCanvas& canvas, const Model& model, PositionOf&& position_of) {
    gl::Batch points(gl::Batch::Kind::points, gl::draws_immediately(canvas));
    for (const Vert& v : model.vertlist) {
        const std::optional<vector2dT> p = position_of(v);
        if (!p) continue;
        const PointStyle s = pattern_vertex_style(v);
        points.name(v.id);
        points.point(s.size, s.color, {p->x, p->y, 0});
    }
    points.draw();
}

vector2dT uv_of(const Vert& v) { return {v.uv.x, v.uv.y}; }

// The 2D diagrams are plain colours: no texture, no lighting.
void plain_state() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // Facets turned over in the flat layout wind the other way and would vanish with culling on.
    glDisable(GL_CULL_FACE);
}

}  // namespace

void draw_pattern_faces(pliGLCanvas& canvas, const Model& model) {
    const bool shade = canvas.switches().shade_cp;
    const ShadeColors colors = canvas.shade_colors();
    draw_facets(canvas, model, [&](const Face& f, const Edge& h) {
        Rgb c = canvas.pattern_face_color;
        // The shade is worked out per corner, from the folds around its vertex and the facet's
        // normal, so GL blends it across the facet. A corner without a vertex keeps the plain face
        // colour.
        if (shade && h.vert) {
            const CornerFolds folds = corner_folds(h);
            c = shade_color(colors, true, h.vert->fold_sum, folds.fold_a, folds.fold_b, f.normal,
                            canvas.light_dir);
        }
        // Applied last, so a selected facet is tinted whether or not it is shaded.
        if (f.selected) c = selected_tint(c);
        return Corner{c, h.p2d};
    });
}

void draw_pattern_edges(pliGLCanvas& canvas, const Model& model) {
    const bool show_flat = canvas.switches().show_flat_edges;
    gl::Batch lines(gl::Batch::Kind::lines, gl::draws_immediately(canvas));
    for (const Edge& h : model.edgelist) {
        // The far end is read from the previous half-edge and not from the pair, which keeps both
        // ends in the same facet's placement. Where the pattern is cut, the pair may lie
        // elsewhere, and the two halves are then drawn at their own places.
        if (!h.prev) continue;
        const auto style = pattern_edge_style(h, show_flat, false);
        if (!style) continue;
        lines.name(h.id);
        lines.line(style->width, style->color, h.p2d, h.prev->p2d);
    }
    lines.draw();
}

void draw_crease_pattern(pliGLCanvas& canvas, Model* model) {
    canvas.setup_view();
    if (!model) return;
    plain_state();
    const ViewSwitches& sw = canvas.switches();
    // Clears names left by an earlier drawing, then pushes one entry, because glLoadName fails on
    // an empty stack. Outside selection mode GL ignores these calls. The records that parse_hits
    // accepts hold the kind followed by the id.
    glInitNames();
    glPushName(pick_placeholder);
    named_level(PickKind::facet, [&] { draw_pattern_faces(canvas, *model); });
    // Unshaded, the pattern is its lines: they are drawn whatever the switch.
    if (!(sw.shade_cp && !sw.draw_edges))
        named_level(PickKind::edge, [&] { draw_pattern_edges(canvas, *model); });
    if (sw.draw_verts)
        named_level(PickKind::vertex,
                    [&] { draw_points(canvas, *model, [](const Vert& v) { return diagram_vertex_position(v, false); }); });
    glPopName();
}

void draw_flat_faces(pliGLCanvas& canvas, const Model& model) {
    // Each layer multiplies what lies under it: k layers show 0.95^k.
    glEnable(GL_BLEND);
    // The result is source times destination: two layers of 0.95 over white give 0.9025.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    // The layers all lie in one plane, so with the usual depth comparison the first would hide
    // those after it and nothing would be multiplied.
    glDisable(GL_DEPTH_TEST);
    draw_facets(canvas, model, [&](const Face& f, const Edge& h) {
        return Corner{f.selected ? selected_tint(canvas.flat_face_color) : canvas.flat_face_color, h.p2d_flat};
    });
    glEnable(GL_DEPTH_TEST);
}

void draw_flat_edges(pliGLCanvas& canvas, const Model& model) {
    const bool show_flat = canvas.switches().show_flat_edges;
    // Set again here because the facet pass turns the depth test back on, and because this pass
    // can be called without it.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    // Multiplied into what lies under them, the lines come out the same in
    // any order.
    gl::Batch lines(gl::Batch::Kind::lines, gl::draws_immediately(canvas));
    for (const Edge& h : model.edgelist) {
        // The pair's position is the other end of the line, so a half-edge without a pair has no
        // line here.
        if (!h.pair) continue;
        const auto style = pattern_edge_style(h, show_flat, true);
        if (!style) continue;
        lines.name(h.id);
        lines.line(style->width, style->color, h.p2d_flat, h.pair->p2d_flat);
    }
    lines.draw();
    glEnable(GL_DEPTH_TEST);
}

void draw_flat_layout(pliGLCanvas& canvas, Model* model) {
    canvas.setup_view();
    if (!model) return;
    plain_state();
    glInitNames();
    glPushName(pick_placeholder);
    named_level(PickKind::facet, [&] { draw_flat_faces(canvas, *model); });
    named_level(PickKind::edge, [&] { draw_flat_edges(canvas, *model); });
    // Blending is still on at this point, since the passes above put back just the depth test.
    if (canvas.switches().draw_verts)
        named_level(PickKind::vertex,
                    [&] { draw_points(canvas, *model, [](const Vert& v) { return diagram_vertex_position(v, true); }); });
    glPopName();
    // The context may draw another diagram next (one canvas, many modes).
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
}

void draw_uv_edges(pliGLCanvas& canvas, const Model& model) {
    const bool show_flat = canvas.switches().show_flat_edges;
    gl::Batch lines(gl::Batch::Kind::lines, gl::draws_immediately(canvas));
    for (const Edge& h : model.edgelist) {
        // UVs belong to vertices, not to half-edges, so both ends need a vertex.
        if (!h.vert || !h.pair || !h.pair->vert) continue;
        const auto style = pattern_edge_style(h, show_flat, false);
        if (!style) continue;
        lines.name(h.id);
        lines.line(style->width, style->color, uv_of(*h.vert), uv_of(*h.pair->vert));
    }
    lines.draw();
}

void draw_uv_view(pliGLCanvas& canvas, Model* model) {
    canvas.setup_view();
    if (!model) return;
    plain_state();
    const ViewSwitches& sw = canvas.switches();
    glInitNames();
    glPushName(pick_placeholder);
    // Unlike the other two diagrams, this one lets the switches hide facets and edges.
    if (sw.draw_facets) {
        named_level(PickKind::facet, [&] {
            for (const Face& f : model->facelist) {
                const std::vector<const Edge*> loop = facet_loop(f, model->edgelist.size());
                if (loop.size() < 3) continue;
                load_id(f.id);
                glBegin(GL_POLYGON);
                for (const Edge* h : loop) {
                    // The corner is dropped and the polygon goes on with the rest.
                    if (!h->vert) continue;
                    // The colour comes from the vertex's place in the model's bounding box, which
                    // ties a spot in the UV plane to a spot on the solid.
                    color(f.selected ? Rgb{1, 0.8, 0.8} : uv_corner_color(h->vert->pos, model->bbox));
                    vertex(uv_of(*h->vert));
                }
                glEnd();
            }
        });
    }
    if (sw.draw_edges) named_level(PickKind::edge, [&] { draw_uv_edges(canvas, *model); });
    if (sw.draw_verts)
        named_level(PickKind::vertex, [&] {
            // Wrapped in an optional to fit draw_points; a UV is always present, so no vertex is
            // left out.
            draw_points(canvas, *model, [](const Vert& v) { return std::optional<vector2dT>(uv_of(v)); });
        });
    glPopName();
}

}  // namespace plm
