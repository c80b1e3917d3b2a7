#include "files/facet_depth_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "core/messages.h"
#include "linalg/segment_crossing.h"
#include "model/halfedge_walk.h"

namespace plm {

namespace {

using V3 = vector3dT<double>;

constexpr double depth_eps = 1e-10;
constexpr double start_weight = 0.9999999;
constexpr double move_shrink = 0.99;
constexpr double crossing_tolerance = 1e-10;
constexpr std::size_t max_corners = std::size_t{1} << 16;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

struct Box {
    double min_x = inf, max_x = -inf, min_y = inf, max_y = -inf, min_z = inf, max_z = -inf;
    bool finite = true;  // every corner projected to finite numbers
    bool empty() const { return !(min_x <= max_x); }
};

// The classic rejection tests on the boxes: a wholly behind b, or the screen
// boxes apart.
bool boxes_apart(const Box& a, const Box& b) {
    return a.min_z > b.max_z - depth_eps || a.min_x > b.max_x - depth_eps ||
           b.min_x > a.max_x - depth_eps || a.min_y > b.max_y - depth_eps ||
           b.min_y > a.max_y - depth_eps;
}

// Buckets the facets by the screen cells their boxes cover, so the facets a
// box may meet are found without looking at all of them. Facets covering
// much of the screen, or with corners that did not project to finite
// numbers, are met by every query.
class ScreenGrid {
public:
    void build(const std::vector<Box>& boxes) {
        const std::size_t n = boxes.size();
        in_cells_.assign(n, false);
        stamp_.assign(n, 0);
        range_.assign(n, {0, 0, 0, 0});
        double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
        std::size_t count = 0;
        for (const Box& b : boxes) {
            if (b.empty() || !b.finite) continue;
            x0 = std::min(x0, b.min_x);
            x1 = std::max(x1, b.max_x);
            y0 = std::min(y0, b.min_y);
            y1 = std::max(y1, b.max_y);
            ++count;
        }
        const int side = static_cast<int>(std::clamp(std::ceil(std::sqrt(static_cast<double>(count))), 1.0, 2048.0));
        nx_ = ny_ = side;
        x0_ = x0;
        y0_ = y0;
        cell_w_ = (x1 - x0) / nx_;
        cell_h_ = (y1 - y0) / ny_;
        if (!(cell_w_ > 0) || !std::isfinite(cell_w_)) cell_w_ = 1;
        if (!(cell_h_ > 0) || !std::isfinite(cell_h_)) cell_h_ = 1;
        const std::size_t wide = std::max<std::size_t>(16, static_cast<std::size_t>(nx_) * ny_ / 8);

        std::vector<std::uint32_t> fill(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
        for (std::size_t f = 0; f < n; ++f) {
            const Box& b = boxes[f];
            if (b.empty()) continue;  // always apart: never met, never meets
            if (!b.finite) {
                everywhere_.push_back(static_cast<int>(f));
                continue;
            }
            const Range r{cell(b.min_x, x0_, cell_w_, nx_), cell(b.max_x, x0_, cell_w_, nx_),
                          cell(b.min_y, y0_, cell_h_, ny_), cell(b.max_y, y0_, cell_h_, ny_)};
            const std::size_t covered = static_cast<std::size_t>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
            if (covered > wide) {
                everywhere_.push_back(static_cast<int>(f));
                continue;
            }
            range_[f] = r;
            in_cells_[f] = true;
            for (int j = r.y0; j <= r.y1; ++j)
                for (int i = r.x0; i <= r.x1; ++i) ++fill[index(i, j) + 1];
        }
        for (std::size_t c = 1; c < fill.size(); ++c) fill[c] += fill[c - 1];
        first_ = fill;
        items_.resize(first_.back());
        for (std::size_t f = 0; f < n; ++f) {
            if (!in_cells_[f]) continue;
            const Range& r = range_[f];
            for (int j = r.y0; j <= r.y1; ++j)
                for (int i = r.x0; i <= r.x1; ++i) items_[fill[index(i, j)]++] = static_cast<int>(f);
        }
    }

    // Whether queries for f can go through the cells; otherwise every later
    // facet has to be looked at.
    bool in_cells(int f) const { return in_cells_[static_cast<std::size_t>(f)]; }

    // Calls visit(b) once for every facet whose box may meet the box of f
    // (f itself included), for an f that is in_cells.
    template <class Visit>
    void for_each_near(int f, Visit&& visit) {
        if (++current_ == 0) {
            std::fill(stamp_.begin(), stamp_.end(), 0);
            current_ = 1;
        }
        const Range& r = range_[static_cast<std::size_t>(f)];
        for (int j = r.y0; j <= r.y1; ++j)
            for (int i = r.x0; i <= r.x1; ++i) {
                const std::size_t c = index(i, j);
                for (std::uint32_t k = first_[c]; k < first_[c + 1]; ++k) {
                    const int b = items_[k];
                    if (stamp_[static_cast<std::size_t>(b)] == current_) continue;
                    stamp_[static_cast<std::size_t>(b)] = current_;
                    visit(b);
                }
            }
        for (int b : everywhere_) visit(b);
    }

private:
    struct Range {
        int x0, x1, y0, y1;
    };

    static int cell(double v, double origin, double size, int count) {
        const double c = std::floor((v - origin) / size);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
    }
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i);
    }

