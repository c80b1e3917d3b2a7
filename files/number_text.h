// Numbers in the text formats, read and written the same way whatever the C
// locale says: a GUI that switches to a comma-decimal locale must not change
// what a file means.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plm {

// The longest leading part of `text` that reads as a decimal integer (an
// optional sign, then digits; blanks before it are skipped). Text that does not
// start with a number gives 0, and a number beyond an int saturates.
int parse_leading_int(std::string_view text);

// The longest leading part of `text` that reads as a floating-point number
// (decimal or exponent form, "inf", "nan"; blanks before it skipped). Text that
// does not start with a number gives 0; a value beyond a double gives an
// infinity, one below the smallest gives 0, each with its sign.
double parse_leading_double(std::string_view text);

// A whole token that is a decimal integer: an optional sign, then digits and
// nothing else. None for anything else, also for a value beyond 64 bits,
// which is never wrapped into range.
std::optional<int64_t> parse_int_token(std::string_view token);

// A whole token that is a finite floating-point number (an optional sign,
// decimal or exponent form). None for anything else: trailing text, "inf",
// "nan", or a value beyond a double ("1e999").
std::optional<double> parse_number_token(std::string_view token);

// `value` with `digits` significant digits in the shorter of fixed and
// exponent form, as printf's "%.<digits>g" writes it in the C locale.
std::string format_double_g(double value, int digits);

// `value` in fixed notation with `decimals` (0 to 100) digits after the point,
// as printf's "%.<decimals>f" writes it in the C locale; up to some 330
// characters for the largest doubles.
std::string format_double_fixed(double value, int decimals);

}  // namespace plm
