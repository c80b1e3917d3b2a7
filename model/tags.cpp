// Named element sets and per-vertex motion paths. Both are dormant in the
// program but travel with every copy.
#include "model/tags.h"

#include "model/model.h"

namespace plm {

namespace {

template <class T>
void append(std::map<std::string, TagSet>& tags, const std::string& name, const std::list<T*>& items,
            std::list<T*> TagSet::*member) {
    TagSet& set = tags[name];
    set.name = name;
    auto& target = set.*member;
    target.insert(target.end(), items.begin(), items.end());
}

}  // namespace

void tag_edges(Model& m, const std::list<Edge*>& edges, const std::string& name) {
    append(m.tags, name, edges, &TagSet::edges);
}

void tag_faces(Model& m, const std::list<Face*>& faces, const std::string& name) {
    append(m.tags, name, faces, &TagSet::faces);
}

void tag_verts(Model& m, const std::list<Vert*>& verts, const std::string& name) {
    append(m.tags, name, verts, &TagSet::verts);
}

void record_keyframe(Model& m, Vert& v) {
    if (!v.support) return;
    Model::MotionPath& path = m.motion_paths[&v];
    path.vert = &v;
    path.keyframes[m.current_frame] = v.pos;
}

void check_keyframes(Model& m, int step) {
    // Each step back is seen by the next vertex's test.
    for (Vert& v : m.vertlist) {
        auto it = m.motion_paths.find(&v);
        if (it != m.motion_paths.end() && !it->second.Exist(m.current_frame)) m.current_frame -= step;
    }
}

}  // namespace plm
