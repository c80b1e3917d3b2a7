// Loops over a model's elements split over the OpenMP team. On a large model
// every element read waits for memory; the team keeps many reads in flight.
// Each call must write only what belongs to its own index or element, so the
// result does not depend on the thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plm {

// Below this many items a loop stays on the calling thread.
inline constexpr std::size_t parallel_threshold = 4096;

// f(i) for i in [0, n).
template <class F>
void parallel_for(std::size_t n, F f) {
    const std::int64_t count = static_cast<std::int64_t>(n);
#pragma omp parallel for schedule(static) if (n > parallel_threshold)
    for (std::int64_t i = 0; i < count; ++i) f(static_cast<std::size_t>(i));
}

// f(item) for every item.
template <class T, class F>
void parallel_each(const std::vector<T*>& items, F f) {
    T* const* data = items.data();
    parallel_for(items.size(), [&](std::size_t i) { f(data[i]); });
}

}  // namespace plm
