// Every FOLD file in the shared fixtures, written by other programs: each
// loads into a consistent model or is refused with a message saying why.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/fold_reader.h"
#include "files/fold_writer.h"
#include "model/consistency.h"
#include "model/model.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/fold_files.h"
#include "tests/support/model_checks.h"

using namespace plm;

namespace {

using plm::test::count_type;
using plm::test::finite;

namespace fs = std::filesystem;
using plm::Model;

// A row marked refused is loaded only to check its message and that the model stays empty; the
// other tests that load this table pass over it. A row marked loads goes through all of them.
enum class Outcome { loads, refused };

struct Fixture {
    // Name inside fold_dir(), extension included. fixture_name builds the test name from the part
    // before the first dot, so two rows must still differ there after other characters have become
    // underscores.
    const char* file;
    Outcome outcome;
    const char* message;  // for a refusal: the line that says why
    const char* why;
};

// The file's name in test names and messages, not the record's bytes.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.file; }

// A new file in the fixture folder needs a row here, and a row whose file is gone must go too, or
// EveryFileIsInTheTable fails. Messages are matched as substrings, so a refused row may hold just
// the telling part of a longer line.
const std::vector<Fixture> fixtures = {
    {"001_traditional_Sailboat.fold", Outcome::loads, "", "2D crease pattern, quads, no unit"},
    {"004_traditional_Crane.fold", Outcome::loads, "", "2D, quads, F edges"},
    {"13-horns-123-vertices.fold", Outcome::loads, "", "3D, large coordinates, float fold angles"},
    {"BoxPleatInOutWave.fold", Outcome::loads, "", "2601 vertices, quads only, unit \"unit\""},
    {"bird-base-3d-cp.fold", Outcome::loads, "", "file_frames ignored"},
    {"bird-base-3d.fold", Outcome::loads, "", "partly folded 3D form"},
    {"blintz-frames.fold", Outcome::loads, "", "32 file_frames ignored"},
    {"box.fold", Outcome::loads, "", "3D folded box"},
    {"crane-cp-bmvfcj.fold", Outcome::loads, "", "letters C, J, U become unassigned"},
    {"crane-cp.fold", Outcome::loads, "", "pentagons are triangulated"},
    {"crane.fold", Outcome::loads, "", "base frame loads, file_frames ignored"},
    {"cube-cp.fold", Outcome::loads, "", "cube net, integer fold angles skipped"},
    {"cube-folded.fold", Outcome::loads, "", "closed cube in 3D"},
    {"diagonal-cp.fold", Outcome::loads, "", "unknown keys ignored"},
    {"diagonal-cp_50.fold", Outcome::loads, "", "folded diagonal"},
    {"diagonal-folded.fold", Outcome::loads, "", "flat-folded state"},
    {"disjoint-cps.fold", Outcome::loads, "", "two parts, no B edges"},
    {"fan-cp.fold", Outcome::loads, "", "fan with F edges"},
    {"invalid-mismatch-length.fold", Outcome::loads, "",
     "edge arrays longer than edges_vertices: the extra entries are not read"},
    {"invalid-mismatch-references.fold", Outcome::refused, "Vertex index exceeded the range.\n",
     "a face names vertex 4 of 4"},
    {"kraft-bird-base.fold", Outcome::loads, "", "hexagons"},
    {"maze-8x8.fold", Outcome::loads, "", "octagons, 1783 vertices"},
    {"miura-ori.fold", Outcome::loads, "", "Miura-ori crease pattern"},
    {"moosers-train.fold", Outcome::loads, "", "463 vertices, 3D"},
    {"nested-frames.fold", Outcome::loads, "", "frame_parent chains ignored"},
    {"one_vertex.fold", Outcome::refused, "The file has no faces (\"faces_vertices\").", "no faces_vertices"},
    {"pleats-angle-3d.fold", Outcome::loads, "", "3D pleats"},
    {"resch-tess.fold", Outcome::loads, "", "many derived keys ignored"},
    {"simple.fold", Outcome::loads, "", "faceOrders ignored"},
    {"simpleVertexFold Series_0to100by10.fold", Outcome::refused,
     "The file has no vertices (\"vertices_coords\") of its own; its frames (\"file_frames\") are not read.",
     "geometry only inside file_frames"},
    {"simpleVertex_-50.fold", Outcome::loads, "", "unit \"unit\""},
    {"simpleVertex_0.fold", Outcome::loads, "", "flat"},
    {"simpleVertex_100.fold", Outcome::loads, "", "flat-folded"},
    {"simpleVertex_50.fold", Outcome::loads, "", "half folded"},
    {"square-twist.fold", Outcome::loads, "", "unknown key edges_foldAngles ignored"},
    {"squaretwist.fold", Outcome::loads, "", "square twist"},
    {"wavy-miura-no-faces.fold", Outcome::refused, "it holds only a line drawing of edges",
     "edges only: no faces are built from edges"},
};

// Has no trailing slash, so callers add their own separator. Each test that uses the path runs
// PLM_REQUIRE_FIXTURES first.
std::string fold_dir() { return plm::test::fixtures_dir() + "/fold"; }

// Parses the file without going through load_fold, so that the model can be held against the raw
// data. The parser throws on text that is not JSON, hence its use on files that are expected to
// load.
nlohmann::json read_json(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

// The number of edges with a given letter in the file.
size_t count_assignment(const nlohmann::json& j, const char* letter) {
    size_t n = 0;
    const auto it = j.find("edges_assignment");
    if (it == j.end()) return 0;
    // Letters past the end of edges_vertices belong to no edge and are not counted, which is what
    // makes invalid-mismatch-length.fold come out right. Without edges_vertices the limit is 0 and
    // so is the count.
    const size_t edges = j.contains("edges_vertices") ? j["edges_vertices"].size() : 0;
    for (size_t k = 0; k < it->size() && k < edges; ++k) n += (*it)[k] == letter;
    return n;
}

// Comparing two sets reports a mismatch in either direction, and the order in which the directory
// is walked, which the standard leaves open, does not matter.
TEST(FoldFixtures, EveryFileIsInTheTable) {
    PLM_REQUIRE_FIXTURES();
    std::set<std::string> listed;
    for (const Fixture& f : fixtures) listed.insert(f.file);
    std::set<std::string> present;
    // Only regular files directly in the folder count; a subfolder is neither entered nor expected
    // in the table.
    for (const auto& entry : fs::directory_iterator(fold_dir()))
        if (entry.is_regular_file()) present.insert(entry.path().filename().string());
    EXPECT_EQ(present, listed);
}

// Holds no state of its own: each TEST_P below runs once per row of the table and builds its own
// models.
class FoldFixture : public testing::TestWithParam<Fixture> {};

TEST_P(FoldFixture, LoadsOrIsRefusedWithAReason) {
    PLM_REQUIRE_FIXTURES();
    const Fixture& f = GetParam();
    SCOPED_TRACE(f.why);
    const std::string path = fold_dir() + "/" + f.file;
    Model m;
    // The capture has to end before any ASSERT can leave the test, because GoogleTest allows one
    // stdout capture at a time and the next test starts another.
    testing::internal::CaptureStdout();
    const plm::LoadResult r = load_fold(m, path);
    const std::string out = testing::internal::GetCapturedStdout();

    if (f.outcome == Outcome::refused) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(out.find(f.message), std::string::npos) << out;
        // The reason an error box would show is what the console said.
        std::string line = f.message;
        // A newline at the end of a table message makes the console search demand that the line
        // ends there. The reason carries no such newline, so "Vertex index exceeded the range.\n"
        // is looked up in it without the last character.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        EXPECT_NE(r.reason.find(line), std::string::npos) << r.reason;
        // The model started empty, so anything found in one of the four lists would be left over
        // from a read that was given up halfway.
        EXPECT_TRUE(m.vertlist.empty() && m.refvertlist.empty() && m.edgelist.empty() && m.facelist.empty());
        return;
    }

    // Stops here on failure, since the checks below would otherwise compare a model that was never
    // filled.
    ASSERT_TRUE(r.ok) << out;
    EXPECT_EQ(out.find("edge data not loaded"), std::string::npos) << out;
    EXPECT_TRUE(r.edge_data_not_loaded.empty());
    EXPECT_TRUE(check_consistency(m));
    const nlohmann::json j = read_json(path);
    // A vertex that no facet uses is kept in refvertlist instead of vertlist, so only the sum of
    // the two matches the file.
    EXPECT_EQ(m.vertlist.size() + m.refvertlist.size(), j["vertices_coords"].size());
    EXPECT_EQ(m.unit, j.value("frame_unit", std::string()));
    for (const plm::Face& face : m.facelist) {
        ASSERT_NE(face.edge, nullptr);
        // Three steps along next lead back to the start in a triangle; in a quad they would end
        // one side short.
        EXPECT_EQ(face.edge->next->next->next, face.edge) << "not a triangle";
        EXPECT_TRUE(finite(face.normal));
    }
    for (const plm::Vert& v : m.vertlist) {
        EXPECT_TRUE(finite(v.pos));
        EXPECT_TRUE(finite(v.normal));
    }
    for (const plm::Edge& e : m.edgelist) {
        EXPECT_TRUE(std::isfinite(e.fold_angle));
        EXPECT_EQ(e.rest_length, e.length);
    }
    // Mountains and valleys come through one for one; the triangulation adds
    // only flat edges.
    EXPECT_EQ(count_type(m, plm::edge_mountain), count_assignment(j, "M"));
    // A border edge comes out unassigned whatever its letter, so the counts agree only while a
    // fixture has no M or V on its outline. count_type counts an edge once, not once per
    // half-edge.
    EXPECT_EQ(count_type(m, plm::edge_valley), count_assignment(j, "V"));
}

// What this program writes of each file other programs accept: in both
// modes a well-formed FOLD document whose fold angles are those of the
// written triangles, and which reads back into the same vertices.
TEST_P(FoldFixture, WrittenFileIsWellFormedAndReadsBack) {
    PLM_REQUIRE_FIXTURES();
    const Fixture& f = GetParam();
    if (f.outcome == Outcome::refused) return;
    SCOPED_TRACE(f.why);
    Model m;
    testing::internal::CaptureStdout();
    // The result is kept in a variable and asserted two lines down, after the capture has been
    // closed.
    const bool loaded = load_fold(m, fold_dir() + "/" + f.file).ok;
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);

