// Structural checks of the half-edge mesh.
//
// Every check reports what it finds and goes on, and every broken structure
// it finds makes it return false: a model that fails is never solved, and the
// next fan walk over it could crash or spin.
#include "model/consistency.h"

#include <iterator>

#include "core/assert.h"
#include "core/messages.h"
#include "model/boundary.h"
#include "model/model.h"

namespace plm {

bool check_edges(Model& m) {
    bool ok = true;
    for (const Edge& e : m.edgelist) {
        const Edge* edge = &e;
        if (!edge->pair) {
            message("edge->pair == null\t");
            ok = false;
        } else if (edge->pair->pair != edge) {
            message("edge != edge->pair->pair\t");
            ok = false;
        }
    }
    for (const Edge& e : m.edgelist) {
        const Edge* edge = &e;
        // The back link is only tested where the forward link exists.
        if (!PLM_ASSERT_MSG(edge->next != nullptr, "edge->next != nullptr")) {
            ok = false;
        } else if (!PLM_ASSERT_MSG(edge->next->prev == edge, "edge->next->prev == edge")) {
            ok = false;
        }
        if (!PLM_ASSERT_MSG(edge->prev != nullptr, "edge->prev != nullptr")) {
            ok = false;
        } else if (!PLM_ASSERT_MSG(edge->prev->next == edge, "edge->prev->next == edge")) {
            ok = false;
        }
    }
    for (const Edge& e : m.edgelist) {
        const Edge* edge = &e;
        if (edge->pair &&
            !PLM_ASSERT_MSG(edge->type == edge->pair->type, "edge->type == edge->pair->type"))
            ok = false;
    }
    return ok;
}

bool check_verts(Model& m) {
    bool ok = true;
    for (const Vert& v : m.vertlist) {
        const Vert* vert = &v;
        if (!PLM_ASSERT_MSG(vert->edge.size() > 0, "vert->edge.size() > 0")) ok = false;
        for (const Edge* edge : vert->edge) {
            if (!PLM_ASSERT_MSG(edge != nullptr, "edge != nullptr")) {
                ok = false;
            } else if (!PLM_ASSERT_MSG(edge->pair != nullptr, "edge->pair != nullptr")) {
                ok = false;
            } else if (!PLM_ASSERT_MSG(vert == edge->pair->vert, "vert == edge->pair->vert")) {
                ok = false;
            }
        }
    }
    return ok;
}

bool check_faces(Model& m) {
    bool ok = true;
    for (const Face& f : m.facelist) {
        const Face* face = &f;
        if (!PLM_ASSERT_MSG(face->edge != nullptr, "face->edge != nullptr")) {
            ok = false;
        } else if (!PLM_ASSERT_MSG(face->edge->face == face, "face->edge->face == face")) {
            ok = false;
        }
    }
    return ok;
}

bool check_consistency(Model& m) {
    const bool edges_ok = check_edges(m);
    const bool verts_ok = check_verts(m);
    const bool faces_ok = check_faces(m);

    for (const auto& loop : m.perimloops) {
        if (loop.empty()) continue;
        if (!PLM_ASSERT_MSG(loop.size() > 1, "enext != ethis")) {
            // One entry cannot close a loop of edges.
            message("perimloops unconnected\n");
            return false;
        }
        for (auto ethis = loop.begin(); ethis != loop.end(); ++ethis) {
            auto enext = std::next(ethis);
            if (enext == loop.end()) enext = loop.begin();
            const bool linked = *ethis && *enext && (*enext)->pair &&
                                (*ethis)->vert == (*enext)->pair->vert;
            if (!PLM_ASSERT_MSG(linked,
                                "ethis.operator *()->vert == enext.operator *()->pair->vert")) {
                message("perimloops unconnected\n");
                return false;
            }
        }
    }
    return edges_ok && verts_ok && faces_ok;
}

}  // namespace plm
