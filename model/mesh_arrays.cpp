#include "model/mesh_arrays.h"

#include <list>

#include "model/model.h"

namespace plm {

namespace {

template <class T>
void take_pointers(std::list<T>& list, std::vector<T*>& out) {
    out.clear();
    out.reserve(list.size());
    for (T& x : list) out.push_back(&x);
}

}  // namespace

void collect_mesh(Model& m, MeshArrays& a) {
    take_pointers(m.vertlist, a.verts);
    take_pointers(m.edgelist, a.edges);
    take_pointers(m.facelist, a.faces);
}

MeshArrays mesh_arrays(Model& m) {
    MeshArrays a;
    collect_mesh(m, a);
    return a;
}

}  // namespace plm
