// Splitting polygon facets into triangles inside their outline: the cuts are
// chosen from the corner positions alone (polygon_triangulation.h) and made
// here with split_face, in that order.
#include "model/triangulation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/constants.h"
#include "model/halfedge_walk.h"
#include "model/model.h"
#include "model/polygon_triangulation.h"
#include "model/topology_edits.h"

namespace plm {

namespace {

// The splits of triangulate_face: the loop's `n_sides` sides first, then the
// two halves of each new edge. Empty when nothing was split.
std::vector<Edge*> split_into_triangles(Model& m, Edge* e, size_t& n_sides) {
    if (e == nullptr || e->face == nullptr || walk::is_triangle(e)) return {};
    std::vector<Edge*> sides = walk::loop_of(e, m.edgelist.size());
    if (sides.size() <= 3 || sides.back()->next != e) return {};
    PolygonLoop polygon;
    polygon.normal = e->face->normal;
    std::unordered_map<const Vert*, int> vertex_ids;
    for (const Edge* h : sides) {
        polygon.corners.push_back(h->vert->pos);
        polygon.vertex.push_back(vertex_ids.emplace(h->vert, static_cast<int>(vertex_ids.size())).first->second);
    }
    n_sides = sides.size();
    const std::vector<PolygonSplit> cuts = triangulate_polygon(polygon);
    // Each piece starts from the facet's normal and reads as turned over when
    // its own points against it. The facet's update took the normal at its
    // first corner, which points the other way when that corner is reflex;
    // the pieces get the outline's (its vector area) instead.
    vector3dT<double> outline{0, 0, 0};
    for (size_t k = 0; k < n_sides; ++k)
        outline += (polygon.corners[k] - polygon.corners[0]).cross(polygon.corners[(k + 1) % n_sides] -
                                                                   polygon.corners[0]);
    const double outline_len = outline.abs();
    if (outline_len > 0 && std::isfinite(outline_len)) e->face->normal = outline / outline_len;
    for (const PolygonSplit& cut : cuts) {
        Edge* q = split_face_links(m, sides[cut.e0], sides[cut.e1]);
        if (q == nullptr) break;
        sides.push_back(q->pair);
        sides.push_back(q);
    }
    return sides;
}

}  // namespace

void triangulate_face(Model& m, Edge* e) {
    size_t n_sides = 0;
    const std::vector<Edge*> sides = split_into_triangles(m, e, n_sides);
    if (sides.empty()) return;
    // The pieces' geometry once, in the order of the whole recompute: every
    // side and the fold angle of its twin (which reads the piece's third
    // corner), then the facets (a triangle's corners are its facet's), then
    // the corners' vertex sums.
    std::unordered_set<Face*> pieces;
    for (Edge* h : sides) {
        pieces.insert(h->face);
        if (walk::is_triangle(h)) {
            h->update_hinge();
        } else {
            h->update();
        }
        if (h->pair && h->pair->face) h->pair->update_hinge();
    }
    for (Face* f : pieces) f->update();
    for (size_t k = 0; k < n_sides; ++k) sides[k]->vert->update();
}

void triangulate_face_links(Model& m, Edge* e) {
    size_t n_sides = 0;
    split_into_triangles(m, e, n_sides);
}

namespace {

// A search from anywhere in `region` flips nothing when every flat side of
// each of its facets is folded at most a right angle and leads to a facet of
// the region (so the search cannot leave it).
bool settled_facet(const Face& f, const std::unordered_set<const Face*>& region, size_t limit) {
    for (const Edge* h : walk::loop_of(f.edge, limit)) {
        if (h->type != edge_flat) continue;
        if (std::fabs(h->fold_angle) > pi / 2) return false;
        if (!h->pair || !h->pair->face || !region.count(h->pair->face)) return false;
    }
    return true;
}

}  // namespace

void triangulate_all(Model& m) {
    // Each search spreads over the whole flat region of its facet; repeating
    // it from every facet of a large region costs quadratic time (a loaded
    // sheet of flat edges). A region found settled is skipped until something
    // in it changes: its facet's own triangulation (checked piece by piece) or
    // a flip (update_all refreshes every fold angle, so everything is open
    // again). The outcome is that of searching from every facet.
    std::unordered_set<const Face*> settled;
    // Facets appended meanwhile are reached too; they are triangles.
    for (auto it = m.facelist.begin(); it != m.facelist.end(); ++it) {
        const auto before = std::prev(m.facelist.end());
        triangulate_face(m, it->edge);
        if (settled.count(&*it)) {
            std::vector<const Face*> pieces{&*it};
            for (auto n = std::next(before); n != m.facelist.end(); ++n) pieces.push_back(&*n);
            settled.insert(pieces.begin(), pieces.end());
            const bool still = std::all_of(pieces.begin(), pieces.end(), [&](const Face* f) {
                return settled_facet(*f, settled, m.edgelist.size());
            });
            if (still) continue;
            settled.clear();
        }
        std::unordered_set<const Face*> reached;
        if (flip_folded_diagonals(m, it->edge, &reached)) {
            settled.clear();
        } else if (std::all_of(reached.begin(), reached.end(),
                               [&](const Face* f) { return settled_facet(*f, reached, m.edgelist.size()); })) {
            settled.insert(reached.begin(), reached.end());
        }
    }
}

}  // namespace plm
