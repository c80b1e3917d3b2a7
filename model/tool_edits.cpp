/*
 * Carries out edits on whatever is selected: crease types, flags, cuts, flips, stitches, groups,
 * frames and reorientation. A typical edit checks the selection, changes the model and ends in
 * finish, which renumbers, empties the selection and marks the conditions as changed. Stitching,
 * grouping and framing need an exact count and otherwise return null with the selection intact,
 * whereas flipping and reorienting spend it even when they fail. Removals copy the chosen pointers
 * before the selection is cleared. The facet corner tool is the exception, since it produces a
 * selection instead of using one up.
 */
#include "model/tool_edits.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/constants.h"
#include "model/change.h"
#include "model/geometry.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/selection.h"
#include "model/topology_edits.h"
#include "model/transforms.h"

namespace plm {

namespace {

// The selection is spent by every tool edit, and what the edit changed
// (types, flags, stitches, groups) is read by the condition rows: the next
// solve step rebuilds them.
void finish(Model& m) {
    assign_ids(m);
    clear_selection(m, 'a');
    conditions_changed(m);
}

bool has_end_ids(const Edge* h) {
    return h && h->pair && h->vert && h->pair->vert && h->vert->id >= 0 && h->pair->vert->id >= 0;
}

}  // namespace

// Relies on the order of the enumerators: whatever lies from edge_mountain to edge_unassigned
// counts as a crease.
bool is_crease_type(int type) { return type >= edge_mountain && type <= edge_unassigned; }

double crease_target_angle(int type) {
    switch (type) {
        case edge_mountain:
        case edge_supp_mountain: return -pi;
        case edge_valley:
        case edge_supp_valley: return pi;
        default: return 0;
    }
}

bool assign_crease_type(Model& m, int type) {
    if (!is_crease_type(type)) return false;
    const double target = crease_target_angle(type);
    // Both halves of an edge may be listed; the second visit assigns the same values again, so no
    // flag is needed as in toggle_rigid_edges.
    for (Edge* h : m.selected_edges) {
        if (!PLM_ASSERT(h != nullptr)) continue;
        h->type = type;
        if (h->pair) h->pair->type = type;
        h->set_target_angle(target);
    }
    // Stands in for finish: the same renumbering, clearing and condition mark, with the parity,
    // targets and edge forces that follow the new types refreshed in between.
    assign_ids(m);
    clear_selection(m, 'a');
    assign_layer_parity(m);
    set_flat_foldability_targets(m);
    set_developability_targets(m);
    reset_edge_forces(m);
    // Fold angles are unwrapped against their targets.
    positions_changed(m);
    conditions_changed(m);
    return true;
}

bool& vertex_flag(Vert& v, VertexFlag flag) {
    switch (flag) {
        case VertexFlag::grounded: return v.grounded;
        case VertexFlag::support: return v.support;
        case VertexFlag::non_dev: return v.non_dev;
        case VertexFlag::non_flat: break;
    }
    return v.non_flat;
}

void toggle_vertex_flag(Model& m, VertexFlag flag) {
    for (Vert* v : m.selected_verts) {
        if (!PLM_ASSERT(v != nullptr)) continue;
        bool& f = vertex_flag(*v, flag);
        f = !f;
    }
    positions_changed(m);
    finish(m);
}

void toggle_rigid_edges(Model& m) {
    // Both halves of an edge may be listed: the flag keeps the second entry
    // from flipping the edge back.
    m.clear_edge_flags();
    for (Edge* h : m.selected_edges) {
        if (!PLM_ASSERT(h != nullptr) || h->flag) continue;
        h->rigid = !h->rigid;
        h->flag = true;
        if (h->pair) {
            // The other half copies the new value instead of flipping its own, so halves that
            // disagreed come out equal.
            h->pair->rigid = h->rigid;
            h->pair->flag = true;
        }
    }
    m.clear_edge_flags();
    finish(m);
}

int unweld_selected_edges(Model& m) {
    // Each cut renumbers and may split a boundary vertex, so which half is
    // primary can change between cuts: choose the halves first.
    std::vector<Edge*> halves;
    std::unordered_set<const Edge*> taken;
    for (Edge* h : m.selected_edges) {
        if (!PLM_ASSERT(h != nullptr) || taken.count(h) || (h->pair && taken.count(h->pair))) continue;
        taken.insert(h);
        halves.push_back(h);
    }
    int cut = 0;
    for (Edge* h : halves) {
        // Only an edge with a face on both sides can be cut. The test runs just before each cut,
        // on the mesh as the earlier cuts left it.
        if (h->face && h->pair && h->pair->face && cut_edge(m, h)) ++cut;
    }
    finish(m);
    return cut;
}

bool flip_selected_edge(Model& m) {
    const bool flipped = !m.selected_edges.empty() && m.selected_edges.front() &&
                         flip_edge(m, m.selected_edges.front());
    finish(m);
    return flipped;
}

Stitch* stitch_selected_verts(Model& m) {
    if (m.selected_verts.size() != 2) return nullptr;
    Vert* a = m.selected_verts.front();
    Vert* b = m.selected_verts.back();
    if (!PLM_ASSERT(a != nullptr && b != nullptr) || a == b) return nullptr;
    m.stitchlist.emplace_front(a, b);
    Stitch* s = &m.stitchlist.front();
    finish(m);
    return s;
}

void remove_selected_stitches(Model& m) {
    Model::Removal gone;
    for (Stitch* s : m.selected_stitches)
        if (PLM_ASSERT(s != nullptr)) gone.stitches.push_back(s);
    // The selection goes first, so that it never points at stitches already removed.
    clear_selection(m, 'a');
    m.remove_elements(gone);
    finish(m);
}

Edgegroup* group_selected_edges(Model& m, std::list<Edgegroup>& groups) {
    // One half per edge: the one whose head id is the smaller.
    std::list<Edge*> members;
    for (Edge* h : m.selected_edges)
        if (has_end_ids(h) && h->vert->id < h->pair->vert->id) members.push_back(h);
    // Two whole edges are required, with both halves listed. Head and tail ids 3/7, 7/3, 2/5 and
    // 5/2 make four entries, of which 3/7 and 2/5 become members.
    if (m.selected_edges.size() != 4 || members.size() != 2) return nullptr;
    groups.emplace_back();
    Edgegroup* g = &groups.back();
    g->edges = std::move(members);
    finish(m);
    return g;
}

void remove_selected_groups(Model& m, std::list<Edgegroup>& groups) {
    const std::unordered_set<const Edgegroup*> chosen(m.selected_groups.begin(), m.selected_groups.end());
    clear_selection(m, 'a');
    groups.remove_if([&](const Edgegroup& g) { return chosen.count(&g) != 0; });
    finish(m);
}

// Builds the rigid motion that puts o at the origin, x on the positive first axis and y in the
// plane of the first two. With o = (1,0,0), x = (3,0,0), y = (1,2,0) the axes stay as they are,
// the shift is (-1,0,0), and x lands on (2,0,0).
std::optional<Matrix> orient_matrix(const vector3dT<double>& o, const vector3dT<double>& x,
                                    const vector3dT<double>& y) {
    vector3dT<double> ex = x - o;
    const vector3dT<double> oy = y - o;
    const double lx = ex.abs();
    if (!(lx > 0) || !std::isfinite(lx)) return std::nullopt;
    ex /= lx;
    vector3dT<double> ez = ex.cross(oy);
    // As ex has unit length, lz is |oy| times the sine of the angle at o. Comparing it with |oy|
    // makes the limit independent of scale, and y equal to o fails as well.
    const double lz = ez.abs();
    // Collinear points leave only rounding noise across the line.
    if (!(lz > 1e-12 * oy.abs()) || !std::isfinite(lz)) return std::nullopt;
    ez /= lz;
    const vector3dT<double> ey = ez.cross(ex);
    Matrix t(4, 4);
    const vector3dT<double> rows[3] = {ex, ey, ez};
    for (std::size_t i = 0; i < 3; ++i) {
        t(i, 0) = rows[i].x;
        t(i, 1) = rows[i].y;
        t(i, 2) = rows[i].z;
        // The rotated origin moved back: O itself lands on the origin.
        t(i, 3) = -rows[i].dot(o);
    }
    t(3, 3) = 1;
    return t;
}

bool orient_by_selected_verts(Model& m) {
    std::optional<Matrix> t;
    // The order of selection matters: origin, then axis direction, then the side of the plane.
    if (m.selected_verts.size() == 3) {
        auto it = m.selected_verts.begin();
        const Vert* o = *it++;
        const Vert* x = *it++;
        const Vert* y = *it;
        if (PLM_ASSERT(o && x && y)) t = orient_matrix(o->pos, x->pos, y->pos);
    }
    clear_selection(m, 'a');
    if (!t) return false;
    apply_transform(m, *t);
    return true;
}

Orient* frame_selected_verts(Model& m) {
    if (m.selected_verts.size() != 6) return nullptr;
    if (std::find(m.selected_verts.begin(), m.selected_verts.end(), nullptr) != m.selected_verts.end())
        return nullptr;
    m.orientlist.emplace_front();
    Orient* o = &m.orientlist.front();
    o->verts.assign(m.selected_verts.begin(), m.selected_verts.end());
    finish(m);
    return o;
}

void remove_selected_frames(Model& m) {
    // These pointers are only compared with addresses in the list, not followed.
    const std::unordered_set<const Orient*> chosen(m.selected_orients.begin(), m.selected_orients.end());
    m.selected_orients.clear();
    m.orientlist.remove_if([&](const Orient& o) { return chosen.count(&o) != 0; });
    finish(m);
}

void select_facet_corners(Model& m) {
    for (Face* f : m.selected_faces) {
        if (!PLM_ASSERT(f != nullptr) || !f->edge) continue;
        const Edge* e = f->edge;
        // Bounds the walk by the number of half edges, so a ring that never returns to its first
        // edge still ends.
        std::size_t steps = 0;
        do {
            if (e->vert) e->vert->selected = 1;
            e = e->next;
        } while (e && e != f->edge && ++steps <= m.edgelist.size());
    }
    // The walk only sets marks on vertices, so collect_selection runs last, once the facets are
    // dropped.
    clear_selection(m, 'f');
    collect_selection(m);
}

}  // namespace plm
