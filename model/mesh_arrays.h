// Pointers to a model's elements in list order. A pass over a large std::list
// waits on memory at every node, because the next node is known only once
// the current one has arrived; a pass over an array of the same pointers asks
// for many nodes at once. Passes that visit every element, several times
// over, walk each list once into these.
//
// The arrays stay valid while no element is added or removed.
#pragma once

#include <vector>

#include "model/elements.h"

namespace plm {

class Model;

struct MeshArrays {
    std::vector<Vert*> verts;  // of vertlist
    std::vector<Edge*> edges;
    std::vector<Face*> faces;
};

// Fills `a` from m's lists, keeping its storage.
void collect_mesh(Model& m, MeshArrays& a);
MeshArrays mesh_arrays(Model& m);

}  // namespace plm
