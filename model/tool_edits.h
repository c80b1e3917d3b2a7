// The model edits of the canvas tools. The canvas picks, pushes the undo
// snapshot and then calls one of these on the current model; each acts on
// the model's selection lists, clears the selection and ends with the change
// path (model/change.h): the condition rows are rebuilt at the next step.
#pragma once

#include <list>
#include <optional>

#include "linalg/dense.h"
#include "model/model.h"

namespace plm {

// Crease codes 0..5 (EdgeType).
bool is_crease_type(int type);
// -pi for mountains, +pi for valleys (plain or supplementary), 0 otherwise.
double crease_target_angle(int type);

// Every selected edge (both halves) gets the crease type and its target fold
// angle; then parities, angle-sum targets and edge forces follow the new
// assignment. False, with no change, for a code outside 0..5.
bool assign_crease_type(Model& m, int type);

enum class VertexFlag { grounded, support, non_dev, non_flat };
bool& vertex_flag(Vert& v, VertexFlag flag);
// Flips the flag on every selected vertex.
void toggle_vertex_flag(Model& m, VertexFlag flag);

// Flips `rigid` once per selected edge, on both halves.
void toggle_rigid_edges(Model& m);

// Cuts every selected edge that has facets on both sides into two boundary
// edges. One half per edge is taken before the first cut, since each cut
// renumbers the model. Returns the number of edges cut.
int unweld_selected_edges(Model& m);

// The other diagonal for the first selected edge; false when it cannot flip.
bool flip_selected_edge(Model& m);

// A stitch of the two selected vertices in selection order, put first in the
// stitch list. Null, with no change, unless exactly two are selected.
Stitch* stitch_selected_verts(Model& m);
void remove_selected_stitches(Model& m);

// A group of the selected edges (one half each) appended to `groups`, one of
// the model's three group lists. Null, with no change, unless exactly two
// edges are selected.
Edgegroup* group_selected_edges(Model& m, std::list<Edgegroup>& groups);
// Removes the selected groups that belong to `groups`.
void remove_selected_groups(Model& m, std::list<Edgegroup>& groups);

// The rigid map that takes O to the origin, X - O onto the x axis and Y into
// the xy plane (y > 0). None when O, X and Y are coincident or collinear.
std::optional<Matrix> orient_matrix(const vector3dT<double>& o, const vector3dT<double>& x,
                                    const vector3dT<double>& y);
// orient_matrix of the three selected vertices applied to the model. False,
// with the positions kept, unless exactly three are selected and they span a
// plane; the selection is cleared either way.
bool orient_by_selected_verts(Model& m);

// A repeat frame of the six selected vertices, put first in the orient list.
// Null, with no change, unless exactly six are selected.
Orient* frame_selected_verts(Model& m);
void remove_selected_frames(Model& m);

// The corners of the selected facets become the selected vertices (the
// facets leave the selection).
void select_facet_corners(Model& m);

}  // namespace plm
