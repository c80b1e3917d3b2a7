/*
 * Turns a drawing's tree of blocks into one flat list of 2D segments by walking it from the model
 * space down. place and place_insert call each other: each INSERT composes its own transform with
 * the one it lies in and hands its resolved layer and colour to the entities inside. place_drawing
 * first estimates the total with PlacedCount and lets Placer loose only when that fits the limit.
 * Placer then keeps its own running count, and the two must agree on nesting and array rules for
 * the estimate to hold.
 */
#include "files/dxf_drawing.h"

#include <algorithm>
#include <cmath>

#include "core/constants.h"

namespace plm {

// The size of layer_names is the index a new name would get, and emplace ignores it for a known
// name. Both containers must grow together, so that layer_names[id] is the name that gave id.
int DxfDrawing::layer_id(const std::string& folded_name) {
    const auto [it, fresh] = layer_ids.emplace(folded_name, static_cast<int>(layer_names.size()));
    if (fresh) layer_names.push_back(folded_name);
    return it->second;
}

namespace {

// p -> m p + t.
struct Affine {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    vec3 t{0, 0, 0};

    vec3 apply(const vec3& p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
    }
    // This after inner.
    Affine after(const Affine& inner) const {
        Affine r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * inner.m[0][j] + m[i][1] * inner.m[1][j] + m[i][2] * inner.m[2][j];
        // Applying inner first gives m (inner.m p + inner.t) + t, so the combined shift is inner's
        // shift put through this whole transform, t included.
        const vec3 shift = apply(inner.t);
        r.t = shift;
        return r;
    }
};

// The axes of the object coordinate system of `extrusion`, in world terms.
void object_axes(const vec3& extrusion, vec3& ax, vec3& ay, vec3& az) {
    az = extrusion;
    const double len = az.abs();
    // The negated test also catches NaN. A zero or non-finite extrusion falls back to the world's
    // z axis instead of being divided by its length.
    if (!(len > 0) || !std::isfinite(len)) az = {0, 0, 1};
    else az = az / len;
    // The arbitrary axis rule: near the z axis the x axis is y cross n.
    constexpr double near_z = 1.0 / 64;
    // Crossing with an axis well away from az keeps the product's length clear of zero for the
    // division below. For extrusion (0, 0, -1) this gives ax = (-1, 0, 0) and ay = (0, 1, 0), so
    // the point (3, 2, 0) lands at (-3, 2, 0).
    ax = std::fabs(az.x) < near_z && std::fabs(az.y) < near_z ? vec3{0, 1, 0}.cross(az) : vec3{0, 0, 1}.cross(az);
    ax = ax / ax.abs();
    ay = az.cross(ax);
}

Affine object_frame(const vec3& extrusion) {
    Affine f;
    if (extrusion == vec3{0, 0, 1}) return f;
    vec3 ax, ay, az;
    object_axes(extrusion, ax, ay, az);
    // The axes go in as columns, so that applying the frame gives ax * p.x + ay * p.y + az * p.z.
    for (int i = 0; i < 3; ++i) {
        f.m[i][0] = ax[i];
        f.m[i][1] = ay[i];
        f.m[i][2] = az[i];
    }
    return f;
}

class Placer {
public:
    Placer(const DxfDrawing& d, std::vector<DxfSegment>& out, size_t limit) : d_(d), out_(out), limit_(limit) {}

    void place_model() { place(d_.model, Affine{}, -1, 0, true); }

    DxfPlacing result;

private:
    int layer_color(int layer) const {
        const auto it = d_.layer_colors.find(layer);
        return it == d_.layer_colors.end() ? 0 : it->second;
    }

    // used_ never passes limit_, so the unsigned subtraction cannot wrap. With a limit of 10 and 8
    // used, 2 units are taken and 3 refused; after one refusal every later call fails too.
    bool spend(size_t units) {
        if (result.too_many || units > limit_ - used_) {
            result.too_many = true;
            return false;
        }
        used_ += units;
        return true;
    }

