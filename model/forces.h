// Forces, fold actuation and the mesh adaptation before a step.
#pragma once

#include <list>
#include <vector>

#include "linalg/vector3d.h"
#include "model/geometry_arrays.h"
#include "model/model.h"

namespace plm {

// Drag of the vertices around the selection: with radius 0 each selected
// vertex's force becomes D; otherwise every vertex gains
// D * 0.5^(dist^2 / r^2), dist its edge-path distance to the selection.
void add_drag_forces(Model& m, const std::list<Vert*>& selection, const vector3dT<double>& drag,
    double radius);

// Force of each selected vertex from a drag given in a 2D diagram:
// 'c' crease pattern, 'f' flat-folded layout. The radius is ignored.
void set_drag_directions(Model& m, const std::list<Vert*>& selection, const vector3dT<double>& drag,
    char mode, double radius = 0);

// Flips, collapses, springs and attraction before a step. With the model's
// element arrays (current for it), the search for flips reads them on the
// team first, and walks the list only when it found one.
void adapt_mesh(Model& m, const ElementArrays* a = nullptr);

// Zeroes vertex forces and every half-edge's force, spring and fold
// increment (over the solver's element arrays when they are current).
void clear_forces(Model& m);
// The same over every vertex and half-edge of a model, given as arrays.
void clear_forces(const std::vector<Vert*>& verts, const std::vector<Edge*>& edges);

void add_gravity(Model& m, double g);
void add_area_forces(Model& m, double w, bool uniform);
// Fold: increments toward the targets of all creases but the supplementary ones.
void actuate_main_creases(Model& m, double x);

// Unfold: increments toward the targets of the supplementary creases only.
void actuate_supplementary_creases(Model& m);

}  // namespace plm
