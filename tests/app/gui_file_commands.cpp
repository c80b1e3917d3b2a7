// The file commands on real windows: the file dialogs with their titles,
// filters and styles, the "Load Error" and "Save Error" boxes, the questions,
// dropped files, the texture prompt, and the file chooser's own matching of
// the filters. Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/file_commands.h"
#include "app/file_paths.h"
#include "app/dialog_modal.h"
#include "app/question_dialog.h"
#include "app/workspace.h"
#include "app/wx_file_commands_ui.h"
#include "files/dxf_import.h"
#include "files/fold_reader.h"
#include "tests/app/file_commands_fakes.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/svg_checks.h"
#include "view/canvas_host.h"
#include "view/gl_canvas.h"
#include "tests/support/wx_test_support.h"

using namespace plm;
using plm::test::TempFolder;

namespace {

namespace fs = std::filesystem;

// A dialog that no expectation answered would wait for a click forever: it
// is closed at once instead (the testing hook has already failed the test).
class CloseUnexpectedDialogs : public wxModalDialogHook {
protected:
    // Any result but wxID_NONE makes ShowModal return it without showing the dialog. Hooks are
    // asked newest first, so the one that wxTEST_DIALOG installs comes before this one, and a
    // dialog it answers never gets here.
    int Enter(wxDialog*) override { return wxID_CANCEL; }
    void Exit(wxDialog*) override {}
};

// The canvases' view of the Workspace.
class WorkspaceHost : public CanvasHost {
public:
    // Keeps a reference, so the Workspace must outlive the host.
    explicit WorkspaceHost(Workspace& ws) : ws_(ws) {}
    // The current position may be dereferenced only while there is a model; otherwise the canvas
    // gets null.
    Model* current_model() override { return ws_.has_model() ? &*ws_.poly_current : nullptr; }
    // View switches are the host's own and keep their defaults, while the condition switches are
    // read live from the Workspace.
    const ViewSwitches& view_switches() const override { return switches_; }
    const std::array<bool, ConstraintOptions::count>& condition_switches() const override { return ws_.constraint; }
    void push_snapshot() override { ws_.push_snapshot(); }
    // Reports success without moving the model, so the geometry stays as loaded during a test.
    bool step() override { return true; }
    void repaint_views() override {}
    void key_command(wxKeyEvent&) override {}

private:
    Workspace& ws_;
    ViewSwitches switches_;
};

// One frame with a status line and the folded-form canvas, for the whole program.
struct Gui {
    // Must stay above `host`, which takes a reference to it: members are built in this order and
    // destroyed in reverse.
    Workspace ws;
    WorkspaceHost host{ws};
    // The two windows are plain pointers because wxWidgets owns them: destroying the frame deletes
    // the canvas, its child.
    wxFrame* frame = nullptr;
    pliGLCanvas* canvas = nullptr;
    std::unique_ptr<WxFileCommandsUi> ui;
    std::unique_ptr<FileCommands> commands;
    // Counts calls of the refresh callback given to the ui; each test starts it again at 0.
    int refreshes = 0;
    CloseUnexpectedDialogs closer;
};
// Null before the environment's SetUp and after its TearDown. The callbacks below capture nothing
// and read this pointer when they run.
Gui* g = nullptr;

// Builds the toolkit, frame and commands once, before the first test, and takes them down after
// the last. Tests therefore share one Workspace and one canvas, which the fixture resets between
// them.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        plm::test::start_toolkit("gui_file_commands");
        // Log messages to the terminal: a GUI log target would open boxes.
        delete wxLog::SetActiveTarget(new wxLogStderr);

