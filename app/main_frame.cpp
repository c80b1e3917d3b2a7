/*
 * Runs the main window: it lays out the canvases, binds the window events and keeps menus, title,
 * status line and views in step with the Workspace. The model is stepped mainly from idle events:
 * on_idle polls the keys, update_status runs a pending key tick or one solve cycle and redraws,
 * and sync_menus follows. The key timer only leaves a flag for the next working cycle. Commands go
 * on to menu_commands and file_commands, which use_own_hooks creates, so it has to run before the
 * startup file is loaded or any command arrives.
 */
#include "app/main_frame.h"

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <iterator>
#include <list>
#include <vector>

#include "app/command_handlers.h"
#include "app/kestrane_app.h"
#include "app/kestrane_icon.h"
#include "app/menu_sync.h"
#include "app/status_line.h"
#include "app/workspace.h"
#include "app/wx_file_commands_ui.h"
#include "app/wx_key_state.h"
#include "core/assert.h"
#include "model/geometry.h"
#include "model/parts.h"
#include "model/selection.h"
#include "model/topology_edits.h"
#include "view/gl_canvas.h"
#include "view/render_gates.h"

namespace plm {

namespace {

// A status bar that paints a new text with the window's next paint rather
// than at once: the idle loop sets the residual every cycle, and an
// immediate repaint of the bar costs about as much as a small sheet's step.
class CycleStatusBar : public wxStatusBar {
public:
    using wxStatusBar::wxStatusBar;

protected:
    // Marks just the rectangle of the changed field as stale, background included. When the bar
    // cannot give that rectangle, nothing is marked.
    void DoUpdateStatusText(int number) override {
        wxRect rect;
        if (GetFieldRect(number, rect)) Refresh(true, &rect);
    }
};

// At most twenty firings a second. Firings that arrive while a tick is still pending merge into
// one, because on_key_timer only sets a flag.
constexpr int key_tick_ms = 50;
constexpr int wake_tick_ms = 500;
const wxSize canvas_min_size(128, 128);

}  // namespace

// The frame borrows the Workspace inside the application object, so owner has to outlive it. The
// order of the body matters: menus, canvases, hooks and status bar must exist before the startup
// file is loaded and the menus are synced, since those steps reach through them.
MainFrame::MainFrame(const wxString& title, KestraneApp& owner)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      the(&owner.workspace),
      app(&owner) {
    SetIcon(wxIcon(kestrane_icon_xpm));

    menus.build(*this, the->tool_table, the->withdrawn_checks);

    key_timer.SetOwner(this);
    wake_timer.SetOwner(this);
    // Each handler is bound to the id of its own timer; without the ids both handlers would match
    // the firings of either timer.
    Bind(wxEVT_TIMER, &MainFrame::on_key_timer, this, key_timer.GetId());
    Bind(wxEVT_TIMER, &MainFrame::on_wake_timer, this, wake_timer.GetId());
    key_timer.Start(key_tick_ms);
    wake_timer.Start(wake_tick_ms);
    Bind(wxEVT_KEY_DOWN, &MainFrame::on_key_down, this);
    Bind(wxEVT_KEY_UP, &MainFrame::on_key_up, this);
    for (auto type : {wxEVT_MOUSEWHEEL, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN,
                      wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP})
        Bind(type, &MainFrame::skip_event, this);

    create_canvases();
    // Must follow create_canvases: the file commands are given the value of canvas_folded when
    // they are constructed, not when they are used.
    use_own_hooks();
    Bind(wxEVT_SIZE, &MainFrame::on_size, this);
    canvas_folded->init_texture();
    // Only the vertical position changes: x stays as it was and the frame goes to the top of the
    // screen.
    Move(GetPosition().x, 0);

    Bind(wxEVT_IDLE, &MainFrame::on_idle, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, &MainFrame::on_drop_files, this);
    // The library calls OnCreateStatusBar from here, which is how the bar becomes a
    // CycleStatusBar. update_status writes to field 0, so one field is enough.
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");

    the->apply_startup_settings();
    // The title names the file the program was started on, as it names one opened.
    if (load_file(the->input_file)) the->file_name = the->input_file;
    sync_menus();
}

// The frame is the parent of the canvases it creates, so the library deletes them with it and no
// delete is needed here. The frame is also their host, a link the destructor cuts before the
// canvases go.
void MainFrame::create_canvases() {
    auto canvas = [this](DiagramMode mode) {
        auto* c = new pliGLCanvas(this, this, "pliGLCanvas");
        c->SetMinSize(canvas_min_size);
        c->mode = mode;
        return c;
    };
    canvas_folded = canvas(DiagramMode::folded_form);
    canvas_uv = canvas(DiagramMode::uv_view);
    canvas_flat = canvas(DiagramMode::flat_layout);
    canvas_pattern = canvas(DiagramMode::crease_pattern);
    canvas_force = canvas(DiagramMode::force_diagram);

    // The folded view and the side column get equal shares of the width, and the canvases shown in
    // the column share its height equally. While the column is hidden the folded view has the
    // whole row.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    side_column = new wxBoxSizer(wxVERTICAL);
    row->Add(canvas_folded, 1, wxEXPAND);
    for (pliGLCanvas* c : {canvas_pattern, canvas_flat, canvas_force}) side_column->Add(c, 1, wxEXPAND);
    row->Add(side_column, 1, wxEXPAND);
    // The UV view has no place in the layout; shown, it would sit over the
    // folded view and take the keyboard focus.
    canvas_uv->Hide();
    for (pliGLCanvas* c : {canvas_pattern, canvas_flat, canvas_force}) c->Hide();
    // The window starts with the folded view alone; update_layout brings the column back when
    // draw_multi is on.
    row->Hide(side_column);
    SetSizer(row);
    SetSize(wxSize(1280, 720));
}

// Fills the hooks that the rest of the class calls without testing them: update_status needs
// read_keys and folded_has_focus for a key tick, and the command handlers need the two command
// objects.
void MainFrame::use_own_hooks() {
    read_keys = read_held_keys;
    folded_has_focus = [this] { return canvas_folded && wxWindow::FindFocus() == canvas_folded; };
    key_ticks.center_force_view = [this] { canvas_force->center_view(1.0); };
    menu_commands = std::make_unique<FrameCommands>(*this);
    // The callback learns whether the model is a new one: if so the views are framed afresh,
    // otherwise they are recentred with a blend of 1.0. repaint_views follows in both cases and
    // also reaches the UV canvas, which frame_views and refresh_views leave out.
    file_commands = std::make_unique<WxFileCommands>(*the, this, canvas_folded, [this](bool new_model) {
        if (new_model)
            frame_views();
        else
            refresh_views(1.0);
        repaint_views();
    });
}

MainFrame::~MainFrame() {
    // The timers stop first, so that neither fires into a frame that is being taken down.
    key_timer.Stop();
    wake_timer.Stop();
    // The canvases go after this object; a late event must not reach it.
    for (pliGLCanvas* c : {canvas_folded, canvas_pattern, canvas_uv, canvas_flat, canvas_force})
        if (c) c->host = nullptr;
}

wxStatusBar* MainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
    auto* bar = new CycleStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

// Showing the frame puts the keyboard focus on the folded view, because the key ticks fold, nudge
// and push only while that canvas has it.
bool MainFrame::Show(bool show) {
    const bool changed = wxFrame::Show(show);
    if (show && canvas_folded) canvas_folded->SetFocus();
    return changed;
}

bool MainFrame::load_file(const std::string& path) { return file_commands->load_file(path); }

// ---- keeping the window in step with the Workspace ----

void MainFrame::sync_menus() {
    // The projection flags live in the folded canvas. They are copied over before menu_checks
    // runs, since that function is given only the Workspace.
    const ViewState& v = canvas_folded->view();
    the->perspective = v.perspective;
    the->orthogonal = v.orthographic;
    const MenuChecks checks = menu_checks(*the);
    // The idle loop calls this many times a second: a bad combination is
    // reported the first time only.
    for (const std::string& fault : checks.faults)
        if (reported_faults_.insert(fault).second) PLM_ASSERT_MSG(false, fault.c_str());
    // A tool the menu does not offer finds no item and leaves the menu as it is.
    for (const MenuCheck& c : checks.items) menus.show_checked(c.label, c.checked);
}

void MainFrame::update_layout() {
    auto* row = GetSizer();
    if (the->draw_multi) {
        const auto& c = the->constraint;
        // Showing the column shows every canvas in it: set them afterwards.
        row->Show(side_column);
        // Either switch of a pair is enough to show its canvas; the flat layout depends on a
        // single switch.
        canvas_pattern->Show(c[ConstraintOptions::develop] || c[ConstraintOptions::develop_robust]);
        canvas_flat->Show(c[ConstraintOptions::flat]);
        canvas_force->Show(c[ConstraintOptions::tensegrity] || c[ConstraintOptions::shaky]);
    } else {
        row->Hide(side_column);
    }
    // Showing or hiding a window does not move its neighbours; Layout shares the space out again.
    Layout();
}

void MainFrame::refresh_views(double blend) {
    for (pliGLCanvas* c : {canvas_folded, canvas_pattern, canvas_flat, canvas_force}) {
        c->center_view(blend);
        c->render();
        if (Model* m = current_model()) c->publish_rotation(*m);
    }
}

void MainFrame::frame_views() {
    for (pliGLCanvas* c : {canvas_folded, canvas_pattern, canvas_flat, canvas_force}) {
        const wxSize size = c->GetClientSize();
        // The second argument is width over height, for example 640 by 720 gives about 0.89. A
        // canvas without an area yet counts as square, which also avoids dividing by zero. The
        // model passed may be null.
        c->frame_model(current_model(), size.x > 0 && size.y > 0 ? double(size.x) / size.y : 1.0);
        c->render();
        if (Model* m = current_model()) c->publish_rotation(*m);
    }
}

// Draws all five canvases without recentring or framing them, which makes it fit for every cycle
// of the idle loop.
void MainFrame::repaint_views() {
    for (pliGLCanvas* c : {canvas_folded, canvas_pattern, canvas_flat, canvas_uv, canvas_force}) {
        c->render();
        if (Model* m = current_model()) c->publish_rotation(*m);
    }
}

// One working cycle; false means that nothing was stepped and nothing redrawn, and on_idle then
// lets the loop rest. The step counter tells whether the key tick already did the solving: if it
// goes from 40 to 41 the tick counts as this cycle's step, and if it stays at 40 run_cycle makes
// the step.
bool MainFrame::update_status() {
    const uint64_t steps = the->work.steps;
    if (key_tick_due) {
        // Cleared before the tick runs, so a firing that comes in later is kept for the next
        // cycle.
        key_tick_due = false;
        key_ticks.tick(*the, gate, read_keys(), folded_has_focus());
    }
    if (the->work.steps != steps) {
        // run_cycle refreshes the layouts itself, but a key tick does not, so it is done here. The
        // gate is asked again because the tick's step may have left another model current.
        if (layout_shown() && gate.workable(*the)) the->refresh_layout();
    } else if (!run_cycle(*the, gate, layout_shown())) {
        return false;
    }
    // Getting here means that a model was stepped, so poly_current is used without asking
    // has_model again. The clock readings split the cost of the cycle into text and drawing.
    const auto t0 = std::chrono::steady_clock::now();
    // The step may have rolled the history back.
    const Model& now = *the->poly_current;
    SetStatusText(wxString::FromUTF8(status_text(now)), 0);
    SetTitle(wxString::FromUTF8(frame_title(the->draw_tensegrity, the->file_name, the->fps)));
    const auto t1 = std::chrono::steady_clock::now();
    repaint_views();
    const auto t2 = std::chrono::steady_clock::now();
    // These are running totals: dividing the seconds by cycles gives the mean cost of one cycle.
    ++draw_work.cycles;
    draw_work.status_s += std::chrono::duration<double>(t1 - t0).count();
    draw_work.redraw_s += std::chrono::duration<double>(t2 - t1).count();
    return true;
}

// Tells whether anything on screen reads the 2D layouts, so that they are not recomputed for
// nobody. One reason is enough. Anything new that reads a layout needs its own test here, or it
// may show a stale one.
bool MainFrame::layout_shown() const {
    const ConditionSwitches& c = the->constraint;
    for (const pliGLCanvas* v : {canvas_pattern, canvas_flat, canvas_force})
        if (v->IsShownOnScreen() && diagram_drawn(v->mode, c)) return true;
    // The folded view's texture follows the crease-pattern layout.
    if (canvas_folded->IsShownOnScreen() && canvas_folded->texture_image) return true;
    // The status line prints the force-diagram point of each selected facet.
    return the->has_model() && !the->poly_current->selected_faces.empty();
}

// Acts as a click on the item would: the mark changes first, then the event goes out carrying the
// new state. A check item that was off is turned on and sends 1; a radio item ends up on whatever
// it was before. An id without an item still sends its event, with no state set.
void MainFrame::run_menu_item(int id) {
    wxMenuItem* item = menus.bar->FindItem(id);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    if (item && item->GetKind() == wxITEM_RADIO) item->Check(true);
    if (item && item->GetKind() == wxITEM_CHECK) item->Check(!item->IsChecked());
    if (item && item->IsCheckable()) event.SetInt(item->IsChecked());
    ProcessWindowEvent(event);
}

// ---- CanvasHost ----

Model* MainFrame::current_model() { return the->has_model() ? &*the->poly_current : nullptr; }

// Copies the switches into one member that is reused, so the returned reference shows new values
// after the next call; a caller that wants to keep the old ones must copy them.
const ViewSwitches& MainFrame::view_switches() const {
    const Workspace& w = *the;
    ViewSwitches& s = switches_;
    s.draw_facets = w.draw_facets;
    s.draw_edges = w.draw_edges;
    s.draw_verts = w.draw_verts;
    s.draw_aux = w.draw_aux;
    s.show_flat_edges = w.show_flat_edges;
    s.draw_rigid = w.draw_rigid;
    s.shade_cp = w.shade_cp;
    s.draw_face_sign = w.draw_face_sign;
    s.draw_tensegrity = w.draw_tensegrity;
    s.select_facets = w.select_facets;
    s.select_edges = w.select_edges;
    s.select_verts = w.select_verts;
    s.select_aux = w.select_aux;
    // These casts check nothing: the Workspace must already hold values that the enums know.
    s.select_kind = static_cast<PickKind>(w.select_kind);
    s.tool = static_cast<ToolId>(w.tool);
    s.crease_type = w.crease_type;
    return s;
}

const std::array<bool, ConstraintOptions::count>& MainFrame::condition_switches() const { return the->constraint; }

void MainFrame::push_snapshot() { the->push_snapshot(); }

// True only when the same snapshot is current before and after the step; without a model it is
// false and nothing runs. The old pointer is only compared afterwards, not dereferenced.
bool MainFrame::step() {
    const Model* before = current_model();
    if (!before) return false;
    the->step();
    // The canvas that asked draws next.
    if (layout_shown()) the->refresh_layout();
    // A failed step leaves another snapshot current.
    return current_model() == before;
}

// ---- frame events ----

void MainFrame::on_idle(wxIdleEvent& event) {
    // Events counted 0, 4, 8 and so on do no work. Such an event asks for another only if the last
    // working one stepped a model, because stepped keeps its value in between.
    const bool works = idle.next();
    if (works) {
        the->poll_keys();
        idle.stepped = update_status();
        // Comes after the step, so the menus show the state that the cycle left behind.
        sync_menus();
    }
    if (idle.more(works)) event.RequestMore();
}

void MainFrame::on_key_down(wxKeyEvent& event) {
    the->poll_keys();
    // The press has to go on to the library: a key-down event that is not skipped produces no char
    // event.
    event.Skip();
}

void MainFrame::on_key_up(wxKeyEvent& event) {
    the->poll_keys();
    event.Skip();
}

// The order of the tests decides which meaning a key gets: the fixed keys come first, and only
// what is left, without Ctrl or Alt, is looked up among the menu letters. A capital F typed
// without Shift, as with Caps Lock, misses both full-screen tests and goes to that lookup.
void MainFrame::on_char(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    Model* m = current_model();
    if (key == WXK_ESCAPE) {
        if (m) clear_selection(*m, 'a');
    } else if (key == WXK_DELETE) {
        if (m) {
            // A copy, so that the loop does not depend on the selection list while delete_face
            // changes the model.
            const std::list<Face*> doomed = m->selected_faces;
            for (Face* f : doomed) delete_face(*m, f);
        }
    } else if (key == 'F' && event.ShiftDown()) {
        ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_ALL);
    } else if (key == 'f') {
        // Hides only border and caption, so menu and status bar stay, whereas Shift+F hides them
        // too. Either key also leaves full screen, whichever one entered it.
        ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
    } else if (key == WXK_LEFT) {
        the->shift_frame(-1);
    } else if (key == WXK_RIGHT) {
        the->shift_frame(1);
    } else if (!event.ControlDown() && !event.AltDown()) {
        // Only the canvases call this, and GTK lets none of these
        // accelerators through while a canvas has the focus: no key runs twice.
        const int id = menus.letter_accelerator(key, event.ShiftDown());
        if (id != wxID_NONE) run_menu_item(id);
    }
    the->poll_keys();
    event.Skip();
}

