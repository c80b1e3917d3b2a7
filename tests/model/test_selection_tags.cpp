/*
 * Checks the selection, tag and motion path functions on a small square mesh. Selection state is
 * held twice: a `selected` byte on the elements and pointer lists on the model. `apply_selection`
 * writes the lists into the bytes, `collect_selection` rebuilds the lists from the bytes, and
 * `clear_selection` zeroes the bytes of one kind but empties the lists of several, so the tests
 * check both sides after a call. The tag and motion path tests then cover records keyed by name or
 * by vertex address, including how they survive a copy of the model.
 */
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "model/model.h"
#include "model/numbering.h"
#include "model/selection.h"
#include "model/tags.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

// The square with a stitch, one group per kind, an orient record and a
// reference vertex, all unselected.
std::unique_ptr<Model> square_with_overlays() {
    auto m = plm::test::flat_square_with_diagonal();
    m->refvertlist.emplace_back(Vec3(3, 3, 0), Vec3(3, 3, 0));
    // The reference vertex has to be in its list first, because the stitch keeps a pointer to it.
    m->stitchlist.emplace_back(vert_at(*m, 0), &m->refvertlist.back());
    m->eqten_groups.emplace_back().edges = {half_edge(*m, 0, 1)};
    m->equal_length_groups.emplace_back().edges = {half_edge(*m, 1, 2)};
    m->equal_angle_groups.emplace_back().edges = {half_edge(*m, 0, 2)};
    // The six entries are all vertex 0: the tests use only the address of this record, never its
    // geometry.
    m->orientlist.emplace_back().verts = std::vector<Vert*>(6, vert_at(*m, 0));
    assign_ids(*m);
    return m;
}

template <class List>
int count_selected(const List& list) {
    int n = 0;
    // Counts nonzero bytes instead of adding them up, so a byte holding another value than 1 still
    // counts once.
    for (const auto& x : list) n += x.selected != 0;
    return n;
}

}  // namespace

// Only one half is listed, and `apply_selection` sets the byte on its twin as well. Collecting
// then walks the bytes, which is why the single entry comes back as two. The chosen edge must have
// a twin, since `h->pair` is dereferenced.
TEST(Selection, OneListedHalfSelectsBothHalvesInListOrder) {
    auto m = square_with_overlays();
    Edge* h = half_edge(*m, 2, 0);
    m->selected_edges = {h};
    apply_selection(*m);
    collect_selection(*m);
    ASSERT_EQ(m->selected_edges.size(), 2u);
    EXPECT_TRUE(h->selected && h->pair->selected);
    std::vector<Edge*> in_list_order;
    // Which half comes first depends on how the fixture built the mesh, so the expected order is
    // read from `edgelist`.
    for (Edge& e : m->edgelist)
        if (&e == h || &e == h->pair) in_list_order.push_back(&e);
    EXPECT_EQ(std::vector<Edge*>(m->selected_edges.begin(), m->selected_edges.end()), in_list_order);
    EXPECT_EQ(count_selected(m->edgelist), 2);
}

TEST(Selection, ClearingOneKindEmptiesEveryListButKeepsOtherBytes) {
    auto m = square_with_overlays();
    vert_at(*m, 1)->selected = 1;
    vert_at(*m, 3)->selected = 1;
    collect_selection(*m);
    ASSERT_EQ(m->selected_verts.size(), 2u);

    // Clearing edges also empties `selected_verts`, while both vertex bytes stay set. The lists
    // are therefore stale until `collect_selection` restores them from the bytes.
    clear_selection(*m, 'e');
    EXPECT_EQ(count_selected(m->vertlist), 2);
    EXPECT_TRUE(m->selected_verts.empty());
    collect_selection(*m);
    EXPECT_EQ(m->selected_verts, (std::list<Vert*>{vert_at(*m, 1), vert_at(*m, 3)}));

    clear_selection(*m, 'v');
    EXPECT_EQ(count_selected(m->vertlist), 0);
}