    // Both modes are written from the same loaded model: true gives the triangles as they are,
    // false merges them into planar facets.
    for (const bool write_tri : {true, false}) {
        SCOPED_TRACE(write_tri ? "triangles" : "planar facets");
        const std::string text = plm::test::saved_fold_text(m, write_tri);
        const nlohmann::json j = nlohmann::json::parse(text);
        plm::test::expect_well_formed_fold(j, m.refvertlist.size());

        if (write_tri) {
            // Each crease between two triangles: the written angle is the one
            // their corners give.
            std::map<std::pair<size_t, size_t>, size_t> third;  // directed side -> opposite corner
            // Triangle (0,1,2) is entered as (0,1) to 2, (1,2) to 0 and (2,0) to 1. Neighbours
            // wound alike run along their shared side in opposite directions, so looking up (p,q)
            // and (q,p) finds one triangle each. This needs three corners per face, hence the
            // write_tri condition.
            for (const auto& t : j["faces_vertices"])
                for (size_t k = 0; k < 3; ++k) third[{t[k], t[(k + 1) % 3]}] = t[(k + 2) % 3];
            const auto& xyz = j["vertices_coords"];
            auto at = [&](size_t i) {
                return plm::vector3dT<double>{xyz[i][0].get<double>(), xyz[i][1].get<double>(), xyz[i][2].get<double>()};
            };
            // The index i runs through edges_vertices, edges_assignment and edges_foldAngle
            // together, so the three written lists must be parallel.
            for (size_t i = 0; i < j["edges_vertices"].size(); ++i) {
                const std::string a = j["edges_assignment"][i];
                if (a == "B" || a == "F") continue;
                const size_t p = j["edges_vertices"][i][0], q = j["edges_vertices"][i][1];
                const auto left = third.find({p, q}), right = third.find({q, p});
                // With a triangle on one side only there is no angle between two planes to
                // compare.
                if (left == third.end() || right == third.end()) continue;
                const double truth = plm::test::fold_dihedral_degrees(at(p), at(q), at(left->second), at(right->second));
                // Corners that give no finite angle leave nothing to hold the written value
                // against.
                if (!std::isfinite(truth)) continue;
                const double written = j["edges_foldAngle"][i].get<double>();
                // The remainder removes whole turns, so 180 and -180 count as the same fold: their
                // difference of 360 becomes 0. Likewise 179.9999999 against -179.9999999 differs
                // by 359.9999998, which becomes -0.0000002 and is within the tolerance.
                EXPECT_NEAR(std::remainder(written - truth, 360.0), 0.0, 1e-6) << "edge " << p << "-" << q;
            }
        }

        Model back;
        const plm::test::LoadedFold r = plm::test::load_fold_captured(back, text);
        ASSERT_TRUE(r.result.ok) << r.console;
        EXPECT_TRUE(check_consistency(back));
        // Compared with the first model, not with the file, and in both modes: merging facets on
        // the way out must not lose a vertex or a crease.
        EXPECT_EQ(back.vertlist.size(), m.vertlist.size());
        EXPECT_EQ(back.refvertlist.size(), m.refvertlist.size());
        EXPECT_EQ(count_type(back, plm::edge_mountain), count_type(m, plm::edge_mountain));
        EXPECT_EQ(count_type(back, plm::edge_valley), count_type(m, plm::edge_valley));
    }
}

