// Splitting drawn segments at crossings and T-junctions: what each kind of
// meeting does, and that the grid-driven scan makes exactly the splits of the
// plain loop that starts over after every split.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "files/crossing_split.h"
#include "linalg/segment_crossing.h"

using namespace plm;

namespace {

// The splitting as first described: scan the ordered pairs from the start of
// the list after every split of A; after a split of B alone go on with the
// same A from the first B.
std::string literal_split(std::vector<DxfSegment>& segments, double size) {
    std::list<DxfSegment> list(segments.begin(), segments.end());
    std::string log;
restart:
    for (auto a = list.begin(); a != list.end(); ++a) {
        for (auto b = list.begin(); b != list.end();) {
            const DxfSegment A = *a, B = *b;
            const vector2dT a0{A.x0, A.y0}, a1{A.x1, A.y1}, b0{B.x0, B.y0}, b1{B.x1, B.y1};
            const SegmentMeeting m = meet_segments(a0, a1, b0, b1, size);
            const vector2dT p = m.contact == SegmentContact::touch_a ? a0 + (a1 - a0) * m.ta : b0 + (b1 - b0) * m.tb;
            // A point rounded onto an end of a segment does not split it.
            const bool cuts_a = (m.contact == SegmentContact::cross || m.contact == SegmentContact::touch_a) &&
                                p != a0 && p != a1;
            const bool cuts_b = (m.contact == SegmentContact::cross || m.contact == SegmentContact::touch_b) &&
                                p != b0 && p != b1;
            if (!cuts_a && !cuts_b) {
                ++b;
            } else if (cuts_a && cuts_b) {
                log += "X ";
                list.push_back({A.x0, A.y0, p.x, p.y, A.letter});
                list.push_back({p.x, p.y, A.x1, A.y1, A.letter});
                list.push_back({B.x0, B.y0, p.x, p.y, B.letter});
                list.push_back({p.x, p.y, B.x1, B.y1, B.letter});
                list.erase(a);
                list.erase(b);
                goto restart;
            } else if (cuts_a) {
                log += "Ta";
                list.push_back({A.x0, A.y0, p.x, p.y, A.letter});
                list.push_back({p.x, p.y, A.x1, A.y1, A.letter});
                list.erase(a);
                goto restart;
            } else {
                log += "Tb";
                list.push_back({B.x0, B.y0, p.x, p.y, B.letter});
                list.push_back({p.x, p.y, B.x1, B.y1, B.letter});
                list.erase(b);
                b = list.begin();
            }
        }
    }
    segments.assign(list.begin(), list.end());
    return log;
}

// Bit for bit: the same segments in the same order, and the same log.
void expect_same_as_literal(const std::vector<DxfSegment>& drawing, double size, const std::string& name) {
    std::vector<DxfSegment> fast = drawing, plain = drawing;
    const std::string fast_log = split_at_crossings(fast, size);
    const std::string plain_log = literal_split(plain, size);
    EXPECT_EQ(fast_log, plain_log) << name;
    ASSERT_EQ(fast.size(), plain.size()) << name;
    for (size_t i = 0; i < fast.size(); ++i) {
        const DxfSegment &f = fast[i], &p = plain[i];
        ASSERT_TRUE(f.x0 == p.x0 && f.y0 == p.y0 && f.x1 == p.x1 && f.y1 == p.y1 && f.letter == p.letter)
            << name << ": segment " << i;
    }
}

std::vector<DxfSegment> line_grid(int k) {
    std::vector<DxfSegment> s;
    for (int i = 0; i < k; ++i) {
        s.push_back({-1, double(i), double(k), double(i), 'M'});
        s.push_back({double(i), -1, double(i), double(k), 'V'});
    }
    return s;
}

TEST(CrossingSplit, GridOfLinesMatchesThePlainLoop) {
    const std::vector<DxfSegment> grid = line_grid(20);
    std::vector<DxfSegment> split = grid;
    split_at_crossings(split, 21);
    EXPECT_EQ(split.size(), 840u);  // 40 lines of 21 pieces
    expect_same_as_literal(grid, 21, "20 x 20 grid");
}

// Random drawings rich in T-junctions (segments starting on others), shared
// and nearly shared ends, overlaps and repeats.
std::vector<DxfSegment> random_drawing(unsigned seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    std::uniform_real_distribution<double> t(0, 1);
    std::uniform_int_distribution<int> kind(0, 5);
    const char letters[] = "MVBTC";
    std::vector<DxfSegment> s;
    for (int i = 0; i < n; ++i) {
        const char letter = letters[i % 5];
        if (s.empty() || kind(rng) == 0) {
            s.push_back({u(rng), u(rng), u(rng), u(rng), letter});
            continue;
        }
        const DxfSegment& o = s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng)];
        const double f = t(rng);
        const double px = o.x0 + f * (o.x1 - o.x0), py = o.y0 + f * (o.y1 - o.y0);
        switch (kind(rng)) {
            case 1: s.push_back({px, py, u(rng), u(rng), letter}); break;  // starts on o
            case 2: s.push_back({u(rng), u(rng), px, py, letter}); break;  // ends on o
            case 3: s.push_back({o.x1, o.y1, u(rng), u(rng), letter}); break;  // shares an end
            case 4: s.push_back({o.x1 + 0.005 * (o.x1 - o.x0), o.y1, u(rng), u(rng), letter}); break;
            default: s.push_back({o.x1, o.y1, o.x0, o.y0, letter}); break;  // the same again, reversed
        }
    }
    s.push_back({50, 50, 50, 50, 'M'});  // zero length
    return s;
}

