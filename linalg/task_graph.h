// Tasks with dependencies, run on the OpenMP team without barriers.
//
// A task runs once every task it depends on has run. Ready tasks are handed
// out as threads come free, the one with the longest path of work still
// behind it first, so that a thread held up by a busy machine delays only the
// task it holds. Which thread runs what, and when, is left open: a task must
// write only what no task that may run beside it reads or writes, and then
// the results do not depend on the thread count.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace plm {

class TaskGraph {
public:
    // Drops every task.
    void clear();
    // A new task of the given cost (any unit; it only ranks ready tasks);
    // returns its id, ids counting up from 0.
    int32_t add(double cost);
    // `task` runs after `before`. Requires before < task: the ids are then an
    // order in which every task follows what it depends on.
    void depends(int32_t task, int32_t before);
    std::size_t size() const { return cost_.size(); }

    // run(id) once for every task, on up to `threads` threads of the OpenMP
    // team (on the calling thread alone for 1). run must not throw.
    template <class Run>
    void run(int threads, Run&& run) {
        prepare();
        if (threads <= 1) {
            for (int32_t id; (id = pop()) >= 0;) {
                run(id);
                release(id);
            }
            return;
        }
        Team team;
#pragma omp parallel num_threads(threads)
        {
            for (int32_t id; (id = take(team)) >= 0;) {
                run(id);
                finish(team, id);
            }
        }
    }

private:
    // Successor lists and ranks from the edges; the waiting counts set and the
    // tasks without predecessors made ready.
    void prepare();
    // The ready task of highest rank, or -1 when none is ready.
    int32_t pop();
    // `id` has run: successors whose last predecessor it was become ready.
    void release(int32_t id);
    // What the threads of a run share besides the graph.
    struct Team {
        std::mutex mutex;
        std::condition_variable wake;
    };
    // pop() and release() for the team: take() waits, asleep, while nothing
    // is ready and tasks are still running; -1 once every task has run.
    int32_t take(Team& team);
    void finish(Team& team, int32_t id);

    // Heap order: a is taken after b.
    struct Later {
        const std::vector<double>& rank;
        bool operator()(int32_t a, int32_t b) const;
    };

    std::vector<double> cost_, rank_;
    std::vector<std::pair<int32_t, int32_t>> edges_;  // (before, task)
    std::vector<int32_t> succ_begin_, succ_;
    std::vector<int32_t> waiting_;  // of each task: predecessors not yet run
    std::vector<int32_t> ready_;    // a heap by rank
    std::size_t unfinished_ = 0;
    bool built_ = false;  // successors and ranks are those of the tasks and edges
};

}  // namespace plm
