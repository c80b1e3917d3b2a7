/*
 * Draws the folded model with fixed-function OpenGL, for the screen and for picking alike.
 * draw_folded_form sets the shared state and then runs the facets, edges, vertices and overlays in
 * that order, each under a pick kind and inside a view pass. Facets and creases are either emitted
 * one by one with their ids or prepared as arrays and batches, as gl::draws_immediately decides.
 * The facet arrays live in the canvas and are refilled before they are drawn. GL state such as
 * lighting, texturing and line width carries over between passes, so moving a call can change what
 * a later pass shows.
 */
#include "view/folded_form.h"

#include <GL/gl.h>

#include "model/geometry.h"
#include "view/edge_group_glyph.h"
#include "view/folded_corners.h"
#include "view/folded_styles.h"
#include "view/gl_batch.h"
#include "view/gl_canvas.h"
#include "view/gl_passes.h"
#include "view/repeat_copies.h"
#include "view/tube_geometry.h"

namespace plm {

using gl::color;
using gl::in_selection_mode;
using gl::load_id;
using gl::named_level;
using gl::vertex;
using gl::view_pass;

namespace {

// The vertex call takes the current colour, texture coordinate and normal with it, so the position
// has to come last.
void emit_corner(const FoldedCorner& k) {
    color(k.color);
    glTexCoord2d(k.tex.x, k.tex.y);
    glNormal3d(k.normal.x, k.normal.y, k.normal.z);
    vertex(k.pos);
}

void emit_polygon(const std::vector<FoldedCorner>& corners) {
    // facet_side_corners returns an empty list for a broken loop, which is dropped here together
    // with sides of one or two corners.
    if (corners.size() < 3) return;
    glBegin(GL_POLYGON);
    for (const FoldedCorner& k : corners) emit_corner(k);
    glEnd();
}

// Both frame_arrays and draw_faces build their context here, so triangles from the arrays and
// polygons emitted singly get matching colours and textures.
CornerContext corner_context(const pliGLCanvas& canvas, const Model& model) {
    CornerContext ctx;
    ctx.colors = canvas.shade_colors();
    ctx.light_dir = canvas.light_dir;
    ctx.tex_scale = canvas.tex_scale;
    ctx.s = crease_texture_scale(model);
    ctx.cp_rotation = model.cp_rotation;
    ctx.draw_face_sign = canvas.switches().draw_face_sign;
    return ctx;
}

// crease_lines asks this before calling with_ends, which follows these pointers unchecked.
bool has_ends(const Edge& h) { return h.vert && h.pair && h.pair->vert; }

// What the crease pass draws for one half-edge: nothing unless it is the
// drawn half of its edge, then its rigid mark and its line when they show.
struct CreaseLines {
    // Stays true for a drawn half with a count of 0, whose name is still loaded in immediate mode.
    bool drawn = false;
    int count = 0;
    LineStyle styles[2];
    vector3dT<double> tail, head;
    vector2dT tail_tex, head_tex;
};

// Half-edges at which the crease pass starts threads.
constexpr std::ptrdiff_t threaded_halves = 4096;

void draw_tubes(const Model& model) {
    // The frame stretches a unit cylinder to the edge's length and radius, which would distort the
    // length of its normals; GL_NORMALIZE restores it before lighting.
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glLightfv(GL_LIGHT0, GL_AMBIENT, TubeLighting::light0_ambient.data());
    glLightfv(GL_LIGHT0, GL_SPECULAR, TubeLighting::light0_specular.data());
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, TubeLighting::model_ambient.data());
    glLightfv(GL_LIGHT1, GL_AMBIENT, TubeLighting::light1_ambient.data());
    glLightfv(GL_LIGHT1, GL_DIFFUSE, TubeLighting::light1_diffuse.data());
    // GL transforms a light position by the modelview current at this call. No identity is loaded
    // as in setup_lighting, so lights 1 and 2 follow the view's matrix.
    glLightfv(GL_LIGHT1, GL_POSITION, TubeLighting::light1_position.data());
    glLightfv(GL_LIGHT2, GL_AMBIENT, TubeLighting::light2_ambient.data());
    glLightfv(GL_LIGHT2, GL_DIFFUSE, TubeLighting::light2_diffuse.data());
    glLightfv(GL_LIGHT2, GL_POSITION, TubeLighting::light2_position.data());
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT2);

