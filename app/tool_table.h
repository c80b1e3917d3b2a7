// The canvas tools: one row per tool, indexed by ToolId.
#pragma once

#include <string>
#include <vector>

namespace plm {

struct ToolId {
    enum Index : int {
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
        count = 23
    };
};

struct ToolEntry {
    std::string label;  // Tool-menu text; after the tab, the accelerator. Unique: the menu finds rows by it.
    std::string help;   // status-bar help of the menu item
    bool flag;          // false for the tools whose menu item does not stay checked
};

// The 23 rows in ToolId order.
std::vector<ToolEntry> make_tool_table();

}  // namespace plm
