// Writing FOLD text: the text form, the keys, merging facets across flat
// edges (Planar Facets) so that every written file reads back, and failures.
#include <gtest/gtest.h>

#include <clocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/fold_reader.h"
#include "files/fold_writer.h"
#include "files/json_text.h"
#include "model/consistency.h"
#include "model/model.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/fold_files.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"

using namespace plm;

namespace {

using plm::test::count_type;

using json = nlohmann::json;
using plm::Model;
using plm::test::Vec3;

bool load_quietly(Model& m, const std::string& text) {
    const plm::test::LoadedFold r = plm::test::load_fold_captured(m, text);
    EXPECT_TRUE(r.result.ok) << r.console;
    return r.result.ok;
}

TEST(JsonText, Numbers) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {1e20, "1e+20"},
        {1e-7, "1e-07"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {180, "180.0"},
        {-2.5, "-2.5"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(plm::format_json_double(c.value), c.text) << c.value;
}

TEST(JsonText, CommaLocaleDoesNotLeakIn) {
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const std::string text = plm::format_json_double(0.5);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(probe, "0,5");
    EXPECT_EQ(text, "0.5");
}

TEST(JsonText, Layout) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["a"] = 1;
    doc["b"] = nlohmann::ordered_json::array({nlohmann::ordered_json::array({1u, 2u}), "x\"y"});
    doc["c"] = nlohmann::ordered_json::array();
    doc["d"] = nlohmann::ordered_json::object();
    EXPECT_EQ(plm::write_json_text(doc),
              "{\n"
              "    \"a\": 1,\n"
              "    \"b\": [\n"
              "        [\n"
              "            1,\n"
              "            2\n"
              "        ],\n"
              "        \"x\\\"y\"\n"
              "    ],\n"
              "    \"c\": [],\n"
              "    \"d\": {}\n"
              "}");
}

TEST(FoldWriter, ExactTextOfOneTriangle) {
    Model m;
    ASSERT_TRUE(load_quietly(m, R"({"vertices_coords":[[0,0,0],[1,0,0],[0,1,0]],"faces_vertices":[[0,1,2]]})"));
    const std::string expected = R"({
    "file_spec": 1,
    "file_creator": "kestrane",
    "file_classes": [
        "singleModel"
    ],
    "frame_classes": [
        "foldedForm"
    ],
    "vertices_coords": [
        [
            0.0,
            0.0,
            0.0
        ],
        [
            1.0,
            0.0,
            0.0
        ],
        [
            0.0,
            1.0,
            0.0
        ]
    ],
    "faces_vertices": [
        [
            0,
            1,
            2
        ]
    ],
    "edges_vertices": [
        [
            2,
            0
        ],
        [
            1,
            0
        ],
        [
            2,
            1
        ]
    ],
    "edges_assignment": [
        "B",
        "B",
        "B"
    ],
    "edges_foldAngle": [
        0.0,
        0.0,
        0.0
    ],
    "edges_kst:force": [
        0.0,
        0.0,
        0.0
    ]
})";
    EXPECT_EQ(plm::test::saved_fold_text(m, true), expected);
}

TEST(FoldWriter, KeysFollowTheContent) {
    // A model without anything writes only the header; one with reference
    // vertices only writes no faces and so cannot be read back.
    Model empty;
    const json e = json::parse(plm::test::saved_fold_text(empty, true));
    EXPECT_EQ(e.size(), 5u);
    EXPECT_FALSE(e.contains("vertices_coords"));

    Model refs;
    refs.refvertlist.emplace_back(Vec3{1, 2, 3}, Vec3{0, 0, 0});
    const json r = json::parse(plm::test::saved_fold_text(refs, true));
    EXPECT_EQ(r["vertices_coords"], json::parse("[[1.0,2.0,3.0]]"));
    EXPECT_FALSE(r.contains("faces_vertices"));
    EXPECT_FALSE(r.contains("edges_vertices"));
}

TEST(FoldWriter, PlanarFacetsMergeAQuad) {
    auto m = plm::test::flat_square_with_diagonal(plm::edge_flat);
    const json j = json::parse(plm::test::saved_fold_text(*m, false));
    ASSERT_EQ(j["faces_vertices"].size(), 1u);
    EXPECT_EQ(j["faces_vertices"][0].size(), 4u);
    EXPECT_EQ(j["edges_vertices"].size(), 4u);
    for (const auto& a : j["edges_assignment"]) EXPECT_EQ(a, "B");
}

