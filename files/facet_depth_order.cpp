#include "files/facet_depth_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <queue>
#include <vector>

#include "core/assert.h"
#include "core/messages.h"
#include "linalg/polygon_ears.h"
#include "linalg/vector2d.h"
#include "model/halfedge_walk.h"

namespace plm {

namespace {

using V3 = vector3dT<double>;

constexpr std::size_t max_corners = std::size_t{1} << 16;
constexpr double inf = std::numeric_limits<double>::infinity();

struct Box {
    double min_x = inf, max_x = -inf, min_y = inf, max_y = -inf;
    bool finite = true;  // every corner projected to finite numbers
    bool empty() const { return !(min_x <= max_x); }
};

// Screen boxes that share no area: the facets cannot overlap.
bool boxes_apart(const Box& a, const Box& b) {
    return !(a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y);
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

// One triangle of a facet on screen: corners turning counter-clockwise in
// (x, y), and the plane's depth at any screen point.
struct ScreenTriangle {
    vector2dT p[3];
    double z = 0;  // depth at p[0]
    double zx = 0, zy = 0;
    double depth_at(const vector2dT& q) const { return z + zx * (q.x - p[0].x) + zy * (q.y - p[0].y); }
};

// Where two facets cover the same part of the screen.
struct Overlap {
    double area = 0;
    // The mean over that part of (depth of a) - (depth of b): positive when
    // a lies behind b there.
    double depth_gap = 0;
};

// One facet must be drawn before another: it lies behind it where they overlap.
struct Constraint {
    int farther, nearer;
    double area;   // of the overlap
    bool inside;   // the overlap is the whole of the smaller facet
};

// Cuts the convex polygon (counter-clockwise) down to the inner side of the
// line from a to b.
void clip_to(std::vector<vector2dT>& polygon, std::vector<vector2dT>& scratch, const vector2dT& a,
             const vector2dT& b) {
    scratch.clear();
    const vector2dT d = b - a;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const vector2dT& p = polygon[i];
        const vector2dT& q = polygon[(i + 1) % n];
        const double sp = d.cross(p - a), sq = d.cross(q - a);
        if (sp >= 0) scratch.push_back(p);
        if ((sp >= 0) != (sq >= 0)) scratch.push_back(p + (q - p) * (sp / (sp - sq)));
    }
    polygon.swap(scratch);
}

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

        find_constraints();
        sort_by_constraints();

        // What the constraints changed in the depth sort, pair by pair.
        std::vector<std::size_t> place(n);
        for (std::size_t i = 0; i < n; ++i) place[static_cast<std::size_t>(drawn_[i])] = i;
        int moves = 0;
        for (const Constraint& c : constraints_) {
            const auto far = static_cast<std::size_t>(c.farther), near = static_cast<std::size_t>(c.nearer);
            if (pos_[far] < pos_[near] || place[far] > place[near]) continue;
            ++moves;
            message("%sflip %d/%d\t", c.inside ? "[]" : "x", id_[near], id_[far]);
        }
        message(" %d facets reordered\n", moves);
        return moves;
    }

    void write_back(std::list<const Face*>& list) const {
        auto it = list.begin();
        for (int f : drawn_) *it++ = face_[static_cast<std::size_t>(f)];
    }

private:
    void add_facet(const Face* f, const ColumnMajor4& projection, const ColumnMajor4& modelview) {
        face_.push_back(f);
        id_.push_back(f ? f->id : -1);
        Box box;
        V3 sum{0, 0, 0};
        std::vector<Edge*> loop;
        if (f && f->edge) loop = walk::loop_of(f->edge, max_corners);
        const bool closed = !loop.empty() && loop.back()->next == f->edge &&
                            std::all_of(loop.begin(), loop.end(), [](const Edge* h) { return h->vert; });
        std::vector<V3> corners;
        bool in_front = true;  // every corner before the eye's plane
        if (closed) {
            for (const Edge* h : loop) {
                const std::array<double, 4> c = clip_coords(projection, modelview, h->vert->pos, 1);
                const V3 p{c[0] / c[3], c[1] / c[3], c[2] / c[3]};
                in_front = in_front && c[3] > 0;
                corners.push_back(p);
                sum += p;
                box.finite = box.finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
                box.min_x = std::min(box.min_x, p.x);
                box.max_x = std::max(box.max_x, p.x);
                box.min_y = std::min(box.min_y, p.y);
                box.max_y = std::max(box.max_y, p.y);
            }
        }
        const std::size_t count = corners.size();
        centroid_z_.push_back(count > 0 ? sum.z / static_cast<double>(count) : 0);
        // A facet the view cannot show (a corner behind the eye, or not a
        // number) takes part in no comparison: it keeps its sorted place.
        double area = 0;
        if (count >= 3 && in_front && box.finite) area = add_triangles(corners);
        if (!(area > 0)) box = Box{};
        box_.push_back(box);
        screen_area_.push_back(area);
        first_.push_back(static_cast<std::uint32_t>(triangle_.size()));
    }

