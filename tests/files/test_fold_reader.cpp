// Reading FOLD text: what is taken from each key, and what each malformed
// input gives (result, console line, and a model left as it was on refusal).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/constants.h"
#include "files/fold_reader.h"
#include "model/consistency.h"
#include "model/constraints/constraint_set.h"
#include "model/model.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/fold_files.h"
#include "tests/support/model_checks.h"

using namespace plm;

namespace {

using plm::test::count_type;
using plm::test::load_fold_captured;
using plm::test::LoadedFold;

using json = nlohmann::json;
using plm::Edge;
using plm::Model;
using plm::Vert;

using plm::pi;

// The base document of most tests here: corners 0 to 3 run counterclockwise, and both faces share
// the side 0-2. Edges 0 to 3 are the border and edge 4 is the diagonal, so edits at index 4 of an
// edge list are about the crease. Reordering the edges would change what those edits mean.
const char* const square_text =
    R"({"file_spec":1.1,"vertices_coords":[[0,0],[1,0],[1,1],[0,1]],)"
    R"("faces_vertices":[[0,1,2],[0,2,3]],"edges_vertices":[[0,1],[1,2],[2,3],[3,0],[0,2]],)"
    R"("edges_assignment":["B","B","B","B","V"]})";

// Each call parses afresh, so a test can edit its copy without touching another's. Numbers
// assigned from C++ ints are stored as signed, unlike parsed ones; the tests mostly dump the
// document to text again, which removes the difference.
json square() { return json::parse(square_text); }

// The half-edge between the vertices with file indices a and b (either way).
Edge* edge_between(Model& m, const Vert* a, const Vert* b) {
    // Picks the half-edge whose vert is b and whose pair has vert a; swapping the arguments gives
    // the other half of the same edge. The result points into the model's list and is null if no
    // edge joins the two.
    for (Edge& e : m.edgelist)
        if (e.vert == b && e.pair && e.pair->vert == a) return &e;
    return nullptr;
}

// Position equals file index only while each vertex is used by some facet, since unused ones go to
// refvertlist and would shift the rest. The pointers are good as long as the model keeps these
// vertices.
std::vector<Vert*> verts_in_file_order(Model& m) {
    std::vector<Vert*> v;
    for (Vert& x : m.vertlist) v.push_back(&x);
    return v;
}

// Both halves of an edge insert the same unordered pair, so an edge appears once. Halves without a
// facet on either side of the pair are passed over, which leaves out the border.
std::set<std::set<const Vert*>> interior_edges(Model& m) {
    std::set<std::set<const Vert*>> s;
    for (const Edge& e : m.edgelist)
        if (e.face && e.pair && e.pair->face) s.insert({e.vert, e.pair->vert});
    return s;
}

// ---- keys and values -----------------------------------------------------------------

TEST(FoldReader, SquareWithValleyDiagonal) {
    // The console is searched for "nit" so that both "Unit" and "unit" would be caught.
    Model m;
    const LoadedFold r = load_fold_captured(m, square_text);
    ASSERT_TRUE(r.result.ok) << r.console;
    // No unit, as FOLD allows: none is assumed, and nothing to say about it.
    EXPECT_EQ(r.console.find("nit"), std::string::npos) << r.console;
    EXPECT_TRUE(r.result.notes.empty());
    EXPECT_EQ(m.unit, "");
    EXPECT_EQ(m.vertlist.size(), 4u);
    // The file gives two coordinates per vertex; the third is filled in as 0.
    for (const Vert& v : m.vertlist) EXPECT_EQ(v.pos.z, 0.0);
    EXPECT_EQ(m.facelist.size(), 2u);
    // Five edges with two half-edges each: a border edge has its outer half in the list as well.
    EXPECT_EQ(m.edgelist.size(), 10u);
    const auto v = verts_in_file_order(m);
    Edge* diagonal = edge_between(m, v[0], v[2]);
    ASSERT_NE(diagonal, nullptr);
    EXPECT_EQ(diagonal->type, plm::edge_valley);
    EXPECT_EQ(diagonal->pair->type, plm::edge_valley);
    // Both halves carry the same sign. A fold target belongs to the edge and does not change with
    // the side it is seen from.
    EXPECT_EQ(diagonal->target_fold_angle, pi);
    EXPECT_EQ(diagonal->pair->target_fold_angle, pi);
    for (Edge& e : m.edgelist) {
        // The remaining eight half-edges are the border. Their letter "B" shows up as the boundary
        // flag, on the outer and inner half alike, while the type stays unassigned.
        if (&e == diagonal || &e == diagonal->pair) continue;
        EXPECT_EQ(e.type, plm::edge_unassigned);
        EXPECT_TRUE(e.boundary);
    }
    EXPECT_TRUE(check_consistency(m));
}

TEST(FoldReader, AssignmentsSetTypeAndTarget) {
    struct Case {
        const char* value;
        int type;
        double target;
    };
    // Mountains aim at -pi, valleys at +pi, anything else at 0. Letters are matched with their
    // case, so "v" and "kst:supplementm" are unknown and become unassigned without failing the
    // load. "B" is missing here because on the diagonal it cuts the sheet, which the next test
    // covers.
    const Case cases[] = {
        {"M", plm::edge_mountain, -pi},         {"V", plm::edge_valley, pi},
        {"kst:SupplementM", plm::edge_supp_mountain, -pi},
        {"kst:SupplementV", plm::edge_supp_valley, pi},
        {"F", plm::edge_flat, 0},               {"U", plm::edge_unassigned, 0},
        {"v", plm::edge_unassigned, 0},
        {"C", plm::edge_unassigned, 0},         {"kst:supplementm", plm::edge_unassigned, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        json j = square();
        j["edges_assignment"][4] = c.value;
        Model m;
        ASSERT_TRUE(load_fold_captured(m, j.dump()).result.ok);
        const auto v = verts_in_file_order(m);
        Edge* d = edge_between(m, v[0], v[2]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->type, c.type);
        EXPECT_EQ(d->pair->type, c.type);
        EXPECT_EQ(d->target_fold_angle, c.target);
        // Holds for each value in the table, the unknown ones included: an unrecognised letter
        // must not open a slit.
        EXPECT_FALSE(d->boundary);
    }
}

TEST(FoldReader, BorderEdgesAreBorderEdges) {
    // Whatever the file calls an edge on the border, it is one; and an edge
    // the file calls border that has a facet on both sides is a slit (here
    // the diagonal ends on the border at both ends, so the square falls
    // apart into its two triangles, which keep the file's four vertices:
    // both ends are pinched).
    for (const char* value : {"M", "V", "F", "kst:SupplementV", "U", "B"}) {
        SCOPED_TRACE(value);
        json j = square();
        // The four border edges get the value under test and the diagonal stays a mountain, so
        // there is one true crease to count.
        j["edges_assignment"] = {value, value, value, value, "M"};
        Model m;
        ASSERT_TRUE(load_fold_captured(m, j.dump()).result.ok);
        for (const Edge& e : m.edgelist) {
            if (!e.boundary) continue;
            EXPECT_EQ(e.type, plm::edge_unassigned);
            EXPECT_EQ(e.target_fold_angle, 0.0);
        }
        // With the value "M" the file holds five mountain letters, yet just the diagonal counts,
        // because the border ones are dropped.
        EXPECT_EQ(count_type(m, plm::edge_mountain), 1u);
    }
    json j = square();
    j["edges_assignment"][4] = "B";
    Model m;
    ASSERT_TRUE(load_fold_captured(m, j.dump()).result.ok);
    EXPECT_TRUE(check_consistency(m));
    EXPECT_EQ(m.vertlist.size(), 4u);
    // One outline and one root per part: the cut leaves two parts, although the vertex count alone
    // would not show it.
    EXPECT_EQ(m.perimloops.size(), 2u);
    EXPECT_EQ(m.roots.size(), 2u);
    for (const Edge& e : m.edgelist) EXPECT_TRUE(e.boundary);
}

TEST(FoldReader, EveryEdgeABorderOpensEverySlit) {
    // An n by n grid of squares split by diagonals, every edge marked "B":
    // each triangle comes apart from the others, one part and one outline
    // per triangle, and the vertices stay those of the file (pinched).
    const int n = 6;
    json j;
    // Numbers the corners row by row, seven to a row for n = 6, so id(2, 1) is 1 * 7 + 2 = 9. The
    // vertex loop below must push in this same order.
    auto id = [&](int i, int k) { return k * (n + 1) + i; };
    for (int k = 0; k <= n; ++k)
        for (int i = 0; i <= n; ++i) j["vertices_coords"].push_back({i, k});
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
            // The first square gives (0, 1, 8) and (0, 8, 7) for n = 6. Both run counterclockwise,
            // so the winding itself causes no cut and the slits come from the letters alone.
            j["faces_vertices"].push_back({id(i, k), id(i + 1, k), id(i + 1, k + 1)});
            j["faces_vertices"].push_back({id(i, k), id(i + 1, k + 1), id(i, k + 1)});
        }
    for (int k = 0; k <= n; ++k)
        for (int i = 0; i <= n; ++i) {
            // The limits on i and k leave out lines that would run past the last column or row.
            // For n = 6 this makes 42 horizontal, 42 vertical and 36 diagonal edges, 120 in all.
            if (i < n) j["edges_vertices"].push_back({id(i, k), id(i + 1, k)});
            if (k < n) j["edges_vertices"].push_back({id(i, k), id(i, k + 1)});
            if (i < n && k < n) j["edges_vertices"].push_back({id(i, k), id(i + 1, k + 1)});
        }
    j["edges_assignment"] = std::vector<std::string>(j["edges_vertices"].size(), "B");
    Model m;
    const LoadedFold r = load_fold_captured(m, j.dump());
    ASSERT_TRUE(r.result.ok) << r.result.reason;
    EXPECT_TRUE(check_consistency(m));
    // 2 * 6 * 6 = 72 triangles, and so 72 outlines and 72 roots below.
    const size_t triangles = 2 * n * n;
    EXPECT_EQ(m.facelist.size(), triangles);
    // Stays at 49, although a corner inside the grid is shared by six triangles that no longer
    // touch along any side.
    EXPECT_EQ(m.vertlist.size(), static_cast<size_t>((n + 1) * (n + 1)));
    EXPECT_EQ(m.perimloops.size(), triangles);
    EXPECT_EQ(m.roots.size(), triangles);
    for (const Edge& e : m.edgelist) EXPECT_TRUE(e.boundary);
}

TEST(FoldReader, OnlyFloatFoldAnglesCount) {
    // A flat diagonal stored as folded past a quarter turn is flipped at load;
    // the integer 180 is not read, so the diagonal stays.
    struct Case {
        // Kept as text because the spelling decides the JSON number type: "180.0" parses as a
        // float and "180" as an integer. The dump keeps the difference.
        const char* angle;
        bool flipped;
    };
    // The limit applies in both directions, so -100.5 flips as 180.0 does, while 45.0 is within a
    // right angle and stays.
    for (const Case& c : {Case{"180.0", true}, Case{"180", false}, Case{"-100.5", true}, Case{"45.0", false}}) {
        SCOPED_TRACE(c.angle);
        json j = square();
        // The diagonal is marked flat in place of the square's valley, since a flat line is what
        // the flip applies to.
        j["edges_assignment"][4] = "F";
        j["edges_foldAngle"] = json::parse(std::string("[0.0,0.0,0.0,0.0,") + c.angle + "]");
        Model m;
        ASSERT_TRUE(load_fold_captured(m, j.dump()).result.ok);
        const auto v = verts_in_file_order(m);
        const std::set<const Vert*> expected =
            c.flipped ? std::set<const Vert*>{v[1], v[3]} : std::set<const Vert*>{v[0], v[2]};
        // Two triangles share one side, so the set must hold exactly one pair: 1-3 after a flip,
        // 0-2 without.
        EXPECT_EQ(interior_edges(m), std::set<std::set<const Vert*>>{expected});
        EXPECT_TRUE(check_consistency(m));
    }
}

TEST(FoldReader, FoldAngleIsRecomputedValleyPositive) {
    Model m;
    // Corner 3 lies straight above the middle of the diagonal 0-2, so the second facet stands
    // upright on the first, a fold of pi/2. It rises on the side the first facet's normal points
    // to, which makes the angle positive. The text has no edge keys, so the angle can come from
    // the coordinates alone.
    const LoadedFold r = load_fold_captured(m, R"({"vertices_coords":[[0,0,0],[1,0,0],[1,1,0],[0.5,0.5,0.7071067811865476]],)"
                           R"("faces_vertices":[[0,1,2],[0,2,3]]})");
    ASSERT_TRUE(r.result.ok) << r.console;
    const auto v = verts_in_file_order(m);
    Edge* d = edge_between(m, v[0], v[2]);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->fold_angle, pi / 2, 1e-12);
    EXPECT_NEAR(d->pair->fold_angle, pi / 2, 1e-12);
}

