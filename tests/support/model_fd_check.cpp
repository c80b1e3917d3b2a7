/*
 * Compares analytic Jacobian rows with central differences. Rows are built once on an updated copy
 * of the model for the analytic side. Then each selected unknown is shifted up and down on fresh
 * copies, which go through update_all and the same builder before their values are read. Rows are
 * matched by position, so the builder has to return them in the same order on each probe.
 */
#include "tests/support/model_fd_check.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "model/geometry.h"
#include "model/solver/gradient.h"

using namespace plm;

namespace plm::test {

RowEntries gradient_of(const plm::Constraint& row) {
    plm::GradientRow entries;
    plm::add_gradient(entries, row);
    RowEntries out;
    // One row may name a column more than once: entries of 2 and 3 for column 5 become a single 5.
    for (const auto& [col, v] : entries) out[col] += v;
    return out;
}

double plain_value(const plm::Model&, const plm::Constraint& row, const plm::Model&) {
    return row.value;
}

RowValue frozen_inverse_hm(int power) {
    return [power](const plm::Model& probe, const plm::Constraint& row, const plm::Model& base) {
        // Swaps the probe's factor for the base one. With power 1, a base mean of 1 and a probe
        // mean of 2, a value x/2 is multiplied by 2 and gives x/1, so the change of the mean drops
        // out of the difference.
        const double ratio = get_harmonic_mean_length(probe) / get_harmonic_mean_length(base);
        return row.value * std::pow(ratio, power);
    };
}

void shift_unknown(plm::Model& model, int64_t column, double delta) {
    for (plm::Vert& v : model.vertlist) {
        // A vertex owns three columns in a row: with id_var 6, column 7 moves pos(1). A negative
        // id_var means not numbered. The loop does not stop at a match, so other owners of the
        // column move as well.
        if (v.id_var >= 0 && column >= v.id_var && column < v.id_var + 3)
            v.pos(int(column - v.id_var)) += delta;
        if (v.xy.id_var >= 0 && column >= v.xy.id_var && column < v.xy.id_var + 2) {
            if (column == v.xy.id_var)
                v.xy.x += delta;
            else
                v.xy.y += delta;
        }
    }
    for (plm::Edge& e : model.edgelist)
        if (e.id_var >= 0 && e.id_var == column) e.force_density += delta;
    if (model.support_load.id_var >= 0 && model.support_load.id_var == column)
        model.support_load.value += delta;
}

std::vector<int64_t> unknown_columns(const plm::Model& model, const FdUnknowns& which) {
    // The set drops columns that several owners share and yields the rest in ascending order.
    std::set<int64_t> cols;
    for (const plm::Vert& v : model.vertlist) {
        if (which.positions && v.id_var >= 0)
            for (int i = 0; i < 3; ++i) cols.insert(v.id_var + i);
        if (which.crease_pattern && v.xy.id_var >= 0)
            for (int i = 0; i < 2; ++i) cols.insert(v.xy.id_var + i);
    }
    if (which.force_densities)
        for (const plm::Edge& e : model.edgelist)
            if (e.id_var >= 0) cols.insert(e.id_var);
    if (which.extras && model.support_load.id_var >= 0) cols.insert(model.support_load.id_var);
    return {cols.begin(), cols.end()};
}

namespace {

// Builds the rows on a fresh copy of `model` with one unknown shifted.
std::vector<double> probe_values(const plm::Model& model, const plm::Model& base,
                                 const RowBuilder& build, const RowValue& value, int64_t column,
                                 double delta) {
    // The copy keeps the shift, and whatever the builder changes, away from the caller's model and
    // from the next probe.
    plm::Model probe(model);
    if (delta != 0) shift_unknown(probe, column, delta);
    // Geometry has to be brought up to date after the shift, because the builder expects a model
    // with current geometry.
    update_all(probe);
    const std::vector<plm::Constraint> rows = build(probe);
    std::vector<double> values;
    values.reserve(rows.size());
    for (const plm::Constraint& r : rows) values.push_back(value(probe, r, base));
    return values;
}

}  // namespace

FdResult fd_check_rows(const plm::Model& model, const RowBuilder& build, const RowValue& value,
                       const FdOptions& options) {
    FdResult result;
    std::ostringstream report;

    plm::Model base(model);
    update_all(base);
    const std::vector<plm::Constraint> rows = build(base);
    result.row_count = rows.size();
    std::vector<RowEntries> analytic;
    for (const plm::Constraint& r : rows) analytic.push_back(gradient_of(r));

    const std::vector<int64_t> cols = unknown_columns(base, options.unknowns);
    std::vector<RowEntries> numeric(rows.size());
    const double h = options.step;
    for (int64_t col : cols) {
        const std::vector<double> plus = probe_values(model, base, build, value, col, h);
        const std::vector<double> minus = probe_values(model, base, build, value, col, -h);
        // With a different number of rows, equal positions could stand for different conditions,
        // so the column gets no differences. Its numeric side then counts as zero in the
        // comparison below.
        if (plus.size() != rows.size() || minus.size() != rows.size()) {
            result.ok = false;
            report << "column " << col << ": row count changed (" << rows.size() << " -> "
                   << plus.size() << ", " << minus.size() << ")\n";
            continue;
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            // Central differences cancel the second-order term: for x squared at 3, ((3+h)^2 -
            // (3-h)^2) / 2h is exactly 6 before rounding.
            const double d = (plus[r] - minus[r]) / (2 * h);
            if (d != 0) numeric[r][col] = d;
        }
    }

    result.rows.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        FdRowResult& rr = result.rows[r];
        // The comparison covers the selected unknowns only; gradient entries in other columns are
        // passed over.
        for (int64_t col : cols) {
            const auto a_it = analytic[r].find(col);
            const auto n_it = numeric[r].find(col);
            const double a = a_it == analytic[r].end() ? 0.0 : a_it->second;
            const double n = n_it == numeric[r].end() ? 0.0 : n_it->second;
            if (a == 0 && n == 0) continue;
            rr.columns.push_back({col, a, n});
            // The error is absolute for entries up to 1 and relative above. An analytic 200
            // against a numeric 200.0001 gives about 5e-7 and passes at 1e-6, while 0.5 against
            // 0.50001 gives 1e-5 and fails.
            const double err = std::abs(a - n) / std::max({1.0, std::abs(a), std::abs(n)});
            rr.max_error = std::max(rr.max_error, err);
            // Written as a negated test so that a NaN error fails; std::max above leaves max_error
            // unchanged in that case.
            if (!(err <= options.tolerance)) {
                result.ok = false;
                report << "row " << r << " column " << col << ": analytic " << a << ", numeric "
                       << n << "\n";
            }
        }
    }
    result.report = report.str();
    return result;
}

FdColumn fd_column(const plm::Model& model, const RowBuilder& build, size_t row, int64_t column,
                   const RowValue& value, double step) {
    plm::Model base(model);
    update_all(base);
    const std::vector<plm::Constraint> rows = build(base);
    FdColumn out{column, 0.0, 0.0};
    // A row beyond the end yields zeros on both sides rather than an error.
    if (row >= rows.size()) return out;
    const RowEntries a = gradient_of(rows[row]);
    if (auto it = a.find(column); it != a.end()) out.analytic = it->second;
    const std::vector<double> plus = probe_values(model, base, build, value, column, step);
    const std::vector<double> minus = probe_values(model, base, build, value, column, -step);
    // If the row is absent from either probe, numeric stays 0.
    if (row < plus.size() && row < minus.size()) out.numeric = (plus[row] - minus[row]) / (2 * step);
    return out;
}

}  // namespace plm::test
