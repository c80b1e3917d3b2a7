// The text form of the JSON documents the program writes.
//
// Pretty-printed with 4 spaces per level, every member and element on its own
// line (nested arrays too), ": " after keys, "[]" and "{}" when empty, no final
// line break. Doubles use 15 significant digits in the shorter of fixed and
// exponent notation, with ".0" added when the text has neither a point nor an
// exponent; a value that is not finite is written null. Independent of the C
// locale, so a GUI that sets a comma locale cannot change the files.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace plm {

std::string format_json_double(double value);

std::string write_json_text(const nlohmann::ordered_json& value);

}  // namespace plm
