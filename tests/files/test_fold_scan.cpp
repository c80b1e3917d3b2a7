// The scanned FOLD load against the document one: every file, plain or odd,
// loads to the same result either way (result, console, model, saved text),
// and a plain file actually takes the scan.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "files/file_bytes.h"
#include "files/fold_reader.h"
#include "files/fold_scan.h"
#include "files/fold_writer.h"
#include "model/model.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/message_capture.h"

using namespace plm;
using namespace std::string_view_literals;

namespace {

// Everything one load leaves behind, copied out of the model so that two loads can be compared
// field by field after their models are gone.
struct Loaded {
    LoadResult result;
    std::string console;
    // The order is fixed: three coordinates for each vertex in vertlist, then for each in
    // refvertlist, then four values per edge. A position in the list means the same quantity in
    // both loads only while the vertex and edge counts agree.
    std::vector<double> numbers;  // positions, then edge values, bit for bit
    std::vector<int> types;       // edge types and rigid flags
    // Both stay empty when the load fails, so two failed loads compare equal here and have to be
    // told apart by the other fields.
    std::string tri_text, planar_text;
    bool scanned = false;
};

// Loads the text into a fresh model by the given reading and flattens the outcome. Vertices and
// edges are copied even after a failed load, so whatever a failure leaves in the model must match
// between the two readings as well.
Loaded load(const std::string& text, FoldTextReading how) {
    Loaded out;
    Model m;
    {
        // The capture lives only inside these braces: the console text holds what the load said
        // and nothing from the fold_text calls further down.
        test::MessageCapture console;
        // The scan counter is shared by all loads, so only its change across this one call tells
        // which way was taken. It has to stand still when the scan gives a text up, as the rows
        // marked Path::document demand.
        const uint64_t scans = fold_text_scans();
        out.result = load_fold_text(m, text, how);
        out.scanned = fold_text_scans() != scans;
        out.console = console.text();
    }
    for (const auto* verts : {&m.vertlist, &m.refvertlist})
        for (const Vert& v : *verts)
            for (int k = 0; k < 3; ++k) out.numbers.push_back(v.pos[k]);
    for (const Edge& e : m.edgelist) {
        out.numbers.insert(out.numbers.end(), {e.fold_angle, e.target_fold_angle, e.rest_length, e.force_density});
        out.types.insert(out.types.end(), {e.type, e.rigid ? 1 : 0});
    }
    // The saved text is a second check on the model: it also shows differences in faces and in
    // kept file data that the copied numbers and types do not cover.
    if (out.result.ok) {
        out.tri_text = fold_text(m, true);
        out.planar_text = fold_text(m, false);
    }
    return out;
}

// Loads `text` both ways and expects the same in every respect; returns
// whether the default way took the scan, and the saved texts when `saved`.
bool expect_same_both_ways(const std::string& text, const std::string& name,
                           std::vector<std::string>* saved = nullptr) {
    SCOPED_TRACE(name);
    const Loaded doc = load(text, FoldTextReading::document);
    const Loaded fast = load(text, FoldTextReading::scan_when_plain);
    // If the document reading used the scan too, the comparisons below would set the scan against
    // itself and prove nothing.
    EXPECT_FALSE(doc.scanned);
    EXPECT_EQ(fast.result.ok, doc.result.ok);
    EXPECT_EQ(fast.result.reason, doc.result.reason);
    EXPECT_EQ(fast.result.notes, doc.result.notes);
    EXPECT_EQ(fast.result.edge_data_not_loaded, doc.result.edge_data_not_loaded);
    EXPECT_EQ(fast.console, doc.console);
    EXPECT_EQ(fast.types, doc.types);
    // Bit for bit: -0 and 0 differ here, and so do two neighbouring doubles.
    EXPECT_EQ(fast.numbers.size(), doc.numbers.size());
    // A size mismatch has already been reported by now, and comparing anyway would read past the
    // end of the shorter list. Empty lists are left out because their data pointer may be null,
    // which memcmp does not allow even for zero bytes.
    if (fast.numbers.size() == doc.numbers.size() && !fast.numbers.empty()) {
        EXPECT_EQ(std::memcmp(fast.numbers.data(), doc.numbers.data(), fast.numbers.size() * sizeof(double)), 0);
    }
    EXPECT_EQ(fast.tri_text, doc.tri_text);
    EXPECT_EQ(fast.planar_text, doc.planar_text);
    // The caller's list is only written after a successful load; otherwise it keeps what it held.
    if (saved && doc.result.ok) *saved = {doc.tri_text, doc.planar_text};
    return fast.scanned;
}

// The program's own files, saved either way, all take the scan.
TEST(FoldScan, EveryFixtureLoadsTheSameScannedAsParsedAndItsSavedFilesAreScanned) {
    PLM_REQUIRE_FIXTURES();
    size_t files = 0, scanned = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::fixtures_dir() + "/fold")) {
        std::string text;
        // A read failure ends the whole test here, since the remaining counts would mean nothing
        // with a file left out.
        ASSERT_TRUE(read_file_bytes(entry.path().string(), text));
        ++files;
        const std::string name = entry.path().filename().string();
        // A new list for each file, so a fixture that fails to load adds no saved texts and cannot
        // pass on those of the file before it.
        std::vector<std::string> saved;
        // The bool counts as 0 or 1, which makes this the number of fixtures that took the scan.
        // The saved texts are checked one by one below and do not enter the ratio.
        scanned += expect_same_both_ways(text, name, &saved);
        for (const std::string& own : saved) EXPECT_TRUE(expect_same_both_ways(own, name + " saved"));
    }
    // Without this an empty folder would pass, as the ratio below would compare 0 with 0.
    EXPECT_GT(files, 0u);
    // The corpus is other programs' plain output: the scan takes nearly all.
    EXPECT_GE(scanned * 10, files * 8) << scanned << " of " << files << " scanned";
}