// Sheets whose flat regions have each kind of outline.
struct PlanarCase {
    const char* name;
    plm::test::Sheet sheet;
    size_t written_faces;
};

std::vector<PlanarCase> planar_cases() {
    std::vector<PlanarCase> cases;
    {
        // Hexagon fan listed centre first, spokes flat: the centre would be on
        // no outline, so its spokes stay and each triangle is a face.
        plm::test::Sheet s;
        s.pos.push_back({0, 0, 0});
        for (int k = 0; k < 6; ++k) s.pos.push_back({std::cos(k * M_PI / 3), std::sin(k * M_PI / 3), 0});
        for (int k = 1; k <= 6; ++k) {
            s.faces.push_back({0, k, k % 6 + 1});
            s.types[{0, k}] = plm::edge_flat;
        }
        cases.push_back({"hexagon fan", s, 6});
    }
    {
        // Three unit squares in an L, all inner edges flat: one octagon with a
        // reflex corner, which must be cut inside its outline on reading.
        plm::test::Sheet s;
        s.pos = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}};
        s.faces = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}};
        s.types = {{{1, 4}, plm::edge_flat}, {{3, 4}, plm::edge_flat}};
        cases.push_back({"L region", s, 1});
    }
    {
        // A frame of eight squares around a hole: two outlines, so the
        // triangles are written with their flat edges.
        plm::test::Sheet s;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) s.pos.push_back({double(x), double(y), 0});
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                if (x == 1 && y == 1) continue;
                const int a = y * 4 + x;
                s.faces.push_back({a, a + 1, a + 5, a + 4});
            }
        for (int a = 0; a < 16; ++a)
            for (int b : {a + 1, a + 4, a + 5})
                if (b < 16) s.types[{a, b}] = plm::edge_flat;
        cases.push_back({"frame with a hole", s, 16});
    }
    {
        // A closed surface, every edge flat: no outline at all.
        plm::test::Sheet s = plm::test::tetrahedron_sheet();
        s.types.clear();
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) s.types[{a, b}] = plm::edge_flat;
        cases.push_back({"all-flat tetrahedron", s, 4});
    }
    {
        plm::test::Sheet s = plm::test::miura_ori_sheet(2, 2, 0.4);
        cases.push_back({"folded Miura-ori", s, 4});
    }
    return cases;
}

TEST(FoldWriter, PlanarFacetsAlwaysReadBack) {
    for (const PlanarCase& c : planar_cases()) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::build_model(c.sheet);
        double area = 0;
        for (const plm::Face& f : m->facelist) area += f.area;

        const std::string text = plm::test::saved_fold_text(*m, false);
        const json j = json::parse(text);
        EXPECT_EQ(j["faces_vertices"].size(), c.written_faces);
        for (const auto& face : j["faces_vertices"]) EXPECT_GE(face.size(), 3u);

        Model back;
        ASSERT_TRUE(load_quietly(back, text));
        EXPECT_TRUE(check_consistency(back));
        double back_area = 0;
        for (const plm::Face& f : back.facelist) {
            back_area += f.area;
            const Vec3 c3 = f.get_center(true);
            if (std::string(c.name) == "L region") {
                EXPECT_FALSE(c3.x > 1 && c3.y > 1) << "over the notch";
            }
        }
        EXPECT_NEAR(back_area, area, 1e-9);
        EXPECT_EQ(count_type(back, plm::edge_mountain), count_type(*m, plm::edge_mountain));
        EXPECT_EQ(count_type(back, plm::edge_valley), count_type(*m, plm::edge_valley));
        EXPECT_EQ(back.vertlist.size() + back.refvertlist.size(), m->vertlist.size());
    }
}

TEST(FoldWriter, PlanarFacetsKeepEveryVertexInAFace) {
    // A save followed by a load adds nothing: a vertex inside a flat region
    // stays a corner of the faces around it, and no reference vertex appears.
    for (const PlanarCase& c : planar_cases()) {
        SCOPED_TRACE(c.name);
        auto m = plm::test::build_model(c.sheet);
        const std::string text = plm::test::saved_fold_text(*m, false);
        plm::test::expect_well_formed_fold(json::parse(text), 0);
        Model back;
        ASSERT_TRUE(load_quietly(back, text));
        EXPECT_EQ(back.vertlist.size(), m->vertlist.size());
        EXPECT_TRUE(back.refvertlist.empty());
    }
}

