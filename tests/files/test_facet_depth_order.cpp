// The painter's order of facets: the worked cases with identity matrices,
// coincident layers and cycles of overlapping facets ending, the screen grid
// agreeing with the plain scan, and the order against a depth buffer
// computed point by point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "core/constants.h"
#include "files/facet_depth_order.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/plain_camera.h"

using namespace plm;
using plm::test::Vec3;

namespace {

std::list<const Face*> all_facets(const Model& m) {
    std::list<const Face*> list;
    for (const Face& f : m.facelist) list.push_back(&f);
    return list;
}

std::vector<int> ids_of(const std::list<const Face*>& list) {
    std::vector<int> ids;
    for (const Face* f : list) ids.push_back(f->id);
    return ids;
}

// Separate triangles, facet k numbered `ids[k]`.
std::unique_ptr<Model> triangles(const std::vector<std::array<Vec3, 3>>& corners, const std::vector<int>& ids) {
    std::vector<Vec3> pos;
    std::vector<std::vector<int>> faces;
    for (const auto& t : corners) {
        const int base = static_cast<int>(pos.size());
        pos.insert(pos.end(), t.begin(), t.end());
        faces.push_back({base, base + 1, base + 2});
    }
    auto m = test::build_model(pos, faces);
    auto id = ids.begin();
    for (Face& f : m->facelist) f.id = *id++;
    return m;
}

using Camera = test::PlainCamera;

// Depth of a triangle facet at (x, y) under identity matrices; false outside.
bool triangle_depth(const Face& f, double x, double y, double& depth) {
    const Vec3 a = f.edge->vert->pos, b = f.edge->next->vert->pos, c = f.edge->next->next->vert->pos;
    const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::abs(det) < 1e-12) return false;
    const double l1 = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
    const double l2 = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
    const double l0 = 1 - l1 - l2;
    if (l0 < 1e-6 || l1 < 1e-6 || l2 < 1e-6) return false;
    depth = l0 * a.z + l1 * b.z + l2 * c.z;
    return true;
}
using test::oblique_camera;