    int nx_ = 1, ny_ = 1;
    double x0_ = 0, y0_ = 0, cell_w_ = 1, cell_h_ = 1;
    std::vector<std::uint32_t> first_;
    std::vector<int> items_;
    std::vector<int> everywhere_;
    std::vector<Range> range_;
    std::vector<bool> in_cells_;
    std::vector<unsigned> stamp_;
    unsigned current_ = 0;
};

// Outcome of one half-space test. `nearly`: it fails only by values no
// further than the tolerance below zero.
struct PlaneTest {
    bool beyond = true;
    bool nearly = true;
};

// The working tables of one ordering, per facet in arrays indexed by the
// facet's place in the input list.
class DepthOrder {
public:
    DepthOrder(const std::list<const Face*>& list, const ColumnMajor4& projection,
               const ColumnMajor4& modelview, const DepthOrderOptions& options)
        : options_(options) {
        const std::size_t n = list.size();
        face_.reserve(n);
        id_.reserve(n);
        first_.reserve(n + 1);
        first_.push_back(0);
        for (const Face* f : list) add_facet(f, projection, modelview);
        if (options_.screen_grid) grid_.build(box_);
    }

    int run() {
        const std::size_t n = face_.size();
        order_.resize(n);
        for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<int>(i);
        std::stable_sort(order_.begin(), order_.end(),
                         [this](int a, int b) { return depth_farther(a, b); });
        pos_.resize(n);
        for (std::size_t i = 0; i < n; ++i) pos_[static_cast<std::size_t>(order_[i])] = i;

        int moves = 0;
        std::size_t m = 0;
        while (m < n) {
            const int a = order_[m];
            const std::size_t u = first_trigger(a, m);
            if (u == npos) {
                ++m;
                continue;
            }
            const int b = order_[u];
            weight_[static_cast<std::size_t>(b)] *= move_shrink;
            ++moves;
            ++pair_moves_[pair_key(a, b)];
            message("flip %d/%d\t", id_[static_cast<std::size_t>(a)], id_[static_cast<std::size_t>(b)]);
            // b goes just before a and becomes the facet whose later ones are scanned.
            std::rotate(order_.begin() + static_cast<std::ptrdiff_t>(m),
                        order_.begin() + static_cast<std::ptrdiff_t>(u),
                        order_.begin() + static_cast<std::ptrdiff_t>(u) + 1);
            for (std::size_t i = m; i <= u; ++i) pos_[static_cast<std::size_t>(order_[i])] = i;
        }
        message(" %d facets reordered\n", moves);
        return moves;
    }

