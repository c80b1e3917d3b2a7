// Image kinds by extension and the tiling scale of a texture.
#include <gtest/gtest.h>

#include "view/texture_scale.h"

using namespace plm;

namespace {

TEST(ImageKind, ByCaseSensitiveExtension) {
    // The kind comes from what follows the last dot of the whole path: the leading "./" does no
    // harm, while "dir.png/file" gives "png/file", which matches no kind.
    const std::pair<const char*, ImageKind> cases[] = {
        {"./papertexture.png", ImageKind::png}, {"t.PNG", ImageKind::unknown},
        {"a.bmp", ImageKind::bmp},              {"a.jpg", ImageKind::jpeg},
        {"a.jpeg", ImageKind::jpeg},            {"png", ImageKind::png},  // no dot: the whole name
        {"dir.png/file", ImageKind::unknown},   {"a.gif", ImageKind::unknown},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(image_kind(path), kind) << path;
}

TEST(TextureScale, LongerSideRepeatsAndTheAspectIsKept) {
    struct Case {
        int w, h;
        double s, t;
    };
    // The longer side repeats 4 times and the shorter one more often, by the ratio of the sides:
    // 200 by 100 gives 4 and 4 * 200 / 100 = 8, and 150 by 100 gives 4 and 6.
    const Case cases[] = {{200, 100, 4, 8}, {150, 100, 4, 6}, {100, 200, 8, 4}, {100, 100, 4, 4}, {1, 2, 8, 4}};
    for (const Case& c : cases) {
        const auto s = texture_scale(c.w, c.h, 4);
        ASSERT_TRUE(s.has_value());
        EXPECT_DOUBLE_EQ(s->x, c.s) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(s->y, c.t) << c.w << "x" << c.h;
    }
    // A zero side has no aspect ratio, so the result is empty and callers must check it before
    // use.
    EXPECT_FALSE(texture_scale(0, 10, 4).has_value());
    EXPECT_FALSE(texture_scale(10, 0, 4).has_value());
}

}  // namespace
