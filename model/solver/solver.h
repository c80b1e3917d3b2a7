// The projection step that moves a model while keeping its conditions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "linalg/dense.h"
#include "linalg/least_norm.h"
#include "linalg/sparse_matrix.h"
#include "model/constraints/constraint.h"
#include "model/geometry_arrays.h"
#include "model/solver/actuation_rows.h"
#include "model/solver/length_jacobian.h"
#include "model/solver/gradient.h"

namespace plm {

class Model;

class Solver {
public:
    // Wall-clock split of the last step in seconds, for benchmarks; the step
    // never reads it.
    struct StepTimes {
        double assemble = 0;       // conditions, unknowns, motion, Jacobian
        double rows = 0;           // of assemble: the conditions rebuilt (0 when kept)
        double actuation = 0;      // of assemble: the fold actuation's matrix and solve
        double actuation_solve = 0;  // of actuation: its least-squares solve
        double jacobian = 0;       // of assemble: the Jacobian's rows and the residual
        double least_squares = 0;  // the projection solve
        LeastNormSolver::Report exact;  // split of the exact projection, when it ran
        double line_search = 0;    // probes and the final write-back
        double total = 0;
        std::size_t iterations = 0;  // of the projection solve by conjugate gradients
        int factorisations = 0;      // of the exact projection (0 or 1)
        int probes = 0;
        bool lengths_alone = false;  // the probes measured edge lengths only
    };

    Model* model = nullptr;  // owning model (back pointer)
    int max_iteration = 1000;     // bound on the least-squares iterations
    double precision = 1e-22;     // floor of the least-squares tolerance
    bool limit_step = false;      // step limiter on
    double residual_norm2 = 0;    // |residual|^2 after the last residual update

    Vector X;             // all unknowns, in the order the model numbers them
    Vector motion;        // desired displacement of every unknown for this step
    Vector residual;      // one entry per equality condition, by its id
    SparseMatrix jacobian;  // n_con rows by n_var columns
    Matrix spring_sum;    // n_var x 3 scratch: per-vertex sums of edge springs
    StepTimes last_step_times;

    Solver() = default;

    // Frees the vectors and scratch and clears the Jacobian.
    void reset();
    // Renumbers `m` and points the solver at it.
    void set_model(Model* m);
    void raise_iteration_cap() { max_iteration = 10000; }

    // One projection step: assemble, least-squares correction, optional step
    // limit, write-back and line search. False when the assembly runs out of
    // memory, and when the residual or the correction is not finite; in the
    // latter case the positions are left as they were.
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
    // The element arrays of the last step, when this solver steps m and they
    // still describe it (its topology and list sizes unchanged); null otherwise.
    const ElementArrays* current_elements(const Model& m) const {
        return model == &m && scratch_.elements.current_for(m) ? &scratch_.elements : nullptr;
    }
    // The model's condition rows were just built, numbered, for its present
    // state (set_constraints ends with this): the next assembly takes them
    // as they are unless an edit moves a revision or a switch first.
    void note_rows_built();

private:
    // Storage reused from step to step, so that large models do not allocate
    // it anew; a copy of the model starts without it.
    struct Scratch {
        SparseMatrix actuation;
        ActuationRefill actuation_refill;  // its refill from the values alone
        LengthJacobianRefill length_jacobian;  // the Jacobian's, when every row is a squared length
        Vector actuation_rhs, actuation_x;  // its fold increments and its solution
        // The exact correction; keeps its symbolic analysis while the
        // Jacobian's pattern stays the same.
        LeastNormSolver least_norm;
        // The model's elements as arrays, kept while its topology stays and
        // taken anew with every renumbering (the primary halves follow the ids).
        ElementArrays elements;
        // Rows by id, for the Jacobian's rows written in parallel.
        std::vector<Constraint*> rows_by_id;
        // The actuation's fold rows: the primary interior halves in order.
        std::vector<const Edge*> fold_edges;
        std::vector<unsigned char> interior;  // of each primary half: not on the boundary
        // The rows as a probe evaluates them when each is a squared-length
        // row (see take_length_rows): by id, the columns in X of the head
        // and the tail of the facet side whose update measures the row's
        // edge, and the edge's rest length.
        std::vector<std::array<int, 2>> probe_ends;
        std::vector<double> probe_rest;
        bool lengths_alone = false;
        // The assembly or the write-back filled the residual from the rows by id.
        bool residual_filled = false;
        // A probe rebuilt the rows: the records by id are gone.
        bool rebuilt_since_assembly = false;
        Scratch() = default;
        Scratch(const Scratch&) {}
        Scratch& operator=(const Scratch&) { return *this; }
        void clear() {
            actuation = SparseMatrix();
            actuation_refill.forget();
            length_jacobian.forget();
            actuation_rhs = Vector();
            actuation_x = Vector();
            least_norm.forget();
            elements = ElementArrays();
            rows_by_id = {};
            fold_edges = {};
            interior = {};
            probe_ends = {};
            probe_rest = {};
            lengths_alone = false;
            residual_filled = false;
            rebuilt_since_assembly = false;
        }
    };

    // The model's elements as arrays, taken anew after a change of topology.
    // Needs current ids (the primary halves).
    const ElementArrays& elements();
    // X into the model's positions, 2D coordinates, force densities and
    // support load.
    void store_unknowns();
    // residual from `rows` (ids in list order), as update_residual does once
    // the ids are current.
    void fill_residual(const std::list<Constraint>& rows);
    // The same from the rows by id, when the ids follow the list order.
    void fill_residual(const std::vector<Constraint*>& rows);
    // The residual that write_back and update_residual give at X, without the
    // parts of the rebuild that only the topology decides.
    void evaluate_residual();
    // Notes whether a probe needs the lengths alone: every row (in id order)
    // a squared-length row, and no family on that adds or drops rows as the
    // positions move.
    void take_length_rows(const std::vector<Constraint*>& rows);
    // The write-back's rows when take_length_rows found them all squared
    // lengths and no probe rebuilt them: the assembly's records with their
    // values recomputed from the updated lengths, the residual filled from
    // them. False (nothing done) otherwise.
    bool refresh_length_rows();
    // The residual evaluate_residual gives, from the edge lengths alone, when
    // take_length_rows found that they are all it needs; false (nothing
    // computed) otherwise.
    bool evaluate_lengths();
    // The condition rows rebuilt for the current positions, unnumbered: the
    // perimeter loops, the numbering and the consistency check cannot change
    // while only the unknowns move.
    void rebuild_rows();
    // Whether the model still has the rows of the last write-back: no change of
    // topology, positions, condition inputs or switches since.
    bool rows_current() const;

    // rows_from_ := the present revisions and switches, for rows that are
    // the same records as before (only their values refreshed).
    void note_rows_current();
    // Counts the rebuilds of the rows (here or by set_constraints): the
    // records of one generation are the same objects with the same terms.
    uint64_t rows_generation_ = 0;

    // What the rows of the last write-back were built from.
    struct RowsBuiltFrom {
        bool valid = false;
        uint64_t topology = 0, geometry = 0, conditions = 0;
        std::array<bool, ConstraintOptions::count> options{};
    };
    RowsBuiltFrom rows_from_;

    Scratch scratch_;
};

}  // namespace plm
