// Structural checks on broken meshes, perimeter loops and boundary marking.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/boundary.h"
#include "model/consistency.h"
#include "model/mesh_arrays.h"
#include "model/model.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/linalg_test_util.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::half_edge;
using plm::test::vert_at;
using plm::test::Vec3;

namespace {

// Several expected assertions at once, released innermost first.
class ExpectAsserts {
public:
    // Each text gets its own heap object, so an expectation keeps its address while the vector
    // grows. An empty list registers nothing, which is how cases without assertions run.
    explicit ExpectAsserts(const std::vector<std::string>& texts) {
        for (const std::string& t : texts) list_.push_back(std::make_unique<plm::test::ExpectAssert>(t));
    }
    // A vector's own destructor promises no order for its elements, so they are popped from the
    // back by hand: the last one built goes first, as nested scopes would do it.
    ~ExpectAsserts() {
        while (!list_.empty()) list_.pop_back();
    }

private:
    std::vector<std::unique_ptr<plm::test::ExpectAssert>> list_;
};

// Every entry has a facet and a facet-less pair; each entry's head is the
// tail of the next, around to the first.
void expect_closed_loop(const std::list<Edge*>& loop) {
    for (auto it = loop.begin(); it != loop.end(); ++it) {
        // The last entry is compared with the first, so a loop that is merely a connected chain
        // fails. A single entry is compared with itself.
        const Edge* next = std::next(it) == loop.end() ? loop.front() : *std::next(it);
        EXPECT_NE((*it)->face, nullptr);
        EXPECT_EQ((*it)->pair->face, nullptr);
        // A half-edge stores only its head in `vert`; its tail is the head of its pair. This
        // reads: head of this entry equals tail of the next.
        EXPECT_EQ((*it)->vert, next->pair->vert);
    }
}

}  // namespace

