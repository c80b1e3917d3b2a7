// DXF drawings into models: the waterbomb base in every entity form, failures
// that leave the model as it was, the console lines, and reference points.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/constants.h"
#include "files/dxf_import.h"
#include "model/consistency.h"
#include "model/model.h"
#include "tests/support/message_capture.h"
#include "tests/support/model_checks.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

namespace {

std::string fixture(const std::string& name) {
    return std::string(PLM_SOURCE_DIR) + "/tests/files/dxf/" + name;
}

// A drawing in a temporary file, removed with the object.
class TempDrawing {
public:
    explicit TempDrawing(const std::string& text)
        : path_((std::filesystem::temp_directory_path() /
                 ("plm_dxf_import_" + std::to_string(::getpid()) + "_" + std::to_string(++count_) + ".dxf"))
                    .string()) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempDrawing() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    static inline int count_ = 0;
    std::string path_;
};

std::string line(double x0, double y0, double x1, double y1, int color) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "  0\nLINE\n  8\n0\n 62\n%d\n 10\n%g\n 20\n%g\n 11\n%g\n 21\n%g\n", color, x0, y0,
                  x1, y1);
    return buf;
}

size_t count_edges(const Model& m, int type) {
    return static_cast<size_t>(std::count_if(m.edgelist.begin(), m.edgelist.end(),
                                             [&](const Edge& e) { return e.type == type; })) / 2;
}

TEST(DxfImport, WaterbombInEveryForm) {
    for (const char* name : {"waterbomb_lines_r12.dxf", "waterbomb_polylines_r12.dxf",
                             "waterbomb_lwpolylines_r2000.dxf"}) {
        Model m;
        test::MessageCapture console;
        const LoadResult r = load_dxf(m, fixture(name));
        ASSERT_TRUE(r.ok) << name << ": " << r.reason;
        EXPECT_TRUE(r.notes.empty()) << name;
        EXPECT_TRUE(check_consistency(m)) << name;
        ASSERT_EQ(m.vertlist.size(), 9u) << name;
        EXPECT_EQ(m.edgelist.size(), 32u) << name;
        ASSERT_EQ(m.facelist.size(), 8u) << name;
        for (const Face& f : m.facelist) EXPECT_NEAR(f.area, 5000, 1e-9) << name;
        EXPECT_EQ(count_edges(m, edge_mountain), 4u) << name;
        EXPECT_EQ(count_edges(m, edge_valley), 4u) << name;
        EXPECT_EQ(count_edges(m, edge_unassigned), 8u) << name;
        for (const Edge& e : m.edgelist) {
            if (e.type == edge_mountain) { EXPECT_EQ(e.target_fold_angle, -pi); }
            if (e.type == edge_valley) { EXPECT_EQ(e.target_fold_angle, pi); }
            // The border is the outside: a side of every border edge has no facet.
            EXPECT_EQ(e.boundary, !e.face || !e.pair->face) << name;
            if (e.type == edge_unassigned) { EXPECT_TRUE(e.boundary) << name; }
        }
        // Centred on the origin, flat.
        for (const Vert& v : m.vertlist) {
            EXPECT_LE(std::max(std::abs(v.pos.x), std::abs(v.pos.y)), 100) << name;
            EXPECT_EQ(v.pos.z, 0);
            EXPECT_EQ(v.boundary, !(v.pos.x == 0 && v.pos.y == 0)) << name;
            // Every corner ends a side of 100: 1% of that.
            EXPECT_DOUBLE_EQ(v.weld_radius, 1) << name;
        }
        EXPECT_NE(console.text().find("Loading File...\nLoaded File\nChopping...\n"), std::string::npos);
        EXPECT_NE(console.text().find("Generating Manifold...\n"), std::string::npos);
        EXPECT_NE(console.text().find("Generated Manifold\n"), std::string::npos);
    }
}

