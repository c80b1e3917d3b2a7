// The elements of a model as arrays in list order, for the passes that visit
// all of them. A walk over a std::list cannot ask for the next node before
// the current one has arrived, so on a large model every step waits for
// memory; a walk over an array of the same pointers can ask for many at once,
// and can be split over threads.
//
// The arrays hold pointers into the model's lists: they stay valid while no
// element is added or removed, i.e. while Model::revision.topology stays the
// same (see current_for), as the solver's rows do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "model/elements.h"
#include "model/mesh_arrays.h"

namespace plm {

class Model;

// The lists as arrays (MeshArrays) and what the solver's passes need besides.
struct ElementArrays : MeshArrays {
    // Half-edges of triangles, for which the hinge is all their own update
    // adds to the facet's, and the others, each in list order.
    std::vector<Edge*> hinges, others;
    // The loops of half-edges without facet, each from its first member in
    // list order: loop k is boundary[loop_begin[k]] .. boundary[loop_begin[k + 1] - 1].
    std::vector<Edge*> boundary;
    std::vector<std::size_t> loop_begin{0};
    // The half-edges without facet in list order.
    std::vector<Edge*> facetless;
    // The primary halves (Edge::primary_sign() == 1) in list order; they
    // depend on the numbering as well, which follows the list order.
    std::vector<Edge*> primary;

    // What the arrays were taken from.
    uint64_t topology = 0;
    std::size_t vert_count = 0, edge_count = 0, face_count = 0;
    bool taken = false;

    // Whether the arrays still describe m: taken from it at its current
    // topology revision, with the same list sizes.
    bool current_for(const Model& m) const;
    std::size_t loop_count() const { return loop_begin.size() - 1; }
};

// Pointers to the elements of a list, in list order (for the passes that
// need one or two of the arrays only).
template <class T>
std::vector<T*> list_pointers(std::list<T>& list) {
    std::vector<T*> out;
    out.reserve(list.size());
    for (T& x : list) out.push_back(&x);
    return out;
}

// Fills `a` from m's lists and links. The primary halves need current ids.
void collect_elements(Model& m, ElementArrays& a);

// Clears Edge::flag on every half-edge of `a`.
void clear_edge_flags(const ElementArrays& a);

}  // namespace plm