TEST(FoldWriter, MembersWithoutIndexAreLeftOut) {
    // With Planar Facets the flat diagonal has no edge index: the group keeps
    // its two other members; a group left with one member and a stitch to a
    // vertex of another model are not written.
    auto m = plm::test::flat_square_with_diagonal(plm::edge_flat);
    Model other;
    other.vertlist.emplace_back(Vec3{5, 5, 5}, Vec3{0, 0, 0});
    plm::Edge* diagonal = plm::test::half_edge(*m, 0, 2);
    plm::Edge* side0 = plm::test::half_edge(*m, 0, 1);
    plm::Edge* side1 = plm::test::half_edge(*m, 1, 2);
    ASSERT_TRUE(diagonal && side0 && side1);
    m->equal_length_groups.emplace_back().edges = {side0, diagonal, side1};
    m->equal_angle_groups.emplace_back().edges = {diagonal, side0};
    m->stitchlist.emplace_back(plm::test::vert_at(*m, 0), &other.vertlist.front());
    m->stitchlist.emplace_back(plm::test::vert_at(*m, 1), plm::test::vert_at(*m, 3));

    const json j = json::parse(plm::test::saved_fold_text(*m, false));
    ASSERT_TRUE(j.contains("kst:constraints_equalLength"));
    EXPECT_EQ(j["kst:constraints_equalLength"].size(), 1u);
    EXPECT_EQ(j["kst:constraints_equalLength"][0].size(), 2u);
    EXPECT_FALSE(j.contains("kst:constraints_equalFoldAngle"));
    EXPECT_EQ(j["kst:constraints_stitch"], json::parse("[[1,3]]"));

    // With the triangulation written every member has its index.
    const json t = json::parse(plm::test::saved_fold_text(*m, true));
    EXPECT_EQ(t["kst:constraints_equalLength"][0].size(), 3u);
    EXPECT_EQ(t["kst:constraints_equalFoldAngle"][0].size(), 2u);
}

// Two triangles (0, 1, 2) and (0, 2, 3) of the unit square, vertex 3 turned
// about the diagonal 0-2 by `degrees` (valley positive: towards the side the
// first triangle faces), the diagonal assigned `assignment`.
std::string hinge_text(double degrees, const char* assignment) {
    const double t = degrees * M_PI / 180, r = std::sqrt(0.5);
    // Foot of vertex 3 on the diagonal, plus its turned offset.
    const double x = 0.5 - 0.5 * std::cos(t), y = 0.5 + 0.5 * std::cos(t), z = r * std::sin(t);
    json j;
    j["vertices_coords"] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {x, y, z}};
    j["faces_vertices"] = {{0, 1, 2}, {0, 2, 3}};
    j["edges_vertices"] = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}};
    j["edges_assignment"] = {"B", "B", assignment, "B", "B"};
    return j.dump();
}

