// FOLD files: the JSON model format with the program's own "kst:" keys for
// supplementary creases, edge forces, custom targets and rest lengths, rigid
// edges, grounded vertices, edge groups and stitches.
//
// The mesh goes through the mesh builder into a scratch model, which is moved
// into the target only when the whole load succeeded. A plain text is scanned
// (files/fold_scan.h) instead of parsed into one document; either way the mesh
// is built from the same flat lists (files/fold_arrays.h).
#include "files/fold_reader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/constants.h"
#include "core/messages.h"
#include "files/file_bytes.h"
#include "files/fold_arrays.h"
#include "files/fold_scan.h"
#include "model/boundary.h"
#include "model/build_memory.h"
#include "model/consistency.h"
#include "model/mesh_builder.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/topology_edits.h"

namespace plm {

namespace {

using json = nlohmann::json;

// The JSON library's message without its "[json.exception.kind.N] " code,
// which says nothing to a user.
std::string plain_words(const json::exception& e) {
    std::string text = e.what();
    if (text.rfind("[json.exception.", 0) == 0) {
        const size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

// What the JSON parser found wrong, in the user's words: where in the text,
// and whether the text just ends (a file cut short) or holds something
// else than JSON there. `text` is what was parsed.
std::string parse_error_words(const json::parse_error& e, const std::string& text) {
    const std::string what = plain_words(e);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "The file is empty.";
    std::string where;
    std::string detail = what;
    if (const size_t at = what.find("at line "); at != std::string::npos) {
        const size_t colon = what.find(": ", at);
        where = what.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (colon != std::string::npos) detail = what.substr(colon + 2);
    }
    // The lexer's own words follow " - ": "invalid number; expected ...".
    if (const size_t dash = detail.find(" - "); dash != std::string::npos) detail = detail.substr(dash + 3);
    auto has = [&](const char* words) { return detail.find(words) != std::string::npos; };
    if (e.byte > text.size()) {
        const std::string at = where.empty() ? "" : " " + where;
        if (has("invalid number")) return "The file is cut short: the text ends inside a number" + at + ".";
        if (has("invalid string")) return "The file is cut short: the text ends inside a string" + at + ".";
        if (has("invalid literal")) return "The file is cut short: the text ends inside a word" + at + ".";
        return "The file is cut short: the text ends" + at + " with lists or objects still open.";
    }
    std::string found = detail.substr(0, detail.find(';'));
    if (has("expected end of input"))
        found = "more text after the end of the data";
    else if (has("invalid number"))
        found = "a malformed number";
    else if (has("invalid literal"))
        found = "a word that is not true, false or null";
    else if (found.rfind("unexpected ", 0) == 0)
        found = "an " + found;
    std::string out = "The file is not valid JSON: " + found + (where.empty() ? "" : " " + where);
    if (const size_t last = detail.find("last read: '"); last != std::string::npos) {
        const std::string near = detail.substr(last + 12, detail.find('\'', last + 12) - (last + 12));
        if (!near.empty() && near.size() <= 24) out += ", near '" + near + "'";
    }
    return out + ".";
}

// The file's bytes as UTF-8: a UTF-8 signature is dropped, UTF-16 with a
// signature is converted (broken surrogates become U+FFFD).
std::string decode_text(std::string bytes) {
    auto starts = [&](std::initializer_list<unsigned char> sig) {
        if (bytes.size() < sig.size()) return false;
        size_t k = 0;
        for (unsigned char c : sig)
            if (static_cast<unsigned char>(bytes[k++]) != c) return false;
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF})) return bytes.erase(0, 3);
    const bool le = starts({0xFF, 0xFE});
    const bool be = starts({0xFE, 0xFF});
    if (!le && !be) return bytes;

    auto unit = [&](size_t k) -> uint32_t {
        const uint32_t a = static_cast<unsigned char>(bytes[k]);
        const uint32_t b = static_cast<unsigned char>(bytes[k + 1]);
        return le ? (a | (b << 8)) : ((a << 8) | b);
    };
    auto put = [](std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 2; i + 1 < bytes.size();) {
        uint32_t c = unit(i);
        i += 2;
        if (c >= 0xD800 && c < 0xDC00) {
            const uint32_t d = i + 1 < bytes.size() ? unit(i) : 0;
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c < 0xE000) {
            c = 0xFFFD;
        }
        put(out, c);
    }
    return out;
}

// A library-style type error, so that it is caught and printed like the
// library's own.
[[noreturn]] void throw_type_error(const std::string& what) {
    throw json::type_error::create(302, what, nullptr);
}

std::string type_must_be(const char* wanted, const json& x) {
    return std::string("type must be ") + wanted + ", but is " + x.type_name();
}

// An index into a list of `count`. Only non-negative numbers below `count`
// are converted (a fraction is cut off); anything else is a range error, or a
// type error when it is no number at all.
size_t read_index(const json& x, size_t count, const char* what) {
    if (x.is_number_unsigned()) {
        const uint64_t k = x.get<uint64_t>();
        if (k < count) return static_cast<size_t>(k);
        throw std::out_of_range(std::string(what) + " index " + std::to_string(k) + " >= " +
                                std::to_string(count));
    }
    if (x.is_number_float()) {
        const double d = x.get<double>();
        if (d >= 0 && d < static_cast<double>(count)) return static_cast<size_t>(d);
        throw std::out_of_range(std::string(what) + " index " + x.dump() + " not below " +
                                std::to_string(count));
    }
    if (x.is_number_integer())
        throw std::out_of_range(std::string(what) + " index " + x.dump() + " is negative");
    throw_type_error(type_must_be("number", x));
}

// The edge part of a file, in the order it is applied. A stop at one of them
// drops it (or the rest of it) and everything after it.
constexpr const char* edge_keys[] = {
    "edges_vertices",
    "edges_assignment",
    "edges_foldAngle",
    "edges_kst:force",
    "edges_kst:targetFoldAngle",
    "edges_kst:restLength",
    "edges_kst:rigid",
    "kst:constraints_equalTension",
    "kst:constraints_equalLength",
    "kst:constraints_equalFoldAngle",
    "kst:constraints_stitch",
};
constexpr int stage_groups = 7;

// Stages 2 to 6 are the per-edge value lists, in the flat lists' order.
constexpr bool value_stages_match() {
    for (int k = 0; k < fold_value_lists; ++k)
        if (std::string_view(edge_keys[2 + k]) != fold_value_keys[k]) return false;
    return 2 + fold_value_lists == stage_groups;
}
static_assert(value_stages_match());
constexpr int stage_stitches = 10;

struct EdgeProgress {
    int stage = 0;             // index into edge_keys
    size_t done = 0;           // entries of that key applied
    bool line_open = false;    // the last console text had no line break
};

// Whether the file has the key of an edge stage, taken into the flat lists or not.
bool has_edge_key(const json& root, const FoldEdgeLists& lists, int stage) {
    if (stage == 0) return lists.have_ends || root.contains(edge_keys[0]);
    if (stage == 1) return lists.have_codes || root.contains(edge_keys[1]);
    if (stage < 2 + fold_value_lists) return lists.have_values[stage - 2] || root.contains(edge_keys[stage]);
    return root.contains(edge_keys[stage]);
}

// The console must say what the kept mesh lacks.
void report_dropped(const json& root, const FoldEdgeLists& lists, EdgeProgress& progress, LoadResult& r) {
    if (!root.is_object()) return;
    std::string names;
    for (int k = progress.stage; k < static_cast<int>(std::size(edge_keys)); ++k) {
        if (!has_edge_key(root, lists, k)) continue;
        std::string name = edge_keys[k];
        if (k == progress.stage && progress.done > 0) name += " (partly)";
        if (!names.empty()) names += ", ";
        names += name;
        r.edge_data_not_loaded.push_back(name);
    }
    if (names.empty()) return;
    if (progress.line_open) message("\n");
    progress.line_open = false;
    note(r, "edge data not loaded: " + names);
}

void set_assignment(Edge* e, unsigned char code) {
    // An edge on the border is a border edge, whatever the file calls it.
    // Border flags come only from the repair.
    const int type = e->boundary ? edge_unassigned : code & ~fold_border_mark;
    e->type = type;
    if (e->pair) e->pair->type = type;
    e->set_target_angle(target_fold_angle_of(type));
}

enum class EdgePart { done, stopped, refused };

// What the edge part leaves for after the reset: rest lengths (the reset
// takes every edge's rest length from its length) and the edges the file
// calls border but that have a facet on both sides (slits, opened by a cut).
struct AfterReset {
    struct Rest {
        Edge* edge;
        const Vert* head;  // a flipped diagonal joins other vertices: its value is dropped
        double length;
    };
    std::vector<Rest> rest;
    std::vector<Edge*> slits;
};

// Crease data, groups and stitches on the repaired mesh; the builder names
// the vertices by file index. Library and range errors propagate to the
// caller, which keeps the mesh.
EdgePart apply_edge_data(Model& m, const json& root, const FoldEdgeLists& lists, const MeshBuilder& verts,
                         EdgeProgress& progress, AfterReset& after, LoadResult& r) {
    progress = EdgeProgress{};
    if (!lists.have_ends) {
        // Missing, or no array: the library says which.
        const json& pairs = root.at("edges_vertices");
        throw_type_error(type_must_be("array", pairs));
    }
    const size_t pair_count = lists.end_count;

    const size_t vert_count = verts.vertex_count();
    std::vector<Edge*> edges;
    edges.reserve(std::min(pair_count, fold_max_items));
    for (size_t i = 0; i < pair_count; ++i) {
        if (i == lists.bad_at) {
            refuse(r, lists.bad_why);
            return EdgePart::refused;
        }
        const uint64_t a = lists.ends[i][0];
        const uint64_t b = lists.ends[i][1];
        if (a >= vert_count || b >= vert_count) {
            note(r, "edges vertices indices exceeded the range");
            note(r, "edge" + std::to_string(static_cast<ptrdiff_t>(i)) + " between " + std::to_string(a) +
                        " and " + std::to_string(b),
                 true);
            progress.line_open = true;
            throw std::out_of_range("vertex index " + std::to_string(std::max(a, b)) + " >= " +
                                    std::to_string(vert_count));
        }
        // The last one counts; where several facets meet on one edge, the
        // last one between two facets, so that a crease is not lost to the
        // border twin of a third facet.
        Edge* found = nullptr;
        for (Edge* o : verts.vertex(a)->edge)
            if (o && o->vert == verts.vertex(b) && (!found || found->boundary || !o->boundary)) found = o;
        if (!found) {
            note(r, "could not find the edge with given vertex indices");
            note(r, "edge" + std::to_string(static_cast<ptrdiff_t>(i)) + " between " +
                        std::to_string(static_cast<ptrdiff_t>(a)) + " and " +
                        std::to_string(static_cast<ptrdiff_t>(b)),
                 true);
            progress.line_open = true;
            report_dropped(root, lists, progress, r);
            return EdgePart::stopped;
        }
        edges.push_back(found);
    }

    progress.stage = 1;
    progress.done = 0;
    if (lists.have_codes) {
        const size_t n = std::min(edges.size(), lists.codes.size());
        for (size_t k = 0; k < n; ++k) {
            const unsigned char code = lists.codes[k];
            if (code == fold_no_assignment) continue;  // no string
            Edge* e = edges[k];
            set_assignment(e, code);
            if ((code & fold_border_mark) && e->face && e->pair && e->pair->face) after.slits.push_back(e);
        }
    }
    // Per-edge values: a missing element or one of a kind not taken is skipped.
    using Kind = FoldValues::Kind;
    auto per_edge = [&](int stage, auto&& apply) {
        progress.stage = stage;
        progress.done = 0;
        if (!lists.have_values[stage - 2]) return;
        const FoldValues& v = lists.values[stage - 2];
        const size_t n = std::min(edges.size(), v.size());
        for (size_t k = 0; k < n; ++k) apply(edges[k], static_cast<Kind>(v.kind[k]), v.value[k]);
    };
    auto number = [](Kind kind) { return kind == FoldValues::integer || kind == FoldValues::real; };
    per_edge(2, [](Edge* e, Kind kind, double x) {
        if (kind != FoldValues::real) return;  // integers are skipped
        e->fold_angle = x * pi / 180;
        if (e->pair) e->pair->fold_angle = e->fold_angle;
    });
    per_edge(3, [](Edge* e, Kind kind, double x) {
        if (kind != FoldValues::real || e->length == 0) return;
        e->force_density = x / e->length;
        if (e->pair) e->pair->force_density = e->force_density;
    });
    // The program's own values; a value of the wrong type is skipped.
    per_edge(4, [&](Edge* e, Kind kind, double x) {
        if (number(kind) && std::isfinite(x)) e->set_target_angle(x * pi / 180);
    });
    per_edge(5, [&](Edge* e, Kind kind, double x) {
        if (number(kind) && std::isfinite(x) && x >= 0) after.rest.push_back({e, e->vert, x});
    });
    per_edge(6, [](Edge* e, Kind kind, double) {
        if (kind != FoldValues::yes && kind != FoldValues::no) return;
        e->rigid = kind == FoldValues::yes;
        if (e->pair) e->pair->rigid = e->rigid;
    });

    std::list<Model::Edgegroup>* const group_lists[] = {
        &m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups};
    for (int g = 0; g < 3; ++g) {
        progress.stage = stage_groups + g;
        progress.done = 0;
        const auto it = root.find(edge_keys[progress.stage]);
        if (it == root.end() || !it->is_array()) continue;
        for (const json& entry : *it) {
            Model::Edgegroup group;
            if (entry.is_array())
                for (const json& x : entry) group.edges.push_back(edges[read_index(x, edges.size(), "edge")]);
            if (group.edges.size() > 1) group_lists[g]->push_back(group);
            ++progress.done;
        }
    }

    progress.stage = stage_stitches;
    progress.done = 0;
    const auto it = root.find(edge_keys[stage_stitches]);
    if (it != root.end() && it->is_array()) {
        for (const json& entry : *it) {
            if (!entry.is_array() || entry.size() != 2) continue;
            Vert* ends[2];
            for (int u = 0; u < 2; ++u) {
                const json& x = entry[u];
                if (!x.is_number_unsigned() || x.get<uint64_t>() >= vert_count) {
                    note(r, "stitch vertex index exceeded the range.", true);
                    progress.line_open = true;
                }
                ends[u] = verts.vertex(read_index(x, vert_count, "stitch vertex"));
            }
            m.stitchlist.emplace_back(ends[0], ends[1]);
            ++progress.done;
        }
    }
    return EdgePart::done;
}

// Grounded flags by file index; anything but true or false is skipped.
void apply_grounded(const json& root, const MeshBuilder& verts) {
    const auto it = root.find("vertices_kst:grounded");
    if (it == root.end() || !it->is_array()) return;
    const size_t n = std::min(verts.vertex_count(), it->size());
    for (size_t i = 0; i < n; ++i)
        if ((*it)[i].is_boolean()) verts.vertex(i)->grounded = (*it)[i].get<bool>();
}

// Why a document cannot give a model, in the user's words; empty when it can.
// `arrays` holds the keys taken out of it already.
std::string missing_mesh(const json& root, const FoldArrays& arrays) {
    if (!root.is_object()) return std::string("The file holds a JSON ") + root.type_name() + ", not a FOLD object.";
    const bool edges = arrays.edges.have_ends || root.contains("edges_vertices");
    if (!arrays.have_coords && !root.contains("vertices_coords")) {
        if (root.contains("file_frames"))
            return "The file has no vertices (\"vertices_coords\") of its own; its frames (\"file_frames\") "
                   "are not read.";
        return "The file has no vertices (\"vertices_coords\").";
    }
    if (!arrays.have_faces && !root.contains("faces_vertices")) {
        if (edges)
            return "The file has no faces (\"faces_vertices\"): it holds only a line drawing of edges, "
                   "and a model is made of faces.";
        return "The file has no faces (\"faces_vertices\").";
    }
    return {};
}

// A document's "vertices_coords" into the flat list; false refuses. A
// coordinate that is no number throws the library's type error.
bool take_coords(const json& coords, std::vector<double>& out, LoadResult& r) {
    if (!coords.is_array()) {
        refuse(r, "\"vertices_coords\" must be an array of vertices.");
        return false;
    }
    if (coords.size() > fold_max_items) {
        refuse(r, "Too many vertices.");
        return false;
    }
    out.reserve(3 * coords.size());
    for (const json& c : coords) {
        if (!c.is_array()) {
            refuse(r, "A vertex must be an array of coordinates.");
            return false;
        }
        double p[3] = {0, 0, 0};
        const size_t n = std::min<size_t>(3, c.size());
        for (size_t j = 0; j < n; ++j) {
            if (!c[j].is_number()) throw_type_error(type_must_be("number", c[j]));
            p[j] = c[j].get<double>();
        }
        out.insert(out.end(), p, p + 3);
    }
    return true;
}

// A facet of `size` corners (0 for no list), counted into `total`; false refuses.
bool face_size_fits(size_t size, size_t& total, LoadResult& r) {
    if (size < 2) {
        refuse(r, "A face must have at least two vertices.");
        return false;
    }
    total += size;
    if (total > fold_max_items) {
        refuse(r, "Too many face corners.");
        return false;
    }
    return true;
}

bool corner_in_range(uint64_t k, size_t vertex_count, LoadResult& r) {
    if (k < vertex_count) return true;
    refuse(r, "Vertex index exceeded the range.");
    return false;
}

// Every facet into the builder, the file's checks on each before it is
// added; `corners_of(i, total, corners)` reads facet i (false: refused).
template <class CornersOf>
bool add_faces(MeshBuilder& builder, size_t count, CornersOf&& corners_of, LoadResult& r) {
    size_t total = 0;
    std::vector<size_t> corners;
    for (size_t i = 0; i < count; ++i) {
        corners.clear();
        if (!corners_of(i, total, corners)) return false;
        builder.add_face(corners);
        if (!builder.error().empty()) {
            refuse(r, builder.error());
            return false;
        }
    }
    return true;
}

// Whether the model of the file fits in the memory there is; refuses it,
// with its counts, before anything is built when not.
bool fits_in_memory(const json& root, const FoldArrays& arrays, LoadResult& r) {
    size_t vertices = arrays.vertex_count(), faces = arrays.face_count(), corners = arrays.corners.size();
    if (!arrays.have_coords) {
        const auto it = root.find("vertices_coords");
        vertices = it != root.end() && it->is_array() ? it->size() : 0;
    }
    if (!arrays.have_faces) {
        const auto it = root.find("faces_vertices");
        faces = corners = 0;
        if (it != root.end() && it->is_array()) {
            faces = it->size();
            for (const json& f : *it) corners += f.is_array() ? f.size() : 0;
        }
    }
    const std::string why = model_memory_refusal(vertices, faces, corners);
    if (why.empty()) return true;
    refuse(r, why);
    return false;
}

// Builds from `arrays` and, for what they lack, from the document. `spent`,
// when given, is the document itself, given up part by part as it is read
// (coordinates and faces once the mesh is built, the rest after the edge
// data): a large model need not share the memory with it. The flat lists are
// given up the same way.
bool read_body(Model& m, const json& root, FoldArrays& arrays, LoadResult& r, json* spent) {
    if (const std::string why = missing_mesh(root, arrays); !why.empty()) {
        refuse(r, why);
        return false;
    }
    if (!fits_in_memory(root, arrays, r)) return false;
    FoldEdgeLists lists = std::move(arrays.edges);
    take_fold_edge_lists(root, spent, lists);

    MeshBuilder builder(m);
    if (!arrays.have_coords && !take_coords(root.at("vertices_coords"), arrays.coords, r)) return false;
    for (size_t i = 0; i < arrays.vertex_count(); ++i) {
        const double* p = &arrays.coords[3 * i];
        builder.add_vertex({p[0], p[1], p[2]});
    }
    message("%zu vertices loaded\n", builder.vertex_count());
    // Each part of the file is given up once it is built: a large model
    // need not share the memory with the text that described it.
    std::vector<double>().swap(arrays.coords);
    if (spent) spent->erase("vertices_coords");

    const size_t vertex_count = builder.vertex_count();
    if (arrays.have_faces) {
        const bool added = add_faces(
            builder, arrays.face_count(),
            [&](size_t i, size_t& total, std::vector<size_t>& corners) {
                const size_t begin = arrays.face_starts[i], end = arrays.face_starts[i + 1];
                if (!face_size_fits(end - begin, total, r)) return false;
                for (size_t k = begin; k < end; ++k) {
                    if (!corner_in_range(arrays.corners[k], vertex_count, r)) return false;
                    corners.push_back(arrays.corners[k]);
                }
                return true;
            },
            r);
        if (!added) return false;
    } else {
        const json& faces = root.at("faces_vertices");
        if (faces.is_null()) {
            refuse(r, "\"faces_vertices\" is null.");
            return false;
        }
        if (!faces.is_array()) {
            refuse(r, "\"faces_vertices\" must be an array of faces.");
            return false;
        }
        json* const spent_faces = spent ? &spent->at("faces_vertices") : nullptr;
        const bool added = add_faces(
            builder, faces.size(),
            [&](size_t i, size_t& total, std::vector<size_t>& corners) {
                const json& f = faces[i];
                if (!face_size_fits(f.is_array() || f.is_object() ? f.size() : 0, total, r)) return false;
                // The file's own order of checks: each element is a number, then in range.
                for (size_t j = 0; j < f.size(); ++j) {
                    const json& x = f.at(j);  // an object face fails here with the library's error
                    if (!x.is_number_unsigned()) {
                        refuse(r, "Vertex index formatting error.");
                        return false;
                    }
                    if (!corner_in_range(x.get<uint64_t>(), vertex_count, r)) return false;
                    corners.push_back(static_cast<size_t>(x.get<uint64_t>()));
                }
                if (spent_faces) (*spent_faces)[i] = nullptr;
                return true;
            },
            r);
        if (!added) return false;
    }
    // The builder printed these already.
    r.notes.insert(r.notes.end(), builder.notes().begin(), builder.notes().end());
    message("%zu faces loaded\n", m.facelist.size());
    if (m.facelist.empty()) {
        refuse(r, "No face of the file encloses an area: there is no facet to build.");
        return false;
    }
    // The mesh is built: its part of the file is not read again.
    std::vector<uint32_t>().swap(arrays.corners);
    std::vector<size_t>().swap(arrays.face_starts);
    if (spent) spent->erase("faces_vertices");

    // Never hand over a mesh that fails its checks: the next edit or step on
    // it could read what is not there.
    if (!builder.repair()) {
        if (builder.error().empty())
            refuse(r, unsound_mesh);
        else
            refused_already(r, builder.error());
        return false;
    }
    note_winding_cuts(r, builder.winding_cuts().faces, builder.winding_cuts().sides);
    apply_grounded(root, builder);
    // Every side so far is the file's own; the reset's diagonals are not.
    for (Edge& e : m.edgelist) e.drawn = true;

    message("model verified. assigning edge properties.\n");
    EdgeProgress progress;
    EdgePart part = EdgePart::done;
    AfterReset after;
    try {
        part = apply_edge_data(m, root, lists, builder, progress, after, r);
    } catch (const json::exception& e) {
        note(r, "Edge data: " + plain_words(e));
        report_dropped(root, lists, progress, r);
    } catch (const std::out_of_range& e) {
        note(r, std::string("Out of Range error: ") + e.what());
        progress.line_open = false;
        report_dropped(root, lists, progress, r);
    }
    if (part == EdgePart::refused) return false;
    if (spent) *spent = json();  // root is not read after this
    lists = FoldEdgeLists{};
    // A border between two facets is a slit: open it, all of them before the
    // one refresh of the reset. The file names the vertices at its ends: an
    // end on another border stays one vertex, pinched.
    bool cut = false;
    for (Edge* e : after.slits)
        if (e->face && e->pair && e->pair->face) cut = open_edge_keeping_ends(m, e) || cut;
    if (cut) {
        mark_boundary(m);
        m.roots.clear();  // a chord splits a part; the reset counts them again
    }
    // The repair checked the mesh; only a cut or the reset's own splits and
    // flips can have changed it since.
    const bool edited = builder.reset() || cut;
    if (!(edited ? check_consistency(m) : check_perimeter_loops(m))) {
        refuse(r, unsound_mesh);
        return false;
    }
    for (const AfterReset::Rest& x : after.rest) {
        if (x.edge->vert != x.head) continue;
        x.edge->rest_length = x.length;
        if (x.edge->pair) x.edge->pair->rest_length = x.length;
    }
    return true;
}

// Builds the model from the document apart, with m's switches and edge
// parameters so that the derived data match, and moves it into m only when
// everything succeeded.
LoadResult read_into(Model& m, const json& root, FoldArrays& arrays, const std::string& unit, LoadResult r = {},
                     json* spent = nullptr) {
    auto scratch = make_scratch_model(m);
    scratch->unit = unit;
    bool ok = false;
    try {
        ok = read_body(*scratch, root, arrays, r, spent);
    } catch (const json::exception& e) {
        refuse(r, "The file could not be read: " + plain_words(e));
    } catch (const std::out_of_range& e) {
        refuse(r, std::string("Out of Range error: ") + e.what());
    } catch (const std::bad_alloc&) {
        refuse(r, "Not enough memory for this file.");
    } catch (const std::exception& e) {
        refuse(r, std::string("Load failed: ") + e.what());
    }
    if (!ok) {
        r.ok = false;
        r.notes.clear();
        r.edge_data_not_loaded.clear();
        return r;
    }
    move_built_model(m, *scratch);
    r.ok = true;
    return r;
}

// The unit, then the body; `arrays` and `spent` as for read_body.
LoadResult read_unit_and_body(Model& m, const json& root, FoldArrays& arrays, json* spent) {
    LoadResult r;
    // No unit is FOLD's own default; the model keeps none and writes none.
    std::string unit;
    if (root.is_object()) {
        const auto it = root.find("frame_unit");
        if (it != root.end() && it->is_string()) {
            unit = it->get<std::string>();
        } else if (it != root.end()) {
            note(r, std::string("The unit (\"frame_unit\") is ") + it->type_name() + ", not a text; it is left out.");
        }
    }
    return read_into(m, root, arrays, unit, std::move(r), spent);
}

std::atomic<uint64_t> scans_taken{0};

// The text is given up once parsed, and the document once its edge data are
// read, so that a large file's text, document and model are not all held at
// once. A plain text is scanned instead, its large arrays straight into flat
// lists; any other is parsed as one document. `owned`, when given, is the
// text itself, given up once read.
LoadResult load_text(Model& m, const std::string& text, std::string* owned, FoldTextReading how) {
    message("processing strings\n");
    if (how == FoldTextReading::scan_when_plain) {
        ScannedFold scanned;
        if (scan_fold_text(text, scanned)) {
            ++scans_taken;
            if (owned) std::string().swap(*owned);
            return read_unit_and_body(m, scanned.rest, scanned.arrays, &scanned.rest);
        }
    }
    LoadResult r;
    json root;
    std::string decoded;
    try {
        decoded = decode_text(owned ? std::move(*owned) : text);
        root = json::parse(decoded);
    } catch (const json::parse_error& e) {
        refuse(r, parse_error_words(e, decoded));
        message("parse failed\n");
        return r;
    } catch (const json::exception& e) {
        // Numbers beyond a double raise out_of_range, not parse_error.
        refuse(r, "The file is not valid JSON: " + plain_words(e));
        message("parse failed\n");
        return r;
    } catch (const std::exception& e) {
        refuse(r, std::string("Load failed: ") + e.what());
        return r;
    }
    std::string().swap(decoded);  // the document holds it all now
    if (root.is_null()) {
        refuse(r, "The file holds no FOLD data.");
        return r;
    }
    FoldArrays arrays;
    return read_unit_and_body(m, root, arrays, &root);
}

}  // namespace

LoadResult read_fold_unit(Model& m, const nlohmann::json& root) {
    FoldArrays arrays;
    return read_unit_and_body(m, root, arrays, nullptr);
}

LoadResult read_fold_body(Model& m, const nlohmann::json& root) {
    FoldArrays arrays;
    return read_into(m, root, arrays, m.unit);
}

LoadResult load_fold_text(Model& m, const std::string& bytes, FoldTextReading how) {
    return load_text(m, bytes, nullptr, how);
}

uint64_t fold_text_scans() { return scans_taken.load(); }

LoadResult load_fold(Model& m, const std::string& path) {
    LoadResult r;
    std::error_code ec;
    std::string bytes;
    // A folder opens on Linux but cannot be read: it is no file to open.
    const FileRead read =
        std::filesystem::is_directory(path, ec) ? FileRead::cannot_open : read_whole_file(path, bytes);
    if (read == FileRead::cannot_open) {
        refuse(r, "could not open file");
        return r;
    }
    if (read == FileRead::cannot_read) {
        refuse(r, "could not read file");
        return r;
    }
    return load_text(m, bytes, &bytes, FoldTextReading::scan_when_plain);
}

}  // namespace plm
