// Named element sets and per-vertex motion paths. Both are dormant in the
// program but travel with every copy.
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

void Model::tag_edges(const std::list<Edge*>& edges, const std::string& name) {
    append(tags, name, edges, &TagSet::edges);
}

void Model::tag_faces(const std::list<Face*>& faces, const std::string& name) {
    append(tags, name, faces, &TagSet::faces);
}

void Model::tag_verts(const std::list<Vert*>& verts, const std::string& name) {
    append(tags, name, verts, &TagSet::verts);
}

vector3dT<double> Model::MotionPath::get_point(int i) const {
    auto it = keyframes.find(i);
    if (!PLM_ASSERT_MSG(it != keyframes.end(), "Exist(i)")) return {0, 0, 0};
    return it->second;
}

void Model::record_keyframe(Vert& v) {
    if (!v.support) return;
    MotionPath& path = motion_paths[&v];
    path.vert = &v;
    path.keyframes[current_frame] = v.pos;
}

void Model::check_keyframes(int step) {
    // Each step back is seen by the next vertex's test.
    for (Vert& v : vertlist) {
        auto it = motion_paths.find(&v);
        if (it != motion_paths.end() && !it->second.Exist(current_frame)) current_frame -= step;
    }
}

}  // namespace plm