    // The facet's outline on screen as triangles, each with its own plane
    // (a facet of more corners need not be flat). Returns their area.
    double add_triangles(const std::vector<V3>& corners) {
        const std::size_t n = corners.size();
        std::vector<std::array<std::size_t, 3>> pieces;
        if (n > 3) {
            std::vector<vector2dT> outline;
            for (const V3& c : corners) outline.push_back({c.x, c.y});
            // Convex on screen: a fan; otherwise cut into ears, a fan when
            // the outline crosses itself on screen.
            int turns = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double t = (outline[(i + 1) % n] - outline[i]).cross(outline[(i + 2) % n] - outline[(i + 1) % n]);
                turns |= t > 0 ? 1 : t < 0 ? 2 : 0;
            }
            if (turns == 3) pieces = cut_ears(outline);
        }
        if (pieces.empty())
            for (std::size_t j = 1; j + 1 < n; ++j) pieces.push_back({0, j, j + 1});
        double area = 0;
        for (const auto& piece : pieces) {
            V3 c[3] = {corners[piece[0]], corners[piece[1]], corners[piece[2]]};
            double twice = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
            if (!(std::fabs(twice) > 0) || !std::isfinite(twice)) continue;  // seen edge on
            if (twice < 0) {
                std::swap(c[1], c[2]);
                twice = -twice;
            }
            ScreenTriangle t;
            for (int k = 0; k < 3; ++k) t.p[k] = {c[k].x, c[k].y};
            t.z = c[0].z;
            t.zx = ((c[1].z - c[0].z) * (c[2].y - c[0].y) - (c[1].y - c[0].y) * (c[2].z - c[0].z)) / twice;
            t.zy = ((c[1].x - c[0].x) * (c[2].z - c[0].z) - (c[1].z - c[0].z) * (c[2].x - c[0].x)) / twice;
            triangle_.push_back(t);
            area += twice / 2;
        }
        return area;
    }

    // The sort key: farthest centroid first; a centroid that is not a number
    // sorts as farthest, so the order stays a strict weak one.
    bool depth_farther(int a, int b) const {
        auto key = [this](int f) {
            const double z = centroid_z_[static_cast<std::size_t>(f)];
            return std::isnan(z) ? inf : z;
        };
        return key(a) > key(b);
    }

    const Box& box(int f) const { return box_[static_cast<std::size_t>(f)]; }

    // The part of the screen both facets cover, and which lies behind there.
    Overlap overlap(int a, int b) {
        Overlap o;
        double gap = 0;
        for (std::uint32_t i = first_[static_cast<std::size_t>(a)]; i < first_[static_cast<std::size_t>(a) + 1]; ++i) {
            const ScreenTriangle& ta = triangle_[i];
            for (std::uint32_t j = first_[static_cast<std::size_t>(b)]; j < first_[static_cast<std::size_t>(b) + 1];
                 ++j) {
                const ScreenTriangle& tb = triangle_[j];
                polygon_.assign(ta.p, ta.p + 3);
                for (int k = 0; k < 3 && polygon_.size() >= 3; ++k) clip_to(polygon_, scratch_, tb.p[k], tb.p[(k + 1) % 3]);
                if (polygon_.size() < 3) continue;
                double twice = 0;
                vector2dT centre{0, 0};
                const vector2dT o0 = polygon_[0];
                for (std::size_t k = 1; k + 1 < polygon_.size(); ++k) {
                    const double t = (polygon_[k] - o0).cross(polygon_[k + 1] - o0);
                    twice += t;
                    centre += (o0 + polygon_[k] + polygon_[k + 1]) * t;
                }
                if (!(twice > 0)) continue;
                centre = centre / (3 * twice);
                o.area += twice / 2;
                gap += twice / 2 * (ta.depth_at(centre) - tb.depth_at(centre));
            }
        }
        if (o.area > 0) o.depth_gap = gap / o.area;
        return o;
    }

    // Every pair of facets that overlap on screen, not at one depth there:
    // the farther first. Each pair is looked at once, from its facet earlier
    // in the depth sort.
    void find_constraints() {
        const std::size_t n = order_.size();
        auto consider = [&](int a, int b) {
            if (boxes_apart(box(a), box(b))) return;
            const Overlap o = overlap(a, b);
            const double smaller = std::min(screen_area_[static_cast<std::size_t>(a)],
                                            screen_area_[static_cast<std::size_t>(b)]);
            // Facets that only touch (a shared side, a shared corner) overlap
            // by rounding alone.
            if (!(o.area > 1e-9 * smaller)) return;
            if (!(std::fabs(o.depth_gap) > options_.coplanar_tolerance)) return;
            const bool inside = o.area >= (1 - 1e-9) * smaller;
            if (o.depth_gap > 0)
                constraints_.push_back({a, b, o.area, inside});
            else
                constraints_.push_back({b, a, o.area, inside});
        };
        for (std::size_t m = 0; m < n; ++m) {
            const int a = order_[m];
            if (box(a).empty()) continue;
            if (options_.screen_grid && grid_.in_cells(a)) {
                candidates_.clear();
                grid_.for_each_near(a, [&](int b) {
                    if (pos_[static_cast<std::size_t>(b)] > m) candidates_.push_back(pos_[static_cast<std::size_t>(b)]);
                });
                std::sort(candidates_.begin(), candidates_.end());
                for (std::size_t u : candidates_) consider(a, order_[u]);
            } else {
                for (std::size_t u = m + 1; u < n; ++u) consider(a, order_[u]);
            }
        }
        // One order of the constraints whichever way they were found.
        std::sort(constraints_.begin(), constraints_.end(), [this](const Constraint& x, const Constraint& y) {
            const auto kx = std::minmax(pos_[static_cast<std::size_t>(x.farther)], pos_[static_cast<std::size_t>(x.nearer)]);
            const auto ky = std::minmax(pos_[static_cast<std::size_t>(y.farther)], pos_[static_cast<std::size_t>(y.nearer)]);
            return kx < ky;
        });
    }

    // The facets in an order that keeps every constraint it can, and the
    // depth sort where none decides: of the facets whose farther ones are all
    // drawn, the first in the depth sort goes next. Where facets overlap in a
    // cycle, the one whose constraints still waiting cover the least area is
    // drawn first, from a cycle that no other facet waits on.
    void sort_by_constraints() {
        const std::size_t n = order_.size();
        const std::size_t e = constraints_.size();
        out_start_.assign(n + 1, 0);
        for (const Constraint& c : constraints_) ++out_start_[static_cast<std::size_t>(c.farther) + 1];
        for (std::size_t f = 0; f < n; ++f) out_start_[f + 1] += out_start_[f];
        out_.resize(e);
        {
            std::vector<std::size_t> o(out_start_.begin(), out_start_.end() - 1);
            for (std::size_t k = 0; k < e; ++k) out_[o[static_cast<std::size_t>(constraints_[k].farther)]++] = k;
        }
        waiting_.assign(n, 0);
        waiting_area_.assign(n, 0);
        for (const Constraint& c : constraints_) {
            ++waiting_[static_cast<std::size_t>(c.nearer)];
            waiting_area_[static_cast<std::size_t>(c.nearer)] += c.area;
        }
        drawn_flag_.assign(n, false);
        std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;  // places in the sort
        for (std::size_t f = 0; f < n; ++f)
            if (waiting_[f] == 0) ready.push(pos_[f]);
        drawn_.clear();
        drawn_.reserve(n);
        while (drawn_.size() < n) {
            std::size_t f;
            if (!ready.empty()) {
                f = static_cast<std::size_t>(order_[ready.top()]);
                ready.pop();
                if (drawn_flag_[f]) continue;
            } else {
                f = cycle_breaker();
            }
            drawn_flag_[f] = true;
            drawn_.push_back(static_cast<int>(f));
            if (!part_.empty()) --left_in_part_[part_[f]];
            for (std::size_t k = out_start_[f]; k < out_start_[f + 1]; ++k) {
                const Constraint& c = constraints_[out_[k]];
                const auto g = static_cast<std::size_t>(c.nearer);
                if (drawn_flag_[g]) continue;
                waiting_area_[g] -= c.area;
                if (--waiting_[g] == 0) ready.push(pos_[g]);
                if (part_.empty()) continue;
                if (part_[g] != part_[f] && --outside_waiting_[part_[g]] == 0) sources_.push_back(part_[g]);
                part_heap_[part_[g]].push({waiting_area_[g], pos_[g], g});
            }
        }
    }

    // A facet not drawn yet that waits only on facets of its own cycle (its
    // strongly connected part of the constraints, one that waits on no other
    // part), the one whose waiting overlaps are least, then the first in the
    // depth sort.
    std::size_t cycle_breaker() {
        if (part_.empty()) start_parts();
        for (;;) {
            if (!PLM_ASSERT_MSG(!sources_.empty(), "a cycle that waits on no other part")) {
                for (std::size_t f = 0; f < drawn_flag_.size(); ++f)
                    if (!drawn_flag_[f]) return f;
            }
            const std::size_t p = sources_.front();
            if (left_in_part_[p] == 0) {
                sources_.pop_front();
                continue;
            }
            auto& heap = part_heap_[p];
            while (!heap.empty()) {
                const Waiting w = heap.top();
                heap.pop();
                // Entries go stale as the facet's farther ones are drawn.
                if (!drawn_flag_[w.facet] && w.area == waiting_area_[w.facet]) return w.facet;
            }
            sources_.pop_front();  // nothing left to wait on here
        }
    }

    // The parts, and for each what it waits on from other parts and its
    // facets by waiting area; the parts waiting on no other, in order.
    void start_parts() {
        find_parts();
        const std::size_t n = order_.size();
        std::size_t parts = 0;
        for (std::size_t f = 0; f < n; ++f) parts = std::max(parts, part_[f] + 1);
        left_in_part_.assign(parts, 0);
        outside_waiting_.assign(parts, 0);
        part_heap_.assign(parts, {});
        for (std::size_t f = 0; f < n; ++f) {
            if (drawn_flag_[f]) continue;
            ++left_in_part_[part_[f]];
            part_heap_[part_[f]].push({waiting_area_[f], pos_[f], f});
        }
        for (const Constraint& c : constraints_) {
            const auto far = static_cast<std::size_t>(c.farther), near = static_cast<std::size_t>(c.nearer);
            if (!drawn_flag_[far] && !drawn_flag_[near] && part_[far] != part_[near]) ++outside_waiting_[part_[near]];
        }
        for (std::size_t p = 0; p < parts; ++p)
            if (left_in_part_[p] > 0 && outside_waiting_[p] == 0) sources_.push_back(p);
    }

    // The strongly connected parts of the constraints (Tarjan's walk,
    // without recursion).
    void find_parts() {
        const std::size_t n = order_.size();
        constexpr std::size_t unseen = std::numeric_limits<std::size_t>::max();
        std::vector<std::size_t> index(n, unseen), low(n, 0);
        std::vector<bool> on_stack(n, false);
        std::vector<std::size_t> stack;
        struct Frame {
            std::size_t f, next;
        };
        std::vector<Frame> walk;
        part_.assign(n, 0);
        std::size_t counter = 0, parts = 0;
        for (std::size_t root = 0; root < n; ++root) {
            if (index[root] != unseen) continue;
            walk.push_back({root, out_start_[root]});
            index[root] = low[root] = counter++;
            stack.push_back(root);
            on_stack[root] = true;
            while (!walk.empty()) {
                Frame& fr = walk.back();
                if (fr.next < out_start_[fr.f + 1]) {
                    const auto g = static_cast<std::size_t>(constraints_[out_[fr.next++]].nearer);
                    if (index[g] == unseen) {
                        index[g] = low[g] = counter++;
                        stack.push_back(g);
                        on_stack[g] = true;
                        walk.push_back({g, out_start_[g]});
                    } else if (on_stack[g]) {
                        low[fr.f] = std::min(low[fr.f], index[g]);
                    }
                    continue;
                }
                const std::size_t f = fr.f;
                walk.pop_back();
                if (!walk.empty()) low[walk.back().f] = std::min(low[walk.back().f], low[f]);
                if (low[f] != index[f]) continue;
                for (;;) {
                    const std::size_t g = stack.back();
                    stack.pop_back();
                    on_stack[g] = false;
                    part_[g] = parts;
                    if (g == f) break;
                }
                ++parts;
            }
        }
    }

    DepthOrderOptions options_;
    std::vector<const Face*> face_;
    std::vector<int> id_;
    std::vector<std::uint32_t> first_;  // triangles of facet f: [first_[f], first_[f + 1])
    std::vector<ScreenTriangle> triangle_;
    std::vector<Box> box_;
    std::vector<double> centroid_z_;
    std::vector<double> screen_area_;

    std::vector<int> order_;        // facets in the depth sort
    std::vector<std::size_t> pos_;  // place of each facet in order_
    std::vector<Constraint> constraints_;
    std::vector<std::size_t> out_start_, out_;  // constraints by farther facet
    std::vector<std::size_t> waiting_;                     // constraints each facet waits on
    std::vector<double> waiting_area_;                     // and their overlap
    std::vector<bool> drawn_flag_;
    // Once a cycle is met: each facet's strongly connected part, what is left
    // of each part, what it waits on from other parts, its facets by what
    // they wait on, and the parts that wait on no other.
    struct Waiting {
        double area;
        std::size_t pos, facet;
        bool operator>(const Waiting& o) const { return area > o.area || (area == o.area && pos > o.pos); }
    };
    std::vector<std::size_t> part_, left_in_part_, outside_waiting_;
    std::vector<std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>>> part_heap_;
    std::deque<std::size_t> sources_;
    std::vector<int> drawn_;                                    // the painter's order
    ScreenGrid grid_;
    std::vector<std::size_t> candidates_;
    std::vector<vector2dT> polygon_, scratch_;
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
