#include "model/mesh_arrays.h"

#include <cstddef>
#include <iterator>
#include <list>

#include "model/model.h"

namespace plm {

namespace {

// Pointers to the elements of list[begin, end) into out[first ...], walking
// forward; or, with `backward`, from the element before `end` down to `begin`
// into out[last], out[last - 1], ...
template <class T>
void take_forward(typename std::list<T>::iterator it, std::size_t count, T** out) {
    for (std::size_t i = 0; i < count; ++i, ++it) out[i] = &*it;
}
template <class T>
void take_backward(typename std::list<T>::iterator end, std::size_t count, T** out_end) {
    for (std::size_t i = 1; i <= count; ++i) out_end[-static_cast<std::ptrdiff_t>(i)] = &*--end;
}

}  // namespace

void collect_mesh(Model& m, MeshArrays& a) {
    // A list walk waits for memory at every node. The three walks run side by
    // side on the OpenMP team, the half-edges' and the facets' from both ends
    // at once (the lists link both ways), each half into its own part.
    a.verts.resize(m.vertlist.size());
    a.edges.resize(m.edgelist.size());
    a.faces.resize(m.facelist.size());
    const std::size_t edges_front = a.edges.size() / 2, faces_front = a.faces.size() / 2;
    const bool team = a.edges.size() > 4096;
#pragma omp parallel sections if (team)
    {
#pragma omp section
        take_forward<Vert>(m.vertlist.begin(), a.verts.size(), a.verts.data());
#pragma omp section
        take_forward<Edge>(m.edgelist.begin(), edges_front, a.edges.data());
#pragma omp section
        take_backward<Edge>(m.edgelist.end(), a.edges.size() - edges_front, a.edges.data() + a.edges.size());
#pragma omp section
        take_forward<Face>(m.facelist.begin(), faces_front, a.faces.data());
#pragma omp section
        take_backward<Face>(m.facelist.end(), a.faces.size() - faces_front, a.faces.data() + a.faces.size());
    }
}

MeshArrays mesh_arrays(Model& m) {
    MeshArrays a;
    collect_mesh(m, a);
    return a;
}

}  // namespace plm
