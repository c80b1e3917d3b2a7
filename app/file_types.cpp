/*
 * Ties each file extension to the functions that read and write it, and describes the file dialogs
 * that offer those extensions. Small adapters bring the loaders and savers of the different
 * formats to common signatures, so that one constant table can hold them as plain function
 * pointers. An entry is found by its extension and used through the pointers that are set; those
 * left out stay null. A second constant table holds the dialogs, and the wildcard text and the
 * extension of a chosen filter are derived from it.
 */
#include "app/file_types.h"

#include <algorithm>
#include <cctype>

#include "app/svg_view.h"
#include "core/assert.h"
#include "files/dxf_import.h"
#include "files/dxf_writer.h"
#include "files/fold_reader.h"
#include "files/fold_writer.h"
#include "files/obj_reader.h"
#include "files/obj_writer.h"
#include "files/point_files.h"

namespace plm {

namespace {

// The weld options are left unnamed and unused: load_fold takes none, and the parameter is there
// only to fit ModelReader.
LoadResult read_fold(Model& m, const std::string& path, const WeldOptions&) { return load_fold(m, path); }

bool write_fold(SaveJob& job) { return save_fold(job.model, job.path, job.write_tri); }

// The one model reader that hands the weld answer on; the digits go along even when weld is false.
LoadResult read_obj(Model& m, const std::string& path, const WeldOptions& weld) {
    return load_obj(m, path, weld.weld, weld.digits);
}

bool write_obj(SaveJob& job) { return save_obj(job.model, job.path, job.write_tri); }

LoadResult read_dxf(Model& m, const std::string& path, const WeldOptions&) { return load_dxf(m, path); }

// The point readers answer 0 or -1 and print their own reasons.
LoadResult points_read(int code) {
    // Only ok is set here: code 0 gives true, -1 gives false.
    LoadResult r;
    r.ok = code == 0;
    return r;
}

LoadResult read_dxf_points(Model& m, const std::string& path) { return points_read(import_dxf_points(m, path)); }
LoadResult read_obj_points(Model& m, const std::string& path) { return points_read(import_obj_points(m, path)); }
LoadResult read_point_list(Model& m, const std::string& path) { return points_read(import_points(m, path)); }

bool write_dxf(SaveJob& job) { return save_dxf(job.model, job.path, job.write_tri, job.write_faces); }

bool write_svg(SaveJob& job) {
    // The view is dereferenced below and a SaveJob starts with a null one, so whoever asks for an
    // SVG must set it first.
    if (!PLM_ASSERT(job.view)) return false;
    return job.orthographic_views
               ? export_svg_with_orthographic_views(job.model, job.path, *job.view, job.switches, job.viewport)
               : export_svg(job.model, job.path, *job.view, job.switches, job.viewport);
}

// clang-format off
const FileFormat formats[] = {
    {.extension = "fold", .name = "FOLD", .model = true, .saved = true, .whole_model = true, .read = read_fold,
     .write = write_fold},
    {.extension = "obj", .name = "OBJ", .model = true, .points = true, .saved = true, .whole_model = true,
     .read = read_obj, .has_coincident_vertices = obj_has_coincident_vertices, .read_points = read_obj_points,
     .write = write_obj},
    {.extension = "dxf", .name = "DXF", .model = true, .points = true, .saved = true, .read = read_dxf,
     .read_points = read_dxf_points, .write = write_dxf, .question = SaveQuestion::facet_border},
    {.extension = "svg", .name = "SVG", .saved = true, .write = write_svg, .question = SaveQuestion::render_mode},
    {.extension = "txt", .name = "point", .points = true, .read_points = read_point_list},
    {.extension = "xyz", .name = "point", .points = true, .read_points = read_point_list},
    {.extension = "bmp", .name = "BMP", .texture = true},
    {.extension = "png", .name = "PNG", .texture = true},
    {.extension = "jpg", .name = "JPEG", .texture = true},
    {.extension = "jpeg", .name = "JPEG", .texture = true},
};
// clang-format on

}  // namespace

std::span<const FileFormat> file_formats() { return formats; }

// The comparison is exact, so "FOLD" or ".fold" finds nothing; the caller lowers the case and
// drops the dot, as file_extension does. The result points into the table and lives as long as the
// table does.
const FileFormat* find_format(std::span<const FileFormat> table, std::string_view extension) {
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const FileFormat& f) { return f.extension == extension; });
    return it == table.end() ? nullptr : &*it;
}

