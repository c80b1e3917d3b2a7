// Structural checks of the half-edge mesh.
//
// Every check reports what it finds and goes on, and every broken structure
// it finds makes it return false: a model that fails is never solved, and the
// next fan walk over it could crash or spin.
#include "model/consistency.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/assert.h"
#include "core/messages.h"
#include "model/boundary.h"
#include "model/mesh_arrays.h"
#include "model/model.h"
#include "model/parallel_each.h"

namespace plm {

namespace {

// Whether every half-edge passes the link tests of check_edges, read on the
// OpenMP team; the checks then report nothing. Where one fails, the checks
// run one by one, so that their reports come in their order.
bool links_hold(const Edge* e) {
    const Edge* p = e->pair;
    return p && p->pair == e && e->next && e->next->prev == e && e->prev && e->prev->next == e &&
           e->type == p->type && e->vert != p->vert && (e->face || p->face);
}

bool links_sound(const std::vector<Edge*>& edges) { return parallel_all_of(edges, links_hold); }

// The number of sides of f's loop when it closes through three sides or
// more naming f, else 0.
size_t closed_loop_sides(const Face* f, size_t limit) {
    if (!f->edge || f->edge->face != f) return 0;
    size_t k = 0;
    const Edge* h = f->edge;
    do {
        ++k;
        h = h->next;
    } while (h != nullptr && h != f->edge && h->face == f && k <= limit);
    return h == f->edge && k >= 3 ? k : 0;
}

// Whether every facet's loop closes within `limit` sides, read on the team;
// `sides` gets the count of their sides.
bool loops_closed(const std::vector<Face*>& faces, size_t limit, std::int64_t& sides) {
    const std::int64_t n = static_cast<std::int64_t>(faces.size());
    bool sound = true;
    std::int64_t count = 0;
#pragma omp parallel for schedule(static) reduction(&& : sound) reduction(+ : count) if (n > 32768)
    for (std::int64_t i = 0; i < n; ++i) {
        const size_t k = closed_loop_sides(faces[static_cast<size_t>(i)], limit);
        sound = sound && k > 0;
        count += static_cast<std::int64_t>(k);
    }
    sides = count;
    return sound;
}

// Whether every facet's loop closes through three sides or more naming the
// facet, and these sides are all the half-edges that name a facet; read on
// the OpenMP team as for links_sound.
bool loops_sound(const std::vector<Face*>& faces, const std::vector<Edge*>& edges) {
    std::int64_t sides = 0;
    if (!loops_closed(faces, edges.size(), sides)) return false;
    std::int64_t faced = 0;
    const std::int64_t m = static_cast<std::int64_t>(edges.size());
#pragma omp parallel for schedule(static) reduction(+ : faced) if (m > 32768)
    for (std::int64_t i = 0; i < m; ++i) faced += edges[static_cast<size_t>(i)]->face != nullptr;
    return faced == sides;
}

// Whether the walk from every half-edge without facet around its head's fan
// ends at its next, read on the team. Each walk gets the budget that the
// one-by-one pass shares among all of them; a team member whose walks
// together pass it gives up (the pass one by one then decides), so a broken
// fan cannot make the walks quadratic.
bool fan_holds(Edge* e, size_t limit, size_t& spent) {
    if (e->face) return true;
    size_t budget = limit - std::min(spent, limit);
    const size_t before = budget;
    const bool holds = boundary_successor(e, budget) == e->next;
    spent += before - budget;
    return holds;
}

bool fans_sound(const std::vector<Edge*>& edges) {
    const std::int64_t n = static_cast<std::int64_t>(edges.size());
    const size_t limit = edges.size();
    bool sound = true;
    size_t total = 0;
#pragma omp parallel if (n > 32768) reduction(&& : sound) reduction(+ : total)
    {
        size_t spent = 0;
#pragma omp for schedule(static)
        for (std::int64_t i = 0; i < n; ++i) sound = sound && fan_holds(edges[static_cast<size_t>(i)], limit, spent);
        total += spent;
    }
    // One shared budget holds every walk when the walks together fit in it.
    return sound && total <= limit;
}

// Whether the outgoing lists hold exactly the half-edges, each once in the
// list of its tail, with the tests of check_verts all passing; read on the
// team. When every entry's tail is its list's vertex and every half-edge is
// in its tail's list, the lists hold every half-edge; if they have no more
// entries than there are half-edges, they hold nothing else and none twice.
// A long list (a vertex of many facets) is left to the pass one by one.
bool entries_hold(const Vert* v) {
    constexpr size_t long_list = 64;
    const auto& out = v->edge;
    bool ok = !out.empty() && out.size() <= long_list;
    for (size_t k = 0; ok && k < out.size(); ++k) ok = out[k] && out[k]->pair && out[k]->pair->vert == v;
    return ok;
}

// Every vertex's outgoing entries hold, and there are `half_edges` of them
// in all. A vertex reads its few outgoing half-edges and their twins: the
// work of a dozen half-edges.
bool entries_hold_all(const std::vector<Vert*>& verts, std::int64_t half_edges) {
    const std::int64_t nv = static_cast<std::int64_t>(verts.size());
    bool sound = true;
    std::int64_t entries = 0;
#pragma omp parallel for schedule(static) reduction(&& : sound) reduction(+ : entries) if (nv > 4096)
    for (std::int64_t i = 0; i < nv; ++i) {
        const Vert* v = verts[static_cast<size_t>(i)];
        sound = sound && entries_hold(v);
        entries += static_cast<std::int64_t>(v->edge.size());
    }
    return sound && entries == half_edges;
}

bool listed_by_tail(const Edge* e) {
    const Vert* tail = e->pair ? e->pair->vert : nullptr;
    return tail && std::find(tail->edge.begin(), tail->edge.end(), e) != tail->edge.end();
}

bool outgoing_sound(const std::vector<Vert*>& verts, const std::vector<Edge*>& edges) {
    return entries_hold_all(verts, static_cast<std::int64_t>(edges.size())) && parallel_all_of(edges, listed_by_tail);
}

// Sets every half-edge's work flag to `on`, on the team.
void set_flags(const std::vector<Edge*>& edges, bool on) {
    parallel_each(edges, [on](Edge* e) { e->flag = on; });
}

}  // namespace

namespace {

// The link tests of check_edges one by one, each failure reported: first
// the pairs, loops and types; the twins only when those hold.
bool link_checks(const std::vector<Edge*>& edges) {
    bool ok = true;
    for (const Edge* edge : edges) {
        if (!edge->pair) {
            message("edge->pair == null\t");
            ok = false;
        } else if (edge->pair->pair != edge) {
            message("edge != edge->pair->pair\t");
            ok = false;
        }
    }
    for (const Edge* edge : edges) {
        // The back link is only tested where the forward link exists.
        if (!PLM_ASSERT_MSG(edge->next != nullptr, "edge->next != nullptr")) {
            ok = false;
        } else if (!PLM_ASSERT_MSG(edge->next->prev == edge, "edge->next->prev == edge")) {
            ok = false;
        }
        if (!PLM_ASSERT_MSG(edge->prev != nullptr, "edge->prev != nullptr")) {
            ok = false;
        } else if (!PLM_ASSERT_MSG(edge->prev->next == edge, "edge->prev->next == edge")) {
            ok = false;
        }
    }
    for (const Edge* edge : edges) {
        if (edge->pair &&
            !PLM_ASSERT_MSG(edge->type == edge->pair->type, "edge->type == edge->pair->type"))
            ok = false;
    }
    return ok;
}

bool twin_checks(const std::vector<Edge*>& edges) {
    bool ok = true;
    for (const Edge* edge : edges) {
        if (!PLM_ASSERT_MSG(edge->vert != edge->pair->vert, "edge->vert != edge->pair->vert")) ok = false;
        if (!PLM_ASSERT_MSG(edge->face != nullptr || edge->pair->face != nullptr,
                            "edge->face != nullptr || edge->pair->face != nullptr"))
            ok = false;
    }
    return ok;
}

}  // namespace

bool check_edges(const std::vector<Edge*>& edges) {
    bool ok = true;
    if (!links_sound(edges)) {
        // The walks below follow the links these check.
        if (!link_checks(edges)) return false;
        ok = twin_checks(edges);
    }
    if (ok && fans_sound(edges)) return true;
    // Each walk stays inside one fan sector of a vertex, and each sector is
    // walked once: the whole pass is linear in the number of half-edges.
    size_t budget = edges.size();
    for (Edge* e : edges) {
        if (e->face) continue;
        if (!PLM_ASSERT_MSG(boundary_successor(e, budget) == e->next, "edge->next follows the fan of edge->vert"))
            ok = false;
    }
    return ok;
}

bool check_edges(Model& m) { return check_edges(mesh_arrays(m).edges); }

namespace {

// Reference vertices are no mesh corners.
bool refverts_sound(const Model& m) {
    bool ok = true;
    for (const Vert& v : m.refvertlist)
        if (!PLM_ASSERT_MSG(v.edge.empty(), "refvert->edge.empty()")) ok = false;
    return ok;
}

}  // namespace

bool check_verts(const Model& m, const std::vector<Vert*>& verts, const std::vector<Edge*>& edges) {
    if (outgoing_sound(verts, edges)) return refverts_sound(m);
    bool ok = true;
    // Every half-edge is marked, and each outgoing entry takes its mark away:
    // an entry found unmarked is listed twice, a mark left over is a
    // half-edge that its tail does not list.
    set_flags(edges, true);
    for (const Vert* vert : verts) {
        if (!PLM_ASSERT_MSG(vert->edge.size() > 0, "vert->edge.size() > 0")) ok = false;
        for (Edge* edge : vert->edge) {
            if (!PLM_ASSERT_MSG(edge != nullptr, "edge != nullptr")) {
                ok = false;
                continue;
            }
            if (!PLM_ASSERT_MSG(edge->flag, "each half-edge listed once by its tail")) ok = false;
            edge->flag = false;
            if (!PLM_ASSERT_MSG(edge->pair != nullptr, "edge->pair != nullptr")) {
                ok = false;
            } else if (!PLM_ASSERT_MSG(vert == edge->pair->vert, "vert == edge->pair->vert")) {
                ok = false;
            }
        }
    }
    for (Edge* e : edges) {
        if (!PLM_ASSERT_MSG(!e->flag, "each half-edge listed by its tail")) ok = false;
        e->flag = false;
    }
    return refverts_sound(m) && ok;
}

bool check_verts(Model& m) {
    const MeshArrays a = mesh_arrays(m);
    return check_verts(m, a.verts, a.edges);
}

bool check_faces(const std::vector<Face*>& faces, const std::vector<Edge*>& edges) {
    if (loops_sound(faces, edges)) return true;
    bool ok = true;
    // Loops of distinct facets are disjoint, so when their sides add up to
    // the half-edges that name a facet, every such half-edge is on its own
    // facet's loop. The budget ends a walk that does not close.
    size_t budget = edges.size();
    size_t sides = 0;
    for (const Face* face : faces) {
        if (!PLM_ASSERT_MSG(face->edge != nullptr, "face->edge != nullptr")) {
            ok = false;
            continue;
        }
        if (!PLM_ASSERT_MSG(face->edge->face == face, "face->edge->face == face")) {
            ok = false;
            continue;
        }
        size_t n = 0;
        bool closed = false;
        const Edge* h = face->edge;
        while (h != nullptr && h->face == face && budget > 0) {
            --budget;
            ++n;
            h = h->next;
            if (h == face->edge) {
                closed = true;
                break;
            }
        }
        if (!PLM_ASSERT_MSG(closed, "face loop closes through sides naming the face")) {
            ok = false;
            // A walk that used up the budget leaves none for the others.
            if (budget == 0) return false;
        } else if (!PLM_ASSERT_MSG(n >= 3, "face loop has three sides or more")) {
            ok = false;
        }
        sides += n;
    }
    size_t faced = 0;
    for (const Edge* e : edges)
        if (e->face) ++faced;
    if (ok && !PLM_ASSERT_MSG(faced == sides, "each facet half-edge on its facet's loop")) ok = false;
    return ok;
}

bool check_faces(Model& m) {
    const MeshArrays a = mesh_arrays(m);
    return check_faces(a.faces, a.edges);
}

namespace {

// What the fast reads of check_edges, check_verts and check_faces say
// together, with one read of each array: a half-edge's links, its fan, its
// place in its tail's list and whether it names a facet are read at once.
bool mesh_sound(const Model& m, const std::vector<Vert*>& verts, const std::vector<Edge*>& edges,
                const std::vector<Face*>& faces) {
    const std::int64_t ne = static_cast<std::int64_t>(edges.size());
    const size_t limit = edges.size();
    bool sound = true;
    size_t walked = 0;
    std::int64_t faced = 0;
#pragma omp parallel if (ne > 32768) reduction(&& : sound) reduction(+ : walked, faced)
    {
        size_t spent = 0;
#pragma omp for schedule(static)
        for (std::int64_t i = 0; i < ne; ++i) {
            Edge* e = edges[static_cast<size_t>(i)];
            sound = sound && links_hold(e) && fan_holds(e, limit, spent) && listed_by_tail(e);
            faced += e->face != nullptr;
        }
        walked += spent;
    }
    if (!sound || walked > limit) return false;
    if (!entries_hold_all(verts, ne)) return false;
    std::int64_t sides = 0;
    if (!loops_closed(faces, limit, sides) || sides != faced) return false;
    for (const Vert& v : m.refvertlist)
        if (!v.edge.empty()) return false;
    return true;
}

}  // namespace

bool check_mesh(Model& m, const std::vector<Vert*>& verts, const std::vector<Edge*>& edges,
                const std::vector<Face*>& faces) {
    if (mesh_sound(m, verts, edges, faces)) return true;
    const bool edges_ok = check_edges(edges);
    const bool verts_ok = check_verts(m, verts, edges);
    const bool faces_ok = check_faces(faces, edges);
    return edges_ok && verts_ok && faces_ok;
}

bool check_perimeter_loops(const Model& m) {
    for (const auto& loop : m.perimloops) {
        if (loop.empty()) continue;
        if (!PLM_ASSERT_MSG(loop.size() > 1, "enext != ethis")) {
            // One entry cannot close a loop of edges.
            message("perimloops unconnected\n");
            return false;
        }
        for (auto ethis = loop.begin(); ethis != loop.end(); ++ethis) {
            auto enext = std::next(ethis);
            if (enext == loop.end()) enext = loop.begin();
            const bool linked = *ethis && *enext && (*enext)->pair &&
                                (*ethis)->vert == (*enext)->pair->vert;
            if (!PLM_ASSERT_MSG(linked,
                                "ethis.operator *()->vert == enext.operator *()->pair->vert")) {
                message("perimloops unconnected\n");
                return false;
            }
        }
    }
    return true;
}

bool check_consistency(Model& m) {
    // One walk of each list; the checks then run over the arrays.
    const MeshArrays a = mesh_arrays(m);
    const bool mesh_ok = check_mesh(m, a.verts, a.edges, a.faces);
    return check_perimeter_loops(m) && mesh_ok;
}

}  // namespace plm
