// The 2D diagrams: crease pattern (mode 0), flat-folded layout (mode 2) and
// UV view (mode 3), drawn as the image or, in GL selection mode, as named
// primitives (facets 3, edges 2, vertices 1, then the element id).
#pragma once

#include "model/model.h"

namespace plm {

class pliGLCanvas;

// Each diagram sets up the camera itself; the context must be current and the
// projection the one the caller prepared. Without a model they do nothing.
void draw_crease_pattern(pliGLCanvas& canvas, Model* model);
void draw_flat_layout(pliGLCanvas& canvas, Model* model);
void draw_uv_view(pliGLCanvas& canvas, Model* model);

// The passes, in the current matrices.
void draw_pattern_faces(pliGLCanvas& canvas, const Model& model);
void draw_pattern_edges(pliGLCanvas& canvas, const Model& model);
void draw_flat_faces(pliGLCanvas& canvas, const Model& model);
void draw_flat_edges(pliGLCanvas& canvas, const Model& model);
void draw_uv_edges(pliGLCanvas& canvas, const Model& model);

}  // namespace plm
