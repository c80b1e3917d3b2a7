// Splitting polygon facets into triangles inside their outline.
#pragma once

#include "model/model.h"

namespace plm {

// Splits the facet of e into triangles inside its outline.
void triangulate_face(Model& m, Edge* e);
// The same splits without refreshing the pieces' geometry, for a caller that
// refreshes the whole model afterwards.
void triangulate_face_links(Model& m, Edge* e);

// Every facet of the model split as triangulate_face splits it, in list
// order, for a caller that refreshes the whole geometry afterwards (the reset
// after a load): the facets and the fold angles of the flat edges are as
// triangulate_face leaves them, the other hinges and the vertex sums of the
// corners may not be. True when a facet was split.
bool triangulate_facets(Model& m);

void triangulate_all(Model& m);

}  // namespace plm
