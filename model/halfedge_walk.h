// Small walks over facet loops and outgoing lists shared by the edit code.
#pragma once

#include <algorithm>
#include <vector>

#include "model/model.h"

namespace plm::walk {

// The loop of e along `next`, e first. A loop longer than `limit` (a broken
// mesh) is cut short there rather than walked forever.
inline std::vector<Edge*> loop_of(Edge* e, size_t limit) {
    std::vector<Edge*> loop;
    for (Edge* h = e; h != nullptr && loop.size() <= limit; h = h->next) {
        loop.push_back(h);
        if (h->next == e) break;
    }
    return loop;
}

inline bool is_triangle(const Edge* e) {
    return e->next && e->next->next && e->next->next->next == e && e->prev == e->next->next;
}

// Tail of a half-edge inside a loop: the head of its predecessor.
inline Vert* tail(const Edge* e) { return e->prev ? e->prev->vert : nullptr; }

inline void erase_ptr(std::vector<Edge*>& list, const Edge* e) {
    std::erase(list, e);
}

inline bool contains(const std::vector<Edge*>& list, const Edge* e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

}  // namespace plm::walk