// The way a text is expected to take under scan_when_plain. With either, the way is left open, but
// both readings must still give the same result.
enum class Path { scan, document, either };

struct OddFile {
    const char* name;
    // A view carries its own length, so rows written with the sv suffix keep their NUL bytes. A
    // row without the suffix is measured up to its first NUL and would be cut short there.
    std::string_view text;
    Path path;
};

// GoogleTest finds this by the argument's type and prints the row's name instead of the bytes of
// the struct.
void PrintTo(const OddFile& f, std::ostream* os) { *os << f.name; }

// A triangle pair with a valley, built on by the cases below.
#define PLAIN_VERTS R"("vertices_coords":[[0,0],[1,0],[1,1],[0,1]])"
// The two triangles share the diagonal from 0 to 2. These pieces carry no braces or joining commas
// of their own, so each row can put them in any order or break the text between them.
#define PLAIN_FACES R"("faces_vertices":[[0,1,2],[0,2,3]])"
// Assignments pair with edges by position: the fifth edge, [0,2], is the diagonal and gets the V.
// Rows that add per-edge value lists give five entries to match.
#define PLAIN_EDGES                                              \
    R"("edges_vertices":[[0,1],[1,2],[2,3],[3,0],[0,2]],)"       \
    R"("edges_assignment":["B","B","B","B","V"])"