TEST(FoldReader, ForcesBecomeDensitiesOverTheLength) {
    json j = square();
    j["edges_kst:force"] = {0.0, 0.0, 0.0, 0.0, 3.0};
    Model m;
    ASSERT_TRUE(load_fold_captured(m, j.dump()).result.ok);
    const auto v = verts_in_file_order(m);
    Edge* d = edge_between(m, v[0], v[2]);
    // The diagonal is sqrt(2) long, so a force of 3 becomes about 2.1213 per unit length.
    EXPECT_NEAR(d->force_density, 3.0 / std::sqrt(2.0), 1e-15);
    EXPECT_EQ(d->pair->force_density, d->force_density);

    j["edges_kst:force"] = {0, 0, 0, 0, 3};  // integers are skipped
    Model n;
    ASSERT_TRUE(load_fold_captured(n, j.dump()).result.ok);
    const auto w = verts_in_file_order(n);
    // The same value written as an integer leaves the density at 0, which shows that number type
    // matters for forces as it does for fold angles.
    EXPECT_EQ(edge_between(n, w[0], w[2])->force_density, 0.0);
}

TEST(FoldReader, UnitCoordinatesAndEncodings) {
    json j = square();
    j["frame_unit"] = "cm";
    // Rows of different lengths are mixed on purpose in one file: two, three and four coordinates.
    // The missing ones are 0, and a row is read without regard to its neighbours.
    j["vertices_coords"] = {{0, 0, 0, 9}, {1, 0}, {1, 1, 2.5}, {0, 1}};
    Model m;
    const LoadedFold r = load_fold_captured(m, j.dump());
    ASSERT_TRUE(r.result.ok) << r.console;
    EXPECT_EQ(m.unit, "cm");
    EXPECT_EQ(r.console.find("Unit not specified"), std::string::npos);
    const auto v = verts_in_file_order(m);
    EXPECT_EQ(v[0]->pos, (vector3dT<double>{0, 0, 0}));  // a fourth coordinate is ignored
    EXPECT_EQ(v[2]->pos, (vector3dT<double>{1, 1, 2.5}));

    // With a UTF-8 signature, and as UTF-16 with its signature.
    const std::string text = square().dump();
    Model a;
    EXPECT_TRUE(load_fold_captured(a, "\xEF\xBB\xBF" + text).result.ok);
    EXPECT_EQ(a.facelist.size(), 2u);
    // For plain ASCII text each character becomes two bytes: '{' is 7B 00 in little-endian order
    // and 00 7B in big-endian. This simple widening would not do for characters outside ASCII.
    for (bool little : {true, false}) {
        std::string utf16 = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : text) {
            utf16 += little ? c : '\0';
            utf16 += little ? '\0' : c;
        }
        Model b;
        EXPECT_TRUE(load_fold_captured(b, utf16).result.ok);
        EXPECT_EQ(b.facelist.size(), 2u);
    }
}

