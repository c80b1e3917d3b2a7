#include "pattern/equal_tension.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/assert.h"
#include "core/messages.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/geometry_arrays.h"
#include "model/numbering.h"
#include "model/parallel_each.h"
#include "model/topology_edits.h"

namespace plm {

namespace {

using Vec3 = vector3dT<double>;

bool usable(const Vec3& v) { return v.abs2() > 0 && std::isfinite(v.abs2()); }

// What the truncation reads of an edge, taken before anything moves.
struct EdgeFrame {
    Vec3 midpoint;
    Vec3 normal_sum;  // of the facets on both sides that are not degenerate
};

class TruncationMotif : public VertexMotif {
public:
    explicit TruncationMotif(Model& m) {
        frames_.reserve(m.edgelist.size());
        for (Edge& e : m.edgelist) {
            if (!PLM_ASSERT_MSG(e.pair != nullptr, "edge != nullptr && edge->pair != nullptr")) continue;
            EdgeFrame f;
            f.midpoint = (e.vert->pos + e.pair->vert->pos) * 0.5;
            for (const Face* face : {e.face, e.pair->face})
                if (face && !face->degenerate) f.normal_sum += face->normal;
            frames_.emplace(&e, f);
        }
    }

    void begin(const VertexFan& fan) override {
        b_ = fan.vertex;
        closed_ = fan.closed;
        creases_ = fan.creases;
    }

    Vec3 corner_position(const Edge* start, bool) override {
        // The first side of the sector that is not flat, leaving the vertex.
        const Edge* w = start->next;
        for (size_t steps = 0; w && w->type == edge_flat && steps < b_->edge.size(); ++steps) {
            if (!PLM_ASSERT_MSG(w->pair != nullptr && w->pair->next != nullptr, "enn != nullptr")) break;
            w = w->pair->next;
        }
        const auto it = frames_.find(w);
        if (!PLM_ASSERT_MSG(it != frames_.end(), "enn != nullptr")) return b_->pos;
        const EdgeFrame& f = it->second;
        // A crease folded flat has opposite normals on its sides: the facet
        // of the sector, else the vertex normal (never zero), is the axis.
        Vec3 axis = f.normal_sum;
        if (!usable(axis) && start->face) axis = start->face->normal;
        if (!usable(axis)) axis = b_->normal;
        Vec3 arm = b_->pos - f.midpoint;
        arm.rotate(axis, -45.0);
        return f.midpoint + arm;
    }

    void add_faces(Model& m, const VertexFan&, const std::vector<Sector>& sectors) override {
        const size_t n = sectors.size();
        for (size_t j = 0; j < n; ++j) {
            if (sectors[j].start->boundary) continue;
            Vert* u = sectors[j].corner;
            Vert* v = sectors[(j + n - 1) % n].corner;
            Face* f = add_face(m, {v, u, far_end(sectors[j])}, {edge_valley, edge_mountain, edge_mountain});
            if (f) valley_sides_.push_back(f->edge);  // ends at v, coming from the far end
        }
        if (closed_ && creases_ > 2) {
            std::vector<Vert*> loop;
            for (auto s = sectors.rbegin(); s != sectors.rend(); ++s) loop.push_back(s->corner);
            add_face(m, loop, std::vector<int>(loop.size(), edge_mountain));
        }
    }

    // The valley side of a triangle meets the valley side of the far end's
    // triangle, unless the far end was left as it was: then it meets the
    // crease there, which becomes a valley too.
    void settle_valleys() const {
        for (Edge* e : valley_sides_)
            if (e->pair && e->pair->type != e->type) e->pair->type = e->type;
    }

private:
    std::unordered_map<const Edge*, EdgeFrame> frames_;
    std::vector<Edge*> valley_sides_;
    Vert* b_ = nullptr;
    bool closed_ = true;
    size_t creases_ = 0;
};

bool mountain_like(const Edge* e) { return e->type == edge_mountain || e->type == edge_supp_valley; }

// The sides of the polygon of f (triangles joined across flat edges), from
// its outline side after f's edge. Empty when the outline does not close.
std::vector<Edge*> polygon_sides(Face& f, size_t limit) {
    std::vector<Edge*> sides;
    Edge* first = Edge::skip_aux_edges(f.edge, true);
    Edge* e = first;
    while (e && sides.size() <= limit) {
        sides.push_back(e);
        if (!e->next) return {};
        e = Edge::skip_aux_edges(e->next, true);
        if (e == first) return sides;
    }
    return {};
}

// Appends the groups of `mode` to eqten_groups and names their count. The
// grouped half-edges are left flagged (the refresh after clears every flag).
void group_edges(Model& m, EqualTensionMode mode) {
    if (mode == EqualTensionMode::none) return;
    m.clear_edge_flags();
    if (mode == EqualTensionMode::edge_based) {
        for (Edge& e : m.edgelist) {
            if (e.flag || (e.type != edge_valley && e.type != edge_supp_mountain)) continue;
            Edge* p = e.pair;
            if (!p || !e.next || !e.next->next || !p->next || !p->next->next) continue;
            e.flag = p->flag = true;
            Edgegroup& g = m.eqten_groups.emplace_back();
            g.edges = {e.next, e.next->next, p->next, p->next->next};
        }
    } else {
        const size_t limit = m.edgelist.size();
        for (Face& f : m.facelist) {
            const std::vector<Edge*> sides = polygon_sides(f, limit);
            if (sides.empty()) continue;
            bool all = true;
            for (const Edge* s : sides) all = all && mountain_like(s) && !s->flag;
            if (!all) continue;
            Edgegroup& g = m.eqten_groups.emplace_back();
            for (Edge* s : sides) {
                s->flag = true;
                if (mode == EqualTensionMode::face_based) {
                    g.edges.push_back(s);
                    continue;
                }
                // The edge that leads into this corner from outside the polygon.
                Edge* p = s->pair ? s->pair->prev : nullptr;
                if (p && !mountain_like(p)) p = p->prev;
                if (p) g.edges.push_back(p);
            }
        }
    }
    message("%zd eqten groups\n", m.eqten_groups.size());
    // The flags are cleared with the targets' pass that follows.
}

}  // namespace

VertexReplacement set_equal_tension(Model& m, EqualTensionMode mode) {
    m.shape_terms_on = m.shape_terms_on_prev = false;
    m.prev_step_residual = m.step_residual = 0;
    mark_creases(m);
    TruncationMotif motif(m);
    const VertexReplacement result = replace_crease_vertices(m, motif);
    motif.settle_valleys();
    // The groups of the polygons as they are; the triangles come after them.
    group_edges(m, mode);

    // The derived state of the new shape, each pass over the arrays once:
    // triangles, targets from the crease types, boundary, loops, geometry,
    // numbering and the one check of the pairs and their types.
    ElementArrays a;
    settle_replacement(m, a);
    parallel_each(a.edges, [](Edge* e) { e->rest_length = e->length; });
    reset_edge_forces(m);
    clear_forces(a.verts, a.edges);
    set_constraints(m);
    return result;
}

}  // namespace plm