// A face as a cycle of vertex indices, started at its smallest index.
std::vector<size_t> canonical_face(const nlohmann::json& f) {
    std::vector<size_t> face = f.get<std::vector<size_t>>();
    // Rotation keeps the winding: [3,1,2] becomes [1,2,3], while the reversed face [2,1,3] becomes
    // [1,3,2] and still counts as different.
    std::rotate(face.begin(), std::min_element(face.begin(), face.end()), face.end());
    return face;
}

// A multiset ignores the order of the faces but keeps repeats, so a face listed twice has to be
// written twice.
std::multiset<std::vector<size_t>> faces_of(const nlohmann::json& j) {
    std::multiset<std::vector<size_t>> out;
    for (const auto& f : j["faces_vertices"]) out.insert(canonical_face(f));
    return out;
}

// A save with facets merged writes the file's own faces: the lines the file
// drew stay, and only the diagonals the load added are merged away.
TEST_P(FoldFixture, MergedSaveWritesTheFilesOwnFaces) {
    PLM_REQUIRE_FIXTURES();
    const Fixture& f = GetParam();
    if (f.outcome == Outcome::refused) return;
    const nlohmann::json file = read_json(fold_dir() + "/" + f.file);
    Model m;
    testing::internal::CaptureStdout();
    const bool loaded = load_fold(m, fold_dir() + "/" + f.file).ok;
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    // Faces are compared by bare vertex index, so this also requires the save to number the
    // vertices as the file did.
    const nlohmann::json written = nlohmann::json::parse(fold_text(m, false));
    const auto want = faces_of(file), got = faces_of(written);
    size_t missing = 0, added = 0;
    // Comparing counts instead of mere presence catches a repeated face that was written once.
    // Such a face adds to the sum for each of its copies, so the sum says that something is
    // missing, not exactly how many.
    for (const auto& face : want) missing += got.count(face) < want.count(face);
    for (const auto& face : got) added += want.count(face) < got.count(face);
    EXPECT_EQ(missing, 0u) << "faces of the file not written";
    EXPECT_EQ(added, 0u) << "faces written that the file does not have";
}