void MainFrame::on_key_timer(wxTimerEvent&) {
    // The tick acts in the next working idle cycle: a step of a large sheet
    // outlasts the timer's period, and a timer due again at once would come
    // before the input and the redraws waiting behind it.
    key_tick_due = true;
    // The idle loop may be resting; without this call the flag would wait until some other event
    // came along.
    wxWakeUpIdle();
}

void MainFrame::on_wake_timer(wxTimerEvent&) {}

void MainFrame::on_close(wxCloseEvent& event) {
    // Work no file holds is not dropped without asking (unless the close
    // cannot be refused, as when the session ends).
    if (event.CanVeto() && file_commands && !file_commands->may_close()) {
        // After the veto the frame stays open and nothing else has changed.
        event.Veto();
        return;
    }
    // The windows stay until the library cleans up after OnExit.
    app->ExitMainLoop();
}

void MainFrame::on_size(wxSizeEvent& event) {
    Update();
    // Skip lets the library's own size handler run, which fits the sizer, and with it the
    // canvases, to the new size.
    event.Skip();
}

void MainFrame::skip_event(wxMouseEvent& event) { event.Skip(); }

void MainFrame::on_drop_files(wxDropFilesEvent& event) {
    file_commands->drop_files(dropped_paths(event));
}

// ---- commands carried out elsewhere (command_hooks.h) ----

