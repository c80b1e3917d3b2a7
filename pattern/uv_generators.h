// Crease patterns laid over a source's UV map and lifted onto its surface:
// the Ron Resch triangle tessellation, the waterbomb tessellation, the Voss
// corrugation and the Miura-ori.
//
// A pattern is a lattice in the frame of the map's box (pattern/uv_lattice.h).
// Each node that falls on the map gets its vertices, lifted to the surface
// with an offset along the normal (its height); triangles join the nodes,
// with crease types by their place in the lattice, where all their nodes
// exist. Laying a pattern only reads the source; building it replaces the
// receiver's mesh through the mesh builder, vertices no triangle uses left
// out ("remove verts" for each).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "linalg/vector3d.h"
#include "model/model.h"

namespace plm {

enum class UvPatternKind { resch, waterbomb, voss, miura };

// The vertices a pattern may make at most: a thin map gives lattices of
// millions of nodes, which would take the memory of the machine.
inline constexpr std::size_t kUvPatternMaxVertices = std::size_t(1) << 20;

struct UvPattern {
    struct Vertex {
        vector3dT<double> pos;  // on the surface
        vector3dT<double> uv;   // (u, v, height)
    };
    std::vector<Vertex> verts;             // in lattice order, column by column
    std::vector<std::array<int, 3>> faces;  // corners a, b, c
    // Crease types (EdgeType) of a facet: ta on side c -> a, tb on a -> b,
    // tc on b -> c.
    std::vector<std::array<int, 3>> types;
    std::vector<int> uses;  // facets at each vertex

    // The facet [a, b, c] when all three vertices exist (index >= 0).
    void add_face(int a, int b, int c, int ta, int tb, int tc);
    // Vertices no facet uses.
    std::size_t unused() const;
};

// Lays the pattern over the source's map. False, with why, for grids below
// 3, a map without area (bbox_uv as last computed), or a lattice of more
// than kUvPatternMaxVertices vertices. `stretch` (Voss and Miura-ori only)
// sets the depth: below 1 it counts as 1, a flat lattice.
bool lay_uv_pattern(UvPatternKind kind, const Model& source, int grids, double stretch, UvPattern& out,
                    std::string* why = nullptr);

// Empties m before it receives a pattern: the mesh and the reference
// vertices, stitches, groups, orient records, motion paths, tags, selection,
// cut path, roots and conditions; the parameteriser back to its defaults,
// the solver's iteration cap raised.
void clear_geometry(Model& m);

// Why the pattern is not to be built: no facets, or a mesh too large for
// the memory there is; empty when it may.
std::string uv_pattern_problem(const UvPattern& pattern);

// Replaces receiver's mesh by the pattern (every vertex on its own place,
// target and uv; the targets of the fold angles from the types), printing
// "remove verts" for each vertex no facet uses. False, with why and the
// receiver untouched, for a pattern uv_pattern_problem refuses or a mesh
// that fails the builder's checks.
bool build_uv_pattern(Model& receiver, const UvPattern& pattern, std::string* why = nullptr);

// Lay and build in one, the receiver and the source being two models; false
// with nothing changed when either step refuses.
bool generate_resch_on_uv(Model& receiver, const Model& source, int grids);
bool generate_waterbomb_on_uv(Model& receiver, const Model& source, int grids);
bool generate_voss_on_uv(Model& receiver, const Model& source, int grids, double stretch);
bool generate_miura_on_uv(Model& receiver, const Model& source, int grids, double stretch);

}  // namespace plm
