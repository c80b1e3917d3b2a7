/*
 * Turns the text of a DXF drawing into centred straight segments and, in a later call, splits them
 * where they meet. Parser takes lines from LineCursor as pairs of group code and value and stores
 * layers, blocks and entities in a DxfDrawing; place_drawing then fills the segments from it.
 * Layer colours and INSERTs are not resolved while parsing, so the order of tables, blocks and
 * entities matters little. The tolerance is taken before the segments are centred, and chop is
 * meant to run after that. Dropped items are counted and end in the notes, while a drawing that is
 * turned down as a whole sets refusal.
 */
#include "files/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>

#include "core/messages.h"
#include "files/crossing_split.h"
#include "files/dxf_drawing.h"
#include "files/number_text.h"

namespace plm {

// The M, V and B ranges have gaps that fall through to 'C': 14 (q 1, r 4, even) is 'M' but 15 is
// 'C' for being odd, 244 is 'M' but 246 is 'C', and 138 (q 13, r 8) is 'C' although 137 is 'V'.
// Negative numbers give q of 0 or less and match no range.
char crease_letter_from_color(int c) {
    const int q = c / 10, r = c % 10;
    const bool even = c % 2 == 0;
    if (c == 1 || (even && (q == 1 || q == 2) && r < 6) || (even && q == 24 && r < 5)) return 'M';
    if (c == 5 || (q >= 13 && q <= 19 && r < 8)) return 'V';
    if (c == 3 || (q >= 6 && q <= 12 && r < 9)) return 'B';
    if (c == 7 || c == 255) return 'T';
    return 'C';
}

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first blank-delimited word of a line ("" for a blank line), so that
// CRLF files and padded group codes read like the plain form.
std::string_view first_token(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !is_blank(line[j])) ++j;
    // The result is a view into the caller's line, not a copy. For "  0\r\n" i is 2 and j is 3,
    // which gives "0"; for a blank line both reach the end and the view is empty.
    return line.substr(i, j - i);
}

// The text line by line, as the C library's line reading with a 1000-byte
// buffer hands it out: at most 999 characters at a time, the line end kept; a
// longer line comes in pieces. Text after a NUL byte in a line is not seen.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        end = end == std::string_view::npos ? text_.size() : end + 1;
        // A line of 1500 characters comes out as a piece of 999 and then one of 501 with the line
        // end, and the parser counts each piece as a line of its own.
        end = std::min(end, pos_ + max_read);
        line = text_.substr(pos_, end - pos_);
        // Only the view is shortened at the NUL: pos_ still moves to end, so the rest of that line
        // is skipped and not handed out as a new line.
        line = line.substr(0, line.find('\0'));
        // Two lines back are remembered because unread has to restore last_ as well as the
        // position.
        before_last_ = last_;
        last_ = line;
        back_ = pos_;
        pos_ = end;
        return true;
    }

    // Hands the line just read out again on the next call (one step only).
    void unread() {
        // Restoring last_ matters as much as the position: read_polyline gives back an entity name
        // this way, and run accepts the name only when last() is the code-0 line before it.
        pos_ = back_;
        last_ = before_last_;
    }

    // The line handed out last, if any.
    const std::optional<std::string_view>& last() const { return last_; }

private:
    static constexpr size_t max_read = 999;
    // The cursor owns no text, so the caller's text must outlive it and the views it hands out.
    std::string_view text_;
    size_t pos_ = 0, back_ = 0;
    std::optional<std::string_view> last_, before_last_;
};

int group_code(std::string_view line) { return parse_leading_int(first_token(line)); }

