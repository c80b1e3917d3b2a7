// A FOLD text read in one pass without a document for its large arrays.
//
// The top-level object's keys are found in the text; the arrays FOLD files
// are made of (coordinates, facet corners, the per-edge lists) are read
// straight into flat lists, and every other key's value is parsed on its own
// into a small document of the rest.
//
// Only plain text is taken: the exact JSON grammar, keys without escapes,
// each key once, those arrays in the form the reader takes (coordinate lists
// of up to three numbers, indices as unsigned integers, assignment strings
// of printable ASCII without escapes), numbers that convert exactly as the
// document's parser converts them. Anything else is refused as a whole, so
// that the caller parses the text as one document and every refusal and
// message stays that document's.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "files/fold_arrays.h"

namespace plm {

struct ScannedFold {
    FoldArrays arrays;
    nlohmann::json rest;  // an object: the keys not in `arrays`
};

// False when the text is not plain; `out` is then unspecified.
bool scan_fold_text(std::string_view text, ScannedFold& out);

}  // namespace plm
