/*
 * Condenses a model's connectivity into a small comparable value, so that numbering is skipped
 * while that value stays equal to the last one stored.
 */
#include "view/topology_stamp.h"

#include "model/numbering.h"

namespace plm {

TopologyStamp TopologyStamp::of(const Model& m) {
    return {&m,
            m.revision.topology,
            {m.vertlist.size(), m.refvertlist.size(), m.edgelist.size(), m.facelist.size(), m.stitchlist.size(),
             m.eqten_groups.size(), m.equal_length_groups.size(), m.equal_angle_groups.size(), m.loadlist.size()}};
}

void NumberingStamp::number(Model& m) {
    const TopologyStamp now = TopologyStamp::of(m);
    if (now == last_) return;
    assign_ids(m);
    // Stored only after numbering returns; if it throws, the next call tries again.
    last_ = now;
}

}  // namespace plm