// A name as DXF compares it: the value line without its line end, in lower
// case (names ignore case).
std::string folded_name(std::string_view value) {
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
    std::string s(value);
    // Only the letters A to Z are folded and other bytes stay as they are. Blanks inside or before
    // the name are kept too, so "Fold Lines" remains one name, where first_token would cut it.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Reads a hexadecimal handle: "1F" gives 31. A token with a stray character, such as "1FG", and an
// empty one give 0, which read_block_record treats as no handle.
uint64_t handle(std::string_view value) {
    const std::string token(first_token(value));
    char* end = nullptr;
    const unsigned long long h = std::strtoull(token.c_str(), &end, 16);
    return end && *end == '\0' ? h : 0;
}

// none is text outside any section, where dispatch takes table entries, blocks and entities alike;
// other is a named section from which it takes none of them.
enum class Section { none, tables, blocks, entities, other };

// The read_ methods share one protocol: each starts just after the line with its entity's name,
// and read_items stops once it has consumed the next code-0 line. The next line is then a name
// again and last() is that code-0 line, which is what run and read_polyline rely on.
class Parser {
public:
    Parser(std::string_view text, DxfDrawing& out) : lines_(text), d_(out) {}

    void run() {
        std::string_view line;
        for (;;) {
            // Taken before next, which overwrites it. A value line that reads 0 also passes the
            // test below, but the line after it is a group code and matches no name in dispatch.
            const std::optional<std::string_view> before = lines_.last();
            if (!lines_.next(line)) break;
            // Entity and table names count only as values of group code 0:
            // a TEXT saying "LINE" or a layer named "LINE" is no entity.
            if (!before || group_code(*before) != 0) continue;
            dispatch(first_token(line));
        }
        report();
    }

    std::vector<std::string> notes;

private:
    enum class Item { value, entity_end, file_end };

    void dispatch(std::string_view word) {
        if (word == "SECTION") return read_section();
        if (word == "ENDSEC") {
            section_ = Section::none;
            // Closes a block that had no ENDBLK; otherwise the entities of later sections would be
            // added to it.
            block_ = nullptr;
            return;
        }
        // LAYER, BLOCK_RECORD and BLOCK are also taken outside any section, so a bare piece of DXF
        // text without SECTION lines can still be read.
        const bool tables = section_ == Section::none || section_ == Section::tables;
        if (word == "LAYER" && tables) return read_layer();
        if (word == "BLOCK_RECORD" && tables) return read_block_record();
        if (word == "BLOCK" && (section_ == Section::none || section_ == Section::blocks)) return read_block();
        if (word == "ENDBLK") {
            block_ = nullptr;
            return;
        }
        // Entities of a block definition, or drawn in the model's section;
        // elsewhere (or between blocks) they are none of the drawing.
        DxfBlock* target = block_ ? block_
                           : section_ == Section::none || section_ == Section::entities ? &d_.model
                                                                                         : nullptr;
        // Nothing is consumed here or for a word not listed below: run walks over the items line
        // by line until the next name.
        if (!target) return;
        if (word == "LINE") read_line(*target);
        else if (word == "POLYLINE") read_polyline(*target);
        else if (word == "LWPOLYLINE") read_lwpolyline(*target);
        else if (word == "INSERT") read_insert(*target);
        else if (word == "ARC") read_unread(*target, DxfKind::arc);
        else if (word == "CIRCLE") read_unread(*target, DxfKind::circle);
        else if (word == "ELLIPSE") read_unread(*target, DxfKind::ellipse);
        else if (word == "SPLINE") read_unread(*target, DxfKind::spline);
    }

    // One group-code line and, unless the code is 0, its value line. At code 0
    // the next line (the following entity's name) is left for the caller.
    Item read_item(int& code, std::string_view& value) {
        std::string_view line;
        if (!lines_.next(line)) return Item::file_end;
        code = group_code(line);
        if (code == 0) return Item::entity_end;
        // A group code whose value line is missing counts as the end of the text, so a half item
        // is never handed on.
        if (!lines_.next(value)) return Item::file_end;
        return Item::value;
    }

    // Hands every item of the current entity to `take(code, value)`, up to the
    // next entity's code-0 line. False, counted as cut off, when the text ends
    // inside the entity.
    template <class Take>
    bool read_items(Take&& take) {
        int code = 0;
        std::string_view value;
        for (;;) {
            const Item item = read_item(code, value);
            // A last entity with no code-0 line after it cannot be told from one cut short, so it
            // is counted here even when its items are complete.
            if (item == Item::file_end) {
                ++cut_off_;
                return false;
            }
            if (item == Item::entity_end) return true;
            // Items arrive in file order and repeated codes arrive each time, so where a handler
            // simply assigns, the last value wins.
            take(code, value);
        }
    }

    static double coordinate(std::string_view value) { return parse_leading_double(first_token(value)); }
    static int integer(std::string_view value) { return parse_leading_int(first_token(value)); }

    // The items every entity may carry: layer, colour, paper space, owner.
    bool common(DxfEntity& e, int code, std::string_view value) {
        switch (code) {
            // The layer is kept as the id of its folded name, the same key under which read_layer
            // stores the colour, so "Fold" and "FOLD" meet in one entry.
            case 8: e.layer = d_.layer_id(folded_name(value)); return true;
            case 62: e.color = integer(value); return true;
            case 67: e.paper = integer(value) == 1; return true;
            case 330: e.owner = handle(value); return true;
            default: return false;
        }
    }

    void read_section() {
        std::string name;
        read_items([&](int code, std::string_view value) {
            if (code == 2) name = folded_name(first_token(value));
        });
        // A new section also ends a block left open. A section without a name becomes other, and
        // its contents are passed over.
        block_ = nullptr;
        section_ = name == "tables"     ? Section::tables
                   : name == "blocks"   ? Section::blocks
                   : name == "entities" ? Section::entities
                                        : Section::other;
    }

    void read_layer() {
        // Stays at 256 when the layer gives no colour; crease_letter_from_color turns that number
        // into 'C'.
        int color = 256;
        std::string name;
        bool named = false;
        const bool whole = read_items([&](int code, std::string_view value) {
            if (code == 2) {
                name = folded_name(value);
                named = true;
            } else if (code == 62) {
                color = integer(value);
            }
        });
        // named tells a missing name from an empty one: a layer with an empty name line is stored,
        // one with no code 2 at all is not.
        if (!whole || !named) return;
        d_.layer_colors[d_.layer_id(name)] = color;
    }

    void read_block_record() {
        std::string name;
        uint64_t h = 0;
        read_items([&](int code, std::string_view value) {
            if (code == 2) name = folded_name(value);
            else if (code == 5) h = handle(value);
        });
        // rfind from position 0 is a test for the beginning of the name, so "*Paper_Space" and
        // "*Paper_Space0" both count; the name is already in lower case. Entities carry the handle
        // of their owner in code 330, to be compared with this set.
        if (h && name.rfind("*paper_space", 0) == 0) d_.paper_owners.insert(h);
    }

    void read_block() {
        std::string name;
        vec3 base{0, 0, 0};
        const bool whole = read_items([&](int code, std::string_view value) {
            switch (code) {
                case 2: name = folded_name(value); break;
                case 10: base.x = coordinate(value); break;
                case 20: base.y = coordinate(value); break;
                case 30: base.z = coordinate(value); break;
                default: break;
            }
        });
        if (!whole) return;
        if (!(std::isfinite(base.x) && std::isfinite(base.y) && std::isfinite(base.z))) {
            ++not_finite_;
            // The definition is kept with its base at the origin. Without an open block its
            // entities would be dropped or, outside any section, land in the model.
            base = {0, 0, 0};
        }
        // A later definition of the same name replaces an earlier one.
        block_ = &d_.blocks[name];
        *block_ = DxfBlock{};
        block_->base = base;
    }

    // Keeps a curve without its geometry. Layer, paper space and owner are enough to decide
    // whether it belongs to the drawing, and report_placing can then name how many were skipped.
    void read_unread(DxfBlock& target, DxfKind kind) {
        DxfEntity e;
        e.kind = kind;
        if (!read_items([&](int code, std::string_view value) { common(e, code, value); })) return;
        target.entities.push_back(e);
    }

    // Corners of all paths in a block share one vector, and an entity names its part by offset and
    // count, which stay valid when the vector grows. With 5 points stored, a path of 3 corners
    // gets first 5 and count 3, and the next path starts at 8. first must be taken before the
    // insertion.
    void add_path(DxfBlock& target, DxfEntity& e, const std::vector<vec3>& corners) {
        e.kind = DxfKind::path;
        e.first = target.points.size();
        e.count = corners.size();
        target.points.insert(target.points.end(), corners.begin(), corners.end());
        target.entities.push_back(e);
    }

    static bool finite(const vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

    void read_line(DxfBlock& target) {
        DxfEntity e;
        double c[6] = {0, 0, 0, 0, 0, 0};
        // Tells a coordinate that is missing from one that is 0.
        bool given[6] = {false, false, false, false, false, false};
        const bool whole = read_items([&](int code, std::string_view value) {
            if (common(e, code, value)) return;
            int slot = -1;
            switch (code) {
                case 10: slot = 0; break;
                case 20: slot = 1; break;
                case 30: slot = 2; break;
                case 11: slot = 3; break;
                case 21: slot = 4; break;
                case 31: slot = 5; break;
                default: break;
            }
            if (slot >= 0) {
                c[slot] = coordinate(value);
                given[slot] = true;
            }
        });
        if (!whole) return;
        // Slots 2 and 5, the z values of codes 30 and 31, may be missing and then stay 0; x and y
        // of both ends are required.
        if (!(given[0] && given[1] && given[3] && given[4])) {
            ++line_without_point_;
            return;
        }
        const vec3 a{c[0], c[1], c[2]}, b{c[3], c[4], c[5]};
        if (!finite(a) || !finite(b)) {
            ++not_finite_;
            return;
        }
        add_path(target, e, {a, b});
    }

    // The items of one VERTEX, up to the next entity's code-0 line. Empty when
    // the vertex is dropped; `cut` tells that the text ended inside it.
    std::optional<vec3> read_vertex(bool& cut, double& bulge) {
        vec3 p{0, 0, 0};
        bool has_x = false, has_y = false;
        // Reset for each vertex, so a corner without code 42 starts a straight side.
        bulge = 0;
        cut = !read_items([&](int code, std::string_view value) {
            if (code == 10) {
                p.x = coordinate(value);
                has_x = true;
            } else if (code == 20) {
                p.y = coordinate(value);
                has_y = true;
            } else if (code == 30) {
                p.z = coordinate(value);
            } else if (code == 42) {
                bulge = coordinate(value);
            }
        });
        if (cut) return std::nullopt;
        if (!has_x || !has_y) {
            ++vertex_without_point_;
            return std::nullopt;
        }
        if (!finite(p)) {
            ++not_finite_;
            return std::nullopt;
        }
        return p;
    }

    // Sides that start at a corner with a bulge: the last corner's only
    // when the polyline is closed.
    static uint32_t bulged_sides(const std::vector<double>& bulges, bool closed) {
        // For the bulges 0.5, 0, 1 the open polyline counts 1, since no side starts at its last
        // corner; closed, it counts 2.
        uint32_t n = 0;
        for (size_t k = 0; k < bulges.size(); ++k)
            if (bulges[k] != 0 && (closed || k + 1 < bulges.size())) ++n;
        return bulges.size() > 1 ? n : 0;
    }

    // The polyline's own items come first and its corners follow as separate VERTEX entities, so
    // this method reads on past several code-0 lines until SEQEND, another entity or the end of
    // the text.
    void read_polyline(DxfBlock& target) {
        DxfEntity e;
        int flags = 0;
        double elevation = 0;
        vec3 extrusion{0, 0, 1};
        const bool whole = read_items([&](int code, std::string_view value) {
            if (common(e, code, value)) return;
            switch (code) {
                case 70: flags = integer(value); break;
                case 30: elevation = coordinate(value); break;
                case 210: extrusion.x = coordinate(value); break;
                case 220: extrusion.y = coordinate(value); break;
                case 230: extrusion.z = coordinate(value); break;
                default: break;
            }
        });
        if (!whole) return;
        // An odd number has bit 1 set: 1 is a closed 2D polyline, 9 (8 + 1) a closed one that is
        // not flat in the test below.
        e.closed = flags % 2 == 1;
        // A 2D polyline's corners are in the coordinates of its extrusion at
        // its elevation; a 3D polyline's (and a mesh's) in the block's.
        const bool flat = (flags & (8 | 16 | 64)) == 0;

        std::vector<vec3> corners;
        std::vector<double> bulges;
        std::string_view name;
        bool cut = false;
        while (!cut && lines_.next(name)) {
            const std::string_view word = first_token(name);
            if (word == "SEQEND") {
                // When this code is 0 it becomes last(), and run takes the line after it as the
                // next entity's name.
                lines_.next(name);  // its first group code
                break;
            }
            if (word != "VERTEX") {
                // Another entity: the polyline ends here and the scan reads it.
                lines_.unread();
                break;
            }
            double bulge = 0;
            std::optional<vec3> p = read_vertex(cut, bulge);
            // Leaving out a corner joins its two neighbours by a straight side. When the text
            // ended inside it, cut ends the loop and the corners before it are still kept.
            if (!p) continue;
            // The elevation of the polyline takes the place of the corner's own z. Extrusion and
            // elevation have not been checked before, so a value that is not finite shows up in
            // the result and is caught there, corner by corner.
            if (flat) {
                *p = from_object_coordinates(extrusion, {p->x, p->y, elevation});
                if (!finite(*p)) {
                    ++not_finite_;
                    continue;
                }
            }
            corners.push_back(*p);
            // Pushed together with the corner, so index k in both vectors means the same one.
            bulges.push_back(bulge);
        }
        // A lone corner has no side to close.
        if (corners.size() < 2) e.closed = false;
        // Must follow the correction of closed above, because a closed polyline counts the bulge
        // of its last corner as well.
        e.bulges = bulged_sides(bulges, e.closed);
        if (!corners.empty()) add_path(target, e, corners);
    }

    // The light-weight polyline of later drawing versions: its corners are
    // 10/20 items of the entity itself, in the coordinates of its extrusion
    // at its elevation.
    void read_lwpolyline(DxfBlock& target) {
        DxfEntity e;
        std::vector<vec3> corners;
        std::vector<double> bulges;
        double x = 0, elevation = 0;
        vec3 extrusion{0, 0, 1};
        bool has_x = false;  // a corner's 10 waits for its 20
        const bool whole = read_items([&](int code, std::string_view value) {
            if (common(e, code, value)) return;
            switch (code) {
                case 70: e.closed = integer(value) % 2 == 1; break;
                case 38: elevation = coordinate(value); break;
                case 210: extrusion.x = coordinate(value); break;
                case 220: extrusion.y = coordinate(value); break;
                case 230: extrusion.z = coordinate(value); break;
                case 42:
                    // A bulge belongs to the corner completed last; one that comes before the
                    // first corner is ignored.
                    if (!bulges.empty()) bulges.back() = coordinate(value);
                    break;
                case 10:
                    // A second 10 while one is still waiting means that the earlier corner never
                    // got its 20; the new x replaces it.
                    if (has_x) ++vertex_without_point_;
                    x = coordinate(value);
                    has_x = true;
                    break;
                case 20: {
                    if (!has_x) {
                        ++vertex_without_point_;
                        break;
                    }
                    // A corner is complete at its 20. Its z stays 0 here because the elevation is
                    // put in once the whole entity has been read.
                    corners.push_back({x, coordinate(value), 0});
                    bulges.push_back(0);
                    has_x = false;
                    break;
                }
                default: break;
            }
        });
        if (!whole) return;
        if (has_x) ++vertex_without_point_;
        // Corners are placed only now, so elevation and extrusion take effect wherever they stand
        // among the items, even after the corners.
        std::vector<vec3> placed;
        std::vector<double> kept_bulges;
        for (size_t k = 0; k < corners.size(); ++k) {
            const vec3 p = from_object_coordinates(extrusion, {corners[k].x, corners[k].y, elevation});
            if (!finite(p)) {
                ++not_finite_;
                continue;
            }
            placed.push_back(p);
            // A dropped corner takes its bulge with it; otherwise later bulges would move to the
            // wrong sides.
            kept_bulges.push_back(bulges[k]);
        }
        if (placed.size() < 2) e.closed = false;
        e.bulges = bulged_sides(kept_bulges, e.closed);
        if (!placed.empty()) add_path(target, e, placed);
    }

    void read_insert(DxfBlock& target) {
        DxfEntity e;
        DxfInsert ins;
        const bool whole = read_items([&](int code, std::string_view value) {
            if (common(e, code, value)) return;
            switch (code) {
                // Only the name is stored and nothing is looked up here, so the block may be
                // defined later in the text than the INSERT.
                case 2: ins.block = folded_name(value); break;
                case 10: ins.at.x = coordinate(value); break;
                case 20: ins.at.y = coordinate(value); break;
                case 30: ins.at.z = coordinate(value); break;
                case 41: ins.scale.x = coordinate(value); break;
                case 42: ins.scale.y = coordinate(value); break;
                case 43: ins.scale.z = coordinate(value); break;
                case 50: ins.rotation = coordinate(value); break;
                case 70: ins.columns = integer(value); break;
                case 71: ins.rows = integer(value); break;
                case 44: ins.column_spacing = coordinate(value); break;
                case 45: ins.row_spacing = coordinate(value); break;
                case 210: ins.extrusion.x = coordinate(value); break;
                case 220: ins.extrusion.y = coordinate(value); break;
                case 230: ins.extrusion.z = coordinate(value); break;
                default: break;
            }
        });
        if (!whole) return;
        // One bad number drops the whole INSERT, as a copy cannot be placed with part of its
        // position, scale or spacing.
        if (!(finite(ins.at) && finite(ins.scale) && finite(ins.extrusion) && std::isfinite(ins.rotation) &&
              std::isfinite(ins.column_spacing) && std::isfinite(ins.row_spacing))) {
            ++not_finite_;
            return;
        }
        e.kind = DxfKind::insert;
        // For an insert, first is an index into the block's inserts, not into its points as for a
        // path, and must be taken before the push.
        e.first = target.inserts.size();
        target.inserts.push_back(std::move(ins));
        target.entities.push_back(e);
    }

    void say(const std::string& line) {
        message("%s\n", line.c_str());
        notes.push_back(line);
    }

    void report() {
        if (cut_off_) say(std::to_string(cut_off_) + " entities cut off by the end of the file were dropped");
        if (line_without_point_)
            say(std::to_string(line_without_point_) + " LINE entities without both end points were dropped");
        if (vertex_without_point_)
            say(std::to_string(vertex_without_point_) + " polyline corners without a point were dropped");
        if (not_finite_)
            say(std::to_string(not_finite_) +
                " entities with a coordinate that is not a finite number were dropped");
    }

    LineCursor lines_;
    DxfDrawing& d_;
    Section section_ = Section::none;
    DxfBlock* block_ = nullptr;  // the block being defined
    size_t cut_off_ = 0, line_without_point_ = 0, vertex_without_point_ = 0, not_finite_ = 0;
};

// The notes of a placing, said on the console.
void report_placing(const DxfPlacing& p, std::vector<std::string>& notes) {
    auto say = [&](const std::string& line) {
        message("%s\n", line.c_str());
        notes.push_back(line);
    };
    std::string unread;
    // Builds one list for all curve kinds and leaves out those with none: 2 arcs and 1 spline give
    // "2 ARC, 1 SPLINE".
    auto count = [&](size_t n, const char* what) {
        if (!n) return;
        unread += unread.empty() ? "" : ", ";
        unread += std::to_string(n) + " " + what;
    };
    count(p.arcs, "ARC");
    count(p.circles, "CIRCLE");
    count(p.ellipses, "ELLIPSE");
    count(p.splines, "SPLINE");
    if (!unread.empty()) say("Curves are not read: " + unread + " entities were skipped");
    if (p.bulges) say(std::to_string(p.bulges) + " polyline arcs (bulges) were read as straight sides");
    if (p.paper) say(std::to_string(p.paper) + " paper-space entities were left out");
    if (p.missing_blocks)
        say(std::to_string(p.missing_blocks) + " INSERTs of blocks the file does not define were left out");
    if (p.inside_itself)
        say(std::to_string(p.inside_itself) + " INSERTs of a block inside its own copy were left out");
    if (p.too_deep)
        say(std::to_string(p.too_deep) + " INSERTs nested deeper than " + std::to_string(dxf_max_nesting) +
            " blocks were left out");
    if (p.not_finite)
        say(std::to_string(p.not_finite) + " placed lines beyond the range of numbers were dropped");
}

}  // namespace

double dxf_tolerance_of(const std::vector<DxfSegment>& segments) {
    double lo_x = std::numeric_limits<double>::infinity(), hi_x = -lo_x, lo_y = lo_x, hi_y = hi_x;
    double far = 0;
    for (const DxfSegment& s : segments) {
        lo_x = std::min({lo_x, s.x0, s.x1});
        hi_x = std::max({hi_x, s.x0, s.x1});
        lo_y = std::min({lo_y, s.y0, s.y1});
        hi_y = std::max({hi_y, s.y0, s.y1});
        far = std::max({far, std::fabs(s.x0), std::fabs(s.x1), std::fabs(s.y0), std::fabs(s.y1)});
    }
    // The farthest coordinate counts because rounding grows with it, not with the drawing's
    // extent: a drawing from 1000 to 1010 has sides of 10 but a base of 1010, so a tolerance of
    // about 5.7e-11. Without segments the sides are minus infinity and far is 0, which gives 0.
    const double base = std::max({far, hi_x - lo_x, hi_y - lo_y});
    // Two huge coordinates of opposite sign can make a side overflow; the tolerance is then 0
    // instead of infinite, which would make all points touch.
    return std::isfinite(base) ? dxf_relative_tolerance * base : 0;
}

void DxfReader::read_dxf_text(std::string_view text) {
    // The sentinel of binary DXF: its group codes and values are no lines.
    static constexpr std::string_view binary_sentinel = "AutoCAD Binary DXF";
    if (text.substr(0, binary_sentinel.size()) == binary_sentinel) {
        refusal = "binary DXF is not supported";
        return;
    }
    DxfDrawing drawing;
    Parser parser(text, drawing);
    parser.run();
    notes = std::move(parser.notes);
    const DxfPlacing placing = place_drawing(drawing, segments, dxf_max_placed);
    if (placing.too_many) {
        // Segments already placed are thrown away, so a refused drawing leaves no partial result
        // to build from.
        segments.clear();
        refusal = "The drawing places more than " + std::to_string(dxf_max_placed) +
                  " lines and block copies: too many to read.";
        return;
    }
    report_placing(placing, notes);

    if (segments.empty()) return;
    // Must come before centring. The coordinates carry the rounding of their original distance
    // from the origin, and centring would hide it: 1000 to 1010 becomes -5 to 5, with a tolerance
    // of about a hundredth.
    tolerance = dxf_tolerance_of(segments);
    const double inf = std::numeric_limits<double>::infinity();
    double lo_x = inf, hi_x = -inf, lo_y = inf, hi_y = -inf;
    for (const DxfSegment& s : segments) {
        lo_x = std::min({lo_x, s.x0, s.x1});
        hi_x = std::max({hi_x, s.x0, s.x1});
        lo_y = std::min({lo_y, s.y0, s.y1});
        hi_y = std::max({hi_y, s.y0, s.y1});
    }
    const double width = hi_x - lo_x, height = hi_y - lo_y;
    size = height > width ? height : width;
    // Halves first: the sum of two large coordinates would overflow.
    const double cx = 0.5 * lo_x + 0.5 * hi_x, cy = 0.5 * lo_y + 0.5 * hi_y;
    // The same shift is taken from both ends of every segment, so end points that were equal stay
    // exactly equal.
    for (DxfSegment& s : segments) {
        s.x0 -= cx;
        s.x1 -= cx;
        s.y0 -= cy;
        s.y1 -= cy;
    }
}

// True means only that the stream was read: a refused drawing also gives true, and the caller has
// to look at refusal.
bool DxfReader::read_dxf(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return false;
    read_dxf_text(text);
    return true;
}

void DxfReader::chop() {
    if (chopped) return;
    // Covers segments that were put in directly; after read_dxf_text the tolerance of the
    // uncentred coordinates is normally set already and is kept.
    if (!(tolerance > 0)) tolerance = dxf_tolerance_of(segments);
    const SplitCounts split = split_at_crossings(segments, tolerance);
    if (split.too_many) {
        segments.clear();
        refusal = "The drawing's lines cross each other more than " + std::to_string(split_max_points / 2) +
                  " times: too many to split.";
        // Set on refusal too, so another call returns at once and keeps the refusal.
        chopped = true;
        return;
    }
    if (split.lines_split)
        message("%zu lines split into %zu pieces where others cross them or end on them\n", split.lines_split,
                split.pieces);
    chopped = true;
}

}  // namespace plm
