// The glyph of an edge group: a point beside the members' midpoints, on the
// side of the sheet that faces the viewer, joined to each midpoint.
#pragma once

#include <vector>

#include "model/model.h"
#include "view/view_state.h"

namespace plm {

// (eye - center) of the view turned back into model coordinates.
vector3dT<double> view_direction(const ViewState& view);

struct GroupGlyph {
    vector3dT<double> point;
    std::vector<vector3dT<double>> midpoints;
};

// Members without an edge or with an incomplete pair are left out (and
// reported). A group whose surfaces' normals cancel, or that lies in a
// boundary without facets, gets its point at the members' centre.
GroupGlyph edge_group_glyph(const Model::Edgegroup& group, const ViewState& view);

}  // namespace plm