// Each case damages a fresh square, runs check_consistency and compares three things: the
// assertions raised, the text printed and the returned verdict.
TEST(CheckConsistency, BrokenMeshTable) {
    // The square (0,1,2) + (0,2,3): facet A holds 0->1, 1->2, 2->0, facet B
    // 0->2, 2->3, 3->0; the diagonal 0-2 is a valley inside the sheet.
    struct Case {
        std::string name;
        // Receives the sound mesh and changes it in place before the check runs.
        std::function<void(Model&)> damage;
        // Pieces that must occur somewhere in the captured output. An empty list demands complete
        // silence.
        std::vector<std::string> printed;
        // Expression texts of the assertions the damage must raise, one expectation for each.
        std::vector<std::string> asserted;
    };
    auto facet = [](Model& m, int k) { return plm::test::face_at(m, k); };
    const std::vector<Case> cases = {
        {"intact", [](Model&) {}, {}, {}},
        {"nulled pair",
         [](Model& m) { half_edge(m, 0, 2)->pair = nullptr; },
         {"edge->pair == null\t", "edge != edge->pair->pair\t"},
         {"edge->pair != nullptr"}},
        {"pair of the pair is another half",
         [](Model& m) { half_edge(m, 0, 2)->pair = half_edge(m, 2, 3); },
         {"edge != edge->pair->pair\t"},
         {"edge->type == edge->pair->type", "vert == edge->pair->vert"}},
        {"nulled next",
         [](Model& m) { half_edge(m, 0, 1)->next = nullptr; },
         {},
         {"edge->next != nullptr", "edge->prev->next == edge", "face loop closes through sides naming the face"}},
        {"nulled prev",
         [](Model& m) { half_edge(m, 0, 1)->prev = nullptr; },
         {},
         {"edge->prev != nullptr", "edge->next->prev == edge"}},
        {"halves of one edge with different types",
         [](Model& m) { half_edge(m, 0, 2)->type = plm::edge_mountain; },
         {},
         {"edge->type == edge->pair->type"}},
        {"vertex without outgoing half-edges",
         [](Model& m) { m.vertlist.emplace_back(Vec3(5, 5, 0), Vec3(5, 5, 0)); },
         {},
         {"vert->edge.size() > 0"}},
        {"outgoing half-edge with another tail",
         [](Model& m) { vert_at(m, 0)->edge.push_back(half_edge(m, 1, 2)); },
         {},
         {"vert == edge->pair->vert", "each half-edge listed once by its tail"}},
        {"half-edge missing from its tail's outgoing list",
         [](Model& m) { std::erase(vert_at(m, 0)->edge, half_edge(m, 0, 1)); },
         {},
         {"each half-edge listed by its tail"}},
        {"half-edge listed twice by its tail",
         [](Model& m) { vert_at(m, 0)->edge.push_back(half_edge(m, 0, 1)); },
         {},
         {"each half-edge listed once by its tail"}},
        {"reference vertex listing a half-edge",
         [](Model& m) { m.refvertlist.emplace_back(Vec3(5, 5, 0), Vec3(5, 5, 0)).edge.push_back(half_edge(m, 0, 1)); },
         {},
         {"refvert->edge.empty()"}},
        {"null outgoing entry",
         [](Model& m) { vert_at(m, 0)->edge.push_back(nullptr); },
         {},
         {"edge != nullptr"}},
        {"facet whose edge belongs to another facet",
         [facet](Model& m) { facet(m, 0)->edge = half_edge(m, 0, 2); },
         {},
         {"face->edge->face == face"}},
        {"side of a facet loop naming the other facet",
         [facet](Model& m) { half_edge(m, 1, 2)->face = facet(m, 1); },
         {},
         {"face loop closes through sides naming the face"}},
        {"two-sided facet on the rim",
         [](Model& m) {
             // d0 (1 -> 0) pairs the facet side 0 -> 1, d1 (0 -> 1) the rim half.
             Edge* side = half_edge(m, 0, 1);
             // Must be read before side->pair is overwritten below, since the rim half is
             // reachable only through that link.
             Edge* rim = side->pair;
             Face* two = &m.facelist.emplace_back();
             Edge* d0 = &m.edgelist.emplace_back();
             // d0 stays in use after this insertion, so the code relies on edgelist keeping its
             // elements in place as it grows.
             Edge* d1 = &m.edgelist.emplace_back();
             // `vert` is the head, so d0, running 1 -> 0, gets vertex 0 and d1 gets vertex 1.
             d0->vert = vert_at(m, 0);
             d1->vert = vert_at(m, 1);
             // With two sides, each one is both the next and the previous of the other. The loop
             // is properly linked and closes after two steps, so only the number of its sides is
             // at fault.
             d0->next = d0->prev = d1;
             d1->next = d1->prev = d0;
             d0->face = d1->face = two;
             two->edge = d0;
             d0->pair = side;
             side->pair = d0;
             d1->pair = rim;
             rim->pair = d1;
             // Outgoing lists go by tail: d0 leaves vertex 1 and d1 leaves vertex 0. Without these
             // entries the check that each half-edge is listed by its tail would fail as well.
             vert_at(m, 1)->edge.push_back(d0);
             vert_at(m, 0)->edge.push_back(d1);
         },
         {},
         {"face loop has three sides or more"}},
        {"edge of zero length",
         [](Model& m) {
             // Vertex 1 merged into vertex 0: the side 0-1 starts and ends at 0.
             Vert* v0 = vert_at(m, 0);
             Vert* v1 = vert_at(m, 1);
             // Redirecting the heads moves the tails too, because a tail is read as pair->vert.
             // Afterwards both halves of side 0-1 have vertex 0 at each end.
             for (Edge& e : m.edgelist)
                 if (e.vert == v1) e.vert = v0;
             // Vertex 0 takes over the outgoing half-edges of vertex 1, so that each is still
             // listed by its tail and the zero length remains the only fault.
             v0->edge.insert(v0->edge.end(), v1->edge.begin(), v1->edge.end());
             // Vertex 1 is the second list element. It goes last, because v1 is read up to the
             // line above and dangles from here on.
             m.vertlist.erase(std::next(m.vertlist.begin()));
         },
         {},
         {"edge->vert != edge->pair->vert"}},
        {"edge with no facet on either side",
         [](Model& m) {
             // A wire from vertex 1 to a new vertex, spliced into the rim loop.
             Vert* v1 = vert_at(m, 1);
             Vert* tip = &m.vertlist.emplace_back(Vec3(2, 0, 0), Vec3(2, 0, 0));
             Edge* out = &m.edgelist.emplace_back();
             Edge* back = &m.edgelist.emplace_back();
             out->vert = tip;
             back->vert = v1;
             out->pair = back;
             back->pair = out;
             // Facet A holds 1 -> 2, so 2 -> 1 is the facet-less half arriving at vertex 1.
             Edge* in = half_edge(m, 2, 1);
             // Saved before in->next changes. The rim then runs 2 -> 1, 1 -> tip, tip -> 1, 1 ->
             // 0, with next and prev agreeing at every joint, so the link checks stay quiet.
             Edge* on = in->next;
             in->next = out;
             out->prev = in;
             out->next = back;
             back->prev = out;
             back->next = on;
             on->prev = back;
             // Both new halves are entered with their tails, which also keeps the new vertex from
             // counting as one without outgoing half-edges.
             v1->edge.push_back(out);
             tip->edge.push_back(back);
         },
         {},
         {"edge->face != nullptr || edge->pair->face != nullptr", "edge->next follows the fan of edge->vert"}},
        {"facet without edge",
         [facet](Model& m) { facet(m, 0)->edge = nullptr; },
         {},
         {"face->edge != nullptr"}},
        {"faults in every check: all three run",
         [facet](Model& m) {
             // One fault each for the edge, vertex and facet checks. If a failing check kept the
             // later ones from running, their expected assertions would not appear.
             half_edge(m, 0, 2)->type = plm::edge_mountain;
             m.vertlist.emplace_back(Vec3(5, 5, 0), Vec3(5, 5, 0));
             facet(m, 1)->edge = nullptr;
         },
         {},
         {"edge->type == edge->pair->type", "vert->edge.size() > 0", "face->edge != nullptr"}},
        {"two loop entries swapped",
         [](Model& m) {
             auto& loop = m.perimloops.front();
             // Swaps the stored pointers only; the next and prev links of the half-edges stay as
             // they were. With 1 -> 0 and 0 -> 3 in front, the loop would then start 0 -> 3, 1 ->
             // 0, and head 3 does not meet tail 1.
             std::swap(*loop.begin(), *std::next(loop.begin()));
         },
         {"perimloops unconnected\n"},
         {"ethis.operator *()->vert == enext.operator *()->pair->vert"}},
        {"loop of one entry",
         [](Model& m) { m.perimloops.push_back({half_edge(m, 0, 1)}); },
         {"perimloops unconnected\n"},
         {"enext != ethis"}},
        {"null loop entry",
         [](Model& m) { m.perimloops.front().back() = nullptr; },
         {"perimloops unconnected\n"},
         {"ethis.operator *()->vert == enext.operator *()->pair->vert"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no damage carries over to the next.
        auto m = plm::test::flat_square_with_diagonal();
        c.damage(*m);
        bool ok;
        std::string out;
        {
            // Has to exist before the check runs. The block ends its life before the results are
            // compared, which is why `ok` and `out` are declared outside.
            ExpectAsserts expect(c.asserted);
            testing::internal::CaptureStdout();
            ok = check_consistency(*m);
            out = testing::internal::GetCapturedStdout();
        }
        // The verdict is true only for a case that lists neither an assertion nor printed text.
        EXPECT_EQ(ok, c.asserted.empty() && c.printed.empty());
        for (const std::string& text : c.printed) EXPECT_NE(out.find(text), std::string::npos) << out;
        if (c.printed.empty()) {
            EXPECT_EQ(out, "");
        }
    }
}

// Two fans meet at a pinched vertex: each boundary loop through it must keep
// to its own fan, even though loops that jump across still close.
TEST(CheckConsistency, BoundaryLoopsJumpingBetweenFansAtAPinchedVertex) {
    auto m = plm::test::build_model(plm::test::pinched_squares_sheet());
    // Shows that the pinch itself is legal: a vertex shared by two fans passes, so the failure
    // below comes from the tangling.
    EXPECT_TRUE(check_consistency(*m));
    EXPECT_EQ(m->perimloops.size(), 2u);
    ASSERT_TRUE(plm::test::tangle_boundary_loops(*vert_at(*m, 2)));
    plm::test::ExpectAssert expect("edge->next follows the fan of edge->vert");
    EXPECT_FALSE(check_edges(*m));
    // Two boundary loops pass through the pinched vertex, and each contributes one link that
    // leaves its own fan.
    EXPECT_EQ(expect.hits(), 2);
    // The next/prev links themselves are intact.
    for (const Edge& e : m->edgelist) EXPECT_EQ(e.next->prev, &e);
}

// The checks are linear in the mesh: a walk that does not close is ended by
// the number of half-edges, not followed around forever.
TEST(CheckConsistency, LoopsThatDoNotCloseEnd) {
    auto m = plm::test::flat_square_with_diagonal();
    // The facet side 1 -> 2 turns back to itself: facet A's loop never
    // returns to its first side.
    Edge* side = half_edge(*m, 1, 2);
    Edge* after = side->next;
    // The walk from 0 -> 1 now reaches 1 -> 2 and stays there. Both link checks fail too:
    // side->next->prev is 0 -> 1 instead of side, and after->prev->next is side instead of after.
    side->next = side;
    {
        ExpectAsserts expect({"edge->next->prev == edge", "edge->prev->next == edge",
                              "face loop closes through sides naming the face"});
        EXPECT_FALSE(check_faces(*m));
        EXPECT_FALSE(check_edges(*m));
    }
    side->next = after;
    // With the one link restored the mesh passes again, so the failed checks left no lasting
    // change in it.
    EXPECT_TRUE(check_consistency(*m));
}

// On a large mesh the checks read everything on the team and report one by
// one only where something fails: at one thread and at several a broken
// mesh gets the same reports in the same order, and a sound one none. The
// faults sit late in the lists, where the team's last members read.
TEST(CheckConsistency, LargeMeshReportsAlikeOnOneAndSeveralThreads) {
    // Over 4k vertices and 32k half-edges: every pass runs on the team.
    const auto sheet = plm::test::miura_ori(80, 80, 0);
    // These two guards stop the test if the sheet ever shrinks below the sizes at which the passes
    // are shared among threads.
    ASSERT_GT(sheet->vertlist.size(), 4096u);
    ASSERT_GT(sheet->edgelist.size(), 32768u);
    struct Case {
        std::string name;
        std::function<void(Model&, const MeshArrays&)> damage;
        std::string first;  // the first failed assertion, or the first printed line
    };
    // A late half-edge with a facet on both sides, and its tail.
    auto inner = [](const MeshArrays& a) {
        // The search has no upper bound and relies on an inner half-edge in the last quarter of
        // the array. Repeated calls give the same half-edge as long as faces and pairs are
        // unchanged, so cases may call it twice.
        for (size_t k = a.edges.size() * 3 / 4;; ++k)
            if (a.edges[k]->face && a.edges[k]->pair->face) return a.edges[k];
    };
    // Needs an intact pair, since the tail is stored only as the pair's head.
    auto tail = [](Edge* e) { return e->pair->vert; };
    // The last two half-edges without facet, far apart on the border.
    auto border = [](const MeshArrays& a, int which) {
        int seen = 0;
        // Counts down from the end; `k-- > 0` tests before decrementing, so the unsigned index
        // stops properly at 0. `seen` advances only on facet-less half-edges: which = 0 yields the
        // first one met, which = 1 the 201st.
        for (size_t k = a.edges.size(); k-- > 0;)
            if (!a.edges[k]->face && seen++ == which * 200) return a.edges[k];
        // The cast gives both return statements the type Edge*, which the deduced return type of
        // the lambda requires.
        return static_cast<Edge*>(nullptr);
    };
    const std::vector<Case> cases = {
        {"intact", [](Model&, const MeshArrays&) {}, ""},
        {"nulled pair", [&](Model&, const MeshArrays& a) { inner(a)->pair = nullptr; }, "edge->pair == null"},
        {"nulled next", [&](Model&, const MeshArrays& a) { inner(a)->next = nullptr; }, "edge->next != nullptr"},
        {"halves with different types",
         [&](Model&, const MeshArrays& a) { inner(a)->type = plm::edge_supp_valley; },
         "edge->type == edge->pair->type"},
        {"border loops crossed over",
         [&](Model&, const MeshArrays& a) {
             Edge* b1 = border(a, 0);
             Edge* b2 = border(a, 1);
             // Both successors are saved before any link changes. The prev links are crossed along
             // with the next links, so they still agree with each other and only the fan check can
             // notice.
             Edge* n1 = b1->next;
             Edge* n2 = b2->next;
             b1->next = n2;
             n2->prev = b1;
             b2->next = n1;
             n1->prev = b2;
         },
         "edge->next follows the fan of edge->vert"},
        {"vertex without outgoing half-edges",
         [](Model& m, const MeshArrays&) { m.vertlist.emplace_back(Vec3(5, 5, 0), Vec3(5, 5, 0)); },
         "vert->edge.size() > 0"},
        {"outgoing half-edge with another tail",
         [&](Model&, const MeshArrays& a) { tail(inner(a))->edge.push_back(inner(a)->next); },
         "vert == edge->pair->vert"},
        {"half-edge missing from its tail's list",
         [&](Model&, const MeshArrays& a) { std::erase(tail(inner(a))->edge, inner(a)); },
         "each half-edge listed by its tail"},
        {"half-edge listed twice by its tail",
         [&](Model&, const MeshArrays& a) { tail(inner(a))->edge.push_back(inner(a)); },
         "each half-edge listed once by its tail"},
        {"half-edge listed twice in place of another",
         [&](Model&, const MeshArrays& a) {
             Edge* e = inner(a);
             // Taken by reference so that the assignment changes the list itself. The list keeps
             // its length while one entry appears twice and another is gone, so comparing lengths
             // would not reveal the fault.
             for (Edge*& o : tail(e)->edge)
                 if (o != e) {
                     o = e;
                     break;
                 }
         },
         "each half-edge listed once by its tail"},
        {"null outgoing entry",
         [](Model&, const MeshArrays& a) { a.verts.back()->edge.push_back(nullptr); },
         "edge != nullptr"},
        {"facet whose edge belongs to another facet",
         [&](Model&, const MeshArrays& a) { a.faces.back()->edge = inner(a); },
         "face->edge->face == face"},
        {"faults early and late: the early one first",
         [&](Model&, const MeshArrays& a) {
             inner(a)->type = plm::edge_supp_valley;
             a.edges[10]->pair->type = plm::edge_supp_mountain;
         },
         "edge->type == edge->pair->type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so the shared sheet stays undamaged.
        Model m(*sheet);
        // Taken before the damage: the arrays name the elements of the sound mesh, and a vertex
        // added by a case is not among them.
        const MeshArrays a = mesh_arrays(m);
        c.damage(m, a);
        std::vector<std::string> reports[2];
        bool ok[2] = {};
        for (int run = 0; run < 2; ++run) {
            // The first run uses one thread, the second four, both on the same damaged mesh.
            plm::test::ThreadCount threads(run == 0 ? 1 : 4);
            std::optional<plm::test::ExpectAssert> any;
            if (!c.first.empty()) any.emplace("");
            // The log keeps growing across runs, so only entries beyond this length belong to the
            // current one.
            const size_t before = plm::test::assert_log().size();
            testing::internal::CaptureStdout();
            ok[run] = check_consistency(m);
            const std::string printed = testing::internal::GetCapturedStdout();
            // Printed text goes in first as a single entry, followed by the assertions in the
            // order raised. For the nulled pair the front entry is therefore the printed text.
            if (!printed.empty()) reports[run].push_back(printed);
            for (size_t k = before; k < plm::test::assert_log().size(); ++k)
                reports[run].push_back(plm::test::assert_log()[k].expr);
            // No flag may stay set after the check, even when it fails. No case adds half-edges,
            // so the arrays still cover the whole mesh.
            for (const Edge* e : a.edges) ASSERT_FALSE(e->flag);
        }
        EXPECT_EQ(ok[0], c.first.empty());
        EXPECT_EQ(ok[1], ok[0]);
        EXPECT_EQ(reports[1], reports[0]);
        if (!c.first.empty()) {
            // Has to stop the test here, because front() on an empty vector is undefined.
            ASSERT_FALSE(reports[0].empty());
            EXPECT_NE(reports[0].front().find(c.first), std::string::npos) << reports[0].front();
        }
    }
}

TEST(CheckConsistency, SingleChecksReportTheirOwnFaults) {
    auto m = plm::test::flat_square_with_diagonal();
    EXPECT_TRUE(check_edges(*m));
    EXPECT_TRUE(check_verts(*m));
    EXPECT_TRUE(check_faces(*m));
    // Facet B now points at a side of facet A. The links between half-edges and vertices are
    // untouched, so only check_faces may object.
    plm::test::face_at(*m, 1)->edge = half_edge(*m, 0, 1);
    {
        plm::test::ExpectAssert expect("face->edge->face == face");
        EXPECT_FALSE(check_faces(*m));
    }
    EXPECT_TRUE(check_edges(*m));
    EXPECT_TRUE(check_verts(*m));
}

TEST(PerimeterLoops, OddAndEvenLoopsCloseAndEveryJunctionIsChecked) {
    // A triangle (three sides) and, apart from it, a square (four sides).
    auto m = plm::test::build_model(
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}},
        {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}});
    ASSERT_EQ(m->perimloops.size(), 2u);
    std::vector<size_t> sizes;
    for (const auto& loop : m->perimloops) {
        sizes.push_back(loop.size());
        expect_closed_loop(loop);
    }
    // The diagonal 3-5 has a facet on both sides and stays out of the square's loop, leaving four
    // entries.
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 4}));
    EXPECT_TRUE(check_consistency(*m));

    // Dropping the last entry breaks only the junction from the last entry
    // back to the first.
    for (size_t k = 0; k < 2; ++k) {
        auto broken = plm::test::build_model(
            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}},
            {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}});
        // For the triangle this leaves two entries and for the square three. The remaining
        // neighbours still join; only the new last entry no longer ends where the first begins.
        std::next(broken->perimloops.begin(), static_cast<long>(k))->pop_back();
        plm::test::ExpectAssert expect("ethis.operator *()->vert == enext.operator *()->pair->vert");
        testing::internal::CaptureStdout();
        EXPECT_FALSE(check_consistency(*broken));
        // Compared as a whole, so the message must appear exactly once and the sound loop must
        // print nothing.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "perimloops unconnected\n");
    }
}

