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
#include "model/parallel_each.h"
#include "model/polygon_triangulation.h"
#include "model/topology_edits.h"

namespace plm {

namespace {

// Scratch kept between calls: a load cuts a million facets, most of them
// quads, and the allocations would cost more than the cuts.
struct Cutting {
    std::vector<Edge*> sides;  // the loop, then both halves of each new edge
    size_t loop_sides = 0;
    std::vector<Face*> pieces;  // the facet, then each new facet
    PolygonLoop polygon;

    // What a long loop left is given back rather than kept for good.
    void release_long() {
        constexpr size_t kept = 4096;
        if (sides.capacity() > kept) *this = Cutting{};
    }
};

Cutting& cutting() {
    thread_local Cutting c;
    return c;
}

// Cuts the facet of e into triangles as triangulate_polygon says, with the
// facet's normal taken from its outline; the geometry is left as it was.
// False when there was nothing to cut.
bool cut_facet(Model& m, Edge* e, Cutting& c) {
    if (e == nullptr || e->face == nullptr || walk::is_triangle(e)) return false;
    std::vector<Edge*>& sides = c.sides;
    sides.clear();
    const size_t limit = m.edgelist.size();
    for (Edge* h = e; h != nullptr && sides.size() <= limit; h = h->next) {
        sides.push_back(h);
        if (h->next == e) break;
    }
    if (sides.size() <= 3 || sides.back()->next != e) return false;
    const size_t n_sides = c.loop_sides = sides.size();
    PolygonLoop& polygon = c.polygon;
    polygon.normal = e->face->normal;
    polygon.corners.clear();
    polygon.vertex.clear();
    // A vertex at several corners keeps one number, that of its first corner.
    constexpr size_t few = 32;  // below this a scan beats hashing
    std::unordered_map<const Vert*, int> vertex_ids;
    for (const Edge* h : sides) {
        polygon.corners.push_back(h->vert->pos);
        int id = static_cast<int>(polygon.vertex.size());
        if (n_sides <= few) {
            for (size_t k = 0; k + 1 < polygon.corners.size(); ++k)
                if (sides[k]->vert == h->vert) {
                    id = polygon.vertex[k];
                    break;
                }
        } else {
            id = vertex_ids.emplace(h->vert, static_cast<int>(vertex_ids.size())).first->second;
        }
        polygon.vertex.push_back(id);
    }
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
    c.pieces.assign(1, e->face);
    for (const PolygonSplit& cut : cuts) {
        Edge* q = split_face_links(m, sides[cut.e0], sides[cut.e1]);
        if (q == nullptr) break;
        sides.push_back(q->pair);
        sides.push_back(q);
        c.pieces.push_back(q->face);
    }
    return true;
}

// The pieces' geometry once, in the order of the whole recompute: every side
// and the fold angle of its twin (which reads the piece's third corner), then
// the facets (a triangle's corners are its facet's), then the corners'
// vertex sums.
void update_pieces(const Cutting& c) {
    for (Edge* h : c.sides) {
        if (walk::is_triangle(h)) {
            h->update_hinge();
        } else {
            h->update();
        }
        if (h->pair && h->pair->face) h->pair->update_hinge();
    }
    for (Face* f : c.pieces) f->update();
    for (size_t k = 0; k < c.loop_sides; ++k) c.sides[k]->vert->update();
}

}  // namespace

void triangulate_face(Model& m, Edge* e) {
    Cutting& c = cutting();
    if (cut_facet(m, e, c)) update_pieces(c);
    c.release_long();
}

void triangulate_face_links(Model& m, Edge* e) {
    Cutting& c = cutting();
    cut_facet(m, e, c);
    c.release_long();
}

bool triangulate_facets(Model& m) {
    // The pieces of a facet cut into triangles are flagged and refreshed
    // together at the end, on the team: the hinge of every flat side and of
    // its twin in a facet that is no such piece, then the piece. That is what
    // triangulate_face writes there, read once the topology is final. The
    // other hinges and the corners' vertex sums are left to the caller's
    // refresh. A facet whose cutting stopped short (a broken loop) is
    // refreshed at once, as triangulate_face does it.
    for (Face& f : m.facelist) f.flag = false;
    Cutting& c = cutting();
    std::vector<Face*> pieces;
    const size_t faces_before = m.facelist.size();
    // Facets appended meanwhile are reached too: those flagged are triangles
    // already, the others are looked at again.
    for (auto it = m.facelist.begin(); it != m.facelist.end(); ++it) {
        if (it->flag || !cut_facet(m, it->edge, c)) continue;
        const bool triangles = std::all_of(c.pieces.begin(), c.pieces.end(),
                                           [](const Face* f) { return walk::is_triangle(f->edge); });
        if (!triangles) {
            update_pieces(c);
            continue;
        }
        for (Face* f : c.pieces) f->flag = true;
        pieces.insert(pieces.end(), c.pieces.begin(), c.pieces.end());
    }
    // Each half-edge is written by one piece: its own, or the one across.
    parallel_each(pieces, [](Face* f) {
        Edge* h = f->edge;
        for (int k = 0; k < 3; ++k, h = h->next) {
            if (h->type == edge_flat) h->update_hinge();
            Edge* twin = h->pair;
            if (twin && twin->type == edge_flat && twin->face && !twin->face->flag) twin->update_hinge();
        }
        f->update();
    });
    parallel_each(pieces, [](Face* f) { f->flag = false; });
    c.release_long();
    return m.facelist.size() != faces_before;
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
