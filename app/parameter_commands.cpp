/*
 * Carries out parameter changes on a model and converts between its units (radians, fractions) and
 * those of the dialogs (whole degrees, per mille, typed text). slider_form reads the model into a
 * form, and apply_slider_values checks the returned values against the same form before writing
 * them back. Typed answers pass through parse_any and become a number or a Verdict. Changes that
 * affect the solver's conditions end with conditions_changed, after the data it depends on is up
 * to date. Functions taking the Workspace push a snapshot first and only then fetch the model to
 * edit.
 */
#include "app/parameter_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/assert.h"
#include "model/change.h"
#include "model/geometry.h"
#include "model/numbering.h"
#include "model/parts.h"
#include "model/stitches.h"
#include "model/tags.h"

namespace plm {

namespace {

constexpr double degrees_per_radian = 57.29577951308232;
constexpr double radians_per_degree = 0.017453292519943295;

// Truncates toward zero after holding x within [lo, hi]: no cast of a value
// an int cannot hold, NaN to the low end.
int held_int(double x, int lo, int hi) {
    // Written as a negated comparison so that NaN, which fails every ordering test, lands here
    // too. Both bounds are checked before the cast, because converting a double outside the range
    // of int is undefined.
    if (!(x >= lo)) return lo;
    if (x > hi) return hi;
    return static_cast<int>(x);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The whole text as a C-locale number, infinities and NaN included.
std::optional<double> parse_any(std::string_view text) {
    // std::from_chars skips no blanks and takes no leading plus, so both are dealt with before the
    // call.
    text = trimmed(text);
    // A plus sign as strtod takes it ("+-1" stays an error).
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Reading must stop exactly at the end: "12abc" stops at the a and is refused. A number too
    // large for a double, such as "1e999", comes back with an error code and is refused as well.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Only a truly empty answer stops. An answer of blanks alone is not empty, fails to parse and asks
// again without a reason, while "inf" parses and asks again with one.
Verdict judge_number(std::string_view answer) {
    Verdict v;
    if (answer.empty()) return v;  // stop: cancelled or nothing typed
    const std::optional<double> x = parse_any(answer);
    v.action = Verdict::ask_again;
    if (!x) return v;
    if (!std::isfinite(*x)) {
        v.why = "Please enter a finite number.";
        return v;
    }
    v.action = Verdict::accept;
    v.value = *x;
    return v;
}

template <class Get>
double running_mean(const Model& m, Get get) {
    double mean = 0;
    double k = 0;
    for (const Edge* e : m.selected_edges) {
        if (!PLM_ASSERT(e != nullptr)) continue;
        // Updates the mean in place, with k the number of edges counted so far. For 2 and then 4
        // it goes 0*0/1 + 2/1 = 2, then 2*1/2 + 4/2 = 3. A null entry is skipped before k grows,
        // so it does not pull the mean down.
        mean = mean * k / (k + 1) + get(*e) / (k + 1);
        k += 1;
    }
    return mean;
}


// Callers check has_model first, as the pointer is not tested here. They call this after
// push_snapshot, so that the edit goes to the model that is current from then on.
Model& current(Workspace& ws) { return *ws.poly_current; }

}  // namespace

// ---- sliders ----

int slider_degrees(double radians, int lo, int hi) { return held_int(radians * degrees_per_radian + 0.5, lo, hi); }

// There is no rounding here, unlike slider_degrees, which adds 0.5 first: 0.2999 gives 299.
int slider_permil(double value, int lo, int hi) { return held_int(value * 1000, lo, hi); }

double slider_radians(int degrees) { return degrees / 180.0 * 3.141592653589793; }

// The ranges and the slider order are defined only here. apply_slider_values reads the answers by
// position, so a slider added or moved here needs the same change there.
SliderForm slider_form(SliderCommand command, const Model& m) {
    switch (command) {
    case SliderCommand::thin_limit:
        return {"Thin Limit", {{"limit angle", 0, 30, slider_degrees(m.thin_limit, 0, 30)}}};
    case SliderCommand::flat_limit:
        return {"Flat Limit",
                {{"valley angle", 0, 90, slider_degrees(m.valley_limit, 0, 90)},
                 {"mount angle", 0, 90, slider_degrees(m.mountain_limit, 0, 90)}}};
    case SliderCommand::force_density:
        return {"Force Density Prop",
                {{"min:max permil", 0, 1000, slider_permil(m.force_density_ratio, 0, 1000)}}};
    case SliderCommand::triangulation_flexibility:
        return {"Triangulation Flexibility",
                {{"flexibility", 0, 1000, slider_permil(m.triangulation_flexibility, 0, 1000)}}};
    case SliderCommand::precision:
        // The model's values may lie outside the slider ranges. They are shown clamped, so
        // pressing OK without moving a slider stores the clamped value.
        return {"Solver Precision",
                {{"Precision Digit", 4, 25, std::clamp(m.precision_digit, 4, 25)},
                 {"Max Num Iteration", 1, 1000, std::clamp(m.max_num_iteration, 1, 1000)}}};
    }
    return {};
}

void apply_slider_values(SliderCommand command, Model& m, const std::vector<int>& values) {
    const SliderForm form = slider_form(command, m);
    // A list of the wrong length changes nothing; the indexing below relies on this check.
    if (!PLM_ASSERT(values.size() == form.sliders.size())) return;
    std::vector<int> v(values.size());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::clamp(values[i], form.sliders[i].min, form.sliders[i].max);

    switch (command) {
    case SliderCommand::thin_limit: m.thin_limit = slider_radians(v[0]); break;
    case SliderCommand::flat_limit:
        m.valley_limit = slider_radians(v[0]);
        m.mountain_limit = slider_radians(v[1]);
        break;
    case SliderCommand::force_density: m.force_density_ratio = v[0] / 1000.0; break;
    case SliderCommand::triangulation_flexibility: m.triangulation_flexibility = v[0] / 1000.0; break;
    case SliderCommand::precision:
        m.precision_digit = v[0];
        m.max_num_iteration = v[1];
        // The solver keeps its own copy of both settings, so they are written together. Six digits
        // give a precision of 0.1^6, about 0.000001. The early return skips the edge update, which
        // these settings do not need.
        m.solver.max_iteration = m.max_num_iteration;
        m.solver.precision = std::pow(0.1, m.precision_digit);
        return;
    }
    // The model's edge parameters reach the half-edges here, and the rows read them there.
    update_all(m);
    conditions_changed(m);
}

// ---- text answers ----

std::optional<double> parse_number(std::string_view text) {
    const std::optional<double> x = parse_any(text);
    if (x && std::isfinite(*x)) return x;
    return std::nullopt;
}

Verdict judge_angle(std::string_view answer) { return judge_number(answer); }

Verdict judge_length(std::string_view answer) {
    Verdict v = judge_number(answer);
    // The test applies only to accepted numbers, so the reason already given for an infinite
    // answer is kept.
    if (v.action == Verdict::accept && !(v.value > 0)) {
        v.action = Verdict::ask_again;
        v.why = "The length must be greater than 0.";
    }
    return v;
}

std::string prompt_default(double value) {
    // Large enough for any finite double: at most 309 digits before the point, plus a sign, the
    // point and six decimals. std::to_chars ignores the locale, so parse_any can read the text
    // back.
    char buf[400];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return "0.000000";
    return std::string(buf, ptr);
}

double mean_target_angle_degrees(const Model& m) {
    return running_mean(m, [](const Edge& e) { return e.target_fold_angle; }) * degrees_per_radian;
}

double mean_rest_length(const Model& m) {
    return running_mean(m, [](const Edge& e) { return e.rest_length; });
}

void set_target_angle(Model& m, double degrees) {
    // The edges hold radians: an answer of 90 is stored as about 1.5708.
    const double value = degrees * radians_per_degree;
    for (Edge* e : m.selected_edges)
        if (PLM_ASSERT(e != nullptr)) e->set_target_angle(value);
    // Fold angles are measured against their targets.
    positions_changed(m);
    conditions_changed(m);
}

bool set_rest_length(Model& m, double length, bool make_rigid) {
    // Checked before the loop, so a refused length leaves no edge half changed.
    if (!(std::isfinite(length) && length > 0)) return false;
    for (Edge* e : m.selected_edges) {
        if (!PLM_ASSERT(e != nullptr)) continue;
        // Both half-edges must agree on the length. The pair may be null, and then only the
        // selected one is written.
        for (Edge* h : {e, e->pair}) {
            if (!h) continue;
            h->rest_length = length;
            // The flag is only ever set here; without make_rigid, an edge that is already rigid
            // stays so.
            if (make_rigid) h->rigid = true;
        }
    }
    conditions_changed(m);
    return true;
}

// ---- reference points, tags ----

double coordinate_value(std::string_view text) { return parse_number(text).value_or(0.0); }

void add_reference_point(Model& m, const vector3dT<double>& p) {
    m.refvertlist.emplace_back(p, vector3dT<double>(0, 0, 0));
    conditions_changed(m);
}

std::vector<std::string> tag_names(const Model& m) {
    std::vector<std::string> names;
    for (const auto& entry : m.tags) names.push_back(entry.first);
    return names;
}

bool tag_selection(Model& m, const std::string& name) {
    if (name.empty()) return false;
    tag_edges(m, m.selected_edges, name);
    tag_faces(m, m.selected_faces, name);
    tag_verts(m, m.selected_verts, name);
    return true;
}

// ---- stitches, pins, mountain and valley ----

void stitch_overlapped(Model& m, int digits) {
    stitch_coincident(m, digits);
    // The stitch rows change; the rebuild numbers the new stitches.
    conditions_changed(m);
}

void pin_boundary(Workspace& ws) {
    if (!ws.has_model()) return;
    // Pushed after the model check and before the first change, so undo leads back to the state
    // without the pins.
    ws.push_snapshot();
    Model& m = current(ws);
    stitch_boundary(m);
    conditions_changed(m);
}

void pin_selected(Workspace& ws) {
    if (!ws.has_model()) return;
    ws.push_snapshot();
    Model& m = current(ws);
    for (Vert* v : m.selected_verts) {
        if (!PLM_ASSERT(v != nullptr)) continue;
        // The stitch is given the address of this new vertex, so refvertlist must not move its
        // elements as it grows.
        Vert& anchor = m.refvertlist.emplace_back(v->pos, vector3dT<double>(0, 0, 0));
        m.stitchlist.emplace_back(v, &anchor);
    }
    conditions_changed(m);
}

void toggle_fix_stitch(Workspace& ws) {
    if (!ws.has_model()) return;
    const bool fix = !current(ws).fix_stitch;
    ws.push_snapshot();
    Model& m = current(ws);
    // A reference vertex has no unknowns to share: a welded pin would stop
    // pinning, so pins stay stitches.
    auto on_mesh = [](const Vert* v) { return v != nullptr && !v->edge.empty(); };
    // Every stitch is rewritten, not only those that change: switching off clears all the welds,
    // switching on sets them where both ends belong to the mesh. This has to come before
    // assign_ids, which numbers the unknowns by these flags.
    for (Stitch& s : m.stitchlist) s.welded = fix && on_mesh(s.vert0) && on_mesh(s.vert1);
    m.fix_stitch = fix;
    // Welded partners share one set of unknowns from here on.
    assign_ids(m);
    conditions_changed(m);
}

void auto_assign_mv(Workspace& ws, bool anneal, bool planarize) {
    if (!ws.has_model()) return;
    ws.push_snapshot();
    Model& m = current(ws);
    reassign_mountain_valley(m, anneal, planarize);
    positions_changed(m);
    conditions_changed(m);
}

void activate_mv(Workspace& ws) {
    if (!ws.has_model()) return;
    // One snapshot covers all the steps below, so a single undo takes them back together.
    // conditions_changed waits until parity, targets and forces are all in place.
    ws.push_snapshot();
    Model& m = current(ws);
    assign_layer_parity(m);
    set_flat_foldability_targets(m);
    set_developability_targets(m);
    reset_edge_forces(m);
    conditions_changed(m);
}

}  // namespace plm
