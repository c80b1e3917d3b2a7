// Splitting polygon facets into triangles inside their outline: the cuts are
// chosen from the corner positions alone (polygon_triangulation.h) and made
// here with split_face, in that order.
#include <unordered_map>
#include <vector>

#include "model/halfedge_walk.h"
#include "model/model.h"
#include "model/polygon_triangulation.h"

namespace plm {

void Model::triangulate_face(Edge* e) {
    if (e == nullptr || e->face == nullptr) return;
    std::vector<Edge*> sides = walk::loop_of(e, edgelist.size());
    if (sides.size() <= 3 || sides.back()->next != e) return;
    PolygonLoop polygon;
    polygon.normal = e->face->normal;
    std::unordered_map<const Vert*, int> vertex_ids;
    for (const Edge* h : sides) {
        polygon.corners.push_back(h->vert->pos);
        polygon.vertex.push_back(vertex_ids.emplace(h->vert, static_cast<int>(vertex_ids.size())).first->second);
    }
    for (const PolygonSplit& cut : triangulate_polygon(polygon)) {
        Edge* q = split_face(sides[cut.e0], sides[cut.e1]);
        if (q == nullptr) return;
        sides.push_back(q->pair);
        sides.push_back(q);
    }
}

}  // namespace plm
