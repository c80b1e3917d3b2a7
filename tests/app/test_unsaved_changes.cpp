// Unsaved changes: what counts as work no file holds, and the question
// before the window closes with some.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/menu_commands.h"
#include "app/parameter_commands.h"
#include "files/fold_writer.h"
#include "model/change.h"
#include "model/topology_edits.h"
#include "tests/app/file_commands_fakes.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::FileRig;
using plm::test::TempFolder;

namespace {

// A rig whose current model was opened from a FOLD file.
void open_square(FileRig& rig, const TempFolder& dir) {
    // The cases below load square.fold a second time under this same name. The helper returns void
    // because ASSERT_TRUE leaves a failing function with a bare return.
    const std::string path = dir / "square.fold";
    ASSERT_TRUE(save_fold(*test::flat_square_with_diagonal(), path, true));
    ASSERT_TRUE(rig.commands.load_file(path, false));
}

// Each case starts from a fresh rig with the square already open, so what its act does decides the
// answer. The temporary folder is shared instead, and files written by one case are still there
// for the next.
TEST(UnsavedChanges, WhatCountsAsWorkNoFileHolds) {
    TempFolder dir;
    struct Case {
        const char* name;
        std::function<void(FileRig&)> act;
        bool unsaved;
    };
    const std::vector<Case> cases{
        {"just opened", [](FileRig&) {}, false},
        {"an edit (a snapshot first)", [](FileRig& r) { r.ws.push_snapshot(); }, true},
        {"an edit undone", [](FileRig& r) {
             r.ws.push_snapshot();
             r.ws.undo();
         }, false},
        {"redo with nothing to redo", [](FileRig& r) { r.ws.redo(); }, false},
        {"a facet deleted (no snapshot)", [](FileRig& r) {
             // No snapshot is pushed here, so the length of the history cannot give the change
             // away. The answer has to come from the model's own state.
             delete_face(r.current(), &r.current().facelist.front());
         }, true},
        {"a rest length set (no snapshot)", [](FileRig& r) {
             select_all(r.ws);
             ASSERT_TRUE(set_rest_length(r.current(), 2.0, false));
         }, true},
        {"laid flat (positions only, no snapshot)", [](FileRig& r) {
             // The tilt lifts a vertex at x = 1 by 0.1 and leaves one at x = 0 where it was. The
             // positions are written directly, so positions_changed has to report them afterwards.
             for (Vert& v : r.current().vertlist) v.pos.z += 0.1 * v.pos.x;
             positions_changed(r.current());
         }, true},
        {"steps that nothing drives (flat diagonals may flip on the first)", [](FileRig& r) {
             for (int i = 0; i < 3; ++i) r.ws.step();
         }, false},
        {"steps that a force drives", [](FileRig& r) {
             // The same step call as in the case above, but now a force of 0.05 along z acts on
             // one vertex. Stepping alone does not count as work; stepping that moves the model
             // does.
             r.current().vertlist.front().force = {0, 0, 0.05};
             r.ws.step();
             r.ws.step();
         }, true},
        {"points that do not load (a snapshot, then discarded)", [&](FileRig& r) {
             // none.txt is not written by any case, so the load fails and the snapshot taken for
             // it must not remain as an apparent edit.
             EXPECT_FALSE(r.commands.append_points_file(dir / "none.txt"));
         }, false},
        {"an edit saved as FOLD", [&](FileRig& r) {
             r.ws.push_snapshot();
             ASSERT_TRUE(r.commands.save_file(dir / "saved.fold"));
         }, false},
        {"an edit saved as OBJ", [&](FileRig& r) {
             r.ws.push_snapshot();
             ASSERT_TRUE(r.commands.save_file(dir / "saved.obj"));
         }, false},
        {"an edit exported as a DXF crease pattern only", [&](FileRig& r) {
             r.ws.push_snapshot();
             // The save itself succeeds, yet the edit stays unsaved: the file format decides
             // whether saving clears the mark, not the return value.
             ASSERT_TRUE(r.commands.save_file(dir / "pattern.dxf"));
         }, true},
        {"an edit drawn as SVG only", [&](FileRig& r) {
             r.ws.push_snapshot();
             ASSERT_TRUE(r.commands.save_file(dir / "drawing.svg"));
         }, true},
        {"a second file inserted", [&](FileRig& r) {
             ASSERT_TRUE(save_fold(*test::flat_square_with_diagonal(), dir / "other.fold", true));
             r.commands.insert_files({dir / "other.fold"});
         }, true},
        {"another file opened", [&](FileRig& r) {
             ASSERT_TRUE(r.commands.load_file(dir / "square.fold", false));
         }, false},
        // The edit is still in the history (Undo goes back to it).
        {"an edit, then another file opened", [&](FileRig& r) {
             r.ws.push_snapshot();
             ASSERT_TRUE(r.commands.load_file(dir / "square.fold", false));
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRig rig;
        // Checked before open_square, while the workspace still has no model to ask.
        EXPECT_FALSE(rig.ws.has_unsaved_changes()) << "no model";
        open_square(rig, dir);
        c.act(rig);
        EXPECT_EQ(rig.ws.has_unsaved_changes(), c.unsaved);
    }
}

TEST(UnsavedChanges, ClosingAsksOnlyWhenThereAreSomeAndDoesWhatTheAnswerSays) {
    TempFolder dir;
    struct Case {
        const char* name;
        bool edited;
        CloseChoice answer;
        bool file_chosen;  // the Save As dialog names a file
        bool may_close;
        bool saved;
    };
    // The first row answers cancel and still may close. That shows the answer is not consulted
    // when nothing has changed.
    const Case cases[] = {
        {"nothing changed: no question", false, CloseChoice::cancel, false, true, false},
        {"cancel keeps the window", true, CloseChoice::cancel, false, false, false},
        {"close without saving", true, CloseChoice::discard, false, true, false},
        {"save, then close", true, CloseChoice::save, true, true, true},
        {"save, but the dialog is cancelled", true, CloseChoice::save, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRig rig;
        open_square(rig, dir);
        if (c.edited) rig.ws.push_snapshot();
        // Named after the case, so the existence check below cannot find a file that another row
        // saved into the shared folder.
        const std::string target = dir / (std::string(c.name) + ".fold");
        // With no file queued, the fake Save As dialog plays a cancelled one.
        if (c.file_chosen) rig.ui.save_files.push_back({target, 0});
        rig.ui.close_choice = c.answer;
        EXPECT_EQ(rig.commands.may_close(), c.may_close);
        // An edited model brings exactly one question, an unchanged one none.
        EXPECT_EQ(rig.ui.questions,
                  c.edited ? std::vector<std::string>{"save changes"} : std::vector<std::string>{});
        EXPECT_EQ(std::filesystem::exists(target), c.saved);
        if (c.saved) {
            EXPECT_FALSE(rig.ws.has_unsaved_changes());
        }
    }
}

}  // namespace