TEST(Selection, ClearByKind) {
    struct Row {
        char kind;
        int verts, refverts, edges, faces, stitches, groups;  // bytes left set
    };
    // Kind 'v' covers reference vertices too, and 'g' covers all three group lists. The unknown
    // kind 'x' leaves every byte set, yet the pointer lists checked below are still emptied.
    const Row table[] = {
        {'a', 0, 0, 0, 0, 0, 0}, {'v', 0, 0, 1, 1, 1, 3}, {'e', 4, 1, 0, 1, 1, 3}, {'f', 4, 1, 1, 0, 1, 3},
        {'s', 4, 1, 1, 1, 0, 3}, {'g', 4, 1, 1, 1, 1, 0}, {'x', 4, 1, 1, 1, 1, 3},
    };
    for (const Row& row : table) {
        auto m = square_with_overlays();
        for (Vert& v : m->vertlist) v.selected = 1;
        m->refvertlist.front().selected = 1;
        m->edgelist.front().selected = 1;
        m->facelist.front().selected = 1;
        m->stitchlist.front().selected = 1;
        for (auto* list : {&m->eqten_groups, &m->equal_length_groups, &m->equal_angle_groups})
            list->front().selected = 1;
        collect_selection(*m);
        // Filled by hand after collecting, so the last check concerns the clear alone: the orient
        // selection outlives every kind, 'a' included.
        m->selected_orients = {&m->orientlist.front()};

        clear_selection(*m, row.kind);
        SCOPED_TRACE(std::string("kind ") + row.kind);
        EXPECT_EQ(count_selected(m->vertlist), row.verts);
        EXPECT_EQ(count_selected(m->refvertlist), row.refverts);
        EXPECT_EQ(count_selected(m->edgelist), row.edges);
        EXPECT_EQ(count_selected(m->facelist), row.faces);
        EXPECT_EQ(count_selected(m->stitchlist), row.stitches);
        EXPECT_EQ(count_selected(m->eqten_groups) + count_selected(m->equal_length_groups) +
                      count_selected(m->equal_angle_groups),
                  row.groups);
        EXPECT_TRUE(m->selected_faces.empty() && m->selected_verts.empty() && m->selected_edges.empty() &&
                    m->selected_stitches.empty() && m->selected_groups.empty());
        EXPECT_EQ(m->selected_orients.size(), 1u);
    }
}

TEST(Selection, ApplyLeavesReferenceVertexBytesAlone) {
    auto m = square_with_overlays();
    vert_at(*m, 2)->selected = 1;
    Vert* ref = &m->refvertlist.front();
    ref->selected = 1;
    // With empty lists this zeroes the byte of vertex 2 but not that of the reference vertex,
    // which the next collect then puts into `selected_verts`.
    apply_selection(*m);  // lists are empty
    collect_selection(*m);
    EXPECT_EQ(vert_at(*m, 2)->selected, 0);
    EXPECT_EQ(m->selected_verts, std::list<Vert*>{ref});
}

TEST(Selection, ApplySetsEveryListedKind) {
    auto m = square_with_overlays();
    Face* f = plm::test::face_at(*m, 1);
    m->selected_faces = {f};
    m->selected_verts = {vert_at(*m, 3)};
    m->selected_stitches = {&m->stitchlist.front()};
    m->selected_groups = {&m->equal_angle_groups.front()};
    // Shows that applying replaces the old bytes and does not merely add the listed ones.
    m->edgelist.back().selected = 1;  // not listed: cleared
    apply_selection(*m);
    EXPECT_EQ(f->selected, 1);
    EXPECT_EQ(count_selected(m->facelist), 1);
    EXPECT_EQ(count_selected(m->vertlist), 1);
    EXPECT_EQ(count_selected(m->edgelist), 0);
    EXPECT_EQ(m->stitchlist.front().selected, 1);
    EXPECT_EQ(m->equal_angle_groups.front().selected, 1);
}

TEST(Selection, CollectPutsEqualTensionGroupsFirst) {
    auto m = square_with_overlays();
    // Bytes are set in the opposite order to the expected result, so the order must come from the
    // collecting walk.
    m->equal_angle_groups.front().selected = 1;
    m->eqten_groups.front().selected = 1;
    collect_selection(*m);
    EXPECT_EQ(m->selected_groups, (std::list<Model::Edgegroup*>{&m->eqten_groups.front(),
                                                                &m->equal_angle_groups.front()}));
}

TEST(Tags, TaggingAppendsUnderOneNameAndKeepsDuplicates) {
    auto m = plm::test::flat_square_with_diagonal();
    const std::list<Edge*> three = {half_edge(*m, 0, 1), half_edge(*m, 1, 2), half_edge(*m, 2, 0)};
    tag_edges(*m, three, "rim");
    ASSERT_EQ(m->tags.size(), 1u);
    const plm::TagSet& set = m->tags.at("rim");
    EXPECT_EQ(set.name, "rim");
    EXPECT_EQ(set.edges, three);
    EXPECT_TRUE(set.faces.empty());
    EXPECT_TRUE(set.verts.empty());

    // Nothing is deduplicated: three edges tagged twice give six entries.
    tag_edges(*m, three, "rim");
    EXPECT_EQ(m->tags.at("rim").edges.size(), 6u);
    // Faces join the existing "rim" record, so only the new name in the next call raises the
    // number of tags to two.
    tag_faces(*m, {plm::test::face_at(*m, 0)}, "rim");
    tag_verts(*m, {vert_at(*m, 3)}, "\xc3\xa9tiquette");  // UTF-8 names are kept as given
    EXPECT_EQ(m->tags.at("rim").faces.size(), 1u);
    EXPECT_EQ(m->tags.size(), 2u);
    EXPECT_EQ(m->tags.at("\xc3\xa9tiquette").name, "\xc3\xa9tiquette");
}

