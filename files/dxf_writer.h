// Writing the crease-pattern layout of a model as a two-dimensional DXF
// drawing (version code AC1006).
#pragma once

#include <string>

#include "model/model.h"

namespace plm {

// Writes the layout (Edge::p2d turned by cp_rotation):
//  - a layer table: "Crease" 0, "Outline" 3, "Mountain" 1, "Valley" 5,
//    "Triangulation" 7, and "Face" 0 with `write_faces`;
//  - one LINE per numbered crease, on the layer of its type, or "Outline"
//    where a side has no facet; flat creases only with `write_tri`;
//  - one more LINE per half-edge of the cut path;
//  - a closed "Outline" POLYLINE along every border loop;
//  - with `write_faces`, a closed "Face" POLYLINE per facet, merged across
//    flat creases unless `write_tri`.
// The model is left as it was (the traversal flags it uses are cleared). False,
// with a console line, when the file cannot be written.
bool save_dxf(Model& m, const std::string& path, bool write_tri, bool write_faces);

// The same drawing as text.
std::string dxf_text(Model& m, bool write_tri, bool write_faces);

}  // namespace plm
