// A model written, read back and written again: the same file, and the same
// vertices, facets, crease types, targets, angles, forces, groups, stitches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/constants.h"
#include "files/fold_reader.h"
#include "model/consistency.h"
#include "model/cut_path.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/mesh_builder.h"
#include "model/parts.h"
#include "model/topology_edits.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/fold_files.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

namespace {

using plm::Edge;
using plm::Model;
using plm::Vert;
using plm::test::saved_fold_text;
using plm::test::Vec3;

using plm::pi;

bool read_back(Model& m, const std::string& text) {
    const plm::test::LoadedFold r = plm::test::load_fold_captured(m, text);
    EXPECT_TRUE(r.result.ok) << r.console;
    return r.result.ok;
}

// File index of every vertex: vertlist, then refvertlist.
std::map<const Vert*, int> file_index(const Model& m) {
    std::map<const Vert*, int> index;
    for (const Vert& v : m.vertlist) index.emplace(&v, static_cast<int>(index.size()));
    for (const Vert& v : m.refvertlist) index.emplace(&v, static_cast<int>(index.size()));
    return index;
}

struct EdgeRecord {
    int type;
    double target, fold, force;
};

// Every edge by its unordered pair of file indices.
std::map<std::set<int>, EdgeRecord> edges_by_ends(const Model& m) {
    const auto index = file_index(m);
    std::map<std::set<int>, EdgeRecord> out;
    for (const Edge& e : m.edgelist) {
        const std::set<int> ends{index.at(e.vert), index.at(e.pair->vert)};
        out[ends] = {e.type, e.target_fold_angle, e.fold_angle, e.force_density * e.length};
    }
    return out;
}

// Groups as lists of (tail, head) file indices.
std::vector<std::vector<std::set<int>>> groups_as_ends(const Model& m,
                                                       const std::list<Model::Edgegroup>& groups) {
    const auto index = file_index(m);
    std::vector<std::vector<std::set<int>>> out;
    for (const Model::Edgegroup& g : groups) {
        auto& members = out.emplace_back();
        for (const Edge* e : g.edges) members.push_back({index.at(e->vert), index.at(e->pair->vert)});
    }
    return out;
}

// A folded Miura-ori with every kind of crease, forces, each kind of group,
// a stitch between two sheet vertices and one to a reference vertex. Positions
// are rounded to six decimals, which the text keeps exactly.
std::unique_ptr<Model> rich_model(int reference_vertices) {
    auto m = plm::test::miura_ori(3, 2, 0.6);
    for (Vert& v : m->vertlist)
        for (int i = 0; i < 3; ++i) v.pos[i] = std::round(v.pos[i] * 1e6) / 1e6;
    update_all(*m);
    plm::take_rest_lengths(*m);  // at rest as rounded

    const int n = 3;
    auto edge = [&](int i0, int j0, int i1, int j1) {
        Edge* e = plm::test::half_edge(*m, plm::test::miura_index(n, i0, j0), plm::test::miura_index(n, i1, j1));
        EXPECT_NE(e, nullptr);
        return e;
    };
    auto set_type = [](Edge* e, int type, double target) {
        e->type = e->pair->type = type;
        e->set_target_angle(target);
    };
    set_type(edge(1, 1, 2, 1), plm::edge_supp_mountain, -pi);
    set_type(edge(2, 0, 2, 1), plm::edge_supp_valley, pi);
    update_all(*m);  // fold angles unwrapped against the new targets
    int forced = 0;
    for (Edge& e : m->edgelist) {
        if (e.boundary || e.type == plm::edge_flat || e.primary_sign() <= 0) continue;
        e.force_density = e.pair->force_density = 0.25 * ++forced;
    }
    m->eqten_groups.emplace_back().edges = {edge(1, 1, 2, 1), edge(1, 0, 1, 1)};
    m->equal_length_groups.emplace_back().edges = {edge(0, 0, 1, 0), edge(1, 0, 2, 0), edge(2, 0, 3, 0)};
    m->equal_angle_groups.emplace_back().edges = {edge(1, 1, 1, 2), edge(2, 1, 2, 0)};
    m->stitchlist.emplace_back(plm::test::vert_at(*m, 0), plm::test::vert_at(*m, 11));
    for (int k = 0; k < reference_vertices; ++k) {
        Vert& r = m->refvertlist.emplace_back(Vec3{-1.5, 0.25 * k, 2}, Vec3{0, 0, 0});
        m->stitchlist.emplace_back(plm::test::vert_at(*m, 5), &r);
    }
    assign_ids(*m);
    return m;
}

TEST(FoldRoundTrip, WriteReadWriteGivesTheSameFile) {
    auto m = rich_model(3);
    const std::string first = saved_fold_text(*m, true);
    // The file carries every kind of data this test is about.
    for (const char* key : {"\"M\"", "\"V\"", "\"F\"", "\"B\"", "kst:SupplementM", "kst:SupplementV",
                            "kst:constraints_equalTension", "kst:constraints_equalLength",
                            "kst:constraints_equalFoldAngle", "kst:constraints_stitch"})
        EXPECT_NE(first.find(key), std::string::npos) << key;
    Model back;
    ASSERT_TRUE(read_back(back, first));
    EXPECT_EQ(saved_fold_text(back, true), first);
}

TEST(FoldRoundTrip, EverythingSurvives) {
    auto m = rich_model(2);
    Model back;
    ASSERT_TRUE(read_back(back, saved_fold_text(*m, true)));
    EXPECT_TRUE(check_consistency(back));

    EXPECT_EQ(back.vertlist.size(), m->vertlist.size());
    EXPECT_EQ(back.facelist.size(), m->facelist.size());
    EXPECT_EQ(back.edgelist.size(), m->edgelist.size());

    // Positions: exactly, since they were rounded to what the text keeps.
    auto a = m->vertlist.begin();
    for (const Vert& v : back.vertlist) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v.pos[i], a->pos[i], 1e-14 * std::max(1.0, std::fabs(a->pos[i])));
        ++a;
    }
    // Reference vertices come back in their order.
    ASSERT_EQ(back.refvertlist.size(), 2u);
    EXPECT_EQ(back.refvertlist.front().pos, m->refvertlist.front().pos);
    EXPECT_EQ(back.refvertlist.back().pos, m->refvertlist.back().pos);

    // Crease types, targets from the types, fold angles and forces.
    const auto before = edges_by_ends(*m);
    const auto after = edges_by_ends(back);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [ends, rec] : before) {
        ASSERT_TRUE(after.count(ends));
        const EdgeRecord& got = after.at(ends);
        EXPECT_EQ(got.type, rec.type);
        EXPECT_EQ(got.target, rec.target);
        EXPECT_NEAR(got.fold, rec.fold, 1e-12);
        EXPECT_NEAR(got.force, rec.force, 1e-12);
    }

    EXPECT_EQ(groups_as_ends(back, back.eqten_groups), groups_as_ends(*m, m->eqten_groups));
    EXPECT_EQ(groups_as_ends(back, back.equal_length_groups), groups_as_ends(*m, m->equal_length_groups));
    EXPECT_EQ(groups_as_ends(back, back.equal_angle_groups), groups_as_ends(*m, m->equal_angle_groups));

    // Stitches by position.
    ASSERT_EQ(back.stitchlist.size(), m->stitchlist.size());
    auto s = m->stitchlist.begin();
    for (const plm::Stitch& t : back.stitchlist) {
        EXPECT_EQ(t.vert0->pos, s->vert0->pos);
        EXPECT_EQ(t.vert1->pos, s->vert1->pos);
        ++s;
    }
}

