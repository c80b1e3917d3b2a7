#include "files/dxf_reader.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>

#include "core/messages.h"
#include "files/crossing_split.h"
#include "files/number_text.h"

namespace plm {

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

constexpr int color_by_layer = 256;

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
        end = std::min(end, pos_ + max_read);
        line = text_.substr(pos_, end - pos_);
        line = line.substr(0, line.find('\0'));
        before_last_ = last_;
        last_ = line;
        back_ = pos_;
        pos_ = end;
        return true;
    }

    // Hands the line just read out again on the next call (one step only).
    void unread() {
        pos_ = back_;
        last_ = before_last_;
    }

    // The line handed out last, if any.
    const std::optional<std::string_view>& last() const { return last_; }

private:
    static constexpr size_t max_read = 999;
    std::string_view text_;
    size_t pos_ = 0, back_ = 0;
    std::optional<std::string_view> last_, before_last_;
};

int group_code(std::string_view line) { return parse_leading_int(first_token(line)); }

struct Point {
    double x = 0, y = 0;
};

class Parser {
public:
    Parser(std::string_view text, std::vector<DxfSegment>& out) : lines_(text), out_(out) {}

    void run() {
        std::string_view line;
        for (;;) {
            const std::optional<std::string_view> before = lines_.last();
            if (!lines_.next(line)) break;
            // Entity names count only as values of group code 0, and the layer
            // record marker only as a value of code 100: a TEXT saying "LINE"
            // or a layer named "LINE" is no entity.
            const int code = before ? group_code(*before) : -1;
            const std::string_view word = first_token(line);
            if (code == 100 && word == "AcDbLayerTableRecord")
                read_layer();
            else if (code == 0 && word == "LINE")
                read_line();
            else if (code == 0 && word == "POLYLINE")
                read_polyline();
            else if (code == 0 && word == "LWPOLYLINE")
                read_lwpolyline();
        }
        report();
    }

private:
    enum class Item { value, entity_end, file_end };

