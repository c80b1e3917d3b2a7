#include "model/geometry_arrays.h"

#include <cstdint>
#include <unordered_set>

#include "model/model.h"

namespace plm {

bool ElementArrays::current_for(const Model& m) const {
    return taken && topology == m.revision.topology && vert_count == m.vertlist.size() &&
           edge_count == m.edgelist.size() && face_count == m.facelist.size();
}

void collect_elements(Model& m, ElementArrays& a) {
    collect_mesh(m, a);
    a.hinges.clear();
    a.others.clear();
    a.primary.clear();
    for (Edge* e : a.edges) {
        const bool triangle = e->face && e->next && e->next->next && e->next->next->next == e;
        (triangle ? a.hinges : a.others).push_back(e);
        if (e->primary_sign() == 1) a.primary.push_back(e);
    }

    // Boundary loops through next, each from the first of its members in list
    // order; a broken loop ends where its links stop.
    a.boundary.clear();
    a.loop_begin.assign(1, 0);
    std::unordered_set<const Edge*> done;
    for (Edge* e : a.edges) {
        if (e->face || done.count(e)) continue;
        Edge* h = e;
        std::size_t n = 0;
        do {
            a.boundary.push_back(h);
            done.insert(h);
            ++n;
            h = h->next;
        } while (h && h != e && !h->face && !done.count(h) && n <= a.edges.size());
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
