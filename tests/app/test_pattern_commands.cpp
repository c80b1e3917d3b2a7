// Plicatize and Tensegritize on the Workspace, without a window: one undo
// step each, the switches they leave, the turned motifs, the models they
// refuse, and every OBJ surface of the shared fixtures generated and solved.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/pattern_commands.h"
#include "app/timestamp.h"
#include "files/obj_reader.h"
#include "model/consistency.h"
#include "model/numbering.h"
#include "tests/app/command_fakes.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_surfaces.h"

using namespace plm;
using namespace plm::test;
using Opt = ConstraintOptions;
using Canvas = CommandCanvases::Canvas;
using K = VertexPatternKind;

namespace {

// Fields not named here keep the defaults of PlicatizeChoice, so the tests depend on them.
PlicatizeChoice choice(K kind, bool stitch = false, bool clockwise = false, bool nega = false) {
    PlicatizeChoice c;
    c.kind = kind;
    c.stitch = stitch;
    c.clockwise = clockwise;
    c.nega = nega;
    return c;
}

std::unique_ptr<Model> quietly_built(const Sheet& sheet) {
    // Holds back what building the model prints, so that it does not reach a console text that a
    // test checks.
    CaptureMessages quiet;
    return build_model(sheet);
}

// Gives null when nothing lies within 1e-9 of the point, so callers must test the result before
// using it.
const Vert* vertex_near(const Model& m, const Vec3& p) {
    for (const Vert& v : m.vertlist)
        if ((v.pos - p).abs() < 1e-9) return &v;
    return nullptr;
}

TEST(PatternCommands, NothingHappensWithoutAModel) {
    WorkspaceRig rig;
    RecordingCanvases canvases;
    CaptureMessages console;
    EXPECT_FALSE(plicatize(rig.ws, choice(K::star), canvases).applied);
    EXPECT_FALSE(tensegritize(rig.ws, EqualTensionMode::face_based, canvases).applied);
    EXPECT_TRUE(rig.ws.polyhedra.empty());
    EXPECT_EQ(canvases.calls(), 0);
    // A refused command without a model prints nothing, not even the time that heads the output of
    // a real run.
    EXPECT_EQ(console.text, "");
}

TEST(PatternCommands, PlicatizeIsOneUndoStepAndLeavesDesignModeWithItsConditions) {
    WorkspaceRig rig;
    rig.add(*quietly_built(crease_fan_sheet()));
    RecordingCanvases canvases;
    CaptureMessages console;
    const PatternOutcome done = plicatize(rig.ws, choice(K::star), canvases);
    EXPECT_TRUE(done.applied);
    EXPECT_EQ(done.why, "");
    // A search from the end limited to position 0 can only match at the start, so this tests that
    // the output begins with the time.
    EXPECT_EQ(console.text.rfind(format_timestamp(rig.clock->wall) + "\n", 0), 0u);

    ASSERT_EQ(rig.ws.polyhedra.size(), 2u);
    EXPECT_EQ(rig.ws.polyhedra.front().vertlist.size(), 5u);
    EXPECT_EQ(rig.ws.polyhedra.front().facelist.size(), 4u);
    Model& m = rig.current();
    EXPECT_EQ(m.vertlist.size(), 17u);
    EXPECT_EQ(m.facelist.size(), 20u);
    expect_sound(m);
    // The switches must be set both in the workspace and in the new model's own options.
    for (int s : {Opt::develop, Opt::dev_no_overlap, Opt::overfold}) {
        EXPECT_TRUE(rig.ws.constraint[s]) << s;
        EXPECT_TRUE(m.option[s]) << s;
    }
    EXPECT_TRUE(rig.ws.simulation_off);
    EXPECT_EQ(canvases.centered[Canvas::pattern], 1);
    // One call in total, so no canvas other than the pattern one was touched.
    EXPECT_EQ(canvases.calls(), 1);

    // A single undo brings back the five vertices, which shows that the whole command is one step.
    rig.ws.undo();
    EXPECT_EQ(rig.current().vertlist.size(), 5u);
}

TEST(PatternCommands, ClockwiseAndNegaTurnTheStarAndTheSurfaceKeepsItsSide) {
    struct Case {
        bool clockwise, nega;
        double centre_z;
        int far_type;
    };
    // Only nega flips the star: its centre moves from z = -0.768 to 0.768 and the far creases turn
    // from valley to mountain. Clockwise alone changes neither.
    const Case cases[] = {
        {false, false, -0.768, edge_valley},
        {false, true, 0.768, edge_mountain},
        {true, true, 0.768, edge_mountain},
        {true, false, -0.768, edge_valley},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("clockwise ") + (c.clockwise ? "on" : "off") + ", nega " + (c.nega ? "on" : "off"));
        WorkspaceRig rig;
        rig.add(*quietly_built(crease_fan_sheet()));
        RecordingCanvases canvases;
        CaptureMessages quiet;
        ASSERT_TRUE(plicatize(rig.ws, choice(K::star, false, c.clockwise, c.nega), canvases).applied);
        Model& m = rig.current();
        EXPECT_EQ(m.vertlist.size(), 17u);
        EXPECT_EQ(m.facelist.size(), 20u);
        expect_sound(m);
        const Vert* centre = vertex_near(m, Vec3(0, 0, c.centre_z));
        // Stops here on null, because the loop below goes through the centre's edges.
        ASSERT_NE(centre, nullptr);
        size_t far = 0;
        // Far is measured from the origin, not from the centre: of the edges at the centre, those
        // ending more than 0.5 away are counted. There must be exactly four, so the type check
        // cannot pass by finding none.
        for (const Edge* o : centre->edge)
            if (o->vert->pos.abs() > 0.5) {
                ++far;
                EXPECT_EQ(o->type, c.far_type);
            }
        EXPECT_EQ(far, 4u);
        // The shrunk facets of the surface still face +z.
        size_t up = 0;
        // Adds one for each facet whose normal points straight up; the four facets of the fan must
        // all be among them, whichever way the star was turned.
        for (const Face& f : m.facelist) up += f.normal.z > 1 - 1e-9;
        EXPECT_EQ(up, 4u);
    }
}