        // Assigned before anything else is built, since the host, the callbacks and the later
        // steps all reach their objects through it.
        g = new Gui;
        // Registered for the whole run, so a dialog opened outside a wxTEST_DIALOG is closed as
        // well.
        g->closer.Register();
        g->frame = new wxFrame(nullptr, wxID_ANY, "file commands", wxDefaultPosition, wxSize(480, 360));
        // The "Load Error" test reads the status line back from this bar.
        g->frame->CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
        g->canvas = new pliGLCanvas(g->frame, &g->host);
        // The flag passed in is ignored: every refresh is counted, centred and drawn at once, so a
        // test sees the finished result as soon as the command returns.
        g->ui = std::make_unique<WxFileCommandsUi>(g->frame, g->canvas, [](bool) {
            ++g->refreshes;
            g->canvas->center_view(1.0);
            g->canvas->render();
        });
        // Built last because it works on both the Workspace and the ui; TearDown releases it first
        // for the same reason.
        g->commands = std::make_unique<FileCommands>(g->ws, *g->ui);
        g->frame->DragAcceptFiles(true);
        // The drop test sends its event to the frame, so it runs through this handler just as a
        // real drop would.
        g->frame->Bind(wxEVT_DROP_FILES,
                       [](wxDropFilesEvent& e) { g->commands->on_drop_files(dropped_paths(e)); });
        g->frame->Show();
        // Show() only asks for the window, and the display answers later. The loop handles pending
        // events until the canvas is on screen, for at most 20 s; the steady clock keeps that
        // limit even if the system time changes.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!g->canvas->IsShownOnScreen() && std::chrono::steady_clock::now() < until) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The loop ends either way, shown or timed out, so the state is asked once more.
        if (!g->canvas->IsShownOnScreen()) plm::test::fail_set_up("the test canvas was not shown within 20 s");
    }

    void TearDown() override {
        // A set-up that stopped early may have left no Gui at all.
        if (g) {
            g->ws.clear_history();
            // Users go before what they use: the commands work through the ui, and the ui was
            // given the frame and canvas, so both are released while the windows still exist.
            g->commands.reset();
            g->ui.reset();
            g->closer.Unregister();
            // Destroy() on a top-level window only queues the deletion, which happens later while
            // events are handled.
            if (g->frame) g->frame->Destroy();
        }
        // These rounds let the queued deletion run while `g` still exists: the canvas holds a
        // pointer to g->host, so deleting `g` first would leave it dangling.
        for (int k = 0; k < 5 && wxTheApp; ++k) wxTheApp->Yield(true);
        delete g;
        g = nullptr;
        // Comes last, since windows cannot be destroyed once the toolkit is shut down.
        wxEntryCleanup();
    }
};

// Runs before main, as a global's initialiser, and only registers the environment; its SetUp waits
// for RUN_ALL_TESTS. GoogleTest owns the object and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// ---- expectations ----

// A file dialog of the table: its title, filters, style, name and folder are
// checked, then it returns `path` (and the filter chosen) as if typed.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    // `folder` is what the dialog should start in and `path` is the answer given. `filter` counts
    // from 0, so 1 is the second filter.
    ExpectFileDialog(FileDialogKind kind, std::string folder, std::string path, int filter = 0)
        : kind_(kind), folder_(std::move(folder)), path_(std::move(path)), filter_(filter) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        const FileDialogFilters& dialog = file_dialog(kind_);
        EXPECT_EQ(dlg->GetMessage().utf8_string(), std::string(dialog.title));
        EXPECT_EQ(dlg->GetWildcard().utf8_string(), dialog_wildcard(dialog));
        // The window style carries other bits as well, such as borders and caption, so only the
        // five file dialog flags are compared.
        EXPECT_EQ(dlg->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_FILE_MUST_EXIST |
                                            wxFD_MULTIPLE),
                  file_dialog_style(dialog));
        EXPECT_EQ(dlg->GetName().utf8_string(), "filedlg");
        EXPECT_EQ(dlg->GetDirectory().utf8_string(), folder_);
        // Index 0 is the filter a dialog starts with, so it needs no call.
        if (filter_) dlg->SetFilterIndex(filter_);
        dlg->SetPath(wxString::FromUTF8(path_));
        // The chooser takes the name in only once it has read the folder.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Events must be handled here, or the chooser could never finish reading the folder. The
        // short sleep keeps the wait from using a whole processor.
        while (chosen(dlg).empty() && std::chrono::steady_clock::now() < until) {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Also catches the timeout: the chosen path is then still empty and differs from `path_`.
        EXPECT_EQ(chosen(dlg), path_);
        // Returned even after a failed check, so the command goes on and its later dialogs are
        // still met.
        return wxID_OK;
    }

