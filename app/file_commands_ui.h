// What the file commands ask of the windows: the file dialogs, the questions,
// the message boxes, the status line and the views. The main window supplies
// the real dialogs; the tests answer with scripted ones.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/file_types.h"
#include "files/svg_export.h"
#include "view/canvas_state.h"
#include "view/view_switches.h"

namespace plm {

struct SaveChoice {
    std::string path;
    int filter_index = 0;  // the filter chosen in the dialog
};

// What to do with unsaved changes when the window closes.
enum class CloseChoice { save, discard, cancel };

enum class RenderMode {
    cancelled,
    view_only,                 // "&View Only"
    with_orthographic_views,   // "&View + Authographic"
};

// The folded-form canvas: its view for the SVG export, its texture scale.
struct FoldedView {
    CanvasState* canvas = nullptr;  // null without a folded-form canvas
    ViewSwitches switches;
    SvgViewport viewport;         // its drawing area in pixels
};

class FileCommandsUi {
public:
    virtual ~FileCommandsUi() = default;

    // The files chosen in an open dialog started in `folder`; none when cancelled.
    virtual std::vector<std::string> choose_files(const FileDialogFilters& dialog, const std::string& folder) = 0;
    // The file named in a save dialog; none when cancelled.
    virtual std::optional<SaveChoice> choose_save_file(const FileDialogFilters& dialog,
                                                       const std::string& folder) = 0;

    // "Weld coincident vertices?"
    virtual WeldOptions ask_weld() = 0;
    // "Duplicate Facet Border?": true for "&Yes".
    virtual bool ask_facet_border() = 0;
    // "Chose Render Mode".
    virtual RenderMode ask_render_mode() = 0;
    // "Number of Repeat" with its default text: the text given, "" when cancelled.
    virtual std::string ask_repeat(const std::string& default_text) = 0;
    // The current model has changes no file holds: save them first, close
    // without them, or stay open?
    virtual CloseChoice ask_save_changes() = 0;
    // The file exists and was not the one named in the dialog (an extension
    // was added to that name): may it be replaced?
    virtual bool confirm_replace(const std::string& path) = 0;

    // A box with one OK button.
    virtual void error_box(const std::string& caption, const std::string& text) = 0;
    virtual void status(const std::string& text) = 0;

    // After a load: every view re-centred on the current model and redrawn;
    // a model newly opened (not inserted) is framed afresh in every view.
    virtual void refresh_views(bool new_model) = 0;
    virtual FoldedView folded_view() = 0;
    // The image as the folded-form canvas's texture, repeated `repeat` times;
    // false when it was not loaded.
    virtual bool load_texture(const std::string& path, double repeat) = 0;
};

}  // namespace plm
