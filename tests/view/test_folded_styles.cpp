// Line and point styles of the folded form by crease kind, selection and tool.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/model_fixtures.h"
#include "view/folded_styles.h"

using namespace plm;
using plm::test::half_edge;

namespace {

// The ASSERT stops this helper before the optional is dereferenced, but it returns from the helper
// alone, so the calling test goes on with its next check. Width and colour are compared exactly,
// so the expected values must be the very same literals.
void expect_style(const std::optional<LineStyle>& s, double width, Rgb colour) {
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->width, width);
    EXPECT_EQ(s->color, colour);
}

// Unit square, diagonal 0-2 of the given kind; the diagonal is the one
// interior edge, every side is boundary.
class EdgeStyle : public ::testing::Test {
protected:
    // Assigning a new model destroys the previous one, so a half-edge pointer kept from before
    // this call dangles. That is why diag is looked up again here, and why tests fetch their other
    // edges after calling use.
    void use(int type) {
        model = plm::test::flat_square_with_diagonal(type);
        diag = half_edge(*model, 0, 2);
    }
    std::unique_ptr<Model> model;
    Edge* diag = nullptr;
};

TEST_F(EdgeStyle, CreaseKindsTable) {
    struct Case {
        int type;
        double width;
        Rgb colour;
    };
    const Case cases[] = {
        {edge_mountain, 2, {0.75, 0.25, 0.25}},    {edge_valley, 2, {0.25, 0.25, 0.75}},
        {edge_supp_mountain, 2, {1, 0.5, 0.5}},    {edge_supp_valley, 2, {0.5, 0.5, 1}},
        {edge_unassigned, 2, {0.5, 0.5, 0.5}},     {9, 1, {0, 0, 0.5}},
    };
    for (const Case& c : cases) {
        use(edge_valley);
        // The kind is written over a finished valley model, so the fixture never has to build a
        // square from the bare 9 in the last row. Both halves get it, so the answer does not
        // depend on which half the style reads.
        diag->type = diag->pair->type = c.type;
        expect_style(folded_edge_style(*diag, false, false), c.width, c.colour);
    }
}

TEST_F(EdgeStyle, SelectionAndBoundaryComeFirst) {
    use(edge_mountain);
    diag->pair->selected = 1;  // only the pair
    // The crease is a mountain, which alone would give {0.75, 0.25, 0.25}. The selection colour
    // replaces it although the flag sits on the other half.
    expect_style(folded_edge_style(*diag, false, false), 2, {1, 0.8, 0.8});

    Edge* side = half_edge(*model, 0, 1);
    // Either half may carry the boundary flag, so the check accepts both.
    ASSERT_TRUE(side->boundary || side->pair->boundary);
    // A valley kind on the side would turn it blue if the crease kind were looked at before the
    // boundary. Black from both halves shows that the boundary wins.
    side->type = side->pair->type = edge_valley;
    for (Edge* h : {side, side->pair}) expect_style(folded_edge_style(*h, false, false), 2, {0, 0, 0});
    // Selection in turn beats the boundary, again read through the opposite half.
    side->selected = 1;
    expect_style(folded_edge_style(*side->pair, false, false), 2, {1, 0.8, 0.8});
}

TEST_F(EdgeStyle, FlatCreaseHiddenInTheImageOnly) {
    use(edge_flat);
    EXPECT_FALSE(folded_edge_style(*diag, false, false).has_value());
    // Either of the two flags is enough to bring the flat crease back as a thin grey line; with
    // both false there is no style at all.
    expect_style(folded_edge_style(*diag, false, true), 0.5, {0.8, 0.8, 0.8});
    expect_style(folded_edge_style(*diag, true, false), 0.5, {0.8, 0.8, 0.8});
}

TEST_F(EdgeStyle, RigidMarkFollowsDrawRigidOrTheTool) {
    use(edge_valley);
    diag->rigid = true;
    // The mark needs the rigid flag plus one of two reasons: the draw setting or the rigidize
    // tool. Without the flag, both reasons together still give no mark.
    EXPECT_TRUE(shows_rigid_mark(*diag, true, ToolId::magnet_move));
    EXPECT_TRUE(shows_rigid_mark(*diag, false, ToolId::rigidize_edge));
    EXPECT_FALSE(shows_rigid_mark(*diag, false, ToolId::magnet_move));
    diag->rigid = false;
    EXPECT_FALSE(shows_rigid_mark(*diag, true, ToolId::rigidize_edge));
    EXPECT_EQ(rigid_mark_style.width, 3);
    EXPECT_EQ(rigid_mark_style.color, (Rgb{0, 1, 0}));
}

