// The UV parameterisation against independent truths: a flat mesh keeps its
// own coordinates (linear precision of both weightings and their blends), a
// developable sheet lays out without distortion, the boundary rules put the
// points where their formulas say; the sparse solve against LAPACK's dense
// LU of the same operator; the optimisation lowers the energy; stale
// operators, closed parts, holes and degenerate facets handled without a
// non-finite coordinate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "linalg/dense.h"
#include "model/change.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/topology_edits.h"
#include "model/uv_parameterizer.h"
#include "tests/support/linalg_test_util.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::build_model;
using plm::test::MessageCapture;
using plm::test::Sheet;
using plm::test::Vec3;

namespace {

// A 5 by 5 grid of unit spacing over [0, 4]^2 (vertex j * 5 + i), two
// counter-clockwise triangles per cell split along (i, j)-(i+1, j+1). With
// `jitter` the 9 interior vertices move in the plane by up to that much.
// Cells listed in `holes` are left out. `lift` maps each point.
template <class Lift>
Sheet grid_sheet(double jitter, const std::vector<int>& holes, Lift lift) {
    Sheet s;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            double x = i, y = j;
            if (i > 0 && i < 4 && j > 0 && j < 4) {
                const int k = j * 5 + i;
                x += jitter * std::sin(1.7 * k + 0.3);
                y += jitter * std::cos(2.3 * k + 0.1);
            }
            s.pos.push_back(lift(x, y));
        }
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            if (std::find(holes.begin(), holes.end(), j * 4 + i) != holes.end()) continue;
            const int a = j * 5 + i, b = a + 1, c = a + 6, d = a + 5;
            s.faces.push_back({a, b, c});
            s.faces.push_back({a, c, d});
        }
    return s;
}

Sheet flat_grid(double jitter = 0.06, double scale = 1) {
    return grid_sheet(jitter, {}, [&](double x, double y) { return Vec3{scale * x, scale * y, 0}; });
}

// The grid over [-1, 1]^2 lifted onto the sphere of radius 3 about the origin.
Sheet sphere_grid(double scale, const std::vector<int>& holes = {}) {
    return grid_sheet(0, holes, [&](double x, double y) {
        const double u = x / 2 - 1, v = y / 2 - 1;
        return Vec3{scale * u, scale * v, scale * std::sqrt(9 - u * u - v * v)};
    });
}

vector2dT uv2(const Vert& v) { return {v.uv.x, v.uv.y}; }

bool all_uv_finite(const Model& m) {
    for (const Vert& v : m.vertlist)
        if (!std::isfinite(v.uv.x) || !std::isfinite(v.uv.y) || !std::isfinite(v.uv.z)) return false;
    return true;
}

// The tails of the loop the boundary rules walk: from the first half-edge
// without facet, backwards along the loop.
std::vector<const Vert*> placed_loop(const Model& m) {
    const Edge* s = nullptr;
    for (const Edge& e : m.edgelist)
        if (!e.face) {
            s = &e;
            break;
        }
    std::vector<const Vert*> loop;
    for (const Edge* h = s; h; h = h->prev) {
        loop.push_back(h->pair->vert);
        if (h->prev == s) break;
    }
    return loop;
}

// Parameterize and write, with the console captured.
std::string flatten(Model& m, int mode, double blend, bool expect_ok = true) {
    MessageCapture console;
    m.uv.set_mode(mode, blend);
    EXPECT_EQ(m.uv.parameterize(), expect_ok);
    if (expect_ok) {
        EXPECT_TRUE(m.uv.write_uv());
    }
    return console.text();
}

// ---- the map ----

TEST(UvMap, AFlatMeshKeepsItsOwnCoordinatesAtEveryBlend) {
    for (double blend : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(blend);
        auto m = build_model(flat_grid());
        EXPECT_EQ(flatten(*m, boundary_xy_projection, blend), "m,n=16, 9\n");
        for (const Vert& v : m->vertlist) {
            EXPECT_NEAR(v.uv.x, v.pos.x, 1e-9);
            EXPECT_NEAR(v.uv.y, v.pos.y, 1e-9);
        }
    }
}

