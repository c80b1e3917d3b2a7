// Drawings whose regions touch themselves: a hole joined to the outline by a
// slit, a shape meeting the outline at one corner, holes in holes, and closed
// parts that touch nothing inside another's region. Every such region must
// load as facets that cover it once, side by side, with every drawn line on
// the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "files/dxf_import.h"
#include "files/dxf_reader.h"
#include "files/planar_arrangement.h"
#include "linalg/vector2d.h"
#include "model/model.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"

using namespace plm;

namespace {

constexpr int border = 3, mountain = 1, valley = 5;

struct Line {
    double x0, y0, x1, y1;
    int color;
};
using Lines = std::vector<Line>;

Lines polygon(std::vector<vector2dT> corners, int color) {
    Lines out;
    for (size_t k = 0; k < corners.size(); ++k) {
        const vector2dT &a = corners[k], &b = corners[(k + 1) % corners.size()];
        out.push_back({a.x, a.y, b.x, b.y, color});
    }
    return out;
}

Lines rect(double x0, double y0, double x1, double y1, int color) {
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, color);
}

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string dxf_text(const Lines& lines) {
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    char buf[256];
    for (const Line& l : lines) {
        std::snprintf(buf, sizeof buf, "  0\nLINE\n  8\n0\n 62\n%d\n 10\n%.17g\n 20\n%.17g\n 11\n%.17g\n 21\n%.17g\n",
                      l.color, l.x0, l.y0, l.x1, l.y1);
        text += buf;
    }
    return text + "  0\nENDSEC\n  0\nEOF\n";
}

// What the Open command does with the drawing's text.
LoadResult load(Model& m, const Lines& lines) {
    test::MessageCapture quiet;
    DxfReader reader;
    reader.read_dxf_text(dxf_text(lines));
    reader.chop();
    return generate_manifold(m, reader);
}

// The reader centres the drawing on its box.
vector2dT centre(const Lines& lines) {
    double lo_x = std::numeric_limits<double>::infinity(), hi_x = -lo_x, lo_y = lo_x, hi_y = hi_x;
    for (const Line& l : lines) {
        lo_x = std::min({lo_x, l.x0, l.x1});
        hi_x = std::max({hi_x, l.x0, l.x1});
        lo_y = std::min({lo_y, l.y0, l.y1});
        hi_y = std::max({hi_y, l.y0, l.y1});
    }
    return {(lo_x + hi_x) / 2, (lo_y + hi_y) / 2};
}

std::vector<vector2dT> corners(const Face& f) {
    std::vector<vector2dT> out;
    const Edge* e = f.edge;
    do {
        out.push_back({e->vert->pos.x, e->vert->pos.y});
        e = e->next;
    } while (e != f.edge && out.size() < 1000);
    return out;
}

double signed_area(const std::vector<vector2dT>& c) {
    double sum = 0;
    for (size_t k = 0; k < c.size(); ++k) sum += 0.5 * c[k].cross(c[(k + 1) % c.size()]);
    return sum;
}

// Interiors of two convex counter-clockwise polygons meet unless a side of
// one has the other wholly on its outer side.
bool interiors_meet(const std::vector<vector2dT>& a, const std::vector<vector2dT>& b, double tol) {
    auto separated_by_a_side_of = [&](const std::vector<vector2dT>& p, const std::vector<vector2dT>& q) {
        for (size_t k = 0; k < p.size(); ++k) {
            const vector2dT s = p[(k + 1) % p.size()] - p[k];
            const double len = s.abs();
            bool all_outside = true;
            for (const vector2dT& c : q) all_outside = all_outside && s.cross(c - p[k]) / len <= tol;
            if (all_outside) return true;
        }
        return false;
    };
    return !separated_by_a_side_of(a, b) && !separated_by_a_side_of(b, a);
}

