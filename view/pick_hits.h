// What a GL selection pass hit, read from its buffer, and how a pick changes
// the model's selection. No GL here: the buffer is a span of the words GL
// wrote and the hit count it returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "linalg/vector2d.h"
#include "model/model.h"
#include "view/view_switches.h"

namespace plm {

// zmin + (zmax - zmin)/2 without leaving 32 bits.
uint32_t mid_depth(uint32_t zmin, uint32_t zmax);

struct HitRecord {
    uint32_t zmin = 0, zmax = 0;
    std::vector<uint32_t> names;
};
// The first `count` records of the buffer; a record running past the end is
// dropped with everything after it, and a negative count (overflow) reads none.
std::vector<HitRecord> read_hit_records(std::span<const uint32_t> buffer, int count);

// The elements a pick counted, by kind. Each element appears once.
struct PickResult {
    std::vector<Face*> faces;
    std::vector<Vert*> verts;   // mesh and reference vertices
    std::vector<Edge*> edges;   // both halves when picked by crossing
    std::vector<Stitch*> stitches;
    std::vector<Edgegroup*> groups;

    bool empty() const {
        return faces.empty() && verts.empty() && edges.empty() && stitches.empty() && groups.empty();
    }
    // Whether anything of `kind` was counted (stitches or groups for overlays).
    bool has(PickKind kind) const;
};

// Elements of `kind` named by the records: with `nearest` only the one of the
// smallest mid depth (the first on ties), otherwise every one hit. Edges are
// named by their shared id and found by their half with the smaller head id;
// flat creases count only with `show_flat_edges`. Ids that name no element
// (placeholders of unnamed primitives) are passed over.
PickResult parse_hits(Model& m, std::span<const uint32_t> buffer, int count, PickKind kind, bool nearest,
                      bool show_flat_edges);

// Elements of `kind` whose vertices were all hit (vertices are the only
// records read).
PickResult parse_hits_enclosed(Model& m, std::span<const uint32_t> buffer, int count, PickKind kind,
                               bool show_flat_edges);

// The selection after a pick that counted `picked`: toggling flips each
// element, otherwise a hit replaces the selection of each kind it touched
// (unless all of them were selected already) and a miss clears everything.
// The selection lists must match the bytes (apply_selection).
void update_selection(Model& m, const PickResult& picked, bool toggle, bool hit);

// The pick region in GL window coordinates (y up) for the rectangle p0-p1 in
// window pixels (y down) and the viewport: centre, and sides of at least 4.
struct PickRegion {
    double x = 0, y = 0, width = 4, height = 4;
};
PickRegion pick_region(const vector2dT& p0, const vector2dT& p1, const int viewport[4]);

// Words of the selection buffer for a model: 16 per element, reference
// vertices included.
std::size_t selection_buffer_size(const Model& m);

// Half side of pick_at's square: 8 pixels for vertices, 4 for edges and
// overlays, 0.5 for facets.
double pick_half_size(PickKind kind);

}  // namespace plm