// One slider step is 1/40, so 32 gives 0.8 and 40 gives the full scale of 1.
TEST(PatternCommands, TheSliderScalesByHundredthsAndAQuarter) {
    EXPECT_DOUBLE_EQ(motif_scale(1), 0.025);
    EXPECT_EQ(motif_scale(32), 0.8);
    EXPECT_EQ(motif_scale(40), 1.0);
    EXPECT_EQ(motif_scale(0), 0.025);  // held within the slider's range
    EXPECT_EQ(motif_scale(41), 1.0);
}

TEST(PatternCommands, TensegritizeGroupsSwitchesToTensegrityAndSteps) {
    WorkspaceRig rig;
    rig.add(*quietly_built(regular_tetrahedron_sheet()));
    // Turned on beforehand so that the test can see the command turn it off.
    rig.ws.constraint[Opt::follow_mv] = true;
    RecordingCanvases canvases;
    CaptureMessages console;
    ASSERT_TRUE(tensegritize(rig.ws, EqualTensionMode::face_based, canvases).applied);
    EXPECT_EQ(console.text.rfind(format_timestamp(rig.clock->wall) + "\n", 0), 0u);
    // The number printed must agree with the groups stored in the model, checked below.
    EXPECT_NE(console.text.find("8 eqten groups\n"), std::string::npos);
    EXPECT_EQ(rig.ws.polyhedra.size(), 2u);
    EXPECT_TRUE(rig.ws.constraint[Opt::tensegrity]);
    EXPECT_FALSE(rig.ws.constraint[Opt::follow_mv]);
    Model& m = rig.current();
    EXPECT_TRUE(m.option[Opt::tensegrity]);
    EXPECT_EQ(m.eqten_groups.size(), 8u);
    EXPECT_EQ(canvases.centered[Canvas::force], 1);
    expect_sound(m);
    EXPECT_TRUE(positions_finite(m));
    rig.ws.undo();
    EXPECT_EQ(rig.current().vertlist.size(), 4u);
}

TEST(PatternCommands, ModelsTheyCannotWorkOnAreLeftAsTheyWere) {
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Model>()> make;
        std::string why;
        std::string assertion;  // the consistency check reports what it finds
    };
    // Each model has one defect, and each of the two commands must name it with the same words
    // after its own name.
    const std::vector<Case> cases = {
        {"empty", [] { return std::make_unique<Model>(); }, "the model has no facets", ""},
        {"not finite",
         [] {
             auto m = quietly_built(crease_fan_sheet());
             // One coordinate in the last vertex is enough to spoil the model, so a check of only
             // the first ones would miss it.
             m->vertlist.back().pos.x = std::nan("");
             return m;
         },
         "the model has positions that are not finite numbers", ""},
        {"unsound",
         [] {
             auto m = quietly_built(crease_fan_sheet());
             m->edgelist.front().type = edge_valley;  // its twin stays unassigned
             return m;
         },
         "the model is not a sound mesh (its consistency check fails)", "edge->type == edge->pair->type"},
        {"no creases", [] { return quietly_built(square_with_diagonal_sheet(0, edge_flat)); },
         "the model has no creases (edges between two facets that are not flat)", ""},
    };
    const std::vector<std::pair<std::string, std::function<PatternOutcome(Workspace&, CommandCanvases&)>>> commands = {
        {"Plicatize", [](Workspace& ws, CommandCanvases& c) { return plicatize(ws, choice(K::twist, true), c); }},
        {"Tensegritize",
         [](Workspace& ws, CommandCanvases& c) { return tensegritize(ws, EqualTensionMode::edge_based, c); }},
    };
    for (const auto& [command, run] : commands)
        for (const Case& c : cases) {
            SCOPED_TRACE(command + ", " + c.name);
            WorkspaceRig rig;
            Model& m = rig.add(*c.make());
            // The state is copied before the run; afterwards the switches, list sizes and
            // revisions must all be the same.
            const ConditionSwitches switches = rig.ws.constraint;
            const size_t verts = m.vertlist.size(), edges = m.edgelist.size();
            const auto revision = m.revision;
            RecordingCanvases canvases;
            CaptureMessages console;
            PatternOutcome out;
            // Only the unsound mesh makes the consistency check report an assertion. The recorder
            // has to be alive while the command runs, so the run is repeated inside its scope.
            if (c.assertion.empty()) {
                out = run(rig.ws, canvases);
            } else {
                ExpectAssert reported(c.assertion);
                out = run(rig.ws, canvases);
            }
            EXPECT_FALSE(out.applied);
            EXPECT_EQ(out.why, command + ": " + c.why + "; nothing was changed.");
            // Compares the end of the console text with the reason and its newline; the 1 stands
            // for that newline. Anything printed earlier is allowed.
            EXPECT_EQ(console.text.substr(console.text.size() - out.why.size() - 1), out.why + "\n");
            EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
            // The same address means that no snapshot was taken and the current model was not
            // replaced.
            EXPECT_EQ(&rig.current(), &m);
            EXPECT_EQ(m.vertlist.size(), verts);
            EXPECT_EQ(m.edgelist.size(), edges);
            EXPECT_EQ(m.revision.topology, revision.topology);
            EXPECT_EQ(m.revision.geometry, revision.geometry);
            EXPECT_EQ(rig.ws.constraint, switches);
            EXPECT_EQ(canvases.calls(), 0);
        }
}

