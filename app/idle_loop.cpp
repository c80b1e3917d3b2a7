#include "app/idle_loop.h"

#include <algorithm>
#include <cstdlib>

#include "app/workspace.h"
#include "model/consistency.h"
#include "model/forces.h"
#include "model/geometry.h"

namespace plm {

namespace {

constexpr double fold_factor = 0.125;     // held fold: factor of the actuation
constexpr double tension_step = 0.0125;   // held fold and unfold of a tensegrity
constexpr double nudge_scale = 0.01;      // nudge radius per harmonic mean length
constexpr double acceleration_step = 0.25;
constexpr int random_max = 32767;
// Draws of three numbers before the nudge gives up on a vertex. A uniform
// source lands inside the ball about half the time.
constexpr int max_draws = 1000;

}  // namespace

Model* ModelGate::workable(Workspace& ws) {
    if (!ws.has_model()) return nullptr;
    Model& m = *ws.poly_current;
    if (m.vertlist.empty()) return nullptr;
    const TopologyStamp now = TopologyStamp::of(m);
    if (now != checked_) {
        ok_ = check_consistency(m);
        checked_ = now;
    }
    return ok_ ? &m : nullptr;
}

bool run_cycle(Workspace& ws, ModelGate& gate, bool layout_shown) {
    if (!gate.workable(ws)) return false;
    ws.refresh_geometry();
    ws.step();
    // The step may have rolled the history back to a model that cannot be
    // laid out; the next cycle's gate decides about it.
    if (layout_shown && gate.workable(ws)) ws.refresh_layout();
    return true;
}

KeyTimer::KeyTimer() : random15([] { return std::rand() & random_max; }) {}

Model& KeyTimer::begin_press(Workspace& ws) {
    ws.poll_keys();
    if (key_acceleration == 1.0) ws.push_snapshot();
    ws.refresh_geometry();
    Model& m = *ws.poly_current;
    clear_forces(m);
    return m;
}

void KeyTimer::random_direction(double u[3]) {
    for (int draw = 0; draw < max_draws; ++draw) {
        for (int k = 0; k < 3; ++k) u[k] = 2.0 * (random15() & random_max) / random_max - 1.0;
        if (u[0] * u[0] + u[1] * u[1] + u[2] * u[2] < 1) return;
    }
    u[0] = u[1] = u[2] = 0;
}

bool KeyTimer::tick(Workspace& ws, ModelGate& gate, const HeldKeys& keys, bool folded_has_focus) {
    if (tick_count++ % 8 == 0) return false;
    if (!ws.has_model()) return true;

    const bool fold = folded_has_focus && keys.folding();
    const bool unfold = folded_has_focus && keys.unfolding();
    const bool nudge = folded_has_focus && keys.n;
    const bool down = folded_has_focus && keys.down;
    const bool up = folded_has_focus && keys.up;
    // A model that fails its check is left alone here as in the idle step:
    // the force and fold loops follow its links.
    if ((fold || unfold || nudge || down || up) && !gate.workable(ws)) return true;
    const bool shaky = ws.constraint[ConstraintOptions::shaky];

    if (fold) {
        Model& m = begin_press(ws);
        const double a = key_acceleration;
        if (keys.shift) {
            add_area_forces(m, fold_factor * a, !ws.draw_tensegrity);
        } else if (ws.draw_tensegrity) {
            const double e = tension_step * a;
            for (Edge& h : m.edgelist) {
                if (h.type == edge_valley || h.type == edge_supp_mountain)
                    h.force += std::min(-0.0001 * e, e * h.force_density);
                else if (h.type == edge_mountain || h.type == edge_supp_valley)
                    h.force += std::max(0.0001 * e, e * h.force_density);
            }
        } else {
            actuate_main_creases(m, fold_factor * a);
        }
        if (shaky && center_force_view) center_force_view();
        key_acceleration += acceleration_step;
        ws.step();
    }
    if (unfold) {
        Model& m = begin_press(ws);
        if (ws.draw_tensegrity) {
            const double e = tension_step * key_acceleration;
            for (Edge& h : m.edgelist) h.force -= e * h.force_density;
        } else {
            actuate_supplementary_creases(m);
        }
        key_acceleration += acceleration_step;
        if (shaky && center_force_view) center_force_view();
        ws.step();
    }
    if (nudge) {
        ws.refresh_geometry();
        Model& m = *ws.poly_current;
        clear_forces(m);
        const double s = get_harmonic_mean_length(m) * nudge_scale * key_acceleration;
        double u[3];
        for (Vert& v : m.vertlist) {
            random_direction(u);
            v.force = vector3dT<double>(u[2], u[1], u[0]) * s;
        }
        key_acceleration += acceleration_step;
        ws.step();
    }
    for (const auto& [held, g] : {std::pair{down, 1.0}, std::pair{up, -1.0}}) {
        if (!held) continue;
        ws.refresh_geometry();
        Model& m = *ws.poly_current;
        clear_forces(m);
        add_gravity(m, g);
        ws.step();
    }
    if (!folded_has_focus || !(keys.folding() || keys.unfolding() || keys.n)) key_acceleration = 1.0;
    return true;
}

}  // namespace plm
