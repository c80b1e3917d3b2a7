// The one table of file types: which extensions the file commands take, the
// reader or writer each one goes to, the question asked before saving, and
// the filters of the file dialogs.
//
// An entry whose reader or writer is still null names a format the program
// knows but cannot handle yet: the commands refuse such a file with a message
// naming the format, and nothing is lost.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/load_result.h"
#include "files/svg_export.h"
#include "model/model.h"
#include "view/canvas_state.h"
#include "view/view_switches.h"

namespace plm {

// The answer to "Weld coincident vertices?" for an OBJ file.
struct WeldOptions {
    bool weld = false;
    int digits = 7;  // precision of the weld
};

// Everything a writer needs.
struct SaveJob {
    Model& model;
    std::string path;
    bool write_tri = true;             // not Planar Facets
    bool write_faces = false;          // DXF: a border polyline per facet
    bool orthographic_views = false;   // SVG: the top, front and right views too
    CanvasState* view = nullptr;       // SVG: the canvas whose view is drawn
    ViewSwitches switches{};
    SvgViewport viewport{};
};

enum class SaveQuestion {
    none,
    facet_border,  // "Duplicate Facet Border?"
    render_mode,   // "Chose Render Mode"
};

// Fills an empty model in place.
using ModelReader = LoadResult (*)(Model& m, const std::string& path, const WeldOptions& weld);
// True when the file has vertices close enough to weld: the weld question comes first.
using CoincidenceTest = bool (*)(const std::string& path);
// Appends reference points to the model.
using PointReader = LoadResult (*)(Model& m, const std::string& path);
// False, with a console line, when the file was not written.
using ModelWriter = bool (*)(SaveJob& job);

struct FileFormat {
    std::string_view extension;  // lower case, without the dot
    std::string_view name;       // in messages
    bool model = false;          // Open, Insert Model and dropped files take it
    bool points = false;         // Add Reference takes it
    bool saved = false;          // Save As, Export and Render SVG write it
    bool whole_model = false;    // what it writes reads back as the model (not a drawing of it): work saved
    bool texture = false;        // Load Texture takes it
    ModelReader read = nullptr;
    CoincidenceTest has_coincident_vertices = nullptr;
    PointReader read_points = nullptr;
    ModelWriter write = nullptr;
    SaveQuestion question = SaveQuestion::none;
};

// The program's table.
std::span<const FileFormat> file_formats();

// The entry of a lower-case extension; null when there is none.
const FileFormat* find_format(std::span<const FileFormat> formats, std::string_view extension);

// ---- file dialogs ----

enum class FileDialogKind { open, insert, add_reference, texture, save_as, export_model, render_svg };

struct FileFilter {
    std::string_view description;                // shown as written
    std::vector<std::string_view> extensions;    // lower case, without the dot
};

// One file dialog of the program: its title, whether it saves or takes
// several files, and the filters it offers.
struct FileDialogFilters {
    FileDialogKind kind;
    std::string_view title;
    bool save = false;      // a save dialog asking before it replaces a file; else the file must exist
    bool multiple = false;  // several files at once
    std::vector<FileFilter> filters;
};

const FileDialogFilters& file_dialog(FileDialogKind kind);
std::span<const FileDialogFilters> file_dialogs();

// The dialog's wildcard: "description|patterns|..." with the patterns
// joined by ";" and no blank around them (the file chooser never matches a
// pattern with a blank in it). Open dialogs also match upper-case names.
std::string dialog_wildcard(const FileDialogFilters& dialog);

// The extension a save dialog's filter stands for (the first filter's for an
// index out of range).
std::string_view filter_extension(const FileDialogFilters& dialog, int filter_index);

}  // namespace plm