    void write_back(std::list<const Face*>& list) const {
        auto it = list.begin();
        for (int f : order_) *it++ = face_[static_cast<std::size_t>(f)];
    }

private:
    void add_facet(const Face* f, const ColumnMajor4& projection, const ColumnMajor4& modelview) {
        face_.push_back(f);
        id_.push_back(f ? f->id : -1);
        Box box;
        V3 sum{0, 0, 0};
        const std::size_t begin = corner_.size();
        std::vector<Edge*> loop;
        if (f && f->edge) loop = walk::loop_of(f->edge, max_corners);
        const bool closed = !loop.empty() && loop.back()->next == f->edge &&
                            std::all_of(loop.begin(), loop.end(), [](const Edge* h) { return h->vert; });
        if (closed) {
            for (const Edge* h : loop) {
                const V3 p = ndc_point(projection, modelview, h->vert->pos);
                corner_.push_back(p);
                half_.push_back(h);
                sum += p;
                box.finite = box.finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
                box.min_x = std::min(box.min_x, p.x);
                box.max_x = std::max(box.max_x, p.x);
                box.min_y = std::min(box.min_y, p.y);
                box.max_y = std::max(box.max_y, p.y);
                box.min_z = std::min(box.min_z, p.z);
                box.max_z = std::max(box.max_z, p.z);
            }
        }
        const std::size_t count = corner_.size() - begin;
        first_.push_back(static_cast<std::uint32_t>(corner_.size()));
        box_.push_back(box);
        centroid_.push_back(count > 0 ? sum / static_cast<double>(count) : sum);
        weight_.push_back(start_weight);
        V3 normal{0, 0, 1};
        if (count > 0) {
            const V3& a = corner_[begin];
            const V3& b = corner_[begin + (count > 1 ? 1 : 0)];
            const V3& c = corner_.back();
            const V3 n = (b - a).cross(c - a);
            const double len = n.abs();
            if (len > 0 && std::isfinite(len)) normal = n / len;
        }
        normal_.push_back(normal);
    }

    std::size_t corners_begin(int f) const { return first_[static_cast<std::size_t>(f)]; }
    std::size_t corners_end(int f) const { return first_[static_cast<std::size_t>(f) + 1]; }
    const Box& box(int f) const { return box_[static_cast<std::size_t>(f)]; }
    const V3& centroid(int f) const { return centroid_[static_cast<std::size_t>(f)]; }
    double weight(int f) const { return weight_[static_cast<std::size_t>(f)]; }
    V3 shrunk(int f, std::size_t k) const { return centroid(f) + (corner_[k] - centroid(f)) * weight(f); }
    // The corner before k in f's loop: the tail of the half-edge whose head is k.
    std::size_t before(int f, std::size_t k) const { return k == corners_begin(f) ? corners_end(f) - 1 : k - 1; }

    static std::uint64_t pair_key(int a, int b) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
    }

    // The sort key: farthest centroid first; a centroid that is not a number
    // sorts as farthest, so the order stays a strict weak one.
    bool depth_farther(int a, int b) const {
        auto key = [this](int f) {
            const double z = centroid(f).z;
            return std::isnan(z) ? inf : z;
        };
        return key(a) > key(b);
    }

    // The position of the first facet after m that must be drawn before a,
    // or npos.
    std::size_t first_trigger(int a, std::size_t m) {
        if (box(a).empty()) return npos;
        if (!options_.screen_grid || !grid_.in_cells(a)) {
            for (std::size_t u = m + 1; u < order_.size(); ++u)
                if (must_move(a, order_[u])) return u;
            return npos;
        }
        // The same first facet as the scan: every facet whose box meets a's
        // is a candidate, and the candidates are tested in list order.
        candidates_.clear();
        grid_.for_each_near(a, [&](int b) {
            const std::size_t p = pos_[static_cast<std::size_t>(b)];
            if (p > m && !boxes_apart(box(a), box(b))) candidates_.push_back(p);
        });
        std::sort(candidates_.begin(), candidates_.end());
        for (std::size_t u : candidates_)
            if (must_move(a, order_[u])) return u;
        return npos;
    }

