// Derived geometry of a model: every element's angles, normals, lengths and
// weights from the positions, the bounding boxes and the length scale.
#pragma once

#include <vector>

#include "model/geometry_arrays.h"
#include "model/model.h"

namespace plm {

// Every element's derived geometry from the positions (angles, normals,
// lengths, heights, weights) and the vertex loads; then the numbering.
void update_all(Model& m);
// The same without the numbering, for when only positions moved.
void update_geometry(Model& m);
// The same over arrays taken from m (current_for(m) must hold).
void update_geometry(Model& m, const ElementArrays& a);
// Lengths, directions and fold angles of every half-edge and the facets'
// normals and areas, without corner angles or vertex sums: what a mesh whose
// facets are still to be split needs. A corner of a polygon walks the whole
// polygon, so the corners of one facet of n sides cost n squared.
void update_hinges(Model& m);
// The same over every half-edge and facet of a model, given as arrays.
void update_hinges(const std::vector<Edge*>& edges, const std::vector<Face*>& faces);
// The same result for a mesh whose facet loops passed check_faces: the
// half-edges without facet given in `border`, every other one reached
// through its facet's loop and updated with the facet, while they are at hand.
void update_facet_hinges(const std::vector<Edge*>& border, const std::vector<Face*>& faces);
void add_bending_load(Model& m, Edge* edge);
void update_bounding_boxes(Model& m);
// The same over arrays of m's vertices and facets in list order.
void update_bounding_boxes(Model& m, const std::vector<Vert*>& verts, const std::vector<Face*>& faces);
double get_harmonic_mean_length(const Model& m);
// The same value from arrays taken from the model.
double get_harmonic_mean_length(const ElementArrays& a);

}  // namespace plm
