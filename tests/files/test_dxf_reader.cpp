// Reading DXF drawings: crease letters from colours, the entities that give
// segments, layer colours, centring, and files that are cut off or malformed.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/dxf_drawing.h"
#include "files/dxf_reader.h"
#include "tests/support/message_capture.h"

using namespace plm;

namespace {

using Items = std::vector<std::pair<int, std::string>>;

// Group-code and value lines as drawing programs write them.
std::string dxf(const Items& items) {
    std::string s;
    // A value may contain spaces or be empty, because it fills the whole line after its code. The
    // closing newline on both lines keeps the pairs in step, so the results of several calls, or
    // hand-written text, can be joined end to end.
    for (const auto& [code, value] : items) {
        char buf[16];
        // The widest int takes 11 characters, so with the newline and the terminating zero it
        // needs 13 of the 16 bytes.
        std::snprintf(buf, sizeof buf, "%3d\n", code);
        s += buf;
        s += value;
        s += '\n';
    }
    return s;
}

// Gives a LINE that nothing ends yet: the caller has to append another entity or eof, or the
// reader takes it as cut off. std::to_string writes six decimals, so coordinates finer than 1e-6
// would be lost on the way. The default colour 1 reads as M.
Items line(double x0, double y0, double x1, double y1, int color = 1, const std::string& layer = "0") {
    return {{0, "LINE"},
            {8, layer},
            {62, std::to_string(color)},
            {10, std::to_string(x0)},
            {20, std::to_string(y0)},
            {11, std::to_string(x1)},
            {21, std::to_string(y1)}};
}

// Takes the left side by value and appends to that copy, so shared pieces such as a layer record
// can be reused in several cases. A bare braced list cannot be an operand of +, which is why the
// cases spell out Items{...}.
Items operator+(Items a, const Items& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Its code 0 is what ends the entity before it; without it the last entity of a text is dropped as
// incomplete.
const Items eof{{0, "EOF"}};

// The capture has to exist before the read and still be alive when its text is copied out. The
// reader is returned by value, so a test can look at its segments, notes and refusal after the
// capture is gone.
DxfReader read_text(const std::string& text, std::string* console = nullptr) {
    test::MessageCapture capture;
    DxfReader r;
    r.read_dxf_text(text);
    if (console) *console = capture.text();
    return r;
}

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PLM_SOURCE_DIR) + "/tests/files/dxf/" + name, std::ios::binary);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // a string. A missing fixture gives an empty text, and the test goes on to fail at its own
    // counts as well.
    EXPECT_TRUE(in.is_open()) << name;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One character per segment in the order they were read, so comparing a single string checks
// number, order and crease type together.
std::string letters(const DxfReader& r) {
    std::string s;
    for (const DxfSegment& seg : r.segments) s += seg.letter;
    return s;
}

// Start and end are not interchangeable here: a segment read in the opposite direction fails. The
// comparison allows a few units in the last place, not a fixed distance.
void expect_segment(const DxfSegment& s, double x0, double y0, double x1, double y1) {
    EXPECT_DOUBLE_EQ(s.x0, x0);
    EXPECT_DOUBLE_EQ(s.y0, y0);
    EXPECT_DOUBLE_EQ(s.x1, x1);
    EXPECT_DOUBLE_EQ(s.y1, y1);
}

TEST(DxfLetters, FromColour) {
    struct Case {
        char letter;
        std::vector<int> colors;
    };
    // The colours sit on both sides of the limits: 14 is M but 16 is C, 137 is V but 138 is C, 68
    // is B but 69 is C. Odd steps drop out of the M range, as 11 and 241 show. Negative numbers
    // are not taken by their absolute value: -1 gives C although 1 gives M.
    const Case cases[] = {
        {'M', {1, 10, 12, 14, 20, 22, 24, 240, 242, 244}},
        {'V', {5, 130, 137, 140, 147, 190, 197}},
        {'B', {3, 60, 68, 70, 120, 128}},
        {'T', {7, 255}},
        {'C', {0, 2, 11, 15, 16, 26, 69, 138, 198, 200, 241, 246, 256, -1, -12, -130}},
    };
    for (const Case& c : cases)
        for (int color : c.colors) EXPECT_EQ(crease_letter_from_color(color), c.letter) << color;
}

