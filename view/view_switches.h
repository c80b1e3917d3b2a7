// What the views read from the application state: the draw and pick
// switches, the current tool, and the codes shared by canvases and tools.
#pragma once

namespace plm {

// What a canvas draws. Folded form and force diagram are the 3D kinds.
enum class DiagramMode : int {
    crease_pattern = 0,
    folded_form = 1,
    flat_layout = 2,
    uv_view = 3,
    force_diagram = 5,
};

inline bool is_3d_mode(DiagramMode mode) {
    return mode == DiagramMode::folded_form || mode == DiagramMode::force_diagram;
}

// First name of a pick hit; the second is the element's id.
enum class PickKind : unsigned {
    vertex = 1,  // mesh and reference vertices
    edge = 2,
    facet = 3,
    overlay = 4,  // stitches and edge groups
};

// Name pushed for every level before an element's id replaces it.
inline constexpr unsigned pick_placeholder = 0xFFFFFFFFu;

// Row of the tool table.
enum class ToolId : int {
    none = 0,
    select = 1,
    move = 2,
    magnet_move = 3,
    finger = 4,
    assign_mv = 5,
    stitch_vertices = 6,
    stitch_to_ground = 7,
    rigidize_edge = 8,
    fix_fold_angle = 9,
    eq_tension = 10,
    eq_length = 11,
    eq_angle = 12,
    set_as_support = 13,
    non_dev = 14,
    non_flat = 15,
    tessellate = 16,
    orient = 17,
    flip_mesh = 18,
    unweld = 19,
    cut = 20,
    flood = 21,
    add_triangle = 22,
};
inline constexpr int tool_count = 23;
// A tool's row in the tool table and the Tool menu.
constexpr int tool_row(ToolId t) { return static_cast<int>(t); }

// The switches of the application state that the canvases read.
struct ViewSwitches {
    bool draw_facets = true;
    bool draw_edges = true;
    bool draw_verts = true;
    bool draw_aux = true;
    bool show_flat_edges = true;
    bool draw_rigid = true;
    bool shade_cp = false;
    bool draw_face_sign = false;
    bool draw_tensegrity = false;
    bool select_facets = true;
    bool select_edges = true;
    bool select_verts = true;
    bool select_aux = true;
    PickKind select_kind = PickKind::vertex;
    ToolId tool = ToolId::magnet_move;
    int crease_type = 0;
};

}  // namespace plm
