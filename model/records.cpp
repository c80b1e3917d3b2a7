#include "model/records.h"

#include <algorithm>

#include "core/assert.h"
#include "core/messages.h"

namespace plm {

namespace {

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

Matrix Orient::get_transform(bool forward) const {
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

vector3dT<double> MotionPath::get_point(int i) const {
    auto it = keyframes.find(i);
    if (!PLM_ASSERT_MSG(it != keyframes.end(), "Exist(i)")) return {0, 0, 0};
    return it->second;
}

}  // namespace plm
