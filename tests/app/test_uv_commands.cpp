// The UV commands without their dialogs: Parameterize with each boundary
// choice, the pattern generators on a square (the source's new map, the
// pattern, the conditions, the stitches of Ron Resch at any scale), Optimize
// UV, the refusals that leave the model and the history alone, and a real
// surface from a file flattened and patterned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/uv_commands.h"
#include "core/constants.h"
#include "files/obj_reader.h"
#include "model/consistency.h"
#include "model/ownership.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::MessageCapture;
using plm::test::Sheet;
using plm::test::Vec3;
using plm::test::WorkspaceRig;
using Opt = ConstraintOptions;

namespace {

// A flat 5 by 5 grid of unit spacing, two counter-clockwise triangles per
// cell; cells in `holes` left out; every point through `place`.
template <class Place>
Sheet grid(const std::vector<int>& holes, Place place) {
    // Vertex (i, j) gets index j * 5 + i, and the facets below rely on that order. A left-out cell
    // loses its two facets but keeps its points.
    Sheet s;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) s.pos.push_back(place(i, j));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Cells count four to a row. Cell 5 is i = 1, j = 1 with corners 6, 7, 12 and 11, all
            // of them inner points, so leaving it out opens a second boundary loop instead of
            // denting the border.
            if (std::find(holes.begin(), holes.end(), j * 4 + i) != holes.end()) continue;
            const int a = j * 5 + i;
            s.faces.push_back({a, a + 1, a + 6});
            s.faces.push_back({a, a + 6, a + 5});
        }
    return s;
}

Sheet flat_grid(const std::vector<int>& holes = {}) {
    return grid(holes, [](int i, int j) {
        // Only the nine inner points are shifted, each by at most 0.06 along x and y. The border
        // stays on whole numbers, which keeps the perimeter at 16 and the width at 4, as the tests
        // below expect.
        const bool inner = i > 0 && i < 4 && j > 0 && j < 4;
        const int k = j * 5 + i;
        return Vec3{i + (inner ? 0.06 * std::sin(1.7 * k) : 0), j + (inner ? 0.06 * std::cos(2.3 * k) : 0), 0};
    });
}

Sheet square(double side) {
    Sheet s = plm::test::square_with_diagonal_sheet(0);
    for (Vec3& p : s.pos) p = p * side;
    return s;
}

// Returns copies in vertex order, so a list taken before a command can be compared exactly with
// one taken after it, even when the model has been replaced by a snapshot or an undo.
std::vector<Vec3> uvs(const Model& m) {
    std::vector<Vec3> out;
    for (const Vert& v : m.vertlist) out.push_back(v.uv);
    return out;
}

vector2dT uv2(const Vert& v) { return {v.uv.x, v.uv.y}; }

// ---- Parameterize ----