void MainFrame::on_open(wxCommandEvent&) { file_commands->open(); }
void MainFrame::on_save_as(wxCommandEvent&) { file_commands->save_as(); }
void MainFrame::on_export(wxCommandEvent&) { file_commands->export_file(); }
void MainFrame::on_render_svg(wxCommandEvent&) { file_commands->render_svg(); }
void MainFrame::on_add_reference(wxCommandEvent&) { file_commands->add_reference(); }
void MainFrame::on_insert_model(wxCommandEvent&) { file_commands->insert_model(); }
void MainFrame::on_load_texture(wxCommandEvent&) { file_commands->load_texture(); }
void MainFrame::on_exit(wxCommandEvent&) { menu_commands->exit(); }

// The handlers from here down pass on neither the event nor its id; what a command needs to know
// it has to find through the frame that menu_commands was built with.
void MainFrame::on_constraint_menu(wxCommandEvent&) { menu_commands->constraint_menu(); }
void MainFrame::on_solver_mode(wxCommandEvent&) { menu_commands->solver_mode(); }
void MainFrame::on_triang_weight(wxCommandEvent&) { menu_commands->triang_weight(); }
void MainFrame::on_flat_limit(wxCommandEvent&) { menu_commands->flat_limit(); }
void MainFrame::on_thin_limit(wxCommandEvent&) { menu_commands->thin_limit(); }
void MainFrame::on_max_force_density(wxCommandEvent&) { menu_commands->max_force_density(); }
void MainFrame::on_set_precision(wxCommandEvent&) { menu_commands->set_precision(); }
void MainFrame::on_fix_stitch(wxCommandEvent&) { menu_commands->fix_stitch(); }