TEST(FoldReader, GroupsAndStitches) {
    json j = square();
    // Indices in the groups are positions in edges_vertices, whereas those in the stitches below
    // are vertex numbers.
    j["kst:constraints_equalLength"] = {{0, 1}, {2}};
    j["kst:constraints_equalFoldAngle"] = {{4, 0, 1.5}};
    // An empty list is accepted and leaves no group behind.
    j["kst:constraints_equalTension"] = json::array();
    // Of the four entries the first and last have two elements. The last, {3, 1.5}, joins vertices
    // 3 and 1, because the fraction is cut off.
    j["kst:constraints_stitch"] = {{0, 2}, {1}, {1, 3, 0}, {3, 1.5}};
    Model m;
    const LoadedFold r = load_fold_captured(m, j.dump());
    ASSERT_TRUE(r.result.ok) << r.console;
    const auto v = verts_in_file_order(m);
    ASSERT_EQ(m.equal_length_groups.size(), 1u);  // a group of one is dropped
    const auto& g = m.equal_length_groups.front().edges;
    ASSERT_EQ(g.size(), 2u);
    // The group keeps the file's order, and its members are the half-edges that edge_between finds
    // from the first to the second endpoint.
    EXPECT_EQ(g.front(), edge_between(m, v[0], v[1]));
    EXPECT_EQ(g.back(), edge_between(m, v[1], v[2]));
    ASSERT_EQ(m.equal_angle_groups.size(), 1u);
    EXPECT_EQ(m.equal_angle_groups.front().edges.size(), 3u);  // 1.5 read as 1
    EXPECT_TRUE(m.eqten_groups.empty());
    ASSERT_EQ(m.stitchlist.size(), 2u);  // entries without two elements are skipped
    EXPECT_EQ(m.stitchlist.front().vert0, v[0]);
    EXPECT_EQ(m.stitchlist.front().vert1, v[2]);
    EXPECT_EQ(m.stitchlist.back().vert1, v[1]);
    EXPECT_NE(r.console.find("stitch vertex index exceeded the range."), std::string::npos);
}