    const double mean_length = get_harmonic_mean_length(model);
    const CylinderMesh& mesh = unit_cylinder();
    // The side strip takes two vertices per segment and each cap one more than the segments: 8
    // segments would give 16 and 9.
    const int ring = 2 * CylinderMesh::segments;
    const int fan = CylinderMesh::segments + 1;
    for (const Edge& h : model.edgelist) {
        if (!is_primary_half(h)) continue;
        const double r = tube_radius(h) * mean_length;
        // Written as a negation so that a NaN radius is skipped along with zero and negative ones.
        if (!(r > 0)) continue;
        const auto frame = tube_frame(h.pair->vert->pos, h.vert->pos, r);
        if (!frame) continue;
        glPushMatrix();
        glMultMatrixd(frame->data());
        // The colour reaches the lit tube through GL_COLOR_MATERIAL, which setup_lighting switched
        // on before the edge pass.
        color(TubeLighting::tube_color);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_DOUBLE, 0, mesh.side_positions.data());
        glNormalPointer(GL_DOUBLE, 0, mesh.side_normals.data());
        glDrawArrays(GL_QUAD_STRIP, 0, ring);
        // Each cap has a single normal. With the normal array still on, glDrawArrays would read
        // the side normals instead of the value set by glNormal3d.
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3d(0, 0, -1);
        glVertexPointer(3, GL_DOUBLE, 0, mesh.bottom_positions.data());
        glDrawArrays(GL_TRIANGLE_FAN, 0, fan);
        glNormal3d(0, 0, 1);
        glVertexPointer(3, GL_DOUBLE, 0, mesh.top_positions.data());
        glDrawArrays(GL_TRIANGLE_FAN, 0, fan);
        glDisableClientState(GL_VERTEX_ARRAY);
        glPopMatrix();
    }
    // The lights go off so that the points and overlays drawn after the edges are not shaded by
    // them.
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glDisable(GL_LIGHT2);
}

void draw_vertices(pliGLCanvas& canvas, const Model& model, bool selection) {
    const ViewSwitches& sw = canvas.switches();
    glDisable(GL_TEXTURE_2D);
    gl::Batch points(gl::Batch::Kind::points, gl::draws_immediately(canvas));
    for (const Vert& v : model.vertlist) {
        const PointStyle s = folded_vertex_style(v, sw.tool);
        // The name precedes the point, so a hit on the point reports this vertex's id.
        points.name(v.id);
        if (vertex_point_drawn(s, selection)) points.point(s.size, s.color, v.pos);
    }
    if (sw.draw_aux) {
        for (const Vert& v : model.refvertlist) {
            const PointStyle s = reference_vertex_style(v);
            points.name(v.id);
            points.point(s.size, s.color, v.pos);
        }
    }
    points.draw();
}

void draw_stitches(const Model& model) {
    for (const Stitch& s : model.stitchlist) {
        if (s.active != 1 || !s.vert0 || !s.vert1) continue;
        // GL refuses a name change between glBegin and glEnd, so each stitch opens its own blocks
        // rather than sharing one for the whole list.
        load_id(s.id);
        color({1, 0, 0});
        glPointSize(6);
        glBegin(GL_POINTS);
        vertex(s.vert0->pos);
        vertex(s.vert1->pos);
        glEnd();
        glLineWidth(4);
        glBegin(GL_LINES);
        vertex(s.vert0->pos);
        vertex(s.vert1->pos);
        glEnd();
    }
    // Point size and line width are global state, so they return to 1 for later passes.
    glPointSize(1);
    glLineWidth(1);
}

void draw_cut_path(const Model& model) {
    color({1, 0, 0});
    glLineWidth(2);
    // The loop joins the last vertex back to the first. A null entry or one without a vertex is
    // passed over, which links its neighbours directly, and an empty path draws nothing.
    glBegin(GL_LINE_LOOP);
    for (const Edge* e : model.cutpath)
        if (e && e->vert) vertex(e->vert->pos);
    glEnd();
}

void draw_repeat_frames(const Model& model) {
    color({0, 1, 0});
    glLineWidth(3);
    for (const Model::Orient& frame : model.orientlist) {
        // Each run of three vertices is a separate strip of two segments. The bound drops an
        // incomplete tail: with 7 vertices, start takes 0 and 3 and the last vertex is left out.
        for (std::size_t start = 0; start + 3 <= frame.verts.size(); start += 3) {
            glBegin(GL_LINE_STRIP);
            for (std::size_t k = start; k < start + 3; ++k) {
                const Vert* v = frame.verts[k];
                if (PLM_ASSERT_MSG(v != nullptr, "vert != nullptr")) vertex(v->pos);
            }
            glEnd();
        }
    }
}

