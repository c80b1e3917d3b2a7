// The reset after a load reads and writes on the OpenMP team (half-edge
// kinds, parities, numbering, geometry, targets, boxes, layout means): it
// must leave the same bits whatever the thread count. The sheets are large
// enough for every pass to split over the team.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/messages.h"
#include "model/mesh_arrays.h"
#include "model/mesh_builder.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/parallel_each.h"
#include "tests/support/linalg_test_util.h"

using namespace plm;

namespace {

using Vec3 = vector3dT<double>;

// Everything the reset writes, element by element in list order, as bit
// patterns (a NaN equals itself), with links as list positions.
class State {
public:
    explicit State(const Model& m) {
        long k = 0;
        for (const Vert& v : m.vertlist) place_[&v] = k++;
        for (const Vert& v : m.refvertlist) place_[&v] = k++;
        for (const Edge& e : m.edgelist) place_[&e] = k++;
        for (const Face& f : m.facelist) place_[&f] = k++;
        for (const Vert& v : m.vertlist) {
            section("vertex");
            add(v.id, v.id_var, v.index_in, v.index_out, v.parity_mv, v.parity_supp, v.xy.id_var);
            add(v.normal, v.load, v.xy.x, v.xy.y, v.defect, v.defect_target, v.alt_sum, v.alt_sum_target);
            add(v.fold_sum, v.boundary, v.flag, link(v.rep), v.edge.size());
            for (const Edge* o : v.edge) add(link(o));
        }
        for (const Edge& e : m.edgelist) {
            section("half-edge");
            add(e.id, e.index, e.id_var, e.type, e.flag, e.boundary, e.dir, e.bend, e.height, e.inv_height);
            add(e.fold_weight0, e.fold_weight1, e.p2d.x, e.p2d.y, e.p2d_flat.x, e.p2d_flat.y);
            add(e.sector_cos, e.sector_sin, e.sector, e.cot, e.cot_ref, e.fold_angle, e.target_fold_angle);
            add(e.length, e.length2d, e.rest_length, e.flexibility, e.valley_limit, e.mountain_limit);
            add(link(e.vert), link(e.face), link(e.pair), link(e.next), link(e.prev));
        }
        for (const Face& f : m.facelist) {
            section("facet");
            add(f.id, f.flag, f.area, f.normal, f.dual_point, f.parity_mv, f.parity_supp, link(f.edge));
        }
        section("model");
        for (const Edge* r : m.roots) add(link(r));
        for (const auto& loop : m.perimloops) {
            add(loop.size());
            for (const Edge* e : loop) add(link(e));
        }
        for (const BoundingBox* b : {&m.bbox, &m.bbox_uv, &m.bbox_cp, &m.bbox_flat, &m.bbox_face})
            add(b->min, b->max);
        add(m.n_var, m.n_vert_all, m.n_vert_in, m.n_vert_out, m.n_edge_all, m.n_edge_in, m.n_edge_half);
        add(m.n_face_all, m.ids_valid);
    }

    // Where the first difference lies, empty when there is none.
    std::string difference(const State& o) const {
        const size_t n = std::min(bits_.size(), o.bits_.size());
        for (size_t i = 0; i < n; ++i)
            if (bits_[i] != o.bits_[i]) return "word " + std::to_string(i) + ", in a " + section_at(i);
        if (bits_.size() != o.bits_.size()) return "length " + std::to_string(bits_.size()) + " against " +
                                                  std::to_string(o.bits_.size());
        return "";
    }

private:
    void section(const char* name) {
        if (sections_.empty() || sections_.back().second != name) sections_.emplace_back(bits_.size(), name);
    }
    std::string section_at(size_t i) const {
        std::string name = "?";
        for (const auto& [begin, s] : sections_)
            if (begin <= i) name = s;
        return name;
    }
    long link(const void* p) const {
        if (!p) return -1;
        const auto it = place_.find(p);
        return it == place_.end() ? -2 : it->second;
    }
    void word(double x) { bits_.push_back(std::bit_cast<uint64_t>(x)); }
    void word(const Vec3& v) {
        word(v.x);
        word(v.y);
        word(v.z);
    }
    template <class T>
    void word(T x) {
        bits_.push_back(static_cast<uint64_t>(x));
    }
    template <class... T>
    void add(const T&... x) {
        (word(x), ...);
    }

    std::unordered_map<const void*, long> place_;
    std::vector<uint64_t> bits_;
    std::vector<std::pair<size_t, const char*>> sections_;
};

// An n by n grid of unit cells in the xy plane at height z(i, j), offset by
// `origin` along x, each cell split into two triangles by a flat diagonal,
// rows of mountains and valleys between; cells for which `hole` holds are
// left out. Vertices no cell uses move to the reference list.
void add_sheet(PolygonMesh& mesh, int n, double origin, const std::function<double(int, int)>& z,
               const std::function<bool(int, int)>& hole = {}) {
    const size_t first = mesh.positions.size();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) mesh.positions.push_back({origin + i, double(j), z(i, j)});
    const auto id = [&](int i, int j) { return first + size_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (hole && hole(i, j)) continue;
            const int below = j % 2 ? edge_mountain : edge_valley;
            const int above = j % 2 ? edge_valley : edge_mountain;
            mesh.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            mesh.side_types.push_back({below, edge_unassigned, edge_flat});
            mesh.faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            mesh.side_types.push_back({edge_flat, above, edge_unassigned});
        }
}

