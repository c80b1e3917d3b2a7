#include "pattern/vertex_motifs.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/assert.h"
#include "core/constants.h"
#include "model/change.h"
#include "model/forces.h"
#include "model/geometry_arrays.h"
#include "model/numbering.h"
#include "model/parallel_each.h"
#include "model/parts.h"
#include "model/topology_edits.h"

namespace plm {

namespace {

using Vec3 = vector3dT<double>;

// A walk of a broken outline stops here.
constexpr size_t max_outline = size_t(1) << 20;

// Across flat half-edges to the next side of the polygon's outline.
const Edge* skip_flat(const Edge* e) {
    const Edge* first = e;
    for (size_t steps = 0; e && e->type == edge_flat && steps < max_outline; ++steps) {
        if (!e->pair || !e->pair->next) return e;
        e = e->pair->next;
        if (e == first) break;
    }
    return e;
}

// The centre of every facet's polygon (the triangles joined to it across flat
// edges): the mean of the outline's corners, as Face::get_center gives it.
// Each outline is walked once and its mean kept for every side on it, so a
// large flat region costs its size once, not once per triangle.
std::unordered_map<const Face*, Vec3> polygon_centres(const Model& m) {
    std::unordered_map<const Edge*, Vec3> outline_mean;
    std::unordered_map<const Face*, Vec3> centre;
    centre.reserve(m.facelist.size());
    std::vector<const Edge*> sides;
    for (const Face& f : m.facelist) {
        const Edge* first = f.edge ? skip_flat(f.edge) : nullptr;
        if (!first) continue;
        if (auto known = outline_mean.find(first); known != outline_mean.end()) {
            centre.emplace(&f, known->second);
            continue;
        }
        sides.clear();
        Vec3 sum{0, 0, 0};
        const Edge* e = first;
        do {
            if (!e->vert) break;
            sum += e->vert->pos;
            sides.push_back(e);
            e = e->next ? skip_flat(e->next) : nullptr;
        } while (e && e != first && sides.size() < max_outline);
        const Vec3 mean = sides.empty() ? sum : sum / double(sides.size());
        for (const Edge* s : sides) outline_mean.emplace(s, mean);
        centre.emplace(&f, mean);
    }
    return centre;
}

class PlicateMotif : public VertexMotif {
public:
    PlicateMotif(const Model& m, VertexPatternKind kind, double x, bool stitch)
        : kind_(kind), x_(x), stitch_(stitch), centre_(polygon_centres(m)) {}

    void begin(const VertexFan& fan) override {
        b_ = fan.vertex;
        closed_ = fan.closed;
        creases_ = fan.creases;
        Vec3 sum{0, 0, 0};
        for (const Edge* q : fan.in) {
            if (!q->flag || !PLM_ASSERT_MSG(q->face != nullptr, "edge->face != nullptr")) continue;
            sum += q->face->normal * q->length;
        }
        const double i = double(fan.creases);
        const double sides = closed_ ? i : 2 * i + 2;
        depth_ = sum / i / std::tan(pi / sides) * (x_ * x_ * (2 - x_));
        centre_point_ = b_->pos - depth_;
        // Normals that cancel leave no depth to turn about: the vertex normal
        // (never zero) takes its place.
        axis_ = depth_.abs2() > 0 && std::isfinite(depth_.abs2()) ? depth_ : b_->normal;
        inner_.clear();
    }

    Vec3 corner_position(const Edge* start, bool) override {
        c_ = centre_of(start->face);
        return c_ * (1 - x_) + b_->pos * x_;
    }

    void sector_made(Model& m, const Sector& s) override {
        if (kind_ == VertexPatternKind::star) return;
        if (kind_ != VertexPatternKind::truncated && !s.crease) {
            inner_.push_back(nullptr);
            return;
        }
        const double q = (kind_ == VertexPatternKind::truncated ? 0.7 : 0.5) * x_;
        Vec3 arm = (b_->pos - depth_ / std::sqrt(q)) * q + c_ * (1 - q) - b_->pos;
        arm.rotate(axis_, kind_ == VertexPatternKind::twist ? -30.0 : -15.0);
        inner_.push_back(append_vertex(m, b_->pos + arm));
    }

