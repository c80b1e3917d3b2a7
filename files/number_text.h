// Numbers in the text formats, read and written the same way whatever the C
// locale says: a GUI that switches to a comma-decimal locale must not change
// what a file means.
#pragma once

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

// `value` with `digits` significant digits in the shorter of fixed and
// exponent form, as printf's "%.<digits>g" writes it in the C locale.
std::string format_double_g(double value, int digits);

}  // namespace plm
