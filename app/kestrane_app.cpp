#include "app/kestrane_app.h"

#include <wx/cmdline.h>
#include <wx/log.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/wx_key_state.h"
#include "linalg/math_threads.h"

namespace plm {

KestraneApp::KestraneApp() {
    // Without an English locale on the machine (a minimal system has only C
    // and POSIX) the program runs in the C locale; the library would report
    // the failure in a modal box, so it is never attempted. Numbers in files
    // use "." either way.
    wxLogNull quiet;
    if (wxLocale::IsAvailable(wxLANGUAGE_ENGLISH)) locale.Init(wxLANGUAGE_ENGLISH, wxLOCALE_LOAD_DEFAULT);
}

KestraneApp::~KestraneApp() = default;

bool KestraneApp::OnInit() {
    // Several diagnostic lines end without a newline, and a pipe is block-buffered.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // One optional file. The base OnInit is not called: its parser knows no
    // parameter. With extra parameters Parse reports them and the first still counts.
    wxCmdLineParser parser(argc, argv);
    parser.AddParam("input file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
    parser.Parse(false);
    std::vector<std::string> params;
    for (size_t i = 0; i < parser.GetParamCount(); ++i) params.push_back(parser.GetParam(i).utf8_string());
    workspace.input_file = input_file_from_params(params, wxGetCwd().utf8_string());

    workspace.keys = std::make_shared<WxKeyState>();

    frame = new MainFrame("Kestrane", *this);
    frame->Show(true);

    if (const unsigned n = std::thread::hardware_concurrency(); n > 0) set_math_threads(static_cast<int>(n));
    return true;
}

int KestraneApp::OnExit() {
    workspace.polyhedra.clear();
    workspace.poly_current = workspace.polyhedra.end();
    return 0;
}

}  // namespace plm
