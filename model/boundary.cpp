#include "model/boundary.h"

#include <list>
#include <vector>

#include "model/geometry_arrays.h"

namespace plm {

namespace {

// The loops from `facetless` (every half-edge without facet, in list order,
// none flagged), each from its first member not yet in a loop. Every half
// flagged is added to `flagged`.
void perimeter_loops(Model& m, const std::vector<Edge*>& facetless, std::vector<Edge*>& flagged) {
    m.perimloops.clear();
    for (Edge* b : facetless) {
        if (b->flag) continue;
        std::list<Edge*>& loop = m.perimloops.emplace_back();
        // Walk the facet-less halves backwards so that each entry's head is the
        // next entry's tail; a half already flagged ends an open or tangled loop.
        Edge* c = b;
        do {
            c->flag = true;
            flagged.push_back(c);
            if (c->pair) {
                loop.push_back(c->pair);
                c->pair->flag = true;
                flagged.push_back(c->pair);
            }
            c = c->prev;
        } while (c && c != b && !c->flag);
    }
}

}  // namespace

void build_perimeter_loops(Model& m) { build_perimeter_loops(m, list_pointers(m.edgelist)); }

void build_perimeter_loops(Model& m, const std::vector<Edge*>& edges) {
    for (Edge* e : edges) e->flag = false;
    std::vector<Edge*> facetless;
    for (Edge* e : edges)
        if (!e->face) facetless.push_back(e);
    std::vector<Edge*> flagged;
    perimeter_loops(m, facetless, flagged);
    for (Edge* e : edges) e->flag = false;
}

void build_perimeter_loops(Model& m, const ElementArrays& a) {
    clear_edge_flags(a);
    std::vector<Edge*> flagged;
    perimeter_loops(m, a.facetless, flagged);
    // Nothing else was flagged.
    for (Edge* e : flagged) e->flag = false;
}

void mark_boundary(Model& m) { mark_boundary(list_pointers(m.edgelist)); }

void mark_boundary(const std::vector<Edge*>& edges) {
    for (Edge* e : edges) {
        e->boundary = false;
        if (e->vert) e->vert->boundary = false;
    }
    for (Edge* e : edges) {
        if (e->face) continue;
        e->boundary = true;
        if (e->vert) e->vert->boundary = true;
        if (e->pair) {
            e->pair->boundary = true;
            if (e->pair->vert) e->pair->vert->boundary = true;
        }
    }
}

Edge* boundary_successor(Edge* b, size_t& budget) {
    if (b == nullptr || b->face != nullptr) return nullptr;
    Edge* o = b->pair;
    while (o != nullptr && o->face != nullptr) {
        if (budget == 0 || o->prev == nullptr) return nullptr;
        --budget;
        o = o->prev->pair;
    }
    return o;
}

void link_boundary_fans(Model& m, Vert* v) {
    if (v == nullptr) return;
    size_t budget = m.edgelist.size();
    for (Edge* o : v->edge) {
        Edge* b = o ? o->pair : nullptr;
        if (b == nullptr || b->face != nullptr) continue;
        Edge* n = boundary_successor(b, budget);
        if (n == nullptr) continue;
        b->next = n;
        n->prev = b;
    }
}

bool boundary_fans_linked(Model& m, Vert* v) {
    if (v == nullptr) return false;
    size_t budget = m.edgelist.size();
    for (Edge* o : v->edge) {
        Edge* b = o ? o->pair : nullptr;
        if (b == nullptr) return false;
        if (b->face == nullptr && boundary_successor(b, budget) != b->next) return false;
    }
    return true;
}

}  // namespace plm
