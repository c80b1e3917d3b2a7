// Whether a model of given counts can be built in the memory there is: a
// reader asks before it builds, so that a file too large for the machine is
// refused with its counts instead of swapping the machine to a standstill.
#pragma once

#include <cstddef>
#include <string>

namespace plm {

// What a model of so many vertices and facets, with so many facet corners in
// all, takes in memory once built and triangulated, in bytes. A lower bound:
// it counts the elements, not the border twins or the solver's rows.
size_t model_memory_needed(size_t vertices, size_t facets, size_t corners);

// The memory this process can still take without swapping: what the system
// has available, within the process's own address and data limits.
size_t memory_available();

// Why such a model is not built, naming its counts and the memory it would
// need against what there is; empty when it fits.
std::string model_memory_refusal(size_t vertices, size_t facets, size_t corners,
                                 size_t available = memory_available());

}  // namespace plm
