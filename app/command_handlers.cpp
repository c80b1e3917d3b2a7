/*
 * Carries out the menu commands for the main frame. A typical handler reads the menu's check
 * states or asks a dialog, hands the answer to a function working on the Workspace, then brings
 * menus and layout up to date. State lives in the frame and its workspace, so handlers pass
 * nothing to each other directly. Where a handler refreshes both, sync_menus comes before
 * update_layout. Calls written with plm:: reach the free function of the same name, which the
 * member would otherwise hide.
 */
#include "app/command_handlers.h"

#include <wx/slider.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/canvas_commands.h"
#include "app/command_dialogs.h"
#include "app/crease_palette.h"
#include "app/dialog_modal.h"
#include "app/discretize_dialogs.h"
#include "app/main_frame.h"
#include "app/manual_location.h"
#include "app/menu_commands.h"
#include "app/menu_reading.h"
#include "app/parameter_commands.h"
#include "app/parameter_dialogs.h"
#include "app/pattern_commands.h"
#include "app/pattern_dialogs.h"
#include "app/uv_dialogs.h"
#include "app/workspace.h"
#include "core/assert.h"
#include "core/messages.h"
#include "view/gl_canvas.h"

namespace plm {

namespace {

// The adapter copies four raw canvas pointers and owns none of them, so handlers build one for a
// single command and let it go with the scope.
CanvasCommands canvases_of(MainFrame& f) {
    return CanvasCommands(f.canvas_folded, f.canvas_pattern, f.canvas_flat, f.canvas_force);
}

}  // namespace

// Members are initialised in the order of their declaration, which puts frame_ last; the dialog
// helper is therefore given the parameter, not the member.
FrameCommands::FrameCommands(MainFrame& frame)
    : desktop(std::make_unique<WxDesktop>()),
      discretize_questions(std::make_unique<WxDiscretizeQuestions>(&frame)),
      frame_(frame) {}

// Dereferenced unchecked: the frame must hold its workspace before a command runs.
Workspace& FrameCommands::ws() const { return *frame_.the; }

// The blank row is the first in tool_table, so the table may not be empty and that row has to stay
// in front.
void FrameCommands::check_blank_tool() { frame_.menus.show_checked(ws().tool_table.front().label, true); }

// ---- File and Help ----

// Asks about unsaved changes, as the close box does.
void FrameCommands::exit() { frame_.Close(); }

void FrameCommands::about() { desktop->show_about(); }

// The manual from the folder the program was started in, else from beside
// the program; a box says where it was looked for when it is in neither.
void FrameCommands::help_pdf() {
    // With an error code current_path does not throw, for instance when the start folder has been
    // deleted; an empty string then stands for it in the search.
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    const std::vector<std::string> places = manual_places(ec ? std::string() : cwd.string(), program_folder());
    const std::string manual = find_manual(places);
    if (manual.empty()) {
        desktop->show_message("Manual", manual_missing_text(places));
        return;
    }
    if (!desktop->open_document(manual))
        desktop->show_message("Manual", "No program to show PDF files was found. The manual is at:\n" + manual);
}

// ---- Constraints ----

void FrameCommands::constraint_menu() {
    CanvasCommands canvases = canvases_of(frame_);
    apply_constraint_menu(ws(), read_constraint_menu(item_checks(frame_.menus), ws()), canvases);
    frame_.update_layout();
}

void FrameCommands::solver_mode() {
    const SolverItems items = read_solver_items(item_checks(frame_.menus));
    apply_solver_mode(ws(), items.constraint_on, items.constraint_off);
}

void FrameCommands::triang_weight() {
    slider_command(&frame_, ws(), SliderCommand::triangulation_flexibility);
}
void FrameCommands::flat_limit() { slider_command(&frame_, ws(), SliderCommand::flat_limit); }
void FrameCommands::thin_limit() { slider_command(&frame_, ws(), SliderCommand::thin_limit); }
void FrameCommands::max_force_density() { slider_command(&frame_, ws(), SliderCommand::force_density); }
void FrameCommands::set_precision() { slider_command(&frame_, ws(), SliderCommand::precision); }

// The flag is flipped in the model and the check mark then copied from it, so the menu shows the
// model's state whatever the click did to the item.
void FrameCommands::fix_stitch() {
    if (!ws().has_model()) return;
    toggle_fix_stitch(ws());
    frame_.menus.show_checked("Fix Stitch", ws().poly_current->fix_stitch);
}

// ---- ApplyToModel ----

void FrameCommands::activate_mv() { plm::activate_mv(ws()); }

// True comes back only once a count was accepted. By then the develop and approximate constraints
// and simulation_off have been set, which the menus have to show.
void FrameCommands::developablize() {
    if (developablize_command(ws(), *discretize_questions)) {
        frame_.sync_menus();
        frame_.update_layout();
    }
}

void FrameCommands::kd_lattice() {
    // A cancelled dialog, or grids that lattice_problem objects to, give false, and the menus stay
    // as they are.
    if (kd_lattice_command(ws(), *discretize_questions)) frame_.sync_menus();
}

void FrameCommands::discretize_angle() {
    CanvasCommands canvases = canvases_of(frame_);
    // Taken before the dialog opens. The command switches the intrinsic angle constraint on in its
    // own copy of this record, so the menu item has to be checked separately afterwards.
    const ConstraintMenu menu = read_constraint_menu(item_checks(frame_.menus), ws());
    if (!discretize_angle_command(ws(), *discretize_questions, menu, canvases)) return;
    frame_.menus.show_checked("Fix Intrinsic Angle", true);
    frame_.update_layout();
}

void FrameCommands::discretize_length() { discretize_length_command(ws(), *discretize_questions); }
void FrameCommands::set_length() { set_length_command(ws()); }
void FrameCommands::set_target_angle() { set_target_angle_command(ws()); }
void FrameCommands::add_ref_point() { add_ref_point_command(&frame_, ws()); }

void FrameCommands::fix_cp() {
    ws().enter_simulation();
    frame_.sync_menus();
}

void FrameCommands::flip_orientation() { flip_orientation_command(ws()); }

void FrameCommands::stitch_overlapped() {
    if (!ws().has_model()) return;
    // Saved before the dialog opens. The stitch runs however the dialog ends, so closing the box
    // does not cancel the command, and the state to return to must already be stored.
    ws().push_snapshot();
    DialogModal dialog(&frame_, "Precision");
    wxSlider* digits = add_stitch_precision_controls(dialog);
    // However the dialog ends, the slider's value is taken.
    dialog.ShowModal();
    // The dialog owns the slider, so the value is read while the dialog is still in scope. Closing
    // it untouched passes the starting value, 7.
    plm::stitch_overlapped(*ws().poly_current, digits->GetValue());
}

void FrameCommands::auto_assign_mv() { auto_assign_mv_command(&frame_, ws()); }
void FrameCommands::pin_boundary() { plm::pin_boundary(ws()); }
void FrameCommands::pin_selected() { plm::pin_selected(ws()); }

void FrameCommands::plicatize() {
    if (!ws().has_model()) return;
    if (const std::optional<PlicatizeChoice> choice = ask_plicatize(&frame_)) {
        CanvasCommands canvases = canvases_of(frame_);
        const PatternOutcome done = plm::plicatize(ws(), *choice, canvases);
        if (done.applied) {
            frame_.canvas_pattern->render();
            if (Model* m = frame_.current_model()) frame_.canvas_pattern->publish_rotation(*m);
        } else if (!done.why.empty()) {
            frame_.SetStatusText(wxString::FromUTF8(done.why));
        }
    }
    // Both refreshes also run when the dialog was cancelled.
    frame_.sync_menus();
    frame_.update_layout();
}

// Reached only through its hook: the menus withdraw its item.
void FrameCommands::tensegritize() {
    if (!ws().has_model()) return;
    if (const std::optional<EqualTensionMode> mode = ask_tensegritize(&frame_)) {
        CanvasCommands canvases = canvases_of(frame_);
        const PatternOutcome done = plm::tensegritize(ws(), *mode, canvases);
        frame_.sync_menus();
        if (!done.applied && !done.why.empty()) frame_.SetStatusText(wxString::FromUTF8(done.why));
    }
    frame_.update_layout();
}

void FrameCommands::report(const UvCommandOutcome& outcome) {
    // A frame may have no status bar, and SetStatusText needs one. An empty refusal leaves the
    // line's earlier text standing.
    if (!outcome.refusal.empty() && frame_.GetStatusBar())
        frame_.SetStatusText(wxString::FromUTF8(outcome.refusal), 0);
}

void FrameCommands::parameterize() {
    if (!ws().has_model()) return;
    const std::optional<ParameterizeAnswers> answers = ask_parameterize(&frame_);
    if (answers) report(apply_parameterize(ws(), *answers));
}

void FrameCommands::optimize_uv() {
    if (!ws().has_model()) return;
    report(apply_optimize_uv(ws()));
    frame_.repaint_views();
}

void FrameCommands::generate(UvPatternKind kind) {
    if (!ws().has_model()) return;
    const std::optional<GeneratorAnswers> answers = ask_generator(&frame_, kind);
    if (!answers) return;
    // The menus are synced even after a refusal, which report puts in the status line; only a
    // missing model or a cancelled dialog skips both.
    report(apply_generate(ws(), kind, *answers));
    frame_.sync_menus();
}

void FrameCommands::gen_miura() { generate(UvPatternKind::miura); }
void FrameCommands::gen_voss() { generate(UvPatternKind::voss); }
void FrameCommands::gen_waterbomb() { generate(UvPatternKind::waterbomb); }
void FrameCommands::gen_resch() { generate(UvPatternKind::resch); }

// ---- Fold/Unfold ----

void FrameCommands::undo() {
    ws().undo();
    frame_.sync_menus();
    frame_.update_layout();
}

void FrameCommands::redo() {
    ws().redo();
    frame_.sync_menus();
    frame_.update_layout();
}

void FrameCommands::fold() { fold_command(ws()); }
void FrameCommands::unfold() { unfold_command(ws()); }
void FrameCommands::flat_fold() { lay_flat(ws(), FlatState::folded); }
void FrameCommands::flat_unfold() { lay_flat(ws(), FlatState::unfolded); }
void FrameCommands::smoothening() { smoothen_command(ws()); }

// ---- Select ----

void FrameCommands::select_all() { plm::select_all(ws()); }
void FrameCommands::select_boundary() { plm::select_boundary(ws()); }
void FrameCommands::set_tag() { set_tag_command(&frame_, ws()); }
void FrameCommands::select_tag() { select_tag_command(ws()); }

void FrameCommands::pick_filter() {
    apply_pick_filters(ws(), read_pick_filters(item_checks(frame_.menus), ws()));
    frame_.update_layout();
}

// ---- Tool ----

void FrameCommands::tool_menu() {
    const std::optional<std::string> label = checked_tool_label(*frame_.menus.tool_menu);
    if (label) {
        const int row = tool_row_labelled(ws(), *label);
        switch (choose_tool(ws(), row)) {
        case ToolQuestion::select_kind: {
            DialogModal dialog(&frame_, "Elements to Select");
            add_select_kind_buttons(dialog);
            // "&Face" is the third button, so its id is wxID_HIGHEST + 103 and the kind becomes 3.
            // The close box matches no button and gives kind 1.
            set_select_kind(ws(), select_kind_of_button(dialog.ShowModal()));
            check_blank_tool();
            break;
        }
        case ToolQuestion::crease_type: {
            DialogPalette palette(&frame_, "crease type", "dialog");
            const int result = palette.ShowModal();
            message("res: %d", result);
            // The close box returns no crease code, so the current type is passed in as the
            // fallback and survives.
            ws().crease_type = crease_type_after_palette(result, ws().crease_type);
            check_blank_tool();
            break;
        }
        case ToolQuestion::none: break;
        }
    }
    frame_.sync_menus();
}

// ---- View ----

void FrameCommands::align_view() {
    // The align, undo and redo view commands act on the folded canvas alone, whichever canvas has
    // the focus.
    frame_.canvas_folded->align_view();
    frame_.sync_menus();
}

void FrameCommands::undo_view() {
    frame_.canvas_folded->undo_view();
    frame_.sync_menus();
}

void FrameCommands::redo_view() {
    frame_.canvas_folded->redo_view();
    frame_.sync_menus();
}

void FrameCommands::view_menu() {
    CanvasCommands canvases = canvases_of(frame_);
    apply_view_menu(ws(), read_view_menu(item_checks(frame_.menus), ws()), canvases);
    frame_.update_layout();
}

}  // namespace plm
