/*
 * Reads numbers from text and writes them back through from_chars and to_chars, which ignore the
 * locale. The leading parsers skip blanks, read as much as forms a number and return 0 when
 * nothing does; the token parsers want the whole text to be one number and return nullopt
 * otherwise. Both double parsers turn to order_of_magnitude when a value is out of range, because
 * from_chars reports overflow and underflow with the same error.
 */
#include "files/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace plm {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view skip_blanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal order of magnitude of a number text that the conversion found out of
// range: above 0 it overflowed, below it underflowed.
long order_of_magnitude(std::string_view t) {
    // Expects no sign: a leading '-' would end the scan at once and give 0, so the callers strip
    // it first.
    size_t i = 0;
    long int_digits = 0;  // significant digits before the point
    bool leading = true;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        if (t[i] != '0') leading = false;
        if (!leading) ++int_digits;
    }
    long zeros_after_point = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        // Zeros after the point count just when the integer part has no significant digit: 0.001
        // has two, 100.001 none.
        bool counting = int_digits == 0;
        for (; i < t.size() && is_digit(t[i]); ++i) {
            if (t[i] != '0') counting = false;
            if (counting) ++zeros_after_point;
        }
    }
    long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
        // The cap keeps a long exponent from overflowing: the last step starts below 100000000 and
        // ends at 999999999 at most, within a 32-bit long.
        for (; i < t.size() && is_digit(t[i]); ++i)
            if (exponent < 100000000) exponent = exponent * 10 + (t[i] - '0');
        if (negative) exponent = -exponent;
    }
    // "123e400" gives 400 + 3 = 403, "0.001e-400" gives -400 - 2 = -402.
    return int_digits > 0 ? exponent + int_digits : exponent - zeros_after_point;
}

}  // namespace

int parse_leading_int(std::string_view text) {
    std::string_view t = skip_blanks(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    long long value = 0;
    for (char c : t) {
        if (!is_digit(c)) break;
        // Growth stops above 2147483648, so value stays under 2.2e10 however many digits follow,
        // and the clamps below still see it as out of range.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double parse_leading_double(std::string_view text) {
    std::string_view t = skip_blanks(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // The sign is taken above, so a second one ("+-1") is no number.
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) return 0;
    double value = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves value untouched here, but res.ptr still marks the end of the number:
        // "1e999" becomes infinity and "1e-999" zero, with the sign applied at the end.
        const std::string_view matched(t.data(), static_cast<size_t>(res.ptr - t.data()));
        value = order_of_magnitude(matched) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

std::optional<int64_t> parse_int_token(std::string_view token) {
    std::string_view t = token;
    // One sign: from_chars takes "-" but not "+".
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t[0] == '-') return std::nullopt;
    }
    // Refuses empty text, a lone "+" and "++1".
    if (t.empty() || t[0] == '+') return std::nullopt;
    int64_t value = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), value, 10);
    // Trailing characters refuse the token, so "12 " and "1.5" fail; a value outside 64 bits does
    // too, instead of being clamped.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    return value;
}

std::optional<double> parse_number_token(std::string_view token) {
    std::string_view t = token;
    // One sign: from_chars takes "-" but not "+".
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t[0] == '-') return std::nullopt;
    }
    if (t.empty() || t[0] == '+') return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    // Tested before the range error, or "1e-999x" would pass as zero.
    if (res.ptr != t.data() + t.size()) return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero is zero, as strtod gives; too large is no number.
        if (order_of_magnitude(t[0] == '-' ? t.substr(1) : t) > 0) return std::nullopt;
        return t[0] == '-' ? -0.0 : 0.0;
    }
    // from_chars accepts "inf" and "nan"; they are refused here.
    if (res.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string format_double_g(double value, int digits) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

std::string format_double_fixed(double value, int decimals) {
    // 309 integer digits, the point, the sign and 100 decimals fit.
    char buf[448];
    // Unlike the general form, this keeps trailing zeros: 2.5 with three decimals is "2.500".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

}  // namespace plm
