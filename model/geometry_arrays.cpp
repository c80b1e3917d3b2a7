#include "model/geometry_arrays.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "model/model.h"
#include "model/parallel_each.h"

namespace plm {

bool ElementArrays::current_for(const Model& m) const {
    return taken && topology == m.revision.topology && vert_count == m.vertlist.size() &&
           edge_count == m.edgelist.size() && face_count == m.facelist.size();
}

void collect_elements(Model& m, ElementArrays& a) {
    collect_mesh(m, a);
    // What each half-edge is, read on the team (on a large model every read
    // waits for memory); the lists are then filled in list order here.
    enum : unsigned char { triangle = 1, primary = 2, open = 4 };
    std::vector<unsigned char> kinds(a.edges.size());
    unsigned char* kind = kinds.data();
    Edge* const* edges = a.edges.data();
    parallel_for(a.edges.size(), [&](std::size_t i) {
        const Edge* e = edges[i];
        unsigned char k = 0;
        if (e->face && e->next && e->next->next && e->next->next->next == e) k |= triangle;
        if (e->primary_sign() == 1) k |= primary;
        if (!e->face) k |= open;
        kind[i] = k;
    });
    a.hinges.clear();
    a.others.clear();
    a.primary.clear();
    a.facetless.clear();
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        Edge* e = a.edges[i];
        (kind[i] & triangle ? a.hinges : a.others).push_back(e);
        if (kind[i] & primary) a.primary.push_back(e);
        if (kind[i] & open) a.facetless.push_back(e);
    }

    // Boundary loops through next, each from the first of its members in list
    // order; a broken loop ends where its links stop.
    a.boundary.clear();
    a.loop_begin.assign(1, 0);
    std::unordered_set<const Edge*> done;
    done.reserve(a.facetless.size());
    for (Edge* e : a.facetless) {
        if (done.count(e)) continue;
        Edge* h = e;
        std::size_t count = 0;
        do {
            a.boundary.push_back(h);
            done.insert(h);
            ++count;
            h = h->next;
        } while (h && h != e && !h->face && !done.count(h) && count <= a.edges.size());
        a.loop_begin.push_back(a.boundary.size());
    }

    a.topology = m.revision.topology;
    a.vert_count = m.vertlist.size();
    a.edge_count = m.edgelist.size();
    a.face_count = m.facelist.size();
    a.taken = true;
}

void clear_edge_flags(const ElementArrays& a) {
    const std::int64_t n = static_cast<std::int64_t>(a.edges.size());
#pragma omp parallel for schedule(static) if (n > 32768)
    for (std::int64_t i = 0; i < n; ++i) a.edges[static_cast<std::size_t>(i)]->flag = false;
}

}  // namespace plm