    // One group-code line and, unless the code is 0, its value line. At code 0
    // the next line (the following entity's name) is left for the caller.
    Item read_item(int& code, std::string_view& value) {
        std::string_view line;
        if (!lines_.next(line)) return Item::file_end;
        code = group_code(line);
        if (code == 0) return Item::entity_end;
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
            if (item == Item::file_end) {
                ++cut_off_;
                return false;
            }
            if (item == Item::entity_end) return true;
            take(code, value);
        }
    }

    int resolve_color(int color, const std::string& layer) const {
        if (color != color_by_layer) return color;
        const auto it = layer_colors_.find(layer);
        return it == layer_colors_.end() ? 0 : it->second;
    }

    static double coordinate(std::string_view value) { return parse_leading_double(first_token(value)); }
    static int integer(std::string_view value) { return parse_leading_int(first_token(value)); }

    void read_layer() {
        int color = color_by_layer;
        std::string name;
        const bool whole = read_items([&](int code, std::string_view value) {
            if (code == 2) name.assign(value);
            else if (code == 62) color = integer(value);
        });
        if (!whole) return;
        layer_colors_[name] = color;
    }

    void read_line() {
        int color = color_by_layer;
        std::string layer;
        double c[4] = {0, 0, 0, 0};
        bool given[4] = {false, false, false, false};
        const bool whole = read_items([&](int code, std::string_view value) {
            int slot = -1;
            switch (code) {
                case 8: layer.assign(value); break;
                case 62: color = integer(value); break;
                case 10: slot = 0; break;
                case 20: slot = 1; break;
                case 11: slot = 2; break;
                case 21: slot = 3; break;
                default: break;
            }
            if (slot >= 0) {
                c[slot] = coordinate(value);
                given[slot] = true;
            }
        });
        if (!whole) return;
        if (!(given[0] && given[1] && given[2] && given[3])) {
            ++line_without_point_;
            return;
        }
        if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && std::isfinite(c[3]))) {
            ++not_finite_;
            return;
        }
        out_.push_back({c[0], c[1], c[2], c[3], crease_letter_from_color(resolve_color(color, layer))});
    }

    // The items of one VERTEX, up to the next entity's code-0 line. Empty when
    // the vertex is dropped; `cut` tells that the text ended inside it.
    std::optional<Point> read_vertex(bool& cut) {
        Point p;
        bool has_x = false, has_y = false;
        cut = !read_items([&](int code, std::string_view value) {
            if (code == 10) {
                p.x = coordinate(value);
                has_x = true;
            } else if (code == 20) {
                p.y = coordinate(value);
                has_y = true;
            }
        });
        if (cut) return std::nullopt;
        if (!has_x || !has_y) {
            ++vertex_without_point_;
            return std::nullopt;
        }
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            ++not_finite_;
            return std::nullopt;
        }
        return p;
    }

    void read_polyline() {
        int color = color_by_layer;
        std::string layer;
        bool closed = false;
        const bool whole = read_items([&](int code, std::string_view value) {
            if (code == 8) layer.assign(value);
            else if (code == 62) color = integer(value);
            else if (code == 70) closed = integer(value) % 2 == 1;
        });
        if (!whole) return;
        const char letter = crease_letter_from_color(resolve_color(color, layer));

        std::optional<Point> first, previous;
        size_t corners = 0;
        std::string_view name;
        bool cut = false;
        while (!cut && lines_.next(name)) {
            const std::string_view word = first_token(name);
            if (word == "SEQEND") {
                lines_.next(name);  // its first group code
                break;
            }
            if (word != "VERTEX") {
                // Another entity: the polyline ends here and the scan reads it.
                lines_.unread();
                break;
            }
            const std::optional<Point> p = read_vertex(cut);
            if (!p) continue;
            ++corners;
            if (previous) out_.push_back({previous->x, previous->y, p->x, p->y, letter});
            if (!first) first = p;
            previous = p;
        }
        // A lone corner has no side to close.
        if (closed && first && previous && corners > 1)
            out_.push_back({previous->x, previous->y, first->x, first->y, letter});
    }

    // The light-weight polyline of later drawing versions: its corners are
    // 10/20 items of the entity itself.
    void read_lwpolyline() {
        int color = color_by_layer;
        std::string layer;
        bool closed = false;
        std::vector<Point> corners;
        double x = 0;
        bool has_x = false;  // a corner's 10 waits for its 20
        const bool whole = read_items([&](int code, std::string_view value) {
            switch (code) {
                case 8: layer.assign(value); break;
                case 62: color = integer(value); break;
                case 70: closed = integer(value) % 2 == 1; break;
                case 10:
                    if (has_x) ++vertex_without_point_;
                    x = coordinate(value);
                    has_x = true;
                    break;
                case 20: {
                    if (!has_x) {
                        ++vertex_without_point_;
                        break;
                    }
                    const double y = coordinate(value);
                    if (std::isfinite(x) && std::isfinite(y))
                        corners.push_back({x, y});
                    else
                        ++not_finite_;
                    has_x = false;
                    break;
                }
                default: break;
            }
        });
        if (!whole) return;
        if (has_x) ++vertex_without_point_;
        const char letter = crease_letter_from_color(resolve_color(color, layer));
        for (size_t i = 1; i < corners.size(); ++i)
            out_.push_back({corners[i - 1].x, corners[i - 1].y, corners[i].x, corners[i].y, letter});
        if (closed && corners.size() > 1)
            out_.push_back({corners.back().x, corners.back().y, corners.front().x, corners.front().y, letter});
    }

    void report() const {
        if (cut_off_)
            message("%zu entities cut off by the end of the file were dropped\n", cut_off_);
        if (line_without_point_)
            message("%zu LINE entities without both end points were dropped\n", line_without_point_);
        if (vertex_without_point_)
            message("%zu polyline corners without a point were dropped\n", vertex_without_point_);
        if (not_finite_)
            message("%zu entities with a coordinate that is not a finite number were dropped\n", not_finite_);
    }

    LineCursor lines_;
    std::vector<DxfSegment>& out_;
    // Layer name line as read, line end included -> colour number.
    std::unordered_map<std::string, int> layer_colors_;
    size_t cut_off_ = 0, line_without_point_ = 0, vertex_without_point_ = 0, not_finite_ = 0;
};

}  // namespace

void DxfReader::read_dxf_text(std::string_view text) {
    Parser(text, segments).run();

    if (segments.empty()) return;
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
    for (DxfSegment& s : segments) {
        s.x0 -= cx;
        s.x1 -= cx;
        s.y0 -= cy;
        s.y1 -= cy;
    }
}

bool DxfReader::read_dxf(std::istream& in) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return false;
    read_dxf_text(text);
    return true;
}

void DxfReader::chop() {
    if (chopped) return;
    const std::string log = split_at_crossings(segments, size);
    if (!log.empty()) message_text(log);
    chopped = true;
}

}  // namespace plm