    void add_faces(Model& m, const VertexFan&, const std::vector<Sector>& sectors) override {
        using K = VertexPatternKind;
        const size_t n = sectors.size();
        if (kind_ == K::truncated || kind_ == K::twist) PLM_ASSERT_MSG(inner_.size() == n, "c_vlist.size() == v_vlist.size()");
        Vert* centre = nullptr;
        if (kind_ == K::star || kind_ == K::curly_star) centre = append_vertex(m, centre_point_);
        for (size_t j = 0; j < n; ++j) {
            if (sectors[j].start->boundary) continue;
            const size_t p = (j + n - 1) % n;
            Vert* u = sectors[j].corner;
            Vert* v = sectors[p].corner;
            Vert* w = far_end(sectors[j]);
            Vert* bj = j < inner_.size() ? inner_[j] : nullptr;
            Vert* bp = p < inner_.size() ? inner_[p] : nullptr;
            switch (kind_) {
            case K::star:
                add_face(m, {v, centre, w}, {0, 0, 1});
                add_face(m, {centre, u, w}, {1, 0, 0});
                break;
            case K::curly_star:
                add_face(m, {v, bj, w}, {0, 0, 1});
                add_face(m, {bj, u, w}, {1, 1, 0});
                add_face(m, {v, centre, bj}, {0, 0, 1});
                add_face(m, {centre, u, bj}, {1, 0, 1});
                break;
            case K::twist:
                add_face(m, {bj, u, w}, {1, 5, 0});
                add_face(m, {v, bj, w}, {0, 0, 1});
                if (!sectors[p].start->boundary) add_face(m, {bj, v, bp}, {1, 0, 5});
                break;
            case K::truncated:
                add_face(m, {bj, u, w}, {1, 0, 0});
                add_face(m, {bp, bj, w}, {1, 1, 1});
                add_face(m, {w, v, bp}, {1, 0, 0});
                break;
            }
            if (stitch_ && !(j == 0 && closed_)) m.stitchlist.emplace_back(u, v);
            u->target_pos = u->pos;
            u->target_normal = b_->normal;
            u->target_weight_n = 1.0;
            u->target_weight_t = 0.2;
        }
        if ((kind_ == K::truncated || kind_ == K::twist) && closed_ && creases_ >= 3) {
            std::vector<Vert*> loop(inner_.rbegin(), inner_.rend());
            add_face(m, loop, std::vector<int>(loop.size(), edge_valley));
        }
    }

private:
    Vec3 centre_of(const Face* f) const {
        if (!PLM_ASSERT_MSG(f != nullptr, "edge->face != nullptr")) return b_->pos;
        const auto it = centre_.find(f);
        return it != centre_.end() ? it->second : f->get_center(false);
    }

    VertexPatternKind kind_;
    double x_;
    bool stitch_;
    std::unordered_map<const Face*, Vec3> centre_;
    // The vertex being replaced.
    Vert* b_ = nullptr;
    bool closed_ = true;
    size_t creases_ = 0;
    Vec3 depth_, centre_point_, axis_;
    Vec3 c_;                    // centre of the facet of the sector just made
    std::vector<Vert*> inner_;  // per sector its inner vertex, or null
};

}  // namespace

VertexReplacement generate_vertex_pattern(Model& m, VertexPatternKind kind, double x, bool stitch) {
    if (!PLM_ASSERT_MSG(x > 0 && x <= 1, "0 < x <= 1")) return {};
    mark_creases(m);
    PlicateMotif motif(m, kind, x, stitch);
    const VertexReplacement result = replace_crease_vertices(m, motif);

    // The derived state of the new shape, each pass over the arrays once:
    // triangles, targets from the crease types, boundary, loops, geometry,
    // numbering and the check; then the layer parities and what reads them.
    m.cutpath.clear();
    ElementArrays a;
    settle_replacement(m, a);
    assign_layer_parity(m, a.verts, a.faces, Geometry::current);
    parallel_each(a.verts, [](Vert* v) {
        v->update();  // the angle sums read the parities
        set_developability_target(*v);
        set_flat_foldability_target(*v);
    });
    parallel_each(a.edges, [](Edge* e) { e->rest_length = e->length; });
    clear_forces(a.verts, a.edges);
    conditions_changed(m);
    return result;
}

}  // namespace plm
