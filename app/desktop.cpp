#include "app/desktop.h"

#include <wx/aboutdlg.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/utils.h>

#include <filesystem>
#include <system_error>

namespace plm {

std::string manual_path() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return (ec ? std::filesystem::path("Kestrane.pdf") : cwd / "Kestrane.pdf").string();
}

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

void WxDesktop::open_document(const std::string& path) {
    // A missing manual or viewer is the desktop's to report, not ours.
    wxLogNull quiet;
    wxLaunchDefaultApplication(wxString::FromUTF8(path));
}

}  // namespace plm
