/*
 * Builds the whole OBJ text of a model in one string and hands it to the file in a single write.
 * Vertices and half-edges are numbered from 1 as their lines are written, and later lines refer
 * back to those numbers. The order is therefore fixed: vertices come before faces, "#e" records
 * and stitches, and the "#e" records before the groups. Whatever has no number is left out or, as
 * an end of a "#e" record, written as 0.
 */
#include "files/obj_writer.h"

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/constants.h"
#include "files/file_bytes.h"
#include "files/flat_regions.h"
#include "files/number_text.h"
#include "files/obj_edge_code.h"

namespace plm {

namespace {

// A double needs at most 17 significant digits to be read back unchanged, so 22 lose nothing.
std::string g22(double v) { return format_double_g(v, 22); }

// Good for one text: text() fills the numbering maps and moves the buffer out. The maps are keyed
// by address, so the model must stay in place and unchanged meanwhile.
class ObjWriter {
public:
    ObjWriter(const Model& m, bool write_tri) : m_(m), write_tri_(write_tri) {}

    std::string text() {
        out_ += "# This is an output from Kestrane\n";
        for (const Vert& v : m_.vertlist) {
            vert_index_.emplace(&v, vert_index_.size() + 1);
            out_ += "v " + g22(v.pos.x) + ' ' + g22(v.pos.y) + ' ' + g22(v.pos.z) + '\n';
        }
        out_ += "# " + std::to_string(m_.vertlist.size()) + " vertices\n";
        for (const Vert& v : m_.vertlist) out_ += "vt " + g22(v.uv.x) + ' ' + g22(v.uv.y) + " \n";
        out_ += "# " + std::to_string(m_.vertlist.size()) + " tex vertices\n";

        size_t faces = 0;
        if (write_tri_) {
            const size_t limit = m_.edgelist.size();
            for (const Face& f : m_.facelist) faces += write_face(closed_loop(f.edge, limit));
        } else {
            for (const auto& loop : FlatRegions(m_).loops()) faces += write_face(loop);
        }
        out_ += "# " + std::to_string(faces) + " faces\n";

        for (const Edge& e : m_.edgelist) {
            edge_ordinal_.emplace(&e, edge_ordinal_.size() + 1);
            write_edge(e);
        }
        out_ += "# " + std::to_string(m_.edgelist.size()) + " edges\n";

        write_groups("#t", m_.eqten_groups);
        write_groups("#l", m_.equal_length_groups);
        write_groups("#a", m_.equal_angle_groups);
        for (const Stitch& s : m_.stitchlist) {
            // A stitch to a reference vertex has no index to name it by.
            const size_t a = index_of(s.vert0), b = index_of(s.vert1);
            if (a && b) out_ += "#s " + std::to_string(a) + ' ' + std::to_string(b) + " \n";
        }
        // A member is not moved by a plain return, which would copy the whole text.
        return std::move(out_);
    }

private:
    // 1-based, 0 for a vertex that is not written.
    size_t index_of(const Vert* v) const {
        const auto it = vert_index_.find(v);
        return it == vert_index_.end() ? 0 : it->second;
    }

    // The corners are the heads of the loop's half-edges, from the first on.
    bool write_face(const std::vector<const Edge*>& loop) {
        // The line is put together apart and added only once each corner has a number, so a face
        // given up halfway leaves no trace. Corners 1, 2, 3 give "f 1/1 2/2 3/3": "vt" lines
        // follow vertex order, so one number serves both.
        if (loop.size() < 3) return false;
        std::string line = "f";
        for (const Edge* e : loop) {
            const size_t k = index_of(e->vert);
            if (k == 0) return false;
            const std::string i = std::to_string(k);
            line += ' ' + i + '/' + i;
        }
        out_ += line + '\n';
        return true;
    }

    // Every half-edge gets its line, so that the n-th line is ordinal n for
    // the groups; a tail that cannot be named is written 0, which no reader
    // takes for a vertex.
    void write_edge(const Edge& e) {
        // A half-edge stores only its head, so the tail is the head of its pair or, without one,
        // of the half-edge before it.
        const Vert* tail = e.pair ? e.pair->vert : (e.prev ? e.prev->vert : nullptr);
        const ObjEdgeCode code = obj_edge_code(e);
        const bool border = e.boundary || (e.pair && e.pair->boundary);
        const double angle = border || e.type == edge_flat ? 0.0 : e.fold_angle / pi * 180;
        // The last field is a force, density times length: 3 on a length of 2 is written as 6, and
        // the reader divides by the distance again.
        out_ += "#e " + std::to_string(index_of(tail)) + ' ' + std::to_string(index_of(e.vert)) + ' ' +
                std::to_string(static_cast<unsigned>(code)) + ' ' + g22(angle) + ' ' +
                g22(e.force_density * e.length) + '\n';
    }

    void write_groups(const char* key, const std::list<Model::Edgegroup>& groups) {
        // A group without written members still gets its line, so it comes back as an empty group.
        for (const Model::Edgegroup& g : groups) {
            out_ += key;
            for (const Edge* e : g.edges) {
                const auto it = edge_ordinal_.find(e);
                if (it != edge_ordinal_.end()) out_ += ' ' + std::to_string(it->second);
            }
            out_ += '\n';
        }
    }

    const Model& m_;
    const bool write_tri_;
    std::string out_;
    std::unordered_map<const Vert*, size_t> vert_index_;
    std::unordered_map<const Edge*, size_t> edge_ordinal_;
};

}  // namespace

std::string obj_text(const Model& m, bool write_tri) { return ObjWriter(m, write_tri).text(); }

bool save_obj(const Model& m, const std::string& path, bool write_tri) {
    return write_file_bytes(path, obj_text(m, write_tri));
}

}  // namespace plm
