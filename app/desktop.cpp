/*
 * Hands the desktop requests to wxWidgets and converts the callers' UTF-8 strings on the way.
 */
#include "app/desktop.h"

#include <wx/aboutdlg.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace plm {

void WxDesktop::show_about() {
    wxAboutDialogInfo info;
    info.SetName("Kestrane");
    info.SetVersion("1.0");
    info.SetWebSite("https://kestrane.example.org");
    info.SetDescription(
        "Design and simulation of folded-sheet structures: crease patterns, tessellations and\n"
        "kinetic structures folded and unfolded while their geometric conditions hold.");
    wxAboutBox(info);
}

bool WxDesktop::open_document(const std::string& path) {
    // The caller says what went wrong, in a box of its own.
    wxLogNull quiet;
    // Logging stays off until the function returns, so the result is the caller's only sign of
    // failure.
    return wxLaunchDefaultApplication(wxString::FromUTF8(path));
}

void WxDesktop::show_message(const std::string& caption, const std::string& text) {
    // wxMessageBox takes the text before the caption, the reverse of this method's parameters.
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_INFORMATION);
}

}  // namespace plm
