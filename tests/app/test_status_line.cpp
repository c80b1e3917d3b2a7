// The status line after each idle step and the window title.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/status_line.h"
#include "core/constants.h"
#include "model/model.h"
#include "tests/support/model_fixtures.h"

using namespace plm;
using plm::test::face_at;
using plm::test::half_edge;
using plm::test::vert_at;

namespace {

std::string format(const char* f, double a, double b, double c) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, f, a, b, c);
    return buffer;
}

TEST(StatusText, ResidualAndSelectedVertex) {
    auto m = plm::test::flat_square_with_diagonal();
    m->solver.residual_norm2 = 0.5;
    m->selected_verts = {vert_at(*m, 1)};
    EXPECT_EQ(status_text(*m),
              "r:0.5  vert0001 deg=2 x:(1.000000, 0.000000, 0.000000) f:(0.000000 0.000000 0.000000 )");
    vert_at(*m, 1)->load = {0.25, -1, 2};
    EXPECT_EQ(status_text(*m),
              "r:0.5  vert0001 deg=2 x:(1.000000, 0.000000, 0.000000) f:(0.250000 -1.000000 2.000000 )")
        << "the load, not the force";
}

// Length 1, no tension, a right fold angle: mountains and supplementary
// valleys show their modified length (equal to the length without tension),
// the other kinds none. Both halves selected, the edge is listed once.
TEST(StatusText, SelectedEdgeByCreaseType) {
    for (int type = edge_mountain; type <= edge_unassigned; ++type) {
        auto m = plm::test::flat_square_with_diagonal();
        m->solver.residual_norm2 = 0;
        Edge* d = half_edge(*m, 2, 0);
        ASSERT_EQ(d->primary_sign(), 1);
        for (Edge* h : {d, d->pair}) {
            h->length = 1;
            h->fold_angle = pi / 2;
            h->force_density = 0;
            h->type = type;
        }
        m->selected_edges = {d->pair, d};
        const std::string head = "r:0  | ID:" + std::to_string(d->id) + " FldAng:90.000000 Len: 1.000000";
        const bool modified = type == edge_mountain || type == edge_supp_valley;
        EXPECT_EQ(status_text(*m), head + (modified ? " -> Len_mod: 1.000000|" : "|")) << "type " << type;
    }
}

// Without a length scale (a half-edge of length 0) the modified length is
// undefined; the line still comes out.
TEST(StatusText, ZeroLengthScaleGivesAnUndefinedModifiedLength) {
    auto m = plm::test::flat_square_with_diagonal();
    Edge* d = half_edge(*m, 2, 0);
    d->type = d->pair->type = edge_mountain;
    d->force_density = 0;
    half_edge(*m, 0, 1)->length = 0;
    m->selected_edges = {d};
    const std::string s = status_text(*m);
    EXPECT_NE(s.find("Len_mod: "), std::string::npos) << s;
    EXPECT_NE(s.find("nan"), std::string::npos) << s;
}

TEST(StatusText, SelectedFacetShowsItsForceDiagramPoint) {
    auto m = plm::test::flat_square_with_diagonal();
    m->solver.residual_norm2 = 0;
    face_at(*m, 1)->dual_point = {1, 2, -3};
    m->selected_faces = {face_at(*m, 1)};
    EXPECT_EQ(status_text(*m), "r:0  ID:1 Face: 1.000000,2.000000,-3.000000");
}

// Several selections: every entry stands apart from the one before.
TEST(StatusText, EntriesAreSeparated) {
    auto m = plm::test::flat_square_with_diagonal();
    m->solver.residual_norm2 = 0;
    m->selected_verts = {vert_at(*m, 1)};
    m->selected_faces = {face_at(*m, 0), face_at(*m, 1)};
    face_at(*m, 0)->dual_point = face_at(*m, 1)->dual_point = {0, 0, 0};
    EXPECT_EQ(status_text(*m),
              "r:0  vert0001 deg=2 x:(1.000000, 0.000000, 0.000000) f:(0.000000 0.000000 0.000000 )"
              "  ID:0 Face: 0.000000,0.000000,0.000000  ID:1 Face: 0.000000,0.000000,0.000000");
}

// Group of the sides 0->1 and 2->3 of the unit square: the loop through them
// and the gaps 1..2 and 3..0 is the square's perimeter, 4. An empty group
// adds nothing.
TEST(StatusText, SelectedGroupShowsTensionAndLoopLength) {
    auto m = plm::test::flat_square_with_diagonal();
    m->solver.residual_norm2 = 0;
    Edgegroup& g = m->equal_length_groups.emplace_back();
    g.edges = {half_edge(*m, 0, 1), half_edge(*m, 2, 3)};
    g.edges.front()->force_density = 0.5;
    m->equal_length_groups.emplace_back();  // empty
    for (Edgegroup& x : m->equal_length_groups) m->selected_groups.push_back(&x);

    // Eight unit half-edges and the two halves of the diagonal.
    const double h = 10 / (8 + 2 / std::sqrt(2.0));
    const double b = 0.5 * 1, T = 4;
    EXPECT_EQ(status_text(*m), "r:0" + format("  |Force: %f Len: %f -> len_mod: %f|", b, T, T * std::exp(-b / (0.2 * h))));
}

TEST(FrameTitle, ProductFileAndRate) {
    struct Case {
        bool tensegrity;
        const char* file;
        double fps;
        const char* title;
    };
    const Case cases[] = {
        {false, "C:\\a\\b.fold", 32, "Kestrane - b.fold - fps:32"},
        {false, "a/b.fold", 32, "Kestrane - b.fold - fps:32"},
        {false, "b.fold", 32, "Kestrane - b.fold - fps:32"},
        {false, "/home/x\\y/b.fold", 32.5, "Kestrane - b.fold - fps:32.5"},
        {true, "b.fold", 0, "Tarvelle - b.fold - fps:0"},
        {false, "", 0, "Kestrane - fps:0"},
    };
    for (const Case& c : cases) EXPECT_EQ(frame_title(c.tensegrity, c.file, c.fps), c.title) << c.file;
}

}  // namespace