private:
    static std::string chosen(wxFileDialog* dlg) {
        // GetPath() may not be used on a dialog that allows several files, so that kind is read
        // through GetPaths(). Only the first path counts, as one is set; an empty list gives the
        // empty string that the wait loop tests for.
        if (!dlg->HasFlag(wxFD_MULTIPLE)) return dlg->GetPath().utf8_string();
        wxArrayString paths;
        dlg->GetPaths(paths);
        return paths.empty() ? std::string() : paths[0].utf8_string();
    }

    FileDialogKind kind_;
    std::string folder_, path_;
    int filter_;
};

// A message box with this caption whose text starts with `text`, answered
// with `answer`; the text it showed goes to *shown.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    // `shown` may be null when the test does not need the full text; otherwise it must outlive the
    // box.
    ExpectBox(std::string caption, std::string text, int answer = wxID_OK, std::string* shown = nullptr)
        : caption_(std::move(caption)), text_(std::move(text)), answer_(answer), shown_(shown) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        const std::string text = dlg->GetMessage().utf8_string();
        EXPECT_EQ(dlg->GetCaption().utf8_string(), caption_);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "bad.fold is cut short" accepts a message that goes on with the line and column,
        // but not one with words before it.
        EXPECT_EQ(text.rfind(text_, 0), 0u) << text;
        if (shown_) *shown_ = text;
        return answer_;
    }

private:
    std::string caption_, text_;
    int answer_;
    std::string* shown_;
};

// A question: its title and button labels in order; `act` may set its
// controls before it ends with `answer`.
class ExpectQuestion : public wxExpectModalBase<DialogModal, ExpectQuestion> {
public:
    // `labels` must follow the order in which the dialog created its buttons, because the children
    // are listed in that order.
    ExpectQuestion(std::string title, std::vector<std::string> labels, int answer,
                   std::function<void(DialogModal*)> act = {})
        : title_(std::move(title)), labels_(std::move(labels)), answer_(answer), act_(std::move(act)) {}

protected:
    int OnInvoked(DialogModal* dlg) const override {
        EXPECT_EQ(dlg->GetTitle().utf8_string(), title_);
        EXPECT_EQ(dlg->GetName(), "dialog");
        std::vector<std::string> labels;
        // Only direct children that are buttons count; sliders and texts are passed over.
        for (wxWindow* w : dlg->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(w)) labels.push_back(b->GetLabel().utf8_string());
        EXPECT_EQ(labels, labels_);
        // Runs after the checks and before the dialog ends, so the values it sets are there when
        // the caller reads the controls.
        if (act_) act_(dlg);
        return answer_;
    }

private:
    std::string title_;
    std::vector<std::string> labels_;
    int answer_;
    std::function<void(DialogModal*)> act_;
};

// The "Number of Repeat" prompt: its default text, answered with `answer`.
class ExpectRepeat : public wxExpectModalBase<wxTextEntryDialog, ExpectRepeat> {
public:
    // `default_text` is compared with what the prompt offers, and `answer` then replaces it.
    ExpectRepeat(std::string default_text, std::string answer)
        : default_(std::move(default_text)), answer_(std::move(answer)) {}

protected:
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), "Rep");
        EXPECT_EQ(dlg->GetValue().utf8_string(), default_);
        dlg->SetValue(wxString::FromUTF8(answer_));
        // The prompt is accepted even with an empty answer, so an empty text reaches the command
        // as typed input and not as a cancel.
        return wxID_OK;
    }

private:
    std::string default_, answer_;
};

// Gives the first slider among the direct children, or null when there is none, so callers check
// before use.
wxSlider* slider_of(DialogModal* dlg) {
    for (wxWindow* w : dlg->GetChildren())
        if (auto* s = dynamic_cast<wxSlider*>(w)) return s;
    return nullptr;
}

// ---- per test ----