void MainFrame::on_activate_mv(wxCommandEvent&) { menu_commands->activate_mv(); }
void MainFrame::on_developablize(wxCommandEvent&) { menu_commands->developablize(); }
void MainFrame::on_kd_lattice(wxCommandEvent&) { menu_commands->kd_lattice(); }
void MainFrame::on_discretize_angle(wxCommandEvent&) { menu_commands->discretize_angle(); }
void MainFrame::on_discretize_length(wxCommandEvent&) { menu_commands->discretize_length(); }
void MainFrame::on_set_length(wxCommandEvent&) { menu_commands->set_length(); }
void MainFrame::on_set_target_angle(wxCommandEvent&) { menu_commands->set_target_angle(); }
void MainFrame::on_add_ref_point(wxCommandEvent&) { menu_commands->add_ref_point(); }
void MainFrame::on_fix_cp(wxCommandEvent&) { menu_commands->fix_cp(); }
// "&Boundary Fix" is bound but has no effect.
void MainFrame::on_boundary_fix(wxCommandEvent&) {}
void MainFrame::on_parameterize(wxCommandEvent&) { menu_commands->parameterize(); }
void MainFrame::on_optimize_uv(wxCommandEvent&) { menu_commands->optimize_uv(); }
void MainFrame::on_flip_orientation(wxCommandEvent&) { menu_commands->flip_orientation(); }
void MainFrame::on_stitch_overlapped(wxCommandEvent&) { menu_commands->stitch_overlapped(); }
void MainFrame::on_auto_assign_mv(wxCommandEvent&) { menu_commands->auto_assign_mv(); }
void MainFrame::on_pin_boundary(wxCommandEvent&) { menu_commands->pin_boundary(); }
void MainFrame::on_pin_selected(wxCommandEvent&) { menu_commands->pin_selected(); }
void MainFrame::on_gen_miura(wxCommandEvent&) { menu_commands->gen_miura(); }
void MainFrame::on_gen_voss(wxCommandEvent&) { menu_commands->gen_voss(); }
void MainFrame::on_gen_waterbomb(wxCommandEvent&) { menu_commands->gen_waterbomb(); }
void MainFrame::on_gen_resch(wxCommandEvent&) { menu_commands->gen_resch(); }
void MainFrame::on_plicatize(wxCommandEvent&) { menu_commands->plicatize(); }
void MainFrame::on_tensegritize(wxCommandEvent&) { menu_commands->tensegritize(); }

