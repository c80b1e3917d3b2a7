// Miura-ori sheets in the simulation-mode defaults, for the benchmarks.
#pragma once

#include <memory>

#include "model/model.h"

namespace plm::bench {

// Miura-ori of n by m cells, folded so that every facet makes `fold` with the
// xy plane; zigzag creases alternate mountain and valley, the crossing
// segments alternate too. Built as loaded models are: quad faces, repair,
// reset (which splits every quad by a flat diagonal).
std::unique_ptr<Model> miura(int n, int m, double fold);

}  // namespace plm::bench
