#include "model/mesh_arrays.h"

#include <list>

#include "model/model.h"

namespace plm {

namespace {

template <class T>
std::vector<T*> pointers_of(std::list<T>& list) {
    std::vector<T*> out;
    out.reserve(list.size());
    for (T& x : list) out.push_back(&x);
    return out;
}

}  // namespace

MeshArrays mesh_arrays(Model& m) {
    return {pointers_of(m.vertlist), pointers_of(m.edgelist), pointers_of(m.facelist)};
}

}  // namespace plm
