// DXF drawings into models: the waterbomb base in every entity form, failures
// that leave the model as it was, the console lines, and reference points.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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

// Every form, R12 layer colours and a border seen from below included.
TEST(DxfImport, WaterbombInEveryForm) {
    for (const char* name : {"waterbomb_lines_r12.dxf", "waterbomb_polylines_r12.dxf",
                             "waterbomb_lwpolylines_r2000.dxf", "waterbomb_layers_r12.dxf",
                             "waterbomb_mirrored_border_r2000.dxf"}) {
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
            // The tolerance of a drawing 200 wide.
            EXPECT_DOUBLE_EQ(v.weld_radius, 200 * dxf_relative_tolerance) << name;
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

// Facets joined across edges, as parts: the area of each.
std::vector<double> part_areas(const Model& m) {
    std::vector<const Face*> faces;
    std::map<const Face*, size_t> index;
    for (const Face& f : m.facelist) {
        index[&f] = faces.size();
        faces.push_back(&f);
    }
    std::vector<size_t> part(faces.size(), SIZE_MAX);
    std::vector<double> areas;
    for (size_t start = 0; start < faces.size(); ++start) {
        if (part[start] != SIZE_MAX) continue;
        areas.push_back(0);
        std::vector<size_t> todo{start};
        part[start] = areas.size() - 1;
        while (!todo.empty()) {
            const Face* f = faces[todo.back()];
            todo.pop_back();
            areas.back() += f->area;
            const Edge* e = f->edge;
            do {
                if (e->pair && e->pair->face && part[index[e->pair->face]] == SIZE_MAX) {
                    part[index[e->pair->face]] = areas.size() - 1;
                    todo.push_back(index[e->pair->face]);
                }
                e = e->next;
            } while (e != f->edge);
        }
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

std::string square_lines(double x0, double y0, double side, int color) {
    return line(x0, y0, x0 + side, y0, color) + line(x0 + side, y0, x0 + side, y0 + side, color) +
           line(x0 + side, y0 + side, x0, y0 + side, color) + line(x0, y0 + side, x0, y0, color);
}

// A closed border inside the sheet is a hole: the sheet's region is cut
// round it (8,400 of the 100 x 100 sheet round a 40 x 40 hole), not filled
// again under it. In the border colour the hole's piece is cut free; in a
// crease colour it stays joined along its outline.
TEST(DxfImport, HoleInTheSheet) {
    struct Case {
        const char* name;
        int hole_color;
        std::vector<double> parts;
    };
    const Case cases[] = {
        {"border colour", 3, {1600, 8400}},
        {"mountain", 1, {10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDrawing drawing(square_lines(0, 0, 100, 3) + square_lines(30, 30, 40, c.hole_color) + "  0\nEOF\n");
        Model m;
        test::MessageCapture console;
        const LoadResult r = load_dxf(m, drawing.path());
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_TRUE(r.notes.empty()) << r.notes.front();
        EXPECT_TRUE(check_consistency(m));
        const std::vector<double> parts = part_areas(m);
        ASSERT_EQ(parts.size(), c.parts.size());
        for (size_t i = 0; i < parts.size(); ++i) EXPECT_NEAR(parts[i], c.parts[i], 1e-9);
        for (const Face& f : m.facelist) EXPECT_GT(f.area, 0);
    }
}

// A tiling drawn as one tile block inserted 16 times loads as 16 tiles of two
// triangles, joined by mountain sides, with valley diagonals.
TEST(DxfImport, TilingOfInsertedBlocks) {
    for (const char* name : {"tiling_minsert_r2000.dxf", "tiling_nested_inserts_r12.dxf"}) {
        SCOPED_TRACE(name);
        Model m;
        test::MessageCapture console;
        const LoadResult r = load_dxf(m, fixture(name));
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_TRUE(check_consistency(m));
        EXPECT_EQ(m.facelist.size(), 32u);
        EXPECT_EQ(m.vertlist.size(), 25u);
        double area = 0;
        for (const Face& f : m.facelist) area += f.area;
        EXPECT_NEAR(area, 1600, 1e-9);
        EXPECT_EQ(count_edges(m, edge_valley), 16u);
        EXPECT_EQ(count_edges(m, edge_mountain), 24u);
        EXPECT_EQ(count_edges(m, edge_unassigned), 16u);
        // Shared tile sides are drawn twice; the block's arcs are said.
        std::string notes;
        for (const std::string& n : r.notes) notes += n + "\n";
        EXPECT_NE(notes.find("16 ARC"), std::string::npos) << notes;
        EXPECT_NE(notes.find("24 lines lie along lines drawn before them"), std::string::npos) << notes;
    }
}

// Crossing lines, the quads of most drawings: every cell is cut into two
// triangles of half its area, and the facets cover the grid once.
// Rectangles of uneven sides, and parallelograms leaning either way.
TEST(DxfImport, GridCellsAreCutInHalves) {
    const std::vector<double> xs = {0, 1, 3, 3.5, 6, 10, 10.25, 14};
    const std::vector<double> ys = {0, 2, 2.5, 5, 9, 9.5};
    const size_t cells = (xs.size() - 1) * (ys.size() - 1);
    std::vector<double> halves;
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j)
            halves.insert(halves.end(), 2, (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]) / 2);
    std::sort(halves.begin(), halves.end());
    for (double lean : {0.0, 0.5, -1.25}) {
        SCOPED_TRACE(lean);
        std::string text = "  0\nSECTION\n  2\nENTITIES\n";
        const double below = ys.front() - 1, above = ys.back() + 1;
        for (double y : ys) text += line(xs.front() + lean * y - 1, y, xs.back() + lean * y + 1, y, 1);
        for (double x : xs) text += line(x + lean * below, below, x + lean * above, above, 5);
        const TempDrawing grid(text + "  0\nENDSEC\n  0\nEOF\n");
        Model m;
        test::MessageCapture console;
        const LoadResult r = load_dxf(m, grid.path());
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_TRUE(check_consistency(m));
        ASSERT_EQ(m.facelist.size(), 2 * cells);
        EXPECT_EQ(count_edges(m, edge_flat), cells);
        std::vector<double> areas;
        for (const Face& f : m.facelist) {
            EXPECT_FALSE(f.flipped);
            areas.push_back(f.area);
        }
        std::sort(areas.begin(), areas.end());
        for (size_t k = 0; k < areas.size(); ++k) EXPECT_NEAR(areas[k], halves[k], 1e-9) << k;
        EXPECT_EQ(part_areas(m).size(), 1u);
    }
}

// Curves are not read, and the load says how many; a drawing of curves
// alone is refused saying so; a binary DXF is refused as one.
TEST(DxfImport, WhatIsNotReadIsSaid) {
    Model m;
    test::MessageCapture console;
    LoadResult r = load_dxf(m, fixture("curves_r2000.dxf"));
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes[0], "Curves are not read: 2 ARC, 1 CIRCLE, 1 ELLIPSE, 1 SPLINE entities were skipped");
    EXPECT_EQ(r.notes[1], "2 polyline arcs (bulges) were read as straight sides");
    EXPECT_EQ(m.facelist.size(), 3u);  // the square's two halves and the straightened triangle

    Model empty;
    r = load_dxf(empty, fixture("only_curves_r2000.dxf"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "The drawing closes no region: there is nothing to build.\n"
                        "Curves are not read: 2 ARC, 1 CIRCLE entities were skipped");
    EXPECT_TRUE(empty.facelist.empty());

    r = load_dxf(empty, fixture("waterbomb_binary_r2000.dxf"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "binary DXF is not supported");
}

// Lines close to others are not merged or dropped by a tolerance of their
// own length: a crease 0.5 units (0.5 %) from a side of 100 stays a crease,
// creases crossing at 0.3 degrees are split where they cross; what is still
// merged or dropped is said.
TEST(DxfImport, TolerancesOfTheDrawing) {
    struct Case {
        const char* name;
        std::string lines;
        size_t facets;  // before triangulation: the regions
        size_t mountains, valleys;
        std::vector<std::string> notes;
    };
    const std::string sheet = square_lines(0, 0, 100, 3);
    const Case cases[] = {
        {"a crease 0.5 % from a side", sheet + line(0, 0.5, 100, 0.5, 1), 2, 1, 0, {}},
        {"creases crossing at 0.3 degrees", sheet + line(0, 50, 100, 50, 1) + line(0, 49.738, 100, 50.262, 5), 4, 2, 2,
         {}},
        {"a crease drawn twice", sheet + line(0, 50, 100, 50, 1) + line(100, 50, 0, 50, 5), 2, 1, 0,
         {"1 lines lie along lines drawn before them and were merged with them."}},
        {"a crease ending inside, one running out", sheet + line(0, 50, 40, 50, 1) + line(50, 0, 50, 120, 5), 2, 0, 1,
         {"1 lines close no region and were left out.",
          "1 lines run on beyond the regions they close; those parts were left out."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDrawing drawing(c.lines + "  0\nEOF\n");
        Model m;
        test::MessageCapture console;
        const LoadResult r = load_dxf(m, drawing.path());
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.notes, c.notes);
        EXPECT_EQ(part_areas(m).size(), 1u);
        EXPECT_EQ(count_edges(m, edge_mountain), c.mountains);
        EXPECT_EQ(count_edges(m, edge_valley), c.valleys);
        // Regions: facets joined across flat edges the build added.
        size_t flat = count_edges(m, edge_flat);
        EXPECT_EQ(m.facelist.size() - flat, c.facets);
    }
}

// A line in the border colour across the sheet cuts it: both halves of its
// edges are border, and so are its end vertices; the sheet falls in two.
TEST(DxfImport, BorderLinesAreCuts) {
    const TempDrawing drawing(square_lines(0, 0, 8, 3) + line(0, 4, 8, 4, 3) + line(0, 0, 8, 8, 1) + "  0\nEOF\n");
    Model m;
    test::MessageCapture console;
    const LoadResult r = load_dxf(m, drawing.path());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(check_consistency(m));
    size_t on_cut = 0;
    for (const Edge& e : m.edgelist) {
        const double y0 = e.pair->vert->pos.y, y1 = e.vert->pos.y;
        if (y0 != 0 || y1 != 0) continue;  // the cut runs along y = 0 once centred
        ++on_cut;
        EXPECT_TRUE(e.boundary);
        EXPECT_TRUE(e.vert->boundary);
        EXPECT_EQ(e.type, edge_unassigned);
    }
    EXPECT_EQ(on_cut, 8u);  // two edges (split by the diagonal), cut: four halves each side
    EXPECT_EQ(part_areas(m), (std::vector<double>{32, 32}));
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
