#include "model/corner_loops.h"

#include <unordered_map>

namespace plm {

CornerLoops corner_loops(const std::vector<std::size_t>& corners) {
    CornerLoops out;
    const std::size_t n = corners.size();
    struct Side {
        std::size_t tail, head, index;
    };
    // The sides still open, as one chain; where each vertex starts one of them.
    std::vector<Side> chain;
    std::unordered_map<std::size_t, std::size_t> starts;
    auto close = [&](std::size_t from) {
        CornerLoop loop;
        for (std::size_t k = from; k < chain.size(); ++k) {
            loop.corners.push_back(chain[k].tail);
            loop.sides.push_back(chain[k].index);
            starts.erase(chain[k].tail);
        }
        chain.resize(from);
        if (loop.corners.size() >= 3)
            out.loops.push_back(std::move(loop));
        else
            ++out.slits;
    };
    auto zero = [&](std::size_t k) { return corners[k] == corners[(k + 1) % n]; };
    std::size_t last = n;  // the last side with a length
    for (std::size_t k = 0; k < n; ++k)
        if (!zero(k)) last = k;
    for (std::size_t k = 0; k < n; ++k) {
        const Side side{corners[k], corners[(k + 1) % n], k};
        if (zero(k)) {
            ++out.zero_sides;
            continue;
        }
        starts[side.tail] = chain.size();
        chain.push_back(side);
        // Back at a corner the chain passed: what lies between is a loop.
        // The list's own end comes back to its start the same way.
        auto it = starts.find(side.head);
        if (it == starts.end()) continue;
        const std::size_t from = it->second;
        if (from != 0 || k != last) out.split = true;
        close(from);
    }
    // A list of one repeated vertex has no side at all: nothing encloses.
    if (out.loops.empty() && out.slits == 0 && n > 0) out.slits = 1;
    return out;
}

}  // namespace plm