TEST(UvMap, TheOriginalBoundaryLaysADevelopableSheetOutWithoutDistortion) {
    for (double blend : {0.0, 0.5, 1.0})
        for (double scale : {1.0, 100.0}) {
            SCOPED_TRACE(testing::Message() << blend << " " << scale);
            auto m = build_model(flat_grid(0.06, scale));
            for (Vert& v : m->vertlist) v.uv.z = 0.25;
            flatten(*m, boundary_original, blend);
            for (const Edge& e : m->edgelist)
                EXPECT_NEAR((uv2(*e.vert) - uv2(*e.pair->vert)).abs(), (e.vert->pos - e.pair->vert->pos).abs(),
                            1e-9 * scale);
            const std::vector<const Vert*> loop = placed_loop(*m);
            ASSERT_EQ(loop.size(), 16u);
            vector2dT mean{0, 0};
            for (const Vert* v : loop) mean += uv2(*v) / 16.0;
            EXPECT_NEAR(mean.x, 0, 1e-9 * scale);
            EXPECT_NEAR(mean.y, 0, 1e-9 * scale);
            // The walk starts along +u from the last point placed.
            const vector2dT first_step = uv2(*loop.front()) - uv2(*loop.back());
            EXPECT_NEAR(first_step.y, 0, 1e-9 * scale);
            EXPECT_GT(first_step.x, 0);
            EXPECT_LT(m->uv.energy(), 1e-18 * std::pow(scale, 8));
            // The height is the generators' business.
            for (const Vert& v : m->vertlist) EXPECT_EQ(v.uv.z, 0.25);
        }
}

TEST(UvMap, TheBoundaryRulesPlaceTheCornersOfASquare) {
    const double R = 4 / two_pi;
    struct Case {
        int mode;
        std::vector<vector2dT> corners;  // in the order the loop is placed
    };
    for (const Case& c : {Case{boundary_square, {{0, -R}, {R, 0}, {0, R}, {-R, 0}}},
                          Case{boundary_circle, {{0, -R}, {R, 0}, {0, R}, {-R, 0}}},
                          Case{boundary_original, {{0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}, {-0.5, -0.5}}}}) {
        SCOPED_TRACE(c.mode);
        auto m = plm::test::flat_square_with_diagonal();
        EXPECT_EQ(flatten(*m, c.mode, 0.5), "m,n=4, 0\n");
        EXPECT_EQ(m->uv.interior_uv.row, 0u);
        const std::vector<const Vert*> loop = placed_loop(*m);
        ASSERT_EQ(loop.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(loop[k]->uv.x, c.corners[k].x, 1e-12) << k;
            EXPECT_NEAR(loop[k]->uv.y, c.corners[k].y, 1e-12) << k;
        }
    }
}

TEST(UvMap, TheSparseSolveAgreesWithADenseLuOfTheSameOperator) {
    auto m = build_model(flat_grid());
    flatten(*m, boundary_circle, 0.3);
    const UVOperator& op = *m->uv.extension;
    const std::size_t count = op.laplacian.get_row(), n = op.coupling.get_col();
    ASSERT_EQ(count, 9u);
    ASSERT_EQ(n, 16u);
    Matrix L(count, count), C(count, n);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) L(i, j) = op.laplacian.get(int64_t(i), int64_t(j));
        for (std::size_t j = 0; j < n; ++j) C(i, j) = op.coupling.get(int64_t(i), int64_t(j));
    }
    Matrix rhs(count, 2), expected(count, 2);
    rhs.multiply(C, false, m->uv.boundary_uv);
    ASSERT_EQ(solve(L, expected, rhs), 0);
    for (std::size_t k = 0; k < expected.data.size(); ++k)
        EXPECT_NEAR(m->uv.interior_uv.data[k], expected.data[k], 1e-12);
    // The transposed extension against the dense one: C^T L^-T g.
    Matrix g(count, 2);
    for (std::size_t k = 0; k < g.data.size(); ++k) g.data[k] = std::sin(1.0 + k);
    Matrix Lt(count, count);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < count; ++j) Lt(i, j) = op.laplacian.get(int64_t(j), int64_t(i));
    Matrix y(count, 2), dense(n, 2), sparse;
    ASSERT_EQ(solve(Lt, y, g), 0);
    dense.multiply(C, true, y);
    m->uv.extend_transposed(g, sparse);
    for (std::size_t k = 0; k < dense.data.size(); ++k) EXPECT_NEAR(sparse.data[k], dense.data[k], 1e-12);
}

// ---- the operator's lifetime ----