// The parts of a drawn line covered by edges lying on it, as parameters
// along it; true when they cover it whole. Every covering edge must carry
// `type`.
bool line_on_edges(const Model& m, vector2dT a, vector2dT b, int type, double tol) {
    const vector2dT d = b - a;
    const double len2 = d.abs2();
    std::vector<std::pair<double, double>> spans;
    for (const Edge& e : m.edgelist) {
        const vector2dT p{e.pair->vert->pos.x, e.pair->vert->pos.y}, q{e.vert->pos.x, e.vert->pos.y};
        auto off_line = [&](const vector2dT& x) { return std::abs(d.cross(x - a)) / std::sqrt(len2) > tol; };
        if (off_line(p) || off_line(q)) continue;
        double t0 = d.dot(p - a) / len2, t1 = d.dot(q - a) / len2;
        if (t0 > t1) std::swap(t0, t1);
        if (t1 <= 0 || t0 >= 1) continue;
        EXPECT_EQ(e.type, type) << "edge along the line from (" << a.x << ", " << a.y << ")";
        spans.push_back({t0, t1});
    }
    std::sort(spans.begin(), spans.end());
    double reached = 0;
    for (const auto& [t0, t1] : spans) {
        if (t0 > reached + 1e-9) return false;
        reached = std::max(reached, t1);
    }
    return reached >= 1 - 1e-9;
}

int type_of_color(int color) { return edge_type_from_letter(crease_letter_from_color(color)); }

// Everything the load must give for a drawing whose closed regions fill
// `area` once: a sound mesh, facets facing up, side by side, adding up to
// the area, and every drawn line on edges of its crease type.
void expect_regions_covered_once(Model& m, const LoadResult& r, const Lines& drawing, double area) {
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(r.notes.empty()) << r.notes.front();
    test::expect_sound(m);

    std::vector<std::vector<vector2dT>> facets;
    double total = 0;
    for (const Face& f : m.facelist) {
        facets.push_back(corners(f));
        const double a = signed_area(facets.back());
        EXPECT_GT(a, 0) << "facet " << facets.size() - 1 << " turned over or empty";
        EXPECT_EQ(facets.back().size(), 3u);
        total += a;
    }
    EXPECT_NEAR(total, area, 1e-9 * area);

    const double tol = 1e-9 * std::sqrt(area);
    for (size_t i = 0; i < facets.size(); ++i)
        for (size_t j = i + 1; j < facets.size(); ++j)
            EXPECT_FALSE(interiors_meet(facets[i], facets[j], tol)) << "facets " << i << " and " << j << " overlap";

    const vector2dT c = centre(drawing);
    for (const Line& l : drawing)
        EXPECT_TRUE(line_on_edges(m, vector2dT{l.x0, l.y0} - c, vector2dT{l.x1, l.y1} - c, type_of_color(l.color), tol))
            << "line (" << l.x0 << ", " << l.y0 << ") - (" << l.x1 << ", " << l.y1 << ") is no edge";
}

struct Case {
    const char* name;
    Lines drawing;
    double area;  // of the drawn sheet: every closed region is a facet
};

// Rows of k holes, each joined by a slit to the one on its left, the first
// to the sheet's side.
Lines joined_holes(int k) {
    Lines out = rect(0, 0, 3 * k, 3 * k, border);
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) {
            const double x = 3 * c + 1, y = 3 * r + 1;
            out = out + rect(x, y, x + 1, y + 1, mountain) + Lines{{c ? x - 2 : 0, y + 0.5, x, y + 0.5, valley}};
        }
    return out;
}