TEST(MotionPaths, RecordKeepsOneKeyframePerFrameOnSupportVerticesOnly) {
    auto m = plm::test::flat_square_with_diagonal();
    Vert* support = vert_at(*m, 1);
    Vert* plain = vert_at(*m, 2);
    support->support = true;
    m->current_frame = 5;
    record_keyframe(*m, *support);
    record_keyframe(*m, *plain);
    support->pos = Vec3(1, 0, 2);
    // Same frame 5 after a move: the new position replaces the stored one, so there is still one
    // keyframe.
    record_keyframe(*m, *support);

    ASSERT_EQ(m->motion_paths.size(), 1u);
    const Model::MotionPath& path = m->motion_paths.at(support);
    EXPECT_EQ(path.vert, support);
    EXPECT_EQ(path.keyframes.size(), 1u);
    EXPECT_TRUE(path.Exist(5));
    EXPECT_EQ(path.get_point(5), Vec3(1, 0, 2));
}

TEST(MotionPaths, GetPointOfAMissingFrameReportsAndInsertsNothing) {
    Model::MotionPath path;
    path.keyframes[0] = Vec3(1, 2, 3);
    plm::test::ExpectAssert expect("Exist(i)");
    // The missing frame trips the check and yields a zero vector. The size afterwards proves that
    // the lookup did not create an entry for frame 4.
    EXPECT_EQ(path.get_point(4), Vec3(0, 0, 0));
    EXPECT_EQ(path.keyframes.size(), 1u);
    EXPECT_FALSE(path.Exist(4));
}

// Each vertex tests the frame left by the one before it. For paths {4} and {5} starting at 5,
// vertex 0 lacks 5 and steps to 4, then vertex 2 lacks 4 and steps to 3. In the reverse order
// vertex 2 would hold 5 and the result would be 4. With {0} and {0} the result is 3, not 0: there
// is one step per vertex and no search for a stored frame.
TEST(MotionPaths, CheckKeyframesStepsBackOncePerVertexLackingTheFrame) {
    const struct {
        std::vector<int> first, second;  // keyframes of the paths of vertices 0 and 2
        int expected;
    } table[] = {
        {{0}, {0}, 3},
        {{0}, {4}, 4},  // the second vertex sees frame 4, which it holds
        {{5}, {5}, 5},
        {{4}, {5}, 3},  // the order is vertlist order: the second test sees 4
    };
    for (const auto& row : table) {
        auto m = plm::test::flat_square_with_diagonal();
        Vert* a = vert_at(*m, 0);
        Vert* b = vert_at(*m, 2);
        // Insert the later vertex first: the walk must follow vertlist, not the map.
        for (auto [v, frames] : {std::pair{b, row.second}, std::pair{a, row.first}}) {
            Model::MotionPath& path = m->motion_paths[v];
            // Indexing the map creates an empty path, so its vertex has to be filled in by hand.
            path.vert = v;
            for (int f : frames) path.keyframes[f] = v->pos;
        }
        m->current_frame = 5;
        check_keyframes(*m, 1);
        EXPECT_EQ(m->current_frame, row.expected);
    }
}

TEST(MotionPaths, CopyRekeysPathsAndTagsByTheCopysElements) {
    auto source = plm::test::flat_square_with_diagonal();
    Vert* v = vert_at(*source, 3);
    v->support = true;
    source->current_frame = 2;
    record_keyframe(*source, *v);
    tag_verts(*source, {v}, "top");
    tag_edges(*source, {half_edge(*source, 2, 3)}, "top");

    Model copy(*source);
    // The source is destroyed before the checks, so the copy has to stand on its own elements.
    // Looking up `cv` by address proves that the map keys were translated as well as the stored
    // pointers.
    source.reset();
    Vert* cv = vert_at(copy, 3);
    ASSERT_EQ(copy.motion_paths.size(), 1u);
    ASSERT_EQ(copy.motion_paths.count(cv), 1u);
    EXPECT_EQ(copy.motion_paths.at(cv).vert, cv);
    EXPECT_EQ(copy.motion_paths.at(cv).get_point(2), cv->pos);
    EXPECT_EQ(copy.tags.at("top").verts.front(), cv);
    EXPECT_EQ(copy.tags.at("top").edges.front(), half_edge(copy, 2, 3));
    plm::test::expect_all_pointers_owned(copy);
}
