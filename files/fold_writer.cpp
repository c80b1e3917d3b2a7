// FOLD files: the JSON model format with the program's own "kst:" keys for
// supplementary creases, edge forces, custom targets and rest lengths, rigid
// edges, grounded vertices, edge groups and stitches.
#include "files/fold_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/constants.h"
#include "core/messages.h"
#include "files/file_bytes.h"
#include "files/flat_regions.h"
#include "files/json_text.h"
#include "model/model.h"
#include "model/numbering.h"

namespace plm {

namespace {

using ojson = nlohmann::ordered_json;

const char* assignment_of(const Edge& e) {
    // Open on one side. A welded edge the cut path marks as boundary stays
    // what it is: a reader opens an edge written "B" between two facets.
    if (!e.face || !e.pair || !e.pair->face) return "B";
    switch (e.type) {
        case edge_mountain: return "M";
        case edge_valley: return "V";
        case edge_supp_mountain: return "kst:SupplementM";
        case edge_supp_valley: return "kst:SupplementV";
        case edge_flat: return "F";
        default: return "U";
    }
}

class FoldWriter {
public:
    FoldWriter(const Model& m, bool write_tri)
        : m_(m), write_tri_(write_tri), limit_(m.edgelist.size()) {}

    ojson build() {
        ojson doc = ojson::object();
        doc["file_spec"] = 1;
        doc["file_creator"] = "kestrane";
        doc["file_classes"] = ojson::array({"singleModel"});
        doc["frame_classes"] = ojson::array({"foldedForm"});
        // A file without a unit is written back without one.
        if (!m_.unit.empty()) doc["frame_unit"] = m_.unit;

        ojson coords = ojson::array(), grounded = ojson::array();
        bool any_grounded = false;
        auto add = [&](const Vert& v) {
            vert_index_.emplace(&v, vert_index_.size());
            coords.push_back(ojson::array({v.pos.x, v.pos.y, v.pos.z}));
            grounded.push_back(v.grounded);
            any_grounded = any_grounded || v.grounded;
        };
        for (const Vert& v : m_.vertlist) add(v);
        // A reader puts the vertices no face uses ahead of one another, the
        // last first: written last first, they come back in their order, and
        // a second save writes the same file.
        for (auto v = m_.refvertlist.rbegin(); v != m_.refvertlist.rend(); ++v) add(*v);
        if (!coords.empty()) doc["vertices_coords"] = std::move(coords);
        if (any_grounded) doc["vertices_kst:grounded"] = std::move(grounded);

        ojson faces = write_tri_ ? all_facets() : merged_facets();
        if (!faces.empty()) doc["faces_vertices"] = std::move(faces);

        write_edges(doc);
        write_groups(doc);
        write_stitches(doc);
        if (skipped_members_ || skipped_stitches_)
            message("not written: %zu group members without an edge, %zu stitches\n",
                        skipped_members_, skipped_stitches_);
        return doc;
    }

private:
    std::optional<uint64_t> index_of(const Vert* v) const {
        const auto it = vert_index_.find(v);
        if (it == vert_index_.end()) return std::nullopt;
        return it->second;
    }

    // Starts at the tail of the loop's first half-edge, so that a reader
    // (whose face edge runs from the first entry to the second) rebuilds the
    // same face edge and loop order: a file read and written again is the same.
    bool append_loop(ojson& faces, const std::vector<const Edge*>& loop) {
        if (loop.size() < 2) return false;
        ojson face = ojson::array();
        for (size_t k = 0; k < loop.size(); ++k) {
            const auto i = index_of(loop[(k + loop.size() - 1) % loop.size()]->vert);
            if (!i) return false;
            face.push_back(*i);
        }
        faces.push_back(std::move(face));
        if (!write_tri_) written_.push_back(loop);  // the facets' own order otherwise
        return true;
    }

    ojson all_facets() {
        ojson faces = ojson::array();
        for (const Face& f : m_.facelist) append_loop(faces, closed_loop(f.edge, limit_));
        return faces;
    }

