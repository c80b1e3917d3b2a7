/*
 * Works out the label and check state of the menu items from the Workspace's switches, without
 * opening a window. menu_checks goes through the items in a fixed order and passes each to a
 * Builder, which appends to a single MenuChecks. Independent switches go through check and
 * exclusive groups through radio. Switch combinations that contradict each other are noted by
 * require, and the walk carries on. The Workspace is only read, so the result depends on nothing
 * but its state at the call.
 */
#include "app/menu_sync.h"

#include <initializer_list>
#include <utility>

#include "app/workspace.h"

namespace plm {

using Opt = ConstraintOptions;

namespace {

// Gathers the result while menu_checks runs. Items are only appended, so the order of the calls
// becomes the order in which the states are applied.
class Builder {
public:
    MenuChecks out;

    void check(const char* label, bool on) { out.items.push_back({label, on}); }

    // A radio group: the first row whose condition holds is checked, the last
    // row is the fallback.
    void radio(std::initializer_list<std::pair<const char*, bool>> rows) {
        bool found = false;
        // The group needs at least one row, since the fallback is found by stepping back from the
        // end.
        const auto* last = rows.end() - 1;
        for (const auto* r = rows.begin(); r != rows.end(); ++r) {
            // Once a row is picked, found blocks the others. Conditions false, true, true, true
            // check only the second row; with all of them false, the last row is checked whatever
            // its own condition says.
            const bool pick = !found && (r->second || r == last);
            found = found || pick;
            out.items.push_back({r->first, pick});
        }
    }

    // A broken rule only adds its text to faults. The items of the group are still listed, so the
    // menu gets a state either way.
    void require(bool holds, const char* invariant) {
        if (!holds) out.faults.emplace_back(invariant);
    }
};

}  // namespace

MenuChecks menu_checks(const Workspace& ws) {
    const auto& c = ws.constraint;
    Builder b;
    b.check("&Simulation Mode", !ws.simulation_off);
    b.check("Constraint Off", ws.solver_mode == SolverMode::constraint_off);
    b.check("Constraint On", ws.solver_mode == SolverMode::constraint_on);
    // The switch lives in the model, so without one the item is left out of the list and not
    // reported as unchecked.
    if (ws.has_model()) b.check("Fix Stitch", ws.poly_current->fix_stitch);
    b.check("Appro&ximate", c[Opt::approximate]);
    b.check("&Penalty", c[Opt::penalty]);
    b.check("&Adaptive Mesh", c[Opt::adaptive_mesh]);
    b.check("&Rigid Segment Constraint", c[Opt::rigid_segment]);
    b.check("Stepsize Limitter", c[Opt::step_limiter]);

    const char* develop_only = "the->constraint.develop";
    // The strictest choice is tested first and needs both switches. The else keeps this group to
    // one fault at most.
    if (c[Opt::boundary_shape_keep]) {
        b.require(c[Opt::develop] && c[Opt::boundary_keep], "the->constraint.develop && the->constraint.boundary_keep");
    } else if (c[Opt::boundary_keep] || c[Opt::dev_no_overlap] || c[Opt::dev_convex] || c[Opt::global_develop]) {
        b.require(c[Opt::develop], develop_only);
    }
    // The narrower choices stand above plain Developable because they are set together with
    // develop. With develop and dev_convex on, Dev+Convex is checked; with Developable higher up,
    // it would hide them. develop_robust shows only when all the rows above it are off.
    b.radio({{"&Dev+Boundary Keep", c[Opt::boundary_shape_keep]},
             {"Dev+Boundary Angle", c[Opt::boundary_keep]},
             {"Dev+No Overlap", c[Opt::dev_no_overlap]},
             {"Dev+Convex", c[Opt::dev_convex]},
             {"Globally Developable", c[Opt::global_develop]},
             {"&Developable", c[Opt::develop]},
             {"&DevelopableRobust", c[Opt::develop_robust]},
             {"NonDev", true}});

    if (c[Opt::flat_boundary_angle] || c[Opt::global_flat]) b.require(c[Opt::flat], "the->constraint.flat");
    b.radio({{"FlatBoundaryAngle", c[Opt::flat_boundary_angle]},
             {"Globally FlatFoldable", c[Opt::global_flat]},
             {"&Flat-Foldable", c[Opt::flat]},
             {"NonFlat", true}});

    b.check("P&lanar Facets", c[Opt::planar]);
    b.radio({{"Strict MV", c[Opt::strict_mv]}, {"Follow &MV", c[Opt::follow_mv]}, {"Ignore MV", true}});
    b.check("&Stitch Constraint", c[Opt::stitch]);

    if (c[Opt::avoid_collision_vert]) b.require(c[Opt::overfold], "the->constraint.overfold");
    b.radio({{"Avoid Collision (vert)", c[Opt::avoid_collision_vert]},
             {"Avoid Overfold (edge)", c[Opt::overfold]},
             {"Ignore Intersection", true}});

    b.check("Avoid Thin", c[Opt::avoid_thin]);
    b.check("&Inequality Sector Angle", c[Opt::sector_inequality]);
    b.check("Fix Intrinsic Angle", c[Opt::fix_intrinsic_angle]);
    b.check("&Tensegrity", c[Opt::tensegrity]);
    b.check("&Shaky", c[Opt::shaky]);
    b.check("Second Order Foldability", c[Opt::second_order]);
    b.check("Gravity", c[Opt::gravity]);
    // The menu shows the copies the Constraints command keeps beside the switches.
    b.check("Fix Fold Angles of Specified", c[Opt::fix_angle_specified2]);
    b.check("Fix Fold Angles of All", c[Opt::fix_angle_all2]);
    b.check("&Area Minimize", c[Opt::area_minimize]);
    b.check("&Bending Active", c[Opt::bending]);

    // Select and Assign MV act once (a dialog) and leave the blank row checked.
    if (ws.tool >= 0 && ws.tool < static_cast<int>(ws.tool_table.size())) {
        const bool one_shot = ws.tool == tool_row(ToolId::select) || ws.tool == tool_row(ToolId::assign_mv);
        const int row = one_shot ? tool_row(ToolId::none) : ws.tool;
        b.out.items.push_back({ws.tool_table[row].label, true});
    }

    b.check("Draw &Facets", ws.draw_facets);
    b.check("Draw &Edges", ws.draw_edges);
    b.check("Draw &Verts", ws.draw_verts);
    b.check("Draw &Aux", ws.draw_aux);
    b.check("Draw &Rigid", ws.draw_rigid);
    b.check("Draw &Multi", ws.draw_multi);
    b.check("Draw &Tensegrity", ws.draw_tensegrity);
    b.check("Shade Crease Pattern", ws.shade_cp);
    b.check("Draw Face Sign", ws.draw_face_sign);
    // orthogonal alone decides this pair; the second row is the fallback.
    b.radio({{"&Orthogonal View", ws.orthogonal}, {"&Perspecrtive View", true}});
    b.check("Select &Facets", ws.select_facets);
    b.check("Select &Edges", ws.select_edges);
    b.check("Select &Verts", ws.select_verts);
    b.check("Select &Aux", ws.select_aux);
    return b.out;
}

}  // namespace plm
