// Building a half-edge model from polygons: the one way every reader, pattern
// generator and test fixture makes a mesh.
//
//     auto scratch = make_scratch_model(target);    // readers build apart
//     MeshBuilder b(*scratch);
//     for (const auto& p : points) b.add_vertex(p); // vertex i: the i-th call
//     for (const auto& f : facets) {
//         b.add_face(f.corners, f.types);
//         if (!b.error().empty()) return refuse(b.error());
//     }
//     b.repair();                                   // twins, border, checks
//     ... edge data, found through b.vertex(i) ...
//     b.reset();                                    // triangles, numbering, rest state
//     move_built_model(target, *scratch);           // only when the whole file was taken
//
// Generators with plain polygons call build_polygon_mesh, which does it all.
//
// add_face links the facet's own loop, first made into loops a mesh can hold
// (model/corner_loops.h): a side from a vertex to itself is dropped, a corner
// list that passes a corner twice is split there, and what encloses no area
// (a facet of fewer than three corners, a slit) is left out. A facet split or
// left out is named on the console and in notes(). A list that walks an
// outline and the holes inside it, joined by bridges, is built as the facet
// with its holes: triangles joined by flat edges, as reset() would split it.
// repair() turns the loose
// loops into a valid mesh:
//  - sides running opposite ways between two vertices become twins (the first
//    free one; a third facet on an edge stays unpaired); both take the side
//    type the earlier facet gave (or the later one's when the earlier gave
//    none), with its target fold angle;
//  - every other side gets a facet-less border twin, both unassigned (5),
//    and the border twins are linked into loops;
//  - vertices no facet uses move to the front of refvertlist (several: in
//    reverse order);
//  - the consistency checks run (false when one fails; the mesh is kept) and
//    the geometry is brought up to date;
//  - a geometry that is not finite (a position that is no number, or
//    lengths, angles or areas that overflow, as coordinates near the largest
//    double give) fails too: error() and the console name the first vertex
//    where it is so, in the order the vertices were added.
// reset() splits every polygon into triangles joined by flat edges (a flat
// edge already folded past a right angle is flipped), then numbers the model
// and takes its derived state: layer parities, geometry, developability and
// flat-foldability targets, rest lengths and corner cotangents, bounding
// boxes, perimeter loops, UV defaults and the crease-pattern layout.
//
// Console: add_face prints "Face %zu encloses no area: left out." and "Face
// %zu passes a corner twice: taken as %zu faces." (facets counted from 0 in
// the order given); repair() prints "deleted %zu degenerate edges" (the sides
// of no length add_face dropped), "connected %zu edges" and "deleted %zu
// independent vert " when their counts are not zero, then "closed the
// boundary".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "linalg/vector3d.h"
#include "model/mesh_arrays.h"
#include "model/model.h"

namespace plm {

class MeshBuilder {
public:
    // Builds into m, which should hold no mesh yet.
    explicit MeshBuilder(Model& m);

    // A vertex at pos (target position at the origin); its index is the
    // number of vertices added before it.
    Vert* add_vertex(const vector3dT<double>& pos);
    size_t vertex_count() const { return verts_.size(); }
    // The vertex of an index, null when there is none. Stays valid through
    // repair() and reset(), also when the vertex moves to refvertlist.
    Vert* vertex(size_t index) const { return index < verts_.size() ? verts_[index] : nullptr; }

    // A facet over the corner loop: side k runs from corner k to corner k + 1
    // (the last back to the first) and is the facet's k-th half-edge; the
    // facet's edge is side 0. `side_types` is empty or holds one crease type
    // (EdgeType) per side. Refused, with nothing added and error() saying
    // why, for fewer than two corners, a corner that names no vertex, or side
    // types that do not fit. A list that is no simple loop is split or left
    // out (see above): the result is the first facet made, null when none
    // was, with error() empty.
    Face* add_face(const std::vector<size_t>& corners, const std::vector<int>& side_types = {});
    // Why the last add_face refused its facet, or why repair() found the
    // geometry not finite; empty when it took it.
    const std::string& error() const { return error_; }
    // The console lines about facets split or left out, in order.
    const std::vector<std::string>& notes() const { return notes_; }