// The result says what the console said: a refusal's reason, or the notes
// and the dropped edge keys of a load that kept its mesh.
void expect_result_in_console_words(const LoadedFold& r) {
    // Run on each malformed case, so that the result a caller shows and the console text cannot
    // drift apart.
    const plm::LoadResult& res = r.result;
    if (!res.ok) {
        EXPECT_FALSE(res.reason.empty()) << r.console;
        size_t from = 0;
        // Takes the reason line by line. For "A\nB" it checks "A", moves to 2, checks "B" and
        // stops at 4; the min turns a failed search into the end of the text. Each line must be a
        // whole console line up to its newline.
        while (from <= res.reason.size()) {
            const size_t end = std::min(res.reason.find('\n', from), res.reason.size());
            const std::string line = res.reason.substr(from, end - from);
            EXPECT_NE(r.console.find(line + "\n"), std::string::npos) << line << "\n" << r.console;
            from = end + 1;
        }
        // A refusal has one reason and nothing else: notes and dropped keys describe a load that
        // went through.
        EXPECT_TRUE(res.notes.empty());
        EXPECT_TRUE(res.edge_data_not_loaded.empty());
        return;
    }
    EXPECT_TRUE(res.reason.empty());
    for (const std::string& note : res.notes) EXPECT_NE(r.console.find(note), std::string::npos) << note;
    std::string names;
    for (const std::string& key : res.edge_data_not_loaded) names += (names.empty() ? "" : ", ") + key;
    const bool dropped = r.console.find("edge data not loaded: ") != std::string::npos;
    // Tested in both directions: the console line appears exactly when the list has entries.
    EXPECT_EQ(!names.empty(), dropped) << r.console;
    if (dropped) {
        // The names must stand in the same order and be joined by a comma and a space, as in
        // "edges_vertices, edges_assignment".
        EXPECT_NE(r.console.find("edge data not loaded: " + names + "\n"), std::string::npos) << r.console;
    }
}

// ---- malformed input ---------------------------------------------------------------------

enum class Result { refused, mesh_only, loaded };

struct Malformed {
    const char* name;
    // A function and not a string, so that the document is built when the case runs.
    std::function<std::string()> text;
    // refused means not ok and the target model unchanged. mesh_only means ok with both facets but
    // no edge types at all. loaded means ok with both facets, with the details left to check.
    Result result;
    std::vector<const char*> lines;  // substrings the console must show
    // Runs after the common checks and only when the load is accepted; null when there is nothing
    // more to look at.
    std::function<void(Model&)> check = nullptr;
};

// The edit is captured by value, so the returned function stays usable after the argument is gone.
// Each call starts from a new square.
std::function<std::string()> edited(std::function<void(json&)> edit) {
    return [edit] {
        json j = square();
        edit(j);
        return j.dump();
    };
}
// Keeps just the pointer, so the text must live as long as the returned function; string literals
// do.
std::function<std::string()> raw(const char* text) {
    return [text] { return std::string(text); };
}

