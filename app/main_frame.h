// The program's one top-level window: the menus and their commands, the five
// canvases and their layout, the idle loop that solves continuously, the key
// timer, the status line and the title.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/command_hooks.h"
#include "app/idle_loop.h"
#include "app/menu_bar.h"
#include "view/canvas_host.h"

class wxBoxSizer;

namespace plm {

class KestraneApp;
class Workspace;
class pliGLCanvas;

class MainFrame : public wxFrame, public CanvasHost {
public:
    Workspace* the;  // the application's state
    KestraneApp* app;
    pliGLCanvas* canvas_folded = nullptr;   // the main view, on the left
    pliGLCanvas* canvas_pattern = nullptr;  // the side column, top to bottom: crease pattern,
    pliGLCanvas* canvas_flat = nullptr;     // flat-folded layout,
    pliGLCanvas* canvas_force = nullptr;    // force diagram
    pliGLCanvas* canvas_uv = nullptr;       // in no sizer and hidden
    wxBoxSizer* side_column = nullptr;
    MenuBar menus;
    wxTimer key_timer;   // 50 ms: held keys
    wxTimer wake_timer;  // 500 ms: only wakes the idle loop

    IdleCounter idle;
    KeyTimer key_ticks;
    ModelGate gate;  // which current model may be stepped
    // The key timer came due: the next working idle cycle runs its tick.
    // Idle events come only when no input is waiting, so input and a redraw
    // come between any two steps, however long a step takes.
    bool key_tick_due = false;
    // Working idle cycles, and the wall time (seconds) of their status line
    // and title and of their redraw; the Workspace's `work` has the rest.
    struct DrawWork {
        uint64_t cycles = 0;
        double status_s = 0, redraw_s = 0;
    } draw_work;
    // What the key timer reads: the keyboard and the focus by default; tests
    // put their own in.
    std::function<HeldKeys()> read_keys;
    std::function<bool()> folded_has_focus;
    std::unique_ptr<FileCommandHooks> file_commands;
    std::unique_ptr<MenuCommandHooks> menu_commands;

    // Builds the window, applies the start-up settings and loads the
    // Workspace's input file.
    MainFrame(const wxString& title, KestraneApp& owner);
    ~MainFrame() override;

    // Showing also gives the folded view the keyboard focus, which the held
    // keys need.
    bool Show(bool show = true) override;

    // Reads a model file (FOLD, OBJ, DXF) through the file commands and makes
    // it the current model; the previous one stays in the history. A file of
    // another kind is refused without a word; a file that does not read shows
    // "Load Error" and leaves the history as it was. True when the file was read.
    bool load_file(const std::string& path);

    // The frame's own commands, key reader and focus test, as the constructor
    // puts them in (after the canvases: the file commands draw into the
    // folded view). Tests that put their own in go back with this.
    void use_own_hooks();

    // Check and radio items from the Workspace.
    void sync_menus();
    // Shows the side column with the diagrams the switches call for.
    void update_layout();
    // Re-centres (by `blend`) and draws the folded, pattern, flat and force views.
    void refresh_views(double blend);
    // The same for a model newly opened: each view starts a new history
    // framing the whole model.
    void frame_views();
    // Draws every view now, outside paint events.
    void repaint_views() override;
    // One solve step of a workable current model (a key tick that came due,
    // when it steps, stands for it), then status line, title and views.
    // False when there was no model to step.
    bool update_status();
    // Whether a view on screen (or the status line) reads the 2D layouts.
    bool layout_shown() const;
    // Runs a menu command as a click would: a radio item is checked, a check
    // item toggled, then its handler runs.
    void run_menu_item(int id);

    // The status bar paints a new text with the window's next paint.
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

    // ---- CanvasHost ----
    Model* current_model() override;
    const ViewSwitches& view_switches() const override;
    const std::array<bool, ConstraintOptions::count>& condition_switches() const override;
    void push_snapshot() override;
    bool step() override;
    void key_command(wxKeyEvent& event) override { on_char(event); }

