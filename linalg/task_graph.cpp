/*
 * Schedules tasks by dependency count and longest remaining work. Adding tasks and edges only
 * records them; `prepare` turns the edges into successor lists and ranks, then resets the waiting
 * counts and the ready heap. From there `pop` hands out a task and `release` feeds the heap with
 * the successors it frees. `take` and `finish` wrap that pair in the team's mutex, since the heap,
 * the counts and `unfinished_` are shared by the threads.
 */
#include "linalg/task_graph.h"

#include <algorithm>

#include "core/assert.h"

namespace plm {

bool TaskGraph::Later::operator()(int32_t a, int32_t b) const {
    // Equal ranks go to the lower id, so that ties are broken alike every time.
    const double ra = rank[std::size_t(a)], rb = rank[std::size_t(b)];
    return ra < rb || (ra == rb && a > b);
}

void TaskGraph::clear() {
    cost_.clear();
    rank_.clear();
    edges_.clear();
    succ_begin_.clear();
    succ_.clear();
    waiting_.clear();
    ready_.clear();
    unfinished_ = 0;
    built_ = false;
}

int32_t TaskGraph::add(double cost) {
    cost_.push_back(cost);
    built_ = false;
    return int32_t(cost_.size()) - 1;
}

void TaskGraph::depends(int32_t task, int32_t before) {
    if (!PLM_ASSERT(before >= 0 && before < task && std::size_t(task) < cost_.size())) return;
    edges_.emplace_back(before, task);
    built_ = false;
}

void TaskGraph::prepare() {
    const std::size_t n = cost_.size();
    if (!built_) {
        // Counts go one slot to the right, so the running sum leaves each task's first position in
        // its own slot. With three tasks and edges (0,1), (0,2), (1,2), the counts 0,2,1,0 become
        // the starts 0,2,3,3.
        succ_begin_.assign(n + 1, 0);
        for (const auto& [before, task] : edges_) ++succ_begin_[std::size_t(before) + 1];
        for (std::size_t i = 0; i < n; ++i) succ_begin_[i + 1] += succ_begin_[i];
        succ_.resize(edges_.size());
        std::vector<int32_t> next(succ_begin_.begin(), succ_begin_.end() - 1);
        for (const auto& [before, task] : edges_) succ_[std::size_t(next[std::size_t(before)]++)] = task;
        // The work on the longest path from a task to the end, the task's own
        // included: successors have higher ids, so one pass from the back.
        rank_.assign(n, 0.0);
        for (std::size_t i = n; i-- > 0;) {
            double behind = 0;
            for (int32_t k = succ_begin_[i]; k < succ_begin_[i + 1]; ++k)
                behind = std::max(behind, rank_[std::size_t(succ_[std::size_t(k)])]);
            rank_[i] = cost_[i] + behind;
        }
        built_ = true;
    }
    // Redone on every run, even when the lists are current, because `release` counts these down to
    // zero. An edge given twice is counted twice here and listed twice in `succ_`, so it still
    // balances.
    waiting_.assign(n, 0);
    for (const auto& edge : edges_) ++waiting_[std::size_t(edge.second)];
    ready_.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (waiting_[i] == 0) ready_.push_back(int32_t(i));
    std::make_heap(ready_.begin(), ready_.end(), Later{rank_});
    unfinished_ = n;
}

int32_t TaskGraph::pop() {
    if (ready_.empty()) return -1;
    std::pop_heap(ready_.begin(), ready_.end(), Later{rank_});
    const int32_t id = ready_.back();
    ready_.pop_back();
    return id;
}

void TaskGraph::release(int32_t id) {
    --unfinished_;
    for (int32_t k = succ_begin_[std::size_t(id)]; k < succ_begin_[std::size_t(id) + 1]; ++k) {
        const int32_t s = succ_[std::size_t(k)];
        if (--waiting_[std::size_t(s)] == 0) {
            ready_.push_back(s);
            std::push_heap(ready_.begin(), ready_.end(), Later{rank_});
        }
    }
}

int32_t TaskGraph::take(Team& team) {
    std::unique_lock<std::mutex> lock(team.mutex);
    // The second condition lets sleepers leave at the end: the heap is then empty and `pop`
    // returns -1.
    team.wake.wait(lock, [this] { return !ready_.empty() || unfinished_ == 0; });
    return pop();
}

void TaskGraph::finish(Team& team, int32_t id) {
    std::size_t before, after;
    bool all;
    {
        std::lock_guard<std::mutex> lock(team.mutex);
        before = ready_.size();
        release(id);
        after = ready_.size();
        all = unfinished_ == 0;
    }
    // The finishing thread comes back to `take` itself, so a single new task needs at most one
    // more thread awake. The last task wakes everyone, or sleepers would never return.
    if (all || after > before + 1)
        team.wake.notify_all();
    else if (after > before)
        team.wake.notify_one();
}

}  // namespace plm