TEST(PerimeterLoops, RebuiltLoopsLeaveNoFlagsAndEndOnABrokenBoundary) {
    auto m = plm::test::miura_ori(2, 2, 0.3);
    m->perimloops.clear();
    // Stale flags must not make the rebuild take half-edges for already visited.
    for (Edge& e : m->edgelist) e.flag = true;
    build_perimeter_loops(*m);
    ASSERT_EQ(m->perimloops.size(), 1u);
    // A 2 by 2 sheet has two border edges on each of its four sides.
    EXPECT_EQ(m->perimloops.front().size(), 8u);
    expect_closed_loop(m->perimloops.front());
    for (const Edge& e : m->edgelist) EXPECT_FALSE(e.flag);

    // A boundary loop cut open by a missing prev link, or tied into a knot
    // that misses its start, still ends.
    for (int knot = 0; knot < 2; ++knot) {
        auto t = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
        Edge* b = half_edge(*t, 1, 0);  // facet-less
        ASSERT_EQ(b->face, nullptr);
        Edge* before = b->prev;
        // The first round ends the chain with a null link, the second makes `before` its own
        // predecessor, so a walk along prev that gets there never leaves it.
        before->prev = knot ? before : nullptr;
        build_perimeter_loops(*t);
        size_t entries = 0;
        for (const auto& loop : t->perimloops) entries += loop.size();
        // The square has four facet-less half-edges, so more entries would mean some were taken
        // twice. The loops from building the model are not cleared here, so the bound also covers
        // leftovers from them.
        EXPECT_LE(entries, 4u);
        for (const Edge& e : t->edgelist) EXPECT_FALSE(e.flag);
    }
}

TEST(BoundaryMarks, RebuiltFromTheFacetLinks) {
    // Four triangles close around vertex 0, which makes it the only interior vertex.
    auto m = plm::test::build_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
                                   {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    for (Edge& e : m->edgelist) e.boundary = e.face != nullptr;  // everything wrong
    for (Vert& v : m->vertlist) v.boundary = true;
    mark_boundary(*m);
    // Both halves of a rim edge count as boundary: 1 -> 2 has a facet but its pair has none, so it
    // is marked, while 0 -> 1 has facets on both sides and is not.
    for (const Edge& e : m->edgelist) EXPECT_EQ(e.boundary, e.face == nullptr || e.pair->face == nullptr);
    EXPECT_FALSE(vert_at(*m, 0)->boundary);
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(vert_at(*m, k)->boundary);

    // All flags are set first, so a facet skipped by the clearing would show.
    for (Face& f : m->facelist) f.flag = true;
    m->clear_face_flags();
    for (const Face& f : m->facelist) EXPECT_FALSE(f.flag);
}