// The format's reference library (node's "fold" package, installed by
// scripts/install-deps.sh) reads what this program writes of every fixture,
// in both modes, and finds nothing amiss.
TEST(FoldFixtures, ReferenceLibraryAcceptsEveryWrittenFile) {
    PLM_REQUIRE_FIXTURES();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("plm_fold_reference_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string names;
    for (const Fixture& f : fixtures) {
        if (f.outcome == Outcome::refused) continue;
        Model m;
        testing::internal::CaptureStdout();
        const bool loaded = load_fold(m, fold_dir() + "/" + f.file).ok;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << f.file;
        for (const bool write_tri : {true, false}) {
            const fs::path out = folder / (std::string(write_tri ? "tri-" : "merged-") + f.file);
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before node reads it.
            std::ofstream(out, std::ios::binary) << fold_text(m, write_tri);
            names += " '" + out.string() + "'";
        }
    }
    const std::string script = std::string(PLM_SOURCE_DIR) + "/tests/files/fold_reference_check.js";
    // Node does not search npm's global folder by itself, so that folder is put in NODE_PATH. The
    // ${NODE_PATH:+...} part appends an existing value with its colon only when there is one.
    const std::string command = "NODE_PATH=\"$(npm root -g 2>/dev/null)${NODE_PATH:+:$NODE_PATH}\" node '" + script +
                                "'" + names + " 2>&1";
    std::string said;
    // If popen fails this value stays, and since it does not decode as a normal exit the test ends
    // in the skip below.
    int status = -1;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) said.append(buf, n);
        status = ::pclose(pipe);
    }
    // Removed before the verdict, so the folder goes whether the test is skipped, passes or fails.
    fs::remove_all(folder);
    // 127 is the shell's code for a command it cannot find; 3 is treated as the script's sign that
    // the package is missing.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 127)
        GTEST_SKIP() << "node or its \"fold\" package is not installed: " << said;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Standard error was joined to the output, so even a warning with exit code 0 fails the test
    // and is shown.
    EXPECT_EQ(said, "");
}