TEST(DxfTouchingRegions, RegionsCoveredOnce) {
    const Lines sheet = rect(0, 0, 8, 8, border);
    const Case cases[] = {
        // Nothing touches itself here: the table's checks hold already.
        {"hole joined by two slits", sheet + rect(2, 2, 6, 6, mountain) +
                                         Lines{{0, 4, 2, 4, valley}, {6, 4, 8, 4, valley}},
         64},
        {"hole joined by one slit", sheet + rect(2, 2, 6, 6, mountain) + Lines{{0, 4, 2, 4, valley}}, 64},
        {"hole joined by a bent slit", sheet + rect(2, 2, 6, 6, mountain) +
                                           Lines{{0, 4, 1, 5, valley}, {1, 5, 2, 4, valley}},
         64},
        {"hole touching a side of the sheet at its corner",
         sheet + polygon({{4, 0}, {6, 2}, {4, 4}, {2, 2}}, mountain), 64},
        {"triangle on the sheet's corner", sheet + polygon({{0, 0}, {3, 1}, {1, 3}}, valley), 64},
        {"triangle on a side by one corner", sheet + polygon({{4, 0}, {5, 1}, {3, 1}}, mountain), 64},
        {"hole with creases, joined by one slit",
         sheet + rect(2, 2, 6, 6, mountain) + Lines{{0, 4, 2, 4, valley}, {2, 2, 6, 6, valley}, {2, 6, 6, 2, valley}},
         64},
        {"a hole each from two sides", sheet + rect(1, 1, 3, 3, mountain) + rect(5, 5, 7, 7, mountain) +
                                           Lines{{0, 2, 1, 2, valley}, {7, 6, 8, 6, valley}},
         64},
        {"a hole in a hole, each joined by one slit",
         sheet + rect(1, 1, 7, 7, mountain) + rect(3, 3, 5, 5, valley) +
             Lines{{0, 4, 1, 4, valley}, {5, 4, 7, 4, mountain}},
         64},
        {"two holes meeting at a corner, one joined by a slit",
         sheet + rect(2, 2, 4, 4, mountain) + rect(4, 4, 6, 6, mountain) + Lines{{0, 3, 2, 3, valley}}, 64},
        {"a U-shaped hole joined by one slit",
         sheet + polygon({{2, 2}, {6, 2}, {6, 6}, {5, 6}, {5, 3}, {3, 3}, {3, 6}, {2, 6}}, mountain) +
             Lines{{4, 0, 4, 2, valley}},
         64},
        {"slit from a concave sheet's notch", polygon({{0, 0}, {8, 0}, {8, 8}, {4, 4}, {0, 8}}, border) +
                                                  rect(3, 1, 5, 3, mountain) + Lines{{4, 3, 4, 4, valley}},
         48},
        {"three rows of three holes joined in a row", joined_holes(3), 81},
        // Parts that touch nothing: cut out of the region round them.
        {"an island", sheet + rect(2, 2, 6, 6, mountain), 64},
        {"an island with creases", sheet + rect(2, 2, 6, 6, mountain) + Lines{{2, 2, 6, 6, valley}}, 64},
        {"an island in an island", sheet + rect(1, 1, 7, 7, mountain) + rect(3, 3, 5, 5, valley), 64},
        {"two islands", sheet + rect(1, 1, 3, 3, mountain) + rect(5, 4, 7, 7, valley), 64},
        {"an island and a hole joined by a slit", sheet + rect(1, 1, 3, 3, mountain) + rect(5, 5, 7, 7, valley) +
                                                      Lines{{7, 6, 8, 6, mountain}},
         64},
        {"an island in a crease's corner", polygon({{0, 0}, {8, 0}, {8, 8}, {0, 8}}, border) +
                                               Lines{{0, 0, 8, 8, valley}} + polygon({{5, 2}, {6, 2}, {6, 3}}, mountain),
         64},
        // In the border colour the sheet is cut along the line.
        {"a hole cut free", sheet + rect(2, 2, 6, 6, border), 64},
        {"a cut right across", sheet + Lines{{0, 4, 8, 4, border}}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        const LoadResult r = load(m, c.drawing);
        expect_regions_covered_once(m, r, c.drawing, c.area);
    }
}

// The same from a file of polylines, through the Open command's reader.
TEST(DxfTouchingRegions, HoleJoinedBySlitFromAFile) {
    Model m;
    test::MessageCapture quiet;
    const LoadResult r = load_dxf(m, std::string(PLM_SOURCE_DIR) + "/tests/files/dxf/hole_joined_by_slit_r12.dxf");
    const Lines drawing = rect(0, 0, 200, 200, border) + rect(50, 50, 150, 150, mountain) +
                          Lines{{0, 100, 50, 100, valley}};
    expect_regions_covered_once(m, r, drawing, 200 * 200);
}

}  // namespace
