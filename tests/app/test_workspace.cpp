// The Workspace as constructed and after the start-up settings, the tool
// table, the command-line file, the frame-rate window and the time stamp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/timestamp.h"
#include "app/tool_table.h"
#include "app/workspace.h"
#include "tests/app/workspace_fakes.h"

using namespace plm;
using namespace std::chrono_literals;
using Opt = ConstraintOptions;

namespace {

namespace fs = std::filesystem;

// Runs the test body in a fresh temporary working directory.
class InTempDir : public ::testing::Test {
protected:
    // The process id in the name keeps test programs running side by side out of each other's
    // directory. Tests in one process reuse the name, which works because TearDown has removed the
    // directory by then.
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kst-ws-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        // Read back after the change instead of copied from dir_: where the temporary directory is
        // reached through a symbolic link, the two spellings differ, and the comparisons with
        // open_dir and save_dir need the one the process itself sees.
        cwd = fs::current_path().string();
    }
    void TearDown() override {
        // Go back first, then delete: with the working directory gone, the current_path() in the
        // next SetUp would throw.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    std::string cwd;

private:
    fs::path old_, dir_;
};

TEST_F(InTempDir, ConstructedWorkspaceHoldsTheInitialValues) {
    Workspace ws;
    std::vector<int> on;
    // Gathering the indices that are on lets one comparison check both sides: these four are on
    // and every other switch is off. The loop runs upwards, so the expected list has to be in
    // rising index order.
    for (int i = 0; i < Opt::count; ++i)
        if (ws.constraint[i]) on.push_back(i);
    EXPECT_EQ(on, (std::vector<int>{Opt::rigid_segment, Opt::stitch, Opt::avoid_thin, Opt::step_limiter}));
    // ws.tool holds a row of the tool table, not a ToolId, hence the conversion through tool_row.
    EXPECT_EQ(ws.tool, tool_row(ToolId::magnet_move));
    EXPECT_EQ(ws.tool_table.size(), 23u);
    EXPECT_EQ(ws.solver_mode, 3);
    EXPECT_EQ(ws.select_kind, 1);
    EXPECT_EQ(ws.fps, 0);
    EXPECT_TRUE(ws.step_times.empty());
    EXPECT_EQ(ws.crease_type, edge_unassigned);  // a valid code before the palette was ever shown
    EXPECT_TRUE(ws.polyhedra.empty());
    // With no models the current iterator is end(), so it must not be dereferenced until a model
    // has been added.
    EXPECT_TRUE(ws.poly_current == ws.polyhedra.end());
    EXPECT_FALSE(ws.has_model());
    EXPECT_EQ(ws.open_dir, cwd);
    EXPECT_EQ(ws.save_dir, cwd);
    EXPECT_TRUE(ws.file_name.empty());
    EXPECT_TRUE(ws.input_file.empty());
    EXPECT_FALSE(ws.tab_latch);
    EXPECT_FALSE(ws.simulation_off);
    EXPECT_TRUE(ws.perspective);
    EXPECT_FALSE(ws.orthogonal);

    EXPECT_FALSE(ws.shade_cp);
    EXPECT_FALSE(ws.draw_face_sign);
    EXPECT_FALSE(ws.draw_tensegrity);
    for (bool s : {ws.draw_facets, ws.draw_edges, ws.draw_verts, ws.draw_aux, ws.show_flat_edges, ws.draw_rigid,
                   ws.draw_multi, ws.select_facets, ws.select_edges, ws.select_verts, ws.select_aux})
        EXPECT_TRUE(s);
}

TEST(StartupSettings, SimulationModeWithProjectionSolver) {
    Workspace ws;
    // Switches the settings turn off, set beforehand so that the change shows.
    for (Opt::Index i : {Opt::penalty, Opt::adaptive_mesh, Opt::develop, Opt::boundary_keep, Opt::flat, Opt::planar,
                         Opt::approximate})
        ws.constraint[i] = true;
    // On as constructed, so it is turned off here to show that the settings turn it on again.
    ws.constraint[Opt::rigid_segment] = false;
    ws.simulation_off = true;
    ws.tab_latch = true;
    ws.draw_multi = false;
    ws.constraint[Opt::gravity] = true;  // not a start-up switch: stays

    ws.apply_startup_settings();
    EXPECT_EQ(ws.solver_mode, SolverMode::constraint_on);
    // Not among the switches a new Workspace has on, so the call itself must have set it.
    EXPECT_TRUE(ws.constraint[Opt::lock_lengths]);
    EXPECT_FALSE(ws.tab_latch);
    EXPECT_FALSE(ws.simulation_off);
    EXPECT_TRUE(ws.draw_multi);
    for (Opt::Index i : {Opt::penalty, Opt::adaptive_mesh, Opt::develop, Opt::boundary_keep, Opt::flat, Opt::planar,
                         Opt::approximate})
        EXPECT_FALSE(ws.constraint[i]) << "switch " << i;
    // Of these, step_limiter, avoid_thin and stitch were on already: for them the check shows only
    // that the call does not turn them off.
    for (Opt::Index i : {Opt::rigid_segment, Opt::step_limiter, Opt::avoid_thin, Opt::stitch, Opt::gravity})
        EXPECT_TRUE(ws.constraint[i]) << "switch " << i;
}

TEST(ToolTable, RowsAsTheToolMenuNeedsThem) {
    const std::vector<ToolEntry> t = make_tool_table();
    // Fatal, because the checks below index the vector by row and would read past the end of a
    // shorter table.
    ASSERT_EQ(t.size(), static_cast<std::size_t>(tool_count));
    std::set<std::string> labels;
    for (const ToolEntry& e : t) labels.insert(e.label);
    EXPECT_EQ(labels.size(), t.size()) << "labels are the menu's lookup keys";

    EXPECT_EQ(t[tool_row(ToolId::none)].label, " ");
    EXPECT_EQ(t[tool_row(ToolId::magnet_move)].label, "Ma&gnet Move\tG");
    EXPECT_EQ(t[tool_row(ToolId::rigidize_edge)].label, "&Rigidize Edge \tR");
    EXPECT_EQ(t[tool_row(ToolId::fix_fold_angle)].label, "&Fix Fold Angle \tR");
    EXPECT_EQ(t[tool_row(ToolId::orient)].help, "Select O,X,Y (O: new origin, OX: new x-axis, OXY: new xy plane");
    EXPECT_EQ(t[tool_row(ToolId::unweld)].help, "selecte edge to disconnect");
    EXPECT_EQ(t[tool_row(ToolId::add_triangle)].label, "Add Triangle");
    // Only the rows of select and assign_mv have the flag off. They are looked up by id, so the
    // check holds if the table is reordered.
    for (int i = 0; i < tool_count; ++i)
        EXPECT_EQ(t[i].flag, i != tool_row(ToolId::select) && i != tool_row(ToolId::assign_mv)) << "row " << i;
}

struct ParamsCase {
    std::vector<std::string> params;
    std::string expected;  // "D" stands for the working directory
};

TEST(InputFileFromParams, FirstParameterMadeAbsoluteAndNormalised) {
    // The test does not create this directory, so the results must follow from the text of the
    // paths. The blank in it must come through unchanged.
    const std::string D = "/work/some dir";
    ::setenv("KST_TEST_MODELS", "/data/models", 1);
    ::unsetenv("KST_TEST_UNSET");
    // May be null, and a std::string must not be built from that, so the case below tests it
    // first.
    const char* home = std::getenv("HOME");
    // No parameter and an empty one both give an empty result, not D. Later parameters are
    // ignored. An unset variable keeps its literal name, which makes the path a relative one that
    // goes under D.
    const std::vector<ParamsCase> cases = {
        {{}, ""},
        {{""}, ""},
        {{"m.fold"}, D + "/m.fold"},
        {{"a/../m.fold", "x.obj"}, D + "/m.fold"},
        {{"./b/./c/../m.fold"}, D + "/b/m.fold"},
        {{"/abs/path/m.fold"}, "/abs/path/m.fold"},
        {{"$KST_TEST_MODELS/m.fold"}, "/data/models/m.fold"},
        {{"${KST_TEST_MODELS}/sub/m.fold"}, "/data/models/sub/m.fold"},
        {{"$KST_TEST_UNSET/m.fold"}, D + "/$KST_TEST_UNSET/m.fold"},
        {{"~/m.fold"}, (home ? std::string(home) : fs::path("~").string()) + "/m.fold"},
    };
    for (const ParamsCase& c : cases) {
        // Quoted, so that a failure message tells one empty parameter from none at all.
        std::string params;
        for (const std::string& p : c.params) params += "\"" + p + "\" ";
        EXPECT_EQ(input_file_from_params(c.params, D), c.expected) << "params " << params;
    }
}

// The number after the dot is a plain count of milliseconds, not a decimal fraction: 7 s and 45 ms
// print as 7.45.
TEST(Timestamp, HoursMinutesSecondsAndMillisecondsWithoutPadding) {
    std::tm t{};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(format_timestamp(t, 45), "9H5M7.45S");
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 0;
    EXPECT_EQ(format_timestamp(t, 0), "23H59M0.0S");
}

TEST(Timestamp, PrintsTheClocksLocalTime) {
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so the date is 14 March 2024.
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    // Leaves it to mktime whether daylight saving holds on that date. A fixed 0 or 1 could move
    // the hour away from 9 in some time zones.
    local.tm_isdst = -1;
    test::FakeClock clock;
    clock.wall = std::chrono::system_clock::from_time_t(std::mktime(&local)) + 45ms;
    // Has to exist before the call, since it receives only what is printed while it is alive.
    test::CaptureMessages out;
    print_timestamp(clock);
    EXPECT_EQ(out.text, "9H5M7.45S\n");
}

TEST(SampleFps, RateOverTheLast32StepStarts) {
    test::WorkspaceRig rig;
    Workspace& ws = rig.ws;
    const auto t0 = rig.clock->steady;
    // Starts at 0, 32, ..., 960 ms: one sample short of a window, so no rate is worked out and fps
    // keeps its initial 0.
    for (int i = 0; i < 31; ++i) {
        rig.clock->steady = t0 + i * 32ms;
        ws.sample_fps();
    }
    EXPECT_EQ(ws.fps, 0) << "31 samples are not a window yet";
    rig.clock->steady = t0 + 1000ms;
    ws.sample_fps();
    EXPECT_EQ(ws.step_times.size(), 32u);
    // 32 starts over the 1000 ms from the first to the latest give 32.0: the starts are counted,
    // not the 31 gaps between them.
    EXPECT_DOUBLE_EQ(ws.fps, 32.0);

    // A 33rd drops the oldest (t0): the window starts at 32 ms.
    rig.clock->steady = t0 + 1100ms;
    ws.sample_fps();
    EXPECT_EQ(ws.step_times.size(), 32u);
    EXPECT_EQ(ws.step_times.front(), t0 + 32ms);
    // From 32 ms to 1100 ms is 1068 ms, so 32 starts make about 29.96 a second.
    EXPECT_DOUBLE_EQ(ws.fps, 32000.0 / 1068.0);
}

TEST(SampleFps, StepsWithinOneTickKeepTheLastRate) {
    test::WorkspaceRig rig;
    // A value the sampling would not arrive at by itself, so that keeping it can be seen.
    rig.ws.fps = 12.5;
    // More than 32 calls, so the window is full while its span is still zero. Dividing by that
    // span would give infinity.
    for (int i = 0; i < 40; ++i) rig.ws.sample_fps();  // the clock never moves
    EXPECT_EQ(rig.ws.fps, 12.5);
    EXPECT_TRUE(std::isfinite(rig.ws.fps));
}

}  // namespace
