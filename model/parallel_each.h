// Loops over a model's elements split over the OpenMP team. On a large model
// every element read waits for memory; the team keeps many reads in flight.
// Each call must write only what belongs to its own index or element, so the
// result does not depend on the thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <omp.h>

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

// How many contiguous ranges parallel_chunks splits n items into: one per
// member of the team, or one for few items.
inline std::size_t chunk_count(std::size_t n) {
    return n > parallel_threshold ? static_cast<std::size_t>(omp_get_max_threads()) : 1;
}

// f(c, begin, end) for the ranges c = 0 .. chunks - 1 that split [0, n) in
// order, on the team: per-range results can then be combined in range order,
// as a walk in order would have made them.
template <class F>
void parallel_chunks(std::size_t n, std::size_t chunks, F f) {
    const std::int64_t count = static_cast<std::int64_t>(chunks);
#pragma omp parallel for schedule(static, 1) if (chunks > 1)
    for (std::int64_t c = 0; c < count; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        f(k, n * k / chunks, n * (k + 1) / chunks);
    }
}

// f(item) for every item.
template <class T, class F>
void parallel_each(const std::vector<T*>& items, F f) {
    T* const* data = items.data();
    parallel_for(items.size(), [&](std::size_t i) { f(data[i]); });
}

// Whether keep(item) holds for every item.
template <class T, class Keep>
bool parallel_all_of(const std::vector<T*>& items, Keep keep) {
    const std::int64_t n = static_cast<std::int64_t>(items.size());
    bool all = true;
#pragma omp parallel for schedule(static) reduction(&& : all) if (items.size() > parallel_threshold)
    for (std::int64_t i = 0; i < n; ++i) all = all && keep(items[static_cast<std::size_t>(i)]);
    return all;
}

// The items for which pick(item) holds, in their order: a static schedule
// gives each member one run of items, joined in member order.
template <class T, class Pick>
std::vector<T*> parallel_pick(const std::vector<T*>& items, Pick pick) {
    const std::int64_t n = static_cast<std::int64_t>(items.size());
    std::vector<std::vector<T*>> runs;
#pragma omp parallel if (items.size() > parallel_threshold)
    {
#pragma omp single
        runs.resize(static_cast<std::size_t>(omp_get_num_threads()));
        std::vector<T*>& run = runs[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (std::int64_t i = 0; i < n; ++i)
            if (pick(items[static_cast<std::size_t>(i)])) run.push_back(items[static_cast<std::size_t>(i)]);
    }
    std::vector<T*> picked;
    for (const auto& run : runs) picked.insert(picked.end(), run.begin(), run.end());
    return picked;
}

}  // namespace plm