TEST(FoldRoundTrip, PlanarFacetsKeepCreasesAndGroups) {
    // Merged facets come back triangulated, possibly along other diagonals;
    // the creases, their angles and forces, groups of creases and stitches stay.
    auto m = rich_model(1);
    Model back;
    ASSERT_TRUE(read_back(back, saved_fold_text(*m, false)));
    EXPECT_TRUE(check_consistency(back));
    EXPECT_EQ(back.facelist.size(), m->facelist.size());
    const auto before = edges_by_ends(*m);
    const auto after = edges_by_ends(back);
    for (const auto& [ends, rec] : before) {
        if (rec.type == plm::edge_flat) continue;
        ASSERT_TRUE(after.count(ends));
        EXPECT_EQ(after.at(ends).type, rec.type);
        EXPECT_NEAR(after.at(ends).fold, rec.fold, 1e-12);
        EXPECT_NEAR(after.at(ends).force, rec.force, 1e-12);
    }
    EXPECT_EQ(groups_as_ends(back, back.equal_length_groups), groups_as_ends(*m, m->equal_length_groups));
    EXPECT_EQ(back.stitchlist.size(), m->stitchlist.size());
}

TEST(FoldRoundTrip, TheProgramsOwnEdgeAndVertexValuesSurvive) {
    // Custom targets, rest lengths other than the length, rigid edges and
    // grounded vertices come back from both kinds of file.
    auto m = rich_model(0);
    const int n = 3;
    auto edge = [&](int i0, int j0, int i1, int j1) {
        return plm::test::half_edge(*m, plm::test::miura_index(n, i0, j0), plm::test::miura_index(n, i1, j1));
    };
    Edge* mountain = nullptr;
    Edge* valley = nullptr;
    for (Edge& e : m->edgelist) {
        if (e.type == plm::edge_mountain && !mountain) mountain = &e;
        if (e.type == plm::edge_valley && !valley) valley = &e;
    }
    ASSERT_TRUE(mountain && valley);
    mountain->set_target_angle(-2.0);
    valley->set_target_angle(1.25);
    Edge* side = edge(0, 0, 1, 0);
    Edge* inner = edge(1, 1, 1, 2);
    ASSERT_TRUE(side && inner);
    side->rest_length = side->pair->rest_length = 1.5 * side->length;
    inner->rest_length = inner->pair->rest_length = 0.75 * inner->length;
    inner->rigid = inner->pair->rigid = true;
    plm::test::vert_at(*m, 0)->grounded = true;
    plm::test::vert_at(*m, 6)->grounded = true;

    for (const bool write_tri : {true, false}) {
        SCOPED_TRACE(write_tri ? "triangles" : "planar facets");
        const std::string text = saved_fold_text(*m, write_tri);
        Model back;
        ASSERT_TRUE(read_back(back, text));
        const auto index = file_index(back);
        std::map<std::set<int>, const Edge*> by_ends;
        for (const Edge& e : back.edgelist) by_ends[{index.at(e.vert), index.at(e.pair->vert)}] = &e;
        const auto original = file_index(*m);
        for (const Edge& e : m->edgelist) {
            if (!write_tri && e.type == plm::edge_flat) continue;  // merged away
            const std::set<int> ends{original.at(e.vert), original.at(e.pair->vert)};
            ASSERT_TRUE(by_ends.count(ends));
            const Edge& b = *by_ends.at(ends);
            EXPECT_NEAR(b.target_fold_angle, e.target_fold_angle, 1e-14);
            EXPECT_NEAR(b.rest_length, e.rest_length, 1e-12 * e.rest_length);
            EXPECT_EQ(b.rigid, e.rigid);
        }
        auto a = m->vertlist.begin();
        for (const Vert& v : back.vertlist) EXPECT_EQ(v.grounded, (a++)->grounded);
    }

    // Without those values a file loads as before: targets from the crease
    // types, rest lengths from the lengths, nothing rigid or grounded.
    auto plain = rich_model(0);
    const std::string text = saved_fold_text(*plain, true);
    for (const char* key : {"kst:targetFoldAngle", "kst:restLength", "kst:rigid", "kst:grounded"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    Model back;
    ASSERT_TRUE(read_back(back, text));
    for (const Edge& e : back.edgelist) {
        EXPECT_EQ(e.target_fold_angle, e.boundary ? 0.0 : plm::target_fold_angle_of(e.type));
        EXPECT_EQ(e.rest_length, e.length);
        EXPECT_FALSE(e.rigid);
    }
    for (const Vert& v : back.vertlist) EXPECT_FALSE(v.grounded);
}

TEST(FoldRoundTrip, UnweldedSlitsStayOpen) {
    // A 3 by 3 grid of unit squares, each split by a flat diagonal; vertex
    // (i, j) is 4 j + i, so 5, 6, 9 and 10 are the inner ones.
    plm::test::Sheet grid;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) grid.pos.push_back({double(i), double(j), 0});
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int a = 4 * j + i;
            grid.faces.push_back({a, a + 1, a + 5, a + 4});
            grid.types[{a, a + 5}] = plm::edge_flat;
        }
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cuts;
    };
    const Case cases[] = {
        {"one edge between inner vertices", {{5, 6}}},
        {"two edges through an inner vertex", {{5, 6}, {6, 10}}},
        {"from the border inwards", {{1, 5}}},
        {"a crease between inner vertices", {{9, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plm::test::Sheet sheet = grid;
        if (std::string(c.name).find("crease") != std::string::npos) sheet.types[{9, 10}] = plm::edge_mountain;
        auto m = plm::test::build_model(sheet);
        for (const auto& [a, b] : c.cuts) {
            Edge* e = plm::test::half_edge(*m, a, b);
            ASSERT_NE(e, nullptr);
            testing::internal::CaptureStdout();
            ASSERT_TRUE(plm::cut_edge(*m, e));
            testing::internal::GetCapturedStdout();
        }
        auto border_halves = [](const Model& x) {
            size_t k = 0;
            for (const Edge& e : x.edgelist) k += e.face == nullptr;
            return k;
        };
        for (const bool write_tri : {true, false}) {
            SCOPED_TRACE(write_tri ? "triangles" : "planar facets");
            const std::string text = saved_fold_text(*m, write_tri);
            Model back;
            ASSERT_TRUE(read_back(back, text));
            EXPECT_TRUE(check_consistency(back));
            EXPECT_EQ(back.vertlist.size(), m->vertlist.size());
            EXPECT_EQ(border_halves(back), border_halves(*m));
            EXPECT_EQ(back.perimloops.size(), m->perimloops.size());
        }
    }
}

// What a save and reload must give back, in both kinds of file.
struct Shape {
    size_t verts, half_edges, facets, parts, loops;
};

Shape shape_of(const Model& m) {
    Model copy(m);
    copy.roots.clear();
    plm::count_parts(copy);
    return {m.vertlist.size(), m.edgelist.size(), m.facelist.size(), copy.roots.size(), m.perimloops.size()};
}

void expect_same_shape(const Model& m, const Model& back) {
    const Shape a = shape_of(m), b = shape_of(back);
    EXPECT_EQ(b.verts, a.verts);
    EXPECT_EQ(b.half_edges, a.half_edges);
    EXPECT_EQ(b.facets, a.facets);
    EXPECT_EQ(b.parts, a.parts);
    EXPECT_EQ(b.loops, a.loops);
}

TEST(FoldRoundTrip, SlitEndingAtAPinchedBorderVertexStaysOneVertex) {
    // The 3 by 3 grid of split squares; the slit 5-6 runs between inner
    // vertices, then the facets of the square 2-3-7-6 go, so that the slit's
    // end 6 also lies on the outer border: two fans meet there. A reader must
    // open the slit without splitting 6.
    plm::test::Sheet grid;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) grid.pos.push_back({double(i), double(j), 0});
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int a = 4 * j + i;
            grid.faces.push_back({a, a + 1, a + 5, a + 4});
            grid.types[{a, a + 5}] = plm::edge_flat;
        }
    auto m = plm::test::build_model(grid);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(plm::cut_edge(*m, plm::test::half_edge(*m, 5, 6)));
    // The two triangles of the square 2-3-7-6: facets 4 and 5 of the fans.
    plm::delete_face(*m, plm::test::face_at(*m, 5));
    plm::delete_face(*m, plm::test::face_at(*m, 4));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(check_consistency(*m));
    ASSERT_EQ(m->vertlist.size(), 15u);  // the corner 3 went with its square
    for (const bool write_tri : {true, false}) {
        SCOPED_TRACE(write_tri ? "triangles" : "planar facets");
        Model back;
        ASSERT_TRUE(read_back(back, saved_fold_text(*m, write_tri)));
        EXPECT_TRUE(check_consistency(back));
        expect_same_shape(*m, back);
    }
}

