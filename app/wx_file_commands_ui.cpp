/*
 * Puts the file commands' questions and messages on screen through wxWidgets and hands back plain
 * values. Paths travel as narrow strings in the file system's encoding: wide converts them for
 * wxWidgets and narrow_path converts the user's picks back. A cancelled file dialog yields an
 * empty list or no value, so callers can tell it from a choice. WxFileCommands ties this interface
 * to the commands that use it.
 */
#include "app/wx_file_commands_ui.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "app/question_dialog.h"
#include "view/gl_canvas.h"

namespace plm {

namespace {

// For paths and texts that contain them; UTF-8 captions and titles go through wxString::FromUTF8
// instead.
wxString wide(const std::string& narrow) { return wxString(narrow.c_str(), *wxConvFileName); }

}  // namespace

std::string narrow_path(const wxString& path) {
    // The named buffer keeps the converted bytes alive while they are copied. A null pointer from
    // it becomes an empty path.
    const wxCharBuffer buffer = path.fn_str();
    return buffer.data() ? std::string(buffer.data()) : std::string();
}

std::vector<std::string> dropped_paths(const wxDropFilesEvent& event) {
    std::vector<std::string> out;
    const wxString* files = event.GetFiles();
    // A null file array ends the loop at once and gives an empty list.
    for (int i = 0; files && i < event.GetNumberOfFiles(); ++i) out.push_back(narrow_path(files[i]));
    return out;
}

// The multiple flag counts only when opening; a save dialog ignores it and asks before
// overwriting.
long file_dialog_style(const FileDialogFilters& dialog) {
    if (dialog.save) return wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    return wxFD_OPEN | wxFD_FILE_MUST_EXIST | (dialog.multiple ? wxFD_MULTIPLE : 0);
}

// A null canvas or an empty refresh function is accepted, since the methods using them check
// first.
WxFileCommandsUi::WxFileCommandsUi(wxFrame* frame, pliGLCanvas* folded, std::function<void(bool)> refresh)
    : frame_(frame), folded_(folded), refresh_(std::move(refresh)) {}

namespace {

// The table's dialog: title, start folder, no file name, filters, style.
class TableFileDialog : public wxFileDialog {
public:
    // The title's length is passed along, so its text needs no terminating null.
    TableFileDialog(wxWindow* parent, const FileDialogFilters& dialog, const wxString& folder)
        : wxFileDialog(parent, wxString::FromUTF8(dialog.title.data(), dialog.title.size()), folder, "",
                       dialog_wildcard(dialog), file_dialog_style(dialog)) {
        // The native dialog takes a name of its own.
        SetName(wxFileDialogNameStr);
    }
};

}  // namespace

std::vector<std::string> WxFileCommandsUi::choose_files(const FileDialogFilters& dialog, const std::string& folder) {
    TableFileDialog chooser(frame_, dialog, wide(folder));
    if (chooser.ShowModal() != wxID_OK) return {};
    wxArrayString paths;
    // GetPath is meant for dialogs without wxFD_MULTIPLE, so the call has to follow the same flag
    // that set the style.
    if (dialog.multiple)
        chooser.GetPaths(paths);
    else
        paths.Add(chooser.GetPath());
    std::vector<std::string> out;
    for (const wxString& p : paths) out.push_back(narrow_path(p));
    return out;
}

std::optional<SaveChoice> WxFileCommandsUi::choose_save_file(const FileDialogFilters& dialog, const std::string& folder) {
    TableFileDialog chooser(frame_, dialog, wide(folder));
    if (chooser.ShowModal() != wxID_OK) return std::nullopt;
    // The filter index counts from 0 in the order of the wildcard's entries and tells the caller
    // which file type was selected.
    return SaveChoice{narrow_path(chooser.GetPath()), chooser.GetFilterIndex()};
}

// The plm:: qualifier is needed in these three: inside the class the bare name would find the
// member itself, not the free function.
WeldOptions WxFileCommandsUi::ask_weld() { return plm::ask_weld(frame_); }

bool WxFileCommandsUi::ask_facet_border() { return plm::ask_facet_border(frame_); }

RenderMode WxFileCommandsUi::ask_render_mode() { return plm::ask_render_mode(frame_); }

std::string WxFileCommandsUi::ask_repeat(const std::string& default_text) {
    // Cancel gives an empty string, the same as clearing the field and pressing OK.
    return wxGetTextFromUser("Number of Repeat", "Rep", default_text, frame_, wxDefaultCoord, wxDefaultCoord, true)
        .utf8_string();
}

CloseChoice WxFileCommandsUi::ask_save_changes() {
    wxMessageDialog ask(frame_, "The model has changes that are not saved.\nSave them before closing?",
                        "Unsaved Changes", wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_WARNING);
    ask.SetYesNoCancelLabels("&Save...", "Close &Without Saving", "Cancel");
    // Escape and the close box land in the default branch with Cancel, so only an explicit button
    // saves or discards.
    switch (ask.ShowModal()) {
    case wxID_YES:
        return CloseChoice::save;
    case wxID_NO:
        return CloseChoice::discard;
    default:
        return CloseChoice::cancel;
    }
}

bool WxFileCommandsUi::confirm_replace(const std::string& path) {
    // Only the file name is shown, without its folder. No is the default button, so a stray Enter
    // does not replace the file.
    const wxString name = wxFileName(wide(path)).GetFullName();
    wxMessageDialog ask(frame_, "\"" + name + "\" already exists.\nDo you want to replace it?", "Save As",
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return ask.ShowModal() == wxID_YES;
}

void WxFileCommandsUi::error_box(const std::string& caption, const std::string& text) {
    // Paths in the text are in the file system's encoding.
    wxMessageDialog box(frame_, wide(text), wxString::FromUTF8(caption), wxOK);
    box.ShowModal();
}

void WxFileCommandsUi::status(const std::string& text) {
    // wxFrame expects a status bar to exist when its text is set, hence the second test.
    if (frame_ && frame_->GetStatusBar()) frame_->SetStatusText(wide(text));
}

void WxFileCommandsUi::refresh_views(bool new_model) {
    // Calling an empty std::function would throw.
    if (refresh_) refresh_(new_model);
}

FoldedView WxFileCommandsUi::folded_view() {
    FoldedView v;
    // Without a canvas the caller gets a default-constructed view.
    if (!folded_) return v;
    v.canvas = folded_;
    v.switches = folded_->switches();
    // The client size is scaled to physical pixels for the viewport: 800 by 600 at a scale factor
    // of 2 gives 1600 by 1200.
    const wxSize size = folded_->GetClientSize() * folded_->GetContentScaleFactor();
    v.viewport = {0, 0, double(size.x), double(size.y)};
    return v;
}

// Members are built in declaration order, whatever this list says; commands receives ui, so ui has
// to be declared ahead of it.
WxFileCommands::WxFileCommands(Workspace& workspace, wxFrame* frame, pliGLCanvas* folded,
                               std::function<void(bool)> refresh)
    : ui(frame, folded, std::move(refresh)), commands(workspace, ui) {}

bool WxFileCommandsUi::load_texture(const std::string& path, double repeat) {
    // Without a canvas nothing is loaded and the result is false, the same as for a failed load.
    return folded_ && folded_->load_texture(wide(path), repeat);
}

}  // namespace plm