TEST(ParameterizeCommand, EachBoundaryChoiceFlattensTheGridInOneUndoStep) {
    // The radius of a circle as long as the grid's border: 16 unit edges give 16 / (2 pi), about
    // 2.546. The square boundary uses the same number as half its side.
    const double R = 16 / two_pi;
    struct Row {
        int choice;
        int mode;
    };
    for (const Row& row : {Row{3, boundary_square}, Row{2, boundary_circle}, Row{0, boundary_original},
                           Row{1, boundary_xy_projection}}) {
        SCOPED_TRACE(row.mode);
        WorkspaceRig rig;
        rig.add(*plm::test::build_model(flat_grid()));
        const std::vector<Vec3> before = uvs(rig.current());
        const std::size_t verts = rig.current().vertlist.size(), edges = rig.current().edgelist.size();
        UvCommandOutcome outcome;
        {
            MessageCapture console;
            outcome = apply_parameterize(rig.ws, {5, row.choice});
            // The 25 vertices split into 16 on the border and 9 inside.
            EXPECT_EQ(console.text(), "m,n=16, 9\n");
        }
        ASSERT_TRUE(outcome.done);
        // The model as it was and the flattened snapshot: one undo step.
        EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
        Model& m = rig.current();
        EXPECT_EQ(m.uv.mode, row.mode);
        // The 5 passed to the command arrives as a blend of 0.5.
        EXPECT_EQ(m.uv.blend, 0.5);
        EXPECT_EQ(m.uv.boundary_weight, 0.1);
        EXPECT_TRUE(m.uv.factorised);
        // The flood from the first facet reaches the whole disc: its cut is
        // the disc's own boundary, which opens nothing.
        EXPECT_EQ(m.vertlist.size(), verts);
        EXPECT_EQ(m.edgelist.size(), edges);
        for (const Vert& v : m.vertlist) {
            switch (row.mode) {
            case boundary_square:
                // A point lies on a square of half-side R about the origin when the larger of its
                // two absolute coordinates is R. Inner vertices are not checked here, since only
                // the border is laid on the figure.
                if (v.boundary) {
                    EXPECT_NEAR(std::max(std::abs(v.uv.x), std::abs(v.uv.y)), R, 1e-9);
                }
                break;
            case boundary_circle:
                if (v.boundary) {
                    EXPECT_NEAR(uv2(v).abs(), R, 1e-9);
                }
                break;
            case boundary_xy_projection:
                // Holds for the inner vertices too, not just the border: the grid is already flat
                // in z = 0, so its own x and y are the undistorted map.
                EXPECT_NEAR(v.uv.x, v.pos.x, 1e-9);
                EXPECT_NEAR(v.uv.y, v.pos.y, 1e-9);
                break;
            default:
                // Only distances are compared, because an undistorted layout may come out turned
                // or shifted against the positions. Each UV edge must be as long as the edge in
                // space.
                for (const Edge* e : v.edge)
                    EXPECT_NEAR((uv2(*e->vert) - uv2(v)).abs(), (e->vert->pos - v.pos).abs(), 1e-9);
            }
        }
        // The UV view frames the new map.
        const bool round = row.mode == boundary_square || row.mode == boundary_circle;
        EXPECT_NEAR(m.bbox_uv.max.x - m.bbox_uv.min.x, round ? 2 * R : 4.0, round ? 1e-9 : 0.2);
        // After the undo m no longer stands for the current model, so the model is fetched again
        // for the comparison.
        rig.ws.undo();
        EXPECT_EQ(uvs(rig.current()), before);
    }
}

TEST(ParameterizeCommand, ASurfaceThatStaysOpenInSeveralLoopsLeavesTheHistoryAsItWas) {
    WorkspaceRig rig;
    // Without cell 5 the sheet has its outer border and the rim of the hole.
    rig.add(*plm::test::build_model(flat_grid({5})));
    const std::vector<Vec3> before = uvs(rig.current());
    MessageCapture console;
    const UvCommandOutcome outcome = apply_parameterize(rig.ws, {5, 0});
    EXPECT_FALSE(outcome.done);
    // (The cut along the flood's path may open more loops than the hole's.)
    EXPECT_EQ(outcome.refusal.find("UV map: the surface has "), 0u) << outcome.refusal;
    EXPECT_NE(outcome.refusal.find(" boundary loops; only a surface with one can be flattened."), std::string::npos);
    EXPECT_NE(console.text().find(outcome.refusal), std::string::npos);
    // A refused command must leave no snapshot behind, and the checks that follow ask that no
    // trace of a trial cut shows in the current model.
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
    EXPECT_EQ(uvs(rig.current()), before);
    EXPECT_TRUE(rig.current().cutpath.empty());
    plm::test::expect_sound(rig.current());
}

TEST(ParameterizeCommand, CutsAlongTheModelsOwnCutPathWhenItHasOne) {
    WorkspaceRig rig;
    // The reference is needed because the slit has to be in the model before the command runs. It
    // is a closed walk of four half-edges, 2 to 7 to 12 and back, that uses both halves of each of
    // its two edges.
    Model& source = rig.add(*plm::test::build_model(flat_grid()));
    // A slit from the border vertex 2 in to the middle vertex 12 and back.
    for (auto [tail, head] : {std::pair{2, 7}, {7, 12}, {12, 7}, {7, 2}})
        source.cutpath.push_back(plm::test::half_edge(source, tail, head));
    MessageCapture console;
    ASSERT_TRUE(apply_parameterize(rig.ws, {5, 0}).done);
    // 2 and 7 open into two each, the tip 12 comes to the border.
    EXPECT_NE(console.text().find("m,n=20, 7\n"), std::string::npos) << console.text();
    const Model& m = rig.current();
    // The 25 vertices plus one more copy each of 2 and 7. On the border that makes 16 + 1 for the
    // copy of 2, + 2 for both copies of 7, + 1 for the tip 12 = 20; inside remain 9 - 2 = 7. These
    // are the two numbers printed.
    EXPECT_EQ(m.vertlist.size(), 27u);
    EXPECT_EQ(m.cutpath.size(), 4u);
    // The slit sheet is still flat: laid out without distortion.
    for (const Edge& e : m.edgelist)
        EXPECT_NEAR((uv2(*e.vert) - uv2(*e.pair->vert)).abs(), (e.vert->pos - e.pair->vert->pos).abs(), 1e-9);
    // The cutting belongs to the same undo step as the flattening, so a single undo closes the
    // slit and restores the 25 vertices.
    rig.ws.undo();
    EXPECT_EQ(rig.current().vertlist.size(), 25u);
}

