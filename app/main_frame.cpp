#include "app/main_frame.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <cctype>
#include <iterator>

#include "app/kestrane_app.h"
#include "app/workspace.h"
#include "files/dxf_import.h"
#include "files/fold_reader.h"
#include "files/obj_reader.h"

namespace plm {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Text after the last "."; "" without one.
std::string extension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

}  // namespace

MainFrame::MainFrame(const wxString& title, KestraneApp& owner)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      the(&owner.workspace),
      app(&owner) {
    SetSize(wxSize(1280, 720));
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    the->apply_startup_settings();
    load_file(the->input_file);
}

bool MainFrame::load_file(const std::string& path) {
    if (path.empty()) return false;
    const std::string ext = lower(extension(path));
    if (ext != "fold" && ext != "obj" && ext != "dxf") return false;

    Workspace& ws = *the;
    // The reader fills the new model in place; it stays at the end of the list.
    Model& loaded = ws.polyhedra.emplace_back();
    const auto added = std::prev(ws.polyhedra.end());
    // The weld question for OBJ files comes with the file commands.
    LoadResult r;
    if (ext == "fold") r = load_fold(loaded, path);
    else if (ext == "dxf") r = load_dxf(loaded, path);
    else if (ext == "obj") r = load_obj(loaded, path);
    const bool ok = r.ok;
    if (ok) {
        // The reader has reset the model; a second reset would take the rest
        // lengths the file keeps from the current lengths again.
        ws.push_snapshot();  // keeps the previous model in the history; nothing without one
        ws.poly_current = added;
    } else {
        ws.polyhedra.erase(added);
        const wxString text = r.reason.empty() ? wxString("not supported file:") : wxString::FromUTF8(r.reason);
        wxMessageBox(text + "\n" + wxString::FromUTF8(path), "Load Error", wxOK, this);
    }
    ws.apply_constraints();
    return ok;
}

void MainFrame::on_close(wxCloseEvent&) {
    // The windows stay until the library cleans up after OnExit.
    app->ExitMainLoop();
}

}  // namespace plm
