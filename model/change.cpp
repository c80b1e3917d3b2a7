#include "model/change.h"

#include "model/boundary.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/numbering.h"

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
