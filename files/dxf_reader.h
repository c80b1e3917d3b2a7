// Reading two-dimensional DXF drawings: the LINE, POLYLINE and LWPOLYLINE
// entities of the model space, and those of the blocks it inserts, become
// straight segments, each with the crease letter of its colour, centred on the
// origin and split where they cross.
#pragma once

#include <cstddef>
#include <cstdint>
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
    int64_t line = -1;  // the drawn line this is (a piece of); -1: itself
};

// The letter of a DXF colour number, with q = c / 10 and r = c % 10:
//   M: 1; even c with q 1..2 and r < 6; even c with q 24 and r < 5
//   V: 5; q 13..19 with r < 8
//   B: 3; q 6..12 with r < 9
//   T: 7, 255
//   C: anything else (0, 256 "by layer", negative numbers)
char crease_letter_from_color(int color);

// Distances below this part of a drawing's size (the larger of its box's
// side and its farthest coordinate) count as none: a few hundred times the
// rounding of one coordinate.
inline constexpr double dxf_relative_tolerance = 256 * 2.220446049250313e-16;

// The touching distance of segments whose box and coordinates are theirs as
// given (centred or not; see dxf_relative_tolerance).
double dxf_tolerance_of(const std::vector<DxfSegment>& segments);

// The most segments and block copies a drawing may place; beyond that it is
// refused (a few hundred bytes each on the way to a model).
inline constexpr size_t dxf_max_placed = size_t{1} << 24;

// A parser for one drawing; a local object of the DXF commands.
class DxfReader {
public:
    double size = 1.0;       // larger side of the drawing's box once read
    double tolerance = 0;    // the touching distance; 0 until read or chopped
    bool chopped = false;    // chop has run
    std::vector<DxfSegment> segments;  // in drawing order until chop
    // What was not read, as the console said it: entities and parts of
    // entities left out or read otherwise than drawn.
    std::vector<std::string> notes;
    // Why the drawing cannot be read at all (a binary DXF, too many lines);
    // empty when it was read. Not printed here: the caller refuses with it.
    std::string refusal;

    // Parses the whole stream. Only what is drawn counts: the entities of
    // the ENTITIES section in model space (not those with group 67 = 1 or a
    // paper-space owner), and for every INSERT a copy of its block's entities
    // where it puts them (see files/dxf_drawing.h); text outside any section
    // is read as model space. LINE, POLYLINE and LWPOLYLINE give segments (a
    // closed polyline also joins its last corner to its first; polylines in
    // the coordinates of their extrusion and elevation; bulges are read as
    // straight sides and counted); ARC, CIRCLE, ELLIPSE and SPLINE are
    // counted, not read. Layer colours come from the layer table in every
    // version, names matched without regard to case; colour 256 or none
    // takes the layer's colour, 0 when the layer is not listed. Entity names
    // count only as values of group code 0. Other entities and unknown group
    // codes are passed over; an entity cut off by the end of the text, a LINE
    // or polyline corner lacking a coordinate, and one with a coordinate that
    // is not a finite number are dropped with a console line. The segments
    // are then centred on their box, `size` set to its larger side (left at 1
    // without segments) and `tolerance` taken from them. False only when the
    // stream fails.
    bool read_dxf(std::istream& in);
    // The same on text already in memory.
    void read_dxf_text(std::string_view text);

    // Splits every segment where another crosses it or ends on its inside
    // (files/crossing_split.h), with `tolerance` (taken from the segments
    // when still 0). Once only: does nothing when `chopped`.
    void chop();
};

}  // namespace plm
