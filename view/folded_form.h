// The folded form: shaded two-sided facets, crease lines, vertices and the
// overlays, drawn as the image or, in GL selection mode, as named primitives
// for picking (first name the PickKind of the pass, second the element id).
#pragma once

#include <list>

#include "model/model.h"

namespace plm {

class pliGLCanvas;

// The whole picture of the folded canvas; the context must be current and the
// projection the one the caller prepared. Without a model only the state is set.
void draw_folded_form(pliGLCanvas& canvas, Model* model);

// One pass of facets in the current matrices.
void draw_folded_faces(pliGLCanvas& canvas, const Model& model);
// The facets once per copy of the repeat frames, each copy in its own view.
void draw_folded_copies(pliGLCanvas& canvas, const Model& model);
// Crease lines, or tubes when the tensegrity drawing is on (image only).
void draw_folded_edges(pliGLCanvas& canvas, const Model& model);
// The glyphs of one list of edge groups.
void draw_edge_groups(pliGLCanvas& canvas, const std::list<Model::Edgegroup>& groups);
// Fixed-function lighting of the facets, the light fixed to the viewer.
void setup_lighting();

}  // namespace plm