    // in_layer and in_color: the INSERT's own, -1 for none (model space).
    void place(const DxfBlock& block, const Affine& to_world, int in_layer, int in_color, bool model) {
        for (const DxfEntity& e : block.entities) {
            if (result.too_many) return;
            if (model && (e.paper || (e.owner && d_.paper_owners.count(e.owner)))) {
                ++result.paper;
                continue;
            }
            // The layer is settled before the colour, because colour 256 must look up the layer
            // the entity ends up on: on layer 0 in a block inserted on layer 3, it takes layer 3's
            // colour.
            const int layer = in_layer >= 0 && e.layer == 0 ? in_layer : e.layer;
            int color = e.color;
            if (color == 256) color = layer_color(layer);
            else if (color == 0 && in_layer >= 0) color = in_color;
            // Curves are only counted, once for each copy placed: an arc in a block inserted five
            // times adds five.
            switch (e.kind) {
                case DxfKind::arc: ++result.arcs; break;
                case DxfKind::circle: ++result.circles; break;
                case DxfKind::ellipse: ++result.ellipses; break;
                case DxfKind::spline: ++result.splines; break;
                case DxfKind::path: place_path(block, e, to_world, crease_letter_from_color(color)); break;
                case DxfKind::insert: place_insert(block.inserts[e.first], to_world, layer, color); break;
            }
        }
    }

    void place_path(const DxfBlock& block, const DxfEntity& e, const Affine& to_world, char letter) {
        result.bulges += e.bulges;
        // Four corners make 4 sides when closed and 3 when open. The test for fewer than two keeps
        // count - 1 from wrapping at zero.
        const size_t sides = e.count < 2 ? 0 : e.closed ? e.count : e.count - 1;
        if (!spend(sides)) return;
        vec3 first = to_world.apply(block.points[e.first]), previous = first;
        auto add = [&](const vec3& a, const vec3& b) {
            // Only x and y are tested, since z is dropped here and the drawing is flattened onto
            // the xy plane.
            if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) {
                ++result.not_finite;
                return;
            }
            out_.push_back({a.x, a.y, b.x, b.y, letter, static_cast<int64_t>(out_.size())});
        };
        for (size_t k = 1; k < e.count; ++k) {
            const vec3 p = to_world.apply(block.points[e.first + k]);
            add(previous, p);
            previous = p;
        }
        if (e.closed && e.count > 1) add(previous, first);
    }

    void place_insert(const DxfInsert& ins, const Affine& to_world, int layer, int color) {
        const auto it = d_.blocks.find(ins.block);
        if (it == d_.blocks.end()) {
            ++result.missing_blocks;
            return;
        }
        const DxfBlock& block = it->second;
        // Blocks are compared by address, which holds because the drawing's map is not changed
        // during placing. active_ is just the chain of blocks now open, so the same block may
        // still be inserted twice side by side.
        for (const DxfBlock* b : active_)
            if (b == &block) {
                ++result.inside_itself;
                return;
            }
        if (active_.size() >= dxf_max_nesting) {
            ++result.too_deep;
            return;
        }
        // Copies at the same place would only repeat each other.
        const int columns = ins.column_spacing == 0 ? 1 : std::max(1, ins.columns);
        const int rows = ins.row_spacing == 0 ? 1 : std::max(1, ins.rows);
        const double turn = ins.rotation * pi / 180;
        const double c = std::cos(turn), s = std::sin(turn);
        const Affine frame = object_frame(ins.extrusion);
        active_.push_back(&block);
        for (int row = 0; row < rows && !result.too_many; ++row)
            for (int column = 0; column < columns && !result.too_many; ++column) {
                // A copy costs a unit even when its block draws nothing, so arrays of empty blocks
                // use up the limit too.
                if (!spend(1)) break;
                // In the insert's own coordinates: scale about the base
                // point, turn, shift by the array step (turned, not scaled),
                // move to the insertion point.
                Affine local;
                const double sx = ins.scale.x, sy = ins.scale.y, sz = ins.scale.z;
                local.m[0][0] = c * sx;
                local.m[0][1] = -s * sy;
                local.m[1][0] = s * sx;
                local.m[1][1] = c * sy;
                local.m[2][2] = sz;
                const double step_x = column * ins.column_spacing, step_y = row * ins.row_spacing;
                const vec3 shift{ins.at.x + c * step_x - s * step_y, ins.at.y + s * step_x + c * step_y, ins.at.z};
                // Taking off the transformed base point makes the base land exactly on shift. With
                // base x 1, scale 2, no turn and shift x 10, t.x is 8 and the base goes to 2 + 8 =
                // 10.
                local.t = shift - vec3{local.m[0][0] * block.base.x + local.m[0][1] * block.base.y,
                                       local.m[1][0] * block.base.x + local.m[1][1] * block.base.y,
                                       sz * block.base.z};
                // Read right to left: local, then the insert's frame, then the surrounding
                // transform. Layer and colour are already resolved, so nested blocks inherit
                // through every level.
                place(block, to_world.after(frame.after(local)), layer, color, false);
            }
        active_.pop_back();
    }

