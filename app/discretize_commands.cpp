#include "app/discretize_commands.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

#include "app/parameter_commands.h"
#include "core/messages.h"
#include "model/constraints/constraint.h"
#include "model/geometry.h"
#include "pattern/discretize.h"
#include "pattern/lattice_snap.h"
#include "pattern/singularities.h"

namespace plm {

namespace {

using Opt = ConstraintOptions;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// ---- answers ----

LengthVerdict judge_length_steps(std::string_view unit, std::string_view division) {
    LengthVerdict v;
    if (unit.empty()) return v;
    v.action = LengthVerdict::ask_again;
    // Finite numbers only: "nan" and "inf" give no lengths either.
    const std::optional<double> u = parse_number(unit), d = parse_number(division);
    if (!u || !d) {
        v.why = "The unit length and the division must be numbers.";
        return v;
    }
    if (!(*u > 0)) {
        v.why = "The unit length must be greater than 0.";
        return v;
    }
    // Truncated toward zero, as the division is a whole count of steps.
    const double whole = std::trunc(*d);
    if (!(whole >= 1 && whole <= INT_MAX)) {
        v.why = "The division of the octave must be a number from 1 to " + std::to_string(INT_MAX) + ".";
        return v;
    }
    v.action = LengthVerdict::accept;
    v.steps = {*u, static_cast<int>(whole)};
    return v;
}

CountVerdict judge_singularity_count(std::string_view answer) {
    CountVerdict v;
    if (answer.empty()) return v;
    v.action = CountVerdict::ask_again;
    std::string_view text = trimmed(answer);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return v;
    std::int64_t n = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n, 10);
    if (ec != std::errc() || ptr != end) return v;  // not a whole number, or out of range
    v.action = CountVerdict::accept;
    v.count = n;
    return v;
}

// ---- applied from the answers ----

bool discretize_angle(Workspace& ws, int division, ConstraintMenu menu, CommandCanvases& canvases) {
    if (!ws.has_model() || division < 3) return false;
    ws.push_snapshot();
    Model& m = *ws.poly_current;
    // The corners as the positions stand.
    update_all(m);
    set_discrete_sector_targets(m, division);
    menu.fix_intrinsic_angle = true;
    apply_constraint_switches(ws, menu, canvases);
    return true;
}

bool kd_lattice(Workspace& ws, const LatticeChoice& choice) {
    if (!ws.has_model()) return false;
    update_all(*ws.poly_current);
    const std::string problem = lattice_problem(*ws.poly_current, choice.grids);
    if (!problem.empty()) {
        message("%s\n", problem.c_str());
        return false;
    }
    ws.push_snapshot();
    snap_to_lattice(*ws.poly_current, choice.grids, choice.name);
    ws.apply_constraints();
    return true;
}

bool discretize_length(Workspace& ws, const LengthSteps& steps) {
    if (!ws.has_model() || steps.division < 1 || !std::isfinite(steps.unit) || !(steps.unit > 0)) return false;
    // Every rest length and rigid flag changes and the solves move the
    // vertices: one undo takes all of it back.
    update_all(*ws.poly_current);
    ws.push_snapshot();
    return discretize_lengths(*ws.poly_current, steps.division, steps.unit).ok;
}

void developablize(Workspace& ws, std::int64_t keep) {
    if (!ws.has_model()) return;
    ws.constraint[Opt::develop] = true;
    ws.constraint[Opt::approximate] = true;
    ws.simulation_off = true;
    // Design mode now, as the next key poll would make it: in simulation
    // mode every length is held and no developability row is built, so the
    // solves below would ignore the vertices made developable.
    ws.poll_keys();
    ws.apply_constraints();
    // A negative count becomes one larger than any model: no vertex is freed.
    reduce_singularities(*ws.poly_current, static_cast<std::uint64_t>(keep));
}

// ---- the commands, asking first ----

bool discretize_angle_command(Workspace& ws, DiscretizeQuestions& ask, const ConstraintMenu& menu,
                              CommandCanvases& canvases) {
    if (!ws.has_model()) return false;
    const std::optional<int> division = ask.angle_division();
    return division && discretize_angle(ws, *division, menu, canvases);
}

bool kd_lattice_command(Workspace& ws, DiscretizeQuestions& ask) {
    if (!ws.has_model()) return false;
    const std::optional<LatticeChoice> choice = ask.lattice();
    return choice && kd_lattice(ws, *choice);
}

bool discretize_length_command(Workspace& ws, DiscretizeQuestions& ask) {
    if (!ws.has_model()) return false;
    for (;;) {
        const std::string unit = ask.prompt("Specify Unit Length", "Length", prompt_default(1.0));
        const std::string division = ask.prompt("Specify division of octave", "Division", "2");
        const LengthVerdict verdict = judge_length_steps(unit, division);
        switch (verdict.action) {
        case LengthVerdict::stop: return false;
        case LengthVerdict::accept: return discretize_length(ws, verdict.steps);
        case LengthVerdict::ask_again: ask.explain("Discretize Length", verdict.why); break;
        }
    }
}

bool developablize_command(Workspace& ws, DiscretizeQuestions& ask) {
    if (!ws.has_model()) return false;
    ws.push_snapshot();
    for (;;) {
        const CountVerdict verdict = judge_singularity_count(ask.prompt("Specify number of singularities", "Num:", "4"));
        switch (verdict.action) {
        case CountVerdict::stop: return false;  // the snapshot stays
        case CountVerdict::accept: developablize(ws, verdict.count); return true;
        case CountVerdict::ask_again:
            ask.explain("Developablize", "The number of singularities must be a whole number.");
            break;
        }
    }
}

}  // namespace plm
