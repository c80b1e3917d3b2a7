// Splitting polygon facets into triangles inside their outline.
#pragma once

#include "model/model.h"

namespace plm {

// Splits the facet of e into triangles inside its outline.
void triangulate_face(Model& m, Edge* e);
// The same splits without refreshing the pieces' geometry, for a caller that
// refreshes the whole model afterwards.
void triangulate_face_links(Model& m, Edge* e);

void triangulate_all(Model& m);

}  // namespace plm