TEST(CrossingSplit, RandomDrawingsMatchThePlainLoop) {
    std::string logs;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const std::vector<DxfSegment> drawing = random_drawing(seed, 40);
        expect_same_as_literal(drawing, 100, "seed " + std::to_string(seed));
        std::vector<DxfSegment> s = drawing;
        logs += split_at_crossings(s, 100);
    }
    // The drawings do exercise every kind of split.
    for (const char* kind : {"X ", "Ta", "Tb"}) EXPECT_NE(logs.find(kind), std::string::npos) << kind;
}

// Far from the origin (found by fuzzing: coordinates near 3.6e16, where
// doubles are 8 apart) a split point inside a segment rounds onto its end;
// splitting there made the same segment again, for ever.
TEST(CrossingSplit, SplitPointsRoundedOntoAnEndSplitNothing) {
    const std::vector<DxfSegment> drawing{
        {-36054302450363352, -2662865.3852701685, -36054302450363408, -2662912.0433300538, 'V'},
        {-36054302450363352, -2662865.3852701685, -36054302450363408, -2662912.0433300538, 'V'},
        {-36054302450363368, -2662884.2172021712, -36054302450363432, -2662898.5880889883, 'V'},
        {-36054302450363416, -2662840.4306953894, -36054302450363392, -2662933.8308232101, 'V'},
        {-36054302450363392, -2662914.1913375715, -36054302450363416, -2662867.1323832078, 'C'},
        {-36054302450363416, 2662938, -36054302450363416, -2662916.0026073861, 'M'},
    };
    const double size = 2662938 + 2662933.8308232101;  // the larger side of the box, as the reader sets it
    std::vector<DxfSegment> s = drawing;
    const std::string log = split_at_crossings(s, size);
    EXPECT_EQ(log.find("stopped"), std::string::npos) << log;
    for (const DxfSegment& p : s) EXPECT_FALSE(p.x0 == p.x1 && p.y0 == p.y1) << "a piece of no length";
    expect_same_as_literal(drawing, size, "far from the origin");
}

double side(const DxfSegment& s, double x, double y) {
    return (s.x1 - s.x0) * (y - s.y0) - (s.y1 - s.y0) * (x - s.x0);
}

TEST(CrossingSplit, KindsOfMeeting) {
    struct Case {
        const char* name;
        std::vector<DxfSegment> drawing;
        const char* log;
        size_t pieces;
    };
    const Case cases[] = {
        {"crossing", {{-1, -1, 1, 1, 'M'}, {-1, 1, 1, -1, 'V'}}, "X ", 4},
        {"second ends on the first", {{-1, 0, 1, 0, 'M'}, {0, 0, 0, 1, 'V'}}, "Ta", 3},
        {"first ends on the second", {{0, 0, 0, 1, 'V'}, {-1, 0, 1, 0, 'M'}}, "Tb", 3},
        {"ends within 1% of an end", {{-1, 0, 1, 0, 'M'}, {-0.99, 0, -0.99, 1, 'V'}}, "", 2},
        // The boxes must come within 0.001 * size (0.002 here) of each other.
        {"end short of the line, boxes close", {{-1, 0, 1, 0, 'M'}, {0, 0.001, 0, 1, 'V'}}, "Ta", 3},
        {"end short of the line, boxes apart", {{-1, 0, 1, 0, 'M'}, {0, 0.005, 0, 1, 'V'}}, "", 2},
        {"nearly parallel", {{0, 0, 1, 0, 'M'}, {0, 0.001, 1, -0.001, 'V'}}, "", 2},
        {"shared end", {{0, 0, 1, 0, 'M'}, {1, 0, 1, 1, 'V'}}, "", 2},
    };
    for (const Case& c : cases) {
        std::vector<DxfSegment> s = c.drawing;
        EXPECT_EQ(split_at_crossings(s, 2), c.log) << c.name;
        EXPECT_EQ(s.size(), c.pieces) << c.name;
    }
}

// The pieces of a crossing meet at one point on both original lines and keep
// their letters; together they cover the originals.
TEST(CrossingSplit, CrossingPieces) {
    const DxfSegment a{-3, -1, 5, 3, 'M'}, b{0, 4, 2, -2, 'V'};
    std::vector<DxfSegment> s{a, b};
    split_at_crossings(s, 8);
    ASSERT_EQ(s.size(), 4u);
    const double px = s[0].x1, py = s[0].y1;
    EXPECT_NEAR(side(a, px, py), 0, 1e-12);
    EXPECT_NEAR(side(b, px, py), 0, 1e-12);
    const DxfSegment expected[] = {{a.x0, a.y0, px, py, 'M'}, {px, py, a.x1, a.y1, 'M'},
                                   {b.x0, b.y0, px, py, 'V'}, {px, py, b.x1, b.y1, 'V'}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s[i].x0, expected[i].x0) << i;
        EXPECT_EQ(s[i].y0, expected[i].y0) << i;
        EXPECT_EQ(s[i].x1, expected[i].x1) << i;
        EXPECT_EQ(s[i].y1, expected[i].y1) << i;
        EXPECT_EQ(s[i].letter, expected[i].letter) << i;
    }
}

// Segments that take no part keep their place; the pieces come after them.
TEST(CrossingSplit, UntouchedSegmentsKeepTheirPlace) {
    std::vector<DxfSegment> s{{-1, -1, 1, 1, 'M'}, {5, 5, 6, 5, 'B'}, {-1, 1, 1, -1, 'V'}, {7, 7, 7, 7, 'C'}};
    split_at_crossings(s, 8);
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].letter, 'B');
    EXPECT_EQ(s[1].letter, 'C');
    EXPECT_EQ(std::string({s[2].letter, s[3].letter, s[4].letter, s[5].letter}), "MMVV");
}

}  // namespace
