#include "app/main_frame.h"

#include "app/file_commands.h"
#include "app/kestrane_app.h"
#include "app/workspace.h"
#include "app/wx_file_commands_ui.h"

namespace plm {

MainFrame::MainFrame(const wxString& title, KestraneApp& owner)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      the(&owner.workspace),
      app(&owner),
      files(std::make_unique<WxFileCommands>(*the, this, nullptr, std::function<void()>())) {
    SetSize(wxSize(1280, 720));
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) { files->drop_files(dropped_paths(e)); });
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    the->apply_startup_settings();
    load_file(the->input_file);
}

MainFrame::~MainFrame() = default;

bool MainFrame::load_file(const std::string& path) { return files->commands.load_file(path, false); }

void MainFrame::on_close(wxCloseEvent&) {
    // The windows stay until the library cleans up after OnExit.
    app->ExitMainLoop();
}

}  // namespace plm