void MainFrame::on_undo(wxCommandEvent&) { menu_commands->undo(); }
void MainFrame::on_redo(wxCommandEvent&) { menu_commands->redo(); }
void MainFrame::on_fold(wxCommandEvent&) { menu_commands->fold(); }
void MainFrame::on_unfold(wxCommandEvent&) { menu_commands->unfold(); }
void MainFrame::on_flat_fold(wxCommandEvent&) { menu_commands->flat_fold(); }
void MainFrame::on_flat_unfold(wxCommandEvent&) { menu_commands->flat_unfold(); }
void MainFrame::on_smoothening(wxCommandEvent&) { menu_commands->smoothening(); }

void MainFrame::on_select_all(wxCommandEvent&) { menu_commands->select_all(); }
void MainFrame::on_select_boundary(wxCommandEvent&) { menu_commands->select_boundary(); }
void MainFrame::on_set_tag(wxCommandEvent&) { menu_commands->set_tag(); }
void MainFrame::on_select_tag(wxCommandEvent&) { menu_commands->select_tag(); }
void MainFrame::on_pick_filter(wxCommandEvent&) { menu_commands->pick_filter(); }

void MainFrame::on_tool_menu(wxCommandEvent&) { menu_commands->tool_menu(); }

void MainFrame::on_align_view(wxCommandEvent&) { menu_commands->align_view(); }
void MainFrame::on_undo_view(wxCommandEvent&) { menu_commands->undo_view(); }
void MainFrame::on_redo_view(wxCommandEvent&) { menu_commands->redo_view(); }
void MainFrame::on_view_menu(wxCommandEvent&) { menu_commands->view_menu(); }

void MainFrame::on_about(wxCommandEvent&) { menu_commands->about(); }
void MainFrame::on_help_pdf(wxCommandEvent&) { menu_commands->help_pdf(); }

}  // namespace plm
