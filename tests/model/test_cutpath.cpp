/*
 * Checks the shortest-path search, the edits of a model's cutpath and the cutting of sheets along
 * it. The sheets are mostly grids of triangles whose half-edges are picked by vertex numbers; a
 * half-edge points at its head vertex, and its tail is reached through its pair. Distances are
 * compared with a slow separate Dijkstra, and closed paths with a given loop whatever entry they
 * start at. The extend tests run update_distances before extend_cutpath. The cutting tests save
 * list sizes first, because cut_along_path changes the lists it is measured by.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/consistency.h"
#include "model/cut_path.h"
#include "model/model.h"
#include "model/parts.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"
#include "tests/support/model_checks.h"

using namespace plm;

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

using plm::test::expect_sound;

// Distance of a vertex that no search has reached, in the reference as in shortest_paths, so both
// results compare directly.
constexpr double kInf = std::numeric_limits<double>::infinity();

// n by n cells on (n + 1)^2 vertices, vertex (i, j) at index j * (n + 1) + i,
// optionally jittered so that shortest routes are unique and not along rows.
int gi(int n, int i, int j) { return j * (n + 1) + i; }

std::unique_ptr<Model> grid(int n, double jitter = 0) {
    std::vector<Vec3> pos;
    // Rows form the outer loop, so vertices are pushed in the order gi numbers them: for n = 3,
    // vertex (2, 1) is the seventh pushed and has index 1 * 4 + 2 = 6. Swapping the loops would
    // make the faces join the wrong vertices.
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            // The fractional part of a large sine is scattered but fixed, so every run builds the
            // same sheet. Less 0.5 and times jitter, a shift is at most half of jitter: 0.3 for a
            // jitter of 0.6.
            const double s = std::sin(12.9898 * i + 78.233 * j) * 43758.5453;
            const double t = std::sin(39.3468 * i + 11.135 * j) * 24634.6345;
            const double dx = jitter * (s - std::floor(s) - 0.5);
            const double dy = jitter * (t - std::floor(t) - 0.5);
            // Rim vertices keep their x and y, so the outline stays a square seen from above; only
            // z takes a small shift there.
            const bool edge = i == 0 || j == 0 || i == n || j == n;
            pos.emplace_back(i + (edge ? 0 : dx), j + (edge ? 0 : dy), 0.1 * jitter * dx * dy);
        }
    }
    std::vector<std::vector<int>> faces;
    // Each cell is passed as one quad, but the model holds triangles. On the flat sheets of the
    // reroute tests a cell is divided along the diagonal from (i, j) to (i + 1, j + 1), which
    // those tests rely on.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) faces.push_back({gi(n, i, j), gi(n, i + 1, j), gi(n, i + 1, j + 1), gi(n, i, j + 1)});
    return plm::test::build_model(pos, faces);
}

// Plain Dijkstra over the edges, O(V^2), lengths from the positions.
std::vector<double> reference_distances(Model& m, const std::vector<Vert*>& sources) {
    // Distances are returned in vertlist order, so a caller matches them to vertices by their
    // place in that list.
    std::vector<Vert*> verts;
    std::unordered_map<Vert*, size_t> index;
    for (Vert& v : m.vertlist) {
        index[&v] = verts.size();
        verts.push_back(&v);
    }
    std::vector<double> dist(verts.size(), kInf);
    std::vector<bool> done(verts.size(), false);
    for (Vert* s : sources) dist[index[s]] = 0;
    for (size_t round = 0; round < verts.size(); ++round) {
        size_t best = verts.size();
        for (size_t k = 0; k < verts.size(); ++k)
            if (!done[k] && dist[k] < kInf && (best == verts.size() || dist[k] < dist[best])) best = k;
        // The value verts.size() means no candidate was found: what is left cannot be reached and
        // keeps its infinite distance.
        if (best == verts.size()) break;
        done[best] = true;
        for (Edge* o : verts[best]->edge) {
            const size_t h = index[o->vert];
            // Measured from the positions instead of the stored length, so a stored length that
            // disagrees shows up as a mismatch.
            const double len = (o->vert->pos - verts[best]->pos).abs();
            dist[h] = std::min(dist[h], dist[best] + len);
        }
    }
    return dist;
}

std::vector<Vert*> boundary_verts(Model& m) {
    std::vector<Vert*> out;
    for (Vert& v : m.vertlist)
        if (v.boundary) out.push_back(&v);
    return out;
}

// Each entry's head is the next entry's tail, the last closing on the first.
bool chains(const std::list<Edge*>& path) {
    // An empty path counts as closed. A single entry is its own successor, so it passes only if
    // its edge starts and ends at the same vertex.
    if (path.empty()) return true;
    for (auto it = path.begin(); it != path.end(); ++it) {
        auto nx = std::next(it) == path.end() ? path.begin() : std::next(it);
        if ((*it)->vert != (*nx)->pair->vert) return false;
    }
    return true;
}

bool cyclically_equal(const std::list<Edge*>& a, const std::list<Edge*>& b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    std::vector<Edge*> x(a.begin(), a.end()), y(b.begin(), b.end());
    // A closed path may start at any entry, so b is turned to begin with a's first one: {q, r, p}
    // becomes {p, q, r}. Direction still counts, and that entry must occur once in b, since only
    // its first match is tried.
    auto start = std::find(y.begin(), y.end(), x.front());
    if (start == y.end()) return false;
    std::rotate(y.begin(), start, y.end());
    return x == y;
}

double path_length(const std::list<Edge*>& path) {
    // An edge walked out and back counts twice, once for each half.
    double s = 0;
    for (Edge* e : path) s += e->length;
    return s;
}

}  // namespace

// ---- distances ----

TEST(ShortestPaths, PathOfUnitEdgesCountsStepsBack) {
    // A strip whose bottom row has unit edges and whose rungs are long, so the
    // shortest routes run along the bottom row.
    const int k = 5;
    // Bottom vertices are 0 to 5, top ones 6 to 11. A rung is about 10.01 long, more than the
    // whole bottom row of 5, so no detour over the top can win.
    std::vector<Vec3> pos;
    for (int i = 0; i <= k; ++i) pos.emplace_back(i, 0, 0);
    for (int i = 0; i <= k; ++i) pos.emplace_back(i + 0.5, 10, 0);
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < k; ++i) {
        faces.push_back({i, i + 1, k + 1 + i});
        faces.push_back({i + 1, k + 2 + i, k + 1 + i});
    }
    auto m = plm::test::build_model(pos, faces);
    shortest_paths(*m, {vert_at(*m, 0)});
    for (int i = 0; i <= k; ++i) {
        Vert* v = vert_at(*m, i);
        EXPECT_DOUBLE_EQ(v->dist, i);
        if (i == 0) {
            EXPECT_EQ(v->pred, nullptr);
        } else {
            ASSERT_NE(v->pred, nullptr);
            EXPECT_EQ(v->pred->pair->vert, v);
            EXPECT_EQ(v->pred->vert, vert_at(*m, i - 1));
        }
    }
}

TEST(ShortestPaths, UnreachedVerticesKeepInfinityAndNoPred) {
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                                   {{0, 1, 2}, {3, 4, 5}});
    // An earlier search left a pred on the far part.
    Vert* far = vert_at(*m, 4);
    far->pred = half_edge(*m, 4, 3);
    // The search never gets to vertex 4, so the old pred goes only if every vertex is reset before
    // the search starts.
    shortest_paths(*m, {vert_at(*m, 0)});
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(vert_at(*m, i)->dist, kInf);
        EXPECT_EQ(vert_at(*m, i)->pred, nullptr);
    }
    EXPECT_NEAR(vert_at(*m, 1)->dist, 1.0, 1e-15);
}

TEST(ShortestPaths, SourceWithoutEdgesStopsTheSearch) {
    auto m = grid(2);
    Vert* lone = &m->vertlist.emplace_back(Vec3(9, 9, 0), Vec3(9, 9, 0));
    Vert* corner = vert_at(*m, 0);
    shortest_paths(*m, {corner, lone});  // the last source is searched first
    EXPECT_EQ(corner->dist, 0);
    EXPECT_EQ(lone->dist, 0);
    // The lone source has no edge to follow and ends the search before the corner is expanded:
    // both sources hold 0, yet the corner's neighbour stays at infinity.
    EXPECT_EQ(vert_at(*m, 1)->dist, kInf);
    shortest_paths(*m, {});  // no source: nothing changes
    // Still 0, not infinity: a call without sources does not even reset the distances.
    EXPECT_EQ(corner->dist, 0);
}

TEST(ShortestPaths, BoundaryDistancesMatchAnIndependentDijkstra) {
    auto m = grid(6, 0.6);
    update_distances(*m);
    const std::vector<double> ref = reference_distances(*m, boundary_verts(*m));
    size_t k = 0;
    for (Vert& v : m->vertlist) {
        EXPECT_NEAR(v.dist, ref[k++], 1e-12);
        // Following pred walks a route of exactly that length to the boundary.
        double walked = 0;
        Vert* at = &v;
        // The sheet has 49 vertices, so a proper route takes fewer than 49 steps; the limit only
        // ends the walk if the pred links run in a circle.
        for (int steps = 0; at->pred != nullptr && steps < 100; ++steps) {
            EXPECT_EQ(at->pred->pair->vert, at);
            walked += at->pred->length;
            at = at->pred->vert;
        }
        EXPECT_TRUE(at->boundary);
        EXPECT_NEAR(walked, v.dist, 1e-12);
    }
}

// ---- building and editing the path ----

TEST(CutpathFromFace, NullEmptiesAndADiscGivesItsBoundary) {
    auto m = grid(3, 0.3);
    // A leftover entry, so that an empty path afterwards proves it was cleared.
    m->cutpath = {half_edge(*m, 0, 1)};
    cutpath_from_face(*m, nullptr);
    EXPECT_TRUE(m->cutpath.empty());

    ASSERT_EQ(m->perimloops.size(), 1u);
    for (Face& f : m->facelist) {
        // The path found from the previous facet is still in place and has to be replaced, not
        // added to. Whichever facet is the start, the result is the whole outline, though it may
        // begin at another entry; the facet flags must be clear again afterwards.
        cutpath_from_face(*m, &f);
        EXPECT_TRUE(cyclically_equal(m->cutpath, m->perimloops.front())) << "from facet " << f.id;
        for (Face& g : m->facelist) EXPECT_FALSE(g.flag);
    }
    expect_sound(*m);
}

TEST(RerouteCutpath, MovesAFacetAcrossThePathAndBack) {
    const int n = 4;
    auto m = grid(n);
    Edge* start = half_edge(*m, gi(n, 1, 1), gi(n, 2, 1));
    // The three sides of the facet (1, 1), (2, 1), (2, 2). The facet across its side (2, 1) to (2,
    // 2) has (3, 2) as its third corner.
    m->cutpath = {start, start->next, start->next->next};
    const std::list<Edge*> around_one = m->cutpath;
    Face* across = half_edge(*m, gi(n, 2, 2), gi(n, 2, 1))->face;

    // The one shared side is replaced by the other two sides of the facet, so 3 entries become 3 -
    // 1 + 2 = 4, now going from (2, 1) by way of (3, 2) to (2, 2).
    ASSERT_TRUE(reroute_cutpath(*m, across));
    EXPECT_EQ(m->cutpath.size(), 4u);
    EXPECT_TRUE(chains(m->cutpath));
    EXPECT_EQ(std::count(m->cutpath.begin(), m->cutpath.end(), half_edge(*m, gi(n, 2, 1), gi(n, 2, 2))), 0);
    EXPECT_EQ(std::count(m->cutpath.begin(), m->cutpath.end(), half_edge(*m, gi(n, 2, 1), gi(n, 3, 2))), 1);

    // Now two sides of the same facet are on the path and are replaced by the third, 4 - 2 + 1 =
    // 3, which restores the first loop. The start entry may differ, hence the cyclic comparison.
    ASSERT_TRUE(reroute_cutpath(*m, across));
    EXPECT_TRUE(cyclically_equal(m->cutpath, around_one));
    for (Edge& e : m->edgelist) EXPECT_FALSE(e.flag);
    expect_sound(*m);
}

TEST(RerouteCutpath, RefusesAFacetThatDoesNotTouchThePathOnce) {
    const int n = 4;
    auto m = grid(n);
    Edge* start = half_edge(*m, gi(n, 1, 1), gi(n, 2, 1));
    m->cutpath = {start, start->next, start->next->next};
    const std::list<Edge*> before = m->cutpath;
    Face* far = half_edge(*m, gi(n, 3, 3), gi(n, 4, 3))->face;  // away from the path
    EXPECT_FALSE(reroute_cutpath(*m, far));
    EXPECT_FALSE(reroute_cutpath(*m, start->face));  // inside the path on all sides
    // Compared entry by entry, so a refusal may not even turn the list to another start.
    EXPECT_EQ(m->cutpath, before);
}

TEST(ExtendCutpath, RunsTheShortestRouteToTheBoundaryAndBack) {
    const int n = 6;
    auto m = grid(n, 0.6);
    Edge* e = half_edge(*m, gi(n, 2, 3), gi(n, 3, 3));
    m->cutpath = {e, e->pair};
    update_distances(*m);
    const std::vector<double> ref = reference_distances(*m, boundary_verts(*m));
    // Looks up the place of v in vertlist, because ref is ordered by that list and not by vertex
    // id.
    auto ref_of = [&](Vert* v) {
        return ref[std::distance(m->vertlist.begin(),
                                 std::find_if(m->vertlist.begin(), m->vertlist.end(),
                                              [&](Vert& w) { return &w == v; }))];
    };
    // The route has to leave from whichever end of the edge lies nearer to the rim.
    const double nearest = std::min(ref_of(e->vert), ref_of(e->pair->vert));

    extend_cutpath(*m, e);
    EXPECT_GT(m->cutpath.size(), 2u);
    EXPECT_TRUE(chains(m->cutpath));
    // The spike is walked out and back, so both the starting edge and the route to the rim count
    // twice.
    EXPECT_NEAR(path_length(m->cutpath), 2 * (e->length + nearest), 1e-12);
    // A spike: every entry's pair is on the path too, and it reaches a vertex
    // of the sheet's own boundary.
    bool reaches = false;
    for (Edge* c : m->cutpath) {
        EXPECT_EQ(std::count(m->cutpath.begin(), m->cutpath.end(), c->pair), 1);
        for (Edge* b : m->perimloops.front()) reaches |= b->vert == c->vert;
    }
    EXPECT_TRUE(reaches);
    expect_sound(*m);
}

TEST(ExtendCutpath, EdgeWithBothEndsOnTheBoundaryChangesNothing) {
    auto m = grid(3);
    // Both ends are on the boundary and so at distance 0: there is no route to add.
    update_distances(*m);
    Edge* rim = half_edge(*m, 0, 1);
    m->cutpath = {rim};
    extend_cutpath(*m, rim);
    EXPECT_EQ(m->cutpath, std::list<Edge*>{rim});
}

TEST(CloseCutpath, RemovesTheShorterBackAndForthStretch) {
    const int n = 3;
    auto m = grid(n);
    Edge* a = half_edge(*m, gi(n, 1, 1), gi(n, 2, 1));
    Edge* b = half_edge(*m, gi(n, 2, 1), gi(n, 2, 2));
    m->cutpath = {a, b, b->pair, a->pair};
    // The path is cyclic, so two stretches join a and its pair: a, b, b->pair, a->pair with four
    // entries, or a->pair, a across the end of the list with two. The shorter goes and b with its
    // pair remains.
    close_cutpath(*m, a);
    EXPECT_EQ(m->cutpath, (std::list<Edge*>{b, b->pair}));

    // Three entries: too short to hold a stretch.
    Edge* c = b->next;
    m->cutpath = {a, b, c};
    close_cutpath(*m, a);
    EXPECT_EQ(m->cutpath, (std::list<Edge*>{a, b, c}));
}

TEST(TrimCutpath, RemovesOnlyProperlyNestedStretches) {
    const int n = 3;
    auto m = grid(n);
    Edge* a = half_edge(*m, gi(n, 1, 1), gi(n, 2, 1));
    Edge* b = half_edge(*m, gi(n, 2, 1), gi(n, 2, 2));
    Edge* c = half_edge(*m, gi(n, 1, 2), gi(n, 1, 1));
    m->cutpath = {c, a, b, b->pair, a->pair, c->pair};
    // Counted afresh from the front on each use, since a trim that succeeds erases entries and
    // would leave saved iterators to them dangling.
    auto at = [&](int k) { return std::next(m->cutpath.begin(), k); };

    EXPECT_FALSE(trim_cutpath(*m, at(1), at(3)));  // b.pair is not a's pair
    EXPECT_EQ(m->cutpath.size(), 6u);
    EXPECT_TRUE(trim_cutpath(*m, at(1), at(4)));  // a .. a.pair, with b inside
    EXPECT_EQ(m->cutpath, (std::list<Edge*>{c, c->pair}));

    // Not nested all the way: a failure leaves the path as it was.
    m->cutpath = {a, b, c, a->pair};
    // The two ends are a pair, but b and c between them are not. The whole stretch must be checked
    // before the first entry is erased, or a failure would leave a half-trimmed path.
    EXPECT_FALSE(trim_cutpath(*m, m->cutpath.begin(), std::prev(m->cutpath.end())));
    EXPECT_EQ(m->cutpath.size(), 4u);
}

// ---- cutting open ----

TEST(CutAlongPath, EmptyPathOnlyDropsBareVertices) {
    auto m = grid(2);
    const size_t verts = m->vertlist.size(), edges = m->edgelist.size(), faces = m->facelist.size();
    // A vertex without edges, then entered in a stitch, both selections and an orient. Each of
    // these holds a pointer to it or to its stitch, so they have to go together with the vertex;
    // one bare vertex among six is enough to drop the orient.
    Vert* bare = &m->vertlist.emplace_back(Vec3(7, 7, 0), Vec3(7, 7, 0));
    m->stitchlist.emplace_back(bare, vert_at(*m, 0));
    m->selected_verts.push_back(bare);
    m->selected_stitches.push_back(&m->stitchlist.back());
    m->orientlist.emplace_back().verts = {bare, vert_at(*m, 0), vert_at(*m, 1),
                                          vert_at(*m, 2), vert_at(*m, 3), vert_at(*m, 4)};

    cut_along_path(*m);
    EXPECT_EQ(m->vertlist.size(), verts);
    EXPECT_EQ(m->edgelist.size(), edges);
    EXPECT_EQ(m->facelist.size(), faces);
    EXPECT_TRUE(m->stitchlist.empty());
    EXPECT_TRUE(m->selected_verts.empty());
    EXPECT_TRUE(m->selected_stitches.empty());
    EXPECT_TRUE(m->orientlist.empty());
    expect_sound(*m);
}

TEST(CutAlongPath, ChordSplitsTheSheetInTwo) {
    // The path may list one half of each edge, or run out and back.
    const int n = 3;
    for (bool out_and_back : {false, true}) {
        auto m = grid(n, 0.3);
        const size_t verts = m->vertlist.size(), edges = m->edgelist.size();
        std::list<Edge*> path;
        for (int i = 0; i < n; ++i) path.push_back(half_edge(*m, gi(n, i, 1), gi(n, i + 1, 1)));
        if (out_and_back) {
            const std::vector<Edge*> out(path.begin(), path.end());
            // Appended backwards so that the list runs back the way it came. Every edge is then
            // named twice but must be cut only once, so the counts below hold for both forms.
            for (auto it = out.rbegin(); it != out.rend(); ++it) path.push_back((*it)->pair);
        }
        m->cutpath = path;
        cut_along_path(*m);
        SCOPED_TRACE(out_and_back ? "out and back" : "one half");

        EXPECT_EQ(m->vertlist.size(), verts + n + 1);  // every vertex of the chord doubles
        // An opened edge becomes two edges of two halves each, so every one of the n edges adds
        // two half-edges: 6 for n = 3.
        EXPECT_EQ(m->edgelist.size(), edges + 2 * n);
        EXPECT_EQ(m->roots.size(), 2u);
        EXPECT_EQ(m->perimloops.size(), 2u);
        // Renumbered: the copies do not keep the numbers of what they copy.
        std::set<int> vert_ids;
        for (const Vert& v : m->vertlist) vert_ids.insert(v.id);
        EXPECT_EQ(vert_ids.size(), m->vertlist.size());
        EXPECT_EQ(*vert_ids.begin(), 0);
        std::map<int, int> halves_per_id;
        // The two halves of an edge share one id, so an edge and its copy with the same id would
        // give a count of 4.
        for (const Edge& e : m->edgelist) ++halves_per_id[e.id];
        for (const auto& [id, count] : halves_per_id) EXPECT_EQ(count, 2) << "edge id " << id;
        expect_sound(*m);

        // Both parts get parities and a layout.
        assign_layer_parity(*m);
        // Comes after the parities are assigned, and has to place both parts, not just the first.
        unfold_parts(*m);
        for (Face& f : m->facelist) {
            EXPECT_NE(f.parity_mv, 0);
            Edge* e = f.edge;
            // p2d belongs to the head corner of a half-edge, so the difference from prev's spans
            // this edge; the flat layout must keep its length.
            for (int k = 0; k < 3; ++k, e = e->next)
                EXPECT_NEAR((e->p2d - e->prev->p2d).abs(), e->length, 1e-9);
        }
    }
}

TEST(CutAlongPath, InteriorEdgeOpensASlit) {
    const int n = 3;
    auto m = grid(n);
    const size_t verts = m->vertlist.size(), edges = m->edgelist.size();
    m->cutpath = {half_edge(*m, gi(n, 1, 1), gi(n, 2, 1))};
    cut_along_path(*m);
    // Both ends are inside the sheet. With a single cut edge at a vertex, the facets around it
    // still hang together, so neither end doubles; the opened edge forms a hole with two sides,
    // listed after the outline.
    EXPECT_EQ(m->vertlist.size(), verts);
    EXPECT_EQ(m->edgelist.size(), edges + 2);
    ASSERT_EQ(m->perimloops.size(), 2u);
    EXPECT_EQ(m->perimloops.back().size(), 2u);
    EXPECT_EQ(m->roots.size(), 1u);
    expect_sound(*m);
}

TEST(CutAlongPath, EdgeFromTheBoundaryInwardsSplitsTheRimVertex) {
    const int n = 3;
    auto m = grid(n);
    const size_t verts = m->vertlist.size(), rim = m->perimloops.front().size();
    m->cutpath = {half_edge(*m, gi(n, 0, 1), gi(n, 1, 1))};
    cut_along_path(*m);
    // Only the rim end doubles, since there the cut divides the facets around the vertex; the
    // inner end keeps its fan in one piece. Both sides of the cut join the outline, which grows
    // from 12 to 14 sides.
    EXPECT_EQ(m->vertlist.size(), verts + 1);
    ASSERT_EQ(m->perimloops.size(), 1u);
    EXPECT_EQ(m->perimloops.front().size(), rim + 2);
    EXPECT_EQ(m->roots.size(), 1u);
    expect_sound(*m);
}