class FileCommandsGui : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, which would otherwise
        // dereference the null pointer.
        ASSERT_NE(g, nullptr);
        // The Workspace outlives each test, so models, folders and the file name from the one
        // before must be cleared, or results would depend on the order of the tests.
        g->ws.clear_history();
        // Both folders point to the empty temporary one, which is where the first file dialog of a
        // test is expected to start.
        g->ws.open_dir = dir.path().string();
        g->ws.save_dir = dir.path().string();
        g->ws.file_name.clear();
        g->refreshes = 0;
        // The texture test changes this on the shared canvas and later compares it with {1, 1}.
        g->canvas->tex_scale = {1, 1};
        g->frame->SetStatusText("");
    }
    void TearDown() override { g->ws.clear_history(); }

    Workspace& ws() { return g->ws; }
    FileCommands& commands() { return *g->commands; }

    std::string fixture(const std::string& name) const { return test::fixtures_dir() + "/fold/" + name; }

    // GoogleTest builds a new fixture object for each test, so each one gets its own folder and
    // files of the same name cannot meet.
    TempFolder dir;
};

TEST_F(FileCommandsGui, OpenLoadsTheChosenFileAndABadOneShowsLoadError) {
    PLM_REQUIRE_FIXTURES();
    const std::string a = fixture("cube-cp.fold");
    const std::string start = dir.path().string();
    // A successful open moves open_dir to the file's folder. The second dialog is therefore
    // expected to start in folder_of(a) and no longer in `start`.
    wxTEST_DIALOG(commands().on_open(), ExpectFileDialog(FileDialogKind::open, start, a));
    ASSERT_TRUE(ws().has_model());
    EXPECT_EQ(ws().file_name, a);
    EXPECT_EQ(ws().open_dir, folder_of(a));
    EXPECT_EQ(g->refreshes, 1);

    // The text is a single character, so the reader reaches the end at column 2, just past it.
    const std::string bad = dir.write("bad.fold", "{");
    const std::string text = "bad.fold is cut short: the text ends at line 1, column 2 with lists or objects still open.";
    std::string shown;
    wxTEST_DIALOG(commands().on_open(), ExpectFileDialog(FileDialogKind::open, folder_of(a), bad),
                  ExpectBox("Load Error", text, wxID_OK, &shown));
    EXPECT_NE(shown.find("Folder: " + folder_of(bad)), std::string::npos) << shown;
    // The failed load must leave the earlier model as the only snapshot and keep its file name.
    EXPECT_EQ(ws().polyhedra.size(), 1u);
    EXPECT_EQ(ws().file_name, a);
    // The status line says what the box said, on one line.
    std::string line = shown;
    // The box breaks its message into lines, so each line break becomes a blank before the two
    // texts are compared.
    std::replace(line.begin(), line.end(), '\n', ' ');
    EXPECT_EQ(g->frame->GetStatusBar()->GetStatusText().utf8_string(), line);

    // Insert Model: the same box for the same file.
    wxTEST_DIALOG(commands().on_insert_model(), ExpectFileDialog(FileDialogKind::insert, dir.path().string(), bad),
                  ExpectBox("Load Error", text));
}

TEST_F(FileCommandsGui, SaveDialogsAppendTheChosenFiltersExtension) {
    PLM_REQUIRE_FIXTURES();
    ASSERT_TRUE(commands().load_file(fixture("diagonal-cp.fold"), false));
    const std::string start = dir.path().string();

    // The name is given without an extension, and the file read back below is model.fold: the
    // extension comes from the filter.
    wxTEST_DIALOG(commands().on_save_as(), ExpectFileDialog(FileDialogKind::save_as, start, dir / "model"));
    {
        test::MessageCapture quiet;
        Model back;
        // Loading the file again shows that it is complete and readable, which its mere existence
        // would not.
        EXPECT_TRUE(load_fold(back, dir / "model.fold").ok);
        EXPECT_EQ(back.vertlist.size(), ws().poly_current->vertlist.size());
    }
    EXPECT_EQ(ws().save_dir, start);

    // The second filter of Export is DXF, which asks about facet borders first.
    wxTEST_DIALOG(commands().on_export(), ExpectFileDialog(FileDialogKind::export_model, start, dir / "crease", 1),
                  ExpectQuestion("Duplicate Facet Border?", {"&No", "&Yes"}, wxID_NO));
    {
        test::MessageCapture quiet;
        Model back;
        // The name "crease" became crease.dxf because filter index 1 was chosen. The facet count
        // is compared although the border question was answered with No, so facets must survive
        // without doubled borders.
        EXPECT_TRUE(load_dxf(back, dir / "crease.dxf").ok);
        EXPECT_EQ(back.facelist.size(), ws().poly_current->facelist.size());
    }

    // A name whose extended form exists is replaced only when allowed.
    wxTEST_DIALOG(commands().on_save_as(), ExpectFileDialog(FileDialogKind::save_as, start, dir / "model"),
                  ExpectBox("Save As", "\"model.fold\" already exists.\nDo you want to replace it?", wxID_NO));
}