// A refused drawing leaves the model as it was, and says why.
TEST(DxfImport, RefusedDrawingsLeaveTheModel) {
    const TempDrawing open_lines(line(0, 0, 10, 0, 1) + line(10, 0, 10, 10, 5) + "  0\nEOF\n");
    const TempDrawing no_entities("  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
    const TempDrawing junk(std::string("\x01\x02\x03 not a drawing \xff\n", 21));
    const std::string folder = std::filesystem::temp_directory_path().string();
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"only open lines", open_lines.path(), "closes no region"},
        {"no entities", no_entities.path(), "closes no region"},
        {"not a drawing", junk.path(), "closes no region"},
        {"no such file", folder + "/plm_no_such_drawing.dxf", "could not open file"},
        {"a folder", folder, "could not open file"},
    };
    for (const Case& c : cases) {
        auto m = test::flat_square_with_diagonal();
        const size_t verts = m->vertlist.size(), edges = m->edgelist.size(), faces = m->facelist.size();
        test::MessageCapture console;
        const LoadResult r = load_dxf(*m, c.path);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
        EXPECT_NE(console.text().find(r.reason + "\n"), std::string::npos) << c.name;
        EXPECT_EQ(m->vertlist.size(), verts) << c.name;
        EXPECT_EQ(m->edgelist.size(), edges) << c.name;
        EXPECT_EQ(m->facelist.size(), faces) << c.name;
        EXPECT_TRUE(check_consistency(*m)) << c.name;
    }
}

TEST(DxfImport, NestedPartsAreNoted) {
    const TempDrawing nested(line(0, 0, 10, 0, 3) + line(10, 0, 10, 10, 3) + line(10, 10, 0, 10, 3) +
                             line(0, 10, 0, 0, 3) + line(4, 4, 6, 4, 1) + line(6, 4, 6, 6, 1) +
                             line(6, 6, 4, 6, 1) + line(4, 6, 4, 4, 1) + "  0\nEOF\n");
    Model m;
    test::MessageCapture console;
    const LoadResult r = load_dxf(m, nested.path());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("inside a region of another part"), std::string::npos);
    EXPECT_NE(console.text().find(r.notes[0]), std::string::npos);
}

TEST(DxfImport, EntityCasesLoad) {
    Model m;
    test::MessageCapture console;
    ASSERT_TRUE(load_dxf(m, fixture("entity_cases_r2000.dxf")).ok);
    EXPECT_TRUE(check_consistency(m));
    EXPECT_GT(m.facelist.size(), 0u);
}

// The corners of closed regions, centred, at z = 0, after the reference
// points already there.
TEST(DxfImport, ReferencePoints) {
    // A square from (5, 15) to (15, 25) and a loose crease inside it.
    const TempDrawing drawing(line(5, 15, 15, 15, 3) + line(15, 15, 15, 25, 3) + line(15, 25, 5, 25, 3) +
                              line(5, 25, 5, 15, 3) + line(15, 25, 12, 22, 1) + "  0\nEOF\n");
    auto m = test::flat_square_with_diagonal();
    m->refvertlist.emplace_back(vector3dT<double>{7, 7, 7}, vector3dT<double>{0, 0, 0});
    const size_t verts = m->vertlist.size();
    test::MessageCapture console;
    ASSERT_EQ(import_dxf_points(*m, drawing.path()), 0);
    EXPECT_NE(console.text().find("Chopping...\nAdding Verts...\nAdded Verts\n"), std::string::npos);
    EXPECT_EQ(m->vertlist.size(), verts);
    ASSERT_EQ(m->refvertlist.size(), 5u);
    std::vector<std::pair<double, double>> got;
    for (auto it = std::next(m->refvertlist.begin()); it != m->refvertlist.end(); ++it) {
        EXPECT_EQ(it->pos.z, 0);
        got.push_back({it->pos.x, it->pos.y});
    }
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<double, double>> want{{-5, -5}, {-5, 5}, {5, -5}, {5, 5}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(m->refvertlist.front().pos.x, 7);
}

TEST(DxfImport, NoReferencePoints) {
    const TempDrawing open_lines(line(0, 0, 10, 0, 1) + line(10, 0, 10, 10, 5) + "  0\nEOF\n");
    for (const std::string& path : {open_lines.path(), std::string("/nonexistent/drawing.dxf")}) {
        auto m = test::flat_square_with_diagonal();
        test::MessageCapture console;
        EXPECT_EQ(import_dxf_points(*m, path), -1) << path;
        EXPECT_TRUE(m->refvertlist.empty()) << path;
    }
    test::MessageCapture console;
    Model m;
    import_dxf_points(m, "/nonexistent/drawing.dxf");
    EXPECT_EQ(console.text(), "could not open file\n");
}

}  // namespace
