// Reading two-dimensional DXF drawings: LINE, POLYLINE and LWPOLYLINE entities
// become straight segments, each with the crease letter of its colour, centred on the
// origin and split where they cross.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace plm {

// Crease kind of a drawn segment, from its colour:
// 'M' mountain, 'V' valley, 'B' border, 'T' flat (triangulation), 'C' unassigned.
struct DxfSegment {
    double x0 = 0, y0 = 0;  // start
    double x1 = 0, y1 = 0;  // end
    char letter = 'C';
};

// The letter of a DXF colour number, with q = c / 10 and r = c % 10:
//   M: 1; even c with q 1..2 and r < 6; even c with q 24 and r < 5
//   V: 5; q 13..19 with r < 8
//   B: 3; q 6..12 with r < 9
//   T: 7, 255
//   C: anything else (0, 256 "by layer", negative numbers)
char crease_letter_from_color(int color);

// A parser for one drawing; a local object of the DXF commands.
class DxfReader {
public:
    double size = 1.0;     // larger side of the drawing's box once read: the tolerance base of chop
    bool chopped = false;  // chop has run
    std::vector<DxfSegment> segments;  // in file order until chop

    // Parses the whole stream: LINE, POLYLINE and LWPOLYLINE entities (a
    // closed polyline also joins its last corner to its first; bulges are not
    // read), and the layer colours of drawings that carry layer table records;
    // colour 256 or none takes the layer's colour, 0 when the layer is not
    // listed. Entity names count only as values of group code 0. Other
    // entities and unknown group codes are passed over; an entity cut off by
    // the end of the text, a LINE or polyline corner lacking a coordinate, and
    // one with a coordinate that is not a finite number are dropped with a
    // console line. The segments are then centred on their box and `size` set
    // to its larger side (left at 1 without segments). False only when the
    // stream fails.
    bool read_dxf(std::istream& in);
    // The same on text already in memory.
    void read_dxf_text(std::string_view text);

    // Splits every segment where another crosses it or ends on its inside (not
    // within 1% of its ends), printing "X ", "Ta" or "Tb" per split; the pieces
    // go to the end of the list. Once only: does nothing when `chopped`.
    void chop();
};

}  // namespace plm
