// The Jacobian refilled from flat arrays when every row is one squared edge
// length (simulation mode without other families). Such a row writes the
// difference of its edge's end positions into the columns of both ends; the
// columns stand while the rows, the topology and the numbering do. Reading
// them through each row's record and its edge waits on memory at every hop,
// so once a refill has shown that the pattern stands, each row's ends and
// factor are noted, and later refills read the positions alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "linalg/sparse_matrix.h"
#include "linalg/vector3d.h"
#include "model/geometry_arrays.h"

namespace plm {

class Model;
class Constraint;
class Edge;

// The edge of a row that has one squared-length term and nothing else, or null.
const Edge* only_length_term(const Constraint& c);

class LengthJacobianRefill {
public:
    // Notes the rows (by id) just after the Jacobian was refilled from them in
    // place by assign_rows_kept, built in generation `rows_generation`;
    // nothing when a row is not a single squared length.
    void plan(const Model& m, const ElementArrays& a, const std::vector<Constraint*>& rows,
              uint64_t rows_generation);
    // J's values as assign_rows_kept would refill them, when a plan stands
    // for these rows, their generation and the present numbering; false
    // otherwise (J then to be assigned again).
    bool refill(SparseMatrix& J, const Model& m, const ElementArrays& a, const std::vector<Constraint*>& rows,
                uint64_t rows_generation);
    void forget() { *this = LengthJacobianRefill(); }

private:
    bool stands(const Model& m, const ElementArrays& a, const std::vector<Constraint*>& rows,
                uint64_t rows_generation) const;

    bool valid_ = false;
    uint64_t topology_ = 0, n_var_ = 0, generation_ = 0;
    std::vector<const Constraint*> rows_;
    std::vector<const Vert*> verts_;
    std::vector<int> vert_ids_;
    // Row r: the indices in the vertex array of its edge's head and tail,
    // the factor, and which ends have columns (bit 0 head, bit 1 tail).
    struct Row {
        int32_t head = 0, tail = 0;
        double factor = 0;
        uint8_t written = 0;
    };
    std::vector<Row> plan_;
    std::vector<vector3dT<double>> positions_;  // per refill, by vertex index
};

}  // namespace plm