    // The loose facets into a valid mesh (see above). False when a
    // consistency check failed; the mesh is kept either way.
    bool repair();
    // Sides that two facets run the same way, as neighbours wound against
    // each other do: repair() cannot pair them, so the sheet is cut along
    // them. Counted by repair(); the readers say it in their notes.
    struct WindingCuts {
        size_t faces = 0;  // facets with such a side
        size_t sides = 0;  // edges cut so
    };
    const WindingCuts& winding_cuts() const { return winding_cuts_; }

    // Triangulation and derived state; after repair() and any edge data.
    // Whether it split or flipped anything (see reset_after_load).
    bool reset();

private:
    // The reason repair() gives for a geometry that is not finite; empty when it is.
    std::string non_finite_geometry() const;
    // One facet over a simple loop of corners; sides[k] picks the type of
    // side k (side k itself when `sides` is empty).
    Face* link_facet(const std::vector<size_t>& corners, const std::vector<size_t>& sides,
                     const std::vector<int>& side_types);
    void note(const std::string& line);

    Model& m_;
    std::vector<Vert*> verts_;
    MeshArrays built_;  // what add_vertex and add_face made, in list order, until repair()
    std::string error_;
    std::vector<std::string> notes_;
    size_t facets_given_ = 0;  // add_face calls that were not refused
    size_t zero_sides_ = 0;    // sides of no length left out by add_face
    WindingCuts winding_cuts_;
    bool fresh_;               // m held no mesh when the builder started
    // The corners (vertex indices) of each half-edge add_face linked, in
    // built_.edges order: the pairing reads them instead of the elements.
    std::vector<uint32_t> side_tails_, side_heads_;
};

// A model to build into apart from `target`, with its switches and edge
// parameters (so that the derived data come out as they would in target).
std::unique_ptr<Model> make_scratch_model(const Model& target);

// Moves a finished model into target, meant to be empty (a non-empty one gets
// the mesh appended), and numbers the result: into an empty target with the
// same switches the built model's numbering is taken over as it stands.
void move_built_model(Model& target, Model& built);

// Polygons as plain data, for generators: one build_polygon_mesh call adds,
// repairs and resets.
struct PolygonMesh {
    std::vector<vector3dT<double>> positions;
    std::vector<std::vector<size_t>> faces;       // corner loops into positions
    std::vector<std::vector<int>> side_types;     // empty, or one entry per face (each as in add_face)
};

// Builds `mesh` into m (empty). False, with error text in *reason when given,
// when a facet is refused (m then holds a partial mesh) or a check fails.
// Facets split or left out (see add_face) are no failure.
bool build_polygon_mesh(Model& m, const PolygonMesh& mesh, std::string* reason = nullptr);

// ---- the stages of repair() and reset(), in their order ----
// The builder runs them; they are public for the tests of each stage.

// Removes half-edges whose tail is their head and detaches two-edge facets
// from the outgoing lists; returns the number of half-edges removed.
uint64_t delete_degenerate_edges(Model& m);
// Links half-edges running opposite ways between the same two vertices, the
// first free candidate only; returns the number of pairs made.
uint64_t connect_pairs(Model& m);
// connect_pairs over the half-edges of `open` only, in the order given (the
// twins are looked for in the outgoing lists, as by the whole pass). With
// every half-edge that has no twin in `open`, in list order, it pairs a
// manifold mesh as the whole pass does: a generator's step that detached and
// added a few half-edges pairs them in the time of those few.
uint64_t connect_pairs(const std::vector<Edge*>& open);
// Moves vertices without outgoing half-edges to the front of refvertlist.
uint64_t detach_isolated_verts(Model& m);
// Gives every half-edge without twin a faceless border twin and links the
// border loops. Always 0.
int close_boundary(Model& m);
// close_boundary for the half-edges of `open` only: each that still has no
// twin gets a border twin, and the facet-less ones among them and the new
// twins are linked into their border loops. No check runs (a caller making
// many such steps checks once when done); returns the new twins.
std::vector<Edge*> close_boundary(Model& m, const std::vector<Edge*>& open);
// What reset() does, on any repaired model. It takes every rest length from
// the current length: a loaded model is not reset again, or the rest lengths
// its file kept would be lost. True when it split a facet or flipped an edge:
// only then can the mesh differ from the one repair() checked.
bool reset_after_load(Model& m);

}  // namespace plm
