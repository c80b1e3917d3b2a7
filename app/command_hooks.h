// The commands the main frame binds but does not carry out itself. Each menu
// handler of the frame calls the hook of the same name; a hook nobody
// overrides does nothing. The frame's menus are read and set through
// MainFrame::menus (check states of withdrawn items included).
#pragma once

#include <string>
#include <vector>

namespace plm {

// File menu and dropped files.
class FileCommandHooks {
public:
    virtual ~FileCommandHooks() = default;
    virtual void open() {}
    virtual void save_as() {}
    virtual void export_file() {}
    virtual void render_svg() {}
    virtual void add_reference() {}
    virtual void insert_model() {}
    virtual void load_texture() {}
    virtual void drop_files(const std::vector<std::string>& paths) {}
    // The file named on the command line; true when it was read.
    virtual bool load_file(const std::string& path) { return false; }
    // Whether the window may close now (unsaved changes asked about).
    virtual bool may_close() { return true; }
};

// Every other menu command, by menu.
class MenuCommandHooks {
public:
    virtual ~MenuCommandHooks() = default;
    // File and Help
    virtual void exit() {}
    virtual void about() {}
    virtual void help_pdf() {}
    // Constraints
    virtual void constraint_menu() {}
    virtual void solver_mode() {}
    virtual void triang_weight() {}
    virtual void flat_limit() {}
    virtual void thin_limit() {}
    virtual void max_force_density() {}
    virtual void set_precision() {}
    virtual void fix_stitch() {}
    // ApplyToModel
    virtual void activate_mv() {}
    virtual void developablize() {}
    virtual void kd_lattice() {}
    virtual void discretize_angle() {}
    virtual void discretize_length() {}
    virtual void set_length() {}
    virtual void set_target_angle() {}
    virtual void add_ref_point() {}
    virtual void fix_cp() {}
    virtual void parameterize() {}
    virtual void optimize_uv() {}
    virtual void flip_orientation() {}
    virtual void stitch_overlapped() {}
    virtual void auto_assign_mv() {}
    virtual void pin_boundary() {}
    virtual void pin_selected() {}
    virtual void gen_miura() {}
    virtual void gen_voss() {}
    virtual void gen_waterbomb() {}
    virtual void gen_resch() {}
    virtual void plicatize() {}
    virtual void tensegritize() {}
    // Fold/Unfold
    virtual void undo() {}
    virtual void redo() {}
    virtual void fold() {}
    virtual void unfold() {}
    virtual void flat_fold() {}
    virtual void flat_unfold() {}
    virtual void smoothening() {}
    // Select
    virtual void select_all() {}
    virtual void select_boundary() {}
    virtual void set_tag() {}
    virtual void select_tag() {}
    virtual void pick_filter() {}
    // Tool
    virtual void tool_menu() {}
    // View
    virtual void align_view() {}
    virtual void undo_view() {}
    virtual void redo_view() {}
    virtual void view_menu() {}
};

}  // namespace plm