    // Whether b, now after a, must be drawn before it.
    bool must_move(int a, int b) {
        if (boxes_apart(box(a), box(b))) return false;
        if (!pair_moves_.empty()) {
            const auto it = pair_moves_.find(pair_key(a, b));
            if (it != pair_moves_.end() && it->second >= options_.pair_move_cap) return false;
        } else if (options_.pair_move_cap <= 0) {
            return false;
        }
        const PlaneTest behind = lies_beyond_plane(b, 0, a);
        if (behind.beyond) return false;
        const PlaneTest in_front = lies_beyond_plane(a, 1, b);
        if (in_front.beyond) return false;
        // One plane: neither hides the other.
        if (behind.nearly && in_front.nearly) return false;
        return facets_overlap(a, b);
    }

    // Side 0: whether q lies wholly behind p's plane; side 1: wholly in front.
    PlaneTest lies_beyond_plane(int p, int side, int q) const {
        V3 n = normal_[static_cast<std::size_t>(p)];
        if (n.z > 0) n = -n;
        if (side == 0) n = -n;
        const V3& anchor = corner_[corners_begin(p)];
        PlaneTest t;
        for (std::size_t k = corners_begin(q); k < corners_end(q); ++k) {
            const double value = (shrunk(q, k) - anchor).dot(n);
            if (value > 0) continue;
            t.beyond = false;
            if (!(value >= -options_.coplanar_tolerance)) {
                t.nearly = false;
                break;
            }
        }
        return t;
    }

    // Whether the shrunk outlines cross (the edge a and b share aside), or
    // one lies inside the other.
    bool facets_overlap(int a, int b) const {
        for (std::size_t i = corners_begin(a); i < corners_end(a); ++i) {
            const V3 ah = shrunk(a, i), at = shrunk(a, before(a, i));
            for (std::size_t j = corners_begin(b); j < corners_end(b); ++j) {
                if (half_[i] == half_[j]->pair) continue;
                const V3 bh = shrunk(b, j), bt = shrunk(b, before(b, j));
                if (segments_cross({ah.x, ah.y}, {at.x, at.y}, {bh.x, bh.y}, {bt.x, bt.y}, crossing_tolerance)) {
                    message("x");
                    return true;
                }
            }
        }
        return facet_inside(a, b) || facet_inside(b, a);
    }

    // Whether every shrunk corner of a lies strictly inside b's outline.
    bool facet_inside(int a, int b) const {
        if (corners_begin(a) == corners_end(a) || corners_begin(b) == corners_end(b)) return false;
        const V3& c = centroid(a);
        const double w = weight(a);
        const double s = normal_[static_cast<std::size_t>(b)].z > 0 ? 1 : -1;
        for (std::size_t i = corners_begin(a); i < corners_end(a); ++i) {
            const double qx = c.x + w * (corner_[i].x - c.x);
            const double qy = c.y + w * (corner_[i].y - c.y);
            for (std::size_t j = corners_begin(b); j < corners_end(b); ++j) {
                const V3& m = corner_[j];
                const V3& t = corner_[before(b, j)];
                const double side = (m.x - t.x) * (qy - m.y) - (qx - m.x) * (m.y - t.y);
                if (!(s * side > 0)) return false;
            }
        }
        message("[]");
        return true;
    }

    DepthOrderOptions options_;
    std::vector<const Face*> face_;
    std::vector<int> id_;
    std::vector<std::uint32_t> first_;  // corners of facet f: [first_[f], first_[f + 1])
    std::vector<V3> corner_;            // projected heads, in loop order
    std::vector<const Edge*> half_;     // the half-edge of each corner
    std::vector<Box> box_;
    std::vector<V3> normal_;
    std::vector<V3> centroid_;
    std::vector<double> weight_;

    std::vector<int> order_;          // facets in list order
    std::vector<std::size_t> pos_;    // place of each facet in order_
    std::unordered_map<std::uint64_t, int> pair_moves_;
    ScreenGrid grid_;
    std::vector<std::size_t> candidates_;
};

}  // namespace

int order_facets(std::list<const Face*>& orderingfacelist, const ColumnMajor4& projection,
                 const ColumnMajor4& modelview, const DepthOrderOptions& options) {
    DepthOrder order(orderingfacelist, projection, modelview, options);
    const int moves = order.run();
    order.write_back(orderingfacelist);
    return moves;
}

}  // namespace plm