// R2000 drawing of ezdxf: layer table records, BYLAYER colours, entities of
// other kinds, and a TEXT and a CIRCLE named like an entity.
TEST(DxfReader, EntityCasesAroundBoxCentre) {
    const DxfReader r = read_text(fixture("entity_cases_r2000.dxf"));
    // ASSERT, because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(r.segments.size(), 9u);
    EXPECT_EQ(letters(r), "MCVVVVBBB");
    // The drawing spans 20 both ways, x from 0 to 20 and y from 10 to 30, so its centre is (10,
    // 20).
    EXPECT_EQ(r.size, 20);
    // Everything moved by (-10, -20).
    expect_segment(r.segments[0], -10, -10, 10, 10);
    expect_segment(r.segments[1], -10, 10, 10, -10);
    expect_segment(r.segments[2], -5, -5, 5, -5);
    expect_segment(r.segments[5], -5, 5, -5, -5);  // the closing side
    expect_segment(r.segments[6], -8, -8, 8, -8);
    expect_segment(r.segments[8], 8, 8, -8, 8);
    // The two diagonals checked first cross at the origin and still come back whole: reading does
    // not split lines where they meet.
    EXPECT_FALSE(r.chopped);
}

TEST(DxfReader, LayerColours) {
    const Items record_m{{0, "LAYER"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
                         {2, "Folds"}, {70, "0"}, {62, "1"}};
    const Items record_v{{0, "LAYER"}, {100, "AcDbLayerTableRecord"}, {2, "Folds"}, {62, "5"}};
    // An R12 layer entry carries no subclass marker.
    const Items plain{{0, "LAYER"}, {2, "Cuts"}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"}};
    // Here LAYER is the value of code 2, the name of the table, and must not be taken for the
    // start of a layer record.
    const Items tables{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}};
    const Items end_tables{{0, "ENDTAB"}, {0, "ENDSEC"}};
    const Items entities{{0, "SECTION"}, {2, "ENTITIES"}};
    const Items end_entities{{0, "ENDSEC"}};
    Items by_layer = line(0, 0, 1, 0, 256, "Folds");
    // Has no group 62 at all, which has to read the same as an explicit 256.
    Items no_color{{0, "LINE"}, {8, "Folds"}, {10, "0"}, {20, "1"}, {11, "1"}, {21, "1"}};
    struct Case {
        const char* name;
        Items items;
        std::string letters;
    };
    // Most cases have no SECTION around their entities, so the reader has to accept bare ones. The
    // last case fixes when layers are looked up: the LINE comes before its layer's record, so its
    // colour can be settled only after the records have been read.
    const Case cases[] = {
        {"colour 256 takes the layer's", record_m + by_layer + eof, "M"},
        {"no colour takes the layer's", record_m + no_color + eof, "M"},
        {"a later record of the layer wins", record_m + record_v + by_layer + eof, "V"},
        {"an own colour wins", record_m + line(0, 0, 1, 0, 3, "Folds") + eof, "B"},
        {"an unlisted layer is C", record_m + line(0, 0, 1, 0, 256, "Other") + eof, "C"},
        {"R12 layer entries give their colour", plain + line(0, 0, 1, 0, 256, "Cuts") + eof, "B"},
        {"in the sections of a file", tables + plain + end_tables + entities + line(0, 0, 1, 0, 256, "Cuts") +
                                          end_entities + eof,
         "B"},
        {"names ignore case", plain + line(0, 0, 1, 0, 256, "CUTS") + line(0, 0, 1, 0, 256, "cuts") + eof, "BB"},
        {"a layer listed after the entity", line(0, 0, 1, 0, 256, "Cuts") + plain + eof, "B"},
    };
    for (const Case& c : cases) EXPECT_EQ(letters(read_text(dxf(c.items))), c.letters) << c.name;
}

TEST(DxfReader, Polylines) {
    auto vertex = [](double x, double y) { return Items{{0, "VERTEX"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)}}; };
    // The 10/20 pair in the header is not a corner. Counted as one, it would give the closed
    // square a fifth side. Colour 5 makes the sides V, so they stand apart from the M of the LINE
    // that follows.
    auto header = [](int flags) { return Items{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, std::to_string(flags)}, {62, "5"}, {10, "0"}, {20, "0"}}; };
    const Items square = vertex(0, 0) + vertex(4, 0) + vertex(4, 4) + vertex(0, 4);
    const Items seqend{{0, "SEQEND"}, {8, "0"}};
    const Items after = line(0, 0, 4, 4, 1);
    struct Case {
        const char* name;
        Items items;
        std::string letters;
    };
    // Four corners give four sides when closed and three when open. Closing is a matter of bit 1
    // alone: 129 is 128 + 1 and closes, 2 does not, so that case gives 4 + 3 = 7 letters. Cut off
    // in the fourth VERTEX, the closed polyline keeps three corners and so three sides. Without
    // its incomplete middle vertex, the last polyline has two corners and one side.
    const Case cases[] = {
        {"closed", header(1) + square + seqend + after + eof, "VVVVM"},
        {"open", header(0) + square + seqend + after + eof, "VVVM"},
        {"flag 129 is closed, 2 is not", header(129) + square + seqend + header(2) + square + seqend + eof,
         "VVVVVVV"},
        {"no VERTEX: nothing, the LINE after it still read", header(1) + after + eof, "M"},
        {"a LINE after a VERTEX ends the polyline", header(1) + square + after + eof, "VVVVM"},
        {"cut off in the last VERTEX: it is dropped, the rest closed", header(1) + square, "VVV"},
        {"a vertex without y is left out", header(0) + vertex(0, 0) + Items{{0, "VERTEX"}, {10, "2"}} +
                                              vertex(4, 0) + seqend + eof, "V"},
    };
    for (const Case& c : cases) {
        std::string console;
        EXPECT_EQ(letters(read_text(dxf(c.items), &console)), c.letters) << c.name << "\n" << console;
    }
}

