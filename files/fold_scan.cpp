#include "files/fold_scan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

namespace plm {

namespace {

using json = nlohmann::json;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Scan {
public:
    explicit Scan(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // The whole text: one object, nothing after it but spaces.
    bool text(ScannedFold& out) {
        out.rest = json::object();
        if (!eat('{')) return false;
        if (!eat('}')) {
            do {
                if (!member(out)) return false;
            } while (eat(','));
            if (!eat('}')) return false;
        }
        space();
        return p_ == end_;
    }

private:
    const char* p_;
    const char* end_;

    void space() {
        while (p_ < end_ && is_space(*p_)) ++p_;
    }
    bool eat(char c) {
        space();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // '[' item (',' item)* ']' or "[]".
    template <class Item>
    bool list(Item&& item) {
        if (!eat('[')) return false;
        if (eat(']')) return true;
        do {
            if (!item()) return false;
        } while (eat(','));
        return eat(']');
    }

    // A string of printable ASCII without escapes: it reads the same in
    // every encoding the parser checks for.
    bool plain_string(std::string_view& s) {
        if (!eat('"')) return false;
        const char* start = p_;
        while (p_ < end_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                s = std::string_view(start, static_cast<size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c < 0x20 || c >= 0x80 || c == '\\') return false;
            ++p_;
        }
        return false;
    }

    // An unsigned integer as the parser takes it ("0" or no leading zero),
    // of at most 19 digits so that it cannot overflow; what follows must not
    // make it a fraction or another number.
    bool index(uint64_t& v) {
        space();
        const char* start = p_;
        v = 0;
        while (p_ < end_ && is_digit(*p_)) v = v * 10 + static_cast<uint64_t>(*p_++ - '0');
        const size_t digits = static_cast<size_t>(p_ - start);
        if (digits == 0 || digits > 19 || (digits > 1 && *start == '0')) return false;
        return p_ == end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E');
    }

    // A JSON number, converted as the parser converts it: an integer token
    // through a 64-bit integer (so "-0" is 0), anything else correctly
    // rounded. A token out of the integers' or the doubles' range is not
    // taken (the parser converts it another way, or refuses it).
    bool number(FoldValues::Kind& kind, double& v) {
        space();
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        const char* digits = p_;
        while (p_ < end_ && is_digit(*p_)) ++p_;
        if (p_ == digits || (p_ - digits > 1 && *digits == '0')) return false;
        bool integer = true;
        if (p_ < end_ && *p_ == '.') {
            integer = false;
            const char* frac = ++p_;
            while (p_ < end_ && is_digit(*p_)) ++p_;
            if (p_ == frac) return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            const char* exp = p_;
            while (p_ < end_ && is_digit(*p_)) ++p_;
            if (p_ == exp) return false;
        }
        if (integer) {
            kind = FoldValues::integer;
            if (*start == '-') {
                int64_t k = 0;
                const auto res = std::from_chars(start, p_, k);
                if (res.ec != std::errc() || res.ptr != p_) return false;
                v = static_cast<double>(k);
            } else {
                uint64_t k = 0;
                const auto res = std::from_chars(start, p_, k);
                if (res.ec != std::errc() || res.ptr != p_) return false;
                v = static_cast<double>(k);
            }
            return true;
        }
        kind = FoldValues::real;
        const auto res = std::from_chars(start, p_, v, std::chars_format::general);
        return res.ec == std::errc() && res.ptr == p_ && std::isfinite(v);
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool coords(FoldArrays& a) {
        a.have_coords = true;
        return list([&] {
            if (a.vertex_count() >= fold_max_items) return false;
            double p[3] = {0, 0, 0};
            int n = 0;
            const bool ok = list([&] {
                FoldValues::Kind kind;
                return n < 3 && number(kind, p[n++]);
            });
            a.coords.insert(a.coords.end(), p, p + 3);
            return ok;
        });
    }

    bool faces(FoldArrays& a) {
        a.have_faces = true;
        return list([&] {
            const bool ok = list([&] {
                uint64_t k = 0;
                if (!index(k) || k > UINT32_MAX || a.corners.size() >= fold_max_items) return false;
                a.corners.push_back(static_cast<uint32_t>(k));
                return true;
            });
            a.face_starts.push_back(a.corners.size());
            return ok;
        });
    }

    bool ends(FoldEdgeLists& e) {
        e.have_ends = true;
        const bool ok = list([&] {
            std::array<uint64_t, 2> pair{};
            if (e.ends.size() >= fold_max_items || !eat('[') || !index(pair[0]) || !eat(',') || !index(pair[1]) ||
                !eat(']'))
                return false;
            e.ends.push_back(pair);
            return true;
        });
        e.end_count = e.ends.size();
        return ok;
    }

    bool codes(FoldEdgeLists& e) {
        e.have_codes = true;
        return list([&] {
            std::string_view s;
            if (e.codes.size() >= fold_max_items || !plain_string(s)) return false;
            e.codes.push_back(fold_assignment_code(s));
            return true;
        });
    }

    bool values(FoldValues& v) {
        return list([&] {
            if (v.size() >= fold_max_items) return false;
            space();
            if (p_ == end_) return false;
            switch (*p_) {
                case 't':
                    if (!literal("true")) return false;
                    v.push(FoldValues::yes);
                    return true;
                case 'f':
                    if (!literal("false")) return false;
                    v.push(FoldValues::no);
                    return true;
                case 'n':
                    if (!literal("null")) return false;
                    v.push(FoldValues::other);
                    return true;
                case '"': {
                    std::string_view s;
                    if (!plain_string(s)) return false;
                    v.push(FoldValues::other);
                    return true;
                }
                default: {
                    FoldValues::Kind kind;
                    double x = 0;
                    if (!number(kind, x)) return false;
                    v.push(kind, x);
                    return true;
                }
            }
        });
    }

    // Any other value, parsed on its own. Its end is found by counting
    // brackets outside strings; the parser then checks it whole. A NUL is
    // refused: the parser takes it for the end of its input and would pass
    // what follows it unread.
    bool other(json& rest, std::string_view key) {
        space();
        const char* start = p_;
        size_t depth = 0;
        while (p_ < end_) {
            const char c = *p_;
            if (c == '\0') return false;
            if (c == '"') {
                for (++p_; p_ < end_ && *p_ != '"'; ++p_)
                    if (*p_ == '\0' || (*p_ == '\\' && ++p_ == end_)) return false;
                if (p_ == end_) return false;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
            ++p_;
        }
        if (p_ >= end_ || depth != 0) return false;
        rest[std::string(key)] = json::parse(start, p_);
        return true;
    }

    bool member(ScannedFold& out) {
        std::string_view key;
        if (!plain_string(key) || !eat(':')) return false;
        FoldArrays& a = out.arrays;
        FoldEdgeLists& e = a.edges;
        // A key given twice is left to the parser, which keeps the last.
        if (key == "vertices_coords") return !a.have_coords && coords(a);
        if (key == "faces_vertices") return !a.have_faces && faces(a);
        if (key == "edges_vertices") return !e.have_ends && ends(e);
        if (key == "edges_assignment") return !e.have_codes && codes(e);
        for (int k = 0; k < fold_value_lists; ++k) {
            if (key != fold_value_keys[k]) continue;
            if (e.have_values[k]) return false;
            e.have_values[k] = true;
            return values(e.values[k]);
        }
        if (out.rest.contains(std::string(key))) return false;
        return other(out.rest, key);
    }
};

}  // namespace

bool scan_fold_text(std::string_view text, ScannedFold& out) {
    out = ScannedFold{};
    try {
        if (!Scan(text).text(out)) return false;
        // The lists grew by doubling; the room they did not fill would stay
        // taken while the model is built next to them.
        FoldArrays& a = out.arrays;
        a.coords.shrink_to_fit();
        a.corners.shrink_to_fit();
        a.face_starts.shrink_to_fit();
        a.edges.ends.shrink_to_fit();
        a.edges.codes.shrink_to_fit();
        for (FoldValues& v : a.edges.values) {
            v.kind.shrink_to_fit();
            v.value.shrink_to_fit();
        }
        return true;
    } catch (const std::exception&) {
        // The parser's refusal of one value, or memory: the whole text is
        // parsed again, and refused there in its own words.
        return false;
    }
}

}  // namespace plm
