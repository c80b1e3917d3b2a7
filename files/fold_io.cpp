// FOLD files: the JSON model format with the program's own "kst:" keys for
// supplementary creases, edge forces, edge groups and stitches.
//
// The reader builds the model in a scratch model and moves it into the target
// only when the whole load succeeded, so a refused file leaves nothing behind.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/constants.h"
#include "core/messages.h"
#include "files/fold_io.h"
#include "files/json_text.h"
#include "model/geometry.h"
#include "model/import_repair.h"
#include "model/model.h"
#include "model/numbering.h"

namespace plm {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;


// Far beyond any real pattern; keeps a hostile file from asking for more
// memory than the machine has.
constexpr size_t max_items = size_t(1) << 26;

// The text goes through "%s" because it may quote the file or a library error, and a percent sign
// in it must not be read as a format.
void print_line(const std::string& text) { message("%s\n", text.c_str()); }

// ---------------------------------------------------------------- reading

// The file's bytes as UTF-8: a UTF-8 signature is dropped, UTF-16 with a
// signature is converted (broken surrogates become U+FFFD).
std::string decode_text(const std::string& bytes) {
    // Input shorter than the signature does not match, so an empty or one-byte file falls through
    // and is returned unchanged.
    auto starts = [&](std::initializer_list<unsigned char> sig) {
        if (bytes.size() < sig.size()) return false;
        size_t k = 0;
        for (unsigned char c : sig)
            if (static_cast<unsigned char>(bytes[k++]) != c) return false;
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF})) return bytes.substr(3);
    const bool le = starts({0xFF, 0xFE});
    const bool be = starts({0xFE, 0xFF});
    if (!le && !be) return bytes;

    // Reads two bytes as one UTF-16 unit in the order the signature gave. The caller must make
    // sure that k + 1 is still inside the bytes.
    auto unit = [&](size_t k) -> uint32_t {
        const uint32_t a = static_cast<unsigned char>(bytes[k]);
        const uint32_t b = static_cast<unsigned char>(bytes[k + 1]);
        return le ? (a | (b << 8)) : ((a << 8) | b);
    };
    // Appends one code point as one to four UTF-8 bytes. U+20AC takes the three-byte branch: 0xE0
    // | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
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
    // Starts behind the two signature bytes. The condition asks for a whole unit, so a single byte
    // left over at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size();) {
        uint32_t c = unit(i);
        i += 2;
        if (c >= 0xD800 && c < 0xDC00) {
            // A high surrogate at the very end gets 0 as its partner, which is no low surrogate,
            // and so becomes U+FFFD. A following unit that does not fit is not consumed here; the
            // next round decodes it by itself.
            const uint32_t d = i + 1 < bytes.size() ? unit(i) : 0;
            if (d >= 0xDC00 && d < 0xE000) {
                // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
                // = 0x1F600.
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
    // 302 is the number the JSON library gives to its own type errors, so the printed line has the
    // same prefix.
    throw json::type_error::create(302, what, nullptr);
}

std::string type_must_be(const char* wanted, const json& x) {
    return std::string("type must be ") + wanted + ", but is " + x.type_name();
}

// An index into a list of `count`. Only non-negative numbers below `count`
// are converted (a fraction is cut off); anything else is a range error, or a
// type error when it is no number at all.
size_t read_index(const json& x, size_t count, const char* what) {
    // Tested before the signed case further down, since is_number_integer() is true for unsigned
    // numbers as well.
    if (x.is_number_unsigned()) {
        const uint64_t k = x.get<uint64_t>();
        if (k < count) return static_cast<size_t>(k);
        throw std::out_of_range(std::string(what) + " index " + std::to_string(k) + " >= " +
                                std::to_string(count));
    }
    if (x.is_number_float()) {
        const double d = x.get<double>();
        // The range is checked on the double, because converting one that does not fit size_t is
        // undefined. With a count of 5, 3.7 becomes 3, while 5.0 and -0.5 are range errors.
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
    "kst:constraints_equalTension",
    "kst:constraints_equalLength",
    "kst:constraints_equalFoldAngle",
    "kst:constraints_stitch",
};
// Positions in edge_keys: the three group keys start at 4 and the stitches are at 7. These
// numbers, and the stages 1 to 3 passed to per_edge, must move along when a key is added or
// reordered.
constexpr int stage_groups = 4;
constexpr int stage_stitches = 7;

// Tells the error handling how far apply_edge_data came. It is updated as the work goes on,
// because an exception leaves no return value to carry that.
struct EdgeProgress {
    int stage = 0;             // index into edge_keys
    // Raised for groups and stitches alone; for the other keys it stays 0, so they are never
    // reported as "(partly)".
    size_t done = 0;           // entries of that key applied
    bool line_open = false;    // the last console text had no line break
};

// The console must say what the kept mesh lacks.
void report_dropped(const json& root, EdgeProgress& progress) {
    if (!root.is_object()) return;
    std::string names;
    // Starts at the key where the work stopped and names those after it that the document has.
    // Stopping at the second group of equalLength, for example, means stage 5 with done 1: that
    // key is listed as partly loaded, followed by the equalFoldAngle and stitch keys where
    // present.
    for (int k = progress.stage; k < static_cast<int>(std::size(edge_keys)); ++k) {
        if (!root.contains(edge_keys[k])) continue;
        if (!names.empty()) names += ", ";
        names += edge_keys[k];
        if (k == progress.stage && progress.done > 0) names += " (partly)";
    }
    if (names.empty()) return;
    if (progress.line_open) message("\n");
    progress.line_open = false;
    message("edge data not loaded: %s\n", names.c_str());
}

// Sets the crease type and the target angle that goes with it: -pi for both mountain kinds, pi for
// both valley kinds, 0 for flat and unassigned.
void set_assignment(Edge* e, const std::string& value) {
    int type = edge_unassigned;
    double target = 0;
    if (value == "M") {
        type = edge_mountain;
        target = -pi;
    } else if (value == "V") {
        type = edge_valley;
        target = pi;
    } else if (value == "kst:SupplementM") {
        type = edge_supp_mountain;
        target = -pi;
    } else if (value == "kst:SupplementV") {
        type = edge_supp_valley;
        target = pi;
    } else if (value == "F") {
        type = edge_flat;
    }
    // "B", "U" and every other string: unassigned. Border flags come only
    // from the repair.
    e->type = type;
    // Both halves must agree on the type, since the writer may pick either half of an edge and
    // tests for flat edges on whichever half it holds.
    if (e->pair) e->pair->type = type;
    e->set_target_angle(target);
}

// How the edge part ended without an exception. After "stopped" the mesh is kept and the loss has
// already been reported; "refused" makes the whole load fail.
enum class EdgePart { done, stopped, refused };

// Crease data, groups and stitches on the repaired mesh. `verts` are the
// vertices in file order. Library and range errors propagate to the caller,
// which keeps the mesh.
EdgePart apply_edge_data(Model& m, const json& root, const std::vector<Vert*>& verts,
                         EdgeProgress& progress) {
    progress = EdgeProgress{};
    // A document without this key raises the library's error here, at stage 0, so the mesh is kept
    // and the edge keys that are present are reported as not loaded.
    const json& pairs = root.at("edges_vertices");
    if (!pairs.is_array()) throw_type_error(type_must_be("array", pairs));

    // Entry i is the half-edge found for edge i of the file. The later lists and the groups use
    // the same numbering, so a bad pair cannot simply be skipped: it would shift all edges after
    // it.
    std::vector<Edge*> edges;
    edges.reserve(std::min(pairs.size(), max_items));
    for (size_t i = 0; i < pairs.size(); ++i) {
        const json& entry = pairs[i];
        if (!entry.is_array() || entry.size() != 2) {
            print_line("edge must be defined by two endpoints.");
            return EdgePart::refused;
        }
        // Negative numbers and fractions fail this test as well. A malformed entry refuses the
        // file, whereas a well-formed index that is too large only ends the edge part.
        if (!entry[0].is_number_unsigned() || !entry[1].is_number_unsigned()) {
            message("index is not a number\n");
            return EdgePart::refused;
        }
        const uint64_t a = entry[0].get<uint64_t>();
        const uint64_t b = entry[1].get<uint64_t>();
        // Must come before the vertices are looked up by a and b. The comparison is done on the
        // 64-bit values, so a huge index is not cut down into range first.
        if (a >= verts.size() || b >= verts.size()) {
            message("edges vertices indices exceeded the range\n");
            message("edge%zd between %zu and %zu", static_cast<ptrdiff_t>(i),
                        static_cast<size_t>(a), static_cast<size_t>(b));
            // The text above has no line break; the handler's "Out of Range error" line is printed
            // right behind it and ends it.
            progress.line_open = true;
            throw std::out_of_range("vertex index " + std::to_string(std::max(a, b)) + " >= " +
                                    std::to_string(verts.size()));
        }
        Edge* found = nullptr;
        // Looks through the half-edges stored at vertex a for one whose head is b. The list may
        // hold null slots, which are passed over.
        for (Edge* o : verts[a]->edge)
            if (o && o->vert == verts[b]) found = o;  // the last one counts
        if (!found) {
            print_line("could not find the edge with given vertex indices");
            message("edge%zd between %zd and %zd", static_cast<ptrdiff_t>(i),
                        static_cast<ptrdiff_t>(a), static_cast<ptrdiff_t>(b));
            progress.line_open = true;
            // This way out returns instead of throwing, so the handlers in read_body do not run
            // and the report has to be made here.
            report_dropped(root, progress);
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
    per_edge(1, [](Edge* e, const json& x) {
        if (x.is_string()) set_assignment(e, x.get_ref<const std::string&>());
    });
    per_edge(2, [](Edge* e, const json& x) {
        if (!x.is_number_float()) return;  // integers are skipped
        // Degrees in the file, radians in the model: -180.0 becomes -pi, stored on both halves.
        e->fold_angle = x.get<double>() * pi / 180;
        if (e->pair) e->pair->fold_angle = e->fold_angle;
    });
    per_edge(3, [](Edge* e, const json& x) {
        // The file holds the force, the model the force per length, so an edge of length 0 is left
        // out to avoid dividing by zero. A force of 6.0 on an edge of length 3 is stored as 2.0;
        // write_edges multiplies it back.
        if (!x.is_number_float() || e->length == 0) return;
        e->force_density = x.get<double>() / e->length;
        if (e->pair) e->pair->force_density = e->force_density;
    });

    // In the order of the three group keys in edge_keys, since the same g selects both the list
    // and the key.
    std::list<Model::Edgegroup>* const group_lists[] = {
        &m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups};
    for (int g = 0; g < 3; ++g) {
        progress.stage = stage_groups + g;
        progress.done = 0;
        const auto it = root.find(edge_keys[progress.stage]);
        if (it == root.end() || !it->is_array()) continue;
        for (const json& entry : *it) {
            // The group is collected apart and added when complete. An index out of range throws
            // in the middle, so the unfinished group is lost while those before it stay in the
            // model.
            Model::Edgegroup group;
            if (entry.is_array())
                for (const json& x : entry) group.edges.push_back(edges[read_index(x, edges.size(), "edge")]);
            // A group of fewer than two edges ties nothing together. It is dropped, as is an entry
            // that is no array, yet both count as done.
            if (group.edges.size() > 1) group_lists[g]->push_back(group);
            ++progress.done;
        }
    }

    progress.stage = stage_stitches;
    progress.done = 0;
    const auto it = root.find(edge_keys[stage_stitches]);
    if (it != root.end() && it->is_array()) {
        for (const json& entry : *it) {
            // An entry of the wrong shape is passed over and not counted, unlike a bad index
            // inside a pair, which can end the edge part.
            if (!entry.is_array() || entry.size() != 2) continue;
            Vert* ends[2];
            for (int u = 0; u < 2; ++u) {
                const json& x = entry[u];
                if (!x.is_number_unsigned() || x.get<uint64_t>() >= verts.size()) {
                    message("stitch vertex index exceeded the range.");
                    progress.line_open = true;
                }
                // When read_index throws, its text completes the line left open above. The stitch
                // is added only after both ends are resolved, so there is never a half-made one.
                ends[u] = verts[read_index(x, verts.size(), "stitch vertex")];
            }
            m.stitchlist.emplace_back(ends[0], ends[1]);
            ++progress.done;
        }
    }
    return EdgePart::done;
}

// Fills m in steps that depend on each other: vertices, facets with their half-edges, the repair,
// then the edge data. It returns false or throws with m partly built, so it must be given a model
// that can be thrown away, as read_into does.
bool read_body(Model& m, const json& root) {
    // Missing keys and a root that is no object raise the library's errors.
    const json& coords = root.at("vertices_coords");
    const json& faces = root.at("faces_vertices");
    if (!coords.is_array()) {
        print_line("\"vertices_coords\" must be an array of vertices.");
        return false;
    }
    // The limit, 67108864 vertices, is tested before memory is reserved for them.
    if (coords.size() > max_items) {
        print_line("Too many vertices.");
        return false;
    }

    std::vector<Vert*> verts;
    verts.reserve(coords.size());
    for (const json& c : coords) {
        if (!c.is_array()) {
            print_line("A vertex must be an array of coordinates.");
            return false;
        }
        // Missing coordinates stay 0 and those after the third are ignored: [1, 2] becomes (1, 2,
        // 0).
        vector3dT<double> p{0, 0, 0};
        const size_t n = std::min<size_t>(3, c.size());
        for (size_t j = 0; j < n; ++j) {
            if (!c[j].is_number()) throw_type_error(type_must_be("number", c[j]));
            p[static_cast<int>(j)] = c[j].get<double>();
        }
        Vert& v = m.vertlist.emplace_back(p, vector3dT<double>{0, 0, 0});
        v.edge.reserve(32);
        // Addresses of list elements are kept here and in the half-edge links while the lists
        // grow, so the model's containers must not move their elements.
        verts.push_back(&v);
    }
    message("%zu vertices loaded\n", verts.size());

    if (faces.is_null()) {
        print_line("\"faces_vertices\" is null.");
        return false;
    }
    if (!faces.is_array()) {
        print_line("\"faces_vertices\" must be an array of faces.");
        return false;
    }
    // Counts corners over all faces, not per face. One half-edge is made for each corner, so this
    // also bounds the edge list, and the test comes before they are created.
    size_t corners_total = 0;
    std::vector<Vert*> corners;
    std::vector<Edge*> loop;
    for (const json& f : faces) {
        Face& face = m.facelist.emplace_back();
        if (!(f.is_array() || f.is_object()) || f.size() < 2) {
            print_line("A face must have at least two vertices.");
            return false;
        }
        corners_total += f.size();
        if (corners_total > max_items) {
            print_line("Too many face corners.");
            return false;
        }
        // All corners of a face are checked before its first half-edge is made, so no half-edge
        // points to a vertex that does not exist.
        corners.clear();
        for (size_t j = 0; j < f.size(); ++j) {
            const json& x = f.at(j);  // an object face fails here with the library's error
            if (!x.is_number_unsigned()) {
                print_line("Vertex index formatting error.");
                return false;
            }
            const uint64_t k = x.get<uint64_t>();
            if (k >= verts.size()) {
                print_line("Vertex index exceeded the range.");
                return false;
            }
            corners.push_back(verts[k]);
        }
        // Half-edge j runs from corner j to corner j + 1.
        const size_t n = corners.size();
        loop.clear();
        // All half-edges of the face are created first, because the linking below needs the
        // address of the following one.
        for (size_t j = 0; j < n; ++j) loop.push_back(&m.edgelist.emplace_back());
        // Closes the ring with the index modulo n: in a triangle, half-edge 2 runs from corner 2
        // to corner 0 and its next is half-edge 0. The vert of a half-edge is its head, while a
        // vertex collects the half-edges that leave it. No twin is linked here.
        for (size_t j = 0; j < n; ++j) {
            Edge* h = loop[j];
            Edge* after = loop[(j + 1) % n];
            h->face = &face;
            h->vert = corners[(j + 1) % n];
            h->next = after;
            after->prev = h;
            corners[j]->edge.push_back(h);
        }
        // The face starts at the half-edge from its first corner to its second; append_loop in the
        // writer counts on this to give back the same corner order.
        face.edge = loop.front();
    }
    message("%zu faces loaded\n", m.facelist.size());

    // A failed check gives a warning and the load goes on; it does not refuse the file. The edge
    // data comes after the repair because its pairs are looked up on the repaired mesh.
    if (!run_import_repair(m))
        print_line("The repaired mesh fails its consistency checks; it will not be solved.");

    message("model verified. assigning edge properties.\n");
    EdgeProgress progress;
    EdgePart part = EdgePart::done;
    // Library and range errors from the edge part end here and cost only edge data. The library's
    // own out_of_range derives from json::exception and not from std::out_of_range, so the two
    // handlers do not overlap. Other exceptions, such as running out of memory, go on to read_into
    // and refuse the load.
    try {
        part = apply_edge_data(m, root, verts, progress);
    } catch (const json::exception& e) {
        print_line(e.what());
        report_dropped(root, progress);
    } catch (const std::out_of_range& e) {
        message("Out of Range error: %s\n", e.what());
        // The line printed above ended with a line break, so text left open by apply_edge_data is
        // finished and the report must not add another.
        progress.line_open = false;
        report_dropped(root, progress);
    }
    if (part == EdgePart::refused) return false;
    // Also reached when the edge part stopped early, since the kept mesh needs the same finishing
    // as a complete one.
    reset_after_load(m);
    return true;
}

// Moves a model the reader built into `dst`. Meant for an empty `dst`; a
// non-empty one gets the loaded mesh appended.
void adopt(Model& dst, Model& src) {
    // Has to be asked before the merge, after which dst holds the loaded mesh too.
    const bool was_empty = dst.vertlist.empty() && dst.refvertlist.empty() &&
                           dst.edgelist.empty() && dst.facelist.empty();
    dst.merge(src, true);
    assign_ids(dst);
    if (!was_empty) update_bounding_boxes(dst);
}

// Builds the model from the document apart, with m's switches and edge
// parameters so that the derived data match, and moves it into m only when
// everything succeeded.
bool read_into(Model& m, const json& root, const std::string& unit) {
    // Owned here, so a half-built model is freed on each way out. The settings below are copied
    // before read_body runs, because the repair and the edge data work on the scratch model and
    // not on m.
    auto scratch = std::make_unique<Model>();
    scratch->option = m.option;
    scratch->force_density_ratio = m.force_density_ratio;
    scratch->triangulation_flexibility = m.triangulation_flexibility;
    scratch->valley_limit = m.valley_limit;
    scratch->mountain_limit = m.mountain_limit;
    scratch->thin_limit = m.thin_limit;
    scratch->unit = unit;
    bool ok = false;
    // Errors derived from std::exception become a console line and a false result. The general
    // handler stands last, as it would otherwise catch the particular ones before they could print
    // their own words.
    try {
        ok = read_body(*scratch, root);
    } catch (const json::exception& e) {
        print_line(e.what());
    } catch (const std::out_of_range& e) {
        message("Out of Range error: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        print_line("Not enough memory for this file.");
    } catch (const std::exception& e) {
        print_line(std::string("Load failed: ") + e.what());
    }
    if (!ok) return false;
    // The first change to m; up to here only the scratch model was written to.
    adopt(m, *scratch);
    return true;
}

// The unit is optional: a missing or unusable "frame_unit" leaves "mm" and the load goes on. A
// root that is no object also passes through here, but is then refused when read_body asks for its
// keys.
bool read_unit(Model& m, const json& root) {
    std::string unit = "mm";
    try {
        unit = root.at("frame_unit").get<std::string>();
    } catch (const json::out_of_range& e) {
        print_line(e.what());
        message("Unit not specified. Assuming it is mm.\n");
    } catch (const json::exception& e) {
        print_line(e.what());
        message("Unit not specified correctly. Assume it is mm.\n");
    }
    return read_into(m, root, unit);
}

// ---------------------------------------------------------------- writing

const char* assignment_of(const Edge& e) {
    // A border on either half wins over the crease type. Reading "B" gives an unassigned edge, so
    // the type of a border edge does not survive a save and a load.
    if (e.boundary || (e.pair && e.pair->boundary)) return "B";
    switch (e.type) {
        case edge_mountain: return "M";
        case edge_valley: return "V";
        case edge_supp_mountain: return "kst:SupplementM";
        case edge_supp_valley: return "kst:SupplementV";
        case edge_flat: return "F";
        default: return "U";
    }
}

// The closed loop of e along next, or empty when it is broken.
std::vector<const Edge*> closed_loop(const Edge* e, size_t limit) {
    // The limit stops a chain that runs into a ring not containing e, which would otherwise be
    // followed for ever. The writer passes the number of half-edges, which no real loop can
    // exceed. A null e gives an empty result.
    std::vector<const Edge*> loop;
    for (const Edge* c = e; c != nullptr && loop.size() <= limit; c = c->next) {
        loop.push_back(c);
        if (c->next == e) return loop;
    }
    return {};
}

// Turns a model into a FOLD document. Each step of build() leaves behind the index tables the
// later ones look things up in, so the steps cannot be reordered. The tables are not cleared, so
// one object makes one document; the model is held by reference and must outlive it.
class FoldWriter {
public:
    FoldWriter(const Model& m, bool write_tri)
        : m_(m), write_tri_(write_tri), limit_(m.edgelist.size()) {}

    ojson build() {
        // The ordered document keeps its keys in the order they are added, so the order of the
        // statements below is the order in the file.
        ojson doc = ojson::object();
        doc["file_spec"] = 1;
        doc["file_creator"] = "kestrane";
        doc["file_classes"] = ojson::array({"singleModel"});
        doc["frame_classes"] = ojson::array({"foldedForm"});
        doc["frame_unit"] = m_.unit;

        ojson coords = ojson::array();
        // One numbering runs through both lists: with four vertices and two reference vertices,
        // the latter become 4 and 5. The size is taken before the insertion, so it equals the
        // position in "vertices_coords".
        for (const auto* list : {&m_.vertlist, &m_.refvertlist}) {
            for (const Vert& v : *list) {
                vert_index_.emplace(&v, vert_index_.size());
                coords.push_back(ojson::array({v.pos.x, v.pos.y, v.pos.z}));
            }
        }
        if (!coords.empty()) doc["vertices_coords"] = std::move(coords);

        // Comes before write_edges, which needs to know which regions were written as separate
        // facets in order to choose the flat edges.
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
    // Empty for a null pointer and for a vertex in neither list, so callers can pass a tail they
    // may not have found.
    std::optional<uint64_t> index_of(const Vert* v) const {
        const auto it = vert_index_.find(v);
        if (it == vert_index_.end()) return std::nullopt;
        return it->second;
    }

    // Starts at the tail of the loop's first half-edge, so that a reader
    // (whose face edge runs from the first entry to the second) rebuilds the
    // same face edge and loop order: a file read and written again is the same.
    bool append_loop(ojson& faces, const std::vector<const Edge*>& loop) const {
        if (loop.size() < 2) return false;
        ojson face = ojson::array();
        for (size_t k = 0; k < loop.size(); ++k) {
            // The corner wanted is the tail of half-edge k, which is the head of the one before
            // it: in a loop of three, k = 0 reads loop[2].
            const auto i = index_of(loop[(k + loop.size() - 1) % loop.size()]->vert);
            // The face is still local at this point, so giving up leaves the list of faces as it
            // was.
            if (!i) return false;
            face.push_back(*i);
        }
        faces.push_back(std::move(face));
        return true;
    }

    // The result of append_loop is not needed here: a facet with a broken loop, or with a vertex
    // that has no index, is left out and the others are written.
    ojson all_facets() {
        ojson faces = ojson::array();
        for (const Face& f : m_.facelist) append_loop(faces, closed_loop(f.edge, limit_));
        return faces;
    }

    static bool internal(const Edge* e) {
        // Facets on both sides are required, so a flat edge on the border counts as a side of the
        // outline.
        return e->type == edge_flat && e->face && e->pair && e->pair->face;
    }

    // Regions of facets joined across flat edges, each written once as its
    // outline. A region with no outline or several (a hole), or whose outline
    // passes a vertex twice, has no single polygon: its facets are written as
    // they are, with the flat edges between them.
    ojson merged_facets() {
        std::vector<std::vector<const Face*>> regions;
        // Spreads from each facet not yet in a region across its internal edges. A facet is
        // entered in region_of_ when it is queued, not when it is taken out, so it cannot be
        // queued twice by two neighbours.
        for (const Face& f : m_.facelist) {
            if (region_of_.count(&f)) continue;
            const size_t r = regions.size();
            regions.emplace_back();
            std::queue<const Face*> todo;
            region_of_.emplace(&f, r);
            todo.push(&f);
            while (!todo.empty()) {
                const Face* g = todo.front();
                todo.pop();
                regions[r].push_back(g);
                for (const Edge* h : closed_loop(g->edge, limit_)) {
                    if (internal(h) && region_of_.emplace(h->pair->face, r).second)
                        todo.push(h->pair->face);
                }
            }
        }

        ojson faces = ojson::array();
        // Sized for all regions before the loop, since in_triangle_region reads the entry of
        // whichever region a facet belongs to.
        as_triangles_.assign(regions.size(), false);
        for (size_t r = 0; r < regions.size(); ++r) {
            const auto outlines = outline_loops(regions[r]);
            // append_loop stands last because it is the test that also writes. Two triangles
            // sharing a flat diagonal have one outline of four sides and come out as a single
            // face; if one of the tests fails, the region falls through to its facets.
            if (outlines && outlines->size() == 1 && simple((*outlines)[0]) &&
                append_loop(faces, (*outlines)[0]))
                continue;
            as_triangles_[r] = true;
            for (const Face* g : regions[r]) append_loop(faces, closed_loop(g->edge, limit_));
        }
        return faces;
    }

    // Collects the closed outlines of a region, or nothing at all when a loop is broken or an
    // outline does not close. Sides already walked are remembered across outlines, so each one is
    // found once: a ring-shaped region gives two.
    std::optional<std::vector<std::vector<const Edge*>>> outline_loops(
        const std::vector<const Face*>& region) const {
        std::vector<std::vector<const Edge*>> loops;
        std::unordered_set<const Edge*> seen;
        for (const Face* g : region) {
            const auto sides = closed_loop(g->edge, limit_);
            if (sides.empty()) return std::nullopt;
            for (const Edge* start : sides) {
                if (internal(start) || seen.count(start)) continue;
                std::vector<const Edge*> loop;
                const Edge* c = start;
                bool closed = false;
                // Meeting a side walked before without having come back to the start ends the walk
                // unclosed, and the region is then not merged.
                while (loop.size() <= limit_ && seen.insert(c).second) {
                    loop.push_back(c);
                    // Across flat edges to the next outline side.
                    const Edge* n = c->next;
                    // Turns around the head of c, crossing one flat edge per step. For triangles
                    // ABC and ACD with a flat diagonal, the next of BC is CA; its twin AC lies in
                    // the other triangle and leads on to CD. The count ends the turning where only
                    // flat edges meet.
                    for (size_t turns = 0; n && internal(n) && turns <= limit_; ++turns)
                        n = n->pair->next;
                    if (!n || internal(n)) break;
                    if (n == start) {
                        closed = true;
                        break;
                    }
                    c = n;
                }
                if (!closed) return std::nullopt;
                loops.push_back(std::move(loop));
            }
        }
        return loops;
    }

    // A vertex that is the head of two sides means the outline touches itself there. Two sides
    // enclose no area, so at least three are asked for.
    static bool simple(const std::vector<const Edge*>& loop) {
        std::unordered_set<const Vert*> heads;
        for (const Edge* e : loop)
            if (!heads.insert(e->vert).second) return false;
        return loop.size() >= 3;
    }

    // False for a null facet, and for all facets when they are written unmerged, because
    // region_of_ is then empty.
    bool in_triangle_region(const Face* f) const {
        if (!f) return false;
        const auto it = region_of_.find(f);
        return it != region_of_.end() && as_triangles_[it->second];
    }

    // One half per edge: the one whose head comes first in the file, as the
    // numbering's primary half does when the ids are current.
    bool written_half(const Edge* e) const {
        // A half-edge without a twin is its edge's only representative, so it is written whichever
        // way it runs.
        if (!e->pair) return true;
        const auto h = index_of(e->vert), t = index_of(e->pair->vert);
        if (!h || !t) return false;
        // An edge between vertices 2 and 5 is written by the half whose head is 2, and so appears
        // as [5, 2].
        if (*h != *t) return *h < *t;
        // Reached when head and tail have the same index; the address then decides, so that just
        // one of the two halves is chosen.
        return e < e->pair;
    }

    // Half-edges in the order a reader of this file creates them: facet sides
    // facet by facet, then the border halves in the order of their twins.
    std::vector<const Edge*> edge_order() const {
        std::vector<const Edge*> order;
        order.reserve(m_.edgelist.size());
        std::unordered_set<const Edge*> placed;
        placed.reserve(m_.edgelist.size());
        for (const Face& f : m_.facelist)
            for (const Edge* h : closed_loop(f.edge, limit_))
                if (placed.insert(h).second) order.push_back(h);
        // The number of facet sides is fixed here because the loop below appends to the same list;
        // only the sides are to be asked for their twins.
        const size_t sides = order.size();
        for (size_t k = 0; k < sides; ++k) {
            const Edge* p = order[k]->pair;
            if (p && !p->face && placed.insert(p).second) order.push_back(p);
        }
        // Adds the half-edges not reached so far, such as those of facets with a broken loop, so
        // that each one is in the order exactly once.
        for (const Edge& e : m_.edgelist)
            if (placed.insert(&e).second) order.push_back(&e);
        return order;
    }

    void write_edges(ojson& doc) {
        ojson ends = ojson::array(), assignment = ojson::array(), angle = ojson::array(),
              force = ojson::array();
        for (const Edge* e : edge_order()) {
            if (!written_half(e)) continue;
            const bool flat = e->type == edge_flat;
            // Merged facets no longer have the flat edge between them. It is kept when the facet
            // on either side was written by itself, as that face still has the edge as a side.
            if (flat && !write_tri_ && !in_triangle_region(e->face) &&
                !(e->pair && in_triangle_region(e->pair->face)))
                continue;
            // The tail is the head of the twin or, without one, the head of the half-edge before.
            // If neither is there it stays null, finds no index and the edge is skipped.
            const Vert* tail = e->pair ? e->pair->vert : (e->prev ? e->prev->vert : nullptr);
            const auto t = index_of(tail), h = index_of(e->vert);
            if (!t || !h) continue;
            const uint64_t k = ends.size();
            // Both halves get the same number, since a group may hold either one. The number is
            // the position among the edges written, so an edge left out takes none.
            edge_index_[e] = k;
            if (e->pair) edge_index_[e->pair] = k;
            ends.push_back(ojson::array({*t, *h}));
            const char* a = assignment_of(*e);
            assignment.push_back(a);
            const bool boundary = a[0] == 'B';
            // Radians to degrees, pi / 2 giving 90. Border and flat edges get 0 whatever angle the
            // model holds.
            angle.push_back(boundary || flat ? 0.0 : e->fold_angle / pi * 180);
            force.push_back(e->force_density * e->length);
        }
        // The four lists grew by one entry per edge, so they have the same length and are written
        // together or not at all.
        if (ends.empty()) return;
        doc["edges_vertices"] = std::move(ends);
        doc["edges_assignment"] = std::move(assignment);
        doc["edges_foldAngle"] = std::move(angle);
        doc["edges_kst:force"] = std::move(force);
    }

    void write_groups(ojson& doc) {
        // Needs edge_index_ from write_edges. A member whose edge was not written, such as a flat
        // edge inside a merged region, is counted and left out, which can shrink a group below two
        // and so drop it.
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
            // A stitch needs both ends among the written vertices; otherwise it is counted for the
            // line that build() prints.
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
    // Filled by merged_facets alone; its values index as_triangles_.
    std::unordered_map<const Face*, size_t> region_of_;
    std::vector<bool> as_triangles_;
    size_t skipped_members_ = 0;
    size_t skipped_stitches_ = 0;
};

}  // namespace

bool read_fold_unit(Model& m, const nlohmann::json& root) {
    return read_unit(m, root);
}

// Takes the unit from m and does not look at "frame_unit" in the document.
bool read_fold_body(Model& m, const nlohmann::json& root) {
    return read_into(m, root, m.unit);
}

bool load_fold_text(Model& m, const std::string& bytes) {
    message("processing strings\n");
    json root;
    try {
        // The text is decoded and parsed completely before building starts, so a syntax error near
        // the end of the file leaves m as it was.
        root = json::parse(decode_text(bytes));
    } catch (const json::exception& e) {
        // Numbers beyond a double raise out_of_range, not parse_error.
        print_line(e.what());
        print_line("parse failed");
        return false;
    } catch (const std::exception& e) {
        print_line(std::string("Load failed: ") + e.what());
        return false;
    }
    // The bare text "null" is valid JSON and passes the parser, so it is turned away here with a
    // line of its own.
    if (root.is_null()) {
        print_line("The file holds no FOLD data.");
        return false;
    }
    return read_fold_unit(m, root);
}

bool load_fold(Model& m, const std::string& path) {
    std::error_code ec;
    std::ifstream in;
    // A folder can be opened as a stream on Linux, so it is ruled out first and reported as not
    // opened. With the error code passed in, a failed check does not throw; opening the path then
    // decides.
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        print_line("could not open file");
        return false;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        print_line("could not read file");
        return false;
    }
    return load_fold_text(m, bytes);
}

// With write_tri each facet and flat edge is written; without it, facets are merged across flat
// edges where they form one simple polygon.
bool save_fold(Model& m, const std::string& path, bool write_tri) {
    // The whole text is made before the file is touched.
    std::string text;
    try {
        text = write_json_text(FoldWriter(m, write_tri).build());
    } catch (const std::exception& e) {
        message("could not write file %s: %s\n", path.c_str(), e.what());
        return false;
    }
    // Opening with "wb" empties an existing file at once, which is why the text had to be complete
    // before this.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // Buffered bytes may fail to be written only now or on closing, so both results count. The
        // calls stand before "&& ok" so that they run even after an earlier failure and the file
        // is closed in each case.
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) message("could not write file %s\n", path.c_str());
    return ok;
}

}  // namespace plm