TEST_F(FileCommandsGui, RenderSvgWithTheOrthographicViewsWritesFourDrawings) {
    PLM_REQUIRE_FIXTURES();
    ASSERT_TRUE(commands().load_file(fixture("simple.fold"), false));
    const std::vector<std::string> labels{"&View Only", "&View + Authographic"};
    test::MessageCapture quiet;
    wxTEST_DIALOG(commands().on_render_svg(),
                  ExpectFileDialog(FileDialogKind::render_svg, dir.path().string(), dir / "x.svg"),
                  ExpectQuestion("Chose Render Mode", labels, render_with_orthographic_views));
    // GetClientSize() is in logical units and the drawing is in pixels: a canvas of 300 by 200 at
    // scale 2 gives 600 by 400.
    const wxSize client = g->canvas->GetClientSize() * g->canvas->GetContentScaleFactor();
    // The three extra drawings take their names from the chosen one, with the suffix before the
    // extension: x.svg gives x_T.svg, x_F.svg and x_R.svg.
    for (const char* name : {"x.svg", "x_T.svg", "x_F.svg", "x_R.svg"}) {
        SCOPED_TRACE(name);
        const std::string text = test::read_text(dir / name);
        test::expect_svg_numbers_finite(text);
        const test::ParsedSvg svg(text);
        ASSERT_NE(svg.svg, nullptr);
        // Each drawing holds one polygon for each facet, so no view may leave out a hidden one.
        EXPECT_EQ(svg.all("polygon").size(), ws().poly_current->facelist.size());
        // `name` is a plain character pointer; without the std::string the comparison would be
        // between addresses.
        if (std::string(name) == "x.svg") {
            EXPECT_EQ(test::svg_number(svg.svg->Attribute("width")), client.x);
            EXPECT_EQ(test::svg_number(svg.svg->Attribute("height")), client.y);
        } else {
            // The orthographic drawings have a fixed size, whatever the canvas measures, and the
            // text is compared exactly, down to its six decimals.
            EXPECT_STREQ(svg.svg->Attribute("width"), "1024.000000");
            EXPECT_STREQ(svg.svg->Attribute("height"), "1024.000000");
        }
    }

    // Closing the question draws nothing.
    wxTEST_DIALOG(commands().on_render_svg(),
                  ExpectFileDialog(FileDialogKind::render_svg, dir.path().string(), dir / "y.svg"),
                  ExpectQuestion("Chose Render Mode", labels, wxID_CANCEL));
    EXPECT_FALSE(fs::exists(dir / "y.svg"));
}

TEST_F(FileCommandsGui, DroppedFilesLoadInOrderAndOtherKindsAreSkipped) {
    PLM_REQUIRE_FIXTURES();
    const std::string a = fixture("cube-cp.fold"), b = fixture("diagonal-cp.fold");
    // Dropped first and of a kind that is not loaded. Only one box is expected below, so this file
    // must be skipped without a message.
    const std::string txt = dir.write("p.txt", "1 2 3\n");
    const std::string bad = dir.write("bad.fold", "[1,");
    // The event owns its list.
    auto* files = new wxString[4]{wxString::FromUTF8(txt), wxString::FromUTF8(a), wxString::FromUTF8(bad),
                                  wxString::FromUTF8(b)};
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 4, files);
    drop.SetEventObject(g->frame);
    // The bad file comes third and `b` fourth, so the box must not end the run: the checks below
    // need `b` to be loaded after it.
    wxTEST_DIALOG(g->frame->ProcessWindowEvent(drop), ExpectBox("Load Error", "bad.fold is cut short"));
    ASSERT_EQ(ws().polyhedra.size(), 2u);  // A, then a copy of A with B merged in
    {
        test::MessageCapture quiet;
        Model ma, mb;
        ASSERT_TRUE(load_fold(ma, a).ok);
        ASSERT_TRUE(load_fold(mb, b).ok);
        // Merging adds the vertices of both files without joining any, so the counts simply add
        // up.
        EXPECT_EQ(ws().poly_current->vertlist.size(), ma.vertlist.size() + mb.vertlist.size());
    }
    EXPECT_EQ(ws().file_name, b);
}

