// What a DXF file holds for the crease reader, as the file says it: layer
// colours, block definitions and the model space's entities in their own
// coordinates; and their placing into segments, where every INSERT puts a
// copy of its block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/dxf_reader.h"
#include "linalg/vector3d.h"

namespace plm {

// An INSERT (MINSERT with rows or columns): its block's entities moved by
// -base, scaled, turned by `rotation` degrees, shifted by the array step,
// moved to `at` and taken from the insert's own coordinate system (its
// extrusion) into the one it lies in.
struct DxfInsert {
    std::string block;  // folded to lower case
    vec3 at{0, 0, 0};
    vec3 scale{1, 1, 1};
    vec3 extrusion{0, 0, 1};
    double rotation = 0;
    int columns = 1, rows = 1;
    double column_spacing = 0, row_spacing = 0;
};

enum class DxfKind : uint8_t { path, insert, arc, circle, ellipse, spline };

// One entity of a block or of the model space.
struct DxfEntity {
    DxfKind kind = DxfKind::path;
    bool closed = false;  // a path that also joins its last corner to its first
    bool paper = false;   // group 67 = 1: paper space
    int layer = 0;        // index into DxfDrawing::layer_names
    int color = 256;      // 256 by layer, 0 by block
    uint32_t bulges = 0;  // sides drawn as arcs, read straight
    uint64_t owner = 0;   // handle of the owning block record, 0 when not given
    // A path's corners, points[first, first + count), in the coordinates of
    // its block (the world's in model space); an insert's index in inserts.
    size_t first = 0, count = 0;
};

struct DxfBlock {
    vec3 base{0, 0, 0};
    std::vector<DxfEntity> entities;  // in file order
    std::vector<vec3> points;
    std::vector<DxfInsert> inserts;
};

struct DxfDrawing {
    // Layer names folded to lower case (DXF layer names ignore case); layer 0
    // is "0", the layer whose entities in a block take the INSERT's layer.
    std::vector<std::string> layer_names{"0"};
    std::unordered_map<std::string, int> layer_ids{{"0", 0}};
    // Colour of each layer the layer table lists, by index.
    std::unordered_map<int, int> layer_colors;
    std::unordered_map<std::string, DxfBlock> blocks;  // by folded name
    // Handles of the block records of paper-space layouts.
    std::unordered_set<uint64_t> paper_owners;
    DxfBlock model;

    int layer_id(const std::string& folded_name);
};

// Blocks nested deeper than this are not placed (CAD drawings nest a few).
inline constexpr size_t dxf_max_nesting = 64;

// What placing left out or could not do.
struct DxfPlacing {
    size_t arcs = 0, circles = 0, ellipses = 0, splines = 0, bulges = 0;
    size_t paper = 0;           // paper-space entities
    size_t missing_blocks = 0;  // INSERTs of a block the file does not define
    size_t inside_itself = 0;   // INSERTs of a block within its own copy
    size_t too_deep = 0;        // INSERTs nested deeper than dxf_max_nesting blocks
    size_t not_finite = 0;      // segments placed beyond the range of numbers
    bool too_many = false;      // stopped at `limit` segments and copies
};

// Appends the segments of the model space's paths and of every inserted
// block's copies, in file order, each copy's in its block's order. Colour 256
// takes the layer's colour (0 for a layer the table does not list); within a
// block, an entity on layer 0 takes the INSERT's layer and colour 0 the
// INSERT's colour. Stops, with too_many set, once segments and copies together
// pass `limit`.
DxfPlacing place_drawing(const DxfDrawing& drawing, std::vector<DxfSegment>& out, size_t limit);

// A point given in the coordinate system whose z axis is `extrusion` (the
// object coordinate system of DXF's arbitrary axis rule) in the world's.
vec3 from_object_coordinates(const vec3& extrusion, const vec3& p);

}  // namespace plm