void draw_force_vectors(const Model& model) {
    const double mean_length = get_harmonic_mean_length(model);
    color({1, 0, 0});
    glLineWidth(2);
    glBegin(GL_LINES);
    for (const Vert& v : model.vertlist) {
        vertex(v.pos);
        // The segment points against the residual force, with its length scaled by the mean edge
        // length: a force of 0.5 and a mean length of 2 draw a segment 1 long.
        vertex(v.pos - v.get_residual_force() * mean_length);
    }
    glEnd();
}

}  // namespace

// Light 0 gets its parameters here but is not enabled. The facet pass turns it on itself, while
// the edge pass leaves it off.
void setup_lighting() {
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, FacetLighting::model_ambient.data());
    glLightfv(GL_LIGHT0, GL_AMBIENT, FacetLighting::light_ambient.data());
    glLightfv(GL_LIGHT0, GL_DIFFUSE, FacetLighting::light_diffuse.data());
    glLightfv(GL_LIGHT0, GL_SPECULAR, FacetLighting::light_specular.data());
    // The position is taken in eye space: the light stays with the viewer.
    glMatrixMode(GL_MODELVIEW);
    // The push and pop keep the caller's modelview intact around the identity.
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, FacetLighting::light_position.data());
    glPopMatrix();
    glEnable(GL_COLOR_MATERIAL);
    // Only the ambient term follows glColor. With no light enabled, a line therefore shows its
    // colour times the model ambient, and the diffuse and specular values below have no effect.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, FacetLighting::material_specular.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, FacetLighting::material_diffuse.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, FacetLighting::shininess);
}

namespace {

// The facets in the current matrices: named polygons one by one, or the
// arrays (with the polygons that are not triangles after them).
void draw_faces(pliGLCanvas& canvas, const Model& model, const CornerArrays* arrays) {
    const CornerContext ctx = corner_context(canvas, model);
    glEnable(GL_TEXTURE_2D);
    // The two sides of a facet lie in the same plane with opposite winding. Culling keeps the one
    // turned to the viewer, so they do not compete at equal depth.
    glEnable(GL_CULL_FACE);
    if (!arrays) {
        for (const Face& f : model.facelist) {
            load_id(f.id);
            for (bool front : {true, false}) emit_polygon(facet_side_corners(f, front, ctx));
        }
    } else {
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        // GL reads these vectors when glDrawArrays runs, so they must not be resized or refilled
        // between here and that call.
        glColorPointer(3, GL_FLOAT, 0, arrays->colors.data());
        glTexCoordPointer(2, GL_FLOAT, 0, arrays->tex.data());
        glNormalPointer(GL_FLOAT, 0, arrays->normals.data());
        glVertexPointer(3, GL_FLOAT, 0, arrays->positions.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(arrays->corner_count()));
        // Left on, the colour and texture arrays would also be read by draw_tubes, which sets
        // pointers for positions and normals only.
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        for (const Face* f : arrays->polygons)
            for (bool front : {true, false}) emit_polygon(facet_side_corners(*f, front, ctx));
    }
    glDisable(GL_CULL_FACE);
}

// The facet arrays of this frame, in the canvas's storage; none when the
// facets are drawn one by one.
const CornerArrays* frame_arrays(pliGLCanvas& canvas, const Model& model) {
    if (gl::draws_immediately(canvas)) return nullptr;
    // This overwrites the canvas's arrays, so a pointer returned earlier then shows the new
    // contents.
    fill_corner_arrays(model, corner_context(canvas, model), canvas.corner_arrays);
    return &canvas.corner_arrays;
}

}  // namespace

void draw_folded_faces(pliGLCanvas& canvas, const Model& model) {
    draw_faces(canvas, model, frame_arrays(canvas, model));
}

void draw_folded_copies(pliGLCanvas& canvas, const Model& model) {
    const std::vector<Mat4> copies = repeat_copy_matrices(model);
    // Every copy shows the same arrays in its own view.
    const CornerArrays* arrays = frame_arrays(canvas, model);
    // Without copies the model is drawn once in the plain view. Otherwise only the listed matrices
    // are drawn, so the model's own place is filled only if one of them puts it there.
    if (copies.empty()) {
        view_pass(canvas, 0, nullptr, [&] { draw_faces(canvas, model, arrays); });
        return;
    }
    // Facets emitted one by one load the same ids in every copy, so a hit on any copy reports the
    // same facet.
    for (const Mat4& m : copies) view_pass(canvas, 0, &m, [&] { draw_faces(canvas, model, arrays); });
}

