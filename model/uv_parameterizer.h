// Flattening of a disc-like surface into the plane (u, v).
#pragma once

#include "linalg/dense.h"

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

class UVParameterizer {
public:
    int mode = boundary_original;
    double blend = 0;            // 0 pure authalic weights, 1 pure cotangent weights
    double boundary_weight = 0;  // weight of the boundary fold-over term
    Matrix interior_uv;          // m x 2, row = index_in
    Matrix laplacian;            // m x m interior block; LU factors after build_operator
    Matrix coupling;             // m x n interior-boundary block, negated
    Matrix extension;            // m x n harmonic extension operator
    Matrix boundary_uv;          // n x 2, row = index_out
    bool factorised = false;     // extension is current for this mesh, mode and blend
    Model* model = nullptr; // owning model (back pointer)

    UVParameterizer() = default;

    // Mode and blend for the next parameterisation; forgets the factorisation.
    void set_mode(int mode_, double blend_) {
        mode = mode_;
        blend = blend_;
        boundary_weight = 0.1;
        factorised = false;
    }
    // Back to the values a freshly loaded model has.
    void reset_defaults() {
        set_mode(boundary_original, 0);
    }
};

}  // namespace plm
