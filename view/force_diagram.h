// The force diagram (mode 5): each facet's point of the unfolded force
// layout, joined across every crease; boundary creases end in force vectors.
#pragma once

#include "model/model.h"

namespace plm {

class pliGLCanvas;

// The context must be current and the projection the one the caller prepared.
void draw_force_diagram(pliGLCanvas& canvas, Model* model);
// The crease lines, in the current matrices. Half-edges without pair, end
// vertex or a facet on either side are left out.
void draw_force_edges(pliGLCanvas& canvas, const Model& model);

}  // namespace plm
