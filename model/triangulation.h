// Splitting polygon facets into triangles inside their outline.
#pragma once

#include "model/model.h"

namespace plm {

// Splits the facet of e into triangles inside its outline.
void triangulate_face(Model& m, Edge* e);

void triangulate_all(Model& m);

}  // namespace plm
