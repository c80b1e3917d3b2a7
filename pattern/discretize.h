// Discrete corner angles and edge lengths: target corner angles in whole
// steps of pi/division, rest lengths from the series unit * 2^(k/division).
#pragma once

#include <cstddef>

#include "model/model.h"
#include "model/solver/solver.h"

namespace plm {

// Every facet's corner targets (sector_target of its loop's half-edges) in
// steps of a = pi/division: each corner gets a, then division - 3 more steps
// go one by one to the corner whose angle most exceeds its target (the first
// in loop order among equals). A triangle's targets add up to pi, an n-gon's
// to (n + division - 3) * a. Reads the corner angles as they stand. False,
// with nothing changed, for a division below 3.
bool set_discrete_sector_targets(Model& m, int division);

// Solver steps run by an operation and the time they took (each step's
// split summed), for tests and benchmarks.
struct SolveRun {
    bool ok = false;          // false: refused, the model untouched
    std::size_t taken = 0;    // facets taken, or vertices made developable
    std::size_t steps = 0;    // Solver::step calls
    Solver::StepTimes times;  // summed over those steps
};
// Adds one step's split to a sum.
void add_step_times(Solver::StepTimes& sum, const Solver::StepTimes& step);

// Rest lengths from the series unit * r^k, r = 2^(1/division), part by part
// and facet by facet breadth-first from each part's root. A facet taken
// (printing ".") gives each of its edges that is not rigid the nearest step
// to its length (halves up), one step lower when that would reach the sum of
// the rest lengths of the facet's two other sides; the edge becomes rigid
// on both halves and the facet across it is queued (a facet may come more
// than once). After each facet taken, one solver step. An edge that was
// rigid before keeps its rest length and is not crossed; an edge without a
// finite positive length is left as it is. Refused (ok false, nothing
// changed) unless division >= 1 and unit is finite and positive.
SolveRun discretize_lengths(Model& m, int division, double unit);

}  // namespace plm
