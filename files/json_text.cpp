/*
 * Turns a JSON tree into indented text. append_value recurses through objects and arrays and
 * appends to one shared string; keys and string values take their escaping from the library, and
 * doubles take their form from format_json_double, which can also be called alone.
 */
#include "files/json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace plm {

namespace {

void append_string(std::string& out, const std::string& s) {
    // The library escapes; invalid UTF-8 is replaced instead of thrown.
    out += nlohmann::ordered_json(s).dump(-1, ' ', false,
                                          nlohmann::ordered_json::error_handler_t::replace);
}

void append_indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 4, ' '); }

// The caller has already indented the line the value starts on, so this indents just the members,
// at depth + 1, and the closing bracket, at depth.
void append_value(std::string& out, const nlohmann::ordered_json& v, int depth) {
    using value_t = nlohmann::ordered_json::value_t;
    switch (v.type()) {
        case value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            // k runs beside the iterator to find the last member: of three, 0 and 1 end in a comma
            // and 2 does not, since JSON allows no trailing comma.
            size_t k = 0;
            for (auto it = v.begin(); it != v.end(); ++it, ++k) {
                append_indent(out, depth + 1);
                append_string(out, it.key());
                out += ": ";
                append_value(out, it.value(), depth + 1);
                out += k + 1 < v.size() ? ",\n" : "\n";
            }
            append_indent(out, depth);
            out += '}';
            return;
        }
        case value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (size_t k = 0; k < v.size(); ++k) {
                append_indent(out, depth + 1);
                append_value(out, v[k], depth + 1);
                out += k + 1 < v.size() ? ",\n" : "\n";
            }
            append_indent(out, depth);
            out += ']';
            return;
        }
        case value_t::string:
            append_string(out, v.get_ref<const std::string&>());
            return;
        case value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case value_t::number_integer:
            out += std::to_string(v.get<int64_t>());
            return;
        case value_t::number_unsigned:
            out += std::to_string(v.get<uint64_t>());
            return;
        case value_t::number_float:
            out += format_json_double(v.get<double>());
            return;
        default:
            // Null lands here, as do the library's binary and discarded kinds.
            out += "null";
            return;
    }
}

}  // namespace

std::string format_json_double(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    // At 15 digits 0.1 + 0.2 comes out as 0.3, and 90 as "90", which gets its ".0" below; 1e+20
    // keeps its exponent form. The longest result is under 30 characters, so it fits the buffer.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, res.ptr);
    // Keep it a float on reading: readers skip integers where floats belong.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string write_json_text(const nlohmann::ordered_json& value) {
    std::string out;
    append_value(out, value, 0);
    return out;
}

}  // namespace plm
