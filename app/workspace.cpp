#include "app/workspace.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "app/timestamp.h"
#include "core/assert.h"
#include "core/messages.h"
#include "model/change.h"
#include "model/consistency.h"
#include "model/constraints/constraint_set.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/tags.h"

namespace plm {

using Opt = ConstraintOptions;

namespace {

constexpr std::size_t fps_window = 32;
constexpr double converged = 1e-10;

std::string working_directory() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// Mode 3: every vertex moves by its force, each edge's spring once (head +, tail -).
void explicit_move(Model& m) {
    for (Vert& v : m.vertlist) v.pos += v.force;
    for (Edge& e : m.edgelist) {
        if (e.primary_sign() != 1) continue;
        e.vert->pos += e.spring;
        e.pair->vert->pos -= e.spring;
    }
    // The solver's rows and the views follow the positions only through this.
    positions_changed(m);
}

}  // namespace

RefreshStamp RefreshStamp::of(const Model& m) {
    return {TopologyStamp::of(m), m.revision.geometry, m.revision.conditions, m.option};
}

ConditionSwitches default_condition_switches() {
    ConditionSwitches s{};
    s[Opt::rigid_segment] = true;
    s[Opt::stitch] = true;
    s[Opt::avoid_thin] = true;
    s[Opt::step_limiter] = true;
    return s;
}

Workspace::Workspace() : open_dir(working_directory()), save_dir(open_dir) {}

void Workspace::apply_startup_settings() {
    solver_mode = SolverMode::constraint_on;
    for (Opt::Index i : {Opt::penalty, Opt::adaptive_mesh, Opt::develop, Opt::boundary_keep, Opt::flat,
                         Opt::planar, Opt::approximate})
        constraint[i] = false;
    constraint[Opt::rigid_segment] = true;
    simulation_off = false;
    tab_latch = simulation_off;
    constraint[Opt::lock_lengths] = !tab_latch;
    draw_multi = true;
}

// ---- condition switches ----

void Workspace::apply_constraints() {
    if (!has_model()) return;
    // With develop_robust the crease-pattern coordinates become unknowns
    // that start where the last unfolding put them: it must be the present one.
    if (constraint[Opt::develop_robust] && !poly_current->option[Opt::develop_robust]) {
        refresh_layout();
        // The rows built below read the crease-pattern lengths.
        refresh_geometry();
    }
    // Rows rebuilt for the same switches change nothing a file holds.
    const bool unchanged = !has_unsaved_changes() && poly_current->option == constraint;
    poly_current->option = constraint;
    show_flat_edges = !(constraint[Opt::planar] || draw_tensegrity);
    set_constraints(*poly_current);
    if (unchanged) mark_saved();
}

void Workspace::load_constraints() {
    if (!has_model()) return;
    constraint = poly_current->option;
    show_flat_edges = !(constraint[Opt::planar] || draw_tensegrity);
}

// ---- history ----

void Workspace::adopt(Model& model) { model.solver.set_model(&model); }

void Workspace::push_snapshot() {
    if (!has_model()) return;
    // The solver's matrices are not worth copying.
    poly_current->solver.reset();
    const bool geometry_current = geometry_taken_ == RefreshStamp::of(*poly_current);
    const bool layout_current_before = layout_current();
    poly_current = polyhedra.emplace(std::next(poly_current), *poly_current);
    adopt(*poly_current);
    check_consistency(*poly_current);
    // The copy carries the derived data as they were.
    if (geometry_current) geometry_taken_ = RefreshStamp::of(*poly_current);
    if (layout_current_before) layout_taken_ = RefreshStamp::of(*poly_current);
}

void Workspace::undo() {
    if (!has_model() || poly_current == polyhedra.begin()) return;
    --poly_current;
    poly_current->solver.reset();
    adopt(*poly_current);
    poly_current->option[Opt::lock_lengths] = constraint[Opt::lock_lengths];
    load_constraints();
}

void Workspace::redo() {
    if (!has_model()) return;
    poly_current->solver.reset();
    if (std::next(poly_current) != polyhedra.end()) {
        ++poly_current;
            adopt(*poly_current);
    }
    load_constraints();
}

void Workspace::undo_and_discard() {
    if (!has_model() || poly_current == polyhedra.begin()) return;
    const auto left = poly_current;
    undo();
    if (&*left == saved_model_) saved_model_ = nullptr;
    // A later model at its address is another model.
    forget_refreshes();
    polyhedra.erase(left);
}

void Workspace::clear_history() {
    if (!has_model()) return;
    poly_current->solver.reset();
    polyhedra.clear();
    poly_current = polyhedra.end();
    saved_model_ = nullptr;
    forget_refreshes();
}

// ---- saving ----

void Workspace::mark_saved() {
    saved_model_ = has_model() ? &*poly_current : nullptr;
    if (saved_model_) saved_revision_ = saved_model_->revision;
}

bool Workspace::has_unsaved_changes() const {
    if (!has_model()) return false;
    const Model& m = *poly_current;
    const Model::Revision& r = m.revision;
    return &m != saved_model_ || r.topology != saved_revision_.topology || r.geometry != saved_revision_.geometry ||
           r.conditions != saved_revision_.conditions;
}

namespace {

// Whether a command or a tool has asked the next step to move the model:
// forces, springs or fold increments set since the last step (which clears
// them).
bool step_is_driven(const Model& m) {
    const vector3dT<double> zero(0, 0, 0);
    for (const Vert& v : m.vertlist)
        if (!(v.force == zero)) return true;
    for (const Edge& e : m.edgelist)
        if (e.fold_increment != 0 || e.force != 0 || !(e.spring == zero)) return true;
    return false;
}

}  // namespace

// ---- the solve step ----

void Workspace::configure_solver(Model& model) const {
    model.solver.max_iteration = ctrl_held ? 1 : std::max(model.max_num_iteration, 0);
    model.solver.limit_step = model.option[Opt::step_limiter];
}

void Workspace::roll_back() {
    poly_current->solver.reset();
    undo_and_discard();
    if (poly_current != polyhedra.begin()) {
        poly_current->solver.reset();
        --poly_current;
            if (poly_current == polyhedra.begin()) {
            // Work goes on in a fresh copy; the first snapshot stays as it was.
            push_snapshot();
        } else {
            adopt(*poly_current);
        }
    }
    load_constraints();
}

void Workspace::step() {
    if (!PLM_ASSERT_MSG(has_model(), "poly_current != polyhedra.end()")) return;
    const auto t0 = std::chrono::steady_clock::now();
    sample_fps();
    // A step on a saved model that nothing drives only settles it.
    const bool settling = !has_unsaved_changes() && !step_is_driven(*poly_current);
    bool ok = true;
    double r = 0;
    {
        // Valid only until the roll-back below.
        Model& m = *poly_current;
        adapt_mesh(m, m.solver.current_elements(m));
        configure_solver(m);
        switch (solver_mode) {
        case SolverMode::constraint_on:
            if (solver_step_hook) {
                ok = solver_step_hook(m);
            } else {
                ok = m.solver.step();
                // The solver's write-back leaves the geometry of the positions it wrote.
                if (ok) geometry_taken_ = RefreshStamp::of(m);
            }
            r = m.solver.residual_norm2;
            break;
        case 1:
        case 2:
            r = m.solver.residual_norm2;
            break;
        default:
            explicit_move(m);
            break;
        }
        if (ok) {
            m.prev_step_residual = m.step_residual;
            m.step_residual = r;
        }
    }
    if (!ok) roll_back();

    Model& m = *poly_current;
    clear_forces(m);
    // Only what the step did not bring up to date (the 2D layouts are left
    // to whoever shows or reads them).
    refresh_geometry();
    if (m.step_residual < converged && m.prev_step_residual >= converged) print_timestamp(*clock);
    // Unless it rolled back to another model.
    if (settling && &m == saved_model_) mark_saved();
    ++work.steps;
    work.step_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Workspace::shift_frame(int d) {
    if (!has_model()) return;
    poly_current->current_frame += d;
    check_keyframes(*poly_current, d);
    message("%d ", poly_current->current_frame);
}

void Workspace::enter_simulation() {
    if (!has_model()) return;
    const bool changes_shape = constraint[Opt::develop] || constraint[Opt::develop_robust] ||
                               constraint[Opt::flat] || constraint[Opt::planar] ||
                               constraint[Opt::tensegrity] || constraint[Opt::gravity];
    if (changes_shape) take_rest_lengths(*poly_current);
    constraint[Opt::lock_lengths] = true;
    assign_ids(*poly_current);
    apply_constraints();
}

void Workspace::sample_fps() {
    step_times.push_back(clock->steady_now());
    if (step_times.size() > fps_window) step_times.pop_front();
    if (step_times.size() < fps_window) return;
    const double span_ms =
        std::chrono::duration<double, std::milli>(step_times.back() - step_times.front()).count();
    // 32 steps within one clock tick leave the last rate standing.
    if (span_ms > 0) fps = 1000.0 * static_cast<double>(fps_window) / span_ms;
}

// ---- derived data of the current model ----

void Workspace::refresh_geometry() {
    if (!has_model()) return;
    Model& m = *poly_current;
    const RefreshStamp now = RefreshStamp::of(m);
    if (now == geometry_taken_) return;
    const auto t0 = std::chrono::steady_clock::now();
    update_all(m);
    geometry_taken_ = now;
    ++work.geometry;
    work.geometry_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool Workspace::layout_current() const { return has_model() && layout_taken_ == RefreshStamp::of(*poly_current); }

void Workspace::refresh_layout() {
    if (!has_model() || layout_current()) return;
    refresh_geometry();
    const auto t0 = std::chrono::steady_clock::now();
    Model& m = *poly_current;
    update_2d(m, Geometry::current);
    layout_taken_ = RefreshStamp::of(m);
    // An unfolding moves the crease-pattern coordinates, and with them the
    // crease-pattern lengths of the geometry.
    if (update_2d_unfolds(m)) geometry_taken_ = {};
    ++work.layout;
    work.layout_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Workspace::forget_refreshes() {
    geometry_taken_ = {};
    layout_taken_ = {};
}

void Workspace::poll_keys() {
    const bool tab = keys->tab_down();
    if (tab != simulation_off && !tab_latch) {
        if (has_model()) {
            constraint[Opt::lock_lengths] = false;
            apply_constraints();
        }
        tab_latch = true;
    } else if (tab == simulation_off && tab_latch) {
        enter_simulation();
        tab_latch = false;
    }
    ctrl_held = keys->ctrl_down();
    if (has_model()) configure_solver(*poly_current);
}

}  // namespace plm