// ---- the generators ----

TEST(GeneratorCommands, VossFlattensTheSourceThenLaysThePatternOnASnapshot) {
    WorkspaceRig rig;
    Model& source = rig.add(*plm::test::build_model(square(1)));
    // Both conditions are switched off and applied first, so finding them on in the pattern
    // afterwards can only be the command's doing.
    rig.ws.constraint[Opt::develop] = false;
    rig.ws.constraint[Opt::flat] = false;
    rig.ws.apply_constraints();
    UvCommandOutcome outcome;
    {
        MessageCapture console;
        outcome = apply_generate(rig.ws, UvPatternKind::voss, {4, 141});
    }
    ASSERT_TRUE(outcome.done) << outcome.refusal;
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    // The source keeps its new map: the square about the origin.
    for (const Vert& v : source.vertlist) {
        EXPECT_NEAR(std::abs(v.uv.x), 0.5, 1e-12);
        EXPECT_NEAR(std::abs(v.uv.y), 0.5, 1e-12);
    }
    const Model& m = rig.current();
    // Three rows of three nodes, and four cells of two triangles each.
    EXPECT_EQ(m.vertlist.size(), 9u);
    EXPECT_EQ(m.facelist.size(), 8u);
    // The 141 of the answers is a stretch of 1.41. The step height is 0.375 * sqrt(1.9881 - 1),
    // about 0.372762, and a stretch of 1 would make it zero.
    const double h = 0.375 * std::sqrt(1.41 * 1.41 - 1);
    EXPECT_NEAR(h, 0.372762, 1e-6);
    std::set<long> heights;
    // Heights are counted in millionths of h and rounded, so that rounding noise does not split a
    // level. Exactly three levels must remain: 0, h and 2h.
    for (const Vert& v : m.vertlist) heights.insert(std::lround(v.pos.z / h * 1e6));
    EXPECT_EQ(heights, (std::set<long>{0, 1000000, 2000000}));
    EXPECT_TRUE(m.option[Opt::develop]);
    EXPECT_TRUE(m.option[Opt::flat]);
    plm::test::expect_sound(rig.current());

    rig.ws.undo();
    // Compared by address: undo has to return to the very model that was added, not to an equal
    // copy. The switches go back with it.
    EXPECT_EQ(&rig.current(), &source);
    EXPECT_FALSE(rig.ws.constraint[Opt::develop]);
    EXPECT_FALSE(rig.ws.constraint[Opt::flat]);
    // The source's new map outlives the undo, because the source was flattened before the snapshot
    // for the pattern was taken.
    EXPECT_NEAR(std::abs(source.vertlist.front().uv.x), 0.5, 1e-12);
}

TEST(GeneratorCommands, ReschStitchesTheTopsOfEachNodeAlikeAtEveryScale) {
    // The counts below are the same for all three sides. A merging distance that did not follow
    // the size of the model would show up here as different numbers of vertices or stitches.
    for (double side : {1.0, 10.0, 100.0}) {
        SCOPED_TRACE(side);
        WorkspaceRig rig;
        rig.add(*plm::test::build_model(square(side)));
        UvCommandOutcome outcome;
        {
            MessageCapture console;
            outcome = apply_generate(rig.ws, UvPatternKind::resch, {4, 141});
        }
        ASSERT_TRUE(outcome.done) << outcome.refusal;
        const Model& m = rig.current();
        EXPECT_EQ(m.vertlist.size(), 87u);
        EXPECT_EQ(m.facelist.size(), 128u);
        EXPECT_EQ(m.stitchlist.size(), 41u);
        // A stitch joins two different vertices at the same place. The positions are compared
        // without a tolerance, so the check is equally strict at side 1 and side 100.
        for (const Stitch& s : m.stitchlist) {
            EXPECT_NE(s.vert0, s.vert1);
            EXPECT_EQ(s.vert0->pos, s.vert1->pos);
        }
        EXPECT_TRUE(m.option[Opt::develop]);
        EXPECT_TRUE(m.option[Opt::stitch]);
        EXPECT_EQ(unowned_pointers(m), "");
    }
}