    const DxfDrawing& d_;
    std::vector<DxfSegment>& out_;
    size_t limit_;
    size_t used_ = 0;
    std::vector<const DxfBlock*> active_;
};

}  // namespace

vec3 from_object_coordinates(const vec3& extrusion, const vec3& p) {
    if (extrusion == vec3{0, 0, 1}) return p;
    vec3 ax, ay, az;
    object_axes(extrusion, ax, ay, az);
    return ax * p.x + ay * p.y + az * p.z;
}

namespace {

// Segments and copies a block places, counted without placing them (a block
// inside its own copy counts nothing, as it places nothing).
class PlacedCount {
public:
    explicit PlacedCount(const DxfDrawing& d) : d_(d) {}

    double of(const DxfBlock& block) {
        const auto known = counted_.find(&block);
        if (known != counted_.end()) return known->second;
        // The model space is itself in active_ here but not in Placer's, hence > where
        // place_insert has >=; both let 64 nested blocks through.
        if (active_.size() > dxf_max_nesting || !active_.insert(&block).second) return 0;
        double n = 0;
        for (const DxfEntity& e : block.entities) {
            // Counts corners, which is never below the number of sides.
            if (e.kind == DxfKind::path) n += static_cast<double>(e.count);
            if (e.kind != DxfKind::insert) continue;
            const DxfInsert& ins = block.inserts[e.first];
            const auto it = d_.blocks.find(ins.block);
            if (it == d_.blocks.end()) continue;
            const double columns = ins.column_spacing == 0 ? 1 : std::max(1, ins.columns);
            const double rows = ins.row_spacing == 0 ? 1 : std::max(1, ins.rows);
            // Kept in double because nested products could overflow an integer. A 10 by 10 array
            // of a block with one four-corner path adds 100 * (1 + 4) = 500.
            n += columns * rows * (1 + of(it->second));
        }
        active_.erase(&block);
        // Remembering finished blocks keeps the work small when blocks insert each other many
        // times over.
        counted_[&block] = n;
        return n;
    }

private:
    const DxfDrawing& d_;
    std::unordered_map<const DxfBlock*, double> counted_;
    std::unordered_set<const DxfBlock*> active_;
};

}  // namespace

// A refusal by the estimate leaves out untouched, while a stop during placing keeps the segments
// already appended, so callers must look at too_many before using them.
DxfPlacing place_drawing(const DxfDrawing& drawing, std::vector<DxfSegment>& out, size_t limit) {
    // A few nested arrays can ask for more copies than there are atoms:
    // refuse before placing any.
    if (PlacedCount(drawing).of(drawing.model) > static_cast<double>(limit)) {
        DxfPlacing refused;
        refused.too_many = true;
        return refused;
    }
    Placer placer(drawing, out, limit);
    placer.place_model();
    return placer.result;
}

}  // namespace plm