TEST(UvOperator, IsBuiltOnceAndAgainAfterSetModeOrAnyChangeOfTheMesh) {
    auto m = build_model(flat_grid());
    EXPECT_EQ(flatten(*m, boundary_circle, 0.5), "m,n=16, 9\n");
    {
        MessageCapture console;
        EXPECT_TRUE(m->uv.parameterize());
        EXPECT_EQ(console.text(), "");
    }
    // The same mode and blend still make it anew.
    EXPECT_EQ(flatten(*m, boundary_circle, 0.5), "m,n=16, 9\n");

    // A copy shares the operator and uses it as it is.
    Model copy(*m);
    EXPECT_TRUE(copy.uv.operator_current());
    {
        MessageCapture console;
        EXPECT_TRUE(copy.uv.parameterize());
        EXPECT_EQ(console.text(), "");
    }

    // Edits of the mesh: more boundary vertices than the operator knows, the
    // same counts on other edges, fewer vertices.
    struct Edit {
        const char* name;
        bool (*apply)(Model&);
        const char* counts;
    };
    for (const Edit& edit :
         {Edit{"cut from the boundary", [](Model& mm) { return cut_edge(mm, plm::test::half_edge(mm, 1, 6)); },
               "m,n=18, 8\n"},
          Edit{"flip", [](Model& mm) { return flip_edge(mm, plm::test::half_edge(mm, 6, 12)); }, "m,n=16, 9\n"},
          Edit{"collapse", [](Model& mm) { return collapse_edge(mm, plm::test::half_edge(mm, 7, 12)); },
               "m,n=16, 8\n"}}) {
        SCOPED_TRACE(edit.name);
        auto e = build_model(flat_grid());
        flatten(*e, boundary_circle, 0.5);
        {
            MessageCapture quiet;
            ASSERT_TRUE(edit.apply(*e));
        }
        EXPECT_FALSE(e->uv.operator_current());
        MessageCapture console;
        ASSERT_TRUE(e->uv.parameterize());
        EXPECT_EQ(console.text(), edit.counts);
        EXPECT_TRUE(e->uv.write_uv());
        EXPECT_TRUE(all_uv_finite(*e));
        // Every boundary vertex on the circle of the new perimeter.
        double perimeter = 0;
        for (const Edge& h : e->edgelist)
            if (!h.face) perimeter += h.length;
        for (const Vert& v : e->vertlist)
            if (v.boundary) {
                EXPECT_NEAR(uv2(v).abs(), perimeter / two_pi, 1e-9);
            }
    }
}

TEST(UvOperator, StaleMatricesAreNotWrittenToTheVertices) {
    // More boundary rows than the matrices hold, and more interior ones.
    struct Edit {
        const char* name;
        void (*apply)(Model&);
    };
    for (const Edit& edit : {Edit{"cut from the boundary",
                                  [](Model& mm) { cut_edge(mm, plm::test::half_edge(mm, 1, 6)); }},
                             Edit{"second sheet merged", [](Model& mm) {
                                      auto other = build_model(flat_grid());
                                      mm.merge(*other);
                                      topology_changed(mm);
                                  }}}) {
        SCOPED_TRACE(edit.name);
        auto m = build_model(flat_grid());
        flatten(*m, boundary_circle, 0.5);
        for (Vert& v : m->vertlist) v.uv = {7, 7, 7};
        {
            MessageCapture quiet;
            edit.apply(*m);
        }
        EXPECT_FALSE(m->uv.write_uv());
        // The merged sheet's vertices come after the first one's.
        std::size_t k = 0;
        for (auto v = m->vertlist.begin(); k < 25; ++v, ++k) EXPECT_EQ(v->uv, (Vec3{7, 7, 7}));
    }
}

// ---- what cannot be flattened ----

