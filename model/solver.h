// The projection step that moves a model while keeping its conditions.
#pragma once

#include "linalg.h"
#include "linalg_sparse.h"

namespace plm {
class Model;
}

class Solver {
public:
    plm::Model* model = nullptr;  // owning model (back pointer)
    int max_iteration = 1000;     // bound on the least-squares iterations
    double precision = 1e-22;     // floor of the least-squares tolerance
    bool limit_step = false;      // step limiter on
    double residual_norm2 = 0;    // |residual|^2 after the last residual update

    Vector X;             // all unknowns, in the order the model numbers them
    Vector motion;        // desired displacement of every unknown for this step
    Vector residual;      // one entry per equality condition, by its id
    SparseMatrix jacobian;  // n_con rows by n_var columns
    Matrix spring_sum;    // n_var x 3 scratch: per-vertex sums of edge springs

    Solver() = default;

    // Frees the vectors and scratch and clears the Jacobian.
    void reset();
    // Renumbers `m` and points the solver at it.
    void set_model(plm::Model* m);
    void raise_iteration_cap() { max_iteration = 10000; }

    // One projection step: assemble, least-squares correction, optional step
    // limit, write-back and line search. False only when the assembly runs out
    // of memory, or when the correction is not finite (the model is then left
    // as it was).
    bool step();

    // Rebuilds conditions, sizes and fills X, motion, residual and jacobian.
    void assemble();
    // residual[c.id] := c.value over the equality list; residual_norm2.
    void update_residual();
    void build_motion();
    void add_spring_motion();
    // Fold increments turned into length-keeping vertex motion.
    void add_actuation_motion();
    // Factor in (0, 1] that keeps every edge with a force-density unknown from
    // shortening by more than 80 percent under d.
    double step_limit_factor(const Vector& d) const;
    // X into the model, then geometry and conditions recomputed.
    bool write_back();
};
