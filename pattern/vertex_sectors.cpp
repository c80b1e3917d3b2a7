#include "pattern/vertex_sectors.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/assert.h"
#include "core/constants.h"
#include "model/change.h"
#include "model/halfedge_walk.h"
#include "model/mesh_builder.h"
#include "model/numbering.h"
#include "model/parallel_each.h"
#include "model/topology_edits.h"
#include "model/triangulation.h"

namespace plm {

size_t mark_creases(Model& m) {
    size_t creases = 0;
    for (Edge& e : m.edgelist) {
        const Edge* p = e.pair;
        e.flag = e.type != edge_flat && p && p->type != edge_flat && e.face && p->face;
        if (!e.flag) continue;
        e.type = edge_mountain;
        ++creases;
    }
    return creases;
}

VertexFan fan_of(Vert* v) {
    VertexFan fan;
    fan.vertex = v;
    if (!v || v->edge.empty() || !v->edge.front() || !v->edge.front()->pair) return fan;
    Edge* const start = v->edge.front()->pair;
    // One incoming half-edge per outgoing one: a longer walk is a broken fan.
    const size_t limit = v->edge.size();
    Edge* q = start;
    for (;;) {
        if (q->vert != v || fan.in.size() >= limit) return fan;
        fan.in.push_back(q);
        if (q->flag) ++fan.creases;
        if (!q->face) fan.closed = false;
        if (!q->next || !q->next->pair) return fan;
        q = q->next->pair;
        if (q == start) break;
    }
    // Each q->next leaves v, and distinct q give distinct ones.
    fan.whole = fan.in.size() == v->edge.size();
    return fan;
}

Vert* append_vertex(Model& m, const vector3dT<double>& p) {
    return &m.vertlist.emplace_back(p, vector3dT<double>(0, 0, 0));
}

namespace {

bool has_crease(const Vert& v) {
    return std::any_of(v.edge.begin(), v.edge.end(), [](const Edge* o) { return o && o->pair && o->pair->flag; });
}

// Walks b's fan from its first crease: creases are detached and start a
// sector, as does a facet side along the border; the corners between move
// to the vertex of their sector. The half-edges left without twin go to `open`.
void split_sectors(Model& m, const VertexFan& fan, VertexMotif& motif, std::vector<Sector>& sectors,
                   std::vector<Edge*>& open) {
    const size_t n = fan.in.size();
    size_t first = 0;
    while (first < n && !fan.in[first]->flag) ++first;
    if (!PLM_ASSERT_MSG(first < n, "edge0 != edge00")) return;

    for (size_t k = 0; k < n; ++k) {
        Edge* g = fan.in[(first + k) % n];
        const bool pair_faced = g->pair && g->pair->face;
        g->boundary = !(g->next && g->next->face && pair_faced);
        if (!g->flag && pair_faced) {
            // A flat side inside a sector: it ends where the corner before it went.
            Vert* corner = g->pair->prev->vert;
            g->vert = corner;
            if (g->next && g->next->face) corner->edge.push_back(g->next);
            continue;
        }
        const bool crease = g->flag;
        if (crease) {
            Edge* old = g->pair;
            g->pair = nullptr;
            open.push_back(g);
            if (old) {
                old->pair = nullptr;
                open.push_back(old);
            }
        }
        Vert* corner = append_vertex(m, motif.corner_position(g, crease));
        g->vert = corner;
        corner->edge.push_back(g->next);
        // Along the border the facet-less side leaving this sector starts here
        // too; no facet links it, so the corner must list it.
        if (!crease && g->pair) corner->edge.push_back(g->pair);
        g->flag = false;
        sectors.push_back({g, corner, crease});
        motif.sector_made(m, sectors.back());
    }
}

}  // namespace

VertexReplacement replace_crease_vertices(Model& m, VertexMotif& motif) {
    VertexReplacement result;
    // The vertices made on the way have no crease ending at them: only the
    // vertices there now can be replaced.
    std::vector<Vert*> originals;
    originals.reserve(m.vertlist.size());
    for (Vert& v : m.vertlist) originals.push_back(&v);

    Model::Removal gone;
    std::vector<Sector> sectors;
    std::vector<Edge*> open;
    for (Vert* b : originals) {
        const VertexFan fan = fan_of(b);
        if (!fan.whole) {
            if (has_crease(*b)) ++result.pinched;
            continue;
        }
        if (fan.creases == 0) continue;
        if (fan.closed && fan.creases == 1) {
            ++result.single_crease;
            continue;
        }
        sectors.clear();
        open.clear();
        motif.begin(fan);
        split_sectors(m, fan, motif, sectors, open);
        const auto last = std::prev(m.edgelist.end());
        motif.add_faces(m, fan, sectors);
        for (auto it = std::next(last); it != m.edgelist.end(); ++it) open.push_back(&*it);
        connect_pairs(open);
        close_boundary(m, open);
        b->edge.clear();
        gone.verts.push_back(b);
        ++result.replaced;
    }
    m.remove_elements(gone);
    return result;
}

namespace {

// What the flip acts on: a flat edge folded past a quarter turn.
bool folded_flat(const Edge* e) { return e->type == edge_flat && std::fabs(e->fold_angle) > pi / 2; }

}  // namespace

bool settle_replacement(Model& m, ElementArrays& a) {
    for (Edge& e : m.edgelist) {
        e.flag = false;
        e.target_fold_angle = target_fold_angle_of(e.type);
    }
    // The motifs' polygons, and any facet of more corners the surface had
    // (each keeps its corner count through the walk).
    std::vector<Face*> polygons;
    for (Face& f : m.facelist)
        if (f.edge && !walk::is_triangle(f.edge)) polygons.push_back(&f);
    for (Face* f : polygons) triangulate_face_links(m, f->edge);
    bool sound = topology_changed(m, a);
    const std::vector<Edge*> folded = parallel_pick(a.edges, folded_flat);
    if (!folded.empty() && flip_folded_edges(m, folded) > 0) sound = topology_changed(m, a);
    return sound;
}

}  // namespace plm