// Built on the first call and kept from then on, so the returned reference remains good.
const std::vector<Malformed>& malformed_cases() {
    static const std::vector<Malformed> cases = {
        {"syntax error", raw("{\"vertices_coords\": [[0,0]"), Result::refused, {"parse failed\n"}},
        {"number beyond a double", raw("{\"vertices_coords\": [[1e400,0]]}"), Result::refused,
         {"The file is not valid JSON: number overflow", "parse failed\n"}},
        {"empty text", raw(""), Result::refused, {"parse failed\n"}},
        {"null document", raw("null"), Result::refused, {"no FOLD data"}},
        {"root is an array", raw("[1, 2]"), Result::refused, {"The file holds a JSON array, not a FOLD object.\n"}},
        {"unit is a number", edited([](json& j) { j["frame_unit"] = 3; }), Result::loaded,
         {"The unit (\"frame_unit\") is number, not a text; it is left out.\n"},
         [](Model& m) { EXPECT_EQ(m.unit, ""); }},
        {"no vertices_coords", edited([](json& j) { j.erase("vertices_coords"); }), Result::refused,
         {"The file has no vertices (\"vertices_coords\").\n"}},
        {"no faces_vertices", edited([](json& j) { j.erase("faces_vertices"); }), Result::refused,
         {"The file has no faces (\"faces_vertices\"): it holds only a line drawing of edges"}},
        {"coordinate is a string", edited([](json& j) { j["vertices_coords"][1][0] = "1"; }),
         Result::refused, {"type must be number, but is string"}},
        {"coordinate is a boolean", edited([](json& j) { j["vertices_coords"][1][0] = true; }),
         Result::refused, {"type must be number, but is boolean"}},
        {"vertex is a number", edited([](json& j) { j["vertices_coords"][1] = 1; }), Result::refused,
         {"A vertex must be an array of coordinates."}},
        {"faces_vertices is null", edited([](json& j) { j["faces_vertices"] = nullptr; }),
         Result::refused, {"\"faces_vertices\" is null."}},
        {"faces_vertices is a number", edited([](json& j) { j["faces_vertices"] = 7; }),
         Result::refused, {"\"faces_vertices\" must be an array"}},
        {"face is a number", edited([](json& j) { j["faces_vertices"][1] = 0; }), Result::refused,
         {"A face must have at least two vertices.\n"}},
        {"face of one vertex", edited([](json& j) { j["faces_vertices"][1] = {0}; }), Result::refused,
         {"A face must have at least two vertices.\n"}},
        {"empty face", edited([](json& j) { j["faces_vertices"][1] = json::array(); }),
         Result::refused, {"A face must have at least two vertices.\n"}},
        {"face is an object", edited([](json& j) { j["faces_vertices"][1] = {{"a", 0}, {"b", 2}}; }),
         Result::refused, {"The file could not be read: "}},
        {"face index -1", edited([](json& j) { j["faces_vertices"][1][1] = -1; }), Result::refused,
         {"Vertex index formatting error.\n"}},
        {"face index 1.0", edited([](json& j) { j["faces_vertices"][1][1] = 1.0; }), Result::refused,
         {"Vertex index formatting error.\n"}},
        {"face index \"1\"", edited([](json& j) { j["faces_vertices"][1][1] = "1"; }), Result::refused,
         {"Vertex index formatting error.\n"}},
        {"face index 1e30", edited([](json& j) { j["faces_vertices"][1][1] = 1e30; }), Result::refused,
         {"Vertex index formatting error.\n"}},
        {"face index = vertex count", edited([](json& j) { j["faces_vertices"][1][1] = 4; }),
         Result::refused, {"Vertex index exceeded the range.\n"}},
        {"face index 2^64-1", edited([](json& j) { j["faces_vertices"][1][1] = UINT64_MAX; }),
         Result::refused, {"Vertex index exceeded the range.\n"}},
        {"no edges_vertices", edited([](json& j) { j.erase("edges_vertices"); }), Result::mesh_only,
         {"key 'edges_vertices' not found", "edge data not loaded: edges_assignment\n"}},
        {"edge of three vertices", edited([](json& j) { j["edges_vertices"][2] = {2, 3, 0}; }),
         Result::refused, {"edge must be defined by two endpoints.\n"}},
        {"edge index negative", edited([](json& j) { j["edges_vertices"][2] = {2, -3}; }),
         Result::refused, {"edge 2 names vertex -3; vertices are numbered from 0\n"}},
        {"edge index a float", edited([](json& j) { j["edges_vertices"][2] = {2.0, 3}; }),
         Result::refused, {"edge 2 names vertex 2.0; a vertex is named by its number, a whole number from 0\n"}},
        {"edge index beyond the vertices", edited([](json& j) { j["edges_vertices"][2] = {2, 9}; }),
         Result::mesh_only,
         {"edges vertices indices exceeded the range\n", "edge2 between 2 and 9Out of Range error: ",
          "edge data not loaded: edges_vertices, edges_assignment\n"}},
        {"edge index 2^64-1",
         edited([](json& j) { j["edges_vertices"][2] = {2, 18446744073709551615ull}; }),
         Result::mesh_only, {"edges vertices indices exceeded the range\n"}},
        {"pair that is no mesh edge", edited([](json& j) { j["edges_vertices"][2] = {1, 3}; }),
         Result::mesh_only,
         {"could not find the edge with given vertex indices\n", "edge2 between 1 and 3\n",
          "edge data not loaded: edges_vertices, edges_assignment\n"}},
        {"wrong value types are skipped",
         edited([](json& j) {
             // A value of the wrong type costs that entry alone: after 5 and null, the "M" at
             // index 4 is still read. The bad fold angle and force lists do not stop the load
             // either.
             j["edges_assignment"] = {"B", 5, nullptr, "B", "M"};
             j["edges_foldAngle"] = "x";
             j["edges_kst:force"] = {true, 1, "2"};
         }),
         Result::loaded, {},
         [](Model& m) { EXPECT_EQ(count_type(m, plm::edge_mountain), 1u); }},
        {"group index beyond the edges",
         edited([](json& j) {
             j["kst:constraints_equalTension"] = {{0, 1}};
             // The edges are numbered 0 to 4, so 5 is out of range. The group {0, 2} before it is
             // kept, while {2, 3} after it and the stitches are no longer read. That is why this
             // key is reported as "(partly)" and the stitch key in full.
             j["kst:constraints_equalLength"] = {{0, 2}, {1, 5}, {2, 3}};
             j["kst:constraints_stitch"] = {{0, 2}};
         }),
         Result::loaded,
         {"Out of Range error: ",
          "edge data not loaded: kst:constraints_equalLength (partly), kst:constraints_stitch\n"},
         [](Model& m) {
             // The crease letters and the tension group survive the failure, which undoes nothing
             // that was read before it.
             EXPECT_EQ(count_type(m, plm::edge_valley), 1u);
             EXPECT_EQ(m.eqten_groups.size(), 1u);
             EXPECT_EQ(m.equal_length_groups.size(), 1u);
             EXPECT_TRUE(m.stitchlist.empty());
         }},
        {"group index negative", edited([](json& j) { j["kst:constraints_equalFoldAngle"] = {{0, -1}}; }),
         Result::loaded, {"Out of Range error: "},
         [](Model& m) { EXPECT_TRUE(m.equal_angle_groups.empty()); }},
        {"group index a string", edited([](json& j) { j["kst:constraints_equalFoldAngle"] = {{0, "1"}}; }),
         Result::loaded, {"type must be number, but is string"},
         [](Model& m) { EXPECT_TRUE(m.equal_angle_groups.empty()); }},
        {"stitch index 1e30",
         edited([](json& j) { j["kst:constraints_stitch"] = {{0, 2}, {1, 1e30}, {3, 1}}; }),
         Result::loaded, {"stitch vertex index exceeded the range.", "Out of Range error: "},
         [](Model& m) { EXPECT_EQ(m.stitchlist.size(), 1u); }},
        {"stitch index negative", edited([](json& j) { j["kst:constraints_stitch"] = {{0, 2}, {-1, 1}}; }),
         Result::loaded, {"stitch vertex index exceeded the range.Out of Range error: "},
         [](Model& m) { EXPECT_EQ(m.stitchlist.size(), 1u); }},
        {"stitch index a string", edited([](json& j) { j["kst:constraints_stitch"] = json::parse(R"([["0", 2]])"); }),
         Result::loaded, {"type must be number, but is string"},
         [](Model& m) { EXPECT_TRUE(m.stitchlist.empty()); }},
        {"stitches not an array", edited([](json& j) { j["kst:constraints_stitch"] = 5; }),
         Result::loaded, {}, [](Model& m) { EXPECT_TRUE(m.stitchlist.empty()); }},
    };
    return cases;
}

TEST(FoldReader, MalformedInput) {
    for (const Malformed& c : malformed_cases()) {
        SCOPED_TRACE(c.name);
        // A loaded square that a refused file must leave as it is.
        Model m;
        // Refused cases read into this filled model, so leftovers or losses would show in its
        // counts; on an empty model a wrongly cleared list would go unnoticed.
        ASSERT_TRUE(load_fold_captured(m, square_text).result.ok);
        const size_t verts = m.vertlist.size(), edges = m.edgelist.size(), faces = m.facelist.size();

        Model fresh;
        // Accepted cases need an empty model instead, since a load adds to what is already there
        // and the facet count of 2 would not hold.
        Model& target = c.result == Result::refused ? m : fresh;
        const LoadedFold r = load_fold_captured(target, c.text());
        EXPECT_EQ(r.result.ok, c.result != Result::refused) << r.console;
        for (const char* line : c.lines) EXPECT_NE(r.console.find(line), std::string::npos) << line << "\n" << r.console;
        expect_result_in_console_words(r);

        if (c.result == Result::refused) {
            EXPECT_EQ(m.vertlist.size(), verts);
            EXPECT_EQ(m.edgelist.size(), edges);
            EXPECT_EQ(m.facelist.size(), faces);
            // The square uses all four corners, so an entry here could come only from the refused
            // file.
            EXPECT_TRUE(m.refvertlist.empty());
            EXPECT_TRUE(check_consistency(m));
            continue;
        }
        EXPECT_TRUE(check_consistency(target));
        EXPECT_EQ(target.facelist.size(), 2u);
        if (c.result == Result::mesh_only) {
            // Even the diagonal must be unassigned: one bad edge entry means none of the letters
            // are applied, including those of the good entries.
            for (const Edge& e : target.edgelist) EXPECT_EQ(e.type, plm::edge_unassigned);
        }
        if (c.check) c.check(target);
    }
}

