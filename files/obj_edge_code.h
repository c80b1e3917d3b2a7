// The crease code of an OBJ "#e" record, written and read:
//
//   code  written for                     read as
//   0     a border edge, or unassigned    unassigned (5), target 0
//   1     flat (4)                        flat, target 0
//   2     valley (1)                      valley, +pi
//   3     mountain (0)                    mountain, -pi
//   4     supplementary valley (3)        supplementary valley, +pi
//   5     supplementary mountain (2)      supplementary mountain, -pi
//
// A larger code is read modulo 6.
#pragma once

#include <cstdint>

#include "model/elements.h"

namespace plm {

enum ObjEdgeCode : unsigned {
    obj_edge_unassigned = 0,
    obj_edge_flat = 1,
    obj_edge_valley = 2,
    obj_edge_mountain = 3,
    obj_edge_supp_valley = 4,
    obj_edge_supp_mountain = 5,
};

// The code written for e: both halves of an edge get the same one.
inline ObjEdgeCode obj_edge_code(const Edge& e) {
    if (e.boundary || (e.pair && e.pair->boundary)) return obj_edge_unassigned;
    switch (e.type) {
        case edge_flat: return obj_edge_flat;
        case edge_valley: return obj_edge_valley;
        case edge_mountain: return obj_edge_mountain;
        case edge_supp_valley: return obj_edge_supp_valley;
        case edge_supp_mountain: return obj_edge_supp_mountain;
        default: return obj_edge_unassigned;
    }
}

// The crease type (EdgeType) a read code stands for; `code` is not negative.
inline int edge_type_of_obj_code(uint64_t code) {
    static constexpr int types[6] = {edge_unassigned, edge_flat, edge_valley,
                                     edge_mountain, edge_supp_valley, edge_supp_mountain};
    return types[code % 6];
}

}  // namespace plm
