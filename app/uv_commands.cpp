/*
 * Runs the UV commands on the workspace's current model: flattening it, improving the map, and
 * building a crease pattern from it. Each returns an empty outcome without a model, and a reason
 * when it refuses. Parameterizing and generating push a snapshot before the lasting change and
 * drop it again if a later step fails. Generating first flattens the source in place, so a refusal
 * before the snapshot puts the saved map back by hand.
 */
#include "app/uv_commands.h"

#include <vector>

#include "core/messages.h"
#include "model/change.h"
#include "model/cut_path.h"
#include "model/geometry.h"
#include "model/stitches.h"
#include "model/uv_parameterizer.h"

namespace plm {

using Opt = ConstraintOptions;

namespace {

UvCommandOutcome refused(const std::string& why) { return {false, why}; }

// For reasons found in these commands; reasons taken from uv.refusal go through refused, which
// prints nothing itself.
UvCommandOutcome refused_with_line(const std::string& why) {
    message("%s\n", why.c_str());
    return refused(why);
}

// The u and v of every vertex and the UV box, to put back when a generator
// refuses after the source was flattened anew.
struct SavedMap {
    std::vector<vector2dT> uv;
    BoundingBox box;

    explicit SavedMap(const Model& m) : box(m.bbox_uv) {
        uv.reserve(m.vertlist.size());
        for (const Vert& v : m.vertlist) uv.emplace_back(v.uv.x, v.uv.y);
    }
    void restore(Model& m) const {
        // Values are matched to vertices by position in vertlist, so the list must keep its order
        // between saving and restoring.
        auto it = uv.begin();
        for (Vert& v : m.vertlist) {
            if (it == uv.end()) break;
            v.uv.x = it->x;
            v.uv.y = it->y;
            ++it;
        }
        m.bbox_uv = box;
    }
};

}  // namespace

int boundary_mode_of_choice(int choice) {
    switch (choice) {
    case 1: return boundary_xy_projection;
    case 2: return boundary_circle;
    case 3: return boundary_square;
    default: return boundary_original;
    }
}

GeneratorAnswers generator_defaults(UvPatternKind kind) {
    GeneratorAnswers a;
    if (kind == UvPatternKind::waterbomb || kind == UvPatternKind::resch) a.grids = 8;
    return a;
}

UvCommandOutcome apply_parameterize(Workspace& ws, const ParameterizeAnswers& answers) {
    if (!ws.has_model()) return {};
    if (ws.poly_current->facelist.empty()) return refused_with_line("UV map: the model has no facets.");
    ws.push_snapshot();
    // Taken after the snapshot, so that the edits go to the model that is current from then on.
    Model& m = *ws.poly_current;
    // The facet check above guarantees a front facet to start the cut from.
    if (m.cutpath.empty()) cutpath_from_face(m, &m.facelist.front());
    cut_along_path(m);
    // The slider counts in tenths: 5 gives a blend of 0.5.
    m.uv.set_mode(boundary_mode_of_choice(answers.boundary_choice), answers.blend_slider / 10.0);
    if (!m.uv.parameterize()) {
        // What the cut left is no disc: back to the model as it was.
        const std::string why = m.uv.refusal;
        // The reason was copied out first because it belongs to the model being discarded.
        ws.undo_and_discard();
        return refused(why);
    }
    m.uv.write_uv();
    // The UV view frames the new map.
    update_bounding_boxes(m);
    return {true, {}};
}

UvCommandOutcome apply_optimize_uv(Workspace& ws) {
    if (!ws.has_model()) return {};
    Model& m = *ws.poly_current;
    if (!m.uv.optimize()) return refused(m.uv.refusal);
    positions_changed(m);
    update_bounding_boxes(m);
    return {true, {}};
}

UvCommandOutcome apply_generate(Workspace& ws, UvPatternKind kind, const GeneratorAnswers& answers) {
    if (!ws.has_model()) return {};
    if (answers.grids < 3) return refused_with_line("Pattern: a pattern needs at least 3 grids.");
    Model& source = *ws.poly_current;
    // Has to come before write_uv, which overwrites the coordinates saved here.
    const SavedMap before(source);
    if (!source.uv.parameterize()) return refused(source.uv.refusal);
    source.uv.write_uv();
    update_all(source);
    // The lattice is laid over the box of this map, not of an older one.
    update_bounding_boxes(source);

    UvPattern pattern;
    std::string why;
    // The problem check runs only if the layout succeeded, and an empty result means the pattern
    // can be used. Either failure leaves its reason in why. A stretch slider of 50 is passed as
    // 0.5.
    if (!lay_uv_pattern(kind, source, answers.grids, answers.stretch_slider / 100.0, pattern, &why) ||
        !(why = uv_pattern_problem(pattern)).empty()) {
        before.restore(source);
        return refused_with_line("Pattern: " + why + ".");
    }

    ws.push_snapshot();
    // Read again after the snapshot; source was bound before it.
    Model& receiver = *ws.poly_current;
    if (!build_uv_pattern(receiver, pattern, &why)) {
        ws.undo_and_discard();
        return refused_with_line("Pattern: " + why + ".");
    }
    ws.constraint[Opt::develop] = true;
    // Resch patterns are stitched and not asked to fold flat; the other kinds are asked to fold
    // flat. The switches take effect together in apply_constraints, so they are set before it.
    if (kind == UvPatternKind::resch) {
        ws.constraint[Opt::stitch] = true;
        stitch_identical(receiver);
    } else {
        ws.constraint[Opt::flat] = true;
    }
    ws.apply_constraints();
    return {true, {}};
}

}  // namespace plm