// A file is read into a model with the target's condition switches, and a
// polygon whose new diagonal lies folded past a right angle is flipped on the
// way. No internal check may fail meanwhile: other facets are still polygons
// then, and no condition row may be built over them. A folded model written
// as polygons and read back is where such flips happen.
TEST_P(FoldFixture, ReadBackAsPolygonsWithConditionSwitchesOnWithoutFailedChecks) {
    PLM_REQUIRE_FIXTURES();
    const Fixture& f = GetParam();
    if (f.outcome == Outcome::refused) return;
    Model first;
    testing::internal::CaptureStdout();
    const bool loaded = load_fold(first, fold_dir() + "/" + f.file).ok;
    // Writing and reading back both happen inside the one capture, so the assertion on loaded has
    // to wait until it has ended.
    const std::string polygons = fold_text(first, false);
    Model m;
    // The switches must be on before the load, because the flips in question happen while it runs.
    for (int k : {ConstraintOptions::bending, ConstraintOptions::gravity, ConstraintOptions::second_order})
        m.option[k] = true;
    const plm::LoadResult r = load_fold_text(m, polygons);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    if (first.facelist.empty()) return;
    ASSERT_TRUE(r.ok) << out;
    EXPECT_TRUE(check_consistency(m));
    for (const plm::Face& face : m.facelist) {
        EXPECT_EQ(face.edge->next->next->next, face.edge) << "not a triangle";
        EXPECT_TRUE(finite(face.normal));
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter name.
// "simpleVertex_-50.fold" becomes simpleVertex__50, distinct from simpleVertex_50. The cast is
// needed because isalnum is undefined for negative char values.
std::string fixture_name(const testing::TestParamInfo<Fixture>& info) {
    std::string name;
    for (const char* c = info.param.file; *c && *c != '.'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Gives names such as All/FoldFixture.LoadsOrIsRefusedWithAReason/box, which can be used in a test
// filter.
INSTANTIATE_TEST_SUITE_P(All, FoldFixture, testing::ValuesIn(fixtures), fixture_name);

}  // namespace
