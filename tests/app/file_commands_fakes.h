// Scripted windows for the file commands, a Workspace to run them on, and
// files in a temporary folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/file_commands.h"
#include "app/file_commands_ui.h"
#include "app/workspace.h"
#include "tests/app/workspace_fakes.h"
#include "tests/support/message_capture.h"

namespace plm::test {

namespace fs = std::filesystem;

struct Box {
    std::string caption, text;
};

// Each prompt notes what it was asked before it answers, so a test sees the question even when the
// answer is a cancel. The two file dialogs use up their queues; the other prompts return the same
// field on each call until the test changes it.
class ScriptedUi : public FileCommandsUi {
public:
    // Answers, taken in order; an empty queue means "cancelled".
    std::deque<std::vector<std::string>> files;
    std::deque<SaveChoice> save_files;
    WeldOptions weld{true, 5};
    bool facet_border = true;
    RenderMode render_mode = RenderMode::view_only;
    std::string repeat_answer;
    bool replace = true;
    CloseChoice close_choice = CloseChoice::cancel;
    bool texture_loads = true;
    bool has_canvas = true;
    // folded_view() hands out this object's address, so a view must not outlive the ScriptedUi.
    CanvasState canvas;

    // What was asked and shown.
    std::vector<const FileDialogFilters*> dialogs;
    std::vector<std::string> folders;  // where each dialog started
    std::vector<std::string> questions;
    std::vector<std::string> repeat_defaults;
    std::vector<std::string> replace_asked;
    std::vector<Box> boxes;
    std::vector<std::string> statuses;
    std::vector<std::pair<std::string, double>> textures;
    int refreshes = 0;
    int new_models = 0;  // refreshes that framed a newly opened model

    // With files set to {{"a"}, {"b"}}, the first call gives "a", the second "b" and the third an
    // empty list.
    std::vector<std::string> choose_files(const FileDialogFilters& d, const std::string& folder) override {
        // The address is kept, not a copy: a test can compare it with the filters it expects,
        // which must still exist if they are read later.
        dialogs.push_back(&d);
        folders.push_back(folder);
        if (files.empty()) return {};
        auto out = files.front();
        files.pop_front();
        return out;
    }
    std::optional<SaveChoice> choose_save_file(const FileDialogFilters& d, const std::string& folder) override {
        dialogs.push_back(&d);
        folders.push_back(folder);
        if (save_files.empty()) return std::nullopt;
        auto out = save_files.front();
        save_files.pop_front();
        return out;
    }
    WeldOptions ask_weld() override {
        questions.push_back("weld");
        return weld;
    }
    bool ask_facet_border() override {
        questions.push_back("facet border");
        return facet_border;
    }
    RenderMode ask_render_mode() override {
        questions.push_back("render mode");
        return render_mode;
    }
    // The offered default goes into its own list, not into questions; the scripted answer comes
    // back unparsed.
    std::string ask_repeat(const std::string& default_text) override {
        repeat_defaults.push_back(default_text);
        return repeat_answer;
    }
    CloseChoice ask_save_changes() override {
        questions.push_back("save changes");
        return close_choice;
    }
    bool confirm_replace(const std::string& path) override {
        replace_asked.push_back(path);
        return replace;
    }
    void error_box(const std::string& caption, const std::string& text) override { boxes.push_back({caption, text}); }
    void status(const std::string& text) override { statuses.push_back(text); }
    void refresh_views(bool new_model) override {
        ++refreshes;
        // The bool adds 0 or 1: a refresh with false and then one with true leave refreshes at 2
        // and new_models at 1.
        new_models += new_model;
    }
    FoldedView folded_view() override {
        FoldedView v;
        if (has_canvas) v.canvas = &canvas;
        v.viewport = {0, 0, 640, 480};
        return v;
    }
    // The attempt is recorded even when texture_loads makes it fail.
    bool load_texture(const std::string& path, double repeat) override {
        textures.emplace_back(path, repeat);
        return texture_loads;
    }
};

// A folder of the test's own, removed at the end.
class TempFolder {
public:
    // Needs a running test, since current_test_info() is null outside one. Make one folder per
    // test: a second one in the same test would get the same path and empty it. The process id
    // keeps programs running side by side apart.
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("plm_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    // A copy would remove the folder in its destructor while the first object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

    // Writes text to a file of the folder; returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const fs::path p = path_ / name;
        // An output stream creates no folders, so a name such as "sub/a.txt" needs "sub" made
        // first.
        fs::create_directories(p.parent_path());
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file commands on a Workspace, with the console collected.
struct FileRig : WorkspaceModels {
    // Declared before commands, which is constructed from it; members are built in the order of
    // their declaration.
    ScriptedUi ui;
    FileCommands commands{ws, ui};
    MessageCapture console;
};

}  // namespace plm::test
