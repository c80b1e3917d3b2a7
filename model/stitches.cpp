// Bulk stitching: pinning the boundary to anchors and stitching vertices that
// share a position.
#include "model/stitches.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>

#include "model/model.h"

namespace plm {

namespace {

// printf into a string sized from the first call: with many decimals a large
// coordinate needs hundreds of characters per field.
template <class... Args>
std::string format(const char* fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

void stitch_boundary(Model& m) {
    for (Vert& v : m.vertlist) v.flag = false;
    for (Vert& v : m.refvertlist) v.flag = false;
    for (Vert& v : m.vertlist) {
        if (v.flag) continue;
        if (v.boundary) {
            Vert& anchor = m.refvertlist.emplace_back(v.pos, vector3dT<double>{0, 0, 0});
            m.stitchlist.emplace_back(&v, &anchor);
        }
        v.flag = true;
    }
    for (Vert& v : m.vertlist) v.flag = false;
    for (Vert& v : m.refvertlist) v.flag = false;
}

void stitch_coincident(Model& m, int digits) {
    digits = std::clamp(digits, 0, 21);
    m.stitchlist.clear();
    // The selection must not keep the stitches just freed.
    m.selected_stitches.clear();

    const std::string fmt = format("%%.%df %%.%df %%.%df", digits, digits, digits);
    std::unordered_map<std::string, Vert*> first_at;
    for (Vert& v : m.vertlist) {
        const std::string key = format(fmt.c_str(), v.pos.x + 1, v.pos.y + 1, v.pos.z + 1);
        auto [it, fresh] = first_at.emplace(key, &v);
        if (!fresh) m.stitchlist.emplace_back(&v, it->second);
    }
}

void stitch_identical(Model& m) {
    m.stitchlist.clear();
    m.selected_stitches.clear();
    struct Hash {
        std::size_t operator()(const vector3dT<double>& p) const {
            const std::hash<double> h;
            return h(p.x) ^ (h(p.y) * 0x9e3779b97f4a7c15ull) ^ (h(p.z) * 0xc2b2ae3d27d4eb4full);
        }
    };
    std::unordered_map<vector3dT<double>, Vert*, Hash> first_at;
    for (Vert& v : m.vertlist) {
        auto [it, fresh] = first_at.emplace(v.pos, &v);
        if (!fresh) m.stitchlist.emplace_back(&v, it->second);
    }
}

}  // namespace plm
