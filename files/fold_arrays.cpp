/*
 * Converts the per-edge lists of a parsed FOLD document into flat typed lists, so that a number or
 * string no longer costs a document node. take_fold_edge_lists walks the keys in a fixed order and
 * passes each array to its converter: end pairs, assignment codes or values by kind. Each result
 * keeps the position of its entry, because position k in these lists stands for edge k. A list
 * that is already marked as held is left alone, so lists from another source take precedence over
 * the document.
 */
#include "files/fold_arrays.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "model/elements.h"

namespace plm {

using json = nlohmann::json;

unsigned char fold_assignment_code(std::string_view value) {
    if (value == "M") return edge_mountain;
    if (value == "V") return edge_valley;
    if (value == "kst:SupplementM") return edge_supp_mountain;
    if (value == "kst:SupplementV") return edge_supp_valley;
    if (value == "F") return edge_flat;
    // "B", "U" and every other string: unassigned.
    return value == "B" ? edge_unassigned | fold_border_mark : edge_unassigned;
}

namespace {

// Stops at the first bad entry but still records the full length: [[0,1],[2],[3,4]] leaves one
// pair in ends, bad_at 1 and end_count 3. Nothing is thrown; the caller finds the refusal in
// bad_at and bad_why.
void take_ends(const json& list, FoldEdgeLists& lists) {
    lists.have_ends = true;
    lists.end_count = list.size();
    lists.ends.reserve(std::min(list.size(), fold_max_items));
    for (size_t i = 0; i < list.size(); ++i) {
        const json& x = list[i];
        if (!x.is_array() || x.size() != 2) {
            lists.bad_at = i;
            lists.bad_why = "edge must be defined by two endpoints.";
            return;
        }
        if (!x[0].is_number_unsigned() || !x[1].is_number_unsigned()) {
            // Names the first endpoint at fault. A negative whole number such as -1 gets the
            // numbering hint, while 1.5 or a string gets the longer explanation.
            const json& v = x[0].is_number_unsigned() ? x[1] : x[0];
            lists.bad_at = i;
            lists.bad_why = "edge " + std::to_string(i) + " names vertex " + v.dump() +
                            (v.is_number_integer() ? "; vertices are numbered from 0"
                                                   : "; a vertex is named by its number, a whole number from 0");
            return;
        }
        lists.ends.push_back({x[0].get<uint64_t>(), x[1].get<uint64_t>()});
    }
}

FoldValues values_of(const json& list) {
    FoldValues v;
    v.kind.reserve(list.size());
    v.value.reserve(list.size());
    for (const json& x : list) {
        // Floats are tested first because is_number() holds for them too, and the two kinds must
        // stay apart.
        if (x.is_number_float())
            v.push(FoldValues::real, x.get<double>());
        else if (x.is_number())
            v.push(FoldValues::integer, x.get<double>());
        else if (x.is_boolean())
            v.push(x.get<bool>() ? FoldValues::yes : FoldValues::no);
        else
            v.push(FoldValues::other);
    }
    return v;
}

}  // namespace

void take_fold_edge_lists(const json& doc, json* spent, FoldEdgeLists& lists) {
    if (!doc.is_object()) return;
    // A list not taken yet that the document holds as an array.
    auto taken = [&](bool had, const char* key) -> const json* {
        if (had) return nullptr;
        const auto it = doc.find(key);
        return it != doc.end() && it->is_array() ? &*it : nullptr;
    };
    // Each list is erased once converted, so that the document shrinks as
    // the flat lists grow.
    auto erase = [&](const char* key) {
        // Erasing destroys the array the list pointer refers to when spent is the document itself,
        // so it has to come after the conversion.
        if (spent) spent->erase(key);
    };
    if (const json* list = taken(lists.have_ends, "edges_vertices")) {
        take_ends(*list, lists);
        erase("edges_vertices");
    }
    if (const json* list = taken(lists.have_codes, "edges_assignment")) {
        lists.have_codes = true;
        lists.codes.reserve(list->size());
        for (const json& x : *list)
            lists.codes.push_back(x.is_string() ? fold_assignment_code(x.get_ref<const std::string&>())
                                                : fold_no_assignment);
        erase("edges_assignment");
    }
    for (int k = 0; k < fold_value_lists; ++k) {
        if (const json* list = taken(lists.have_values[k], fold_value_keys[k])) {
            lists.values[k] = values_of(*list);
            lists.have_values[k] = true;
            erase(fold_value_keys[k]);
        }
    }
}

}  // namespace plm
