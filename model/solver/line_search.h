// The solve step's line search, a free function over a residual callback so
// that it can be exercised on its own.
#pragma once

#include <cstddef>
#include <functional>

#include "linalg/dense.h"

namespace plm {

// What a line-search probe reports: the squared residual at the probed point
// (a non-finite sum reads as +infinity) and the number of residual rows there.
struct ProbeValue {
    double norm2;
    std::size_t rows;
};

// The step's line search along d around the centre X, whose squared residual
// is m: up to 16 pairs of probes at X -+ t d with t halved after each pair.
// probe() evaluates the model at the current X. X ends at the best point
// found; returns the number of probes.
int line_search(Vector& X, const Vector& d, double m, const std::function<ProbeValue()>& probe);

}  // namespace plm
