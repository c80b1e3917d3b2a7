// The main frame's menus: the tables of every menu, building and binding
// them, and reading and setting check states by label.
//
// Withdrawn items are created and bound like the others, so their commands
// stay reachable from code, and then removed before the bar is attached, so
// no menu entry or key reaches them. Their check states live in a record
// outside the menus (GTK can neither check nor read a removed item).
#pragma once

#include <wx/menu.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/tool_table.h"

namespace plm {

class MainFrame;

enum class MenuItemKind { normal, check, radio, separator };

using FrameHandler = void (MainFrame::*)(wxCommandEvent&);

struct MenuRow {
    const char* label = "";
    const char* help = "";
    MenuItemKind kind = MenuItemKind::normal;
    FrameHandler handler = nullptr;
    int id = wxID_ANY;
    bool checked = false;    // state when created
    bool withdrawn = false;  // removed before the bar is attached
};

struct MenuTable {
    const char* title;
    std::vector<MenuRow> rows;  // the Tool menu's rows come from the tool table
};

// The eight menus in the order of the bar.
std::vector<MenuTable> menu_tables();

// The Tool-menu rows that the menu does not offer, in the order they are removed.
inline constexpr ToolId withdrawn_tools[] = {ToolId::cut,        ToolId::flood,      ToolId::set_as_support,
                                             ToolId::tessellate, ToolId::eq_tension, ToolId::add_triangle};

class MenuBar {
public:
    wxMenuBar* bar = nullptr;        // owned by the frame once attached
    std::vector<wxMenu*> menus;      // in the order of the bar, owned by the bar
    wxMenu* tool_menu = nullptr;
    std::vector<wxMenuItem*> tool_items;  // the offered tool rows, in menu order

    // Builds and binds every menu on `frame`, withdraws the withdrawn items
    // and attaches the bar. `withdrawn_checks` receives the states the
    // withdrawn check and radio items were created with and holds them from
    // then on; it must outlive this object.
    void build(MainFrame& frame, const std::vector<ToolEntry>& tools,
               std::map<std::string, bool>& withdrawn_checks);

    // The item in a menu with this label (as created, "&" and accelerator
    // included); null for a withdrawn or unknown one.
    wxMenuItem* find(const std::string& label) const;
    bool is_withdrawn(const std::string& label) const { return withdrawn_ids_.count(label) != 0; }
    // Id of any item, withdrawn ones included; wxID_NONE for an unknown label.
    int id_of(const std::string& label) const;

    // Check state of a check or radio item, withdrawn or not.
    bool is_checked(const std::string& label) const;
    // Shows a check state without sending a command. A radio item in a menu
    // can only be switched on (that switches its group's others off); a
    // withdrawn one just takes the value. False for an unknown label.
    bool show_checked(const std::string& label, bool on);

    // The id of the item whose accelerator is this letter key with these
    // modifiers and no Ctrl or Alt; wxID_NONE when none. GTK does not reach
    // such accelerators while a GL canvas has the focus.
    int letter_accelerator(int key_code, bool shift) const;

private:
    void fill_menu(wxMenu& menu, const MenuTable& table, MainFrame& frame);
    void fill_tool_menu(wxMenu& menu, const std::vector<ToolEntry>& tools, MainFrame& frame);
    void withdraw(wxMenu& menu, wxMenuItem* item);

    std::unordered_map<std::string, wxMenuItem*> items_;   // items in the menus
    std::unordered_map<std::string, int> withdrawn_ids_;
    std::map<std::string, bool>* withdrawn_checks_ = nullptr;
};

}  // namespace plm