TEST(UvMap, ModelsThatAreNoDiscAreRefusedWithoutAnyUvWritten) {
    struct Case {
        const char* name;
        Sheet sheet;
        const char* console;
    };
    Sheet disc_and_tetrahedron = flat_grid();
    // A closed part beside the disc: the disc has the only boundary loop, and
    // the tetrahedron's vertices no path to it.
    for (const Vec3& p : plm::test::tetrahedron_sheet().pos) disc_and_tetrahedron.pos.push_back(p + Vec3{10, 0, 0});
    for (std::vector<int> f : plm::test::tetrahedron_sheet().faces) {
        for (int& k : f) k += 25;
        disc_and_tetrahedron.faces.push_back(f);
    }
    const std::vector<Case> cases = {
        {"closed", plm::test::tetrahedron_sheet(), "UV map: the surface has no boundary; cut it open first.\n"},
        {"hole", grid_sheet(0, {5}, [](double x, double y) { return Vec3{x, y, 0}; }),
         "UV map: the surface has 2 boundary loops; only a surface with one can be flattened.\n"},
        {"closed part", disc_and_tetrahedron,
         "m,n=16, 13\nUV map: 4 interior vertices have no path to the boundary; nothing flattened.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = build_model(c.sheet);
        for (Vert& v : m->vertlist) v.uv = {3, 4, 5};
        EXPECT_EQ(flatten(*m, boundary_original, 0.5, false), c.console);
        EXPECT_FALSE(m->uv.factorised);
        {
            MessageCapture quiet;
            EXPECT_FALSE(m->uv.optimize().has_value());
        }
        EXPECT_NE(m->uv.mode, boundary_keep_uv);
        for (const Vert& v : m->vertlist) EXPECT_EQ(v.uv, (Vec3{3, 4, 5}));
    }
    Model empty;
    MessageCapture console;
    EXPECT_FALSE(empty.uv.parameterize());
    EXPECT_EQ(console.text(), "UV map: the model has no facets.\n");
}

TEST(UvMap, AFacetWithoutAreaLeavesEveryCoordinateFinite) {
    // Vertex 7 moved onto the diagonal from 6 (1, 1) to 12 (2, 2): the facet
    // (6, 7, 12) has no area, every other keeps its turn.
    Sheet s = flat_grid(0);
    s.pos[7] = {1.5, 1.5, 0};
    for (double blend : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(blend);
        auto m = build_model(s);
        flatten(*m, boundary_original, blend);
        EXPECT_TRUE(all_uv_finite(*m));
    }
}

// ---- the optimisation ----

TEST(UvOptimize, LowersTheEnergyOfACurvedSheetAndKeepsTheBoundaryAfterwards) {
    for (double scale : {1.0, 100.0}) {
        SCOPED_TRACE(scale);
        auto m = build_model(sphere_grid(scale));
        flatten(*m, boundary_original, 0.5);
        const double start = m->uv.energy();
        ASSERT_GT(start, 0);
        std::optional<double> end;
        {
            MessageCapture quiet;
            end = m->uv.optimize();
        }
        ASSERT_TRUE(end.has_value());
        EXPECT_LT(*end, start);
        EXPECT_EQ(*end, m->uv.energy());
        EXPECT_EQ(m->uv.mode, boundary_keep_uv);
        EXPECT_TRUE(all_uv_finite(*m));
        // Mode 4 keeps the boundary where the optimisation left it.
        std::vector<vector2dT> before;
        for (const Vert& v : m->vertlist) before.push_back(uv2(v));
        MessageCapture quiet;
        ASSERT_TRUE(m->uv.parameterize());
        ASSERT_TRUE(m->uv.write_uv());
        std::size_t k = 0;
        for (const Vert& v : m->vertlist) {
            EXPECT_NEAR(v.uv.x, before[k].x, 1e-9 * scale);
            EXPECT_NEAR(v.uv.y, before[k].y, 1e-9 * scale);
            ++k;
        }
    }
}

TEST(UvOptimize, GivesTheSameBitsOnAnyNumberOfThreads) {
    // Large enough for the energy's sums to run in several blocks on the team.
    const int n = 48;
    Sheet s;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = 2.0 * i / (n - 1) - 1, v = 2.0 * j / (n - 1) - 1;
            s.pos.push_back({u, v, std::sqrt(9 - u * u - v * v)});
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i;
            s.faces.push_back({a, a + 1, a + n + 1});
            s.faces.push_back({a, a + n + 1, a + n});
        }
    std::vector<std::vector<Vec3>> maps;
    std::vector<double> energies;
    for (int threads : {1, 3, 8}) {
        plm::test::ThreadCount team(threads);
        auto m = build_model(s);
        flatten(*m, boundary_circle, 0.5);
        // The energy the gradient pass sums is the energy.
        Matrix gI, gB;
        EXPECT_EQ(m->uv.energy_gradient(gI, gB), m->uv.energy());
        MessageCapture quiet;
        const std::optional<double> end = m->uv.optimize();
        ASSERT_TRUE(end.has_value());
        energies.push_back(*end);
        maps.emplace_back();
        for (const Vert& v : m->vertlist) maps.back().push_back(v.uv);
    }
    EXPECT_EQ(energies[1], energies[0]);
    EXPECT_EQ(energies[2], energies[0]);
    EXPECT_EQ(maps[1], maps[0]);
    EXPECT_EQ(maps[2], maps[0]);
}

TEST(UvOptimize, AHoleIsRefusedAndLeavesEveryCoordinateFinite) {
    auto m = build_model(sphere_grid(1, {5}));
    MessageCapture console;
    EXPECT_FALSE(m->uv.optimize().has_value());
    EXPECT_TRUE(all_uv_finite(*m));
    EXPECT_NE(console.text().find("2 boundary loops"), std::string::npos);
}

TEST(UvOptimize, ALineSearchIntoNonFiniteEnergiesPutsTheMatricesBack) {
    auto m = build_model(sphere_grid(1));
    flatten(*m, boundary_original, 0.5);
    const Matrix boundary = m->uv.boundary_uv, interior = m->uv.interior_uv;
    Matrix dB(boundary.row, 2), dI(interior.row, 2);
    for (double& d : dB.data) d = std::nan("");
    m->uv.line_search(dB, dI, -0.01);
    EXPECT_EQ(m->uv.boundary_uv.data, boundary.data);
    EXPECT_EQ(m->uv.interior_uv.data, interior.data);
}

}  // namespace