TEST(DxfReader, LightWeightPolylines) {
    // The corners are repeated 10/20 pairs within one entity, so a second 10 starts a new corner
    // instead of replacing the first. The bulge in group 42 still leaves one straight segment for
    // that side.
    const Items closed{{0, "LWPOLYLINE"}, {8, "0"}, {62, "7"}, {90, "3"}, {70, "1"},
                       {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {42, "0.5"}, {10, "4"}, {20, "3"}};
    const Items open{{0, "LWPOLYLINE"}, {62, "1"}, {90, "3"}, {70, "0"},
                     {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "4"}, {20, "3"}};
    EXPECT_EQ(letters(read_text(dxf(closed + eof))), "TTT");
    const DxfReader r = read_text(dxf(open + eof));
    ASSERT_EQ(letters(r), "MM");
    // The corners span 0 to 4 and 0 to 3, so the centre is (2, 1.5) and the side from (4, 0) to
    // (4, 3) lands here.
    expect_segment(r.segments[1], 2, -1.5, 2, 1.5);
}

// A file cut off anywhere, or with items missing, ends the run with finite
// segments only; what is incomplete is dropped and said so.
TEST(DxfReader, CutOffAndMalformed) {
    // The end of the text ends an entity that has not been ended by a code 0.
    const std::string good = dxf(line(0, 0, 2, 0, 1) + eof);
    struct Case {
        const char* name;
        std::string text;
        size_t segments;
        const char* console;  // a part of what the console says
    };
    // The one segment expected in nearly every case is the LINE of good, which must survive
    // whatever stands before or after it. Text added after good follows an EOF entry and is still
    // reported, so EOF does not stop the read. In the VERTEX case one whole corner remains, too
    // few for a side. The line xx comes with a value line, so the pairs after it stay in step.
    // 1e999 is beyond the range of a double. The junk text needs its length of 10, or it would end
    // at its first zero byte.
    const Case cases[] = {
        {"inside a LINE", good + "  0\nLINE\n 10\n1\n 20\n", 1, "cut off"},
        {"after a group code", good + "  0\nLINE\n 10\n", 1, "cut off"},
        {"inside a POLYLINE header", good + "  0\nPOLYLINE\n 70\n1\n 62\n", 1, "cut off"},
        {"inside a VERTEX", good + "  0\nPOLYLINE\n 70\n1\n  0\nVERTEX\n 10\n5\n 20\n5\n  0\nVERTEX\n 10\n",
         1, "cut off"},
        {"inside a layer record", good + "  0\nLAYER\n  2\nX\n 62\n", 1, "cut off"},
        {"a LINE not ended by a code 0", good + dxf(line(0, 0, 1, 1)), 1, "cut off"},
        {"a LINE without 11/21 first", dxf({{0, "LINE"}, {10, "1"}, {20, "1"}}) + good, 1, "without both end points"},
        {"a coordinate of 1e999", dxf({{0, "LINE"}, {10, "1e999"}, {20, "1"}, {11, "0"}, {21, "0"}}) + good, 1,
         "not a finite number"},
        {"inf and nan", dxf({{0, "LINE"}, {10, "inf"}, {20, "nan"}, {11, "0"}, {21, "0"}}) + good, 1,
         "not a finite number"},
        {"a group code that is no number ends the entity", "  0\nLINE\n 10\n1\nxx\n7\n" + good, 1,
         "without both end points"},
        {"an empty file", "", 0, ""},
        {"no line end at the end", good + "  0\nLINE", 1, ""},
        {"binary junk", std::string("\0\xff\x01LINE\n\0\n", 10) + good, 1, ""},
    };
    for (const Case& c : cases) {
        std::string console;
        const DxfReader r = read_text(c.text, &console);
        EXPECT_EQ(r.segments.size(), c.segments) << c.name;
        for (const DxfSegment& s : r.segments)
            EXPECT_TRUE(std::isfinite(s.x0) && std::isfinite(s.y0) && std::isfinite(s.x1) && std::isfinite(s.y1))
                << c.name;
        // An empty expected text is found in any string, so the cases with "" check the segments
        // but not the console.
        EXPECT_NE(console.find(c.console), std::string::npos) << c.name << ": " << console;
    }
}

// Entity names count only as values of group code 0.
TEST(DxfReader, NamesOnlyAfterCodeZero) {
    // Matched on any value, the text LINE would begin an entity here and give a segment from (5,
    // 5) to (9, 9). The circle below tries the same through its layer name, and the layer through
    // a name equal to a subclass marker.
    const Items text{{0, "TEXT"}, {8, "0"}, {1, "LINE"}, {10, "5"}, {20, "5"}, {11, "9"}, {21, "9"}};
    const Items circle{{0, "CIRCLE"}, {8, "LINE"}, {10, "5"}, {20, "5"}, {11, "9"}, {21, "9"}, {40, "1"}};
    const Items layer_name{{0, "LAYER"}, {2, "AcDbLayerTableRecord"}, {62, "1"}};
    EXPECT_TRUE(read_text(dxf(text + circle + layer_name + eof)).segments.empty());
}

TEST(DxfReader, CrlfReadsLikeLf) {
    const std::string lf = fixture("waterbomb_lwpolylines_r2000.dxf");
    std::string crlf;
    for (char c : lf) {
        // A carriage return left on a value would turn LINE into a different name and make the
        // layer lookups miss.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const DxfReader a = read_text(lf), b = read_text(crlf);
    ASSERT_EQ(a.segments.size(), b.segments.size());
    // Equal sizes alone would also hold for two empty readers, so the number itself is checked
    // too.
    ASSERT_EQ(a.segments.size(), 8u);
    EXPECT_EQ(letters(a), letters(b));
    EXPECT_EQ(letters(a), "BBBBVVMM");  // layer colours found through CRLF names too
    for (size_t i = 0; i < a.segments.size(); ++i) expect_segment(b.segments[i], a.segments[i].x0,
                                                                  a.segments[i].y0, a.segments[i].x1,
                                                                  a.segments[i].y1);
}

TEST(DxfReader, CentreAndSizeOfTheBox) {
    // Far from the origin: the box is found from the coordinates alone.
    DxfReader far = read_text(dxf(line(2e8, 5, 3e8, 5) + line(2e8, 5, 2e8, 4e7) + eof));
    ASSERT_EQ(far.segments.size(), 2u);
    EXPECT_EQ(far.size, 1e8);
    expect_segment(far.segments[0], -0.5e8, -(4e7 - 5) / 2, 0.5e8, -(4e7 - 5) / 2);
    // Taller than wide: the height.
    EXPECT_EQ(read_text(dxf(line(0, -3, 1, 7) + eof)).size, 10);
    // No segments: size stays 1.
    EXPECT_EQ(read_text(dxf(eof)).size, 1.0);
}

TEST(DxfReader, StreamAndText) {
    const std::string text = fixture("waterbomb_lines_r12.dxf");
    std::istringstream in(text);
    // These reads do not go through read_text, so the test needs a capture of its own.
    test::MessageCapture quiet;
    DxfReader a;
    EXPECT_TRUE(a.read_dxf(in));
    DxfReader b;
    b.read_dxf_text(text);
    EXPECT_EQ(letters(a), "BBBBVVMM");
    EXPECT_EQ(letters(a), letters(b));
}

size_t count_letter(const DxfReader& r, char letter) {
    size_t n = 0;
    for (const DxfSegment& s : r.segments) n += s.letter == letter;
    return n;
}

// Looks for a part of a note, so a test can check one count without fixing the whole sentence.
// With no notes it gives false.
bool has_note(const DxfReader& r, const std::string& part) {
    for (const std::string& n : r.notes)
        if (n.find(part) != std::string::npos) return true;
    return false;
}

// A tiling of one tile block, 4 x 4 copies, as CAD programs write it: the
// block's square takes the INSERT's layer (mountain), its diagonal the
// INSERT's colour (valley); definitions not inserted, paper space and the
// block's arc are not drawn.
TEST(DxfReader, OnlyWhatIsDrawn) {
    for (const char* name : {"tiling_minsert_r2000.dxf", "tiling_nested_inserts_r12.dxf"}) {
        SCOPED_TRACE(name);
        std::string console;
        const DxfReader r = read_text(fixture(name), &console);
        EXPECT_TRUE(r.refusal.empty());
        // Four sides and a diagonal for each of the 16 tiles, 80 in all. The 24 sides shared by
        // neighbouring tiles come twice: the reader keeps lines that lie on each other, and
        // merging them is left to the import.
        EXPECT_EQ(r.segments.size(), 16u * 5);
        EXPECT_EQ(count_letter(r, 'M'), 16u * 4);
        EXPECT_EQ(count_letter(r, 'V'), 16u);
        EXPECT_EQ(r.size, 40);
        for (const DxfSegment& s : r.segments)
            for (double c : {s.x0, s.y0, s.x1, s.y1}) EXPECT_LE(std::abs(c), 20);
        EXPECT_TRUE(has_note(r, "16 ARC")) << console;
        EXPECT_TRUE(has_note(r, "1 paper-space entities were left out")) << console;
    }
    const Items block{{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}};
    const Items end_block{{0, "ENDBLK"}, {0, "ENDSEC"}};
    // Paper space is recognised by the name of the block record. An entity belongs to it when its
    // group 330 repeats the record's handle, 1F; the case owned by 1E is therefore drawn.
    const Items paper_record{{0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Paper_Space"}};
    Items owned = line(0, 0, 5, 5);
    owned.push_back({330, "1F"});
    Items flagged = line(0, 0, 5, 5);
    flagged.push_back({67, "1"});
    struct Case {
        const char* name;
        Items items;
        size_t segments;
    };
    const Case cases[] = {
        {"a block never inserted", block + line(0, 0, 5, 5) + end_block + eof, 0},
        {"group 67 = 1", flagged + eof, 0},
        {"owned by a paper-space layout", paper_record + owned + eof, 0},
        {"owned by another block record", paper_record + line(0, 0, 5, 5) + Items{{330, "1E"}} + eof, 1},
        {"entities of other sections", Items{{0, "SECTION"}, {2, "OBJECTS"}} + line(0, 0, 5, 5) +
                                           Items{{0, "ENDSEC"}} + eof,
         0},
    };
    for (const Case& c : cases) EXPECT_EQ(read_text(dxf(c.items)).segments.size(), c.segments) << c.name;
}

// Where an INSERT puts its block's line (1, 1)-(3, 1), base point (1, 1):
// scaled about the base, turned, stepped in rows and columns, moved to the
// insertion point and taken from the insert's own axes. A line from
// (-100, -100) to (100, 100) keeps the drawing's centre at the origin.
TEST(DxfReader, InsertPlacement) {
    // Being symmetric about the origin and wider than anything placed below, it keeps the centring
    // from moving the placed lines, so the cases can give plain drawing coordinates.
    const Items anchor = line(-100, -100, 100, 100, 1);
    auto block = [](const std::string& name, const Items& body, double bx = 1, double by = 1) {
        return Items{{0, "BLOCK"}, {2, name}, {10, std::to_string(bx)}, {20, std::to_string(by)}} + body +
               Items{{0, "ENDBLK"}};
    };
    const Items b = block("B", line(1, 1, 3, 1, 5));
    auto insert = [](const std::string& name, const Items& extra) {
        return Items{{0, "INSERT"}, {2, name}, {10, "10"}, {20, "20"}} + extra;
    };
    struct Case {
        const char* name;
        Items items;
        // The braces fill just the four coordinates of a segment; the letter is checked on its
        // own, the same for all cases.
        std::vector<DxfSegment> placed;  // after the anchor
    };
    // The block's line is (0, 0) to (2, 0) from its base. Scaling comes before turning: 2 x 2 = 4
    // along x, turned to y, ends at 24, whereas turning first would use the y scale of 3 and end
    // at 26. Column steps turn with the insert, so 5 moves the copy up to y = 25. Columns run
    // within rows, which fixes the order of the copies. Nested, the inner insert gives (10, 20) to
    // (10, 22); doubled and moved by (10, 20), that becomes (30, 60) to (30, 64).
    const Case cases[] = {
        {"moved", b + insert("B", {}), {{10, 20, 12, 20}}},
        {"scaled", b + insert("B", {{41, "2"}, {42, "3"}}), {{10, 20, 14, 20}}},
        {"turned", b + insert("B", {{50, "90"}}), {{10, 20, 10, 22}}},
        {"scaled and turned", b + insert("B", {{41, "2"}, {42, "3"}, {50, "90"}}), {{10, 20, 10, 24}}},
        {"seen from below", b + insert("B", {{210, "0"}, {220, "0"}, {230, "-1"}}), {{-10, 20, -12, 20}}},
        {"block name in another case", b + insert("b", {}), {{10, 20, 12, 20}}},
        {"columns, turned", b + insert("B", {{70, "2"}, {44, "5"}, {50, "90"}}),
         {{10, 20, 10, 22}, {10, 25, 10, 27}}},
        {"rows and columns", b + insert("B", {{70, "2"}, {71, "2"}, {44, "5"}, {45, "7"}}),
         {{10, 20, 12, 20}, {15, 20, 17, 20}, {10, 27, 12, 27}, {15, 27, 17, 27}}},
        {"nested", b + block("Outer", insert("B", {{50, "90"}}), 0, 0) + insert("Outer", {{41, "2"}, {42, "2"}}),
         {{30, 60, 30, 64}}},
        {"a block inside itself", block("B", line(1, 1, 3, 1, 5) + insert("B", {})) + insert("B", {}),
         {{10, 20, 12, 20}}},
        {"a block not defined", insert("C", {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string console;
        const DxfReader r = read_text(dxf(anchor + c.items + eof), &console);
        ASSERT_EQ(r.segments.size(), c.placed.size() + 1) << console;
        for (size_t i = 0; i < c.placed.size(); ++i) {
            const DxfSegment& s = r.segments[i + 1];
            const DxfSegment& e = c.placed[i];
            // Near and not equal, because the sine and cosine of a quarter turn are not exact in
            // floating point.
            EXPECT_NEAR(s.x0, e.x0, 1e-12);
            EXPECT_NEAR(s.y0, e.y0, 1e-12);
            EXPECT_NEAR(s.x1, e.x1, 1e-12);
            EXPECT_NEAR(s.y1, e.y1, 1e-12);
            // Colour 5 of the line inside the block holds in every copy; the anchor, with colour
            // 1, would show as M.
            EXPECT_EQ(s.letter, 'V');
        }
    }
    std::string console;
    // B is placed once, its inner insert of B is left out, and C has no definition, so each
    // message counts one.
    read_text(dxf(anchor + block("B", insert("B", {})) + insert("B", {}) + insert("C", {}) + eof), &console);
    EXPECT_NE(console.find("1 INSERTs of a block inside its own copy were left out"), std::string::npos) << console;
    EXPECT_NE(console.find("1 INSERTs of blocks the file does not define were left out"), std::string::npos);
}

// Colours inside a block: layer 0 by layer takes the INSERT's layer, by
// block the INSERT's colour; an entity's own layer and colour stay its own.
TEST(DxfReader, BlockColours) {
    const Items layers{{0, "LAYER"}, {2, "Valleys"}, {62, "5"}, {0, "LAYER"}, {2, "Cuts"}, {62, "3"},
                       {0, "LAYER"}, {2, "0"}, {62, "7"}};
    // The four lines lie on each other on purpose, as just their letters matter. Under the first
    // insert they read V from the layer Valleys, M from the insert's colour 1, B from their own
    // layer Cuts and M from their own colour 1.
    const Items body = line(0, 0, 1, 0, 256, "0") + line(0, 0, 1, 0, 0, "0") + line(0, 0, 1, 0, 256, "Cuts") +
                       line(0, 0, 1, 0, 1, "0");
    const Items block = Items{{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}} + body + Items{{0, "ENDBLK"}};
    const Items ins{{0, "INSERT"}, {2, "B"}, {8, "Valleys"}, {62, "1"}, {10, "0"}, {20, "0"}};
    // Without a colour the insert is itself by layer, so the by-block line follows it to Valleys
    // and turns from M to V.
    const Items by_layer_ins{{0, "INSERT"}, {2, "B"}, {8, "Valleys"}, {10, "0"}, {20, "0"}};
    EXPECT_EQ(letters(read_text(dxf(layers + block + ins + eof))), "VMBM");
    EXPECT_EQ(letters(read_text(dxf(layers + block + by_layer_ins + eof))), "VVBM");
    // Outside a block, layer 0 is a layer like any other and by block is 0.
    EXPECT_EQ(letters(read_text(dxf(layers + body + eof))), "TCBM");
}

// Polylines lie in the coordinates of their extrusion, at their elevation:
// seen from below (0, 0, -1) x runs the other way; along x (1, 0, 0) the
// plan shows the elevation as x and the polyline's x as y.
TEST(DxfReader, PolylineExtrusionAndElevation) {
    const Items anchor = line(-50, -50, 50, 50, 1);
    // The extra items go before the corners, as header values. In the POLYLINE form below they
    // must also come before the first VERTEX, or they would belong to that vertex.
    auto lw = [](const Items& extra) {
        return Items{{0, "LWPOLYLINE"}, {62, "5"}, {90, "2"}, {70, "0"}} + extra +
               Items{{10, "10"}, {20, "20"}, {10, "30"}, {20, "20"}};
    };
    auto poly = [](const Items& extra) {
        return Items{{0, "POLYLINE"}, {62, "5"}, {66, "1"}, {10, "0"}, {20, "0"}} + extra +
               Items{{0, "VERTEX"}, {10, "10"}, {20, "20"}, {0, "VERTEX"}, {10, "30"}, {20, "20"}, {0, "SEQEND"}};
    };
    const Items below{{210, "0"}, {220, "0"}, {230, "-1"}};
    struct Case {
        const char* name;
        Items items;
        DxfSegment placed;
    };
    // With the extrusion along x, the polyline's own x runs along world y and its own y along
    // world z. The corner (10, 20) at elevation 7 is then (7, 10, 20) in the world, and the plan
    // keeps (7, 10). Flag 8 marks a 3D polyline, whose corners are not turned, so the same
    // downward extrusion changes nothing there.
    const Case cases[] = {
        {"LWPOLYLINE", lw({}), {10, 20, 30, 20}},
        {"LWPOLYLINE from below", lw(below), {-10, 20, -30, 20}},
        {"LWPOLYLINE along x at elevation 7", lw({{38, "7"}, {210, "1"}, {220, "0"}, {230, "0"}}), {7, 10, 7, 30}},
        {"POLYLINE from below", poly(below), {-10, 20, -30, 20}},
        {"POLYLINE along x at elevation 7", poly({{30, "7"}, {210, "1"}, {220, "0"}, {230, "0"}}), {7, 10, 7, 30}},
        {"3D POLYLINE: corners in the world", poly({{70, "8"}, {210, "0"}, {220, "0"}, {230, "-1"}}),
         {10, 20, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DxfReader r = read_text(dxf(anchor + c.items + eof));
        ASSERT_EQ(r.segments.size(), 2u);
        EXPECT_NEAR(r.segments[1].x0, c.placed.x0, 1e-12);
        EXPECT_NEAR(r.segments[1].y0, c.placed.y0, 1e-12);
        EXPECT_NEAR(r.segments[1].x1, c.placed.x1, 1e-12);
        EXPECT_NEAR(r.segments[1].y1, c.placed.y1, 1e-12);
    }
    // A drawing's mirrored border lands on its creases.
    const DxfReader r = read_text(fixture("waterbomb_mirrored_border_r2000.dxf"));
    ASSERT_EQ(r.segments.size(), 8u);
    EXPECT_EQ(r.size, 200);
    for (const DxfSegment& s : r.segments)
        for (double c : {s.x0, s.y0, s.x1, s.y1}) EXPECT_LE(std::abs(c), 100 + 1e-12);
}

// Curves are counted, not read; bulged polyline sides are read straight and
// counted; a binary DXF is refused as such.
TEST(DxfReader, WhatIsNotReadIsSaid) {
    std::string console;
    const DxfReader r = read_text(fixture("curves_r2000.dxf"), &console);
    EXPECT_TRUE(has_note(r, "Curves are not read: 2 ARC, 1 CIRCLE, 1 ELLIPSE, 1 SPLINE entities were skipped"))
        << console;
    EXPECT_TRUE(has_note(r, "2 polyline arcs (bulges) were read as straight sides")) << console;
    EXPECT_EQ(r.segments.size(), 4u + 1 + 3);
    // Notes are kept for the caller and also written to the console, word for word.
    for (const std::string& n : r.notes) EXPECT_NE(console.find(n), std::string::npos) << n;

    const DxfReader binary = read_text(fixture("waterbomb_binary_r2000.dxf"));
    EXPECT_EQ(binary.refusal, "binary DXF is not supported");
    EXPECT_TRUE(binary.segments.empty());
}

// Copies without end are refused, not placed until memory runs out: each
// block inserts the one before 16 times in a 4 x 4 array.
TEST(DxfReader, TooManyCopiesAreRefused) {
    Items items = Items{{0, "BLOCK"}, {2, "B0"}, {10, "0"}, {20, "0"}} + line(0, 0, 1, 0) + Items{{0, "ENDBLK"}};
    // Seven levels of 16 copies make 16^7 = 268,435,456 lines out of a few short definitions, so
    // the refusal has to come from counting the copies and not from the length of the text.
    for (int level = 1; level <= 7; ++level)
        items = items + Items{{0, "BLOCK"}, {2, "B" + std::to_string(level)}, {10, "0"}, {20, "0"},
                              {0, "INSERT"}, {2, "B" + std::to_string(level - 1)}, {10, "0"}, {20, "0"},
                              {70, "4"}, {71, "4"}, {44, "1"}, {45, "1"}, {0, "ENDBLK"}};
    const DxfReader r = read_text(dxf(items + Items{{0, "INSERT"}, {2, "B7"}, {10, "0"}, {20, "0"}} + eof));
    EXPECT_NE(r.refusal.find("too many to read"), std::string::npos) << r.refusal;
    // A refusal leaves no partly placed drawing behind.
    EXPECT_TRUE(r.segments.empty());

    // Blocks each inserting the next, deeper than any drawing nests them:
    // placed down to the limit, not down the whole stack.
    Items chain;
    const int depth = 5000;
    for (int level = 0; level < depth; ++level) {
        const Items block = Items{{0, "BLOCK"}, {2, "C" + std::to_string(level)}, {10, "0"}, {20, "0"}} +
                            line(0, 0, 1, level) +
                            Items{{0, "INSERT"}, {2, "C" + std::to_string(level + 1)}, {10, "0"}, {20, "0"},
                                  {0, "ENDBLK"}};
        // Appends in place: operator+ copies its left side, which over 5000 blocks would copy the
        // growing chain again and again.
        chain.insert(chain.end(), block.begin(), block.end());
    }
    std::string console;
    const DxfReader deep = read_text(dxf(chain + Items{{0, "INSERT"}, {2, "C0"}, {10, "0"}, {20, "0"}} + eof), &console);
    // One line from each of the blocks C0 to C63. The insert of C64 is the one left out, and as
    // nothing below it is visited, the count in the message stays at 1.
    EXPECT_EQ(deep.segments.size(), dxf_max_nesting);
    EXPECT_NE(console.find("1 INSERTs nested deeper than 64 blocks were left out"), std::string::npos) << console;
}

}  // namespace
