// The example the program starts on, folded as a user first folds it: loaded
// into a Workspace in the start-up state and driven as the key timer and the
// idle loop drive it while Space is held over the folded view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/idle_loop.h"
#include "app/workspace.h"
#include "model/geometry.h"
#include "model/parts.h"
#include "tests/app/file_commands_fakes.h"

using namespace plm;

namespace {

using V = vector3dT<double>;

const std::string example = std::string(PLM_SOURCE_DIR) + "/examples/miura-ori-4x4.fold";

// The example's shape: 4 by 4 cells of sides 1 and corner angle 60 degrees.
constexpr int cells = 4;
constexpr double side = 1.0;
const double corner = std::acos(0.5);

// Angle between the two facets of an interior edge from the positions alone:
// 0 flat, pi folded shut.
double bend(const Edge& e) {
    const V a = e.pair->vert->pos, b = e.vert->pos;
    const V axis = (b - a) / (b - a).abs();
    const V c = e.next->vert->pos - a, d = e.pair->next->vert->pos - a;
    const V u = c - axis * c.dot(axis), w = d - axis * d.dot(axis);
    return std::atan2(u.cross(w).abs(), -u.dot(w));
}

bool interior(const Edge& e) { return e.face && e.pair && e.pair->face; }

// The length of every crease and border edge by the list positions of its
// two ends (the cell diagonals may be flipped to the shorter way).
std::map<std::pair<int, int>, double> lengths(const Model& m) {
    std::map<const Vert*, int> index;
    for (const Vert& v : m.vertlist) index.emplace(&v, int(index.size()));
    std::map<std::pair<int, int>, double> out;
    for (const Edge& e : m.edgelist) {
        if (!e.pair || e.type == edge_flat) continue;
        const int a = index.at(e.vert), b = index.at(e.pair->vert);
        out[{std::min(a, b), std::max(a, b)}] = (e.vert->pos - e.pair->vert->pos).abs();
    }
    return out;
}

// Vertex (i, j) of the rigidly folded Miura-ori whose facets make the angle
// `fold` with the plane: (i S, j L + (i odd) V, (j odd) H).
V miura_vertex(int i, int j, double fold) {
    const double s = std::sin(fold), t = std::tan(corner), c = std::cos(fold);
    const double H = side * s * std::sin(corner);
    const double L = side * std::sqrt(1 - s * s * std::sin(corner) * std::sin(corner));
    const double r = std::sqrt(1 + c * c * t * t);
    return V(i * side * c * t / r, j * L + (i % 2) * side / r, (j % 2) * H);
}

// The facet angle of the Miura-ori whose vertices (0, 0) and (0, 2) are
// `d` apart (2 L in the closed form).
double fold_of_span(double d) {
    const double half = d / (2 * side);
    return std::asin(std::sqrt(std::max(0.0, 1 - half * half)) / std::sin(corner));
}

// The example loaded as the program loads its command-line file, and the
// timer and idle loop with Space held.
struct HeldSpace {
    plm::test::ScriptedUi ui;
    Workspace ws;
    FileCommands files{ws, ui};
    KeyTimer timer;
    ModelGate gate;

    explicit HeldSpace(bool planar_facets) {
        ws.apply_startup_settings();
        ws.constraint[ConstraintOptions::planar] = planar_facets;
        loaded = files.load_file(example, false);
        timer.tick_count = 1;  // the next tick works
    }

    // One tick of the 50 ms timer, then the idle events until the next.
    void tick() {
        HeldKeys keys;
        keys.space = true;
        timer.tick(ws, gate, keys, true);
        for (int k = 0; k < 2; ++k) {
            Model* m = gate.workable(ws);
            ASSERT_NE(m, nullptr);
            update_all(*m);
            update_2d(*m);
            ws.step();
        }
    }