TEST_F(FileCommandsGui, TextureRepeatPromptAndAnImageThatDoesNotLoad) {
    const std::string png = dir / "paper.png";
    {
        // Twice as wide as high, so that the two texture scales need not be equal.
        wxImage image(8, 4);
        image.SetRGB(wxRect(0, 0, 8, 4), 200, 180, 150);
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    }
    wxTEST_DIALOG(commands().on_load_texture(),
                  ExpectFileDialog(FileDialogKind::texture, dir.path().string(), png), ExpectRepeat("1", "4"));
    EXPECT_NE(g->canvas->tex_scale, (vector2dT{1, 1}));
    // A texture is not a model, so loading one must not change the current file name.
    EXPECT_TRUE(ws().file_name.empty());

    // Kept to work out the next prompt's default and to show that a failed load changes nothing.
    const vector2dT kept = g->canvas->tex_scale;
    const std::string broken = dir.write("broken.png", "not an image");
    // The dialogs come in this order: the repeat is asked before the image is found to be bad. Its
    // default is the smaller scale cut to a whole number, so scales of 8 and 4 would offer "4";
    // without the int the text would read "4.000000".
    wxTEST_DIALOG(commands().on_load_texture(),
                  ExpectFileDialog(FileDialogKind::texture, dir.path().string(), broken),
                  ExpectRepeat(std::to_string(int(std::min(kept.x, kept.y))), ""),
                  ExpectBox("Load Error", "could not load the texture image:\n" + broken));
    EXPECT_EQ(g->canvas->tex_scale, kept);
}

TEST_F(FileCommandsGui, QuestionsAnswerWithTheirButtons) {
    WeldOptions weld;
    wxTEST_DIALOG(weld = ask_weld(g->frame),
                  ExpectQuestion("Weld coincident vertices?", {"&No thanks", "&Yes: Precision->"}, wxID_YES,
                                 [](DialogModal* d) {
                                     wxSlider* s = slider_of(d);
                                     // Leaves only this function, not the test: the dialog still
                                     // ends with its answer and the checks after it run.
                                     ASSERT_NE(s, nullptr);
                                     EXPECT_EQ(s->GetMin(), 2);
                                     EXPECT_EQ(s->GetMax(), 21);
                                     EXPECT_EQ(s->GetValue(), 7);
                                     s->SetValue(12);
                                 }));
    // The slider was moved from 7 to 12 before Yes, so the digits come from the control and not
    // from its default.
    EXPECT_TRUE(weld.weld);
    EXPECT_EQ(weld.digits, 12);
    wxTEST_DIALOG(weld = ask_weld(g->frame),
                  ExpectQuestion("Weld coincident vertices?", {"&No thanks", "&Yes: Precision->"}, wxID_CANCEL));
    // The same variable held true and 12, so a cancel must return both fields anew: no weld, and 7
    // digits again.
    EXPECT_FALSE(weld.weld);
    EXPECT_EQ(weld.digits, 7);

    // Starts as false so that Yes has to change it; the No that follows must then change it back.
    bool faces = false;
    wxTEST_DIALOG(faces = ask_facet_border(g->frame),
                  ExpectQuestion("Duplicate Facet Border?", {"&No", "&Yes"}, wxID_YES));
    EXPECT_TRUE(faces);
    wxTEST_DIALOG(faces = ask_facet_border(g->frame),
                  ExpectQuestion("Duplicate Facet Border?", {"&No", "&Yes"}, wxID_NO));
    EXPECT_FALSE(faces);
}

// ---- the file chooser's own matching ----

// GTK's filter test, looked up at run time: the program itself never calls GTK.
struct GtkFilterInfo {
    // GTK reads this struct through a pointer, so the order and types of the fields must match its
    // own GtkFileFilterInfo.
    int contains;  // which fields are set: 4 the display name
    const char* filename;
    const char* uri;
    const char* display_name;
    const char* mime_type;
};
// Mirrors GLib's singly linked list node; the data pointer must come first.
struct GSListNode {
    void* data;
    GSListNode* next;
};

