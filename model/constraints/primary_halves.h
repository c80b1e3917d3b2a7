// The primary halves of a model's edges (Edge::primary_sign() == 1), one per
// edge, in list order: where most row families put an edge's one row.
#pragma once

#include <vector>

#include "model/model.h"

namespace plm {

// f(edge) on every primary half in list order: from `primary` when the caller
// keeps them (as the solver does), else found edge by edge.
template <class F>
void for_each_primary(Model& m, const std::vector<Edge*>* primary, F&& f) {
    if (primary) {
        for (Edge* e : *primary) f(*e);
        return;
    }
    for (Edge& e : m.edgelist)
        if (e.primary_sign() == 1) f(e);
}

}  // namespace plm
