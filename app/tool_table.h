// The canvas tools: one row per tool, indexed by ToolId.
#pragma once

#include <string>
#include <vector>

#include "view/view_switches.h"

namespace plm {

struct ToolEntry {
    std::string label;  // Tool-menu text; after the tab, the accelerator. Unique: the menu finds rows by it.
    std::string help;   // status-bar help of the menu item
    bool flag;          // false for the tools whose menu item does not stay checked
};

// The 23 rows in ToolId order.
std::vector<ToolEntry> make_tool_table();

}  // namespace plm