void draw_folded_edges(pliGLCanvas& canvas, const Model& model) {
    const bool selection = in_selection_mode();
    const ViewSwitches& sw = canvas.switches();
    // The tubes load no names, so picking goes by the crease lines below even while tubes are
    // shown.
    if (!selection && sw.draw_tensegrity) {
        draw_tubes(model);
        return;
    }
    const double s = crease_texture_scale(model);
    // The ends of h's line with the texture coordinates of their corners.
    auto with_ends = [&](const Edge& h) {
        CreaseLines out;
        out.tail = h.pair->vert->pos;
        out.head = h.vert->pos;
        // p2d belongs to the corner at a half-edge's head, so the tail's value is on h.prev.
        // Without a prev, the pair's head is the same vertex, but its p2d comes from the other
        // side of the edge.
        out.tail_tex = corner_tex_coord(h.prev ? h.prev->p2d : h.pair->p2d, model.cp_rotation, s, canvas.tex_scale);
        out.head_tex = corner_tex_coord(h.p2d, model.cp_rotation, s, canvas.tex_scale);
        return out;
    };
    auto crease_lines = [&](const Edge& h) {
        if (!is_drawn_half(h) || !has_ends(h)) return CreaseLines{};
        CreaseLines out = with_ends(h);
        out.drawn = true;
        // The mark goes in ahead of the crease line. When both show, count runs from 0 to 2, which
        // fills styles exactly.
        if (shows_rigid_mark(h, sw.draw_rigid, sw.tool)) out.styles[out.count++] = rigid_mark_style;
        if (const auto style = folded_edge_style(h, sw.show_flat_edges, selection)) out.styles[out.count++] = *style;
        return out;
    };
    auto put = [](gl::Batch& batch, const CreaseLines& c) {
        for (int k = 0; k < c.count; ++k)
            batch.line(c.styles[k].width, c.styles[k].color, c.tail, c.tail_tex, c.head, c.head_tex);
    };
    const bool immediate = gl::draws_immediately(canvas);

    // The underlay is drawn in its plain colour; the coordinates that with_ends supplies have no
    // effect while texturing is off.
    glDisable(GL_TEXTURE_2D);
    if (!sw.draw_facets) {
        gl::Batch underlay(gl::Batch::Kind::lines, immediate, true);
        for (const Edge& h : model.edgelist) {
            if (!is_primary_half(h) || h.type == edge_flat) continue;
            CreaseLines strip = with_ends(h);
            // The strip takes slot 0 and count becomes 1. drawn stays false, since put looks at
            // count alone.
            strip.styles[strip.count++] = underlay_style;
            underlay.name(h.id);
            put(underlay, strip);
        }
        // The strips must be drawn before the creases: both run between the same ends, and
        // GL_LEQUAL lets the later line cover the earlier one at equal depth.
        underlay.draw();
    }
    glEnable(GL_TEXTURE_2D);
    gl::Batch creases(gl::Batch::Kind::lines, immediate, true);
    if (immediate) {
        for (const Edge& h : model.edgelist) {
            const CreaseLines c = crease_lines(h);
            if (!c.drawn) continue;
            creases.name(h.id);
            put(creases, c);
        }
    } else {
        // The lines of each half at its place in the list, found on threads:
        // the half-edges and their ends lie far apart in memory.
        std::vector<const Edge*> halves;
        // The solver's arrays serve only while current_elements returns them. Otherwise one walk
        // of the list gathers the pointers, because the parallel loop needs to reach an element by
        // index.
        if (const ElementArrays* a = model.solver.current_elements(model)) {
            halves.assign(a->edges.begin(), a->edges.end());
        } else {
            halves.reserve(model.edgelist.size());
            for (const Edge& h : model.edgelist) halves.push_back(&h);
        }
        std::vector<CreaseLines> lines(halves.size());
        const auto n = static_cast<std::ptrdiff_t>(halves.size());
#pragma omp parallel for schedule(static) if (n >= threaded_halves)
        // Each iteration writes its own slot and only reads the model, so no lock is used. The
        // batch is filled afterwards on one thread, which keeps list order whatever the number of
        // threads.
        for (std::ptrdiff_t i = 0; i < n; ++i)
            lines[static_cast<std::size_t>(i)] = crease_lines(*halves[static_cast<std::size_t>(i)]);
        // Halves that are not drawn have a count of 0 and add nothing, so drawn needs no test
        // here.
        for (const CreaseLines& c : lines) put(creases, c);
    }
    creases.draw();
}