TEST(GeneratorCommands, EveryPatternComesOutSoundWithFinitePositions) {
    for (UvPatternKind kind :
         {UvPatternKind::voss, UvPatternKind::miura, UvPatternKind::waterbomb, UvPatternKind::resch}) {
        WorkspaceRig rig;
        // A curved source: the grid bent about the y axis.
        rig.add(*plm::test::build_model(grid({}, [](int i, int j) {
            // Column i sits at angle i / 3 on a cylinder of radius 3, so the columns stay 1 apart
            // along the arc. The straight edges between them are slightly shorter, 6 * sin(1 / 6),
            // about 0.995.
            return Vec3{3 * std::sin(i / 3.0), double(j), 3 * std::cos(i / 3.0)};
        })));
        MessageCapture console;
        const UvCommandOutcome outcome = apply_generate(rig.ws, kind, generator_defaults(kind));
        ASSERT_TRUE(outcome.done) << outcome.refusal;
        const Model& m = rig.current();
        // A lower bound is enough here, as the exact number of facets depends on the kind of
        // pattern and its default answers.
        EXPECT_GT(m.facelist.size(), 20u);
        for (const Vert& v : m.vertlist) EXPECT_TRUE(plm::test::finite(v.pos) && plm::test::finite(v.uv));
        plm::test::expect_sound(rig.current());
    }
}

// ---- refusals ----

TEST(UvCommandRefusals, LeaveTheModelAndTheHistoryAlone) {
    struct Case {
        const char* name;
        Sheet sheet;
        int command;  // 0 Parameterize, 1 Gen Voss, 2 Gen Miura, 3 Optimize UV
        const char* refusal;
    };
    Sheet upright = square(1);
    // Moves the old y into z. The new point is complete before it is assigned, so p.y is still the
    // old value when it is read.
    for (Vec3& p : upright.pos) p = {p.x, 0, p.y};
    const std::vector<Case> cases = {
        {"closed", plm::test::tetrahedron_sheet(), 1, "UV map: the surface has no boundary; cut it open first."},
        {"empty", Sheet{}, 0, "UV map: the model has no facets."},
        {"empty", Sheet{}, 1, "UV map: the model has no facets."},
        {"empty", Sheet{}, 3, "UV map: the model has no facets."},
        {"hole", flat_grid({5}), 1,
         "UV map: the surface has 2 boundary loops; only a surface with one can be flattened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.command));
        WorkspaceRig rig;
        rig.add(*plm::test::build_model(c.sheet));
        const std::vector<Vec3> before = uvs(rig.current());
        // A copy, not a reference, so that a change of the switches by the command would be
        // noticed.
        const auto option = rig.current().option;
        MessageCapture console;
        UvCommandOutcome outcome;
        switch (c.command) {
        case 0: outcome = apply_parameterize(rig.ws, {5, 0}); break;
        case 1: outcome = apply_generate(rig.ws, UvPatternKind::voss, {4, 141}); break;
        case 3: outcome = apply_optimize_uv(rig.ws); break;
        }
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.refusal, c.refusal);
        // The whole console text is compared: the refusal is printed once, and no vertex counts
        // come before it.
        EXPECT_EQ(console.text(), std::string(c.refusal) + "\n");
        EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
        EXPECT_EQ(uvs(rig.current()), before);
        EXPECT_EQ(rig.current().option, option);
    }

    // A square upright in the x-z plane, flattened by its x and y: a map of
    // one line, on which no pattern can be laid.
    WorkspaceRig rig;
    rig.add(*plm::test::build_model(upright));
    MessageCapture console;
    // Choice 1 projects onto x and y. Every y of this square is 0, so all of the map falls on the
    // line v = 0. Flattening still succeeds, and the pattern that follows is what gets refused.
    ASSERT_TRUE(apply_parameterize(rig.ws, {0, 1}).done);
    const std::vector<Vec3> flattened = uvs(rig.current());
    const UvCommandOutcome outcome = apply_generate(rig.ws, UvPatternKind::miura, {16, 141});
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.refusal, "Pattern: the UV map has no area to lay a pattern on.");
    // Both entries come from the Parameterize above. The refused pattern adds none.
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    EXPECT_EQ(uvs(rig.current()), flattened);
    // Grids below 3 never reach the source.
    EXPECT_FALSE(apply_generate(rig.ws, UvPatternKind::resch, {2, 141}).done);
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);

    // Without a current model nothing happens at all.
    Workspace empty;
    // With no model to work on, the commands must return a refused outcome without adding an
    // entry.
    EXPECT_FALSE(apply_parameterize(empty, {}).done);
    EXPECT_FALSE(apply_optimize_uv(empty).done);
    EXPECT_FALSE(apply_generate(empty, UvPatternKind::voss, {}).done);
    EXPECT_TRUE(empty.polyhedra.empty());
}