// ---- file dialogs ----

std::span<const FileDialogFilters> file_dialogs() {
    // Built on the first call and kept until the program ends, so the spans and references handed
    // out stay valid.
    static const std::vector<FileDialogFilters> dialogs{
        {FileDialogKind::open, "Open File", false, true,
         {{"FOLD or DXF-2D or OBJ-3D (*.fold; *.dxf; *.obj)", {"fold", "dxf", "obj"}}}},
        {FileDialogKind::insert, "Insert File", false, true,
         {{"FOLD or DXF-2D or OBJ-3D (*.fold;*.dxf; *.obj)", {"fold", "dxf", "obj"}}}},
        {FileDialogKind::add_reference, "Open File to Append", false, false,
         {{"vector data(*txt; *xyz; *.dxf; *.obj) ", {"txt", "xyz", "dxf", "obj"}}}},
        {FileDialogKind::texture, "Open Texture", false, false,
         {{"Image (*.bmp; *.png; *.jpg; *jpeg)", {"bmp", "png", "jpg", "jpeg"}}}},
        {FileDialogKind::save_as, "Save As", true, false, {{"Save Model in FOLD format (*.fold)", {"fold"}}}},
        {FileDialogKind::export_model, "Export As", true, false,
         {{"Export 3D Model in OBJ (*.obj)", {"obj"}}, {"Crease Pattern in DXF (*.dxf)", {"dxf"}}}},
        {FileDialogKind::render_svg, "Save As", true, false, {{"Rendering Image in SVG (*.svg)", {"svg"}}}},
    };
    return dialogs;
}

const FileDialogFilters& file_dialog(FileDialogKind kind) {
    for (const FileDialogFilters& d : file_dialogs())
        if (d.kind == kind) return d;
    // A kind without an entry would get the Open dialog, the first of the table.
    return file_dialogs().front();
}

// Joins the filters in table order. The export dialog gives "Export 3D Model in OBJ
// (*.obj)|*.obj|Crease Pattern in DXF (*.dxf)|*.dxf". An open dialog lists its lower-case patterns
// first and then the upper-case ones, as in "*.fold;*.dxf;*.obj;*.FOLD;*.DXF;*.OBJ"; a mixed-case
// name such as "a.Fold" matches neither set.
std::string dialog_wildcard(const FileDialogFilters& dialog) {
    std::string out;
    for (const FileFilter& f : dialog.filters) {
        std::vector<std::string> patterns;
        for (std::string_view e : f.extensions) patterns.push_back("*." + std::string(e));
        // The chooser's patterns are case-sensitive, and the loaders are not.
        if (!dialog.save) {
            for (std::string_view e : f.extensions) {
                std::string upper = "*." + std::string(e);
                std::transform(upper.begin(), upper.end(), upper.begin(),
                               [](unsigned char c) { return std::toupper(c); });
                patterns.push_back(upper);
            }
        }
        // The bar goes between filters, so none is written before the first.
        if (!out.empty()) out += '|';
        out += f.description;
        out += '|';
        for (std::size_t i = 0; i < patterns.size(); ++i) out += (i ? ";" : "") + patterns[i];
    }
    return out;
}

std::string_view filter_extension(const FileDialogFilters& dialog, int filter_index) {
    if (dialog.filters.empty()) return {};
    // For the export dialog index 1 gives "dxf", while -1 or 2 falls back to filter 0 and gives
    // "obj". Each filter must list at least one extension, since front() is taken below.
    const std::size_t i = filter_index >= 0 && static_cast<std::size_t>(filter_index) < dialog.filters.size()
                              ? static_cast<std::size_t>(filter_index)
                              : 0;
    return dialog.filters[i].extensions.front();
}

}  // namespace plm
