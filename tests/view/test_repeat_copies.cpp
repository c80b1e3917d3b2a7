// Copies of a tessellated form: five steps per frame around the form itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "view/repeat_copies.h"

using namespace plm;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

// A triangle and, for each frame, an origin triple (its corners) and the
// triple moved by `shift` (reference points).
std::unique_ptr<Model> framed(const std::vector<Vec3>& shifts) {
    // The order of verts matters to the tests: indices 0 to 2 are the triangle's corners and 3 to
    // 5 the same corners moved by the shift.
    const std::vector<Vec3> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    auto m = plm::test::build_model(corners, {{0, 1, 2}});
    for (const Vec3& s : shifts) {
        Model::Orient& o = m->orientlist.emplace_back();
        for (int i : {0, 1, 2}) o.verts.push_back(vert_at(*m, i));
        // Addresses of list elements are stored while more are added, so this relies on
        // refvertlist keeping its elements in place as it grows.
        for (const Vec3& p : corners) o.verts.push_back(&m->refvertlist.emplace_back(p + s, p + s));
    }
    return m;
}

// Reduces each copy to where it sends the origin, rounded to whole x and y. A multiset ignores the
// order of the copies but still shows a duplicate, which a set would hide.
std::multiset<std::pair<long, long>> offsets(const std::vector<Mat4>& copies) {
    std::multiset<std::pair<long, long>> out;
    for (const Mat4& c : copies) {
        const Vec3 o = transform_point(c, {0, 0, 0});
        out.insert({std::lround(o.x), std::lround(o.y)});
    }
    return out;
}

TEST(RepeatCopies, OneFrameGivesFiveStepsAroundTheForm) {
    auto m = framed({{1, 0, 0}});
    const auto copies = repeat_copy_matrices(*m);
    ASSERT_EQ(copies.size(), 5u);
    // Copy i is moved by i - 2 along x, giving -2, -1, 0, 1, 2; copy 2 lies on the form itself.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(transform_point(copies[i], {0, 0, 0}).x, static_cast<double>(i) - 2, 1e-12);
}

TEST(RepeatCopies, TwoFramesCoverTheGrid) {
    auto m = framed({{1, 0, 0}, {0, 1, 0}});
    const auto copies = repeat_copy_matrices(*m);
    // Five steps along each of two frames combine to 5 * 5 = 25 copies, one for each grid point
    // from (-2, -2) to (2, 2).
    ASSERT_EQ(copies.size(), 25u);
    std::multiset<std::pair<long, long>> want;
    for (long x = -2; x <= 2; ++x)
        for (long y = -2; y <= 2; ++y) want.insert({x, y});
    EXPECT_EQ(offsets(copies), want);
}

TEST(RepeatCopies, NoFrameNoCopiesAndManyFramesAreCapped) {
    EXPECT_TRUE(repeat_copy_matrices(*framed({})).empty());
    auto m = framed({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
    std::size_t expected = 1;
    // Five steps for each frame that counts, multiplied together. The six frames above must not be
    // fewer than max_repeat_frames, or the model could not reach this number.
    for (std::size_t k = 0; k < max_repeat_frames; ++k) expected *= 5;
    EXPECT_EQ(repeat_copy_matrices(*m).size(), expected);
}

TEST(RepeatCopies, FrameWithAMissingVertexIsLeftOut) {
    auto m = framed({{1, 0, 0}, {0, 1, 0}});
    // Index 4 is the moved copy of corner 1 in the first frame, the one along x.
    m->orientlist.front().verts[4] = nullptr;
    // Has to stand before the call, which is expected to raise this assertion and still return.
    plm::test::ExpectAssert missing("vert != nullptr");
    const auto copies = repeat_copy_matrices(*m);
    ASSERT_EQ(copies.size(), 5u);
    // The remaining five copies step along y, the shift of the second frame, starting at -2.
    EXPECT_NEAR(transform_point(copies[0], {0, 0, 0}).y, -2, 1e-12);
}

}  // namespace
