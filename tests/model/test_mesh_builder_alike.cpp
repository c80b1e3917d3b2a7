// Builds that must come out alike, bit for bit: a large sheet repaired on one
// thread and on several, a fan paired from sorted or scanned sides, and the
// reset's splitting of all facets against splitting them one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "model/consistency.h"
#include "model/mesh_builder.h"
#include "model/model.h"
#include "model/topology_edits.h"
#include "model/triangulation.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/linalg_test_util.h"

using namespace plm;

namespace {

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using Vec3 = vector3dT<double>;

using plm::pi;

// Everything the repair and the reset set, with pointers as list positions
// and numbers bit for bit: two builds that give the same text are the same.
std::string model_digest(const Model& m) {
    std::unordered_map<const void*, long> at;
    long k = 0;
    for (const Vert& v : m.vertlist) at[&v] = k++;
    for (const Vert& v : m.refvertlist) at[&v] = k++;
    for (const Edge& e : m.edgelist) at[&e] = k++;
    for (const Face& f : m.facelist) at[&f] = k++;
    auto ref = [&at](const void* p) { return p ? at.at(p) : -1L; };
    std::ostringstream out;
    out << std::hexfloat;
    auto vec = [&out](const Vec3& v) { out << v.x << ',' << v.y << ',' << v.z << ' '; };
    out << "verts " << m.vertlist.size() << " refs " << m.refvertlist.size() << '\n';
    for (const Vert& v : m.vertlist) {
        for (const Edge* o : v.edge) out << ref(o) << ' ';
        out << v.boundary << ' ' << v.id << '\n';
    }
    for (const Edge& e : m.edgelist) {
        out << ref(e.vert) << ' ' << ref(e.pair) << ' ' << ref(e.next) << ' ' << ref(e.prev) << ' ' << ref(e.face)
            << ' ' << e.type << ' ' << e.boundary << ' ' << e.target_fold_angle << ' ' << e.fold_angle << ' '
            << e.length << ' ' << e.length2d << ' ' << e.height << ' ' << e.sector << ' ' << e.id << ' ';
        vec(e.dir);
        vec(e.bend);
        out << '\n';
    }
    for (const Face& f : m.facelist) {
        out << ref(f.edge) << ' ' << f.area << ' ' << f.flipped << ' ' << f.degenerate << ' ';
        vec(f.normal);
        out << '\n';
    }
    for (const Edge* r : m.roots) out << "root " << ref(r) << '\n';
    return out.str();
}

// What one build printed and reported, and the model it left after the
// repair and after the reset.
struct BuildRecord {
    bool sound = false;
    std::string printed, repaired, reset;
    std::vector<std::string> asserted;
};

// A sheet of n by n vertices in unit cells split into triangles, each side
// of its own crease type (some unassigned, so that the twin's type counts),
// and the kinds of trouble a file may bring, early and late in the lists: a
// third facet on an edge, facets the same way round as their neighbour, a
// corner list passing a corner twice, vertices no facet uses.
struct TroubledSheet {
    std::vector<Vec3> pos;
    std::vector<std::vector<size_t>> faces;
    std::vector<std::vector<int>> types;
};

TroubledSheet troubled_sheet(size_t n) {
    TroubledSheet s;
    for (size_t j = 0; j < n; ++j)
        for (size_t i = 0; i < n; ++i) s.pos.push_back({double(i), double(j), 0.01 * double((i * j) % 7)});
    s.pos.push_back({-5, -5, 0});  // no facet uses it
    const size_t above = s.pos.size();
    s.pos.push_back({0.5, 0.5, 3});
    const size_t apex = s.pos.size();
    s.pos.push_back({-1, double(n), 1});
    const int kinds[] = {plm::edge_mountain, plm::edge_valley, plm::edge_flat, plm::edge_unassigned, plm::edge_unassigned};
    size_t turn = 0;
    auto add = [&](std::vector<size_t> corners) {
        std::vector<int> types;
        for (size_t k = 0; k < corners.size(); ++k) types.push_back(kinds[(turn++ * 7) % 5]);
        s.faces.push_back(std::move(corners));
        s.types.push_back(std::move(types));
    };
    auto id = [n](size_t i, size_t j) { return j * n + i; };
    for (size_t j = 0; j + 1 < n; ++j)
        for (size_t i = 0; i + 1 < n; ++i) {
            add({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            if (j == n / 2 && i == 3) {
                add({id(i, j), id(i + 1, j + 1), id(i, j + 1)});  // the same way round as the next
                add({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            } else {
                add({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            }
        }
    add({id(1, 0), id(0, 0), above});                 // a third facet on an edge
    add({id(n - 1, n - 2), id(n - 2, n - 2), above});  // and one late
    add({id(0, n - 1), id(1, n - 1), above, id(0, n - 1), apex, id(0, n - 2)});  // a corner twice
    return s;
}

// With `raw` the facets are linked as listed by the model's add_face, past
// the builder's own rules: loops of two sides stay.
BuildRecord build_on(const TroubledSheet& s, int threads, bool raw = false) {
    plm::test::ThreadCount count(threads);
    BuildRecord r;
    Model m;
    MeshBuilder b(m);
    std::vector<Vert*> verts;
    for (const Vec3& p : s.pos) verts.push_back(b.add_vertex(p));
    const size_t before = plm::test::assert_log().size();
    testing::internal::CaptureStdout();
    for (size_t f = 0; f < s.faces.size(); ++f) {
        if (!raw) {
            b.add_face(s.faces[f], s.types[f]);
            continue;
        }
        std::vector<Vert*> corners;
        for (size_t c : s.faces[f]) corners.push_back(verts[c]);
        plm::add_face(m, corners, s.types[f]);
    }
    r.sound = b.repair();
    r.repaired = model_digest(m);
    b.reset();
    r.reset = model_digest(m);
    r.printed = testing::internal::GetCapturedStdout();
    for (size_t k = before; k < plm::test::assert_log().size(); ++k)
        r.asserted.push_back(plm::test::assert_log()[k].expr);
    return r;
}

}  // namespace

// The repair reads a large mesh on the team: at one thread and at four it
// gives the same mesh, bit for bit, and says the same.
TEST(MeshBuilderRepair, LargeSheetComesOutAlikeOnOneAndSeveralThreads) {
    const TroubledSheet sheet = troubled_sheet(78);  // over 32k half-edges
    const BuildRecord one = build_on(sheet, 1);
    const BuildRecord four = build_on(sheet, 4);
    EXPECT_TRUE(one.sound);
    EXPECT_GT(std::count(one.repaired.begin(), one.repaired.end(), '\n'), 32768);
    EXPECT_EQ(four.sound, one.sound);
    EXPECT_EQ(four.printed, one.printed);
    EXPECT_EQ(four.asserted, one.asserted);
    EXPECT_TRUE(four.repaired == one.repaired);
    EXPECT_TRUE(four.reset == one.reset);
    EXPECT_NE(one.printed.find("connected"), std::string::npos) << one.printed;
    EXPECT_NE(one.printed.find("deleted 1 independent vert"), std::string::npos) << one.printed;
}

// The same for a mesh the checks refuse (loops of two sides, one early and
// one late in the lists), taken by the repair as it stands: the same reports
// in the same order.
TEST(MeshBuilderRepair, RefusedLargeSheetReportsAlikeOnOneAndSeveralThreads) {
    TroubledSheet sheet = troubled_sheet(78);
    // Over a side of the first row of cells, and of the last.
    const size_t last_row = 78 * 77 + 1;
    for (const auto& [at, corner] : {std::pair{size_t{5}, size_t{5}}, std::pair{sheet.faces.size(), last_row}}) {
        sheet.faces.insert(sheet.faces.begin() + std::ptrdiff_t(at), {corner, corner + 1});
        sheet.types.insert(sheet.types.begin() + std::ptrdiff_t(at), {plm::edge_valley, plm::edge_valley});
    }
    BuildRecord one, four;
    {
        plm::test::ExpectAssert any("");
        one = build_on(sheet, 1, true);
        four = build_on(sheet, 4, true);
    }
    EXPECT_FALSE(one.sound);
    EXPECT_FALSE(four.sound);
    EXPECT_EQ(four.printed, one.printed);
    EXPECT_EQ(four.asserted, one.asserted);
    ASSERT_FALSE(one.asserted.empty());
    EXPECT_EQ(one.asserted.front(), "each half-edge listed by its tail");
    EXPECT_TRUE(four.repaired == one.repaired);
    EXPECT_TRUE(four.reset == one.reset);
}

// A vertex of many facets has its sides sorted for the pairing; one of few
// has them scanned. Both give the same pairs: every spoke of a closed fan
// paired, the facet that comes third on a spoke left with a border twin.
TEST(MeshBuilderRepair, FanOfFewOrManyFacetsPairsTheSame) {
    for (const size_t n : {size_t{10}, size_t{100}}) {
        SCOPED_TRACE(n);
        std::vector<Vec3> pos = {{0, 0, 0}};
        for (size_t i = 0; i < n; ++i)
            pos.push_back({std::cos(2 * pi * double(i) / double(n)), std::sin(2 * pi * double(i) / double(n)), 0});
        pos.push_back({0.5, -0.5, 1});  // apex of the third facet on spoke 0-1
        Model m;
        MeshBuilder b(m);
        for (const Vec3& p : pos) b.add_vertex(p);
        for (size_t i = 1; i <= n; ++i) b.add_face({0, i, i % n + 1});
        Face* third = b.add_face({1, 0, n + 1});
        testing::internal::CaptureStdout();
        EXPECT_TRUE(b.repair());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("connected " + std::to_string(n) + " edges\n"), std::string::npos) << out;
        for (const Edge& e : m.edgelist) {
            ASSERT_NE(e.pair, nullptr);
            EXPECT_EQ(e.pair->pair, &e);
        }
        ASSERT_NE(third, nullptr);
        // Its side 1 -> 0 came third on the spoke; its others are its own.
        const Edge* h = third->edge;
        do {
            EXPECT_EQ(h->pair->face, nullptr);
            h = h->next;
        } while (h != third->edge);
        EXPECT_TRUE(check_consistency(m));
    }
}

namespace {

// A warped sheet of n by n cells, each a quad, a pair of triangles with a
// flat diagonal, or joined with the next into a hexagon, creases of every
// type: the reset splits polygons next to polygons and to triangles, and
// flips many of the new diagonals.
TroubledSheet warped_polygon_sheet(size_t n) {
    TroubledSheet s;
    for (size_t j = 0; j <= n; ++j)
        for (size_t i = 0; i <= n; ++i)
            s.pos.push_back({double(i) + 0.1 * double((i * 5 + j * 3) % 4), double(j),
                             1.5 * std::sin(1.7 * double(i) + 2.3 * double(j * j))});
    const int kinds[] = {plm::edge_mountain, plm::edge_valley, plm::edge_flat, plm::edge_unassigned};
    size_t turn = 0;
    auto add = [&](std::vector<size_t> corners) {
        std::vector<int> types;
        for (size_t k = 0; k < corners.size(); ++k) types.push_back(kinds[(turn++ * 5) % 4]);
        s.faces.push_back(std::move(corners));
        s.types.push_back(std::move(types));
    };
    auto id = [n](size_t i, size_t j) { return j * (n + 1) + i; };
    for (size_t j = 0; j < n; ++j)
        for (size_t i = 0; i < n; ++i) {
            const size_t kind = (i * 7 + j * 11) % 5;
            if (kind == 0) {
                add({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
                add({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
                s.types.back()[0] = s.types[s.types.size() - 2][2] = plm::edge_flat;
            } else if (kind == 1 && i + 1 < n) {
                add({id(i, j), id(i + 1, j), id(i + 2, j), id(i + 2, j + 1), id(i + 1, j + 1), id(i, j + 1)});
                ++i;
            } else {
                add({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
            }
        }
    return s;
}

}  // namespace

// The reset splits every facet and then refreshes all the pieces at once:
// the model comes out bit for bit as when each facet is split and refreshed
// in turn, as an edit splits one, before the reset's own work (the same
// flips, the same numbers), on one thread and on four.
TEST(MeshBuilderReset, SplitsAllFacetsAsOneAtATime) {
    const TroubledSheet sheet = warped_polygon_sheet(24);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        plm::test::ThreadCount count(threads);
        std::string digest[2], printed[2];
        for (int one_at_a_time : {0, 1}) {
            Model m;
            MeshBuilder b(m);
            for (const Vec3& p : sheet.pos) b.add_vertex(p);
            for (size_t f = 0; f < sheet.faces.size(); ++f) b.add_face(sheet.faces[f], sheet.types[f]);
            testing::internal::CaptureStdout();
            ASSERT_TRUE(b.repair());
            if (one_at_a_time)
                for (auto it = m.facelist.begin(); it != m.facelist.end(); ++it) triangulate_face(m, it->edge);
            b.reset();
            printed[one_at_a_time] = testing::internal::GetCapturedStdout();
            digest[one_at_a_time] = model_digest(m);
            EXPECT_TRUE(check_consistency(m));
            for (const Face& f : m.facelist) EXPECT_FALSE(f.flag);
        }
        EXPECT_GT(std::count(printed[0].begin(), printed[0].end(), ':'), 20) << "too few flips: " << printed[0];
        EXPECT_EQ(printed[0], printed[1]);
        EXPECT_TRUE(digest[0] == digest[1]);
    }
}