// ---- Optimize UV ----

TEST(OptimizeUvCommand, KeepsTheBoundaryFromNowOnWithoutAnUndoStep) {
    WorkspaceRig rig;
    rig.add(*plm::test::build_model(grid({}, [](int i, int j) {
        // u and v run from -1 to 1 over a cap of a sphere of radius 3. Such a surface cannot be
        // flattened without distortion, which leaves Optimize UV something to reduce.
        const double u = i / 2.0 - 1, v = j / 2.0 - 1;
        return Vec3{u, v, std::sqrt(9 - u * u - v * v)};
    })));
    MessageCapture console;
    ASSERT_TRUE(apply_parameterize(rig.ws, {5, 0}).done);
    // The energy and the revision are read out as values here, since Optimize UV works on this
    // same model and changes both.
    const double start = rig.current().uv.energy();
    const auto revision = rig.current().revision.geometry;
    ASSERT_TRUE(apply_optimize_uv(rig.ws).done);
    // Still the two entries from Parameterize: Optimize UV changes the current model in place.
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    EXPECT_EQ(rig.current().uv.mode, boundary_keep_uv);
    EXPECT_LT(rig.current().uv.energy(), start);
    // What a file of it would hold changed.
    EXPECT_NE(rig.current().revision.geometry, revision);
}

}  // namespace

// ---- on real files ----

namespace {

// The surface point over (u, v) of a map, found by trying every triangle:
// the barycentric mix of the corners of the one UV triangle that holds the
// point inside it. Nothing where no triangle or several (a map folded over
// itself) hold it, or it lies on a side.
std::optional<Vec3> lift_by_search(const Model& source, double u, double v) {
    // The search goes on after the first hit, because a second triangle over the same point makes
    // the answer ambiguous. The point is returned only if the count ends at one.
    std::optional<Vec3> found;
    int holding = 0;
    for (const Face& f : source.facelist) {
        const Vert* c[3] = {f.edge->vert, f.edge->next->vert, f.edge->next->next->vert};
        const vector2dT a = uv2(*c[0]), b = uv2(*c[1]), d = uv2(*c[2]), P{u, v};
        // Twice the signed area. A clockwise triangle gives a negative value, but the weights
        // below are then quotients of two negatives, so the inside test works for both
        // orientations. Triangles without area are skipped before the division.
        const double area = (b - a).cross(d - a);
        if (area == 0) continue;
        // The weight of a corner is the part of the triangle opposite to it. For a = (0, 0), b =
        // (1, 0), d = (0, 1) and P = (0.25, 0.25) the area is 1 and the weights are 0.5, 0.25 and
        // 0.25, which add up to 1.
        const double l0 = (b - P).cross(d - P) / area, l1 = (d - P).cross(a - P) / area, l2 = (a - P).cross(b - P) / area;
        const double margin = 1e-9;
        if (l0 < -margin || l1 < -margin || l2 < -margin) continue;
        ++holding;
        // Within the margin of a side, rounding would decide which of the neighbouring triangles
        // holds the point, so the search gives up rather than pick one.
        if (l0 < margin || l1 < margin || l2 < margin) return std::nullopt;
        found = l0 * c[0]->pos + l1 * c[1]->pos + l2 * c[2]->pos;
    }
    return holding == 1 ? found : std::nullopt;
}

}  // namespace

