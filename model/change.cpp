/*
 * Raises the model's revision counters and reruns the derived-data passes that each kind of edit
 * calls for. A topology edit raises the geometry counter as well, so code that compares only that
 * one still notices it, while a condition edit raises its own counter and computes nothing.
 */
#include "model/change.h"

#include "model/boundary.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/numbering.h"
#include "model/parallel_each.h"

namespace plm {

bool topology_changed(Model& m) {
    ++m.revision.topology;
    ++m.revision.geometry;
    mark_boundary(m);
    build_perimeter_loops(m);
    update_all(m);
    assign_ids(m);
    return check_consistency(m);
}

bool topology_changed(Model& m, ElementArrays& a) {
    ++m.revision.topology;
    ++m.revision.geometry;
    // Refilled before the passes read it: the loop builder starts from a.facetless, so arrays from
    // before the edit would miss new borders.
    collect_elements(m, a);
    mark_boundary(a.edges);
    build_perimeter_loops(m, a);
    update_geometry(m, a);
    assign_ids(m, a.verts, a.edges, a.faces);
    // The primary halves follow the numbering just made.
    a.primary = parallel_pick(a.edges, [](const Edge* e) { return e->primary_sign() == 1; });
    const bool mesh_ok = check_mesh(m, a.verts, a.edges, a.faces);
    // With the mesh result already in mesh_ok, && cannot skip either check, and both get to report
    // their failures.
    return check_perimeter_loops(m) && mesh_ok;
}

void mesh_replaced(Model& m) {
    ++m.revision.topology;
    ++m.revision.geometry;
}

void conditions_changed(Model& m) { ++m.revision.conditions; }

void positions_changed(Model& m) {
    ++m.revision.geometry;
    update_geometry(m);
}

void positions_changed(Model& m, const ElementArrays& a) {
    ++m.revision.geometry;
    update_geometry(m, a);
}

}  // namespace plm