    // ---- frame events ----
    void on_idle(wxIdleEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    // Keys typed in a canvas: Esc, Delete, full screen, motion frames, and
    // the menu accelerators that are plain letters.
    void on_char(wxKeyEvent& event);
    void on_key_timer(wxTimerEvent& event);
    void on_wake_timer(wxTimerEvent& event);
    void on_close(wxCloseEvent& event);
    void on_size(wxSizeEvent& event);
    void skip_event(wxMouseEvent& event);
    void on_drop_files(wxDropFilesEvent& event);

    // ---- File ----
    void on_open(wxCommandEvent&);
    void on_save_as(wxCommandEvent&);
    void on_export(wxCommandEvent&);
    void on_render_svg(wxCommandEvent&);
    void on_add_reference(wxCommandEvent&);
    void on_insert_model(wxCommandEvent&);
    void on_load_texture(wxCommandEvent&);
    void on_exit(wxCommandEvent&);
    // ---- Constraints ----
    void on_constraint_menu(wxCommandEvent&);
    void on_solver_mode(wxCommandEvent&);
    void on_triang_weight(wxCommandEvent&);
    void on_flat_limit(wxCommandEvent&);
    void on_thin_limit(wxCommandEvent&);
    void on_max_force_density(wxCommandEvent&);
    void on_set_precision(wxCommandEvent&);
    void on_fix_stitch(wxCommandEvent&);
    // ---- ApplyToModel ----
    void on_activate_mv(wxCommandEvent&);
    void on_developablize(wxCommandEvent&);
    void on_kd_lattice(wxCommandEvent&);
    void on_discretize_angle(wxCommandEvent&);
    void on_discretize_length(wxCommandEvent&);
    void on_set_length(wxCommandEvent&);
    void on_set_target_angle(wxCommandEvent&);
    void on_add_ref_point(wxCommandEvent&);
    void on_fix_cp(wxCommandEvent&);
    void on_boundary_fix(wxCommandEvent&);
    void on_parameterize(wxCommandEvent&);
    void on_optimize_uv(wxCommandEvent&);
    void on_flip_orientation(wxCommandEvent&);
    void on_stitch_overlapped(wxCommandEvent&);
    void on_auto_assign_mv(wxCommandEvent&);
    void on_pin_boundary(wxCommandEvent&);
    void on_pin_selected(wxCommandEvent&);
    void on_gen_miura(wxCommandEvent&);
    void on_gen_voss(wxCommandEvent&);
    void on_gen_waterbomb(wxCommandEvent&);
    void on_gen_resch(wxCommandEvent&);
    void on_plicatize(wxCommandEvent&);
    void on_tensegritize(wxCommandEvent&);
    // ---- Fold/Unfold ----
    void on_undo(wxCommandEvent&);
    void on_redo(wxCommandEvent&);
    void on_fold(wxCommandEvent&);
    void on_unfold(wxCommandEvent&);
    void on_flat_fold(wxCommandEvent&);
    void on_flat_unfold(wxCommandEvent&);
    void on_smoothening(wxCommandEvent&);
    // ---- Select ----
    void on_select_all(wxCommandEvent&);
    void on_select_boundary(wxCommandEvent&);
    void on_set_tag(wxCommandEvent&);
    void on_select_tag(wxCommandEvent&);
    void on_pick_filter(wxCommandEvent&);
    // ---- Tool ----
    void on_tool_menu(wxCommandEvent&);
    // ---- View ----
    void on_align_view(wxCommandEvent&);
    void on_undo_view(wxCommandEvent&);
    void on_redo_view(wxCommandEvent&);
    void on_view_menu(wxCommandEvent&);
    // ---- Help ----
    void on_about(wxCommandEvent&);
    void on_help_pdf(wxCommandEvent&);

private:
    void create_canvases();
    mutable ViewSwitches switches_;
    std::set<std::string> reported_faults_;  // each switch fault is reported once
};

}  // namespace plm
