// The task graph runs every task once, never before what it depends on, on
// any number of threads, and hands out the longest remaining path first.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "linalg/task_graph.h"
#include "tests/support/linalg_test_util.h"

using namespace plm;

using plm::test::Lcg;

TEST(TaskGraph, EveryTaskRunsOnceAfterAllItDependsOn) {
    // A random graph whose tasks take a moment each, so that threads overlap.
    constexpr int32_t n = 600;
    TaskGraph graph;
    std::vector<std::vector<int32_t>> before(n);
    Lcg rng(5);
    for (int32_t t = 0; t < n; ++t) {
        ASSERT_EQ(graph.add(1.0 + double(rng.below(10))), t);
        const int edges = t == 0 ? 0 : int(rng.below(4));
        for (int e = 0; e < edges; ++e) {
            const int32_t b = int32_t(rng.below(uint64_t(t)));
            graph.depends(t, b);
            before[t].push_back(b);
        }
    }
    for (int threads : {1, 2, 4, 8}) {
        // Run twice: the second run starts from the same graph.
        for (int pass = 0; pass < 2; ++pass) {
            auto runs = std::make_unique<std::atomic<int>[]>(n);
            auto done = std::make_unique<std::atomic<bool>[]>(n);
            for (int32_t t = 0; t < n; ++t) runs[t] = 0, done[t] = false;
            std::atomic<int> early{0};
            graph.run(threads, [&](int32_t id) {
                for (int32_t b : before[id])
                    if (!done[b].load()) ++early;
                ++runs[id];
                std::this_thread::yield();
                done[id].store(true);
            });
            EXPECT_EQ(early.load(), 0) << threads << " threads";
            for (int32_t t = 0; t < n; ++t) ASSERT_EQ(runs[t].load(), 1) << "task " << t << ", " << threads << " threads";
        }
    }
}

TEST(TaskGraph, OneThreadTakesTheLongestRemainingPathFirst) {
    // A short chain 0 -> 1, a long one 2 -> 3 -> 4 -> 5 of the same steps and
    // a lone task 6 of large cost. Remaining paths: 6: 10, 2: 4, 3: 3, 0 and
    // 4: 2 (a tie, the lower id first), 1 and 5: 1.
    TaskGraph graph;
    for (int t = 0; t < 6; ++t) graph.add(1.0);
    graph.add(10.0);
    graph.depends(1, 0);
    graph.depends(3, 2);
    graph.depends(4, 3);
    graph.depends(5, 4);
    std::vector<int32_t> order;
    graph.run(1, [&](int32_t id) { order.push_back(id); });
    EXPECT_EQ(order, (std::vector<int32_t>{6, 2, 3, 0, 4, 1, 5}));
}
