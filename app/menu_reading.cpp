/*
 * Turns the check states of the menus into the plain records that the menu commands take. Each
 * reader asks for items by label through an ItemChecks function, which answers with no value for
 * an item the menus do not hold; item_checks makes such a function from a MenuBar. The labels must
 * match those the items were created with, "&" included, or the item counts as absent. Nothing
 * here changes the Workspace; it only supplies values for absent items.
 */
#include "app/menu_reading.h"

#include <wx/menu.h>

#include <initializer_list>
#include <utility>

#include "app/menu_bar.h"

namespace plm {

namespace {

// The item's check, or `fallback` when the menus do not show it.
bool checked(const ItemChecks& items, const char* label, bool fallback) {
    // An item that is present but unchecked gives false; the fallback is used only when the lookup
    // has no value.
    return items(label).value_or(fallback);
}

// The first checked item of a radio group, or `fallback` when none is.
template <class Choice>
Choice first_checked(const ItemChecks& menu, std::initializer_list<std::pair<const char*, Choice>> items,
                     Choice fallback) {
    // Absent items count as unchecked, and the order of the list decides if more than one is
    // checked. The group's "none of these" item needs no entry, because its choice is the
    // fallback.
    for (const auto& [label, choice] : items)
        if (checked(menu, label, false)) return choice;
    return fallback;
}

}  // namespace

ItemChecks item_checks(const MenuBar& menus) {
    // The function holds a reference to the MenuBar, which must therefore outlive it. Checks are
    // read at each call, so the answer follows later changes in the menus.
    return [&menus](const std::string& label) -> std::optional<bool> {
        const wxMenuItem* item = menus.find(label);
        if (!item) return std::nullopt;
        return item->IsChecked();
    };
}

ConstraintMenu read_constraint_menu(const ItemChecks& m, const Workspace& ws) {
    // What the menu shows now stands for each item it lacks.
    const ConstraintMenu shown = constraint_menu_of(ws);
    ConstraintMenu r;
    r.simulation_mode = checked(m, "&Simulation Mode", shown.simulation_mode);
    r.penalty = checked(m, "&Penalty", shown.penalty);
    r.adaptive_mesh = checked(m, "&Adaptive Mesh", shown.adaptive_mesh);
    r.rigid_segment = checked(m, "&Rigid Segment Constraint", shown.rigid_segment);
    // Only the item is read here; non_dev may stand for a choice the menu cannot show.
    const DevelopChoice dev_item = first_checked(m,
                                                 {{"&Developable", DevelopChoice::developable},
                                                  {"Dev+No Overlap", DevelopChoice::no_overlap},
                                                  {"Dev+Boundary Angle", DevelopChoice::boundary_angle},
                                                  {"&Dev+Boundary Keep", DevelopChoice::boundary_keep},
                                                  {"Dev+Convex", DevelopChoice::convex},
                                                  {"Globally Developable", DevelopChoice::global}},
                                                 DevelopChoice::non_dev);
    // If the Workspace has only develop_robust on, the menu shows non_dev, dev_item is non_dev and
    // the result is developable_robust. Storing dev_item directly would switch it off on an
    // unrelated Constraints command.
    r.develop = develop_choice_from_item(dev_item, ws.constraint);
    r.flat = first_checked(m,
                           {{"&Flat-Foldable", FlatChoice::flat_foldable},
                            {"FlatBoundaryAngle", FlatChoice::boundary_angle},
                            {"Globally FlatFoldable", FlatChoice::global}},
                           FlatChoice::non_flat);
    r.planar = checked(m, "P&lanar Facets", shown.planar);
    r.fix_angle_specified = checked(m, "Fix Fold Angles of Specified", shown.fix_angle_specified);
    r.fix_angle_all = checked(m, "Fix Fold Angles of All", shown.fix_angle_all);
    r.mv = first_checked(m, {{"Follow &MV", MvChoice::follow}, {"Strict MV", MvChoice::strict}}, MvChoice::ignore);
    r.avoid_thin = checked(m, "Avoid Thin", shown.avoid_thin);
    r.stitch = checked(m, "&Stitch Constraint", shown.stitch);
    r.collision = first_checked(m,
                                {{"Avoid Overfold (edge)", CollisionChoice::overfold},
                                 {"Avoid Collision (vert)", CollisionChoice::collision_vert}},
                                CollisionChoice::ignore);
    r.fix_intrinsic_angle = checked(m, "Fix Intrinsic Angle", shown.fix_intrinsic_angle);
    r.shaky = checked(m, "&Shaky", shown.shaky);
    return r;
}

SolverItems read_solver_items(const ItemChecks& m) {
    // Absent items read as off, and two false values make apply_solver_mode leave the mode alone.
    return {checked(m, "Constraint On", false), checked(m, "Constraint Off", false)};
}

PickFilters read_pick_filters(const ItemChecks& m, const Workspace& ws) {
    // The values are positional and must follow the field order of PickFilters: facets, edges,
    // verts, aux.
    return {checked(m, "Select &Facets", ws.select_facets), checked(m, "Select &Edges", ws.select_edges),
            checked(m, "Select &Verts", ws.select_verts), checked(m, "Select &Aux", ws.select_aux)};
}

ViewMenu read_view_menu(const ItemChecks& m, const Workspace& ws) {
    ViewMenu r;
    // Falling back to the Workspace's own value means an absent item is written back unchanged;
    // for the two projection items it also keeps apply_view_menu from seeing a change that nobody
    // made.
    r.perspective = checked(m, "&Perspecrtive View", ws.perspective);
    r.orthogonal = checked(m, "&Orthogonal View", ws.orthogonal);
    r.draw_multi = checked(m, "Draw &Multi", ws.draw_multi);
    r.draw_facets = checked(m, "Draw &Facets", ws.draw_facets);
    r.draw_edges = checked(m, "Draw &Edges", ws.draw_edges);
    r.draw_verts = checked(m, "Draw &Verts", ws.draw_verts);
    r.draw_aux = checked(m, "Draw &Aux", ws.draw_aux);
    r.draw_rigid = checked(m, "Draw &Rigid", ws.draw_rigid);
    r.shade_cp = checked(m, "Shade Crease Pattern", ws.shade_cp);
    r.draw_face_sign = checked(m, "Draw Face Sign", ws.draw_face_sign);
    return r;
}

std::optional<std::string> checked_tool_label(const wxMenu& tools) {
    // Separators and plain items are passed over before the check is read. The label comes back as
    // UTF-8 with its "&" and accelerator, the full form that an exact comparison of labels needs.
    // Without a checked item there is no value.
    for (const wxMenuItem* item : tools.GetMenuItems())
        if (item->IsCheckable() && item->IsChecked()) return item->GetItemLabel().utf8_string();
    return std::nullopt;
}

}  // namespace plm
