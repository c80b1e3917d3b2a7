// DXF drawings into models: the Open command's half-edge model and the
// reference points of "Add Reference".
#pragma once

#include <string>

#include "files/dxf_reader.h"
#include "files/load_result.h"
#include "model/model.h"

namespace plm {

// Builds the planar arrangement of the reader's segments (files/
// planar_arrangement.h) into m, meant to be empty: every closed region becomes
// a facet with the crease types of its sides (a region whose outline touches
// itself: several, joined by flat edges), the outside of each part its
// border; then the model is repaired, triangulated and numbered. Refused,
// leaving m as it was, when the drawing closes no region.
LoadResult generate_manifold(Model& m, const DxfReader& reader);

// Reads, splits and arranges the drawing at path into m (meant to be empty).
// Refused, leaving m as it was, when the file cannot be opened or read or
// closes no region.
LoadResult load_dxf(Model& m, const std::string& path);

// Appends the corners of the drawing's arrangement at path to m's reference
// vertices, at z = 0 and centred like a loaded drawing. 0 when points were
// added; -1, with m unchanged, when the file cannot be opened or gives none.
int import_dxf_points(Model& m, const std::string& path);

}  // namespace plm