TEST_F(EdgeStyle, OneHalfOfEveryEdgeIsDrawn) {
    auto miura = plm::test::miura_ori(2, 2, 0.5);
    for (const Edge& h : miura->edgelist) {
        ASSERT_NE(h.pair, nullptr);
        // Exactly one half of a pair passes, so a loop over the half-edge list strokes an edge
        // once rather than twice.
        EXPECT_NE(is_drawn_half(h), is_drawn_half(*h.pair));
        EXPECT_EQ(is_primary_half(h), is_drawn_half(h));
    }
    // Without ids both halves are drawn, but neither is primary.
    use(edge_valley);
    // One endpoint without an id is enough to leave the halves without an order. This is the case
    // where the two predicates part.
    diag->vert->id = -1;
    EXPECT_TRUE(is_drawn_half(*diag));
    EXPECT_TRUE(is_drawn_half(*diag->pair));
    EXPECT_FALSE(is_primary_half(*diag));
    EXPECT_FALSE(is_primary_half(*diag->pair));
}

TEST(VertexStyle, FlagsAndToolsTable) {
    struct Case {
        bool selected, grounded, support, non_dev, non_flat;
        ToolId tool;
        double size;
        Rgb colour;
    };
    // The expected numbers add up as a base plus a mark. Plain is size 1 at 0.9 grey, selected is
    // size 6 at {1, 0.8, 0.8}, and the non_dev mark adds 5 to the size and {-0.9, 0.5, 0.5} to the
    // colour. Selected with non_dev is therefore 11 and {0.1, 1.3, 1.3}. A selected grounded
    // vertex keeps the bare selection style, and a mark whose tool is not active changes nothing.
    const Case cases[] = {
        {false, false, false, false, false, ToolId::magnet_move, 1, {0.9, 0.9, 0.9}},
        {false, false, false, true, false, ToolId::non_dev, 6, {0, 1.4, 1.4}},
        {false, false, false, true, false, ToolId::select, 1, {0.9, 0.9, 0.9}},
        {false, true, false, false, false, ToolId::stitch_to_ground, 6, {0, 0, 1.4}},
        {false, false, true, false, false, ToolId::set_as_support, 6, {1.9, 0, 0}},
        {false, false, false, false, true, ToolId::non_flat, 6, {0.4, 1.4, 0}},
        {true, false, false, true, false, ToolId::non_dev, 11, {0.1, 1.3, 1.3}},
        {true, true, false, false, false, ToolId::stitch_to_ground, 6, {1, 0.8, 0.8}},
        {false, true, false, false, false, ToolId::magnet_move, 1, {0.9, 0.9, 0.9}},
    };
    for (const Case& c : cases) {
        Vert v({0, 0, 0}, {0, 0, 0});
        v.selected = c.selected;
        v.grounded = c.grounded;
        v.support = c.support;
        v.non_dev = c.non_dev;
        v.non_flat = c.non_flat;
        const PointStyle s = folded_vertex_style(v, c.tool);
        EXPECT_EQ(s.size, c.size);
        // Sums such as 0.9 + 0.5 need not equal the literal 1.4 bit for bit, hence a tolerance for
        // colours while sizes are compared exactly.
        EXPECT_NEAR(s.color.r, c.colour.r, 1e-12);
        EXPECT_NEAR(s.color.g, c.colour.g, 1e-12);
        EXPECT_NEAR(s.color.b, c.colour.b, 1e-12);
        EXPECT_TRUE(vertex_point_drawn(s, true));
        // Size 1 means an unmarked point, which is drawn just when the second argument asks for
        // it; larger points are drawn either way.
        EXPECT_EQ(vertex_point_drawn(s, false), c.size != 1);
    }
}

TEST(VertexStyle, ReferenceVertices) {
    Vert v({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(reference_vertex_style(v).size, 4);
    EXPECT_EQ(reference_vertex_style(v).color, (Rgb{0, 0.8, 0}));
    // The same vertex is asked again after the flag changes, so the style has to follow the
    // current flag.
    v.selected = 1;
    EXPECT_EQ(reference_vertex_style(v).size, 6);
    EXPECT_EQ(reference_vertex_style(v).color, (Rgb{0.8, 0.8, 0}));
}

}  // namespace
