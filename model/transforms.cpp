// Whole-model rigid transforms: mirroring, reversing the facet orientation,
// homogeneous 4x4 maps, and the repeat transform of an orient record.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/messages.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/transforms.h"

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

Matrix identity4() {
    Matrix m(4, 4);
    for (std::size_t i = 0; i < 4; ++i) m(i, i) = 1.0;
    return m;
}

Matrix translation(const vector3dT<double>& t) {
    Matrix m = identity4();
    for (int i = 0; i < 3; ++i) m(static_cast<std::size_t>(i), 3) = t(i);
    return m;
}

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out(a.row, b.col);
    out.multiply(a, false, b);
    return out;
}

// Frame of the triple (o, p, q): columns p - o, q - o and their normal scaled
// by 1/|p - o|. False when the three points do not span a plane.
bool frame(const Vert* o, const Vert* p, const Vert* q, Matrix& f) {
    vector3dT<double> a = p->pos - o->pos;
    if (a.abs2() == 0) a = {1, 0, 0};
    const vector3dT<double> b = q->pos - o->pos;
    const vector3dT<double> axb = a.cross(b);
    // Collinear or coincident points make the frame singular; a relative test
    // also catches the nearly collinear ones LU would only just accept.
    if (!(axb.abs() > 1e-12 * a.abs() * b.abs())) return false;
    const vector3dT<double> c = axb / a.abs();
    f = identity4();
    for (std::size_t i = 0; i < 3; ++i) {
        f(i, 0) = a(static_cast<int>(i));
        f(i, 1) = b(static_cast<int>(i));
        f(i, 2) = c(static_cast<int>(i));
    }
    return true;
}

}  // namespace

Matrix Model::Orient::get_transform(bool forward) const {
    if (!PLM_ASSERT_MSG(verts.size() == 6, "verts.size() == 6")) return identity4();
    if (std::find(verts.begin(), verts.end(), nullptr) != verts.end()) return identity4();
    Matrix frame_a, frame_b;
    if (!frame(verts[0], verts[1], verts[2], frame_a) || !frame(verts[3], verts[4], verts[5], frame_b)) {
        message("orient: degenerate frame, identity used\n");
        return identity4();
    }
    const Matrix& to = forward ? frame_b : frame_a;
    Matrix from_inverse = forward ? frame_a : frame_b;
    if (from_inverse.invert() != 0) {
        message("orient: singular frame, identity used\n");
        return identity4();
    }
    const vector3dT<double> origin_from = (forward ? verts[0] : verts[3])->pos;
    const vector3dT<double> origin_to = (forward ? verts[3] : verts[0])->pos;
    return product(product(translation(origin_to), to),
                   product(from_inverse, translation(-origin_from)));
}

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
    update_all(m);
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
    for (std::list<Edge*>& loop : m.perimloops) {
        for (Edge*& e : loop) {
            if (e != nullptr) e = e->pair;
        }
        loop.reverse();
    }
    check_consistency(m);
    update_all(m);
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
    update_all(m);
    return m;
}

}  // namespace plm
