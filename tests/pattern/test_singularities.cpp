// Developablize: which vertices stay singular, what is printed, how many
// solver steps run, and a run in which the mesh adaptation merges vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/change.h"
#include "model/consistency.h"
#include "model/constraints/constraint.h"
#include "pattern/singularities.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::MessageCapture;
using plm::test::Vec3;
using Opt = ConstraintOptions;

namespace {

// An n by m grid of unit squares, each split along its diagonal from (i, j)
// to (i + 1, j + 1); vertex (i, j) has index j * (n + 1) + i and height
// lift(i, j).
template <class Lift>
std::unique_ptr<Model> grid(int n, int m, Lift lift) {
    std::vector<Vec3> pos;
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i) pos.push_back({double(i), double(j), lift(i, j)});
    std::vector<std::vector<int>> faces;
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    auto model = plm::test::build_model(pos, faces);
    // Design mode with developability and the attractors on, as Developablize sets them.
    model->option[Opt::develop] = true;
    model->option[Opt::approximate] = true;
    model->option[Opt::lock_lengths] = false;
    return model;
}

// A gentle bump: every interior vertex off the plane, no two alike.
double bump(int i, int j) { return 0.02 * std::sin(1.3 * i + 0.7 * j) * std::sin(0.9 * i * j + 0.4); }

std::size_t interior_count(const Model& m) {
    std::size_t k = 0;
    for (const Vert& v : m.vertlist) k += !v.boundary;
    return k;
}

std::string countdown(std::size_t k) {
    std::string s;
    for (std::size_t i = k; i > 0; --i) s += std::to_string(i) + ", ";
    return s;
}

TEST(ReduceSingularities, KeepingEveryInteriorVertexSingularOnlySetsTheAttractors) {
    auto m = grid(3, 3, bump);
    const std::size_t k = interior_count(*m);
    ASSERT_EQ(k, 4u);
    std::vector<Vec3> pos, normal;
    for (const Vert& v : m->vertlist) {
        pos.push_back(v.pos);
        normal.push_back(v.normal);
    }
    for (std::uint64_t keep : {std::uint64_t(k), std::uint64_t(k + 5), ~std::uint64_t(0)}) {
        MessageCapture console;
        const SolveRun run = reduce_singularities(*m, keep);
        EXPECT_EQ(console.text(), "");
        EXPECT_EQ(run.steps, 0u);
        EXPECT_EQ(run.taken, 0u);
        std::size_t i = 0;
        for (const Vert& v : m->vertlist) {
            EXPECT_EQ(v.non_dev, !v.boundary);
            EXPECT_EQ((v.target_pos - pos[i]).abs(), 0.0);
            EXPECT_EQ((v.target_normal - normal[i]).abs(), 0.0);
            EXPECT_EQ(v.target_weight_n, 1.0);
            EXPECT_EQ(v.target_weight_t, 0.3);
            ++i;
        }
    }
}

TEST(ReduceSingularities, KeepingNoneCountsDownAndMakesEveryVertexDevelopable) {
    auto m = grid(3, 3, bump);
    const std::size_t k = interior_count(*m);
    MessageCapture console;
    const SolveRun run = reduce_singularities(*m, 0);
    EXPECT_EQ(console.text().substr(0, countdown(k).size()), countdown(k));
    EXPECT_EQ(run.taken, k);
    EXPECT_GE(run.steps, 1u);
    EXPECT_LE(run.steps, 16 * k);
    for (const Vert& v : m->vertlist) EXPECT_FALSE(v.non_dev);
    plm::test::expect_sound(*m);
}

TEST(ReduceSingularities, FreesTheVertexNearestToDevelopableFirst) {
    // Two interior vertices, lifted by different heights.
    auto m = grid(3, 2, [](int i, int j) { return i == 1 && j == 1 ? 0.3 : i == 2 && j == 1 ? 0.1 : 0.0; });
    Vert* a = plm::test::vert_at(*m, 5);  // (1, 1)
    Vert* b = plm::test::vert_at(*m, 6);  // (2, 1)
    ASSERT_FALSE(a->boundary);
    ASSERT_FALSE(b->boundary);
    ASSERT_NE(std::fabs(a->defect), std::fabs(b->defect));
    const bool a_nearer = std::fabs(a->defect) < std::fabs(b->defect);
    MessageCapture console;
    reduce_singularities(*m, 1);
    EXPECT_EQ(console.text().substr(0, 3), "2, ");
    EXPECT_EQ(console.text().find(", ", 3), std::string::npos);
    EXPECT_EQ(a->non_dev, !a_nearer);
    EXPECT_EQ(b->non_dev, a_nearer);
}

TEST(ReduceSingularities, AVertexWithoutDefectIsFreedWithoutASolve) {
    // The centre's four corners are right angles exactly.
    const std::vector<Vec3> pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    auto flat = plm::test::build_model(pos, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    ASSERT_EQ(plm::test::vert_at(*flat, 0)->defect, 0.0);
    MessageCapture console;
    const SolveRun run = reduce_singularities(*flat, 0);
    EXPECT_EQ(console.text().substr(0, 3), "1, ");
    EXPECT_EQ(run.taken, 1u);
    EXPECT_EQ(run.steps, 0u);

    // Lifted, the centre has a defect: at least one step, at most 16.
    std::vector<Vec3> lifted = pos;
    lifted[0].z = 0.2;
    auto cone = plm::test::build_model(lifted, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    cone->option[Opt::develop] = true;
    ASSERT_NE(plm::test::vert_at(*cone, 0)->defect, 0.0);
    const SolveRun solved = reduce_singularities(*cone, 0);
    EXPECT_GE(solved.steps, 1u);
    EXPECT_LE(solved.steps, 16u);
}

TEST(ReduceSingularities, VerticesTheMeshAdaptationMergesLeaveTheCountClean) {
    // A short edge from interior vertex (1, 3) to the boundary vertex (0, 3):
    // the adaptation collapses it while the vertices are still being freed.
    auto m = grid(6, 6, [](int i, int j) { return 0.01 * bump(i, j); });
    m->option[Opt::adaptive_mesh] = true;
    Vert* moved = plm::test::vert_at(*m, 3 * 7 + 1);
    moved->pos = {0.004, 3.0, 0.0};
    positions_changed(*m);
    const std::size_t vertices = m->vertlist.size();
    MessageCapture console;
    reduce_singularities(*m, 0);
    EXPECT_LT(m->vertlist.size(), vertices);
    for (const Vert& v : m->vertlist) EXPECT_FALSE(v.non_dev && !v.boundary);
    plm::test::expect_sound(*m);
}

}  // namespace