void draw_edge_groups(pliGLCanvas& canvas, const std::list<Model::Edgegroup>& groups) {
    const bool facets = canvas.switches().draw_facets;
    for (const Model::Edgegroup& group : groups) {
        const GroupGlyph glyph = edge_group_glyph(group, canvas.view());
        // GL_LINES takes vertices in pairs, so the shared point is repeated for each midpoint: 3
        // midpoints give 6 vertices.
        auto spokes = [&] {
            glBegin(GL_LINES);
            for (const auto& m : glyph.midpoints) {
                vertex(glyph.point);
                vertex(m);
            }
            glEnd();
        };
        // Named before the white strip, so a hit on it reports this group.
        load_id(group.id);
        // The coloured spokes, 1 wide, later cover the middle of this strip, 3 wide, leaving a
        // white border; they pass at the same depth because of GL_LEQUAL.
        if (!facets) {
            color({1, 1, 1});
            glLineWidth(3);
            spokes();
        }
        color(group.selected ? Rgb{1, 0.5, 1} : Rgb{0, 0.7, 0});
        glLineWidth(1);
        spokes();
        glPointSize(6);
        glBegin(GL_POINTS);
        vertex(glyph.point);
        glEnd();
        glPointSize(1);
        glLineWidth(1);
    }
}

void draw_folded_form(pliGLCanvas& canvas, Model* model) {
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // This return comes before the name stack is set up, so a canvas without a model draws nothing
    // and loads no names.
    if (!model) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    const ViewSwitches& sw = canvas.switches();
    const bool selection = in_selection_mode();
    const ToolId tool = sw.tool;

    // glLoadName replaces the top of the stack and fails on an empty one, hence the placeholder.
    // GL ignores name calls outside selection mode, so the same code serves drawing and picking.
    glInitNames();
    glPushName(pick_placeholder);

    if (sw.draw_facets && !sw.draw_tensegrity) {
        named_level(PickKind::facet, [&] {
            // A positive offset pushes the facets away from the viewer, so edges lying in them win
            // the depth test. Without edges the slope factor drops to 0 and only the constant unit
            // remains.
            glPolygonOffset(sw.draw_edges ? 1.0f : 0.0f, 1.0f);
            setup_lighting();
            glEnable(GL_LIGHT0);
            // draw_folded_copies opens a view pass for each copy, so it is not wrapped in one here
            // as the single model is.
            if (!model->orientlist.empty()) {
                draw_folded_copies(canvas, *model);
            } else {
                view_pass(canvas, 0, nullptr, [&] { draw_folded_faces(canvas, *model); });
            }
        });
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }

    if (sw.draw_edges) {
        named_level(PickKind::edge, [&] {
            // Lighting without lights: the lines show their colour as it is.
            setup_lighting();
            view_pass(canvas, 0, nullptr, [&] { draw_folded_edges(canvas, *model); });
        });
    }

    if (sw.draw_verts) {
        named_level(PickKind::vertex, [&] {
            view_pass(canvas, -0.001, nullptr, [&] { draw_vertices(canvas, *model, selection); });
        });
    }

    // The edge pass can leave texturing on, and draw_vertices, which also turns it off, may have
    // been skipped.
    glDisable(GL_TEXTURE_2D);
    auto overlay = [&](auto&& draw) {
        named_level(PickKind::overlay, [&] { view_pass(canvas, -0.002, nullptr, draw); });
    };
    // The stitches, cut path, groups and frames show with draw_aux or while a tool that works on
    // them is active, so that tool can display them with the auxiliary drawing off.
    if (sw.draw_aux || tool == ToolId::stitch_vertices) overlay([&] { draw_stitches(*model); });
    if (sw.draw_aux || tool == ToolId::cut || tool == ToolId::flood) overlay([&] { draw_cut_path(*model); });
    if (sw.draw_aux || tool == ToolId::eq_tension)
        overlay([&] { draw_edge_groups(canvas, model->eqten_groups); });
    if (sw.draw_aux || tool == ToolId::eq_length)
        overlay([&] { draw_edge_groups(canvas, model->equal_length_groups); });
    if (sw.draw_aux || tool == ToolId::eq_angle)
        overlay([&] { draw_edge_groups(canvas, model->equal_angle_groups); });
    if (sw.draw_aux || tool == ToolId::tessellate) overlay([&] { draw_repeat_frames(*model); });
    // The force vectors belong to no tool: they need both the bending condition and draw_aux.
    if (canvas.conditions()[ConstraintOptions::bending] && sw.draw_aux)
        overlay([&] { draw_force_vectors(*model); });

    // Removes the placeholder pushed before the first pass, once no later call needs a name to
    // replace.
    glPopName();
    glDisable(GL_DEPTH_TEST);
}

}  // namespace plm
