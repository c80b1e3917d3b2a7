// Reads the check and radio items of the main frame's menus into the plain
// records of the menu commands (app/menu_commands.h). Items are found by
// their labels; an item the menus do not show (withdrawn) reads as the
// Workspace's own switch, so the command leaves that switch as it is.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/menu_commands.h"
#include "app/workspace.h"

class wxMenu;

namespace plm {

class MenuBar;

// The check state of the shown item with this label ("&" and accelerator
// included); no value for an item the menus do not show.
using ItemChecks = std::function<std::optional<bool>(const std::string& label)>;

// The items of the main frame's menus; the withdrawn ones read as not shown.
ItemChecks item_checks(const MenuBar& menus);

// The Constraints menu; the developability group keeps a choice the menu
// has no item for while the item shown for it stays checked.
ConstraintMenu read_constraint_menu(const ItemChecks& items, const Workspace& ws);

struct SolverItems {
    bool constraint_on = false;
    bool constraint_off = false;
};
SolverItems read_solver_items(const ItemChecks& items);

// The pick filters of the Select menu.
PickFilters read_pick_filters(const ItemChecks& items, const Workspace& ws);

// The View menu's projection and draw switches.
ViewMenu read_view_menu(const ItemChecks& items, const Workspace& ws);

// Label of the first checked item of the Tool menu (accelerator included).
std::optional<std::string> checked_tool_label(const wxMenu& tools);

}  // namespace plm
