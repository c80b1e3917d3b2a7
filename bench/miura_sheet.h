// Miura-ori sheets in the simulation-mode defaults, for the benchmarks.
#pragma once

#include <memory>

#include "model/model.h"

namespace plm::bench {

// The Miura-ori generator's sheet (pattern/miura_ori.h) of n by m cells with
// unit sides and 60-degree corners, every facet at `fold` to the xy plane,
// each cell split by a flat diagonal; with the start-up switches and the
// condition rows set. Null for a shape the generator refuses.
std::unique_ptr<Model> miura(int n, int m, double fold);

// The same sheet with each cell split along its shorter diagonal, the split
// the solve step's mesh adaptation keeps: the first step flips nothing. (The
// generator's split is flipped in about half the cells, each flip a full
// refresh of the model.)
std::unique_ptr<Model> miura_short_diagonals(int n, int m, double fold);

}  // namespace plm::bench
