// The check and radio states the menus show for the Workspace's switches,
// worked out without any window so that the rules can be tested headless.
#pragma once

#include <string>
#include <vector>

namespace plm {

class Workspace;

struct MenuCheck {
    std::string label;  // the item's label as created, "&" and accelerator included
    bool checked;
};

struct MenuChecks {
    // In the order they are applied. Every member of a radio group is listed;
    // a group with several switches set shows the first that matches. The
    // Tool menu lists only the item to check (none for a tool it does not offer).
    std::vector<MenuCheck> items;
    // Switch combinations the Constraints commands never produce, as the
    // invariant each breaks.
    std::vector<std::string> faults;
};

// Reads `perspective` and `orthogonal` as they stand: the frame copies them
// from the folded view first.
MenuChecks menu_checks(const Workspace& ws);

}  // namespace plm
