// The fold actuation's matrix refilled from flat arrays while its pattern
// stands. Its rows (a fold row per interior primary half, a length row per
// primary half) write the same columns from step to step as long as the
// topology and the numbering stay; only the facet normals, the hinge weights
// and the edge directions move. Walking the half-edge links for every row
// waits on memory at each hop, so once a refill has shown that the pattern
// stands, what the rows read besides those values (which facet, which
// vertices have columns) is noted, and later refills read the values alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "linalg/sparse_matrix.h"
#include "linalg/vector3d.h"
#include "model/geometry_arrays.h"

namespace plm {

class Model;

// What the fold actuation's rows are made from in a step.
struct ActuationRows {
    const ElementArrays& elements;
    const std::vector<const Edge*>& fold_edges;  // fold row k: the k-th primary interior half
    std::size_t n_fold = 0;                      // fold rows (the later ones empty)
    std::size_t n_length = 0;                    // length rows written, after the fold rows
    double length_scale = 0;                     // the length rows' factor
};

class ActuationRefill {
public:
    // Notes what the rows read, just after M was refilled from them in
    // place by assign_rows_kept (its pattern stood).
    void plan(const Model& m, const ActuationRows& rows);
    // M's values as assign_rows_kept would refill them, when a plan stands for
    // this model, these rows and the present numbering; false otherwise
    // (M's values then to be assigned again).
    bool refill(SparseMatrix& M, const Model& m, const ActuationRows& rows);
    void forget() { *this = ActuationRefill(); }

private:
    bool stands(const Model& m, const ActuationRows& rows) const;

    bool valid_ = false;
    uint64_t topology_ = 0, n_var_ = 0;
    std::size_t n_fold_ = 0, n_length_ = 0;
    // What the plan was made with: the rows' half-edges, the facets' order
    // and every vertex's columns.
    std::vector<const Edge*> fold_edges_, primary_;
    std::vector<const Face*> faces_;
    std::vector<int> vert_ids_;
    // Fold row k: the facet index of each side (-1: none, the side writes
    // nothing) and which of its corners (prev's head, head, next's head;
    // bit 3 * side + corner) have columns.
    struct FoldRow {
        std::array<int32_t, 2> face{-1, -1};
        uint8_t written = 0;
    };
    std::vector<FoldRow> fold_;
    // Length row k: bit h, the head of the half (h = 0) or of its pair (1) has columns.
    std::vector<uint8_t> length_written_;
    // Per refill: each facet's normal and the sign of its area.
    struct FacetTerm {
        vector3dT<double> normal;
        double sign = 1;
    };
    std::vector<FacetTerm> facets_;
};

}  // namespace plm
