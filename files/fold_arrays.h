// The large arrays of a FOLD file as flat typed lists: coordinates, facet
// corners and the per-edge lists. The reader builds from these alone, whether
// they were scanned straight from the text (files/fold_scan.h) or taken out of
// a parsed document: a number or string costs a few bytes here instead of a
// document node, and the builder calls are written once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace plm {

// Far beyond any real pattern; keeps a hostile file from asking for more
// memory than the machine has.
inline constexpr size_t fold_max_items = size_t(1) << 26;

// The assignment strings the edge part tells apart: a crease type (EdgeType),
// with a mark for "B"; an entry that is no string is skipped.
inline constexpr unsigned char fold_border_mark = 0x10;
inline constexpr unsigned char fold_no_assignment = 0xFF;
unsigned char fold_assignment_code(std::string_view value);

// The entries of a per-edge value list ("edges_foldAngle", ...) by kind: the
// edge part takes some kinds and skips the others.
struct FoldValues {
    enum Kind : unsigned char { other, integer, real, yes, no };
    std::vector<unsigned char> kind;
    std::vector<double> value;  // the number (an integer converted); 0 otherwise

    size_t size() const { return kind.size(); }
    void push(Kind k, double v = 0) {
        kind.push_back(k);
        value.push_back(v);
    }
};

// The per-edge lists in the order the edge part applies them, from
// "edges_assignment" on; the keys after them (groups, stitches) are small and
// stay in the document.
inline constexpr const char* fold_value_keys[] = {
    "edges_foldAngle",
    "edges_kst:force",
    "edges_kst:targetFoldAngle",
    "edges_kst:restLength",
    "edges_kst:rigid",
};
inline constexpr int fold_value_lists = static_cast<int>(std::size(fold_value_keys));

struct FoldEdgeLists {
    // "edges_vertices": the entries up to the first one that is no pair of
    // unsigned integers (`bad_at`, with the line that refuses it), and the
    // length of the whole list.
    bool have_ends = false;
    std::vector<std::array<uint64_t, 2>> ends;
    size_t end_count = 0;
    size_t bad_at = SIZE_MAX;
    std::string bad_why;

    bool have_codes = false;
    std::vector<unsigned char> codes;  // fold_assignment_code of each entry

    bool have_values[fold_value_lists] = {};
    FoldValues values[fold_value_lists];
};

struct FoldArrays {
    // "vertices_coords": three numbers per vertex, missing ones 0.
    bool have_coords = false;
    std::vector<double> coords;
    // "faces_vertices": facet i has corners [starts[i], starts[i + 1]).
    bool have_faces = false;
    std::vector<uint32_t> corners;
    std::vector<size_t> face_starts{0};

    FoldEdgeLists edges;

    size_t vertex_count() const { return coords.size() / 3; }
    size_t face_count() const { return face_starts.empty() ? 0 : face_starts.size() - 1; }
};

// The edge lists a parsed document holds in the form above, each taken when
// it is an array ("edges_vertices" up to its first bad entry) and `lists`
// has none yet. When `spent` is given (the document itself), the keys taken
// are erased from it.
void take_fold_edge_lists(const nlohmann::json& doc, nlohmann::json* spent, FoldEdgeLists& lists);

}  // namespace plm
