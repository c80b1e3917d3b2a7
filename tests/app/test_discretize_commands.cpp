// The discretisation commands without windows: the answer checks, scripted
// answers for each command, one undo step per change, and no question at
// all without a current model.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/discretize_commands.h"
#include "core/constants.h"
#include "model/constraints/constraint.h"
#include "tests/app/command_fakes.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::CaptureMessages;
using plm::test::RecordingCanvases;
using plm::test::Vec3;
using plm::test::WorkspaceRig;
using Opt = ConstraintOptions;

namespace {

// Answers in the order the command asks; a prompt past the script is
// cancelled (""), a dialog past it too.
struct ScriptedQuestions : DiscretizeQuestions {
    // An entry may itself be nullopt, which cancels the dialog at that point of the script; a
    // queue that has run out does the same.
    std::deque<std::optional<int>> divisions;
    std::deque<std::optional<LatticeChoice>> lattices;
    // One queue serves the prompts of a command in turn. Discretize Length takes two entries per
    // round, the unit and then the division.
    std::deque<std::string> answers;
    std::vector<std::string> prompts;  // "message | caption | default", in order
    std::vector<std::string> reasons;

    std::optional<int> angle_division() override {
        if (divisions.empty()) return std::nullopt;
        auto d = divisions.front();
        divisions.pop_front();
        return d;
    }
    std::optional<LatticeChoice> lattice() override {
        if (lattices.empty()) return std::nullopt;
        auto c = lattices.front();
        lattices.pop_front();
        return c;
    }
    std::string prompt(const std::string& message, const std::string& caption,
                       const std::string& default_text) override {
        prompts.push_back(message + " | " + caption + " | " + default_text);
        // Commands ask again after a bad answer. Treating the end of the script as a cancelled
        // prompt is what ends that loop, so a test does not hang when its last scripted answer is
        // refused.
        if (answers.empty()) return "";
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    void explain(const std::string&, const std::string& text) override { reasons.push_back(text); }
};

// Fails the test at any question.
struct NoQuestions : DiscretizeQuestions {
    // ADD_FAILURE does not stop the test, so each method still returns a cancelled answer. The
    // command can then finish, and the other commands are checked in the same run.
    std::optional<int> angle_division() override {
        ADD_FAILURE() << "Discretize Angle dialog";
        return std::nullopt;
    }
    std::optional<LatticeChoice> lattice() override {
        ADD_FAILURE() << "kD-lattice dialog";
        return std::nullopt;
    }
    std::string prompt(const std::string& message, const std::string&, const std::string&) override {
        ADD_FAILURE() << "prompt " << message;
        return "";
    }
    void explain(const std::string&, const std::string& text) override { ADD_FAILURE() << "box " << text; }
};

// The 3-4-5 triangle: corners 36.87 degrees at vertex 0, 90 at 1, 53.13 at 2.
std::unique_ptr<Model> triangle_345() { return plm::test::build_model({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, {{0, 1, 2}}); }

// Targets of the first facet's corners by the vertex they sit at.
std::vector<double> corner_targets(Model& m) {
    // The marker -1 stays at vertices outside the first facet. It cannot be mistaken for the 0
    // that the tests expect where no target has been set.
    std::vector<double> t(m.vertlist.size(), -1);
    Edge* first = m.facelist.front().edge;
    Edge* h = first;
    // Follows next around the facet until it is back at the first half-edge. Each half-edge
    // carries the target of the corner at its own vert, and that vertex's position in vertlist
    // gives the index.
    do {
        t[std::distance(m.vertlist.begin(), std::find_if(m.vertlist.begin(), m.vertlist.end(),
                                                         [h](const Vert& v) { return &v == h->vert; }))] =
            h->sector_target;
        h = h->next;
    } while (h != first);
    return t;
}

// Values come in edgelist order, so two results can be compared item by item as long as the edge
// list has not been rebuilt in between.
std::vector<double> rest_lengths(const Model& m) {
    std::vector<double> r;
    for (const Edge& e : m.edgelist) r.push_back(e.rest_length);
    return r;
}

std::vector<Vec3> positions(const Model& m) {
    std::vector<Vec3> p;
    for (const Vert& v : m.vertlist) p.push_back(v.pos);
    return p;
}

// ---- no model ----

TEST(DiscretizeCommands, WithoutACurrentModelNothingIsAsked) {
    WorkspaceRig rig;
    NoQuestions ask;
    RecordingCanvases canvases;
    // An empty menu is enough here, because the command has to give up before it applies any
    // switch. The canvas count at the end shows that no view was touched either.
    EXPECT_FALSE(discretize_angle_command(rig.ws, ask, ConstraintMenu{}, canvases));
    EXPECT_FALSE(kd_lattice_command(rig.ws, ask));
    EXPECT_FALSE(discretize_length_command(rig.ws, ask));
    EXPECT_FALSE(developablize_command(rig.ws, ask));
    EXPECT_TRUE(rig.ws.polyhedra.empty());
    EXPECT_EQ(canvases.calls(), 0);
}

// ---- answers ----

TEST(DiscretizeAnswers, LengthStepsAreTakenOnlyWhenTheyGiveLengths) {
    struct Case {
        std::string unit, division;
        LengthVerdict::Action action;
        double value = 0;
        int steps = 0;
    };
    using V = LengthVerdict;
    // An empty unit stops even beside a bad division, while an empty division is only asked again.
    // The division is cut to a whole number: 3.9 gives 3, but 0.5 would give 0 and is refused. 3e9
    // does not fit a 32-bit int, and nan and inf are refused although they parse as numbers.
    for (const Case& c : {Case{"", "x", V::stop}, Case{"", "", V::stop},
                          Case{"1", "1", V::accept, 1, 1}, Case{" 2.5", "3.9 ", V::accept, 2.5, 3},
                          Case{"1e-3", "12", V::accept, 1e-3, 12},
                          Case{"1", "x", V::ask_again}, Case{"x", "1", V::ask_again}, Case{"1", "", V::ask_again},
                          Case{"0", "1", V::ask_again}, Case{"-1", "1", V::ask_again},
                          Case{"nan", "1", V::ask_again}, Case{"inf", "1", V::ask_again},
                          Case{"1", "0.5", V::ask_again}, Case{"1", "-2", V::ask_again},
                          Case{"1", "nan", V::ask_again}, Case{"1", "3e9", V::ask_again},
                          Case{"1", "1e300", V::ask_again}}) {
        const LengthVerdict v = judge_length_steps(c.unit, c.division);
        EXPECT_EQ(v.action, c.action) << "'" << c.unit << "' '" << c.division << "'";
        if (c.action == V::accept) {
            EXPECT_EQ(v.steps.unit, c.value);
            EXPECT_EQ(v.steps.division, c.steps);
        }
        // The user sees this text before the next question, so a refusal without a reason counts
        // as a failure.
        if (c.action == V::ask_again) {
            EXPECT_FALSE(v.why.empty());
        }
    }
}

TEST(DiscretizeAnswers, TheSingularityCountIsAWholeNumberInBaseTen) {
    struct Case {
        std::string answer;
        CountVerdict::Action action;
        std::int64_t count = 0;
    };
    using V = CountVerdict;
    // "010" must give 10, not the 8 of an octal reading. Blanks around a number are accepted, but
    // a lone blank is asked again and does not stop. -1 is a valid count, and the twenty nines
    // exceed the largest 64-bit value, about 9.2e18.
    for (const Case& c : {Case{"", V::stop}, Case{"0", V::accept, 0}, Case{"4", V::accept, 4},
                          Case{" 12 ", V::accept, 12}, Case{"+7", V::accept, 7}, Case{"-1", V::accept, -1},
                          Case{"010", V::accept, 10}, Case{"abc", V::ask_again}, Case{"1.5", V::ask_again},
                          Case{"0x10", V::ask_again}, Case{"3 4", V::ask_again}, Case{" ", V::ask_again},
                          Case{"+-1", V::ask_again},
                          Case{"99999999999999999999", V::ask_again}}) {
        const CountVerdict v = judge_singularity_count(c.answer);
        EXPECT_EQ(v.action, c.action) << "'" << c.answer << "'";
        if (c.action == V::accept) {
            EXPECT_EQ(v.count, c.count);
        }
    }
}

// ---- Discretize Angle ----

TEST(DiscretizeAngle, TargetsAndTheSwitchAreOneUndoStep) {
    WorkspaceRig rig;
    rig.add(*triangle_345());
    Workspace& ws = rig.ws;
    ws.apply_startup_settings();
    ws.apply_constraints();
    RecordingCanvases canvases;

    ScriptedQuestions ask;
    // Steps of 180 / 4 = 45 and 180 / 6 = 30 degrees for the first two runs. The third run at the
    // end finds the queue empty, which makes it the cancelled one.
    ask.divisions = {4, 6};
    ASSERT_TRUE(discretize_angle_command(ws, ask, constraint_menu_of(ws), canvases));
    EXPECT_TRUE(ws.constraint[Opt::fix_intrinsic_angle]);
    EXPECT_TRUE(ws.poly_current->option[Opt::fix_intrinsic_angle]);
    EXPECT_EQ(ws.polyhedra.size(), 2u);
    // The earlier snapshot keeps its targets.
    EXPECT_EQ(corner_targets(ws.polyhedra.front()), std::vector<double>(3, 0.0));
    // With steps of 45 degrees, 36.87 and 53.13 both round to 45 and 90 stays, so the targets
    // still add up to 180.
    const std::vector<double> quarter = {pi / 4, pi / 2, pi / 4};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(corner_targets(*ws.poly_current)[i], quarter[i], 1e-12);

    ASSERT_TRUE(discretize_angle_command(ws, ask, constraint_menu_of(ws), canvases));
    // With steps of 30 degrees, 36.87 / 30 = 1.23 rounds to 1 and 53.13 / 30 = 1.77 to 2, giving
    // 30, 90 and 60.
    const std::vector<double> sixth = {pi / 6, pi / 2, pi / 3};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(corner_targets(*ws.poly_current)[i], sixth[i], 1e-12);

    // Each undo takes back one run's targets with its switch.
    ws.undo();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(corner_targets(*ws.poly_current)[i], quarter[i], 1e-12);
    // Still on, because the first run had already set it; only the second undo goes back to before
    // that run.
    EXPECT_TRUE(ws.constraint[Opt::fix_intrinsic_angle]);
    ws.undo();
    EXPECT_EQ(corner_targets(*ws.poly_current), std::vector<double>(3, 0.0));
    EXPECT_FALSE(ws.constraint[Opt::fix_intrinsic_angle]);

    // Cancelled: nothing.
    ws.redo();
    // Back on the newest snapshot, so the cancelled run is tried from the end of the history and
    // the count before it can be compared with the count after.
    ws.redo();
    const std::size_t snapshots = ws.polyhedra.size();
    EXPECT_FALSE(discretize_angle_command(ws, ask, constraint_menu_of(ws), canvases));
    EXPECT_EQ(ws.polyhedra.size(), snapshots);
}

TEST(DiscretizeAngle, TheRestOfTheConstraintsMenuIsAppliedToo) {
    WorkspaceRig rig;
    rig.add(*triangle_345());
    Workspace& ws = rig.ws;
    ws.apply_startup_settings();
    RecordingCanvases canvases;
    ConstraintMenu menu = constraint_menu_of(ws);
    // Only the menu copy is changed, not the workspace. The develop switch can therefore come on
    // only if the command applies the whole menu and not just its own angle switch.
    menu.develop = DevelopChoice::developable;
    // Calls the step behind the dialog directly with a division of 3, the smallest that this test
    // sees accepted; 2 is refused below.
    ASSERT_TRUE(discretize_angle(ws, 3, menu, canvases));
    EXPECT_TRUE(ws.constraint[Opt::develop]);
    EXPECT_EQ(canvases.centered[CommandCanvases::Canvas::pattern], 1);
    EXPECT_EQ(ws.poly_current->option, ws.constraint);
    // A division the slider cannot give changes nothing.
    EXPECT_FALSE(discretize_angle(ws, 2, menu, canvases));
    // Still the original and the one good run: the refusal came before a snapshot was taken.
    EXPECT_EQ(ws.polyhedra.size(), 2u);
}

// ---- k-D lattice ----

// A planar fan whose box is [0,3] x [0,4] x {0}: a step of 1 with 5 grids.
// Vertex 1 is (0.5, 0, 0), vertex 5 (1.4, 2.6, 0).
std::unique_ptr<Model> planar_fan() {
    // All five triangles meet at vertex 5, so snapping that one vertex changes every facet. The
    // longest side of the box, 4, divided into 5 - 1 = 4 gaps gives the step of 1.
    return plm::test::build_model({{0, 0, 0}, {0.5, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}, {1.4, 2.6, 0}},
                                  {{0, 1, 5}, {1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 0, 5}});
}

TEST(KdLattice, SnapsTheCopyWithoutAChosenLatticeToTheAxes) {
    WorkspaceRig rig;
    rig.add(*planar_fan());
    Workspace& ws = rig.ws;
    const std::vector<Vec3> before = positions(*ws.poly_current);
    ScriptedQuestions ask;
    ask.lattices = {LatticeChoice{5, ""}};
    CaptureMessages console;
    ASSERT_TRUE(kd_lattice_command(ws, ask));
    ASSERT_EQ(ws.polyhedra.size(), 2u);
    Model& m = *ws.poly_current;
    // 1.4 goes down to 1 and 2.6 up to 3. Vertex 1 at 0.5 lies halfway between two grid points and
    // goes up to 1. Small whole numbers are exact in floating point, so a distance of exactly 0
    // can be asked for.
    EXPECT_EQ((plm::test::vert_at(m, 5)->pos - Vec3(1, 3, 0)).abs(), 0.0);
    EXPECT_EQ((plm::test::vert_at(m, 1)->pos - Vec3(1, 0, 0)).abs(), 0.0);
    // The rest lengths must be taken again after the snap; the old ones would describe the shape
    // before it.
    for (const Edge& e : m.edgelist) EXPECT_DOUBLE_EQ(e.rest_length, e.length);
    EXPECT_EQ(positions(ws.polyhedra.front()), before);
    EXPECT_EQ(m.option, ws.constraint);
}

TEST(KdLattice, AModelWithoutExtentIsRefusedBeforeTheSnapshot) {
    WorkspaceRig rig;
    Model& m = rig.add(*planar_fan());
    // With all vertices in one point the box has no extent, and no grid step can be derived from
    // it.
    for (Vert& v : m.vertlist) v.pos = {2, 2, 2};
    ScriptedQuestions ask;
    ask.lattices = {LatticeChoice{5, "Tetra(4D)"}};
    CaptureMessages console;
    EXPECT_FALSE(kd_lattice_command(rig.ws, ask));
    // The check has to run before the copy is made, or a refused command would leave an undo step
    // that changes nothing.
    EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
    EXPECT_NE(console.text.find("k-D lattice"), std::string::npos);
    for (const Vert& v : rig.current().vertlist) EXPECT_EQ((v.pos - Vec3(2, 2, 2)).abs(), 0.0);
}

// ---- Discretize Length ----

TEST(DiscretizeLength, UsableAnswersDiscretiseACopy) {
    WorkspaceRig rig;
    rig.add(*triangle_345());
    ScriptedQuestions ask;
    // Unit 1 with one division per octave allows only the lengths 1, 2, 4, 8 and so on.
    ask.answers = {"1", "1"};
    CaptureMessages console;
    ASSERT_TRUE(discretize_length_command(rig.ws, ask));
    EXPECT_EQ(ask.prompts, (std::vector<std::string>{"Specify Unit Length | Length | 1.000000",
                                                     "Specify division of octave | Division | 2"}));
    EXPECT_EQ(std::count(console.text.begin(), console.text.end(), '.'), 1);
    ASSERT_EQ(rig.ws.polyhedra.size(), 2u);
    for (const Edge& e : rig.current().edgelist) {
        // All three sides become 4. On the base 2 logarithm, 3 lies at 1.58 and 5 at 2.32; both
        // round to 2, and 2 to the power 2 is 4.
        EXPECT_DOUBLE_EQ(e.rest_length, 4);
        EXPECT_TRUE(e.rigid);
    }
    // One undo brings back the rest lengths and the free edges.
    rig.ws.undo();
    for (const Edge& e : rig.current().edgelist) {
        EXPECT_DOUBLE_EQ(e.rest_length, e.length);
        EXPECT_FALSE(e.rigid);
    }
}

TEST(DiscretizeLength, BadAnswersAreAskedAgainAndAnEmptyUnitStops) {
    struct Case {
        std::vector<std::string> answers;
        // Both questions are put before the pair is judged, so each round costs two prompts, even
        // one that stops. After {"1", "x"} comes one reason and a second round, which the used up
        // script cancels: 4 prompts. {"1", "-2", "inf", "2"} fails twice and stops in the third
        // round: 6 prompts and 2 reasons.
        std::size_t prompts, reasons;
    };
    for (const Case& c : {Case{{"", "3"}, 2, 0}, Case{{"1", "x"}, 4, 1}, Case{{"0", "1"}, 4, 1},
                          Case{{"-1", "1"}, 4, 1}, Case{{"nan", "1"}, 4, 1}, Case{{"1", "0.5"}, 4, 1},
                          Case{{"1", "-2", "inf", "2"}, 6, 2}}) {
        WorkspaceRig rig;
        rig.add(*triangle_345());
        const std::vector<double> rest = rest_lengths(rig.current());
        ScriptedQuestions ask;
        ask.answers.assign(c.answers.begin(), c.answers.end());
        CaptureMessages console;
        EXPECT_FALSE(discretize_length_command(rig.ws, ask));
        EXPECT_EQ(ask.prompts.size(), c.prompts) << c.answers[0] << " " << c.answers[1];
        EXPECT_EQ(ask.reasons.size(), c.reasons);
        EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
        // Compared exactly and not within a tolerance: a refused answer must not write to the
        // model at all.
        EXPECT_EQ(rest_lengths(rig.current()), rest);
        for (const Edge& e : rig.current().edgelist) EXPECT_FALSE(e.rigid);
    }
}

// ---- Developablize ----

struct DevelopablizeRig {
    WorkspaceRig rig;
    std::size_t interior = 0;

    DevelopablizeRig() {
        Model& m = rig.add(*plm::test::miura_ori(3, 3, 0.0));
        // Adds 1 for each vertex off the border. A sheet of 3 by 3 cells has 4 by 4 = 16 vertices,
        // 12 of them on the border, which leaves 4.
        for (const Vert& v : m.vertlist) interior += !v.boundary;
        // Simulation mode, as the program starts.
        rig.ws.apply_startup_settings();
        rig.ws.apply_constraints();
    }
    Workspace& ws() { return rig.ws; }
};

TEST(Developablize, ZeroSingularitiesFreesEveryVertexInDesignMode) {
    DevelopablizeRig r;
    // The prompt default "4" and the countdown expected below both depend on this number, so a
    // changed fixture stops the test here.
    ASSERT_EQ(r.interior, 4u);
    ScriptedQuestions ask;
    // "abc" is refused with one reason and asked again, then "0" is accepted: two prompts in all.
    ask.answers = {"abc", "0"};
    CaptureMessages console;
    ASSERT_TRUE(developablize_command(r.ws(), ask));
    EXPECT_EQ(ask.prompts.size(), 2u);
    EXPECT_EQ(ask.prompts[0], "Specify number of singularities | Num: | 4");
    EXPECT_EQ(ask.reasons.size(), 1u);
    // The console shows the count going down one vertex at a time, from the 4 interior vertices
    // toward the requested 0.
    EXPECT_NE(console.text.find("4, 3, 2, 1, "), std::string::npos);
    Workspace& ws = r.ws();
    // The whole run, with all its solves, is a single undo step.
    EXPECT_EQ(ws.polyhedra.size(), 2u);
    EXPECT_TRUE(ws.constraint[Opt::develop]);
    EXPECT_TRUE(ws.constraint[Opt::approximate]);
    EXPECT_TRUE(ws.simulation_off);
    // Design mode already for the solves, not only from the next key poll.
    EXPECT_FALSE(ws.constraint[Opt::lock_lengths]);
    EXPECT_TRUE(ws.tab_latch);
    EXPECT_EQ(ws.poly_current->option, ws.constraint);
    for (const Vert& v : ws.poly_current->vertlist) EXPECT_FALSE(v.non_dev);
    // The next poll keeps design mode.
    ws.poll_keys();
    EXPECT_FALSE(ws.constraint[Opt::lock_lengths]);
}

TEST(Developablize, ANegativeCountKeepsEveryVertexSingular) {
    DevelopablizeRig r;
    ScriptedQuestions ask;
    ask.answers = {"-1"};
    CaptureMessages console;
    ASSERT_TRUE(developablize_command(r.ws(), ask));
    // No countdown is printed, because a negative count frees no vertex.
    EXPECT_EQ(console.text.find(", "), std::string::npos) << console.text;
    // Each interior vertex is marked singular and no border vertex is.
    for (const Vert& v : r.ws().poly_current->vertlist) EXPECT_EQ(v.non_dev, !v.boundary);
}

TEST(Developablize, AnEmptyAnswerLeavesOnlyTheSnapshot) {
    DevelopablizeRig r;
    // Taken before the command, so that the comparison below would catch a switch that was changed
    // and not put back.
    const ConditionSwitches switches = r.ws().constraint;
    ScriptedQuestions ask;
    ask.answers = {""};
    EXPECT_FALSE(developablize_command(r.ws(), ask));
    // Unlike the length and lattice commands, this one takes its snapshot before it asks. The
    // count is therefore 2 even though the command returns false.
    EXPECT_EQ(r.ws().polyhedra.size(), 2u);
    EXPECT_EQ(r.ws().constraint, switches);
    EXPECT_FALSE(r.ws().simulation_off);
    // The marks must not be set before the answer is known, or the snapshot left behind would
    // carry singular vertices.
    for (const Vert& v : r.ws().poly_current->vertlist) EXPECT_FALSE(v.non_dev);
}

}  // namespace