    // Each region of facets joined across flat edges once, as its outline,
    // or as its facets (with the flat edges between them) when it has none.
    ojson merged_facets() {
        regions_.emplace(m_, InnerVertices::kept);
        ojson faces = ojson::array();
        for (const FlatRegion& r : regions_->regions()) {
            if (r.outline.empty()) {
                for (const Face* g : r.faces) append_loop(faces, closed_loop(g->edge, limit_));
                continue;
            }
            if (r.faces.size() == 1) {
                append_loop(faces, r.outline);
                continue;
            }
            // A region read back is triangulated again, and its first facet
            // starts elsewhere: its outline starts at its first vertex in the
            // file, so that a second save writes the same face.
            std::vector<const Edge*> loop = r.outline;
            auto first = [&](const Edge* e) { return index_of(e->prev ? e->prev->vert : nullptr); };
            const auto start = std::min_element(loop.begin(), loop.end(), [&](const Edge* a, const Edge* b) {
                return first(a).value_or(UINT64_MAX) < first(b).value_or(UINT64_MAX);
            });
            std::rotate(loop.begin(), start, loop.end());
            append_loop(faces, loop);
        }
        return faces;
    }

    bool in_triangle_region(const Face* f) const { return regions_ && regions_->written_as_facets(f); }

    // One half per edge: the one whose head comes first in the file, as the
    // numbering's primary half does when the ids are current.
    bool written_half(const Edge* e) const {
        if (!e->pair) return true;
        const auto h = index_of(e->vert), t = index_of(e->pair->vert);
        if (!h || !t) return false;
        if (*h != *t) return *h < *t;
        return e < e->pair;
    }

    // Half-edges in the order a reader of this file creates them: the sides
    // of the faces written, face by face, then the border halves in the order
    // of their twins.
    std::vector<const Edge*> edge_order() const {
        std::vector<const Edge*> order;
        order.reserve(m_.edgelist.size());
        std::unordered_set<const Edge*> placed;
        placed.reserve(m_.edgelist.size());
        for (const auto& loop : written_)
            for (const Edge* h : loop)
                if (placed.insert(h).second) order.push_back(h);
        for (const Face& f : m_.facelist)
            for (const Edge* h : closed_loop(f.edge, limit_))
                if (placed.insert(h).second) order.push_back(h);
        const size_t sides = order.size();
        for (size_t k = 0; k < sides; ++k) {
            const Edge* p = order[k]->pair;
            if (p && !p->face && placed.insert(p).second) order.push_back(p);
        }
        for (const Edge& e : m_.edgelist)
            if (placed.insert(&e).second) order.push_back(&e);
        return order;
    }

    // What one written edge says (one per vertex pair, see rank).
    struct EdgeEntry {
        const Edge* half;
        uint64_t tail, head;
        const char* assignment;
    };

    // Which half speaks for a vertex pair where several facets meet: a crease
    // first, then an edge between two facets, then a border; the first found
    // among equals. A welded edge written "B" would be opened by a reader.
    static int rank(const Edge* e, const char* assignment) {
        if (assignment[0] != 'B' && assignment[0] != 'U') return 2;
        return e->face && e->pair && e->pair->face ? 1 : 0;
    }