TEST(FoldRoundTrip, ThreeFacetsOnOneEdgeKeepTheirWeldedPair) {
    // Triangles on the edge 0-1: two welded, the third on its own. Whichever
    // facet comes first (edits leave them in any order; the third first is
    // the case that matters), the welded pair is not written "B" (a reader
    // would open it).
    const std::vector<Vec3> pos = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}, {0.5, 0.5, 1}};
    const std::vector<std::vector<size_t>> triangles = {{0, 1, 2}, {1, 0, 3}, {1, 0, 4}};
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 0, 1}, {0, 2, 1}};
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        Model m;
        plm::MeshBuilder b(m);
        for (const Vec3& p : pos) b.add_vertex(p);
        for (int k : order) b.add_face(triangles[static_cast<size_t>(k)]);
        testing::internal::CaptureStdout();
        b.repair();
        b.reset();
        testing::internal::GetCapturedStdout();
        auto alone = std::find_if(m.facelist.begin(), m.facelist.end(), [](const plm::Face& f) {
            // Its side on 0-1 has a border twin.
            for (const Edge* h = f.edge;; h = h->next) {
                const bool on_01 = h->vert->pos.y == 0 && h->prev->vert->pos.y == 0;
                if (on_01 && !h->pair->face) return true;
                if (h->next == f.edge) return false;
            }
        });
        ASSERT_NE(alone, m.facelist.end());
        m.facelist.splice(m.facelist.begin(), m.facelist, alone);
        for (const bool write_tri : {true, false}) {
            SCOPED_TRACE(write_tri ? "triangles" : "planar facets");
            const std::string text = saved_fold_text(m, write_tri);
            Model back;
            ASSERT_TRUE(read_back(back, text));
            expect_same_shape(m, back);
            Model again;
            ASSERT_TRUE(read_back(again, saved_fold_text(back, write_tri)));
            expect_same_shape(m, again);
        }
    }
}