// The same grid with every cell one quadrilateral: the reset splits them.
void add_quad_sheet(PolygonMesh& mesh, int n, const std::function<double(int, int)>& z) {
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) mesh.positions.push_back({double(i), double(j), z(i, j)});
    const auto id = [&](int i, int j) { return size_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) mesh.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
}

double flat(int, int) { return 0; }
// Pleats across x, a little uneven so that no two heights repeat exactly.
double pleated(int i, int j) { return (i % 2 ? 0.4 : 0.0) + 1e-3 * ((i * 7 + j * 13) % 11); }
// Heights that fold some flat diagonals past a right angle: the reset flips them.
double crumpled(int i, int j) { return ((i * 37 + j * 91) % 17) * 0.35; }

struct Case {
    const char* name;
    std::function<void(PolygonMesh&)> mesh;
    bool edge_unknowns = false;  // force densities numbered as unknowns
};

const Case cases[] = {
    {"flat sheet", [](PolygonMesh& p) { add_sheet(p, 70, 0, flat); }},
    {"pleated sheet", [](PolygonMesh& p) { add_sheet(p, 70, 0, pleated); }},
    {"crumpled sheet", [](PolygonMesh& p) { add_sheet(p, 70, 0, crumpled); }},
    {"three parts",
     [](PolygonMesh& p) {
         add_sheet(p, 40, 0, flat);
         add_sheet(p, 40, 50, pleated);
         add_sheet(p, 40, 100, crumpled);
     }},
    {"sheet with holes",
     [](PolygonMesh& p) { add_sheet(p, 70, 0, pleated, [](int i, int j) { return i % 9 == 4 && j % 7 == 3; }); }},
    {"quadrilaterals", [](PolygonMesh& p) { add_quad_sheet(p, 70, pleated); }},
    {"force densities as unknowns", [](PolygonMesh& p) { add_sheet(p, 70, 0, pleated); }, true},
};

std::unique_ptr<Model> built(const Case& c, int threads) {
    plm::test::ThreadCount team(threads);
    ScopedMessageSink quiet;  // the flips are named one by one
    auto m = std::make_unique<Model>();
    m->option[ConstraintOptions::gravity] = c.edge_unknowns;
    PolygonMesh mesh;
    c.mesh(mesh);
    std::string reason;
    EXPECT_TRUE(build_polygon_mesh(*m, mesh, &reason)) << reason;
    return m;
}

TEST(ResetThreadCounts, SameBitsOnOneThreadAndOnTheTeam) {
    for (const Case& c : cases) {
        auto alone = built(c, 1);
        ASSERT_GT(alone->vertlist.size(), parallel_threshold) << c.name << ": too small to reach the team";
        const State reference(*alone);
        for (int threads : {4, 3}) {
            auto team = built(c, threads);
            EXPECT_EQ(reference.difference(State(*team)), "") << c.name << ", " << threads << " threads";
        }
    }
}

// The arrays walk the lists from both ends on the team: every element in
// its list place, for an odd and an even count.
TEST(ResetThreadCounts, MeshArraysFollowTheLists) {
    for (const Case* c : {&cases[0], &cases[5]}) {
        auto m = built(*c, 1);
        for (bool odd : {false, true}) {
            // Unlinked elements make the counts odd or even.
            if ((m->edgelist.size() % 2 == 1) != odd) m->edgelist.emplace_back();
            if ((m->facelist.size() % 2 == 1) != odd) m->facelist.emplace_back();
            for (int threads : {1, 4}) {
                plm::test::ThreadCount team(threads);
                const MeshArrays a = mesh_arrays(*m);
                ASSERT_EQ(a.edges.size(), m->edgelist.size());
                ASSERT_EQ(a.faces.size(), m->facelist.size());
                ASSERT_EQ(a.verts.size(), m->vertlist.size());
                size_t k = 0;
                for (Edge& e : m->edgelist) EXPECT_EQ(a.edges[k++], &e) << c->name << ", " << threads << " threads";
                k = 0;
                for (Face& f : m->facelist) EXPECT_EQ(a.faces[k++], &f) << c->name << ", " << threads << " threads";
                k = 0;
                for (Vert& v : m->vertlist) EXPECT_EQ(a.verts[k++], &v) << c->name << ", " << threads << " threads";
            }
        }
    }
}

// A pair link that is not mutual (a broken mesh) gets the numbering of the
// walk in list order on the team too.
TEST(ResetThreadCounts, NumberingWithAOneWayPairLink) {
    const Case& sheet = cases[1];
    std::vector<State> states;
    for (int threads : {1, 4}) {
        auto m = built(sheet, threads);
        plm::test::ThreadCount team(threads);
        // An interior half whose twin is left pointing elsewhere.
        Edge* e = nullptr;
        for (Edge& h : m->edgelist)
            if (!h.boundary && h.pair && h.next && h.next->pair && !h.next->boundary) e = &h;
        ASSERT_NE(e, nullptr);
        e->pair = e->next->pair;
        assign_ids(*m);
        states.emplace_back(*m);
    }
    EXPECT_EQ(states[0].difference(states[1]), "");
}

}  // namespace
