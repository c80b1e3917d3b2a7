// Loading models into the undo history: the extension gate, failed reads that
// leave the history as it was, Open, Insert Model and dropped files of several
// files, the place of a new model after Undo, and Add Reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/file_paths.h"
#include "files/fold_reader.h"
#include "model/consistency.h"
#include "tests/app/file_commands_fakes.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::FileRig;
using plm::test::TempFolder;

namespace {

namespace fs = std::filesystem;

// The path is only built, not checked for existence, so tests that read a file through it begin
// with PLM_REQUIRE_FIXTURES.
std::string fixture(const std::string& name) { return test::fixtures_dir() + "/fold/" + name; }

// Vertex count of a file read on its own.
std::size_t vertices_in(const std::string& path) {
    // The capture lives until the function returns, so what the reader prints here stays apart
    // from the messages a test looks at.
    test::MessageCapture quiet;
    Model m;
    // A failed read marks the calling test as failed but still returns a count, so the
    // expectations that use the number may fail after it as well.
    EXPECT_TRUE(load_fold(m, path).ok) << path;
    return m.vertlist.size();
}

// Models are told apart by their vertex counts.
std::vector<std::size_t> counts(const Workspace& ws) {
    // The counts stand in the order of the history, oldest first, so one comparison checks its
    // length, its order and what was merged into which entry.
    std::vector<std::size_t> out;
    for (const Model& m : ws.polyhedra) out.push_back(m.vertlist.size());
    return out;
}

// One facet with three vertices in the plane z = 0, small enough that facets and roots can be
// counted by hand after a merge.
constexpr const char* one_triangle =
    R"({"vertices_coords":[[0,0,0],[1,0,0],[0,1,0]],"faces_vertices":[[0,1,2]]})";

// Runs load_file over paths that are empty, of another kind, broken, missing or a folder, and over
// files that load. Each case starts from a fresh rig with one model, so neither history nor boxes
// carry over from one case to the next.
TEST(LoadFile, OutcomesWithACurrentModel) {
    PLM_REQUIRE_FIXTURES();
    TempFolder dir;
    const std::string a = fixture("cube-cp.fold");
    const std::size_t na = vertices_in(a);
    const std::string upper = dir / "A.FOLD";
    fs::copy_file(a, upper);
    const std::string bad = dir.write("bad.fold", "{\"vertices_coords\": [[0,0,0], ");
    dir.write("notes.txt", "1 2 3\n");
    // A folder whose name ends in .fold passes the extension gate, so it must be told from a file
    // later and gets its own words.
    fs::create_directories(dir / "d.fold");
    const std::string obj = dir.write("b.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");

    // With a starting model M of nm vertices, unchanged leaves the history at M alone, new_current
    // makes it M, a copy of M and the file's model, and merged makes it M and a copy of M that
    // also holds the file's vertices.
    enum Outcome { unchanged, new_current, merged };
    struct Case {
        std::string path;
        bool insert;
        bool loads;
        const char* box;  // start of the box text; null for no box
        Outcome outcome;
        std::size_t vertices = 0;  // of the file, when it loads
    };
    // The cases compare new_current with merged through the same file a, where only the insert
    // flag differs.
    const std::vector<Case> cases{
        {"", false, false, nullptr, unchanged},
        {dir / "notes.txt", false, false, nullptr, unchanged},  // another kind: not a word
        {bad, false, false, "bad.fold is cut short: the text ends at line 1, column 31", unchanged},
        {dir / "missing.fold", false, false, "missing.fold does not exist.", unchanged},
        {dir / "d.fold", false, false, "d.fold is a folder.", unchanged},
        {obj, false, true, nullptr, new_current, 3},
        {a, false, true, nullptr, new_current, na},
        {a, true, true, nullptr, merged, na},
        {upper, false, true, nullptr, new_current, na},  // the extension in any case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.insert ? " inserted" : ""));
        FileRig rig;
        // The reference must stay valid while the history grows, because the checks below compare
        // addresses to tell the original model from a copy with equal contents.
        Model& m = rig.add(*test::flat_square_with_diagonal());
        const std::size_t nm = m.vertlist.size();
        // The last vertex is remembered along with the count, so that a failed read that replaced
        // or moved vertices without changing their number could still be noticed.
        const vector3dT<double> corner = m.vertlist.back().pos;
        // The switch is set in the workspace and not in the model, so finding it in the model's
        // options after the call shows that load_file carried it over.
        rig.ws.constraint[ConstraintOptions::planar] = true;

        EXPECT_EQ(rig.commands.load_file(c.path, c.insert), c.loads);

        // This has to be an ASSERT, since the lines below read boxes[0], which does not exist when
        // no box was shown.
        ASSERT_EQ(rig.ui.boxes.size(), c.box ? 1u : 0u);
        // A search with rfind from position 0 can match only at the very beginning, so a result of
        // 0 means that the text starts with the expected words. The rest of the reader's sentence
        // is left open.
        if (c.box) {
            EXPECT_EQ(rig.ui.boxes[0].caption, "Load Error");
            // What is wrong first, named by the file; where it is last.
            EXPECT_EQ(rig.ui.boxes[0].text.rfind(c.box, 0), 0u) << rig.ui.boxes[0].text;
            EXPECT_TRUE(rig.ui.boxes[0].text.ends_with("\nFolder: " + dir.path().string())) << rig.ui.boxes[0].text;
        }
        switch (c.outcome) {
        case unchanged:
            ASSERT_EQ(rig.ws.polyhedra.size(), 1u);
            EXPECT_EQ(&rig.current(), &m);
            EXPECT_EQ(m.vertlist.size(), nm);
            EXPECT_EQ(m.vertlist.back().pos, corner);
            break;
        case new_current:
            // The file's model comes after a copy of M, so the current index is 2. For b.obj the
            // counts are nm, nm and 3.
            EXPECT_EQ(counts(rig.ws), (std::vector<std::size_t>{nm, nm, c.vertices}));
            EXPECT_EQ(rig.index_of_current(), 2);
            break;
        case merged:
            // Called directly, load_file takes one snapshot and merges into it, so the history has
            // two entries. insert_files takes one more before it, which is why the InsertModel
            // tests expect three.
            EXPECT_EQ(counts(rig.ws), (std::vector<std::size_t>{nm, nm + c.vertices}));
            EXPECT_EQ(rig.index_of_current(), 1);
            EXPECT_TRUE(check_consistency(rig.current()));
            break;
        }
        // The oldest entry must be the very object added at the start, whatever the outcome:
        // changes go into copies and never into M.
        EXPECT_EQ(&rig.ws.polyhedra.front(), &m);
        // The views follow every file that got past the extension gate; the
        // switches go into whatever model is current.
        EXPECT_EQ(rig.ui.refreshes, c.path.empty() || c.path.ends_with(".txt") ? 0 : 1);
        // A model newly opened is framed afresh; a merge or a failure only re-centres.
        EXPECT_EQ(rig.ui.new_models, c.outcome == new_current ? 1 : 0);
        // Only the empty path is exempt. For notes.txt the switches must be in the model too,
        // although no refresh is expected there.
        if (!c.path.empty()) {
            EXPECT_TRUE(rig.current().option[ConstraintOptions::planar]);
        }
        // The solver keeps a pointer to its model. After copying and merging, it must point to the
        // model it belongs to and not to the one it was copied from.
        if (c.loads) {
            EXPECT_EQ(rig.current().solver.model, &rig.current());
        }
    }
}

// With nothing to merge into, the insert flag has no effect: the history holds the file's model
// alone, with no empty or copied entry before it.
TEST(LoadFile, WithoutACurrentModelTheFileBecomesCurrentEvenWhenInserting) {
    PLM_REQUIRE_FIXTURES();
    FileRig rig;
    const std::string a = fixture("diagonal-cp.fold");
    ASSERT_TRUE(rig.commands.load_file(a, true));
    EXPECT_EQ(counts(rig.ws), (std::vector<std::size_t>{vertices_in(a)}));
    EXPECT_TRUE(rig.ws.has_model());
}

// Reads that leave no mesh vertex are failures: the vertices of a file
// without facets would only be reference vertices. The reader says so.
TEST(LoadFile, FilesThatGiveNoFacetsAreRefused) {
    PLM_REQUIRE_FIXTURES();
    TempFolder dir;
    struct Case {
        std::string path;
        bool faces;  // the file has faces, and none encloses an area
    };
    // The two files written here have an empty faces_vertices list, and their box text is checked
    // word for word. For the two fixtures only the refusal, the number of boxes and the caption
    // are checked.
    const std::vector<Case> cases{
        {dir.write("point.fold", R"({"vertices_coords":[[0,0,0]],"faces_vertices":[]})"), true},
        {dir.write("empty.fold", R"({"vertices_coords":[],"faces_vertices":[]})"), true},
        {fixture("wavy-miura-no-faces.fold"), false},
        {fixture("one_vertex.fold"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileRig rig;
        Model& m = rig.add(*test::flat_square_with_diagonal());
        // Both ways of loading are tried on the same rig. Each must fail with a box of its own,
        // which makes two, and neither may leave a copy in the history.
        EXPECT_FALSE(rig.commands.load_file(c.path, false));
        EXPECT_FALSE(rig.commands.load_file(c.path, true));
        EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
        EXPECT_EQ(&rig.current(), &m);
        ASSERT_EQ(rig.ui.boxes.size(), 2u);
        EXPECT_EQ(rig.ui.boxes[0].caption, "Load Error");
        if (c.faces) {
            EXPECT_EQ(rig.ui.boxes[0].text, file_name_of(c.path) +
                                                ": No face of the file encloses an area: there is no facet to build."
                                                "\nFolder: " + folder_of(c.path));
        }
    }
}

// The broken file stands first in the list, so the file that becomes current is the first that
// loads and not simply the first chosen.
TEST(OpenFiles, FirstFileThatLoadsBecomesCurrentAndTheRestMergeIntoIt) {
    PLM_REQUIRE_FIXTURES();
    TempFolder dir;
    FileRig rig;
    Model& m = rig.add(*test::flat_square_with_diagonal());
    const std::size_t nm = m.vertlist.size();
    const std::string bad = dir.write("bad.fold", "not json");
    const std::string a = fixture("cube-cp.fold"), b = fixture("diagonal-cp.fold");
    const std::size_t na = vertices_in(a), nb = vertices_in(b);
    // One entry in this queue is the answer to one file dialog, here with three files chosen at
    // once.
    rig.ui.files.push_back({bad, a, b});

    rig.commands.on_open();

    ASSERT_EQ(rig.ui.dialogs.size(), 1u);
    EXPECT_EQ(rig.ui.dialogs[0]->kind, FileDialogKind::open);
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
    // M, its copy, A, and a copy of A with B merged in.
    EXPECT_EQ(counts(rig.ws), (std::vector<std::size_t>{nm, nm, na, na + nb}));
    // Opening A adds two entries and merging B adds one, so the current index goes from 0 to 2 and
    // then to 3. The failed file adds none.
    EXPECT_EQ(rig.index_of_current(), 3);
    EXPECT_EQ(rig.ws.file_name, b);
    EXPECT_EQ(rig.ws.open_dir, folder_of(b));
}

TEST(OpenFiles, TitleNamesTheLastModelThatLoaded) {
    PLM_REQUIRE_FIXTURES();
    TempFolder dir;
    FileRig rig;
    const std::string a = fixture("cube-cp.fold");
    const std::string bad = dir.write("bad.fold", "[");
    // A name that no file here has, so that a title changed by the failed load would show.
    rig.ws.file_name = "before.fold";
    rig.commands.open_files({bad});
    EXPECT_EQ(rig.ws.file_name, "before.fold");
    EXPECT_EQ(rig.ws.open_dir, dir.path().string());
    // The file that loads and the last one chosen lie in different folders, which separates the
    // two rules: the title follows the last success, the folder follows the choice.
    rig.commands.open_files({a, bad});
    EXPECT_EQ(rig.ws.file_name, a);
    EXPECT_EQ(rig.ws.open_dir, dir.path().string());  // the folder of the last one chosen
}

TEST(OpenFiles, OpenAfterUndoPutsTheNewModelRightAfterTheCopy) {
    PLM_REQUIRE_FIXTURES();
    FileRig rig;
    rig.add(*test::flat_square_with_diagonal());
    // The snapshot becomes the current model, so the change to z below goes into the second entry
    // and the first keeps z = 0.
    rig.ws.push_snapshot();
    rig.current().vertlist.front().pos.z = 7;  // the later state
    rig.ws.undo();
    const std::string a = fixture("cube-cp.fold");
    const std::size_t na = vertices_in(a);

    rig.commands.open_files({a});

    // The history is now the first model, its copy, the opened file and the later state. Both new
    // entries go in right after the current one, and the state that was undone stays at the end.
    ASSERT_EQ(rig.ws.polyhedra.size(), 4u);
    EXPECT_EQ(rig.index_of_current(), 2);
    EXPECT_EQ(rig.current().vertlist.size(), na);
    rig.ws.undo();
    EXPECT_EQ(rig.index_of_current(), 1);
    EXPECT_EQ(rig.current().vertlist.front().pos.z, 0);  // the copy of what was current, not the later state
    EXPECT_EQ(rig.ws.polyhedra.back().vertlist.front().pos.z, 7);
}

// Insert Model takes a snapshot of its own before load_file takes another, so the history runs M,
// a plain copy, and a copy with the file merged in.
TEST(InsertModel, TwoUndoStepsLeadBackToTheModel) {
    PLM_REQUIRE_FIXTURES();
    FileRig rig;
    Model& m = rig.add(*test::flat_square_with_diagonal());
    const std::size_t nm = m.vertlist.size();
    const std::string f = fixture("diagonal-cp.fold");
    rig.ui.files.push_back({f});

    rig.commands.on_insert_model();

    EXPECT_EQ(rig.ui.dialogs[0]->kind, FileDialogKind::insert);
    EXPECT_EQ(counts(rig.ws), (std::vector<std::size_t>{nm, nm, nm + vertices_in(f)}));
    EXPECT_TRUE(check_consistency(rig.current()));
    EXPECT_EQ(rig.ws.file_name, f);
    rig.ws.undo();
    EXPECT_EQ(rig.current().vertlist.size(), nm);
    // The first undo reaches the plain copy, which has as many vertices as M but is another
    // object. Only the second undo reaches M itself.
    EXPECT_NE(&rig.current(), &m);
    rig.ws.undo();
    EXPECT_EQ(&rig.current(), &m);
}

// An empty JSON object gives no facets, so the load fails. The snapshot that insert_files took
// stays and is current, while the failed load adds no entry of its own.
TEST(InsertModel, AFileThatFailsLeavesOneUnchangedCopy) {
    TempFolder dir;
    FileRig rig;
    Model& m = rig.add(*test::flat_square_with_diagonal());
    rig.commands.insert_files({dir.write("bad.fold", "{}")});
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(counts(rig.ws), (std::vector<std::size_t>{m.vertlist.size(), m.vertlist.size()}));
    EXPECT_EQ(rig.index_of_current(), 1);
}

// A file's rest lengths are what it says, not the lengths at load time.
TEST(LoadFile, RestLengthsOfTheFileAreKept) {
    TempFolder dir;
    // The sides of this triangle are 1, the square root of 2, and 1 long, so rest lengths of 2, 3
    // and 4 cannot be confused with the lengths measured at load time.
    const std::string path = dir.write(
        "rest.fold", R"({"frame_unit":"mm","vertices_coords":[[0,0,0],[1,0,0],[0,1,0]],"faces_vertices":[[0,1,2]],)"
                     R"("edges_vertices":[[0,1],[1,2],[2,0]],"edges_kst:restLength":[2,3,4]})");
    for (bool insert : {false, true}) {
        SCOPED_TRACE(insert);
        FileRig rig;
        // The model to insert into lies away from the file's triangle and must add nothing to the
        // set below, so its own rest lengths have to equal its lengths.
        if (insert) rig.add(*test::build_model({{5, 5, 0}, {6, 5, 0}, {5, 6, 0}}, {{0, 1, 2}}));
        ASSERT_TRUE(rig.commands.load_file(path, insert));
        // A multiset keeps repeated values, so an edge counted twice or a rest length given to two
        // edges would fail the comparison. Edges without a face are passed over for that reason.
        std::multiset<double> rest;
        for (const Edge& e : rig.current().edgelist)
            if (e.face && std::fabs(e.rest_length - e.length) > 1e-9) rest.insert(e.rest_length);
        EXPECT_EQ(rest, (std::multiset<double>{2, 3, 4}));
    }
}

// Both sheets are the same triangle at the same place, so this also shows that inserting does not
// join them: two facets remain, each with its own root.
TEST(InsertModel, TheInsertedSheetGetsARootOfItsOwn) {
    TempFolder dir;
    FileRig rig;
    rig.add(*test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    ASSERT_EQ(rig.current().roots.size(), 1u);
    rig.commands.insert_files({dir.write("t.fold", one_triangle)});

    Model& merged = rig.current();
    ASSERT_EQ(merged.facelist.size(), 2u);
    ASSERT_EQ(merged.roots.size(), 2u);
    // Each sheet has a single facet, so two different facets here mean one root per sheet. Two
    // roots on the same sheet would leave the set with one entry.
    std::set<const Face*> rooted;
    for (const Edge* r : merged.roots) rooted.insert(r->face);
    EXPECT_EQ(rooted.size(), 2u);
    EXPECT_TRUE(check_consistency(merged));
    test::expect_all_pointers_owned(merged);
}

TEST(DropFiles, OtherKindsAreSkippedWithoutAWordAndTheRestLoadAsOpen) {
    PLM_REQUIRE_FIXTURES();
    TempFolder dir;
    FileRig rig;
    const std::string a = fixture("cube-cp.fold"), b = fixture("diagonal-cp.fold");
    const std::size_t na = vertices_in(a), nb = vertices_in(b);
    const std::string txt = dir.write("p.txt", "1 2 3\n");
    const std::string bad = dir.write("bad.fold", "{");

    // The broken file stands between the two good ones, so B must still merge into A after a
    // failure in the middle. The text file comes first and must neither open a box nor count as
    // the first model.
    rig.commands.on_drop_files({txt, a, bad, b});

    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text.rfind("bad.fold is cut short", 0), 0u) << rig.ui.boxes[0].text;
    // No model before: A, then a copy of A with B merged in.
    EXPECT_EQ(counts(rig.ws), (std::vector<std::size_t>{na, na + nb}));
    EXPECT_EQ(rig.ws.file_name, b);
    EXPECT_EQ(rig.ws.open_dir, folder_of(b));
}

// DXF drawings go through the same table: Open makes one the current model,
// Insert merges it, Add Reference takes its corners, and an empty drawing is
// refused with the reader's words.
TEST(DxfFiles, OpenInsertAndAddReference) {
    TempFolder dir;
    // The drawing comes from the source tree and not from the fixtures folder, so this test runs
    // without PLM_REQUIRE_FIXTURES.
    const std::string drawing = std::string(PLM_SOURCE_DIR) + "/tests/files/dxf/waterbomb_lines_r12.dxf";
    const std::string upper = dir / "WATERBOMB.DXF";
    fs::copy_file(drawing, upper);
    // A drawing with nothing but its end marker: well formed, yet without any line to build from.
    const std::string empty = dir.write("empty.dxf", "  0\nEOF\n");
    FileRig rig;
    Model& m = rig.add(*test::flat_square_with_diagonal());
    const std::size_t nm = m.vertlist.size(), fm = m.facelist.size();

    ASSERT_TRUE(rig.commands.load_file(upper, false));
    const std::size_t nd = rig.current().vertlist.size();
    EXPECT_EQ(rig.current().facelist.size(), 8u);
    EXPECT_EQ(counts(rig.ws), (std::vector<std::size_t>{nm, nm, nd}));

    // The same drawing goes in a second time at the same place, and vertices and facets double
    // exactly, so nothing is welded between the two sheets. The history is then M, its copy, the
    // drawing, a copy of it and the merged model, with index 4 current.
    rig.commands.insert_files({drawing});
    EXPECT_EQ(rig.current().vertlist.size(), 2 * nd);
    EXPECT_EQ(rig.current().facelist.size(), 16u);
    EXPECT_EQ(rig.current().roots.size(), 2u);
    EXPECT_TRUE(check_consistency(rig.current()));

    for (int i = 0; i < 4; ++i) rig.ws.undo();  // Insert took two snapshots, Open one
    ASSERT_EQ(&rig.current(), &m);
    // Undo moves back without removing entries, so the size is taken here, and Add Reference is
    // expected to add exactly one entry to it.
    const std::size_t history = rig.ws.polyhedra.size();
    ASSERT_TRUE(rig.commands.append_points_file(drawing));
    // The corners arrive as reference vertices, as many as the mesh vertices that opening the
    // drawing gave, and the facets stay as they were.
    EXPECT_EQ(rig.current().refvertlist.size(), m.refvertlist.size() + nd);
    EXPECT_EQ(rig.current().facelist.size(), fm);
    EXPECT_EQ(rig.ws.polyhedra.size(), history + 1);
    EXPECT_TRUE(rig.ui.boxes.empty());

    EXPECT_FALSE(rig.commands.load_file(empty, false));
    EXPECT_FALSE(rig.commands.append_points_file(empty));
    ASSERT_EQ(rig.ui.boxes.size(), 2u);
    // The first box puts a colon between the file name and the reader's reason. The second, from
    // Add Reference, goes on after the name with a sentence, so the two are checked with different
    // separators.
    EXPECT_EQ(rig.ui.boxes[0].text.rfind(file_name_of(empty) + ": ", 0), 0u) << rig.ui.boxes[0].text;
    EXPECT_EQ(rig.ui.boxes[1].text.rfind(file_name_of(empty) + " ", 0), 0u) << rig.ui.boxes[1].text;
}

// Two triangles on one edge, written with a vertex line per corner: the weld
// question comes first, and its answer decides whether they share the edge.
TEST(ObjFiles, WeldQuestionBeforeAFileWithCoincidentVertices) {
    TempFolder dir;
    const std::string twins = dir.write("twins.obj",
                                        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                        "f 1 2 3\nf 4 5 6\n");
    // Here the faces already share their vertices by index, so there is nothing to ask even though
    // the prepared answer says to weld. The capitals in the ending must not matter.
    const std::string plain = dir.write("plain.OBJ", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n");
    struct Case {
        std::string path;
        WeldOptions answer;
        bool asked;
        std::size_t vertices;
    };
    const std::vector<Case> cases{
        {twins, {false, 7}, true, 6},
        {twins, {true, 7}, true, 4},
        {plain, {true, 7}, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.answer.weld ? " welded" : ""));
        FileRig rig;
        // This only prepares the answer. Whether it was asked for is seen from the list of
        // questions.
        rig.ui.weld = c.answer;
        ASSERT_TRUE(rig.commands.load_file(c.path, false));
        EXPECT_EQ(rig.ui.questions, c.asked ? std::vector<std::string>{"weld"} : std::vector<std::string>{});
        EXPECT_EQ(rig.current().vertlist.size(), c.vertices);
        EXPECT_TRUE(check_consistency(rig.current()));
    }
}

// Add Reference through the program's own point readers.
TEST(AddReference, PointListsAndObjVertices) {
    TempFolder dir;
    struct Case {
        std::string path;
        std::size_t added;  // 0: refused
    };
    // The first list separates its numbers by blanks, commas and semicolons in turn and has a
    // comment line to skip, so four lines give 3 points. An OBJ file gives its vertices, and one
    // with faces alone is refused.
    const std::vector<Case> cases{
        {dir.write("pts.xyz", "0 0 1\n1,2,3\n# a comment\n4;5;6\n"), 3},
        {dir.write("pts.TXT", "7 8 9\n"), 1},
        {dir.write("mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), 3},
        {dir.write("empty.xyz", ""), 0},
        {dir.write("faces.obj", "f 1 2 3\n"), 0},
        {dir.write("pts.csv", "1 2 3\n"), 0},  // no reader takes this ending
        {dir.write("pts", "1 2 3\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileRig rig;
        Model& m = rig.add(*test::flat_square_with_diagonal());
        const std::size_t refs = m.refvertlist.size();
        EXPECT_EQ(rig.commands.append_points_file(c.path), c.added > 0);
        if (c.added) {
            EXPECT_TRUE(rig.ui.boxes.empty());
            ASSERT_EQ(rig.ws.polyhedra.size(), 2u);
            EXPECT_EQ(rig.current().refvertlist.size(), refs + c.added);
            // Reference vertices are numbered on from the mesh vertices, starting at 0: with 4
            // mesh vertices and 3 reference vertices the last id would be 6.
            EXPECT_EQ(rig.current().refvertlist.back().id,
                      static_cast<int>(rig.current().vertlist.size() + rig.current().refvertlist.size()) - 1);
        } else {
            // A refusal leaves one box and no trace in the history, so M is current again.
            ASSERT_EQ(rig.ui.boxes.size(), 1u);
            EXPECT_EQ(rig.ui.boxes[0].text.rfind(file_name_of(c.path), 0), 0u) << rig.ui.boxes[0].text;
            EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
            EXPECT_EQ(&rig.current(), &m);
        }
        EXPECT_EQ(m.refvertlist.size(), refs);
    }
}

// The box, the console and the status line say the same words; what a
// loaded file lacked goes to the status line.
TEST(LoadFile, ReasonsAndNotesOfTheReader) {
    // Static variables can be used in the readers below without being captured, and a lambda
    // without captures converts to a plain function pointer.
    static std::string reason, note;
    reason = "Vertex index exceeded the range.";
    note = "edge data not loaded: edges_foldAngle (partly)";
    static const FileFormat table[] = {
        {.extension = "bad", .name = "BAD", .model = true,
         .read = [](Model&, const std::string&, const WeldOptions&) {
             LoadResult r;
             // The reader both prints its reason and returns it. The console is checked for the
             // printed words, the box and the status line for the returned ones.
             message("%s\n", reason.c_str());
             r.reason = reason;
             return r;
         }},
        {.extension = "part", .name = "PART", .model = true,
         .read = [](Model& m, const std::string&, const WeldOptions&) {
             test::MessageCapture quiet;
             m.copy_from(*test::flat_square_with_diagonal());
             LoadResult r;
             r.ok = true;
             // The same loss is reported both as a note and in edge_data_not_loaded. The status
             // line is compared as a whole further down, so it must show the note once and not
             // repeat the other list.
             r.notes.push_back(note);
             r.edge_data_not_loaded.push_back("edges_foldAngle (partly)");
             return r;
         }},
    };
    TempFolder dir;
    FileRig rig;
    // A second command object over the same workspace and user interface, with the table above in
    // place of the usual one, so the extensions bad and part are known to it alone.
    FileCommands commands(rig.ws, rig.ui, table);
    const std::string bad = dir.write("x.bad", "");
    EXPECT_FALSE(commands.load_file(bad, false));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "x.bad: " + reason + "\nFolder: " + dir.path().string());
    EXPECT_NE(rig.console.text().find(reason), std::string::npos);
    ASSERT_EQ(rig.ui.statuses.size(), 1u);
    EXPECT_NE(rig.ui.statuses[0].find(reason), std::string::npos);
    // The box has a second line for the folder, but the status line has room for one line only, so
    // no line break may reach it.
    EXPECT_EQ(rig.ui.statuses[0].find('\n'), std::string::npos);

    EXPECT_TRUE(commands.load_file(dir.write("y.part", ""), false));
    ASSERT_EQ(rig.ui.statuses.size(), 2u);
    EXPECT_EQ(rig.ui.statuses[1], "y.part: " + note);
    // Notes of a file that loaded are no failure, so the number of boxes stays at the one from
    // x.bad.
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
}

TEST(LoadFile, TheFoldReadersWordsReachTheBoxAndTheStatusLine) {
    TempFolder dir;
    FileRig rig;
    // The face names vertices 7 and 1, but the file has only vertex 0.
    const std::string bad = dir.write("bad.fold", R"({"vertices_coords":[[0,0,0]],"faces_vertices":[[0,7,1]]})");
    std::string reason;
    {
        // The file is read directly to learn the reason, so the test does not depend on its exact
        // wording. The capture ends with this block, before load_file prints what the rig's
        // console has to receive.
        test::MessageCapture quiet;
        Model scratch;
        reason = load_fold(scratch, bad).reason;
    }
    // An empty reason would be found in any text and make the searches below pass without showing
    // anything.
    ASSERT_FALSE(reason.empty());
    EXPECT_FALSE(rig.commands.load_file(bad, false));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text, "bad.fold: " + reason + "\nFolder: " + dir.path().string());
    EXPECT_NE(rig.console.text().find(reason), std::string::npos);

    // The fourth vertex is in no facet, so the second edge is not in the
    // mesh: the crease types are left out, and the status line says so.
    const std::string partial = dir.write(
        "edges.fold", R"({"frame_unit":"mm","vertices_coords":[[0,0,0],[1,0,0],[0,1,0],[5,5,0]],)"
                      R"("faces_vertices":[[0,1,2]],"edges_vertices":[[0,1],[0,3]],"edges_assignment":["M","V"]})");
    EXPECT_TRUE(rig.commands.load_file(partial, false));
    ASSERT_FALSE(rig.ui.statuses.empty());
    // The failed load before this one may have written a status as well, so the newest entry is
    // the one to look at.
    const std::string& status = rig.ui.statuses.back();
    EXPECT_EQ(status.rfind("edges.fold: ", 0), 0u) << status;
    EXPECT_NE(status.find("edge data not loaded: "), std::string::npos) << status;
    EXPECT_NE(status.find("edges_assignment"), std::string::npos) << status;
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
}

TEST(LoadFile, WeldQuestionOnlyForFilesWithCoincidentVertices) {
    // Remembers the options handed to the reader, which shows whether the answer to the question
    // arrived there or the defaults did.
    static WeldOptions seen;
    static bool coincident = false;
    static const FileFormat table[] = {
        {.extension = "obj", .name = "OBJ", .model = true,
         .read = [](Model& m, const std::string&, const WeldOptions& w) {
             seen = w;
             test::MessageCapture quiet;
             m.copy_from(*test::flat_square_with_diagonal());
             LoadResult r;
             r.ok = true;
             return r;
         },
         .has_coincident_vertices = [](const std::string&) { return coincident; }},
    };
    TempFolder dir;
    FileRig rig;
    FileCommands commands(rig.ws, rig.ui, table);
    const std::string lower = dir.write("a.obj", ""), upper = dir.write("B.OBJ", "");

    // Nothing coincides yet, so no question is asked and the reader must get the defaults: no
    // welding, 7 digits.
    EXPECT_TRUE(commands.load_file(lower, false));
    EXPECT_TRUE(rig.ui.questions.empty());
    EXPECT_FALSE(seen.weld);
    EXPECT_EQ(seen.digits, 7);

    coincident = true;
    // 12 differs from the default of 7, so finding it in the reader proves that the digits of the
    // answer were passed on, not only the choice to weld.
    rig.ui.weld = {true, 12};
    EXPECT_TRUE(commands.load_file(upper, false));
    EXPECT_EQ(rig.ui.questions, (std::vector<std::string>{"weld"}));
    EXPECT_TRUE(seen.weld);
    EXPECT_EQ(seen.digits, 12);
}

// ---- Add Reference ----

LoadResult add_points(Model& m, const std::string& path, int n) {
    for (int i = 0; i < n; ++i) m.refvertlist.emplace_back(vector3dT<double>{double(i), 0, 0}, vector3dT<double>{});
    LoadResult r;
    r.ok = true;
    return r;
}

// The three entries cover a reader that gives points, a reader that succeeds with none, and a
// format marked for points that has no read_points function, which must be refused before any call
// through it.
const FileFormat point_table[] = {
    {.extension = "xyz", .name = "point", .points = true,
     .read_points = [](Model& m, const std::string& p) { return add_points(m, p, 3); }},
    {.extension = "none", .name = "point", .points = true,
     .read_points = [](Model& m, const std::string& p) { return add_points(m, p, 0); }},
    {.extension = "dxf", .name = "DXF", .points = true},
};

TEST(AddReference, PointsGoIntoACopyOfTheModelAndAreNumbered) {
    TempFolder dir;
    FileRig rig;
    FileCommands commands(rig.ws, rig.ui, point_table);
    Model& m = rig.add(*test::flat_square_with_diagonal());
    const std::size_t refs = m.refvertlist.size();
    // The file is empty because the table's reader supplies its 3 points without opening it. The
    // capital ending must still find the xyz entry.
    rig.ui.files.push_back({dir.write("pts.XYZ", "")});
    rig.ws.file_name = "model.fold";

    commands.on_add_reference();

    EXPECT_EQ(rig.ui.dialogs[0]->kind, FileDialogKind::add_reference);
    EXPECT_TRUE(rig.ui.boxes.empty());
    ASSERT_EQ(rig.ws.polyhedra.size(), 2u);
    EXPECT_EQ(m.refvertlist.size(), refs);
    EXPECT_EQ(rig.current().refvertlist.size(), refs + 3);
    // Ids of mesh and reference vertices go into one set. If its size equals the sum of both
    // lists, no id is used twice, and the smallest must be 0.
    std::set<int> ids;
    for (const Vert& v : rig.current().vertlist) ids.insert(v.id);
    for (const Vert& v : rig.current().refvertlist) ids.insert(v.id);
    EXPECT_EQ(ids.size(), rig.current().vertlist.size() + rig.current().refvertlist.size());
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(rig.ws.file_name, "model.fold");  // the title keeps naming the model
    EXPECT_EQ(rig.ws.open_dir, dir.path().string());
}

TEST(AddReference, FilesThatGiveNoPointFailAndDropTheCopy) {
    TempFolder dir;
    struct Case {
        std::string path;
        const char* first;  // the box's first line
    };
    // The v1.2/pts case guards the search for the extension: taken from the whole path, the last
    // dot would give 2/pts as an ending, while the file has none.
    const std::vector<Case> cases{
        {dir.write("empty.none", ""), "empty.none holds no points."},
        {dir.write("pts", ""), "pts holds no points that can be read."},          // no extension
        {dir.write("pts.csv", ""), "pts.csv holds no points that can be read."},  // an ending no reader takes
        {dir.write("v1.2/pts", ""), "pts holds no points that can be read."},     // a dot in the folder only
        {dir.write("pts.dxf", ""), "pts.dxf: DXF points cannot be read yet."},
        {dir / "missing.xyz", "missing.xyz does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileRig rig;
        FileCommands commands(rig.ws, rig.ui, point_table);
        Model& m = rig.add(*test::flat_square_with_diagonal());
        m.option[ConstraintOptions::planar] = true;
        // Brings the workspace's switches in line with the model before the call, so the
        // comparison after it shows whether dropping the copy left them matching.
        rig.ws.load_constraints();
        EXPECT_FALSE(commands.append_points_file(c.path));
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].caption, "Load Error");
        EXPECT_EQ(rig.ui.boxes[0].text, std::string(c.first) + "\nFolder: " + folder_of(c.path));
        EXPECT_EQ(rig.ws.polyhedra.size(), 1u);
        EXPECT_EQ(&rig.current(), &m);
        // Going back to M must leave the workspace and the model with the same switches, and the
        // planar one must still be on.
        EXPECT_EQ(rig.ws.constraint, m.option);
        EXPECT_TRUE(m.option[ConstraintOptions::planar]);
    }
}

TEST(AddReference, NeedsAModel) {
    TempFolder dir;
    FileRig rig;
    FileCommands commands(rig.ws, rig.ui, point_table);
    // The ending has a reader that would give 3 points, so the refusal can only come from the
    // empty history. No model may be created to hold the points.
    EXPECT_FALSE(commands.append_points_file(dir.write("pts.xyz", "")));
    EXPECT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_TRUE(rig.ws.polyhedra.empty());
}

}  // namespace