TEST(PatternCommands, StitchedTwiceThenUndoRedoAndASolveStepStaySound) {
    for (K kind : {K::star, K::curly_star, K::twist, K::truncated}) {
        // The enum's values are characters, so the cast gives a readable letter in the trace.
        SCOPED_TRACE(std::string(1, char(kind)));
        WorkspaceRig rig;
        rig.add(*quietly_built(crease_fan_sheet()));
        rig.ws.solver_mode = SolverMode::constraint_on;
        RecordingCanvases canvases;
        CaptureMessages quiet;
        ASSERT_TRUE(plicatize(rig.ws, choice(kind, true), canvases).applied);
        // The second run works on the already stitched result of the first, which has to be a
        // model the command still accepts.
        ASSERT_TRUE(plicatize(rig.ws, choice(kind, true), canvases).applied);
        expect_sound(rig.current());
        // Undo followed by redo makes the second result current again, so the solver steps on a
        // model that has gone through the history.
        rig.ws.undo();
        rig.ws.redo();
        rig.ws.step();
        Model& m = rig.current();
        expect_sound(m);
        EXPECT_TRUE(positions_finite(m));
        // The starting model and two results make three; undo, redo and the solver step add none.
        EXPECT_EQ(rig.ws.polyhedra.size(), 3u);
    }
}

// Every OBJ surface of the shared fixtures, each motif: a sound model that
// the solver then steps in design mode with finite values only.
TEST(PatternCommands, EveryObjSurfaceTakesEveryMotifAndSolves) {
    PLM_REQUIRE_FIXTURES();
    const std::filesystem::path folder = std::filesystem::path(fixtures_dir()) / "obj";
    size_t surfaces = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".obj") continue;
        Model loaded;
        {
            CaptureMessages quiet;
            // Files that do not load are passed over, as this test is about the patterns and not
            // the reader. The inner scope ends the capture right after loading.
            if (!load_obj(loaded, entry.path().string()).ok) continue;
        }
        // An empty text means that the surface can be used; others are skipped, since their
        // refusal is tested above.
        if (pattern_input_fault(loaded) != "") continue;
        ++surfaces;
        for (K kind : {K::star, K::curly_star, K::twist, K::truncated}) {
            SCOPED_TRACE(entry.path().filename().string() + " " + std::string(1, char(kind)));
            WorkspaceRig rig;
            // Every motif starts from the same loaded surface in a new workspace, so no motif
            // works on the result of another.
            rig.add(loaded);
            rig.ws.solver_mode = SolverMode::constraint_on;
            RecordingCanvases canvases;
            CaptureMessages quiet;
            ASSERT_TRUE(plicatize(rig.ws, choice(kind, true), canvases).applied);
            expect_sound(rig.current());
            EXPECT_TRUE(positions_finite(rig.current()));
            rig.ws.step();
            // Fetched again after the step, so the checks look at the model that is current then.
            Model& m = rig.current();
            expect_sound(m);
            EXPECT_TRUE(positions_finite(m));
            for (const Edge& e : m.edgelist) {
                // The first bad edge ends the test instead of reporting one failure for each edge
                // of a large surface.
                ASSERT_TRUE(std::isfinite(e.length));
                ASSERT_TRUE(std::isfinite(e.fold_angle));
            }
        }
    }
    // Without this the test would pass when every file had been skipped.
    EXPECT_GT(surfaces, 0u);
}

}  // namespace
