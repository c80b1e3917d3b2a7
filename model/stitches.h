// Stitches made in bulk: boundary pins and coincident vertices.
#pragma once

#include "model/model.h"

namespace plm {

// Pins every boundary vertex to a new reference vertex at its position.
void stitch_boundary(Model& m);

// Replaces all stitches by stitches between vertices whose positions agree
// to `digits` decimals (0..21), each to the first of its group.
void stitch_coincident(Model& m, int digits);

// Replaces all stitches by stitches between vertices at exactly the same
// position, each to the first of its group: vertices made at one place by
// the same arithmetic, whatever the model's scale.
void stitch_identical(Model& m);

}  // namespace plm
