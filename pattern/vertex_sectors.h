// Replacing the crease vertices of a surface by small motifs: the walk the
// vertex-motif and the equal-tension generators share.
//
// Every edge between two facets that is not flat is a crease. A vertex with
// creases is cut apart at them: the corners of its facets from one crease to
// the next (a sector) move to a new vertex of that sector, the crease halves
// are detached from each other, a motif fills the gaps with new facets, and
// the loose half-edges are paired again and closed at the border. Once every
// vertex is done the replaced ones leave the model with every reference to
// them (Model::remove_elements).
//
// Vertices left as they are: those without creases; a closed vertex with a
// single crease (it has one sector, whose two sides would both join the
// crease's far end); and a vertex whose fan does not reach all of its
// half-edges (a pinched vertex where several fans meet). The far ends of
// their creases tuck onto them and the result stays a sound mesh.
#pragma once

#include <cstddef>
#include <vector>

#include "linalg/vector3d.h"
#include "model/geometry_arrays.h"
#include "model/model.h"

namespace plm {

// Flags every crease half-edge (a facet on both sides, neither half flat) and
// makes it a mountain; clears every other half-edge's flag. Returns the
// number of crease half-edges.
size_t mark_creases(Model& m);

// The half-edges ending at one vertex, in turning order.
struct VertexFan {
    Vert* vertex = nullptr;
    std::vector<Edge*> in;  // from the pair of its first outgoing half-edge, each step q->next->pair
    size_t creases = 0;     // flagged ones
    bool closed = true;     // each has a facet
    bool whole = false;     // the walk came back to its start and met every half-edge leaving the vertex
};
VertexFan fan_of(Vert* v);

// One sector of a replaced vertex: the half-edge that starts it (a crease, or
// the side of a facet along the border), and the vertex its corners moved
// to. The start's `boundary` is set when no facet joins that sector to the
// one before (the border passes between them).
struct Sector {
    Edge* start = nullptr;
    Vert* corner = nullptr;
    bool crease = false;  // the start was a crease (its pair had a facet)
};

// What differs between the generators: where a sector's vertex goes, and the
// facets that fill the gaps.
class VertexMotif {
public:
    virtual ~VertexMotif() = default;
    // A vertex with creases is about to be cut apart.
    virtual void begin(const VertexFan& fan) = 0;
    // The position of the new vertex of the sector that `start` starts.
    virtual vector3dT<double> corner_position(const Edge* start, bool crease) = 0;
    // The sector's vertex is made and `start` leads to it.
    virtual void sector_made(Model& m, const Sector& sector) {}
    // The facets over the gaps, through add_face, once every sector is made.
    virtual void add_faces(Model& m, const VertexFan& fan, const std::vector<Sector>& sectors) = 0;
};

// A new vertex at p (target position at the origin) at the end of vertlist.
Vert* append_vertex(Model& m, const vector3dT<double>& p);

// The vertex at the far end of a sector's crease, as the earlier steps left it.
inline Vert* far_end(const Sector& s) { return s.start->prev->vert; }

struct VertexReplacement {
    size_t replaced = 0;
    size_t single_crease = 0;  // closed vertices with one crease, left as they are
    size_t pinched = 0;        // vertices whose fan misses some of their half-edges, left
};

// Cuts every vertex with creases apart as above, in list order, with the
// creases marked (mark_creases) and the facet links otherwise sound. Each
// vertex's loose half-edges are paired and closed among themselves, in list
// order, so the work is linear in the mesh. The replaced vertices are
// removed at the end; the caller refreshes the derived data (see
// settle_replacement).
VertexReplacement replace_crease_vertices(Model& m, VertexMotif& motif);

// After the replacement: every flag cleared, the target fold angles from the
// crease types, every facet of more than three corners split into triangles
// and the flat diagonals folded past a right angle flipped, then the topology
// refresh (topology_changed) over the arrays left in `a`. Whether the check
// passed.
bool settle_replacement(Model& m, ElementArrays& a);

}  // namespace plm