TEST(UvCommandsOnFiles, ASurfaceWithOneOpeningTakesEveryBoundaryRuleAndEveryPattern) {
    PLM_REQUIRE_FIXTURES();
    // The bunny has one opening, under its feet.
    Model bunny;
    {
        MessageCapture quiet;
        ASSERT_TRUE(load_obj(bunny, plm::test::fixtures_dir() + "/obj/stanford-bunny.obj").ok);
    }
    WorkspaceRig rig;
    rig.add(bunny);
    // Every choice starts from the loaded surface again, since the last undo of the loop takes
    // back the flattening. Without it the next choice would work on an already optimized map.
    for (int choice = 0; choice < kBoundaryChoices; ++choice) {
        SCOPED_TRACE(choice);
        MessageCapture console;
        ASSERT_TRUE(apply_parameterize(rig.ws, {5, choice}).done);
        Model& m = rig.current();
        for (const Vert& v : m.vertlist) EXPECT_TRUE(plm::test::finite(v.uv));
        if (boundary_mode_of_choice(choice) == boundary_circle) {
            // A half-edge without a facet lies along the opening, and each border edge has one, so
            // its length is added once. The circle must be as long as this sum.
            double perimeter = 0;
            for (const Edge& e : m.edgelist)
                if (!e.face) perimeter += e.length;
            for (const Vert& v : m.vertlist)
                if (v.boundary) {
                    EXPECT_NEAR(uv2(v).abs(), perimeter / two_pi, 1e-9);
                }
        }
        const double start = m.uv.energy();
        ASSERT_TRUE(apply_optimize_uv(rig.ws).done);
        // The reference m is still the current model here, because optimizing takes no snapshot.
        // It is not used once the patterns below begin to add entries.
        EXPECT_LT(m.uv.energy(), start);

        for (UvPatternKind kind :
             {UvPatternKind::voss, UvPatternKind::miura, UvPatternKind::waterbomb, UvPatternKind::resch}) {
            // Voss and Miura-ori without depth: every node on the map lies
            // on the surface, where the triangle under it puts it.
            GeneratorAnswers answers = generator_defaults(kind);
            // A slider of 100 is a stretch of 1, for which the fold height of Voss is 0: sqrt(1 *
            // 1 - 1).
            answers.stretch_slider = 100;
            ASSERT_TRUE(apply_generate(rig.ws, kind, answers).done) << int(kind);
            Model& pattern = rig.current();
            // The pattern is the newest entry, and the flattened surface it was laid on is the one
            // just before it in the history.
            const Model& source = *std::prev(rig.ws.poly_current);
            EXPECT_GT(pattern.facelist.size(), 50u);
            plm::test::expect_sound(pattern);
            std::size_t placed = 0;
            for (const Vert& v : pattern.vertlist) {
                EXPECT_TRUE(plm::test::finite(v.pos) && plm::test::finite(v.uv));
                // The other two kinds are checked only for finite numbers and soundness, as their
                // nodes are not expected on the surface itself.
                if (kind != UvPatternKind::voss && kind != UvPatternKind::miura) continue;
                if (const std::optional<Vec3> expected = lift_by_search(source, v.uv.x, v.uv.y)) {
                    plm::test::expect_vec_near(v.pos, *expected, 1e-9);
                    ++placed;
                }
            }
            if (kind == UvPatternKind::voss || kind == UvPatternKind::miura) {
                // More than half of the nodes must really have been compared. Otherwise the test
                // could pass just because the search found no clear triangle for them.
                EXPECT_GT(placed, pattern.vertlist.size() / 2);
            }
            // Takes back the pattern only, so the next kind is laid on the same optimized map.
            rig.ws.undo();
        }
        rig.ws.undo();
    }
    // Every step has been undone, so the current model is the first entry again, compared by
    // address.
    EXPECT_EQ(&rig.current(), &rig.ws.polyhedra.front());
}

TEST(UvCommandsOnFiles, ASurfaceWithSeveralOpeningsIsRefused) {
    PLM_REQUIRE_FIXTURES();
    WorkspaceRig rig;
    {
        Model holes;
        MessageCapture quiet;
        ASSERT_TRUE(load_obj(holes, plm::test::fixtures_dir() + "/obj/sphere-with-holes.obj").ok);
        rig.add(holes);
    }
    const std::vector<Vec3> before = uvs(rig.current());
    MessageCapture console;
    const UvCommandOutcome outcome = apply_parameterize(rig.ws, {5, 0});
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.refusal, "UV map: the surface has 4 boundary loops; only a surface with one can be flattened.");
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
    EXPECT_EQ(uvs(rig.current()), before);
    // The pattern command has to flatten the surface first, so it is refused on the same surface,
    // again without a new entry in the history.
    EXPECT_FALSE(apply_generate(rig.ws, UvPatternKind::miura, {16, 141}).done);
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
}
