// Flattening of a disc-like surface into the plane (u, v).
//
// The boundary loop is placed by one of the BoundaryMode rules; the interior
// vertices follow as the harmonic extension of the boundary under a
// Laplacian that blends the authalic weights (DAP, blend 0) with the
// cotangent weights (DCP, blend 1). The interior block is sparse and
// factorised once by a sparse LU (the blended weights are not symmetric);
// the factors then serve every placement of the boundary and the transposed
// solves of the optimisation. The operator is immutable once built, so
// copies of the model (undo snapshots) share it instead of copying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "linalg/dense.h"
#include "linalg/sparse_lu.h"
#include "linalg/sparse_matrix.h"

namespace plm {

class Model;

// How the boundary loop is placed in the plane.
enum BoundaryMode : int {
    boundary_square = 0,
    boundary_circle = 1,
    boundary_original = 2,
    boundary_xy_projection = 3,
    boundary_keep_uv = 4,
};

// The harmonic extension of one mesh, mode and blend:
// interior_uv = laplacian^-1 * coupling * boundary_uv.
struct UVOperator {
    SparseMatrix laplacian;  // m x m interior block of the blended Laplacian
    SparseMatrix coupling;   // m x n interior-boundary block, negated
    SparseLU factors;        // of laplacian
    // The mesh it was built for: the operator serves while these hold.
    uint64_t topology = 0;
    std::size_t verts = 0, edges = 0, faces = 0;
};

class UVParameterizer {
public:
    int mode = boundary_original;
    double blend = 0;            // 0 pure authalic weights, 1 pure cotangent weights
    double boundary_weight = 0;  // weight of the boundary fold-over term
    Matrix interior_uv;          // m x 2, row = index_in
    Matrix boundary_uv;          // n x 2, row = index_out
    std::shared_ptr<const UVOperator> extension;  // null until built
    bool factorised = false;     // extension is current for this mesh, mode and blend
    Model* model = nullptr;      // owning model (back pointer)
    // Why the last parameterize or optimize did nothing (the line it
    // printed, without its end); empty after one that went through.
    std::string refusal;

    UVParameterizer() = default;

    // Mode and blend for the next parameterisation; forgets the factorisation
    // (and lets go of the operator, which is built anew before it serves).
    void set_mode(int mode_, double blend_) {
        mode = mode_;
        blend = blend_;
        boundary_weight = 0.1;
        factorised = false;
        extension.reset();
    }
    // Back to the values a freshly loaded model has.
    void reset_defaults() {
        set_mode(boundary_original, 0);
    }

    // Why the model cannot be flattened (no facets, no boundary, more than
    // one boundary loop); empty when it is one disc.
    std::string flatten_problem() const;
    // Whether the operator was built for the model as it is now: factorised,
    // and neither the topology revision nor the element counts moved since.
    bool operator_current() const;

    // Builds the operator; prints "m,n=" with the boundary count first.
    // False when it was current already (nothing done), and false with a
    // console line, leaving factorised false, when the system is singular
    // (interior vertices without a path to the boundary, or weights that
    // make it so).
    bool build_operator();
    // boundary_uv by mode, for the first boundary loop. False for a mode
    // outside 0..4 or a model without boundary.
    bool place_boundary();
    // The operator when it is not current, then the boundary placed and the
    // interior solved; the vertices are not written. False, with a console
    // line and nothing written, when the model is no disc or the operator
    // cannot be built.
    bool parameterize();
    // u and v of every vertex from its row (the height stays). False, writing
    // nothing, when the operator is not current or the matrices do not fit
    // the present numbering.
    bool write_uv();

    // The energy of the vertices' present (u, v): facet areas, triangle
    // heights, edge lengths and fold-over of the cut boundary.
    double energy() const;
    // gI := m x 2 and gB := n x 2 search directions (not the exact
    // derivatives of the energy's terms); returns energy().
    double energy_gradient(Matrix& gI, Matrix& gB) const;
    // Moves boundary_uv along dB and interior_uv along dI by a bracketing
    // search from `step`; a point whose energy is not finite counts as worse
    // than any other.
    void line_search(const Matrix& dB, const Matrix& dI, double step);
    // Optimize UV: five search steps on the boundary, mode 4 afterwards; the
    // final energy. Nothing, with a console line and no change, when the
    // model is no disc, the operator cannot be built or no edge has a length.
    std::optional<double> optimize();

    // interior := extension * boundary (m x 2 from n x 2).
    void extend(const Matrix& boundary, Matrix& interior) const;
    // out := transpose(extension) * interior (n x 2 from m x 2).
    void extend_transposed(const Matrix& interior, Matrix& out) const;

private:
    // Prints the line and keeps it in `refusal`.
    void refuse(const std::string& why);
};

}  // namespace plm