    Model& model() { return *ws.poly_current; }
    bool loaded = false;
};

TEST(BundledExample, IsAMiuraOriOnItsRigidPath) {
    HeldSpace run(false);
    ASSERT_TRUE(run.loaded);
    const Model& m = run.model();
    ASSERT_EQ(m.vertlist.size(), std::size_t((cells + 1) * (cells + 1)));
    ASSERT_EQ(m.facelist.size(), std::size_t(2 * cells * cells));
    std::vector<const Vert*> v;
    for (const Vert& x : m.vertlist) v.push_back(&x);
    const double fold = fold_of_span((v[2 * (cells + 1)]->pos - v[0]->pos).abs());
    // Slightly folded, so that the folding motion from it is the rigid one.
    EXPECT_GT(fold, 0.05);
    EXPECT_LT(fold, 0.5);
    double worst = 0;
    for (int p = 0; p < int(v.size()); ++p)
        for (int q = p + 1; q < int(v.size()); ++q) {
            const V a = miura_vertex(p % (cells + 1), p / (cells + 1), fold);
            const V b = miura_vertex(q % (cells + 1), q / (cells + 1), fold);
            worst = std::max(worst, std::abs((v[p]->pos - v[q]->pos).abs() - (a - b).abs()));
        }
    EXPECT_LT(worst, 1e-9);
    for (const Edge& e : m.edgelist)
        if (interior(e) && e.type == edge_flat) {
            EXPECT_LT(bend(e), 1e-9);
        }
}

// As it starts: every crease folds on toward its target, none turns back
// while the others close, the creases keep their lengths, the cell diagonals
// bend little and the sheet ends folded shut. The folding motion from the
// flat sheet is not unique: a flat sheet of 70-degree cells crumpled under
// the same key (diagonals bent up to 178 degrees, creases turning back).
// Without Planar Facets the diagonals are free, so they do bend some way.
TEST(BundledExample, HeldSpaceFoldsItShutWithoutCrumpling) {
    HeldSpace run(false);
    ASSERT_TRUE(run.loaded);
    const std::map<std::pair<int, int>, double> rest = lengths(run.model());
    std::vector<double> last;
    double worst_diagonal = 0;
    for (int t = 0; t < 120; ++t) {
        run.tick();
        if (HasFatalFailure()) return;
        const Model& m = run.model();
        for (const auto& [ends, length] : lengths(m)) EXPECT_NEAR(length, rest.at(ends), 1e-5) << "tick " << t;
        std::vector<double> now;
        for (const Edge& e : m.edgelist) {
            if (!interior(e)) continue;
            if (e.type == edge_flat)
                worst_diagonal = std::max(worst_diagonal, bend(e));
            else
                now.push_back(bend(e));
        }
        if (!last.empty())
            for (std::size_t i = 0; i < now.size(); ++i) {
                ASSERT_GT(now[i], last[i] - 1e-3) << "tick " << t;
            }
        last = now;
    }
    EXPECT_LT(worst_diagonal, 0.5);
    for (double b : last) EXPECT_GT(b, 3.0);
}

// With Planar Facets the quads stay planar and the fold is the Miura-ori's
// rigid motion, which the closed form gives.
TEST(BundledExample, WithPlanarFacetsTheFoldFollowsTheClosedForm) {
    HeldSpace run(true);
    ASSERT_TRUE(run.loaded);
    double fold = 0;
    for (int t = 0; t < 120; ++t) {
        run.tick();
        if (HasFatalFailure()) return;
        const Model& m = run.model();
        for (const Edge& e : m.edgelist)
            if (interior(e) && e.type == edge_flat) {
                ASSERT_LT(bend(e), 1e-6) << "tick " << t;
            }
        std::vector<const Vert*> v;
        for (const Vert& x : m.vertlist) v.push_back(&x);
        const double now = fold_of_span((v[2 * (cells + 1)]->pos - v[0]->pos).abs());
        EXPECT_GE(now, fold - 1e-9) << "tick " << t;
        fold = now;
        double worst = 0;
        for (int p = 0; p < int(v.size()); ++p)
            for (int q = p + 1; q < int(v.size()); ++q) {
                const V a = miura_vertex(p % (cells + 1), p / (cells + 1), fold);
                const V b = miura_vertex(q % (cells + 1), q / (cells + 1), fold);
                worst = std::max(worst, std::abs((v[p]->pos - v[q]->pos).abs() - (a - b).abs()));
            }
        ASSERT_LT(worst, 1e-6) << "tick " << t;
    }
    EXPECT_GT(fold, 1.4);
}

}  // namespace
