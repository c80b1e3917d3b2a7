/*
 * Builds the window's menu bar from tables of rows and afterwards answers for its items by label.
 * build has to run first: it makes the menus in table order, binds the handlers to the frame, and
 * takes out the withdrawn items once their id and check state are noted. Labels are the keys, with
 * mnemonic and shortcut included. The id and check lookups try the shown items first and the
 * withdrawn records second, so a command can leave the menus and still be reached. A shown item
 * keeps its check state in the wxMenuItem, a withdrawn one in a map that the caller owns.
 */
#include "app/menu_bar.h"

#include <wx/accel.h>

#include <algorithm>
#include <cctype>

#include "app/main_frame.h"
#include "core/assert.h"

namespace plm {

namespace {

using K = MenuItemKind;
using F = MainFrame;

MenuRow normal(const char* label, const char* help, FrameHandler h, int id = wxID_ANY) {
    return {label, help, K::normal, h, id};
}
// `on` is the state the item gets while the menu is filled. For a withdrawn row it is also the
// state first noted in the caller's map: "Stepsize Limitter" starts there as true.
MenuRow check(const char* label, const char* help, FrameHandler h, bool on = false) {
    return {label, help, K::check, h, wxID_ANY, on};
}
MenuRow radio(const char* label, const char* help, FrameHandler h, bool on = false) {
    return {label, help, K::radio, h, wxID_ANY, on};
}
// Wraps a row made by one of the helpers above, so the row keeps its place, handler and starting
// state in the table and only gains the mark that fill_menu acts on.
MenuRow withdrawn(MenuRow row) {
    row.withdrawn = true;
    return row;
}
// Has no handler and no label to look up; fill_menu turns it into a menu separator before it reads
// any other field.
const MenuRow separator{"", "", K::separator};

// K::normal leaves the switch and shares the final return, so the function has a result for every
// path.
wxItemKind item_kind(MenuItemKind k) {
    switch (k) {
        case K::check: return wxITEM_CHECK;
        case K::radio: return wxITEM_RADIO;
        case K::separator: return wxITEM_SEPARATOR;
        case K::normal: break;
    }
    return wxITEM_NORMAL;
}

}  // namespace

// The order of the rows is the order on screen, and the order in which letter_accelerator
// searches. A label is both the text shown and the lookup key, so changing one, even its & or the
// shortcut after the tab, means changing each place that asks for it by name. A new row needs a
// label that no other shown row has.
std::vector<MenuTable> menu_tables() {
    // Many rows share one of these three handlers, which therefore has to tell from the event
    // which item was chosen.
    const FrameHandler cond = &F::on_constraint_menu;
    const FrameHandler view = &F::on_view_menu;
    const FrameHandler pick = &F::on_pick_filter;
    // wxWidgets joins adjacent radio items into one group, in which checking one unchecks the
    // others, so the separators here also bound the groups. "Follow &MV", "Strict MV" and "Ignore
    // MV" form one group; without the separator before them they would join the collision choices,
    // and picking an MV rule would clear the collision setting. The table with no rows stands for
    // the menu that build fills from the tool list.
    return {
        {"&File",
         {normal("&Open\tCtrl-O", "Open File", &F::on_open, wxID_OPEN),
          normal("&Save as\tCtrl-S", "Save File", &F::on_save_as, wxID_SAVEAS),
          normal("&Export", "Export File in Different Format", &F::on_export),
          normal("&Render SVG", "Save the screenshot", &F::on_render_svg),
          normal("&Add Reference", "Add Reference Points", &F::on_add_reference),
          normal("&Insert Model", "Insert Model", &F::on_insert_model),
          normal("Load &Texture", "Load Texture Images", &F::on_load_texture),
          separator,
          normal("E&xit\tAlt-F4", "Quit", &F::on_exit, wxID_EXIT)}},
        {"&Constraints",
         {check("&Simulation Mode",
                "Simulation Mode is Set to Default, press Tab to temporaily switch between modes", cond),
          separator,
          radio("NonDev", "No Developable Constraints", cond, true),
          radio("&Developable", "Maintain Developability", cond),
          withdrawn(radio("&DevelopableRobust",
                          "Maintain Developability using Isometry Constraints. Slow but Robust.", cond)),
          radio("Dev+No Overlap", "Try to avoid boundary overlapping (Sufficient)", cond),
          radio("Dev+Convex", "Keep the boundary convex.", cond),
          radio("Dev+Boundary Angle", "Keep boundary angle. Active when developable is checked.", cond),
          radio("&Dev+Boundary Keep", "Keep boundary shape", cond),
          radio("Globally Developable", "Keeps the closure condition for holes", cond),
          separator,
          radio("NonFlat", "Not a flat foldable pattern", cond, true),
          radio("&Flat-Foldable", "Maintain Flat-Foldability", cond),
          radio("FlatBoundaryAngle",
                "Keep boundary angle in Flat-folded state. Active when flat-foldable is checked.", cond),
          radio("Globally FlatFoldable", "Keeps the closure condition for holes", cond),
          separator,
          radio("Ignore Intersection", "No Collision Detection", cond, true),
          radio("Avoid Overfold (edge)", "Collision detection at edge-adjacent Facets", cond),
          radio("Avoid Collision (vert)", "Collision detection at vertex-adjacent Facets", cond),
          separator,
          radio("Follow &MV", "Force foldlines to follow MV assignments", cond, true),
          radio("Strict MV", "Strictly Force foldlines to follow MV assignments", cond),
          radio("Ignore MV", "Free MV assignments", cond),
          separator,
          check("Avoid Thin", "Avoid Thin Sector Angle Amount is controlled by [Thin Limit]", cond, true),
          separator,
          check("P&lanar Facets", "Planar Quads, Pentagons,...", cond),
          check("Fix Fold Angles of Specified", "Fix fold angle of specified edges to target angle", cond),
          check("Fix Fold Angles of All", "Fix fold angle of all edges to target angle", cond),
          check("&Rigid Segment Constraint", "Maintain Isometry of Specified Edge", cond),
          check("&Stitch Constraint", "Activate Stitch", cond),
          separator,
          withdrawn(check("&Inequality Sector Angle", "Activate Sector Angle Cond", cond)),
          check("Fix Intrinsic Angle", "Maintain Similarity", cond),
          separator,
          withdrawn(check("&Tensegrity", "Solve Self Equilibrium Mode", cond)),
          check("&Shaky", "First Order Flexibiliy", cond),
          withdrawn(check("Second Order Foldability", "Solve Second order foldability at the flat state", cond)),
          withdrawn(check("&Bending Active",
                          "Activate Bending. Specify the support points before activate bending.", cond)),
          withdrawn(check("&Area Minimize", "Minimize Area under Boundary Constraints", cond)),
          withdrawn(check("Gravity", "Apply Gravity", cond)),
          separator,
          normal("Triang Weight", "Set the triangulation weight 0<=alpha<=1", &F::on_triang_weight),
          normal("Flat Limit", "Set the minimum diedral angle", &F::on_flat_limit),
          normal("Thin Limit", "Set the minimum sector angle", &F::on_thin_limit),
          withdrawn(normal("Max Force Density Prop", "Set min:max force density 0<=alpha<=1",
                           &F::on_max_force_density)),
          normal("Set Precision", "Set the Precision of Solver", &F::on_set_precision),
          separator,
          radio("Constraint On", "Solve by Pseudo-Inverse Projection Method", &F::on_solver_mode),
          radio("Constraint Off", "Do not solve", &F::on_solver_mode),
          separator,
          withdrawn(check("Stepsize Limitter", "Toggle the limitter of solver.", cond, true)),
          separator,
          check("&Penalty", "Enable Penalty", cond),
          check("&Adaptive Mesh", "Adaptive Mesh", cond),
          withdrawn(check("Appro&ximate", "Approximate target shape", cond)),
          withdrawn(check("Fix Stitch", "Fix or Unfix stitch to calculate faster", &F::on_fix_stitch))}},
        {"&ApplyToModel",
         {withdrawn(normal("&Acivate MV\tCtrl-Enter", "Activate MV", &F::on_activate_mv)),
          withdrawn(normal("Developablize", "Developablize by finding singular points", &F::on_developablize)),
          withdrawn(normal("k-D lattice", "Discretize by Snapping to k-D Lattice", &F::on_kd_lattice)),
          withdrawn(normal("Discretize Angle", "Discretize Angles", &F::on_discretize_angle)),
          withdrawn(normal("Discretize Length", "Discretize Edge Lengths", &F::on_discretize_length)),
          separator,
          normal("Set &Length\tCtrl+L", "Set Length of Selected Edges", &F::on_set_length),
          normal("Set &Target Angle", "Set Target Angle To Control Torque", &F::on_set_target_angle),
          normal("Add &Ref Pt", "Add one reference point (use file->AddRef for multiple points)",
                 &F::on_add_ref_point),
          withdrawn(normal("Fix &CP", "Fix the Length of Edges", &F::on_fix_cp)),
          withdrawn(normal("&Boundary Fix", "Fix the position and angles of the boundary", &F::on_boundary_fix)),
          withdrawn(normal("&Parameterize\tCtrl-D", "Parameterize", &F::on_parameterize)),
          withdrawn(normal("&Optimize_UV\tCtrl-O", "Optimize UV", &F::on_optimize_uv)),
          normal("Flip Surface Orientation", "Flip the normals of facets", &F::on_flip_orientation),
          normal("&Stitch Overlapped Verts\tShift-S", "Stitch Overlapping Vertices", &F::on_stitch_overlapped),
          normal("Auto Assign &MV", "Re-Assign Mountain and Valley", &F::on_auto_assign_mv),
          normal("Pin Boundary", "Pin Boundary", &F::on_pin_boundary),
          normal("Pin Selected", "Pin Selected", &F::on_pin_selected),
          separator,
          withdrawn(normal("Gen &Miura-Ori\tCtrl-G", "Generate Miura-Ori to fit UV", &F::on_gen_miura)),
          withdrawn(normal("Gen Voss Surf", "Generate Discrete Voss Corrugation", &F::on_gen_voss)),
          withdrawn(normal("Gen &Waterbomb Tessellation\tCtrl-Shift-G", "Generate Waterbomb Tessellation",
                           &F::on_gen_waterbomb)),
          withdrawn(normal("Gen &Ron Resch", "Generate Ron Resch Pattern to fit UV", &F::on_gen_resch)),
          normal("Plicatize", "Plicatize using Resch scheme", &F::on_plicatize),
          withdrawn(normal("Tensegritize", "Tensegritize Polyhedron", &F::on_tensegritize))}},
        {"&Fold/Unfold",
         {normal("&Undo\tCtrl-Z", "Undo", &F::on_undo, wxID_UNDO),
          normal("&Redo\tCtrl-Shift-Z", "Redo", &F::on_redo, wxID_REDO),
          separator,
          normal("Fold (space key)", "Fold", &F::on_fold),
          normal("Unfold (B key)", "Unfold", &F::on_unfold),
          normal("FlatFold", "Fold to the extreme", &F::on_flat_fold),
          normal("FlatUnfold", "Unfold completely", &F::on_flat_unfold),
          normal("Smoothening (Shift + space)", "Laplacian smoothing", &F::on_smoothening)}},
        {"S&elect",
         {normal("Select &All\tCtrl-A", "Select All", &F::on_select_all, wxID_SELECTALL),
          // An id of its own: the stock select-all id would run Select All.
          normal("Select &Boundary\tCtrl-B", "Select Boundary", &F::on_select_boundary),
          withdrawn(normal("Set &Tag\tCtrl+T", "Set Tag for selected elements", &F::on_set_tag)),
          withdrawn(normal("Select Tag\tCtrl+Shift+T", "Select by Tags", &F::on_select_tag)),
          separator,
          check("Select &Facets", "Select Surface", pick),
          check("Select &Edges", "Select Edges of the 3D model", pick),
          check("Select &Verts", "Select Vertices", pick),
          check("Select &Aux", "Select Auxiliary Lines", pick)}},
        {"&Tool", {}},
        {"&View",
         {normal("Align View", "Align View to Principal and Isotropic Direction", &F::on_align_view),
          normal("Undo View \tHOME", "Undo View", &F::on_undo_view),
          normal("Redo View \tEND", "Redo View", &F::on_redo_view),
          separator,
          radio("&Perspecrtive View", "Perspective View", view, true),
          radio("&Orthogonal View", "Orthogonal (Parallel) View", view),
          separator,
          check("Draw &Multi", "Draw Multiple Diagrams", view),
          separator,
          check("Draw &Facets", "Draw Surface", view),
          check("Draw &Edges", "Draw Edges of the 3D model", view),
          check("Draw &Verts", "Draw Vertices", view),
          separator,
          check("Draw &Aux", "Draw Auxiliary Lines", view),
          check("Draw &Rigid", "Enhance rigid bars", view),
          separator,
          check("Draw Face Sign", "Check two-colorizability", view),
          check("Shade Crease Pattern", "Shading crease pattern using the current folding angle.", view),
          withdrawn(check("Draw &Tensegrity", "Draw Tensegrity", view))}},
        {"&Help",
         {normal("&About\tF1", "Show About", &F::on_about, wxID_ABOUT),
          // Not the stock help id: GTK would show (and bind) its F1 beside
          // this item too, and F1 is About's.
          normal("[pdf] About", "Software Description", &F::on_help_pdf)}},
    };
}

// Takes an item out of its menu but keeps what the lookups need: its id, and for a check or radio
// item its state. The label, id and state must be read before Destroy, which deletes the item. A
// plain command gets no check entry, so is_checked has nothing to find for it.
void MenuBar::withdraw(wxMenu& menu, wxMenuItem* item) {
    const std::string label = item->GetItemLabel().utf8_string();
    withdrawn_ids_[label] = item->GetId();
    if (item->IsCheckable()) (*withdrawn_checks_)[label] = item->IsChecked();
    menu.Destroy(item);
}

// Every row is first appended as a real item, withdrawn or not, so that wxWidgets gives it an id
// and it gets its starting check and its binding in the same way.
void MenuBar::fill_menu(wxMenu& menu, const MenuTable& table, MainFrame& frame) {
    std::vector<wxMenuItem*> leaving;
    for (const MenuRow& row : table.rows) {
        if (row.kind == K::separator) {
            menu.AppendSeparator();
            continue;
        }
        wxMenuItem* item = menu.Append(row.id, wxString::FromUTF8(row.label), wxString::FromUTF8(row.help),
                                       item_kind(row.kind));
        // Only a set state is applied; an unset one leaves the item as wxWidgets made it. For a
        // radio item this also unchecks the rest of its group.
        if (row.checked) item->Check(true);
        // The id comes from the item, not from the row: most rows hold wxID_ANY, for which
        // wxWidgets picks an id on creation, and binding to wxID_ANY itself would catch every menu
        // command. The binding belongs to the frame, so it still answers to the id after a
        // withdrawn item is destroyed.
        if (row.handler) frame.Bind(wxEVT_MENU, row.handler, &frame, item->GetId());
        if (row.withdrawn) {
            leaving.push_back(item);
        } else {
            // A second item with the same label would replace the first in items_, and lookups
            // would then reach only the later one.
            PLM_ASSERT_MSG(items_.count(row.label) == 0, "menu labels are unique");
            items_[row.label] = item;
        }
    }
    // Done after the loop, when all rows are in place and no item is still to be appended next to
    // one that goes.
    for (wxMenuItem* item : leaving) withdraw(menu, item);
}

// Makes one radio item per tool, in the order of `tools`, then removes the withdrawn ones. Unlike
// fill_menu it records nothing about those, so id_of gives wxID_NONE for their labels.
void MenuBar::fill_tool_menu(wxMenu& menu, const std::vector<ToolEntry>& tools, MainFrame& frame) {
    std::vector<wxMenuItem*> rows;
    for (const ToolEntry& t : tools)
        rows.push_back(menu.AppendRadioItem(wxID_ANY, wxString::FromUTF8(t.label), wxString::FromUTF8(t.help)));
    // tool_row gives an index into the full list, so removed rows are set to null rather than
    // erased; erasing would shift the rows after them and the next index would hit the wrong tool.
    // A row beyond the list is skipped.
    for (ToolId t : withdrawn_tools) {
        const auto r = static_cast<std::size_t>(tool_row(t));
        if (r >= rows.size()) continue;
        menu.Destroy(rows[r]);
        rows[r] = nullptr;
    }
    for (wxMenuItem* item : rows) {
        if (!item) continue;
        frame.Bind(wxEVT_MENU, &MainFrame::on_tool_menu, &frame, item->GetId());
        // tool_items has no gaps: with five tools and row 2 withdrawn it holds four items, and the
        // tool of row 3 sits at index 2. An index into it is therefore not a tool_row.
        tool_items.push_back(item);
        items_[item->GetItemLabel().utf8_string()] = item;
    }
}

// Fills the lookup tables without clearing them, so it is to run once for a MenuBar. The map is
// kept by address and must outlive this object; its entries change when show_checked is called for
// a withdrawn item.
void MenuBar::build(MainFrame& frame, const std::vector<ToolEntry>& tools,
                    std::map<std::string, bool>& withdrawn_checks) {
    // Set before any menu is filled, because withdraw writes through this pointer.
    withdrawn_checks_ = &withdrawn_checks;
    bar = new wxMenuBar;
    for (const MenuTable& table : menu_tables()) {
        auto* menu = new wxMenu;
        if (table.rows.empty()) {
            tool_menu = menu;
            fill_tool_menu(*menu, tools, frame);
        } else {
            fill_menu(*menu, table, frame);
        }
        menus.push_back(menu);
        // The bar takes ownership of the menu, and SetMenuBar below hands the bar to the frame;
        // the pointers kept here are for access only and must not be deleted.
        bar->Append(menu, table.title);
    }
    frame.SetMenuBar(bar);
}

// Null for a withdrawn label as well as for an unknown one; id_of tells the two apart.
wxMenuItem* MenuBar::find(const std::string& label) const {
    const auto it = items_.find(label);
    return it == items_.end() ? nullptr : it->second;
}

// A withdrawn item still yields the id its handler is bound to. wxID_NONE means that the label is
// in neither table.
int MenuBar::id_of(const std::string& label) const {
    if (const wxMenuItem* item = find(label)) return item->GetId();
    const auto it = withdrawn_ids_.find(label);
    return it == withdrawn_ids_.end() ? wxID_NONE : it->second;
}

// A shown plain command counts as unchecked. A label that is neither shown nor in the map of
// withdrawn checks trips the assertion and gives false.
bool MenuBar::is_checked(const std::string& label) const {
    if (const wxMenuItem* item = find(label)) return item->IsCheckable() && item->IsChecked();
    const auto it = withdrawn_checks_->find(label);
    if (!PLM_ASSERT_MSG(it != withdrawn_checks_->end(), "a check item with this label")) return false;
    return it->second;
}

// True when the label names a check or radio item, shown or withdrawn, even if nothing had to
// change; false for a plain command or an unknown label.
bool MenuBar::show_checked(const std::string& label, bool on) {
    if (wxMenuItem* item = find(label)) {
        if (!item->IsCheckable()) return false;
        // A radio item is never switched off directly, since its group clears it when another
        // member is checked. After a call with "NonDev" and false it stays checked until, say,
        // "&Developable" is set to true.
        if (item->IsChecked() != on && (on || item->GetKind() != wxITEM_RADIO)) item->Check(on);
        return true;
    }
    const auto it = withdrawn_checks_->find(label);
    if (it == withdrawn_checks_->end()) return false;
    // Only the stored state changes here; the shown members of a withdrawn radio item's former
    // group keep theirs.
    it->second = on;
    return true;
}

// Finds the item whose shortcut is a bare letter, or a letter with Shift, and returns its id, or
// wxID_NONE. For s with Shift it looks for S with exactly the Shift flag, which passes over Ctrl-S
// of "&Save as" and finds Shift-S of "&Stitch Overlapped Verts".
int MenuBar::letter_accelerator(int key_code, bool shift) const {
    // The range is tested first because wxWidgets numbers keys such as the arrows above 127, and
    // std::isalpha is undefined for values that do not fit an unsigned char.
    if (key_code > 127 || !std::isalpha(key_code)) return wxID_NONE;
    const int key = std::toupper(key_code);
    const int wanted = shift ? wxACCEL_SHIFT : wxACCEL_NORMAL;
    // Menu order: where two items share a letter the first one takes it.
    for (const wxMenu* menu : menus) {
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            // GetAccel returns a new object that the caller owns, or null for an item without a
            // shortcut. The match is worked out before the delete, and the delete comes before the
            // return, so neither way out leaks it.
            wxAcceleratorEntry* accel = item->GetAccel();
            if (!accel) continue;
            // The flags must be equal, not just contain Shift, so Ctrl-Shift-Z does not answer to
            // Shift and Z.
            const bool match = accel->GetKeyCode() == key && accel->GetFlags() == wanted;
            delete accel;
            if (match) return item->GetId();
        }
    }
    return wxID_NONE;
}

}  // namespace plm