TEST(FacetDepthOrder, IdentityMatrixTable) {
    const Vec3 apex{0, 0.5, 0};
    struct Case {
        const char* name;
        std::vector<std::array<Vec3, 3>> corners;
        std::vector<int> ids;
        std::vector<int> expected;
        std::string console;
    };
    const Case cases[] = {
        {"apart on screen",
         {{{{-0.9, -0.5, -0.5}, {-0.5, -0.5, -0.5}, {-0.7, -0.1, -0.5}}},
          {{{0.5, 0.5, 0.5}, {0.9, 0.5, 0.5}, {0.7, 0.9, 0.5}}}},
         {1, 2},
         {2, 1},
         " 0 facets reordered\n"},
        {"small facet in front of a large one's plane, listed A, B",
         {{{{-1, -1, 0.9}, {1, -1, 0.9}, {0, 1, -0.9}}},
          {{{-0.1, -0.85, 0.5}, {0.1, -0.85, 0.5}, {0, -0.75, 0.5}}}},
         {1, 2},
         {1, 2},
         "[]flip 2/1\t 1 facets reordered\n"},
        {"the same listed B, A",
         {{{{-0.1, -0.85, 0.5}, {0.1, -0.85, 0.5}, {0, -0.75, 0.5}}},
          {{{-1, -1, 0.9}, {1, -1, 0.9}, {0, 1, -0.9}}}},
         {2, 1},
         {1, 2},
         "[]flip 2/1\t 1 facets reordered\n"},
        {"coincident facets keep their order",
         {{{{-0.5, -0.5, 0.5}, {0.5, -0.5, -0.5}, apex}}, {{{-0.5, -0.5, 0.5}, {0.5, -0.5, -0.5}, apex}}},
         {1, 2},
         {1, 2},
         " 0 facets reordered\n"},
        // Thin facets fanning out of one corner, their sides nearly
        // parallel: the outlines cross only at the shared corner and at an
        // end, yet they overlap in a wedge where 2 lies behind 1, although
        // 1's centroid is the farther.
        {"thin facets sharing a corner",
         {{{{0, 0, 0}, {1, 0, 0.15}, {1, 0.05, 0}}}, {{{0, 0, 0}, {1, 0.02, 0.1}, {1, 0.07, -0.05}}}},
         {1, 2},
         {2, 1},
         "xflip 1/2\t 1 facets reordered\n"},
        {"coincident pair lying wholly in one depth",
         {{{{-0.5, -0.5, 0.2}, {0.5, -0.5, 0.2}, {0, 0.5, 0.2}}},
          {{{-0.5, -0.5, 0.2}, {0.5, -0.5, 0.2}, {0, 0.5, 0.2}}}},
         {1, 2},
         {1, 2},
         " 0 facets reordered\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = triangles(c.corners, c.ids);
        auto list = all_facets(*m);
        test::MessageCapture console;
        order_facets(list, identity4(), identity4());
        EXPECT_EQ(ids_of(list), c.expected);
        EXPECT_EQ(console.text(), c.console);
    }
}

TEST(FacetDepthOrder, CoincidentPairFoldedAcrossASharedEdgeEnds) {
    // Two halves of a sheet folded flat onto each other: the edge 0-1 is
    // shared, vertex 3 lies on vertex 2.
    auto m = test::build_model({{-0.5, -0.5, 0.5}, {0.5, -0.5, -0.5}, {0, 0.5, 0}, {0, 0.5, 0}},
                               {{0, 1, 2}, {1, 0, 3}});
    int id = 1;
    for (Face& f : m->facelist) f.id = id++;
    auto list = all_facets(*m);
    test::MessageCapture console;
    EXPECT_EQ(order_facets(list, identity4(), identity4()), 0);
    EXPECT_EQ(ids_of(list), (std::vector<int>{1, 2}));
}

// Three bars, each lying over the next one at one end and under the one
// before at the other: no order paints all three crossings right. Drawing
// the bars one after the other gets a whole crossing wrong; the order ends,
// and gets less than that wrong.
TEST(FacetDepthOrder, CycleOfThreeBarsEndsWithLittleDrawnWrong) {
    std::vector<Vec3> pos;
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < 3; ++i) {
        const double a = 2 * pi / 3 * i;
        const Vec3 along{std::cos(a), std::sin(a), 0}, across{-std::sin(a), std::cos(a), 0};
        // The centre line passes 1 / sqrt 3 from the middle, so neighbouring
        // bars cross at 1 from each bar's own middle; the bar rises toward
        // its head, which lies over the next bar.
        const Vec3 mid = across * (-1 / std::sqrt(3.0));
        const int base = static_cast<int>(pos.size());
        for (double t : {-1.3, 1.3})
            for (double w : {-0.15, 0.15}) {
                Vec3 p = mid + along * t + across * w;
                p.x *= 0.5;
                p.y *= 0.5;
                p.z = -0.3 * t;
                pos.push_back(p);
            }
        faces.push_back({base, base + 2, base + 3, base + 1});
    }
    auto m = test::build_model(pos, faces);
    auto list = all_facets(*m);
    test::MessageCapture console;
    order_facets(list, identity4(), identity4());
    EXPECT_NE(console.text().find(" facets reordered\n"), std::string::npos);
    std::vector<const Face*> order(list.begin(), list.end()), sorted = order, all;
    for (const Face& f : m->facelist) all.push_back(&f);
    std::sort(sorted.begin(), sorted.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(sorted, all);
    // Samples over the three crossings, and those painted wrong.
    int overlaps = 0, wrong = 0;
    for (int i = 0; i <= 400; ++i)
        for (int j = 0; j <= 400; ++j) {
            const double x = -1 + i / 200.0, y = -1 + j / 200.0;
            double nearest = 1e300, last_depth = 0;
            int covering = 0;
            for (const Face* f : order) {
                double d = 0;
                if (!triangle_depth(*f, x, y, d)) continue;
                ++covering;
                nearest = std::min(nearest, d);
                last_depth = d;
            }
            if (covering < 2) continue;
            ++overlaps;
            wrong += last_depth > nearest + 1e-9;
        }
    EXPECT_GT(overlaps, 1000);
    EXPECT_GT(wrong, 0);
    EXPECT_LT(wrong, overlaps / 3);
}

// An accordion: a strip of `squares` unit squares, each folded flat onto the
// one before, so that every layer lies in the plane z = 0 (every other square
// turned over).
std::unique_ptr<Model> accordion(int squares) {
    std::vector<Vec3> pos;
    for (int i = 0; i <= squares; ++i) {
        pos.push_back({static_cast<double>(i % 2), 0, 0});
        pos.push_back({static_cast<double>(i % 2), 1, 0});
    }
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < squares; ++i) {
        const int b0 = 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        faces.push_back({b0, b1, t1});
        faces.push_back({b0, t1, t0});
    }
    return test::build_model(pos, faces);
}

