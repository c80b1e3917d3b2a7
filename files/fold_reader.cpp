// FOLD files: the JSON model format with the program's own "kst:" keys for
// supplementary creases, edge forces, custom targets and rest lengths, rigid
// edges, grounded vertices, edge groups and stitches.
//
// The mesh goes through the mesh builder into a scratch model, which is moved
// into the target only when the whole load succeeded.
#include "files/fold_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/constants.h"
#include "core/messages.h"
#include "model/boundary.h"
#include "model/consistency.h"
#include "model/mesh_builder.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/topology_edits.h"

namespace plm {

namespace {

using json = nlohmann::json;

// Far beyond any real pattern; keeps a hostile file from asking for more
// memory than the machine has.
constexpr size_t max_items = size_t(1) << 26;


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
const char* const edge_keys[] = {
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
constexpr int stage_stitches = 10;

struct EdgeProgress {
    int stage = 0;             // index into edge_keys
    size_t done = 0;           // entries of that key applied
    bool line_open = false;    // the last console text had no line break
};

// The assignment strings the edge part tells apart: a crease type, with a
// mark for "B".
constexpr unsigned char border_mark = 0x10;
unsigned char assignment_code(const std::string& value) {
    if (value == "M") return edge_mountain;
    if (value == "V") return edge_valley;
    if (value == "kst:SupplementM") return edge_supp_mountain;
    if (value == "kst:SupplementV") return edge_supp_valley;
    if (value == "F") return edge_flat;
    // "B", "U" and every other string: unassigned.
    return value == "B" ? edge_unassigned | border_mark : edge_unassigned;
}

// "edges_vertices" and "edges_assignment" taken out of the document before
// the mesh is built, each when every entry has the form the edge part reads
// (two unsigned indices; a string): a large file's edges then wait for the
// mesh in a few bytes each instead of a document node per number or string.
struct EdgeLists {
    bool have_ends = false;
    std::vector<std::array<uint64_t, 2>> ends;
    bool have_codes = false;
    std::vector<unsigned char> codes;  // assignment_code of each string

    // Whether the file has the key of an edge stage, taken or not.
    bool has(const json& root, int stage) const {
        return (stage == 0 && have_ends) || (stage == 1 && have_codes) || root.contains(edge_keys[stage]);
    }
};

// Takes the two lists out of `doc` where every entry fits.
EdgeLists take_edge_lists(json& doc) {
    EdgeLists lists;
    if (!doc.is_object()) return lists;
    auto it = doc.find("edges_vertices");
    if (it != doc.end() && it->is_array() && it->size() <= max_items &&
        std::all_of(it->begin(), it->end(), [](const json& x) {
            return x.is_array() && x.size() == 2 && x[0].is_number_unsigned() && x[1].is_number_unsigned();
        })) {
        lists.ends.reserve(it->size());
        for (const json& x : *it) lists.ends.push_back({x[0].get<uint64_t>(), x[1].get<uint64_t>()});
        lists.have_ends = true;
        doc.erase(it);
    }
    it = doc.find("edges_assignment");
    if (it != doc.end() && it->is_array() && it->size() <= max_items &&
        std::all_of(it->begin(), it->end(), [](const json& x) { return x.is_string(); })) {
        lists.codes.reserve(it->size());
        for (const json& x : *it) lists.codes.push_back(assignment_code(x.get_ref<const std::string&>()));
        lists.have_codes = true;
        doc.erase(it);
    }
    return lists;
}

// The console must say what the kept mesh lacks.
void report_dropped(const json& root, const EdgeLists& lists, EdgeProgress& progress, LoadResult& r) {
    if (!root.is_object()) return;
    std::string names;
    for (int k = progress.stage; k < static_cast<int>(std::size(edge_keys)); ++k) {
        if (!lists.has(root, k)) continue;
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
    const int type = e->boundary ? edge_unassigned : code & ~border_mark;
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
EdgePart apply_edge_data(Model& m, const json& root, const EdgeLists& lists, const MeshBuilder& verts,
                         EdgeProgress& progress, AfterReset& after, LoadResult& r) {
    progress = EdgeProgress{};
    const json* pairs = nullptr;
    if (!lists.have_ends) {
        pairs = &root.at("edges_vertices");
        if (!pairs->is_array()) throw_type_error(type_must_be("array", *pairs));
    }
    const size_t pair_count = pairs ? pairs->size() : lists.ends.size();

    const size_t vert_count = verts.vertex_count();
    std::vector<Edge*> edges;
    edges.reserve(std::min(pair_count, max_items));
    for (size_t i = 0; i < pair_count; ++i) {
        uint64_t a = 0, b = 0;
        if (pairs) {
            const json& entry = (*pairs)[i];
            if (!entry.is_array() || entry.size() != 2) {
                refuse(r, "edge must be defined by two endpoints.");
                return EdgePart::refused;
            }
            if (!entry[0].is_number_unsigned() || !entry[1].is_number_unsigned()) {
                refuse(r, "index is not a number");
                return EdgePart::refused;
            }
            a = entry[0].get<uint64_t>();
            b = entry[1].get<uint64_t>();
        } else {
            a = lists.ends[i][0];
            b = lists.ends[i][1];
        }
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

    // Per-edge values: a missing element or one of the wrong type is skipped.
    auto per_edge = [&](int stage, auto&& apply) {
        progress.stage = stage;
        progress.done = 0;
        const auto it = root.find(edge_keys[stage]);
        if (it == root.end() || !it->is_array()) return;
        const size_t n = std::min(edges.size(), it->size());
        for (size_t k = 0; k < n; ++k) apply(edges[k], (*it)[k]);
    };
    auto assign = [&](Edge* e, unsigned char code) {
        set_assignment(e, code);
        if ((code & border_mark) && e->face && e->pair && e->pair->face) after.slits.push_back(e);
    };
    if (lists.have_codes) {
        progress.stage = 1;
        progress.done = 0;
        const size_t n = std::min(edges.size(), lists.codes.size());
        for (size_t k = 0; k < n; ++k) assign(edges[k], lists.codes[k]);
    } else {
        per_edge(1, [&](Edge* e, const json& x) {
            if (x.is_string()) assign(e, assignment_code(x.get_ref<const std::string&>()));
        });
    }
    per_edge(2, [](Edge* e, const json& x) {
        if (!x.is_number_float()) return;  // integers are skipped
        e->fold_angle = x.get<double>() * pi / 180;
        if (e->pair) e->pair->fold_angle = e->fold_angle;
    });
    per_edge(3, [](Edge* e, const json& x) {
        if (!x.is_number_float() || e->length == 0) return;
        e->force_density = x.get<double>() / e->length;
        if (e->pair) e->pair->force_density = e->force_density;
    });
    // The program's own values; a value of the wrong type is skipped.
    per_edge(4, [](Edge* e, const json& x) {
        if (x.is_number() && std::isfinite(x.get<double>())) e->set_target_angle(x.get<double>() * pi / 180);
    });
    per_edge(5, [&](Edge* e, const json& x) {
        if (x.is_number() && std::isfinite(x.get<double>()) && x.get<double>() >= 0)
            after.rest.push_back({e, e->vert, x.get<double>()});
    });
    per_edge(6, [](Edge* e, const json& x) {
        if (!x.is_boolean()) return;
        e->rigid = x.get<bool>();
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
std::string missing_mesh(const json& root) {
    if (!root.is_object()) return std::string("The file holds a JSON ") + root.type_name() + ", not a FOLD object.";
    const bool edges = root.contains("edges_vertices");
    if (!root.contains("vertices_coords")) {
        if (root.contains("file_frames"))
            return "The file has no vertices (\"vertices_coords\") of its own; its frames (\"file_frames\") "
                   "are not read.";
        return "The file has no vertices (\"vertices_coords\").";
    }
    if (!root.contains("faces_vertices")) {
        if (edges)
            return "The file has no faces (\"faces_vertices\"): it holds only a line drawing of edges, "
                   "and a model is made of faces.";
        return "The file has no faces (\"faces_vertices\").";
    }
    return {};
}

// `spent`, when given, is the document itself, given up part by part as it
// is read (coordinates and faces once the mesh is built, the rest after the
// edge data): a large model need not share the memory with it.
bool read_body(Model& m, const json& root, LoadResult& r, json* spent) {
    if (const std::string why = missing_mesh(root); !why.empty()) {
        refuse(r, why);
        return false;
    }
    const EdgeLists lists = spent ? take_edge_lists(*spent) : EdgeLists{};
    const json& coords = root.at("vertices_coords");
    const json& faces = root.at("faces_vertices");
    if (!coords.is_array()) {
        refuse(r, "\"vertices_coords\" must be an array of vertices.");
        return false;
    }
    if (coords.size() > max_items) {
        refuse(r, "Too many vertices.");
        return false;
    }

    MeshBuilder builder(m);
    for (const json& c : coords) {
        if (!c.is_array()) {
            refuse(r, "A vertex must be an array of coordinates.");
            return false;
        }
        vector3dT<double> p{0, 0, 0};
        const size_t n = std::min<size_t>(3, c.size());
        for (size_t j = 0; j < n; ++j) {
            if (!c[j].is_number()) throw_type_error(type_must_be("number", c[j]));
            p[static_cast<int>(j)] = c[j].get<double>();
        }
        builder.add_vertex(p);
    }
    message("%zu vertices loaded\n", builder.vertex_count());
    // Each part of the document is given up once it is built: a large model
    // need not share the memory with the text that described it.
    if (spent) spent->erase("vertices_coords");

    if (faces.is_null()) {
        refuse(r, "\"faces_vertices\" is null.");
        return false;
    }
    if (!faces.is_array()) {
        refuse(r, "\"faces_vertices\" must be an array of faces.");
        return false;
    }
    size_t corners_total = 0;
    std::vector<size_t> corners;
    json* const spent_faces = spent ? &spent->at("faces_vertices") : nullptr;
    for (size_t i = 0; i < faces.size(); ++i) {
        const json& f = faces[i];
        if (!(f.is_array() || f.is_object()) || f.size() < 2) {
            refuse(r, "A face must have at least two vertices.");
            return false;
        }
        corners_total += f.size();
        if (corners_total > max_items) {
            refuse(r, "Too many face corners.");
            return false;
        }
        corners.clear();
        // The file's own order of checks: each element is a number, then in range.
        for (size_t j = 0; j < f.size(); ++j) {
            const json& x = f.at(j);  // an object face fails here with the library's error
            if (!x.is_number_unsigned()) {
                refuse(r, "Vertex index formatting error.");
                return false;
            }
            const uint64_t k = x.get<uint64_t>();
            if (k >= builder.vertex_count()) {
                refuse(r, "Vertex index exceeded the range.");
                return false;
            }
            corners.push_back(static_cast<size_t>(k));
        }
        builder.add_face(corners);
        if (!builder.error().empty()) {
            refuse(r, builder.error());
            return false;
        }
        if (spent_faces) (*spent_faces)[i] = nullptr;
    }
    // The builder printed these already.
    r.notes.insert(r.notes.end(), builder.notes().begin(), builder.notes().end());
    message("%zu faces loaded\n", m.facelist.size());
    if (spent) {
        // The mesh is built: its part of the document is not read again.
        spent->erase("faces_vertices");
    }

    // Never hand over a mesh that fails its checks: the next edit or step on
    // it could read what is not there.
    if (!builder.repair()) {
        refuse(r, unsound_mesh);
        return false;
    }
    apply_grounded(root, builder);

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
    // A border between two facets is a slit: open it as the cut that made it,
    // all of them before the one refresh of the reset.
    bool cut = false;
    for (Edge* e : after.slits)
        if (e->face && e->pair && e->pair->face) cut = cut_edge_links(m, e) || cut;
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
LoadResult read_into(Model& m, const json& root, const std::string& unit, LoadResult r = {},
                     json* spent = nullptr) {
    auto scratch = make_scratch_model(m);
    scratch->unit = unit;
    bool ok = false;
    try {
        ok = read_body(*scratch, root, r, spent);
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

// The unit, then the body; `spent` as for read_body.
LoadResult read_unit_and_body(Model& m, const json& root, json* spent) {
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
    return read_into(m, root, unit, std::move(r), spent);
}

// The text is given up once parsed, and the document once its edge data are
// read, so that a large file's text, document and model are not all held at once.
LoadResult load_text(Model& m, std::string bytes) {
    message("processing strings\n");
    LoadResult r;
    json root;
    try {
        root = json::parse(decode_text(std::move(bytes)));
    } catch (const json::exception& e) {
        // Numbers beyond a double raise out_of_range, not parse_error.
        refuse(r, "The file is not valid JSON: " + plain_words(e));
        refuse(r, "parse failed");
        return r;
    } catch (const std::exception& e) {
        refuse(r, std::string("Load failed: ") + e.what());
        return r;
    }
    if (root.is_null()) {
        refuse(r, "The file holds no FOLD data.");
        return r;
    }
    return read_unit_and_body(m, root, &root);
}

}  // namespace

LoadResult read_fold_unit(Model& m, const nlohmann::json& root) { return read_unit_and_body(m, root, nullptr); }

LoadResult read_fold_body(Model& m, const nlohmann::json& root) {
    return read_into(m, root, m.unit);
}

LoadResult load_fold_text(Model& m, const std::string& bytes) { return load_text(m, bytes); }

LoadResult load_fold(Model& m, const std::string& path) {
    LoadResult r;
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        refuse(r, "could not open file");
        return r;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        refuse(r, "could not read file");
        return r;
    }
    return load_text(m, std::move(bytes));
}

}  // namespace plm
