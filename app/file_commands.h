// The File menu's commands and dropped files: loading models into the undo
// history, inserting them into the current model, adding reference points,
// saving and exporting, and the folded view's texture.
//
// Loads and saves go by the file name's extension, in any case, through the
// one table of app/file_types.h. A load that fails leaves the current model
// and the history as they were and says which file failed and why; a save
// that fails says so. The windows come in through FileCommandsUi.
#pragma once

#include <list>
#include <span>
#include <string>
#include <vector>

#include "app/file_commands_ui.h"
#include "app/file_types.h"
#include "app/workspace.h"

namespace plm {

class FileCommands {
public:
    FileCommands(Workspace& workspace, FileCommandsUi& ui, std::span<const FileFormat> formats = file_formats());

    // ---- the menu items and dropped files ----
    // Several files of one choice: the first that loads becomes the current
    // model, each later one that loads is merged into it.
    void on_open();
    // A snapshot first, then every file merged into the current model.
    void on_insert_model();
    // As Open; files of other kinds are skipped without a word.
    void on_drop_files(const std::vector<std::string>& paths);
    void on_save_as();
    void on_export();
    void on_render_svg();
    void on_add_reference();
    void on_load_texture();
    // Whether the window may close: true without unsaved changes; otherwise
    // as the user answers, after saving them (false when that was cancelled
    // or failed, or when it went to a file the program cannot open again).
    bool may_close();

    // The same after the dialog.
    void open_files(const std::vector<std::string>& paths);
    void insert_files(const std::vector<std::string>& paths);

    // ---- single files ----
    // Reads a model file. Not inserting (or without a current model), the
    // new model becomes current right after a copy of the old one; inserting,
    // it is merged into a new copy of the current model. False, leaving the
    // history as it was, for an empty path, a file of another kind (without a
    // message), and a file that does not read or holds no mesh (with the
    // "Load Error" box).
    bool load_file(const std::string& path, bool insert);
    // Writes the current model, or draws the folded view, by the extension.
    // False, with a box, when nothing was written; also when a question was
    // answered by closing its dialog (without a box).
    bool save_file(const std::string& path);
    // Adds the points of a point, OBJ or DXF file to a new copy of the current
    // model as reference vertices. False, with the "Load Error" box and the
    // copy dropped, when the file gives no point.
    bool append_points_file(const std::string& path);
    // Asks the repeat count and loads the image on the folded view.
    bool load_texture(const std::string& path);

    // The repeat count typed at the texture prompt: a decimal integer, else
    // the default; below 2 it is 1.
    static int repeat_count(const std::string& answer, int default_count);

private:
    Workspace& ws_;
    FileCommandsUi& ui_;
    std::span<const FileFormat> formats_;

    // Loads the files in order; returns how many loaded. `insert` as for
    // load_file for the first; true after one loaded. open_dir and file_name
    // follow each file that loaded.
    int load_files(const std::vector<std::string>& paths, bool insert);
    // A model the reader filled at the end of the history becomes current
    // after a copy of the old one, or is merged into that copy.
    void take_loaded(std::list<Model>::iterator added, bool insert);
    // Whether a file was written.
    bool save_with_dialog(FileDialogKind kind);
    void load_failed(const std::string& path, const std::string& reason);
};

}  // namespace plm
