// The main frame's menu commands carried out: each reads the menu items or
// asks its dialog, then applies through app/menu_commands.h or
// app/parameter_commands.h, and keeps the menus and the layout in step.
#pragma once

#include <memory>

#include "app/command_hooks.h"
#include "app/desktop.h"
#include "app/discretize_commands.h"
#include "app/uv_commands.h"

namespace plm {

class MainFrame;
class Workspace;

class FrameCommands : public MenuCommandHooks {
public:
    explicit FrameCommands(MainFrame& frame);

    // The about box and the manual go through this; tests put in their own.
    std::unique_ptr<Desktop> desktop;
    // The discretisation commands ask through this; tests script it.
    std::unique_ptr<DiscretizeQuestions> discretize_questions;

    // File and Help
    void exit() override;
    void about() override;
    void help_pdf() override;
    // Constraints
    void constraint_menu() override;
    void solver_mode() override;
    void triang_weight() override;
    void flat_limit() override;
    void thin_limit() override;
    void max_force_density() override;
    void set_precision() override;
    void fix_stitch() override;
    // ApplyToModel
    void activate_mv() override;
    void developablize() override;
    void kd_lattice() override;
    void discretize_angle() override;
    void discretize_length() override;
    void set_length() override;
    void set_target_angle() override;
    void add_ref_point() override;
    void fix_cp() override;
    void flip_orientation() override;
    void stitch_overlapped() override;
    void auto_assign_mv() override;
    void pin_boundary() override;
    void pin_selected() override;
    void plicatize() override;
    void tensegritize() override;
    void parameterize() override;
    void optimize_uv() override;
    void gen_miura() override;
    void gen_voss() override;
    void gen_waterbomb() override;
    void gen_resch() override;
    // Fold/Unfold
    void undo() override;
    void redo() override;
    void fold() override;
    void unfold() override;
    void flat_fold() override;
    void flat_unfold() override;
    void smoothening() override;
    // Select
    void select_all() override;
    void select_boundary() override;
    void set_tag() override;
    void select_tag() override;
    void pick_filter() override;
    // Tool
    void tool_menu() override;
    // View
    void align_view() override;
    void undo_view() override;
    void redo_view() override;
    void view_menu() override;

private:
    Workspace& ws() const;
    // Checks the Tool menu's blank row: the Select and Assign MV tools act
    // through their dialog once.
    void check_blank_tool();
    // Asks a generator's dialog and lays its pattern on the current model.
    void generate(UvPatternKind kind);
    // A refusal goes to the status line too.
    void report(const UvCommandOutcome& outcome);

    MainFrame& frame_;
};

}  // namespace plm
