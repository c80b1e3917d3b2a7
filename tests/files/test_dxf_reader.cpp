// Reading DXF drawings: crease letters from colours, the entities that give
// segments, layer colours, centring, and files that are cut off or malformed.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/dxf_reader.h"
#include "tests/support/message_capture.h"

using namespace plm;

namespace {

using Items = std::vector<std::pair<int, std::string>>;

// Group-code and value lines as drawing programs write them.
std::string dxf(const Items& items) {
    std::string s;
    for (const auto& [code, value] : items) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d\n", code);
        s += buf;
        s += value;
        s += '\n';
    }
    return s;
}

Items line(double x0, double y0, double x1, double y1, int color = 1, const std::string& layer = "0") {
    return {{0, "LINE"},
            {8, layer},
            {62, std::to_string(color)},
            {10, std::to_string(x0)},
            {20, std::to_string(y0)},
            {11, std::to_string(x1)},
            {21, std::to_string(y1)}};
}

Items operator+(Items a, const Items& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Items eof{{0, "EOF"}};

DxfReader read_text(const std::string& text, std::string* console = nullptr) {
    test::MessageCapture capture;
    DxfReader r;
    r.read_dxf_text(text);
    if (console) *console = capture.text();
    return r;
}

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PLM_SOURCE_DIR) + "/tests/files/dxf/" + name, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << name;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string letters(const DxfReader& r) {
    std::string s;
    for (const DxfSegment& seg : r.segments) s += seg.letter;
    return s;
}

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
    ASSERT_EQ(r.segments.size(), 9u);
    EXPECT_EQ(letters(r), "MCVVVVBBB");
    EXPECT_EQ(r.size, 20);
    // Everything moved by (-10, -20).
    expect_segment(r.segments[0], -10, -10, 10, 10);
    expect_segment(r.segments[1], -10, 10, 10, -10);
    expect_segment(r.segments[2], -5, -5, 5, -5);
    expect_segment(r.segments[5], -5, 5, -5, -5);  // the closing side
    expect_segment(r.segments[6], -8, -8, 8, -8);
    expect_segment(r.segments[8], 8, 8, -8, 8);
    EXPECT_FALSE(r.chopped);
}

TEST(DxfReader, LayerColours) {
    const Items record_m{{0, "LAYER"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
                         {2, "Folds"}, {70, "0"}, {62, "1"}};
    const Items record_v{{0, "LAYER"}, {100, "AcDbLayerTableRecord"}, {2, "Folds"}, {62, "5"}};
    // A plain LAYER entry (no subclass marker) gives no colour.
    const Items plain{{0, "LAYER"}, {2, "Cuts"}, {62, "3"}};
    Items by_layer = line(0, 0, 1, 0, 256, "Folds");
    Items no_color{{0, "LINE"}, {8, "Folds"}, {10, "0"}, {20, "1"}, {11, "1"}, {21, "1"}};
    struct Case {
        const char* name;
        Items items;
        std::string letters;
    };
    const Case cases[] = {
        {"colour 256 takes the layer's", record_m + by_layer + eof, "M"},
        {"no colour takes the layer's", record_m + no_color + eof, "M"},
        {"a later record of the layer wins", record_m + record_v + by_layer + eof, "V"},
        {"an own colour wins", record_m + line(0, 0, 1, 0, 3, "Folds") + eof, "B"},
        {"an unlisted layer is C", record_m + line(0, 0, 1, 0, 256, "Other") + eof, "C"},
        {"plain layer entries give nothing", plain + line(0, 0, 1, 0, 256, "Cuts") + eof, "C"},
    };
    for (const Case& c : cases) EXPECT_EQ(letters(read_text(dxf(c.items))), c.letters) << c.name;
}

TEST(DxfReader, Polylines) {
    auto vertex = [](double x, double y) { return Items{{0, "VERTEX"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)}}; };
    auto header = [](int flags) { return Items{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, std::to_string(flags)}, {62, "5"}, {10, "0"}, {20, "0"}}; };
    const Items square = vertex(0, 0) + vertex(4, 0) + vertex(4, 4) + vertex(0, 4);
    const Items seqend{{0, "SEQEND"}, {8, "0"}};
    const Items after = line(0, 0, 4, 4, 1);
    struct Case {
        const char* name;
        Items items;
        std::string letters;
    };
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
    const Items closed{{0, "LWPOLYLINE"}, {8, "0"}, {62, "7"}, {90, "3"}, {70, "1"},
                       {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {42, "0.5"}, {10, "4"}, {20, "3"}};
    const Items open{{0, "LWPOLYLINE"}, {62, "1"}, {90, "3"}, {70, "0"},
                     {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "4"}, {20, "3"}};
    EXPECT_EQ(letters(read_text(dxf(closed + eof))), "TTT");
    const DxfReader r = read_text(dxf(open + eof));
    ASSERT_EQ(letters(r), "MM");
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
    const Case cases[] = {
        {"inside a LINE", good + "  0\nLINE\n 10\n1\n 20\n", 1, "cut off"},
        {"after a group code", good + "  0\nLINE\n 10\n", 1, "cut off"},
        {"inside a POLYLINE header", good + "  0\nPOLYLINE\n 70\n1\n 62\n", 1, "cut off"},
        {"inside a VERTEX", good + "  0\nPOLYLINE\n 70\n1\n  0\nVERTEX\n 10\n5\n 20\n5\n  0\nVERTEX\n 10\n",
         1, "cut off"},
        {"inside a layer record", good + "100\nAcDbLayerTableRecord\n  2\nX\n 62\n", 1, "cut off"},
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
        EXPECT_NE(console.find(c.console), std::string::npos) << c.name << ": " << console;
    }
}

// Entity names count only as values of group code 0.
TEST(DxfReader, NamesOnlyAfterCodeZero) {
    const Items text{{0, "TEXT"}, {8, "0"}, {1, "LINE"}, {10, "5"}, {20, "5"}, {11, "9"}, {21, "9"}};
    const Items circle{{0, "CIRCLE"}, {8, "LINE"}, {10, "5"}, {20, "5"}, {11, "9"}, {21, "9"}, {40, "1"}};
    const Items layer_name{{0, "LAYER"}, {2, "AcDbLayerTableRecord"}, {62, "1"}};
    EXPECT_TRUE(read_text(dxf(text + circle + layer_name + eof)).segments.empty());
}

TEST(DxfReader, CrlfReadsLikeLf) {
    const std::string lf = fixture("waterbomb_lwpolylines_r2000.dxf");
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const DxfReader a = read_text(lf), b = read_text(crlf);
    ASSERT_EQ(a.segments.size(), b.segments.size());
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
    test::MessageCapture quiet;
    DxfReader a;
    EXPECT_TRUE(a.read_dxf(in));
    DxfReader b;
    b.read_dxf_text(text);
    EXPECT_EQ(letters(a), "BBBBVVMM");
    EXPECT_EQ(letters(a), letters(b));
}

}  // namespace
