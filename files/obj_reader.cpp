// Three passes over the joined lines: geometry (the mesh, repaired), crease
// data of the "#e" records on the repaired mesh, then the edge groups, whose
// members name "#e" records by their ordinal.
#include "files/obj_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/messages.h"
#include "files/file_bytes.h"
#include "files/number_text.h"
#include "files/obj_edge_code.h"
#include "files/text_lines.h"
#include "model/build_memory.h"
#include "model/consistency.h"
#include "model/mesh_builder.h"
#include "model/numbering.h"

namespace plm {

namespace {

std::string in_line(const char* what, size_t line) { return std::string(what) + " in line " + std::to_string(line); }

// The weld key of a vertex: its coordinates plus one in fixed notation, so
// that 0 and -0.00000001 agree at 7 decimals.
std::string weld_key(const vector3dT<double>& p, int digits) {
    // Points are grouped by rounded text, not by distance: at one decimal 0.06 and 0.14 both
    // become 1.1, while 0.04 becomes 1.0 and stays apart from 0.06.
    return format_double_fixed(p.x + 1, digits) + ' ' + format_double_fixed(p.y + 1, digits) + ' ' +
           format_double_fixed(p.z + 1, digits);
}

// "v x y z", "v x y z w" (a weight) and "v x y z r g b" (a colour): the
// position is read, the rest ignored.
bool vertex_word_count(size_t words) { return words == 4 || words == 5 || words == 7; }

// x, y, z from words 1 to 3.
std::optional<vector3dT<double>> read_point(const std::vector<std::string_view>& words) {
    // Needs at least four words, which both callers check first. parse_number_token turns down
    // "inf" and "nan", so a point that comes back is finite.
    vector3dT<double> p;
    for (int k = 0; k < 3; ++k) {
        const auto v = parse_number_token(words[static_cast<size_t>(k) + 1]);
        if (!v) return std::nullopt;
        p[k] = *v;
    }
    return p;
}

// A corner token split at "/", empty parts kept: "1//3" is "1", "", "3".
std::vector<std::string_view> corner_parts(std::string_view token) {
    // There is at least one part even for an empty token, so read_corner may take parts[0]
    // unasked. A trailing slash leaves an empty last part: "7/" gives "7" and "".
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = token.find('/', start);
        parts.push_back(token.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

// A negative index counts back from the last "v" line read so far.
int64_t absolute_index(int64_t index, size_t v_lines) {
    // With 4 "v" lines read, -1 becomes 4 + 1 - 1 = 4 and -4 becomes 1. Zero stays 0 and -5
    // becomes 0, below the first valid index, so callers must check the range afterwards.
    return index < 0 ? static_cast<int64_t>(v_lines) + 1 + index : index;
}

// Two tables carry results between the passes: vertex_of_ leads from a "v" line to a builder
// vertex and is complete only after the geometry pass; ordinal_edge_ leads from a "#e" record to a
// half-edge and is filled by the crease pass for the groups. The model, text and result are held
// by reference and must outlive the reader.
class ObjReader {
public:
    ObjReader(Model& m, const JoinedLines& text, bool weld, int digits, LoadResult& r)
        : m_(m), text_(text), weld_(weld), digits_(std::clamp(digits, 1, 23)), r_(r), builder_(m) {}

    // The crease pass still asks builder_ for vertices, so the builder is reset only after it.
    // When no record matched, every ordinal is null and the groups are skipped, which spares the
    // model empty groups. The consistency check comes last and can still refuse the mesh.
    bool read() {
        if (!read_geometry()) return false;
        if (read_crease_data() > 0) read_groups();
        builder_.reset();
        if (!check_consistency(m_)) {
            refuse(r_, unsound_mesh);
            return false;
        }
        return true;
    }

private:
    // Goes through the records once in file order, so a face can name only "v" lines above it. The
    // first error refuses the file and ends the pass, while lesser oddities only add notes.
    // Keywords without a branch, "#e" among them, are passed over.
    bool read_geometry() {
        std::unordered_map<std::string, size_t> first_with_key;
        size_t faces = 0;
        std::vector<size_t> corners;
        for (const TextRecord& rec : text_.records) {
            const auto words = split_words(rec.text);
            if (words.empty()) continue;
            const std::string_view key = words[0];
            if (key == "v") {
                if (!vertex_word_count(words.size())) {
                    refuse(r_, in_line("wrong number of tokens", rec.line));
                    return false;
                }
                const auto p = read_point(words);
                if (!p) {
                    refuse(r_, in_line("problem with coordinate reading", rec.line));
                    return false;
                }
                if (words.size() == 5) note(r_, in_line("ignored the weight value", rec.line));
                if (words.size() == 7) ++coloured_;
                if (weld_) {
                    // vertex_count() is the index the next added vertex will get. emplace keeps an
                    // existing entry, so the first line with a key fixes the position and later
                    // ones only point to it: lines A, B, A fill vertex_of_ with 0, 1, 0, and file
                    // indices go on counting lines, not vertices.
                    const auto [it, fresh] = first_with_key.emplace(weld_key(*p, digits_), builder_.vertex_count());
                    if (!fresh) {
                        vertex_of_.push_back(it->second);
                        continue;
                    }
                }
                // Must come before add_vertex, while the count still equals the new vertex's
                // index.
                vertex_of_.push_back(builder_.vertex_count());
                builder_.add_vertex(*p);
            } else if (key == "vt" || key == "vn") {
                const bool vt = key == "vt";
                // "vt u" alone has v = 0.
                const size_t values = vt ? std::min<size_t>(2, words.size() - 1) : 3;
                // Checked before the values are read, so that words[k] exists for each k below.
                // The numbers are only tested and then dropped, yet an unreadable one refuses the
                // file.
                if (vt ? words.size() < 2 || words.size() > 4 : words.size() != 4) {
                    refuse(r_, in_line("wrong number of tokens", rec.line));
                    return false;
                }
                for (size_t k = 1; k <= values; ++k) {
                    if (!parse_number_token(words[k])) {
                        refuse(r_, in_line("problem with coordinate reading", rec.line));
                        return false;
                    }
                }
                if (vt && words.size() == 4) note(r_, in_line("ignored the weight value", rec.line));
            } else if (key == "f") {
                if (words.size() < 4) {
                    note(r_, "A face requires more than 3 vertex indices. I simply ignore this line " +
                                 std::to_string(rec.line));
                    continue;
                }
                corners.clear();
                for (size_t k = 1; k < words.size(); ++k) {
                    const auto corner = read_corner(words[k], rec.line);
                    if (!corner) return false;
                    corners.push_back(*corner);
                }
                // A face left out (no area) is no refusal: only an error is.
                builder_.add_face(corners);
                if (!builder_.error().empty()) {
                    refuse(r_, in_line(builder_.error().c_str(), rec.line));
                    return false;
                }
                // Counts faces as written, including those the builder left out, so that "no face
                // in the file" and "no facet left" below stay separate cases.
                ++faces;
            }
        }
        if (!text_.complete) {
            refuse(r_, in_line("unexpected EoF", text_.line_count + 1));
            return false;
        }
        if (vertex_of_.empty() || faces == 0) {
            refuse(r_, vertex_of_.empty() ? "no vertex in the file" : "no face in the file");
            return false;
        }
        if (coloured_ > 0)
            note(r_, "ignored the colours of " + std::to_string(coloured_) +
                         (coloured_ == 1 ? " vertex" : " vertices"));
        message("loaded data\n");
        // The builder printed these already.
        r_.notes.insert(r_.notes.end(), builder_.notes().begin(), builder_.notes().end());
        // Faces of fewer than three distinct corners were left out.
        if (m_.facelist.empty()) {
            refuse(r_, "no facet left: every face has fewer than three distinct corners");
            return false;
        }
        if (!builder_.repair()) {
            if (builder_.error().empty())
                refuse(r_, unsound_mesh);
            else
                refused_already(r_, builder_.error());
            return false;
        }
        note_winding_cuts(r_, builder_.winding_cuts().faces, builder_.winding_cuts().sides);
        return true;
    }

    // The builder's vertex of one corner token, or none when the file fails.
    std::optional<size_t> read_corner(std::string_view token, size_t line) {
        const auto parts = corner_parts(token);
        if (parts.size() > 3) note(r_, in_line("wrong number of tokens", line));
        // An unreadable vertex index is noted and set to 0, which the range check below turns into
        // a refusal. Unreadable vt or vn parts only add a note, since the mesh does not use them,
        // and an empty part passes silently.
        auto index = parse_int_token(parts[0]);
        if (!index) {
            note(r_, in_line("problem reading indices (v)", line));
            index = 0;
        }
        static const char* const unused[] = {"problem reading indices (vt)", "problem reading indices (vn)"};
        for (size_t k = 1; k < 3 && k < parts.size(); ++k)
            if (!parts[k].empty() && !parse_int_token(parts[k])) note(r_, in_line(unused[k - 1], line));
        const int64_t i = absolute_index(*index, vertex_of_.size());
        if (i < 1 || i > static_cast<int64_t>(vertex_of_.size())) {
            refuse(r_, in_line("index exceeds the range", line));
            return std::nullopt;
        }
        return vertex_of_[static_cast<size_t>(i - 1)];
    }

    // Returns the number of half-edges that took data. The n-th "#e" record
    // is ordinal n for the groups, whatever it matched.
    size_t read_crease_data() {
        // Counted afresh, because vertex_of_ is already complete in this pass: a negative end
        // counts back from the record's own place in the file, as it does for faces. The range
        // check uses the full count, so a positive end may name a later "v" line.
        size_t v_lines = 0, matched = 0;
        for (const TextRecord& rec : text_.records) {
            const auto words = split_words(rec.text);
            if (words.empty()) continue;
            if (words[0] == "v") ++v_lines;
            if (words[0] != "#e") continue;

            bool unreadable = false;
            // A missing field is 0; one that cannot be read is 0 too, and said.
            auto int_field = [&](size_t k) -> int64_t {
                if (k >= words.size()) return 0;
                const auto v = parse_int_token(words[k]);
                unreadable = unreadable || !v;
                return v.value_or(0);
            };
            auto number_field = [&](size_t k) -> double {
                if (k >= words.size()) return 0;
                const auto v = parse_number_token(words[k]);
                unreadable = unreadable || !v;
                return v.value_or(0);
            };
            const int64_t start = int_field(1);
            const int64_t end = int_field(2);
            int64_t code = int_field(3);
            number_field(4);  // the fold angle: it follows from the positions
            const double force = number_field(5);
            // Must be caught before the cast to unsigned: -1 would become 2^64 - 1, which is 3
            // modulo 6 and would read as a mountain. As 0 it reads as unassigned.
            if (code < 0) {
                unreadable = true;
                code = 0;
            }
            if (unreadable) note(r_, in_line("cannot read edge data", rec.line));

            Edge* first = nullptr;
            const int64_t a = absolute_index(start, v_lines), b = absolute_index(end, v_lines);
            const auto count = static_cast<int64_t>(vertex_of_.size());
            if (a < 1 || a > count || b < 1 || b > count) {
                note(r_, "error reading edge information");
            } else {
                const Vert* tail = builder_.vertex(vertex_of_[static_cast<size_t>(a - 1)]);
                const Vert* head = builder_.vertex(vertex_of_[static_cast<size_t>(b - 1)]);
                const int type = edge_type_of_obj_code(static_cast<uint64_t>(code));
                // The record holds a force and the model a force per length: force 6 over a
                // distance of 2 gives 3. At zero distance, or when the quotient overflows, the
                // density already in the model is left alone.
                const double distance = (head->pos - tail->pos).abs();
                const double density = distance != 0 ? force / distance : 0;
                // Only half-edges leaving tail for head are matched; the opposite one has type and
                // density copied through pair. The search goes on after a hit, so if several
                // half-edges join the two vertices, all take the data and `first` stands for them
                // in the groups.
                for (Edge* e : tail->edge) {
                    if (!e || e->vert != head) continue;
                    e->type = type;
                    if (e->pair) e->pair->type = type;
                    e->set_target_angle(target_fold_angle_of(type));
                    // Both halves: the solver reads one force density per edge.
                    if (distance != 0 && std::isfinite(density)) {
                        e->force_density = density;
                        if (e->pair) e->pair->force_density = e->force_density;
                    }
                    if (!first) first = e;
                    ++matched;
                }
            }
            // Pushed for each "#e" record, null included: skipping one would shift the ordinals of
            // all later records and put the wrong edges into groups.
            ordinal_edge_.push_back(first);
        }
        message("num_edge:%zu", matched);
        return matched;
    }

    void read_groups() {
        for (const TextRecord& rec : text_.records) {
            const auto words = split_words(rec.text);
            if (words.empty()) continue;
            std::list<Model::Edgegroup>* groups = words[0] == "#t"   ? &m_.eqten_groups
                                                  : words[0] == "#l" ? &m_.equal_length_groups
                                                  : words[0] == "#a" ? &m_.equal_angle_groups
                                                                     : nullptr;
            if (!groups) continue;
            Model::Edgegroup& g = groups->emplace_back();
            for (size_t k = 1; k < words.size(); ++k) {
                // An unreadable word becomes 0, out of range like any ordinal below 1. An ordinal
                // in range whose record matched no half-edge gives null as well and gets the same
                // note.
                const int64_t n = parse_int_token(words[k]).value_or(0);
                message("-%lld-", static_cast<long long>(n));
                Edge* e = n >= 1 && n <= static_cast<int64_t>(ordinal_edge_.size())
                              ? ordinal_edge_[static_cast<size_t>(n - 1)]
                              : nullptr;
                if (e)
                    g.edges.push_back(e);
                else
                    note(r_, in_line("bad edge range", rec.line));
            }
        }
    }

    Model& m_;
    const JoinedLines& text_;
    const bool weld_;
    const int digits_;
    LoadResult& r_;
    MeshBuilder builder_;
    size_t coloured_ = 0;  // "v" lines with a colour after the position
    // Per "v" line: the builder's vertex it made or, welded, stands for.
    std::vector<size_t> vertex_of_;
    // Per "#e" record: the first half-edge it matched, or null.
    std::vector<Edge*> ordinal_edge_;
};

}  // namespace

namespace {

// Whether the model of the records fits in the memory there is, counted
// before anything is built; refuses it, with its counts, when not.
bool fits_in_memory(const JoinedLines& lines, LoadResult& r) {
    size_t vertices = 0, faces = 0, corners = 0;
    for (const TextRecord& rec : lines.records) {
        const std::string_view t = rec.text;
        const size_t start = t.find_first_not_of(" \t");
        if (start == std::string_view::npos || start + 1 >= t.size()) continue;
        const char kind = t[start];
        // The keyword must be one letter followed by a blank, so "vt" and "vn" do not count.
        // Vertices are counted before any welding, so their number can exceed what is built.
        if ((kind != 'v' && kind != 'f') || (t[start + 1] != ' ' && t[start + 1] != '\t')) continue;
        if (kind == 'v') {
            ++vertices;
            continue;
        }
        ++faces;
        // One corner per word after the keyword.
        for (size_t k = start + 1; k < t.size(); ++k)
            corners += (t[k - 1] == ' ' || t[k - 1] == '\t') && t[k] != ' ' && t[k] != '\t';
    }
    const std::string why = model_memory_refusal(vertices, faces, corners);
    if (why.empty()) return true;
    refuse(r, why);
    return false;
}

}  // namespace

LoadResult load_obj_text(Model& m, std::string_view text, bool weld, int digits) {
    LoadResult r;
    try {
        const JoinedLines lines = join_continued_lines(split_lines(text));
        if (!fits_in_memory(lines, r)) return r;
        auto scratch = make_scratch_model(m);
        // The reader is a temporary, so it and its builder are gone before the scratch model is
        // moved. Notes gathered up to a refusal are returned in r.
        if (!ObjReader(*scratch, lines, weld, digits, r).read()) return r;
        move_built_model(m, *scratch);
        r.ok = true;
    } catch (const std::bad_alloc&) {
        refuse(r, "Not enough memory for this file.");
    }
    return r;
}

LoadResult load_obj(Model& m, const std::string& path, bool weld, int digits) {
    std::string bytes;
    if (!read_file_bytes(path, bytes)) {
        LoadResult r;
        refuse(r, "could not open file");
        return r;
    }
    return load_obj_text(m, bytes, weld, digits);
}

// Keeps the key of each vertex and stops at the first repeat, so lines after it are not looked at.
// Five decimals are coarser than the loader's default of 7: 0 and 0.000001 agree here but stay
// apart in a weld at the default.
bool obj_text_has_coincident_vertices(std::string_view text) {
    std::unordered_set<std::string> keys;
    size_t line = 0;
    for (std::string_view l : split_lines(text)) {
        ++line;
        const auto words = split_words(l);
        if (words.empty() || words[0] != "v") continue;
        if (!vertex_word_count(words.size())) {
            message("wrong number of tokens in line %zu\n", line);
            return false;
        }
        const auto p = read_point(words);
        if (!p) {
            message("problem with coordinate reading in line %zu\n", line);
            return false;
        }
        if (words.size() == 5) message("ignored the weight value in line %zu\n", line);
        if (!keys.insert(weld_key(*p, 5)).second) return true;
    }
    return false;
}

// Reads the whole file for this question alone; a load afterwards reads it again.
bool obj_has_coincident_vertices(const std::string& path) {
    std::string bytes;
    return read_file_bytes(path, bytes) && obj_text_has_coincident_vertices(bytes);
}

}  // namespace plm
