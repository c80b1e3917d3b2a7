/*
 * Gathers a forward transform for each usable frame and one base matrix that steps back along them
 * all, then multiplies forward steps onto that base for each copy.
 */
#include "view/repeat_copies.h"

#include <algorithm>

namespace plm {

std::vector<Mat4> repeat_copy_matrices(const Model& model) {
    std::vector<Mat4> forward;
    Mat4 base = Mat4::identity();
    for (const Model::Orient& frame : model.orientlist) {
        // Skipped frames do not count towards the limit, since only accepted ones enter the list.
        if (forward.size() == max_repeat_frames) break;
        const bool complete =
            frame.verts.size() == 6 &&
            std::all_of(frame.verts.begin(), frame.verts.end(),
                        [](const Vert* v) { return PLM_ASSERT_MSG(v != nullptr, "vert != nullptr"); });
        if (!complete) continue;
        const Mat4 back = to_mat4(frame.get_transform(false));
        // Starting two steps back in each frame lets the digits 0 to 4 below stand for steps -2 to
        // +2.
        base = back * back * base;
        forward.push_back(to_mat4(frame.get_transform(true)));
    }
    if (forward.empty()) return {};

    std::size_t count = 1;
    for (std::size_t k = 0; k < forward.size(); ++k) count *= 5;
    std::vector<Mat4> copies;
    copies.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Mat4 m = base;
        // The copy index is read in base 5, first frame lowest: with two frames, 7 gives digits 2
        // and 1, so steps 0 and -1.
        std::size_t digits = i;
        for (const Mat4& f : forward) {
            for (std::size_t step = digits % 5; step > 0; --step) m = m * f;
            digits /= 5;
        }
        copies.push_back(m);
    }
    return copies;
}

}  // namespace plm
