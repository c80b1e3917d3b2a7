// What a model's connectivity was when some work that depends only on it
// (numbering, the consistency check) was last done: which model, its
// topology revision and the sizes of its element lists. Elements added or
// removed without a topology change (stitches, groups, loads) still count as
// a change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/model.h"

namespace plm {

struct TopologyStamp {
    const Model* model = nullptr;
    uint64_t topology = 0;
    std::array<std::size_t, 9> sizes{};

    static TopologyStamp of(const Model& m);
    bool operator==(const TopologyStamp&) const = default;
};

// Numbers a model (assign_ids) only when its connectivity moved since the
// last numbering done here: the mouse handler and every pick number the
// model, and on a large one that is a walk over every element per event.
class NumberingStamp {
public:
    void number(Model& m);
    // The next number() numbers whatever the stamp says.
    void forget() { last_ = {}; }

private:
    TopologyStamp last_;
};

}  // namespace plm
