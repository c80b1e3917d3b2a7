/*
 * Supplies the fixed label, help text and check flag of each canvas tool as a table built anew on
 * every call.
 */
#include "app/tool_table.h"

namespace plm {

// A row's position is its tool's number, counted from 0: "&Assign MV" is row 5. Inserting or
// moving a row shifts the ones after it, so ToolId has to change in the same way. The flag is
// false for "&Select" and "&Assign MV" alone. Text after a tab in a label is the menu accelerator,
// so editing it changes the shortcut too.
std::vector<ToolEntry> make_tool_table() {
    // Labels and help texts are shown as they are, odd spacing included.
    return {
        {" ", "No tool", true},
        {"&Select\tS", "Select Tool", false},
        {"Mo&ve\tV", "Select and Translate Elements", true},
        {"Ma&gnet Move\tG", "Move Neighboring vertices.", true},
        {"Finger \tI", "Single Finger Manipulation", true},
        {"&Assign MV \tA", "Assign MVs", false},
        {"S&titch Vertices\tT", "Stitch vertices.", true},
        {"Stitch to Groun&d \tD", "Fix points to Ground", true},
        {"&Rigidize Edge \tR", "rigidize bars", true},
        {"&Fix Fold Angle \tR", "fix fold angle of edges", true},
        {"Eq&Tension", "select edges to have the same tension", true},
        {"Eq&Length", "select edges to have the same lengths", true},
        {"Eq&Angle", "select edges to have the same fold angles", true},
        {"Set as Support \tP", "Select Points to be structurally fixed.", true},
        {"Non Dev", "select vertex that is not developable", true},
        {"Non Flat", "select vertex that is not flat-foldable", true},
        {"Tessellate", "select 6 vertices to make a repeating structure", true},
        {"Orient \tO", "Select O,X,Y (O: new origin, OX: new x-axis, OXY: new xy plane", true},
        {"Flip M&esh\tE", "Mesh Tool", true},
        {"Unweld \tU", "selecte edge to disconnect", true},
        {"&Cut\tC", "Add and Delete Cut Lines", true},
        {"&Flood", "Flood from a face", true},
        {"Add Triangle", "Add triangle facet", true},
    };
}

}  // namespace plm