TEST(FoldRoundTrip, PlanarFacetsKeepAFlatFanWhoseCentreTouchesAnotherFacet) {
    // A square cut into four flat triangles around its centre 4, and a
    // triangle that touches the sheet only at 4: the fan's region has no
    // corner at 4 on its outline, but 4 is no loose point either. Merged over,
    // the square came back as two triangles.
    plm::test::Sheet s;
    s.pos = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0}, {0.5, 0.5, 1}, {1, 0.5, 1}};
    s.faces = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {4, 5, 6}};
    for (int k = 0; k < 4; ++k) s.types[{k, 4}] = plm::edge_flat;
    auto m = plm::test::build_model(s);
    Model back;
    ASSERT_TRUE(read_back(back, saved_fold_text(*m, false)));
    EXPECT_TRUE(check_consistency(back));
    expect_same_shape(*m, back);
}

TEST(FoldRoundTrip, EdgesOfTheCutPathStayWelded) {
    // The cut path marks welded edges as boundary; a file must not call them
    // "B", or a reader opens them.
    auto m = plm::test::miura_ori(3, 2, 0.4);
    // From the border inwards along the crease line i = 1.
    for (int j = 0; j < 2; ++j)
        m->cutpath.push_back(plm::test::half_edge(*m, plm::test::miura_index(3, 1, j), plm::test::miura_index(3, 1, j + 1)));
    testing::internal::CaptureStdout();
    plm::mark_cutpath(*m);
    testing::internal::GetCapturedStdout();
    size_t marked = 0;
    for (const Edge& e : m->edgelist) marked += e.boundary && e.face && e.pair->face;
    ASSERT_GT(marked, 0u);
    for (const bool write_tri : {true, false}) {
        SCOPED_TRACE(write_tri ? "triangles" : "planar facets");
        Model back;
        ASSERT_TRUE(read_back(back, saved_fold_text(*m, write_tri)));
        expect_same_shape(*m, back);
        const auto before = edges_by_ends(*m), after = edges_by_ends(back);
        for (const auto& [ends, rec] : before)
            if (rec.type != plm::edge_flat) {
                EXPECT_EQ(after.at(ends).type, rec.type);
            }
    }
}

}  // namespace
