// Named element sets and the keyframes of vertex motion paths.
#pragma once

#include <list>
#include <string>

#include "model/model.h"

namespace plm {

void tag_edges(Model& m, const std::list<Edge*>& edges, const std::string& name);
void tag_faces(Model& m, const std::list<Face*>& faces, const std::string& name);
void tag_verts(Model& m, const std::list<Vert*>& verts, const std::string& name);
void record_keyframe(Model& m, Vert& v);
void check_keyframes(Model& m, int step);

}  // namespace plm
