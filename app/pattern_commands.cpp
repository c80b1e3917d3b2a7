/*
 * Runs the two commands that build on a whole crease pattern, plicatize and tensegritize. Both
 * first put the model through pattern_input_fault and hand back a refusal with its reason if it
 * does not qualify. They then bring the model up to date, push a snapshot, change the new current
 * model, set the matching constraint switches and apply them, and centre a canvas. The model is
 * reached through ws.poly_current at each step, because a snapshot or an undo can change which one
 * is current.
 */
#include "app/pattern_commands.h"

#include <algorithm>
#include <cmath>

#include "app/timestamp.h"
#include "core/messages.h"
#include "model/consistency.h"
#include "model/cut_path.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/transforms.h"

namespace plm {

namespace {

using Opt = ConstraintOptions;
using Canvas = CommandCanvases::Canvas;

// The message promises an unchanged model, so call this before the edit starts or after it has
// been undone.
PatternOutcome refused(const char* command, const std::string& why) {
    PatternOutcome out;
    out.why = std::string(command) + ": " + why + "; nothing was changed.";
    message("%s\n", out.why.c_str());
    return out;
}

bool finite_position(const Vert& v) { return std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.pos.z); }

bool has_crease(const Model& m) {
    // A crease needs a facet on both sides and a type other than flat on both half-edges. Boundary
    // edges, which lack a facet or a pair, do not count.
    return std::any_of(m.edgelist.begin(), m.edgelist.end(), [](const Edge& e) {
        return e.face && e.pair && e.pair->face && e.type != edge_flat && e.pair->type != edge_flat;
    });
}

// The motif on the surface as the two boxes turn it, turned back afterwards.
void generate_turned(Model& m, const PlicatizeChoice& c) {
    const bool flip = c.clockwise;
    // Clockwise alone flips and mirrors, nega alone only mirrors, and both together only flip. The
    // steps are undone in reverse order after the motif is made.
    const bool mirrored = c.clockwise != c.nega;
    if (flip) flip_orientation(m);
    if (mirrored) mirror(m);
    generate_vertex_pattern(m, c.kind, motif_scale(c.slider), c.stitch);
    if (mirrored) mirror(m);
    if (flip) flip_orientation(m);
}

}  // namespace

// Slider 1 gives 0.025 and 40 gives 1.0; values beyond the ends are held there.
double motif_scale(int slider) { return std::clamp(slider, 1, 40) * 0.025; }

std::string pattern_input_fault(Model& m) {
    if (m.vertlist.empty() || m.facelist.empty()) return "the model has no facets";
    if (!std::all_of(m.vertlist.begin(), m.vertlist.end(), finite_position))
        return "the model has positions that are not finite numbers";
    // An unsound mesh would send the walks around its vertices astray.
    if (!check_consistency(m)) return "the model is not a sound mesh (its consistency check fails)";
    if (!has_crease(m)) return "the model has no creases (edges between two facets that are not flat)";
    return "";
}

PatternOutcome plicatize(Workspace& ws, const PlicatizeChoice& choice, CommandCanvases& canvases) {
    if (!ws.has_model()) return {};
    if (const std::string fault = pattern_input_fault(*ws.poly_current); !fault.empty())
        return refused("Plicatize", fault);

    print_timestamp(*ws.clock);
    update_all(*ws.poly_current);
    clear_forces(*ws.poly_current);
    ws.push_snapshot();
    cut_along_path(*ws.poly_current);
    ws.apply_constraints();
    // A sound input can still become unsound through the cut, so the mesh is checked again before
    // the motif is generated on it. The undo comes before the refusal is reported.
    if (!check_consistency(*ws.poly_current)) {
        ws.undo_and_discard();
        return refused("Plicatize", "the cut along the model's cut path leaves no sound mesh");
    }
    generate_turned(*ws.poly_current, choice);

    // develop goes on together with dev_no_overlap, because menu_checks reports the second without
    // the first as a fault. The switches take effect with the apply_constraints call below.
    ws.constraint[Opt::develop] = true;
    ws.constraint[Opt::dev_no_overlap] = true;
    ws.constraint[Opt::overfold] = true;
    ws.simulation_off = true;
    ws.apply_constraints();
    update_2d(*ws.poly_current);
    canvases.center_view(Canvas::pattern, 1);
    PatternOutcome out;
    out.applied = true;
    return out;
}

PatternOutcome tensegritize(Workspace& ws, EqualTensionMode mode, CommandCanvases& canvases) {
    if (!ws.has_model()) return {};
    if (const std::string fault = pattern_input_fault(*ws.poly_current); !fault.empty())
        return refused("Tensegritize", fault);

    print_timestamp(*ws.clock);
    update_all(*ws.poly_current);
    ws.push_snapshot();
    set_equal_tension(*ws.poly_current, mode);

    ws.constraint[Opt::tensegrity] = true;
    ws.constraint[Opt::follow_mv] = false;
    // The unknowns are numbered anew before the constraints are applied and the single step runs
    // on them.
    assign_ids(*ws.poly_current);
    ws.apply_constraints();
    ws.step();
    canvases.center_view(Canvas::force, 1);
    PatternOutcome out;
    out.applied = true;
    return out;
}

}  // namespace plm
