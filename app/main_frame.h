// The program's one top-level window. For now: the title, the status line,
// loading the command-line file into the Workspace and closing.
#pragma once

#include <wx/frame.h>

#include <memory>
#include <string>

namespace plm {

class KestraneApp;
class Workspace;
class WxFileCommands;

class MainFrame : public wxFrame {
public:
    Workspace* the;      // the application's state
    KestraneApp* app;
    std::unique_ptr<WxFileCommands> files;  // the File menu's commands and dropped files

    // Applies the start-up settings and loads the Workspace's input file.
    MainFrame(const wxString& title, KestraneApp& owner);
    ~MainFrame() override;

    // Reads a model file (FOLD, OBJ, DXF) and makes it the current model; the
    // previous one stays in the history. A file of another kind is refused
    // without a word; a file that does not read shows "Load Error" and leaves
    // the history as it was. True when the file was read.
    bool load_file(const std::string& path);

private:
    void on_close(wxCloseEvent& event);
};

}  // namespace plm