// Here the fields are compared whole, where the malformed cases only look for parts of the console
// text.
TEST(FoldReader, ResultCarriesTheReasonAndWhatWasLeftOut) {
    struct Case {
        const char* name;
        std::function<std::string()> text;
        bool ok;
        std::string reason;
        std::vector<std::string> edge_data_not_loaded;
        // Left null where no particular note is required; it does not claim that there are none.
        const char* note = nullptr;  // one of the notes
    };
    const Case cases[] = {
        {"whole square", edited([](json& j) { j["frame_unit"] = "mm"; }), true, "", {}},
        {"unit missing", raw(square_text), true, "", {}},
        {"face index = vertex count", edited([](json& j) { j["faces_vertices"][1][1] = 4; }), false,
         "Vertex index exceeded the range.", {}},
        {"no faces_vertices", edited([](json& j) { j.erase("faces_vertices"); }), false,
         "The file has no faces (\"faces_vertices\"): it holds only a line drawing of edges, and a model is "
         "made of faces.",
         {}},
        {"null document", raw("null"), false, "The file holds no FOLD data.", {}},
        {"edge of three vertices", edited([](json& j) { j["edges_vertices"][2] = {2, 3, 0}; }), false,
         "edge must be defined by two endpoints.", {}},
        {"pair that is no mesh edge", edited([](json& j) { j["edges_vertices"][2] = {1, 3}; }), true, "",
         {"edges_vertices", "edges_assignment"}, "could not find the edge with given vertex indices"},
        {"group index beyond the edges",
         edited([](json& j) {
             j["kst:constraints_equalLength"] = {{0, 2}, {1, 5}};
             j["kst:constraints_stitch"] = {{0, 2}};
         }),
         true, "", {"kst:constraints_equalLength (partly)", "kst:constraints_stitch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        const LoadedFold r = load_fold_captured(m, c.text());
        EXPECT_EQ(r.result.ok, c.ok) << r.console;
        // The result's own conversion to bool has to agree with its ok field, since callers may
        // test either.
        EXPECT_EQ(static_cast<bool>(r.result), c.ok);
        EXPECT_EQ(r.result.reason, c.reason);
        EXPECT_EQ(r.result.edge_data_not_loaded, c.edge_data_not_loaded);
        if (c.note) {
            EXPECT_NE(std::find(r.result.notes.begin(), r.result.notes.end(), c.note), r.result.notes.end());
        }
    }
}

// Faces wound against each other are cut apart along their shared side, and
// the load says so, as the OBJ and DXF loads do.
TEST(FoldReader, FacesWoundAgainstTheirNeighboursAreNamed) {
    Model m;
    // The second face is reversed, so both triangles run along the shared side from 2 to 0 and
    // cannot be joined as neighbours there. Each is wound against the other, hence two faces but
    // one side in the note.
    const LoadedFold r = load_fold_captured(m, edited([](json& j) { j["faces_vertices"][1] = {0, 3, 2}; })());
    ASSERT_TRUE(r.result.ok) << r.console;
    const std::string said = "2 faces wound against their neighbours: the sheet is cut along 1 side";
    EXPECT_NE(std::find(r.result.notes.begin(), r.result.notes.end(), said), r.result.notes.end()) << r.console;
    // The same square with its usual winding must not carry the note, which shows that it depends
    // on the winding.
    Model plain;
    const LoadedFold alike = load_fold_captured(plain, square_text);
    ASSERT_TRUE(alike.result.ok);
    EXPECT_EQ(std::find(alike.result.notes.begin(), alike.result.notes.end(), said), alike.result.notes.end());
}

// Text that is no JSON: where, and whether the text just ends there (a file
// cut short) or holds something else; the console adds the verdict.
TEST(FoldReader, ParseErrorsSayWhereAndWhat) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Lines and columns count from 1. For text that ends early the column is one past its last
    // character: the first text has 26, so it says 27. For a wrong token it is the place of the
    // token: the 2 in "[1 2]" is the tenth character. Text of blanks alone counts as empty.
    const Case cases[] = {
        {"{\"vertices_coords\": [[0,0]",
         "The file is cut short: the text ends at line 1, column 27 with lists or objects still open."},
        {"{\"vertices_coords\": [[0,0.", "The file is cut short: the text ends inside a number at line 1, column 27."},
        {"{\"frame_unit\": \"m", "The file is cut short: the text ends inside a string at line 1, column 18."},
        {"{\"vertices_coords\": tr", "The file is cut short: the text ends inside a word at line 1, column 23."},
        {"", "The file is empty."},
        {" \n ", "The file is empty."},
        {"{\"a\": [1 2]}", "The file is not valid JSON: an unexpected number literal at line 1, column 10."},
        {"{\"a\": 1}}", "The file is not valid JSON: more text after the end of the data at line 1, column 9."},
        {"{\"a\":\n [1, @]}",
         "The file is not valid JSON: a word that is not true, false or null at line 2, column 6, near '1, @'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Model m;
        const LoadedFold r = load_fold_captured(m, c.text);
        EXPECT_FALSE(r.result.ok);
        // An exact match, so the "parse failed" verdict that the console adds must stay out of the
        // reason.
        EXPECT_EQ(r.result.reason, c.reason);
        EXPECT_NE(r.console.find("parse failed\n"), std::string::npos) << r.console;
    }
}

TEST(FoldReader, RefusalsSayWhatIsMissing) {
    // In the user's words: what the file lacks, never the JSON library's codes.
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    // The first two rows differ only in edges_vertices, which decides whether the reason speaks of
    // a line drawing. Likewise vertices found in file_frames alone give a longer reason than no
    // vertices at all.
    const Case cases[] = {
        {"edges but no faces", R"({"vertices_coords":[[0,0],[1,0]],"edges_vertices":[[0,1]]})",
         "The file has no faces (\"faces_vertices\"): it holds only a line drawing of edges, and a model is "
         "made of faces."},
        {"vertices only", R"({"vertices_coords":[[0,0],[1,0]]})", "The file has no faces (\"faces_vertices\")."},
        {"faces but no vertices", R"({"faces_vertices":[[0,1,2]]})", "The file has no vertices (\"vertices_coords\")."},
        {"geometry only in frames", R"({"file_frames":[{"vertices_coords":[[0,0]]}]})",
         "The file has no vertices (\"vertices_coords\") of its own; its frames (\"file_frames\") are not read."},
        {"a number", "42", "The file holds a JSON number, not a FOLD object."},
        {"a string", R"("faces")", "The file holds a JSON string, not a FOLD object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        const LoadedFold r = load_fold_captured(m, c.text);
        EXPECT_FALSE(r.result.ok);
        EXPECT_EQ(r.result.reason, c.reason);
        // The reason has to stand on the console as the end of a line, word for word.
        EXPECT_NE(r.console.find(std::string(c.reason) + "\n"), std::string::npos) << r.console;
        EXPECT_TRUE(m.vertlist.empty());
    }
}

TEST(FoldReader, StagesOnAParsedDocument) {
    Model m;
    // Set beforehand so that both ways of losing it can be seen: the body read overwriting it, or
    // the failed read leaving "cm" behind.
    m.unit = "in";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(read_fold_body(m, square()));
    json bad = square();
    // The square has vertices 0 to 3, so 7 is out of range and the second body read must fail.
    bad["faces_vertices"][0][0] = 7;
    EXPECT_FALSE(read_fold_body(m, bad));
    // This document has a unit but no geometry. The read fails as a whole, so the unit in it must
    // not be taken over.
    EXPECT_FALSE(read_fold_unit(m, json::parse("{\"frame_unit\":\"cm\"}")));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.unit, "in");  // the body keeps the unit; a failed read changes nothing
    // These are the counts of the first read alone: the two failed ones neither added to the model
    // nor cleared it.
    EXPECT_EQ(m.vertlist.size(), 4u);
    EXPECT_EQ(m.edgelist.size(), 10u);
    EXPECT_TRUE(check_consistency(m));
}

TEST(FoldReader, TextAndParsedDocumentGiveTheSameModel) {
    // A load from text takes the edge lists out of its document before the
    // mesh is built; a parsed document given to read_fold_unit is read as it
    // stands. Both must give the same model, slits and skipped values alike.
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
    };
    const Case cases[] = {
        {"creases", [](json&) {}},
        {"a slit", [](json& j) { j["edges_assignment"][4] = "B"; }},
        {"a value that is no string", [](json& j) { j["edges_assignment"][1] = 7; }},
        {"fewer assignments than edges", [](json& j) { j["edges_assignment"] = {"B", "M"}; }},
        {"an edge that is no pair", [](json& j) { j["edges_vertices"][4] = {0, 2, 1}; }},
        {"a pair that is no edge", [](json& j) { j["edges_vertices"][4] = {1, 3}; }},
    };
    // Flattens the model into numbers for one comparison. Edges are taken in list order with their
    // id, so the two ways of reading must agree on order and numbering too, not just on the set of
    // edges.
    auto summary = [](Model& m) {
        std::vector<double> out = {double(m.vertlist.size()), double(m.perimloops.size())};
        for (const Edge& e : m.edgelist)
            for (double x : {double(e.type), e.target_fold_angle, double(e.boundary), double(e.id)})
                out.push_back(x);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json j = square();
        // The edit is made once, and both ways of reading then start from a dump of the same
        // document.
        c.edit(j);
        Model from_text, from_document;
        const LoadedFold r = load_fold_captured(from_text, j.dump());
        testing::internal::CaptureStdout();
        const plm::LoadResult d = read_fold_unit(from_document, json::parse(j.dump()));  // indices unsigned, as parsed
        const std::string console = testing::internal::GetCapturedStdout();
        // Some edits lead to a refusal, such as the edge with three endpoints. Then both must
        // refuse, and the summaries compare two empty models.
        ASSERT_EQ(r.result.ok, d.ok) << d.reason << console;
        EXPECT_EQ(r.result.notes, d.notes);
        EXPECT_EQ(r.result.edge_data_not_loaded, d.edge_data_not_loaded);
        EXPECT_EQ(summary(from_text), summary(from_document));
    }
}

TEST(FoldReader, UnreadablePath) {
    Model m;
    // A path that does not exist and a path that is a folder must give the same answer.
    for (const std::string path : {"/nonexistent-folder/x.fold", "/tmp"}) {
        testing::internal::CaptureStdout();
        const plm::LoadResult r = load_fold(m, path);
        // Compared whole, so nothing else may be printed; the reason below is the same line
        // without its newline.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not open file\n");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, "could not open file");
    }
    EXPECT_TRUE(m.vertlist.empty());
}

// Facets that are no simple loop: a side of no length goes, a list that
// passes a corner twice is split there, what encloses no area is left out
// and named. The load goes on, and what it hands over is sound; a file with
// no facet left is refused, saying why.
TEST(FoldReader, FacetsThatAreNoSimpleLoopAreSplitOrLeftOut) {
    struct Case {
        const char* name;
        const char* faces;
        size_t facets;  // triangles after the load
        // Corners of the square that no remaining facet uses; they are kept in refvertlist and not
        // thrown away.
        size_t refs;
        std::vector<std::string> notes;
    };
    // In [0,1,1,2] the side from 1 to 1 goes and a plain triangle is left, without a note.
    // [0,1,2,3,2] is split at corner 2 into (0,1,2) and the pair 2-3; the pair encloses nothing,
    // so one face remains and vertex 3 is unused. Twice around the square gives two quads, hence
    // four triangles.
    const Case cases[] = {
        {"repeated corner", "[[0,1,1,2],[0,2,3]]", 2, 0, {}},
        {"face of one repeated vertex", "[[0,1,2],[3,3,3]]", 1, 1, {"Face 1 encloses no area: left out."}},
        {"two-edge face", "[[0,1,2],[0,2],[0,2,3]]", 2, 0, {"Face 1 encloses no area: left out."}},
        {"no faces", "[]", 0, 4, {}},
        {"only degenerate faces", "[[1,1],[2,2,2]]", 0, 4,
         {"Face 0 encloses no area: left out.", "Face 1 encloses no area: left out."}},
        {"two corners left of three", "[[0,0,1]]", 0, 4, {"Face 0 encloses no area: left out."}},
        {"around the square twice", "[[0,1,2,3,0,1,2,3]]", 4, 0,
         {"Face 0 passes a corner twice: taken as 2 faces."}},
        {"two-corner faces both ways beside a triangle", "[[0,1],[1,0],[0,1,2]]", 1, 1,
         {"Face 0 encloses no area: left out.", "Face 1 encloses no area: left out."}},
        {"out along two slits and back", "[[0,1,0,2]]", 0, 4, {"Face 0 encloses no area: left out."}},
        {"triangle with a slit", "[[0,1,2,3,2]]", 1, 1, {"Face 0 passes a corner twice: taken as 1 face."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json j = square();
        j["faces_vertices"] = json::parse(c.faces);
        // The edited faces no longer have all the sides that the square's edge list names, and a
        // pair that is no mesh edge would bring in messages of its own.
        j.erase("edges_vertices");
        Model m;
        const LoadedFold r = load_fold_captured(m, j.dump());
        // Zero facets marks a refused row: the file's vertices must not be kept either.
        if (c.facets == 0) {
            EXPECT_FALSE(r.result.ok);
            EXPECT_EQ(r.result.reason, "No face of the file encloses an area: there is no facet to build.");
            EXPECT_TRUE(m.vertlist.empty() && m.refvertlist.empty() && m.facelist.empty());
            continue;
        }
        ASSERT_TRUE(r.result.ok) << r.console;
        EXPECT_EQ(m.facelist.size(), c.facets);
        EXPECT_EQ(m.refvertlist.size(), c.refs);
        plm::test::expect_sound(m);
        for (const plm::Face& f : m.facelist) EXPECT_TRUE(std::isfinite(f.normal.abs()));
        // Only notes that begin with "Face " are compared, in order, so what the load says about
        // other matters does not disturb the check.
        std::vector<std::string> facet_notes;
        for (const std::string& n : r.result.notes)
            if (n.rfind("Face ", 0) == 0) facet_notes.push_back(n);
        EXPECT_EQ(facet_notes, c.notes);
        for (const std::string& line : c.notes) EXPECT_NE(r.console.find(line + "\n"), std::string::npos);
    }
}

TEST(FoldReader, OneLargeFacetOfAnyShapeLoadsAsTriangles) {
    // One facet of 600 corners: convex, twice round (crossing itself), in
    // random order, convex with heights alternating (every fan diagonal folded
    // far), a spiky star. Each becomes n - 2 triangles of a sound mesh.
    const int n = 600;
    const char* const shapes[] = {"convex", "self-crossing", "random order", "alternating heights", "spiky star"};
    for (int shape = 0; shape < 5; ++shape) {
        SCOPED_TRACE(shapes[shape]);
        std::vector<std::array<double, 3>> p;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * pi * i / n;
            // Shape 1 lets the radius grow from 1 towards 1.3, so the second lap does not land on
            // the first: corners i and i + 300 share a direction but lie 0.15 apart. Shape 4 pulls
            // each odd corner in to 0.2.
            const double r = shape == 1 ? 1 + 0.3 * i / n : shape == 4 && i % 2 ? 0.2 : 1.0;
            const double turn = shape == 1 ? 2 * a : a;
            p.push_back({r * std::cos(turn), r * std::sin(turn), shape == 3 ? (i % 2 ? 0.05 : -0.05) : 0.0});
        }
        if (shape == 2) {
            // A fixed shuffle: every step of 7 corners, 600 and 7 coprime.
            std::vector<std::array<double, 3>> q;
            // Corner order becomes 0, 7, 14 and so on, reaching 2 at step 86 because 602 wraps
            // round. Each corner is still used once.
            for (int i = 0; i < n; ++i) q.push_back(p[(7 * i) % n]);
            p = q;
        }
        json j;
        j["vertices_coords"] = p;
        std::vector<int> face(n);
        for (int i = 0; i < n; ++i) face[i] = i;
        j["faces_vertices"] = {face};
        Model m;
        const LoadedFold r = load_fold_captured(m, j.dump());
        ASSERT_TRUE(r.result.ok) << r.result.reason;
        // 600 corners give 598 triangles, whatever the shape.
        EXPECT_EQ(m.facelist.size(), size_t(n - 2));
        for (const plm::Face& f : m.facelist) EXPECT_EQ(f.edge->next->next->next, f.edge);
        EXPECT_TRUE(check_consistency(m));
        // No diagonal flipped twice.
        std::multiset<int> flipped;
        // The edge number follows this mark directly on the console, and stoi reads it up to the
        // first character that is no digit. A multiset keeps repeats, so an edge flipped twice
        // shows a count of 2.
        const std::string mark = "flip:e";
        for (size_t at = r.console.find(mark); at != std::string::npos; at = r.console.find(mark, at + 1))
            flipped.insert(std::stoi(r.console.substr(at + mark.size())));
        for (int id : flipped) EXPECT_EQ(flipped.count(id), 1u) << "edge " << id;
        if (shape == 3) {
            // This shape must cause flips. It also proves that the mark is still found: if the
            // console wording changed, the check above would pass on an empty set.
            EXPECT_FALSE(flipped.empty());
        }
    }
}

// A model with a facet that passes a corner twice, put into a loaded model as
// Insert Model does, and its conditions built.
TEST(FoldReader, SplitFacetInsertedIntoALoadedModel) {
    Model m;
    ASSERT_TRUE(load_fold_captured(m, square_text).result.ok);
    json j = square();
    // The first face has two distinct corners and is left out; the second runs round the square
    // twice and becomes two quads.
    j["faces_vertices"] = json::parse("[[0,0,1],[0,1,2,3,0,1,2,3]]");
    j.erase("edges_vertices");
    const LoadedFold r = load_fold_captured(m, j.dump());
    ASSERT_TRUE(r.result.ok) << r.console;
    testing::internal::CaptureStdout();
    // Built only after the second load, so the conditions cover the facets of both.
    const bool conditions = set_constraints(m);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(conditions);
    // Two triangles from the first load and four from the second: a load adds to the model and
    // does not replace it.
    EXPECT_EQ(m.facelist.size(), 6u);
    plm::test::expect_sound(m);
}

}  // namespace
