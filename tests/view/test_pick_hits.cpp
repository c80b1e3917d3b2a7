// Hit records of a GL selection pass read without GL, and the selection that
// a pick leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/numbering.h"
#include "model/selection.h"
#include "tests/support/model_fixtures.h"
#include "view/pick_hits.h"

using namespace plm;
using plm::test::face_at;
using plm::test::half_edge;
using plm::test::vert_at;

namespace {

using Words = std::vector<uint32_t>;

// One record of two names at depths zmin..zmax.
void record(Words& w, uint32_t kind, uint32_t id, uint32_t zmin, uint32_t zmax) {
    // The words follow the GL selection buffer: number of names, nearest depth, farthest depth,
    // then the names from the bottom of the stack up. Here that is the kind and then the id, five
    // words in total.
    w.insert(w.end(), {2u, zmin, zmax, kind, id});
}

constexpr uint32_t kVertex = 1, kEdge = 2, kFacet = 3, kOverlay = 4;
// An id of -1 turns into this value once it is stored as an unsigned name.
constexpr uint32_t kNoName = 0xFFFFFFFFu;

TEST(MidDepth, StaysWithinThirtyTwoBits) {
    // Adding the two depths first would wrap around in 32 bits. Half the difference added to the
    // lower one does not: 0xFFFFFFF0 + 15 / 2 = 0xFFFFFFF7. The halving rounds down, so 0 and 3
    // give 1.
    EXPECT_EQ(mid_depth(0xFFFFFFF0u, 0xFFFFFFFFu), 0xFFFFFFF7u);
    EXPECT_EQ(mid_depth(100, 100), 100u);
    EXPECT_EQ(mid_depth(0, 3), 1u);
}

TEST(HitRecords, ReadsWhatTheCountAndTheBufferHold) {
    Words w;
    record(w, kFacet, 1, 5, 6);
    w.insert(w.end(), {3u, 7, 8, 1, 2, 3});  // three names
    // The records take five and six words, so the reader must step by the name count of each
    // record and not by a fixed size.
    EXPECT_EQ(read_hit_records(w, 2).size(), 2u);
    EXPECT_EQ(read_hit_records(w, 2)[1].names, (Words{1, 2, 3}));
    EXPECT_TRUE(read_hit_records(w, -1).empty());  // overflow
    // A count beyond the buffer, or a record cut short, reads no further.
    EXPECT_EQ(read_hit_records(w, 5).size(), 2u);
    // Ten words remain, and the second record announces three names but has two. It is dropped
    // whole, while the first is still returned.
    w.resize(w.size() - 1);
    EXPECT_EQ(read_hit_records(w, 2).size(), 1u);
}

// Square with its diagonal; ids: vertices 0..3, facets 0..1, edges by pairs.
struct Square {
    std::unique_ptr<Model> m = plm::test::flat_square_with_diagonal();
    // Hits name elements by id, so the ids must be assigned before a test builds a buffer from
    // them.
    Square() {
        assign_ids(*m);
        clear_selection(*m, 'a');
    }
    uint32_t edge_id(int a, int b) const { return static_cast<uint32_t>(half_edge(*m, a, b)->id); }
    // The half by which a pick finds the edge: the smaller head id.
    Edge* primary(int a, int b) const { return a < b ? half_edge(*m, b, a) : half_edge(*m, a, b); }
};

TEST(ParseHits, NearestTableOfCases) {
    Square sq;
    Model& m = *sq.m;
    m.stitchlist.emplace_back(vert_at(m, 0), vert_at(m, 2));
    m.equal_length_groups.emplace_back();
    m.equal_length_groups.back().edges = {half_edge(m, 0, 1), half_edge(m, 3, 2)};
    // Both halves of the diagonal become flat, so the two flat crease rows differ in show_flat
    // alone.
    half_edge(m, 0, 2)->type = half_edge(m, 2, 0)->type = edge_flat;
    // The stitch and the group were added after the fixture numbered the model, so it is numbered
    // again. Both are drawn as overlays and share one id range, and the edge ids below are read
    // after this point.
    assign_ids(m);  // stitch 0, group 1
    const uint32_t diagonal = sq.edge_id(0, 2), side = sq.edge_id(0, 1);
    Edge* side_primary = sq.primary(0, 1);
    const uint32_t z = 1000;

    struct Case {
        const char* what;
        Words buffer;
        int count;
        PickKind kind;
        bool show_flat;
        std::vector<Face*> faces;
        std::vector<Edge*> edges;
        std::vector<Stitch*> stitches;
        std::vector<Edgegroup*> groups;
    };
    // Each quadruple is kind, id, nearest and farthest depth, the argument order of record and not
    // the word order of the buffer.
    auto w = [](std::initializer_list<std::array<uint32_t, 4>> recs) {
        Words out;
        for (const auto& r : recs) record(out, r[0], r[1], r[2], r[3]);
        return out;
    };
    // Two rows need care. In the overlay row with two hits, the group at depth 1000 is found first
    // and the stitch at depth 5 then takes its place, so the groups must come back empty. In the
    // unnamed edge row the nearer record has no usable id, and it must not block the side one step
    // behind it.
    const Case cases[] = {
        {"nearer facet wins", w({{kFacet, 0, 100, 100}, {kFacet, 1, 50, 50}}), 2, PickKind::facet, true,
         {face_at(m, 1)}, {}, {}, {}},
        {"equal depths keep the first", w({{kFacet, 1, 70, 70}, {kFacet, 0, 70, 70}}), 2, PickKind::facet, true,
         {face_at(m, 1)}, {}, {}, {}},
        {"other kinds pass over", w({{kEdge, side, 1, 1}, {kFacet, 0, 9, 9}}), 2, PickKind::facet, true,
         {face_at(m, 0)}, {}, {}, {}},
        {"flat crease hidden", w({{kEdge, diagonal, z, z}}), 1, PickKind::edge, false, {}, {}, {}, {}},
        {"flat crease shown", w({{kEdge, diagonal, z, z}}), 1, PickKind::edge, true, {},
         {sq.primary(0, 2)},
         {}, {}},
        {"unnamed overlay", w({{kOverlay, kNoName, z, z}}), 1, PickKind::overlay, true, {}, {}, {}, {}},
        {"group id after the stitch", w({{kOverlay, 1, z, z}}), 1, PickKind::overlay, true, {}, {}, {},
         {&m.equal_length_groups.front()}},
        {"nearer stitch replaces a group", w({{kOverlay, 1, z, z}, {kOverlay, 0, 5, 5}}), 2, PickKind::overlay,
         true, {}, {}, {&m.stitchlist.front()}, {}},
        // The force diagram's under-stroke carries no id of its own.
        {"unnamed edge, no throw", w({{kEdge, kNoName, z, z}, {kEdge, side, z + 1, z + 1}}), 2, PickKind::edge,
         true, {}, {side_primary}, {}, {}},
        {"overflow counts nothing", w({{kFacet, 0, 1, 1}}), -1, PickKind::facet, true, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The literal true asks for the nearest hit; the crossing test below passes false and
        // collects instead.
        const PickResult r = parse_hits(m, c.buffer, c.count, c.kind, true, c.show_flat);
        EXPECT_EQ(r.faces, c.faces);
        EXPECT_EQ(r.edges, c.edges);
        EXPECT_EQ(r.stitches, c.stitches);
        EXPECT_EQ(r.groups, c.groups);
        EXPECT_TRUE(r.verts.empty());
    }
}

TEST(ParseHits, CrossingTakesEveryElementOnceAndEdgesWithTheirPairs) {
    Square sq;
    Model& m = *sq.m;
    m.refvertlist.emplace_back(plm::test::Vec3(3, 3, 0), plm::test::Vec3(3, 3, 0));
    // The reference vertex continues the numbering of the four ordinary ones and gets id 4.
    assign_ids(m);
    Words w;
    record(w, kVertex, 1, 5, 5);
    record(w, kVertex, 4, 5, 5);  // the reference vertex
    record(w, kVertex, 1, 9, 9);  // a copy of the same vertex drawn again
    // Three records give two elements, because a vertex already collected is not added again.
    PickResult r = parse_hits(m, w, 3, PickKind::vertex, false, true);
    EXPECT_EQ(r.verts, (std::vector<Vert*>{vert_at(m, 1), &m.refvertlist.front()}));

    w.clear();
    record(w, kEdge, sq.edge_id(1, 2), 5, 5);
    r = parse_hits(m, w, 1, PickKind::edge, false, true);
    // A single record is enough for both halves of the edge.
    ASSERT_EQ(r.edges.size(), 2u);
    EXPECT_EQ(r.edges[0]->pair, r.edges[1]);
}

TEST(ParseHitsEnclosed, ElementsWhoseVerticesWereAllHit) {
    Square sq;
    Model& m = *sq.m;
    Words w;
    // Vertex 3 is left out, so facet 1, which has it as a corner, is not enclosed even though the
    // buffer holds a record for that facet.
    for (uint32_t v : {0u, 1u, 2u}) record(w, kVertex, v, 5, 5);
    record(w, kFacet, 1, 5, 5);  // facet records do not count here
    const int n = 4;
    EXPECT_EQ(parse_hits_enclosed(m, w, n, PickKind::facet, true).faces, std::vector<Face*>{face_at(m, 0)});
    EXPECT_EQ(parse_hits_enclosed(m, w, n, PickKind::vertex, true).verts.size(), 3u);
    // Sides 0-1 and 1-2 and the diagonal 0-2, each by both halves.
    EXPECT_EQ(parse_hits_enclosed(m, w, n, PickKind::edge, true).edges.size(), 6u);
    half_edge(m, 0, 2)->type = half_edge(m, 2, 0)->type = edge_flat;
    // The flat diagonal drops out with both halves, so 6 becomes 4.
    EXPECT_EQ(parse_hits_enclosed(m, w, n, PickKind::edge, false).edges.size(), 4u);
}

TEST(UpdateSelection, ToggleReplaceAndClear) {
    Square sq;
    Model& m = *sq.m;
    Vert* v0 = vert_at(m, 0);
    Vert* v1 = vert_at(m, 1);
    Face* f = face_at(m, 0);
    // The old flags are cleared while the lists still describe them; then the lists are refilled
    // and apply_selection sets the flags to match. Each case so starts from v0 and f selected.
    auto reset = [&] {
        clear_selection(m, 'a');
        m.selected_verts = {v0};
        m.selected_faces = {f};
        apply_selection(m);
    };
    PickResult none;
    PickResult pick_v0, pick_v1;
    pick_v0.verts = {v0};
    pick_v1.verts = {v1};

    reset();
    update_selection(m, none, true, false);  // a toggling miss keeps everything
    EXPECT_EQ(m.selected_verts.size(), 1u);
    EXPECT_EQ(m.selected_faces.size(), 1u);

    reset();
    update_selection(m, none, false, false);  // a replacing miss clears everything
    EXPECT_TRUE(m.selected_verts.empty() && m.selected_faces.empty());
    EXPECT_FALSE(v0->selected || f->selected);

    reset();
    // With the last argument true, a pick on something already selected keeps the whole selection,
    // the facet included.
    update_selection(m, pick_v0, false, true);  // already selected: unchanged
    EXPECT_EQ(m.selected_verts, std::list<Vert*>{v0});
    EXPECT_EQ(m.selected_faces, std::list<Face*>{f});

    reset();
    // Only the picked kind is replaced: v1 takes the place of v0 and the facet stays.
    update_selection(m, pick_v1, false, true);  // replaces the vertices only
    EXPECT_EQ(m.selected_verts, std::list<Vert*>{v1});
    EXPECT_FALSE(v0->selected);
    EXPECT_EQ(m.selected_faces, std::list<Face*>{f});

    reset();
    update_selection(m, pick_v1, true, true);  // toggling adds
    EXPECT_EQ(m.selected_verts, (std::list<Vert*>{v0, v1}));
    // There is no reset before this call, so it works on the pair v0 and v1 left by the previous
    // one.
    update_selection(m, pick_v0, true, true);  // and removes
    EXPECT_EQ(m.selected_verts, std::list<Vert*>{v1});
}

TEST(UpdateSelection, ToggledEdgeLeavesWithBothHalves) {
    Square sq;
    Model& m = *sq.m;
    Edge* a = half_edge(m, 1, 2);
    Edge* primary = sq.primary(1, 2);
    PickResult p;
    // If each listed half toggled the whole edge, the second would undo the first. The two entries
    // must act as one toggle: two halves in after the first call, none after the second.
    p.edges = {primary, primary->pair};  // as a crossing pick counts it
    update_selection(m, p, true, true);
    EXPECT_EQ(m.selected_edges.size(), 2u);
    EXPECT_TRUE(a->selected && a->pair->selected);
    update_selection(m, p, true, true);
    EXPECT_TRUE(m.selected_edges.empty());
    EXPECT_FALSE(a->selected || a->pair->selected);
}

TEST(PickRegion, CentreInGlWindowCoordinatesAndAtLeastFourPixels) {
    const int viewport[4] = {10, 20, 300, 200};
    // The region is centred between the corners, at (41, 100) in window coordinates, and y is then
    // turned over because GL counts from the bottom. The width of 2 is raised to 4, while the
    // height of 100 stays.
    const PickRegion r = pick_region({40, 50}, {42, 150}, viewport);
    EXPECT_EQ(r.x, 41 - 10);
    EXPECT_EQ(r.y, 200 - 100 + 20);
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.height, 100);
    EXPECT_EQ(pick_half_size(PickKind::vertex), 8);
    EXPECT_EQ(pick_half_size(PickKind::edge), 4);
    EXPECT_EQ(pick_half_size(PickKind::overlay), 4);
    EXPECT_EQ(pick_half_size(PickKind::facet), 0.5);
}

TEST(SelectionBuffer, CountsReferenceVertices) {
    Square sq;
    Model& m = *sq.m;
    // The size is taken before the vertices are added, so the check measures growth and does not
    // depend on the base size.
    const std::size_t plain = selection_buffer_size(m);
    for (int k = 0; k < 1000; ++k) m.refvertlist.emplace_back(plm::test::Vec3(k, 0, 0), plm::test::Vec3(k, 0, 0));
    // Each point hit writes a record of five words.
    EXPECT_GE(selection_buffer_size(m), plain + 5 * 1000);
}

}  // namespace
