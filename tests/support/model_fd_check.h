// Finite-difference check of condition rows: the Jacobian row that the
// gradient code writes for a condition against central differences of the
// condition's value, rebuilt on perturbed copies of the model.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/constraints/constraint.h"
#include "model/model.h"

namespace plm::test {

// Column -> entry, repeated columns summed.
using RowEntries = std::map<int64_t, double>;

// The row's Jacobian entries through the gradient code.
RowEntries gradient_of(const plm::Constraint& row);

// Builds the rows under test on a model whose geometry is current (it may
// change the model, e.g. latches; each probe gets its own copy).
using RowBuilder = std::function<std::vector<plm::Constraint>(plm::Model&)>;

// The quantity a row linearises, read on a probe. `base` is the unperturbed
// model, so a scale such as 1/hm can be frozen at its value there.
using RowValue =
    std::function<double(const plm::Model& probe, const plm::Constraint& row, const plm::Model& base)>;

// row.value (the default).
double plain_value(const plm::Model& probe, const plm::Constraint& row, const plm::Model& base);
// row.value with a factor 1/hm^power frozen at the base model's hm.
RowValue frozen_inverse_hm(int power);

// Which unknowns to perturb.
struct FdUnknowns {
    bool positions = true;        // vertex x, y, z
    bool force_densities = true;  // edge force densities (when numbered)
    bool crease_pattern = true;   // crease-pattern x, y (when numbered)
    bool extras = true;           // the support load (when numbered)
};

struct FdOptions {
    double step = 1e-6;
    double tolerance = 1e-6;  // relative to max(1, |entry|)
    FdUnknowns unknowns;
};

struct FdColumn {
    int64_t column;
    double analytic;
    double numeric;
};

struct FdRowResult {
    std::vector<FdColumn> columns;  // every column either side reports
    double max_error = 0;
};

struct FdResult {
    bool ok = true;
    std::string report;               // human-readable mismatches
    std::vector<FdRowResult> rows;    // per row, in build order
    size_t row_count = 0;
};

// Runs `build` on a copy of `model` after update_all, takes each row's gradient,
// and compares it with central differences: each unknown is shifted by +-step
// on a fresh copy of `model` (so flags that compare with the previous update,
// such as flipped facets, see the same history), followed by update_all and
// `build`. Fails when the number of rows changes between probes.
FdResult fd_check_rows(const plm::Model& model, const RowBuilder& build,
                       const RowValue& value = plain_value, const FdOptions& options = {});

// The same comparison for one column only: (analytic, numeric) of row `row`.
FdColumn fd_column(const plm::Model& model, const RowBuilder& build, size_t row, int64_t column,
                   const RowValue& value = plain_value, double step = 1e-6);

// Moves unknown `column` of `model` by `delta` (every vertex, edge half or
// variable that owns the column).
void shift_unknown(plm::Model& model, int64_t column, double delta);

// Columns of every unknown selected by `which` (model numbered).
std::vector<int64_t> unknown_columns(const plm::Model& model, const FdUnknowns& which);

}  // namespace plm::test
