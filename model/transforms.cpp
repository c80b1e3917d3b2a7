// Whole-model rigid transforms: mirroring, reversing the facet orientation,
// homogeneous 4x4 maps.
#include "model/transforms.h"

#include <algorithm>
#include <vector>

#include "core/messages.h"
#include "model/change.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/model.h"

namespace plm {

namespace {

// Mountain <-> valley, supplementary mountain <-> supplementary valley.
int swapped_type(int type) {
    switch (type) {
        case edge_mountain: return edge_valley;
        case edge_valley: return edge_mountain;
        case edge_supp_mountain: return edge_supp_valley;
        case edge_supp_valley: return edge_supp_mountain;
        default: return type;
    }
}

}  // namespace

void mirror(Model& m) {
    check_consistency(m);
    for (Vert& v : m.vertlist) {
        v.pos.z = -v.pos.z;
        v.target_pos.z = -v.target_pos.z;
    }
    // The mirrored loop keeps its order, so its normal is the mirror image
    // reversed: x and y change sign, z stays.
    for (Face& f : m.facelist) {
        f.normal.x = -f.normal.x;
        f.normal.y = -f.normal.y;
    }
    for (Edge& e : m.edgelist) {
        e.target_fold_angle = -e.target_fold_angle;
        e.type = swapped_type(e.type);
    }
    check_consistency(m);
    positions_changed(m);
}

void flip_orientation(Model& m) {
    check_consistency(m);
    // Every new link is read from the old ones, so gather them all first.
    struct Links {
        Edge* edge;
        Face* face;
        Edge* next;
        Edge* prev;
    };
    std::vector<Links> links;
    links.reserve(m.edgelist.size());
    for (Edge& e : m.edgelist) {
        Edge* p = e.pair;
        if (!PLM_ASSERT_MSG(p != nullptr && p->next != nullptr && p->prev != nullptr &&
                                p->next->pair != nullptr && p->prev->pair != nullptr,
                            "edge->pair != nullptr")) {
            return;  // a half-edge without its partners cannot be turned
        }
        links.push_back({&e, p->face, p->prev->pair, p->next->pair});
    }
    for (Face& f : m.facelist) {
        if (f.edge != nullptr && f.edge->pair != nullptr) f.edge = f.edge->pair;
        // The facet is not turned over, only its loop reversed: keep update_all
        // from reading the reversed area as a flip.
        f.normal = -f.normal;
    }
    for (const Links& l : links) {
        Edge& e = *l.edge;
        e.face = l.face;
        e.next = l.next;
        e.prev = l.prev;
        e.type = swapped_type(e.type);
        // A flat or unassigned edge may carry a target too; it means the
        // opposite fold after the flip as well.
        e.target_fold_angle = -e.target_fold_angle;
    }
    for (Edge*& r : m.roots) {
        if (PLM_ASSERT_MSG(r != nullptr, "(*it) != nullptr")) r = r->pair;
    }
    // The loops run the other way now: the change path rebuilds them.
    topology_changed(m);
}

Model& apply_transform(Model& m, const Matrix& t) {
    if (!PLM_ASSERT_MSG(t.row == 4 && t.col == 4, "M.row == this->row && M.col == V.row")) return m;
    for (Vert& v : m.vertlist) {
        const double p[4] = {v.pos.x, v.pos.y, v.pos.z, 1.0};
        double out[3] = {0, 0, 0};
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 4; ++j) out[i] += t(i, j) * p[j];
        }
        v.pos = {out[0], out[1], out[2]};
    }
    positions_changed(m);
    return m;
}

}  // namespace plm