TEST(FacetDepthOrder, FlatFoldedStackSeenObliquelyEnds) {
    auto m = accordion(200);  // 400 layers of facets in one plane
    const Camera cam = oblique_camera(35, 20, 4);
    auto list = all_facets(*m);
    const std::vector<const Face*> before(list.begin(), list.end());
    test::MessageCapture console;
    EXPECT_EQ(order_facets(list, cam.projection, cam.modelview), 0);
    std::vector<const Face*> after(list.begin(), list.end());
    std::vector<const Face*> sorted_before = before;
    std::sort(after.begin(), after.end());
    std::sort(sorted_before.begin(), sorted_before.end());
    EXPECT_EQ(after, sorted_before);
}

// Random triangles in a cube, of random sizes and tilts.
std::unique_ptr<Model> triangle_soup(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> where(-1, 1), size(0.05, 0.6);
    std::vector<std::array<Vec3, 3>> corners;
    std::vector<int> ids;
    for (int k = 0; k < count; ++k) {
        const Vec3 c{where(rng), where(rng), where(rng)};
        const double s = size(rng);
        corners.push_back({c + Vec3{where(rng), where(rng), where(rng)} * s,
                           c + Vec3{where(rng), where(rng), where(rng)} * s,
                           c + Vec3{where(rng), where(rng), where(rng)} * s});
        ids.push_back(k);
    }
    return triangles(corners, ids);
}

TEST(FacetDepthOrder, ScreenGridFindsWhatTheScanFinds) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        auto m = triangle_soup(seed, 300);
        const Camera cam = oblique_camera(25.0 * seed, 40.0 * seed, 5);
        DepthOrderOptions scan;
        scan.screen_grid = false;
        auto by_scan = all_facets(*m);
        auto by_grid = all_facets(*m);
        std::string scan_text, grid_text;
        int scan_moves = 0, grid_moves = 0;
        {
            test::MessageCapture console;
            scan_moves = order_facets(by_scan, cam.projection, cam.modelview, scan);
            scan_text = console.text();
        }
        {
            test::MessageCapture console;
            grid_moves = order_facets(by_grid, cam.projection, cam.modelview);
            grid_text = console.text();
        }
        EXPECT_GT(scan_moves, 0);
        EXPECT_EQ(grid_moves, scan_moves);
        EXPECT_EQ(ids_of(by_grid), ids_of(by_scan));
        EXPECT_EQ(grid_text, scan_text);
    }
}

// Depth of facet f at screen point (x, y), found by interpolating the
// projected corners (facets stay planar through the projection); false when
// the point is not well inside the facet.
bool depth_at(const Face& f, const Camera& cam, double x, double y, double& depth) {
    Vec3 p[3];
    const Edge* h = f.edge;
    for (int k = 0; k < 3; ++k, h = h->next) p[k] = ndc_point(cam.projection, cam.modelview, h->vert->pos);
    const double det = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::abs(det) < 1e-12) return false;
    const double l1 = ((x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (y - p[0].y)) / det;
    const double l2 = ((p[1].x - p[0].x) * (y - p[0].y) - (x - p[0].x) * (p[1].y - p[0].y)) / det;
    const double l0 = 1 - l1 - l2;
    const double margin = 1e-3;
    if (l0 < margin || l1 < margin || l2 < margin) return false;
    depth = l0 * p[0].z + l1 * p[1].z + l2 * p[2].z;
    return true;
}

TEST(FacetDepthOrder, FoldedSheetPaintsLikeADepthBuffer) {
    // A Miura-ori folded half way, seen from an angle at which its pleats hide
    // one another: at every sampled screen point the facet painted last must be
    // the nearest one there.
    auto m = test::miura_ori(6, 6, 0.8);
    struct View {
        double tilt, azimuth;
    };
    for (const View v : {View{70, 10}, View{60, -35}, View{80, 90}}) {
        SCOPED_TRACE(v.tilt);
        const Camera cam = oblique_camera(v.tilt, v.azimuth, 14, {3, 3, 0});
        auto list = all_facets(*m);
        test::MessageCapture console;
        order_facets(list, cam.projection, cam.modelview);
        const std::vector<const Face*> order(list.begin(), list.end());
        int overlaps = 0;
        for (int i = 0; i <= 80; ++i)
            for (int j = 0; j <= 80; ++j) {
                const double x = -1 + i / 40.0, y = -1 + j / 40.0;
                double nearest = 1e300, last_depth = 0;
                int covering = 0;
                for (const Face* f : order) {
                    double d = 0;
                    if (!depth_at(*f, cam, x, y, d)) continue;
                    ++covering;
                    nearest = std::min(nearest, d);
                    last_depth = d;
                }
                if (covering < 2) continue;
                ++overlaps;
                EXPECT_LE(last_depth, nearest + 1e-9) << "at " << x << ", " << y;
            }
        EXPECT_GT(overlaps, 100);
    }
}

}  // namespace