TEST(FoldWriter, FoldAnglesAreTheGeometryWithinAHalfTurn) {
    // The model keeps an angle unwrapped around its crease's target (a valley
    // folded -135 degrees is 225 there); the file has the angle itself.
    struct Case {
        const char* assignment;
        double degrees;
    };
    const Case cases[] = {{"V", -135}, {"M", 100}, {"M", 170}, {"V", 60},  {"M", -60},
                          {"U", 45},   {"V", 179}, {"M", -179}, {"V", 180}, {"M", 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.assignment) + " " + std::to_string(c.degrees));
        Model m;
        ASSERT_TRUE(load_quietly(m, hinge_text(c.degrees, c.assignment)));
        for (const bool write_tri : {true, false}) {
            const json j = json::parse(plm::test::saved_fold_text(m, write_tri));
            plm::test::expect_well_formed_fold(j, 0);
            const auto& xyz = j["vertices_coords"];
            auto at = [&](int i) { return Vec3{xyz[i][0], xyz[i][1], xyz[i][2]}; };
            // The closed form agrees with the angle the corners give.
            EXPECT_NEAR(std::remainder(plm::test::fold_dihedral_degrees(at(2), at(0), at(1), at(3)) - c.degrees, 360),
                        0, 1e-9);
            bool found = false;
            for (size_t i = 0; i < j["edges_vertices"].size(); ++i) {
                const std::set<int> ends{j["edges_vertices"][i][0].get<int>(), j["edges_vertices"][i][1].get<int>()};
                if (ends != std::set<int>{0, 2}) continue;
                found = true;
                const double written = j["edges_foldAngle"][i];
                EXPECT_NEAR(std::remainder(written - c.degrees, 360), 0, 1e-9);
                EXPECT_LE(std::fabs(written), 180.0);
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST(FoldWriter, EveryFacetSideIsOneEdge) {
    // Files whose border is marked flat, and facets that share one edge by
    // three and four: every written face side is an edge, once.
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"triangle with flat borders",
         R"({"vertices_coords":[[0,0],[1,0],[0,1]],"faces_vertices":[[0,1,2]],)"
         R"("edges_vertices":[[0,1],[1,2],[2,0]],"edges_assignment":["F","F","F"]})"},
        {"square with flat borders and diagonal",
         R"({"vertices_coords":[[0,0],[1,0],[1,1],[0,1]],"faces_vertices":[[0,1,2],[0,2,3]],)"
         R"("edges_vertices":[[0,1],[1,2],[2,3],[3,0],[0,2]],"edges_assignment":["F","F","F","F","F"]})"},
        {"three facets on one edge",
         R"({"vertices_coords":[[0,0,0],[1,0,0],[0.5,1,0],[0.5,-1,0],[0.5,0,1]],)"
         R"("faces_vertices":[[0,1,2],[1,0,3],[0,1,4]],"edges_vertices":[[0,1]],"edges_assignment":["M"]})"},
        {"four facets on one edge",
         R"({"vertices_coords":[[0,0,0],[1,0,0],[0.5,1,0],[0.5,-1,0],[0.5,0,1],[0.5,0,-1]],)"
         R"("faces_vertices":[[0,1,2],[1,0,3],[0,1,4],[1,0,5]],"edges_vertices":[[0,1]],"edges_assignment":["M"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        ASSERT_TRUE(load_quietly(m, c.text));
        for (const bool write_tri : {true, false}) {
            SCOPED_TRACE(write_tri ? "triangles" : "planar facets");
            const json j = json::parse(plm::test::saved_fold_text(m, write_tri));
            plm::test::expect_well_formed_fold(j, 0);
            // A crease on a shared edge is not lost to an unassigned twin.
            const json file = json::parse(c.text);
            if (file["edges_assignment"][0] == "M") {
                EXPECT_NE(std::find(j["edges_assignment"].begin(), j["edges_assignment"].end(), "M"),
                          j["edges_assignment"].end());
            }
        }
    }
}

TEST(FoldWriter, UnitIsWhatTheFileSaid) {
    struct Case {
        const char* name;
        const char* unit;   // the file's frame_unit as JSON text, or null for none
        const char* written;  // null: no frame_unit written
    };
    const Case cases[] = {
        {"none", nullptr, nullptr},
        {"cm", "\"cm\"", "cm"},
        {"unit", "\"unit\"", "unit"},
        {"a number", "3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json j = json::parse(R"({"vertices_coords":[[0,0],[1,0],[0,1]],"faces_vertices":[[0,1,2]]})");
        if (c.unit) j["frame_unit"] = json::parse(c.unit);
        Model m;
        ASSERT_TRUE(load_quietly(m, j.dump()));
        const json out = json::parse(plm::test::saved_fold_text(m, true));
        if (c.written) {
            EXPECT_EQ(out.value("frame_unit", ""), c.written);
        } else {
            EXPECT_FALSE(out.contains("frame_unit"));
        }
    }
    // A model made here has the program's unit.
    EXPECT_EQ(json::parse(plm::test::saved_fold_text(*plm::test::flat_square_with_diagonal(), true))["frame_unit"],
              "mm");
}

TEST(FoldWriter, FileHoldsTheText) {
    auto m = plm::test::miura_ori(2, 1, 0.4);
    for (bool write_tri : {true, false}) EXPECT_EQ(plm::test::saved_fold_text(*m, write_tri), fold_text(*m, write_tri));
}

TEST(FoldWriter, SaveThatCannotWriteReportsIt) {
    auto m = plm::test::flat_square_with_diagonal();
    for (const std::string& path :
         std::vector<std::string>{"/nonexistent-folder/x.fold", std::filesystem::temp_directory_path().string()}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(save_fold(*m, path, true));
        const std::string out = testing::internal::GetCapturedStdout();
        // The reason comes from the system: no folder, a folder.
        const char* why = path.find("nonexistent") != std::string::npos ? "the folder does not exist" : "it is a folder";
        EXPECT_EQ(out, "could not write file " + path + ": " + why + "\n");
    }
    if (std::filesystem::exists("/dev/full")) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(save_fold(*m, "/dev/full", true));
        testing::internal::GetCapturedStdout();
    }
}

}  // namespace
