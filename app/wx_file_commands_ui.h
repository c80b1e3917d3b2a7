// The file commands' dialogs, boxes and views on wxWidgets: the file
// dialogs with the table's filters, the questions, "Load Error" and the
// other boxes, the status line, and the folded-form canvas.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "app/command_hooks.h"
#include "app/file_commands.h"
#include "app/file_commands_ui.h"

class wxFrame;
class wxWindow;

namespace plm {

class pliGLCanvas;

// A path as the readers and writers take it: the file system's encoding.
std::string narrow_path(const wxString& path);

// The files of a drop, in order.
std::vector<std::string> dropped_paths(const wxDropFilesEvent& event);

// The style of a file dialog of the table.
long file_dialog_style(const FileDialogFilters& dialog);

class WxFileCommandsUi : public FileCommandsUi {
public:
    // `frame` parents every dialog and holds the status line; `folded` is the
    // folded-form canvas, null without one; `refresh` re-centres (or, for a
    // model newly opened, frames afresh) and redraws every view.
    WxFileCommandsUi(wxFrame* frame, pliGLCanvas* folded, std::function<void(bool)> refresh);

    std::vector<std::string> choose_files(const FileDialogFilters& dialog, const std::string& folder) override;
    std::optional<SaveChoice> choose_save_file(const FileDialogFilters& dialog, const std::string& folder) override;
    WeldOptions ask_weld() override;
    bool ask_facet_border() override;
    RenderMode ask_render_mode() override;
    std::string ask_repeat(const std::string& default_text) override;
    CloseChoice ask_save_changes() override;
    bool confirm_replace(const std::string& path) override;
    void error_box(const std::string& caption, const std::string& text) override;
    void status(const std::string& text) override;
    void refresh_views(bool new_model) override;
    FoldedView folded_view() override;
    bool load_texture(const std::string& path, double repeat) override;

private:
    wxFrame* frame_;
    pliGLCanvas* folded_;
    std::function<void(bool)> refresh_;
};

// The file commands of a main window: its dialogs and the commands on its
// Workspace, one call per File menu item and for dropped files.
class WxFileCommands : public FileCommandHooks {
public:
    WxFileCommands(Workspace& workspace, wxFrame* frame, pliGLCanvas* folded, std::function<void(bool)> refresh);

    void open() override { commands.on_open(); }
    void save_as() override { commands.on_save_as(); }
    void export_file() override { commands.on_export(); }
    void render_svg() override { commands.on_render_svg(); }
    void add_reference() override { commands.on_add_reference(); }
    void insert_model() override { commands.on_insert_model(); }
    void load_texture() override { commands.on_load_texture(); }
    void drop_files(const std::vector<std::string>& paths) override { commands.on_drop_files(paths); }
    bool load_file(const std::string& path) override { return commands.load_file(path, false); }
    bool may_close() override { return commands.may_close(); }

    WxFileCommandsUi ui;
    FileCommands commands;
};

}  // namespace plm
