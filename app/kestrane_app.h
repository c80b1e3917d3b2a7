// The application object: owns the Workspace for the whole run and creates
// the main frame.
#pragma once

#include <wx/app.h>
#include <wx/intl.h>

#include "app/workspace.h"

namespace plm {

class MainFrame;

class KestraneApp : public wxApp {
public:
    Workspace workspace;
    MainFrame* frame = nullptr;  // owned by the library, as every top-level window
    wxLocale locale;             // English where the machine has it

    KestraneApp();
    ~KestraneApp() override;

    // Console, command line, main frame, math threads; always true.
    bool OnInit() override;
    // Empties the history while the windows still exist; the library deletes
    // the application object afterwards.
    int OnExit() override;
};

}  // namespace plm

wxDECLARE_APP(plm::KestraneApp);