// Whether the dialog's first filter shows a file of this name.
bool chooser_shows(wxFileDialog& dialog, const char* name) {
    using ListFilters = GSListNode* (*)(void*);
    using Filter = int (*)(void*, const GtkFilterInfo*);
    using FreeList = void (*)(GSListNode*);
    // RTLD_DEFAULT searches the libraries already loaded, where wxWidgets has brought in GTK.
    // Being static, each lookup is done once, on the first call.
    static auto list_filters = reinterpret_cast<ListFilters>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_list_filters"));
    static auto filter = reinterpret_cast<Filter>(dlsym(RTLD_DEFAULT, "gtk_file_filter_filter"));
    static auto free_list = reinterpret_cast<FreeList>(dlsym(RTLD_DEFAULT, "g_slist_free"));
    // dlsym gives null for a name it cannot find, and calling that would crash, so the test fails
    // with a message instead.
    if (!list_filters || !filter || !free_list) {
        ADD_FAILURE() << "GTK file chooser functions not found";
        return false;
    }
    // In wxGTK the handle is the native chooser widget. The call returns a new list that the
    // caller must free, while the filters in it still belong to the chooser.
    GSListNode* filters = list_filters(dialog.GetHandle());
    // An empty GLib list is a null pointer, so there is no node to read or free.
    if (!filters) {
        ADD_FAILURE() << "the dialog has no filter";
        return false;
    }
    // Only the display name is filled in and flagged, as the name patterns are matched against it;
    // no such file has to exist.
    const GtkFilterInfo info{4, nullptr, nullptr, name, nullptr};
    const bool shown = filter(filters->data, &info) != 0;
    // Frees the nodes alone. The filter itself must stay, as the dialog goes on using it for the
    // next name.
    free_list(filters);
    return shown;
}

TEST_F(FileCommandsGui, ChooserFiltersShowEveryKindTheyName) {
    struct Case {
        FileDialogKind kind;
        std::vector<const char*> shown, hidden;
    };
    // The upper-case names check that matching ignores case, and a.fold.bak that a pattern must
    // fit the whole name and not just a part of it.
    const std::vector<Case> cases{
        {FileDialogKind::open, {"a.fold", "a.dxf", "a.obj", "A.FOLD", "B.OBJ"}, {"a.txt", "a.fold.bak"}},
        {FileDialogKind::insert, {"a.fold", "a.dxf", "a.obj"}, {"a.svg"}},
        {FileDialogKind::add_reference, {"a.txt", "a.xyz", "a.dxf", "a.obj"}, {"a.fold"}},
        {FileDialogKind::texture, {"a.bmp", "a.png", "a.jpg", "a.jpeg"}, {"a.svg"}},
        {FileDialogKind::export_model, {"a.obj"}, {"a.dxf"}},  // first filter only
    };
    for (const Case& c : cases) {
        const FileDialogFilters& dialog = file_dialog(c.kind);
        // Adds the dialog's title to any failure below, since the names alone do not tell which
        // case it was.
        SCOPED_TRACE(std::string(dialog.title));
        // The dialog is never shown: its filters exist once it is constructed, so no expectation
        // is needed.
        wxFileDialog d(g->frame, "", "", "", dialog_wildcard(dialog), file_dialog_style(dialog));
        for (const char* n : c.shown) EXPECT_TRUE(chooser_shows(d, n)) << n;
        for (const char* n : c.hidden) EXPECT_FALSE(chooser_shows(d, n)) << n;
    }
    // A pattern with a blank before it never matches: the reason the filters
    // are written without blanks.
    wxFileDialog blank(g->frame, "", "", "", "points|*.txt; *.xyz", wxFD_OPEN);
    // The list is split at the semicolon alone, which leaves " *.xyz" with its blank as the second
    // pattern. The first one still matches, so the dialog does have a working filter.
    EXPECT_TRUE(chooser_shows(blank, "a.txt"));
    EXPECT_FALSE(chooser_shows(blank, "a.xyz"));
}

}  // namespace