// Path::scan says only how a text is read, not that it loads: a face index of 4 with four vertices
// is still scanned. Several rows sit on either side of a limit. As a coordinate,
// 12345678901234567890 fits an unsigned 64-bit integer and is scanned, while 99999999999999999999
// does not and goes to the document. A face index of 4294967296 is one past 32 bits and is
// refused, yet an edge end of 9999999999999999999 is scanned, because edge ends are held in 64
// bits.
const OddFile odd_files[] = {
    {"plain", "{" PLAIN_VERTS "," PLAIN_FACES "," PLAIN_EDGES "}", Path::scan},
    {"spaces and line ends", "\r\n{ \t" PLAIN_VERTS " ,\n" PLAIN_FACES "\r\n,\t" PLAIN_EDGES " }\n\n", Path::scan},
    {"other keys of every kind",
     R"({"file_spec":1.1,"file_creator":"caf\u00e9 \u00fcber","frame_unit":"mm","file_frames":[{"a":{"b":[1,{}]}}],)"
     R"("kst:constraints_stitch":[[0,2]],"kst:constraints_equalLength":[[0,1,2]],"vertices_kst:grounded":[true,false],)" PLAIN_VERTS
     "," PLAIN_FACES "," PLAIN_EDGES "}",
     Path::scan},
    {"the program's per-edge values",
     "{" PLAIN_VERTS "," PLAIN_FACES "," PLAIN_EDGES
     R"(,"edges_foldAngle":[0,0.0,-0,180,-90.5],"edges_kst:force":[1.5,2,null,"x",true],)"
     R"("edges_kst:targetFoldAngle":[10,-20.25,null,1e2,false],"edges_kst:restLength":[1,-1,0.5,2E0,"2"],)"
     R"("edges_kst:rigid":[true,false,1,null,true]})",
     Path::scan},
    {"exponent numbers and signed zeros",
     R"({"vertices_coords":[[0e0,-0,-0.0],[1E+0,0.0,1e-3],[1.0e0,10E-1,-2.5e-308],[-0e5,1,0.30000000000000004]],)" PLAIN_FACES
     "," PLAIN_EDGES "}",
     Path::scan},
    {"integers beyond a double's digits",
     R"({"vertices_coords":[[0,0,12345678901234567890],[1,0,-9223372036854775808],[1,1,9007199254740993],[0,1]],)" PLAIN_FACES
     "}",
     Path::scan},
    {"face with a repeated corner", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,1,2,0,2,3]]})", Path::scan},
    {"face of one corner", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,1,2],[3]]})", Path::scan},
    {"face index out of range", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,1,2],[0,2,4]]})", Path::scan},
    {"no faces at all", "{" PLAIN_VERTS R"(,"faces_vertices":[]})", Path::scan},
    {"empty vertex", R"({"vertices_coords":[[],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::scan},
    {"edge index out of range", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"edges_vertices":[[0,1],[1,9999999999999999999]]})",
     Path::scan},
    {"edge that is no side", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"edges_vertices":[[0,1],[1,3]],"edges_foldAngle":[1.0]})",
     Path::scan},
    {"no edges_vertices", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"edges_assignment":["V"]})", Path::scan},
    {"only a line drawing", "{" PLAIN_VERTS "," PLAIN_EDGES "}", Path::scan},
    {"empty object", "{}", Path::scan},
    {"unit that is no text", R"({"frame_unit":5,)" PLAIN_VERTS "," PLAIN_FACES "}", Path::scan},

    {"float index", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,1.0,2]]})", Path::document},
    {"exponent index", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,1e0,2]]})", Path::document},
    {"negative index", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,-1,2]]})", Path::document},
    {"minus zero index", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,-0,2]]})", Path::document},
    {"index beyond 32 bits", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,1,4294967296]]})", Path::document},
    {"index beyond 64 bits", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"edges_vertices":[[0,18446744073709551616]]})",
     Path::document},
    {"string coordinate", R"({"vertices_coords":[[0,0],["1",0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::document},
    {"four coordinates", R"({"vertices_coords":[[0,0,0,"w"],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::document},
    {"vertex that is no list", R"({"vertices_coords":[[0,0],5,[1,1]],"faces_vertices":[[0,1,2]]})", Path::document},
    {"face that is an object", "{" PLAIN_VERTS R"(,"faces_vertices":[[0,1,2],{"a":0,"b":1}]})", Path::document},
    {"faces null", "{" PLAIN_VERTS R"(,"faces_vertices":null})", Path::document},
    {"nested object for the edges", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"edges_vertices":{"a":[0,1]}})", Path::document},
    {"edge of three ends", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"edges_vertices":[[0,1],[1,2,3]]})", Path::document},
    {"assignment that is no string", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"edges_vertices":[[0,2]],"edges_assignment":[null]})",
     Path::document},
    {"escaped assignment", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"edges_vertices":[[0,2]],"edges_assignment":["\u0056"]})",
     Path::document},
    {"nested list among the values", "{" PLAIN_VERTS "," PLAIN_FACES "," PLAIN_EDGES R"(,"edges_foldAngle":[[1.0]]})",
     Path::document},
    {"duplicate key", "{" PLAIN_VERTS "," PLAIN_FACES R"(,"vertices_coords":[[0,0],[2,0],[2,2],[0,2]]})", Path::document},
    {"duplicate other key", R"({"file_spec":1,"file_spec":2,)" PLAIN_VERTS "," PLAIN_FACES "}", Path::document},
    {"escaped key", R"({"vertices\u005fcoords":[[0,0],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::document},
    {"UTF-8 signature", "\xEF\xBB\xBF{" PLAIN_VERTS "," PLAIN_FACES "}", Path::document},
    {"UTF-16 text", "\xFF\xFE{\0}\0"sv, Path::document},
    {"leading zero", R"({"vertices_coords":[[0,01],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::document},
    {"point without digits", R"({"vertices_coords":[[0,1.],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::document},
    {"number too large", R"({"vertices_coords":[[0,1e400],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::document},
    {"integer too large", R"({"vertices_coords":[[0,99999999999999999999],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})",
     Path::document},
    {"integer too small", R"({"vertices_coords":[[0,-9223372036854775809],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})",
     Path::document},
    {"number that underflows", R"({"vertices_coords":[[0,1e-400],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::either},
    {"subnormal number", R"({"vertices_coords":[[0,4e-320],[1,0],[1,1]],"faces_vertices":[[0,1,2]]})", Path::either},
    {"truncated", "{" PLAIN_VERTS "," PLAIN_FACES ",\"edges_vertices\":[[0,1],[1,", Path::document},
    {"truncated in another key", R"({"file_title":"abc)", Path::document},
    {"unbalanced other key", R"({"file_frames":[1,2},)" PLAIN_VERTS "," PLAIN_FACES "}", Path::document},
    {"NUL after another key's value", "{\"file_title\":\"a\"\0\1[[0]]," PLAIN_VERTS "," PLAIN_FACES "}"sv, Path::document},
    {"NUL inside another key's string", "{\"file_title\":\"a\0\"," PLAIN_VERTS "," PLAIN_FACES "}"sv, Path::document},
    {"NUL after the object", "{" PLAIN_VERTS "," PLAIN_FACES "}\0"sv, Path::document},
    {"backslash at the end", "{\"file_title\":\"abc\\", Path::document},
    {"text after the object", "{" PLAIN_VERTS "," PLAIN_FACES "} x", Path::document},
    {"two objects", "{" PLAIN_VERTS "," PLAIN_FACES "}{}", Path::document},
    {"a list, not an object", "[1,2]", Path::document},
    {"nothing", "", Path::document},
    {"null", "null", Path::document},
    {"trailing comma", "{" PLAIN_VERTS "," PLAIN_FACES ",}", Path::document},
};

class OddFiles : public ::testing::TestWithParam<OddFile> {};

// The way is checked in both directions: a plain text that falls back to the document fails, and
// so does an odd text that the scan accepts.
TEST_P(OddFiles, LoadTheSameScannedAsParsedAndTakeTheScanOnlyWhenPlain) {
    const OddFile& f = GetParam();
    // The string is built from the view's length, so NUL bytes inside or at the end of a row reach
    // the loader.
    const bool scanned = expect_same_both_ways(std::string(f.text), f.name);
    if (f.path != Path::either) {
        EXPECT_EQ(scanned, f.path == Path::scan);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OddFiles, ::testing::ValuesIn(odd_files),
                         [](const ::testing::TestParamInfo<OddFile>& info) {
                             // GoogleTest takes only letters, digits and underscores in test
                             // names, and each name once. Every other character becomes an
                             // underscore, so "no faces at all" turns into no_faces_at_all, and
                             // two rows must not differ in punctuation alone.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// What the scan takes from a plain text, against the numbers written in it.
TEST(FoldScan, PlainTextGoesIntoFlatListsAndTheRestIntoADocument) {
    ScannedFold s;
    // The lists are only worth looking at after a successful scan, so a failure stops the test
    // here.
    ASSERT_TRUE(scan_fold_text(R"({"file_spec":1.1,"vertices_coords":[[0.1,-0],[1,2,3e-1]],)"
                               R"("faces_vertices":[[0,1,1],[1,0]],"edges_vertices":[[1,0]],)"
                               R"("edges_assignment":["M","kst:SupplementV","x"],"edges_kst:rigid":[true,2.5]})",
                               s));
    const FoldArrays& a = s.arrays;
    // A vertex takes three places whatever the file gives: [0.1,-0] is filled up with a zero to
    // 0.1, 0, 0. Comparing doubles with == treats -0 and 0 as equal, so the sign is not checked
    // here.
    EXPECT_EQ(a.coords, (std::vector<double>{0.1, 0, 0, 1, 2, 0.3}));
    // The corners of all faces run on in one list, and the repeated corner of [0,1,1] is still
    // there at this stage.
    EXPECT_EQ(a.corners, (std::vector<uint32_t>{0, 1, 1, 1, 0}));
    // One entry more than there are faces: face i covers the corners from entry i up to entry i +
    // 1, here 0 to 3 and 3 to 5.
    EXPECT_EQ(a.face_starts, (std::vector<size_t>{0, 3, 5}));
    // This counts edges, not single ends: the one pair [1,0] gives 1, and its ends stay in the
    // order written.
    EXPECT_EQ(a.edges.end_count, 1u);
    EXPECT_EQ(a.edges.ends[0], (std::array<uint64_t, 2>{1, 0}));
    // Three codes beside a single edge: the scan does not match the list lengths against each
    // other. The unknown "x" becomes unassigned and does not make the scan give up.
    EXPECT_EQ(a.edges.codes,
              (std::vector<unsigned char>{edge_mountain, edge_supp_valley, edge_unassigned}));
    // The text has one per-edge value list, edges_kst:rigid, and it lands in slot 4; slot 0 stays
    // marked as absent.
    EXPECT_TRUE(a.edges.have_values[4]);
    // Each value keeps its kind next to it, so true and 2.5 can stand in the same list and still
    // be told apart.
    EXPECT_EQ(a.edges.values[4].kind, (std::vector<unsigned char>{FoldValues::yes, FoldValues::real}));
    EXPECT_FALSE(a.edges.have_values[0]);
    // Only keys the scan has no list for go into the document; the vertex, face and edge keys must
    // not turn up there a second time.
    EXPECT_EQ(s.rest, nlohmann::json::parse(R"({"file_spec":1.1})"));
}

// The reader takes the scan when reading a plain file from disk too, and
// the file's bytes come in whole.
TEST(FoldScan, PlainFileOnDiskIsScanned) {
    // The process id keeps test processes running at the same time from writing to each other's
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("plm_fold_scan_" + std::to_string(::getpid()) + ".fold")).string();
    const std::string text = "{" PLAIN_VERTS "," PLAIN_FACES "," PLAIN_EDGES "}";
    ASSERT_TRUE(write_file_bytes(path, text));
    std::string back;
    EXPECT_EQ(read_whole_file(path, back), FileRead::ok);
    EXPECT_EQ(back, text);
    Model m;
    const uint64_t scans = fold_text_scans();
    // Declared outside the braces so that the result outlives the message capture.
    LoadResult r;
    {
        test::MessageCapture quiet;
        r = load_fold(m, path);
    }
    // The file goes before the checks below, and the cannot_open check at the end depends on it
    // being gone.
    std::filesystem::remove(path);
    EXPECT_TRUE(r.ok) << r.reason;
    // Exactly one more: a single load from disk counts as a single scan.
    EXPECT_EQ(fold_text_scans(), scans + 1);
    EXPECT_EQ(m.vertlist.size(), 4u);
    EXPECT_EQ(read_whole_file(path, back), FileRead::cannot_open);
    // A folder does exist but has no bytes to read, so it is reported apart from a missing file.
    EXPECT_EQ(read_whole_file(std::filesystem::temp_directory_path().string(), back), FileRead::cannot_read);
}

}  // namespace