    void write_edges(ojson& doc) {
        std::vector<EdgeEntry> entries;
        std::unordered_map<uint64_t, uint64_t> by_ends;  // {smaller, larger} file index -> edge index
        const uint64_t n_verts = vert_index_.size();
        for (const Edge* e : edge_order()) {
            if (!written_half(e)) continue;
            if (!write_tri_ && regions_ && regions_->joins(e) && !in_triangle_region(e->face)) continue;
            const Vert* tail = e->pair ? e->pair->vert : (e->prev ? e->prev->vert : nullptr);
            const auto t = index_of(tail), h = index_of(e->vert);
            if (!t || !h) continue;
            // One edge per vertex pair, however many facets meet there.
            const uint64_t key = std::min(*t, *h) * n_verts + std::max(*t, *h);
            const char* a = assignment_of(*e);
            const auto [it, fresh] = by_ends.emplace(key, entries.size());
            if (fresh) {
                entries.push_back({e, *t, *h, a});
            } else if (rank(entries[it->second].half, entries[it->second].assignment) < rank(e, a)) {
                entries[it->second] = {e, *t, *h, a};
            }
            edge_index_[e] = it->second;
            if (e->pair) edge_index_[e->pair] = it->second;
        }
        if (entries.empty()) return;

        ojson ends = ojson::array(), assignment = ojson::array(), angle = ojson::array(),
              force = ojson::array(), target = ojson::array(), rest = ojson::array(), rigid = ojson::array();
        bool any_target = false, any_rest = false, any_rigid = false;
        for (const EdgeEntry& x : entries) {
            const Edge& e = *x.half;
            ends.push_back(ojson::array({x.tail, x.head}));
            assignment.push_back(x.assignment);
            const bool plain = x.assignment[0] == 'B' || e.type == edge_flat;
            // The angle the geometry has, valley positive, within a half turn
            // either way (the model keeps it unwrapped around the target).
            angle.push_back(plain ? 0.0 : std::remainder(e.fold_angle, two_pi) / pi * 180);
            force.push_back(e.force_density * e.length);
            target.push_back(e.target_fold_angle / pi * 180);
            any_target = any_target || e.target_fold_angle != target_fold_angle_of(e.type);
            rest.push_back(e.rest_length);
            any_rest = any_rest || std::fabs(e.rest_length - e.length) > 1e-12 * std::max(1.0, e.length);
            rigid.push_back(e.rigid);
            any_rigid = any_rigid || e.rigid;
        }
        doc["edges_vertices"] = std::move(ends);
        doc["edges_assignment"] = std::move(assignment);
        doc["edges_foldAngle"] = std::move(angle);
        doc["edges_kst:force"] = std::move(force);
        // The program's own edge values, only when some edge has its own.
        if (any_target) doc["edges_kst:targetFoldAngle"] = std::move(target);
        if (any_rest) doc["edges_kst:restLength"] = std::move(rest);
        if (any_rigid) doc["edges_kst:rigid"] = std::move(rigid);
    }

    void write_groups(ojson& doc) {
        const std::pair<const char*, const std::list<Model::Edgegroup>*> keys[] = {
            {"kst:constraints_equalTension", &m_.eqten_groups},
            {"kst:constraints_equalLength", &m_.equal_length_groups},
            {"kst:constraints_equalFoldAngle", &m_.equal_angle_groups}};
        for (const auto& [key, groups] : keys) {
            ojson list = ojson::array();
            for (const Model::Edgegroup& g : *groups) {
                ojson members = ojson::array();
                for (const Edge* e : g.edges) {
                    const auto it = edge_index_.find(e);
                    if (it == edge_index_.end()) {
                        ++skipped_members_;
                        continue;
                    }
                    members.push_back(it->second);
                }
                // A reader keeps no group of fewer than two.
                if (members.size() >= 2) list.push_back(std::move(members));
            }
            if (!list.empty()) doc[key] = std::move(list);
        }
    }

    void write_stitches(ojson& doc) {
        ojson list = ojson::array();
        for (const Stitch& s : m_.stitchlist) {
            const auto a = index_of(s.vert0), b = index_of(s.vert1);
            if (!a || !b) {
                ++skipped_stitches_;
                continue;
            }
            list.push_back(ojson::array({*a, *b}));
        }
        if (!list.empty()) doc["kst:constraints_stitch"] = std::move(list);
    }

    const Model& m_;
    const bool write_tri_;
    const size_t limit_;
    std::unordered_map<const Vert*, uint64_t> vert_index_;
    std::unordered_map<const Edge*, uint64_t> edge_index_;
    std::optional<FlatRegions> regions_;
    std::vector<std::vector<const Edge*>> written_;  // the loops of the merged faces written, in order
    size_t skipped_members_ = 0;
    size_t skipped_stitches_ = 0;
};

}  // namespace

std::string fold_text(const Model& m, bool write_tri) {
    return write_json_text(FoldWriter(m, write_tri).build());
}

bool save_fold(const Model& m, const std::string& path, bool write_tri) {
    // The whole text is made before the file is touched.
    std::string text;
    try {
        text = fold_text(m, write_tri);
    } catch (const std::exception& e) {
        message("could not write file %s: %s\n", path.c_str(), e.what());
        return false;
    }
    return write_file_bytes(path, text);
}

}  // namespace plm
