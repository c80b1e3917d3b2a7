#include "files/flat_regions.h"

#include <algorithm>
#include <queue>
#include <unordered_set>

namespace plm {

namespace {

bool simple(const std::vector<const Edge*>& loop) {
    std::unordered_set<const Vert*> heads;
    for (const Edge* e : loop)
        if (!heads.insert(e->vert).second) return false;
    return loop.size() >= 3;
}

}  // namespace

std::vector<const Edge*> closed_loop(const Edge* e, size_t limit) {
    std::vector<const Edge*> loop;
    for (const Edge* c = e; c != nullptr && loop.size() <= limit; c = c->next) {
        loop.push_back(c);
        if (c->next == e) return loop;
    }
    return {};
}

namespace {

// Whether one of v's fans closes around it through edges that all lie inside
// flat regions: then v lies inside a region, whatever its other fans are.
// `seen` is the caller's, cleared here: one for every vertex.
bool inside_a_region(const Vert& v, size_t limit, std::unordered_set<const Edge*>& seen) {
    seen.clear();
    for (const Edge* o : v.edge) {
        if (!o || seen.count(o)) continue;
        // Around v one way (the next half-edge leaving v) until the fan
        // closes or opens; an open fan is walked the other way too, so that
        // each fan is walked once.
        bool closed = false, inside = true;
        const Edge* c = o;
        for (size_t n = 0; c && n <= limit && seen.insert(c).second; ++n) {
            inside = inside && inside_flat_region(c);
            if (!c->pair || !c->pair->face) break;
            c = c->pair->next;
            if (c == o) {
                closed = true;
                break;
            }
        }
        if (closed && inside) return true;
        if (closed) continue;
        c = o;
        for (size_t n = 0; c && c->face && c->prev && c->prev->pair && n <= limit; ++n) {
            c = c->prev->pair;
            if (!seen.insert(c).second) break;
        }
    }
    return false;
}

}  // namespace

FlatRegions::FlatRegions(const Model& m, InnerVertices inner) : limit_(m.edgelist.size()) {
    if (inner == InnerVertices::kept) {
        std::unordered_set<const Edge*> seen;
        for (const Vert& v : m.vertlist)
            if (inside_a_region(v, limit_, seen)) kept_.insert(&v);
    }
    gather(m);
    for (FlatRegion& r : regions_) {
        auto outlines = outline_loops(r);
        if (outlines.size() == 1 && simple(outlines[0])) r.outline = std::move(outlines[0]);
    }
}

bool FlatRegions::joins(const Edge* e) const {
    return inside_flat_region(e) && (kept_.empty() || (!kept_.count(e->vert) && !kept_.count(e->pair->vert)));
}

void FlatRegions::gather(const Model& m) {
    for (const Face& f : m.facelist) {
        if (region_of_.count(&f)) continue;
        const size_t r = regions_.size();
        FlatRegion& region = regions_.emplace_back();
        std::queue<const Face*> todo;
        region_of_.emplace(&f, r);
        todo.push(&f);
        while (!todo.empty()) {
            const Face* g = todo.front();
            todo.pop();
            region.faces.push_back(g);
            for (const Edge* h : closed_loop(g->edge, limit_))
                if (joins(h) && region_of_.emplace(h->pair->face, r).second)
                    todo.push(h->pair->face);
        }
    }
}

// Every outline of the region, each started at a side that is not inside it;
// none at all when one of them does not close.
std::vector<std::vector<const Edge*>> FlatRegions::outline_loops(const FlatRegion& region) const {
    std::vector<std::vector<const Edge*>> loops;
    std::unordered_set<const Edge*> seen;
    for (const Face* g : region.faces) {
        const auto sides = closed_loop(g->edge, limit_);
        if (sides.empty()) return {};
        for (const Edge* start : sides) {
            if (joins(start) || seen.count(start)) continue;
            std::vector<const Edge*> loop;
            const Edge* c = start;
            bool closed = false;
            while (loop.size() <= limit_ && seen.insert(c).second) {
                loop.push_back(c);
                // Across flat edges, turning around the head, to the next outline side.
                const Edge* n = c->next;
                for (size_t turns = 0; n && joins(n) && turns <= limit_; ++turns)
                    n = n->pair->next;
                if (!n || joins(n)) break;
                if (n == start) {
                    closed = true;
                    break;
                }
                c = n;
            }
            if (!closed) return {};
            loops.push_back(std::move(loop));
        }
    }
    return loops;
}

bool FlatRegions::written_as_facets(const Face* f) const {
    if (!f) return false;
    const auto it = region_of_.find(f);
    return it != region_of_.end() && regions_[it->second].outline.empty();
}

std::vector<std::vector<const Edge*>> FlatRegions::loops() const {
    std::vector<std::vector<const Edge*>> out;
    for (const FlatRegion& r : regions_) {
        if (!r.outline.empty()) {
            out.push_back(r.outline);
            continue;
        }
        for (const Face* g : r.faces) out.push_back(closed_loop(g->edge, limit_));
    }
    return out;
}

}  // namespace plm
