#include "app/file_commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>

#include "app/file_paths.h"
#include "core/messages.h"
#include "files/file_bytes.h"
#include "model/change.h"
#include "model/numbering.h"
#include "model/parts.h"

namespace plm {

namespace {

constexpr const char* load_error = "Load Error";
constexpr const char* save_error = "Save Error";

// A reason for the console, the box and the status line alike.
std::string say(std::string reason) {
    message("%s\n", reason.c_str());
    return reason;
}

// Why a path that passed the extension gate cannot be read at all.
std::string unreadable_reason(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return say("The file does not exist.");
    return say(std::filesystem::is_directory(path, ec) ? "The file is a folder." : "The file is not a regular file.");
}

// A file that was not taken, in the user's words: the reader's first line
// with the file named as its subject ("crane.fold is cut short: ..."), or
// `fallback` after the name when the reader gave none, then the reader's
// other lines and the folder the file is in.
std::string refusal_text(const std::string& path, const std::string& reason, const char* fallback) {
    const std::string name = file_name_of(path);
    const std::size_t end = reason.find('\n');
    std::string first = reason.substr(0, end);
    constexpr std::string_view subject = "The file ";
    if (first.empty())
        first = name + " " + fallback;
    else if (first.starts_with(subject))
        first = name + " " + first.substr(subject.size());
    else
        first = name + ": " + first;
    std::string text = first + (end == std::string::npos ? "" : reason.substr(end));
    const std::string folder = folder_of(path);
    if (!folder.empty()) text += "\nFolder: " + folder;
    return text;
}

// "the disk is full" as "The disk is full."; empty stays empty.
std::string as_sentence(std::string words) {
    if (words.empty()) return words;
    words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    return words + ".";
}

std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string joined(const std::vector<std::string>& lines, const char* separator) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : separator) + l;
    return out;
}

}  // namespace

FileCommands::FileCommands(Workspace& workspace, FileCommandsUi& ui, std::span<const FileFormat> formats)
    : ws_(workspace), ui_(ui), formats_(formats) {}

// ---- the menu items and dropped files ----

void FileCommands::on_open() { open_files(ui_.choose_files(file_dialog(FileDialogKind::open), ws_.open_dir)); }

void FileCommands::on_insert_model() {
    insert_files(ui_.choose_files(file_dialog(FileDialogKind::insert), ws_.open_dir));
}

void FileCommands::on_drop_files(const std::vector<std::string>& paths) { load_files(paths, false); }

void FileCommands::on_save_as() { save_with_dialog(FileDialogKind::save_as); }
void FileCommands::on_export() { save_with_dialog(FileDialogKind::export_model); }
void FileCommands::on_render_svg() { save_with_dialog(FileDialogKind::render_svg); }

void FileCommands::on_add_reference() {
    const auto paths = ui_.choose_files(file_dialog(FileDialogKind::add_reference), ws_.open_dir);
    if (paths.empty()) return;
    append_points_file(paths.front());
    ws_.open_dir = folder_of(paths.front());
}

void FileCommands::on_load_texture() {
    const auto paths = ui_.choose_files(file_dialog(FileDialogKind::texture), ws_.open_dir);
    if (paths.empty()) return;
    load_texture(paths.front());
    ws_.open_dir = folder_of(paths.front());
}

bool FileCommands::may_close() {
    if (!ws_.has_unsaved_changes()) return true;
    switch (ui_.ask_save_changes()) {
    case CloseChoice::save:
        return save_with_dialog(FileDialogKind::save_as) && !ws_.has_unsaved_changes();
    case CloseChoice::discard:
        return true;
    case CloseChoice::cancel:
        break;
    }
    return false;
}

void FileCommands::open_files(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    load_files(paths, false);
    ws_.open_dir = folder_of(paths.back());
}

void FileCommands::insert_files(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    ws_.push_snapshot();
    load_files(paths, true);
    ws_.open_dir = folder_of(paths.back());
}

int FileCommands::load_files(const std::vector<std::string>& paths, bool insert) {
    int loaded = 0;
    for (const std::string& path : paths) {
        if (!load_file(path, insert)) continue;
        insert = true;
        ++loaded;
        // The title names the model file last loaded, never one that failed.
        ws_.open_dir = folder_of(path);
        ws_.file_name = path;
    }
    return loaded;
}

// ---- loading ----

bool FileCommands::load_file(const std::string& path, bool insert) {
    if (path.empty()) return false;
    // Work on the model it replaces stays in the history, unsaved: closing
    // still asks about it.
    const bool unsaved_before = ws_.has_unsaved_changes();
    if (!ws_.has_model()) insert = false;
    const FileFormat* format = find_format(formats_, file_extension(path));
    if (!format || !format->model) {
        ws_.apply_constraints();
        return false;
    }

    LoadResult result;
    if (!is_readable_file(path)) {
        result.reason = unreadable_reason(path);
    } else if (!format->read) {
        result.reason = say(std::string(format->name) + " files cannot be read yet.");
    } else {
        WeldOptions weld;
        if (format->has_coincident_vertices && format->has_coincident_vertices(path)) weld = ui_.ask_weld();
        // The model is filled where it stays: its solver points back at it.
        ws_.polyhedra.emplace_back();
        const auto added = std::prev(ws_.polyhedra.end());
        result = format->read(*added, path, weld);
        if (result.ok && added->vertlist.empty()) {
            result.ok = false;
            result.reason = say("The file holds no facets.");
        }
        if (result.ok)
            take_loaded(added, insert);
        else
            ws_.polyhedra.erase(added);
    }

    if (result.ok) {
        // What the file held but the model did not take (edge data left out).
        if (!result.notes.empty()) ui_.status(file_name_of(path) + ": " + joined(result.notes, " "));
    } else {
        load_failed(path, result.reason);
    }
    ui_.refresh_views(result.ok && !insert);
    ws_.apply_constraints();
    // A model opened from one file is what that file holds.
    if (result.ok && !insert && !unsaved_before) ws_.mark_saved();
    return result.ok;
}

void FileCommands::take_loaded(std::list<Model>::iterator added, bool insert) {
    // The readers have reset the model; another reset would take the rest
    // lengths the file kept from the current lengths again.
    ws_.push_snapshot();  // nothing without a current model
    if (!insert) {
        // Right after the copy of the old model, so that one Undo returns to
        // it whatever later snapshots the history holds.
        if (ws_.has_model()) ws_.polyhedra.splice(std::next(ws_.poly_current), ws_.polyhedra, added);
        ws_.poly_current = added;
        return;
    }
    Model& target = *ws_.poly_current;
    target.merge(*added);
    ws_.polyhedra.erase(added);
    // The inserted mesh is a part of its own: it needs a root for its layouts
    // and parities.
    topology_changed(target);
    count_parts(target);
    update_2d(target);
}

void FileCommands::load_failed(const std::string& path, const std::string& reason) {
    const std::string text = refusal_text(path, reason, "could not be read.");
    ui_.status(one_line(text));
    ui_.error_box(load_error, text);
}

bool FileCommands::append_points_file(const std::string& path) {
    if (!ws_.has_model()) {
        ui_.error_box(load_error, "There is no model to add the points to.");
        return false;
    }
    ws_.push_snapshot();
    ws_.apply_constraints();
    Model& m = *ws_.poly_current;
    const std::size_t before = m.refvertlist.size();

    LoadResult result;
    const FileFormat* format = find_format(formats_, file_extension(path));
    if (!format || !format->points) {
        // Any other ending reads nothing: that is no success.
    } else if (!is_readable_file(path)) {
        result.reason = unreadable_reason(path);
    } else if (!format->read_points) {
        result.reason = say(std::string(format->name) + " points cannot be read yet.");
    } else {
        result = format->read_points(m, path);
        if (result.ok && m.refvertlist.size() == before) {
            result.ok = false;
            result.reason = say("The file holds no points.");
        }
    }

    if (result.ok) {
        assign_ids(m);
        return true;
    }
    const std::string text = refusal_text(path, result.reason, "holds no points that can be read.");
    ui_.status(one_line(text));
    ui_.error_box(load_error, text);
    ws_.undo_and_discard();
    ws_.apply_constraints();
    ws_.load_constraints();
    return false;
}

// ---- saving ----

bool FileCommands::save_with_dialog(FileDialogKind kind) {
    const FileDialogFilters& dialog = file_dialog(kind);
    const auto choice = ui_.choose_save_file(dialog, ws_.save_dir);
    if (!choice) return false;
    std::string path = choice->path;
    const FileFormat* format = find_format(formats_, file_extension(path));
    if (!format || !format->saved) {
        // A name without a known extension gets the chosen filter's; the
        // dialog asked about the name as typed, so ask again for this one.
        path = with_extension(path, filter_extension(dialog, choice->filter_index));
        if (is_readable_file(path) && !ui_.confirm_replace(path)) return false;
    }
    const bool saved = save_file(path);
    ws_.save_dir = folder_of(path);
    return saved;
}

bool FileCommands::save_file(const std::string& path) {
    // `said`: the console has the reason already (the writer's own line).
    auto fail = [&](const std::string& reason, bool said = false) {
        std::string text = "could not save file:\n" + path;
        if (!reason.empty()) {
            text += '\n';
            text += said ? reason : say(reason);
        }
        ui_.status(one_line(text));
        ui_.error_box(save_error, text);
        return false;
    };
    if (!ws_.has_model()) return fail("There is no model to save.");
    const std::string ext = file_extension(path);
    const FileFormat* format = find_format(formats_, ext);
    if (!format || !format->saved)
        return fail(ext.empty() ? "The file name has no extension."
                                : "Files ending in \"." + ext + "\" are not written by this program.");
    if (!format->write) return fail(std::string(format->name) + " files cannot be written yet.");

    // The idle loop lays the model out only while a view shows it; the
    // writers read the layouts.
    ws_.refresh_layout();
    SaveJob job{.model = *ws_.poly_current, .path = path};
    job.write_tri = !ws_.constraint[ConstraintOptions::planar];
    switch (format->question) {
    case SaveQuestion::none:
        break;
    case SaveQuestion::facet_border:
        job.write_faces = ui_.ask_facet_border();
        break;
    case SaveQuestion::render_mode: {
        const RenderMode mode = ui_.ask_render_mode();
        if (mode == RenderMode::cancelled) return false;
        job.orthographic_views = mode == RenderMode::with_orthographic_views;
        const FoldedView folded = ui_.folded_view();
        job.view = folded.canvas;
        job.switches = folded.switches;
        job.viewport = folded.viewport;
        if (!job.view) return fail("There is no view to draw.");
        break;
    }
    }
    take_write_failure();  // nothing left over from an earlier write
    if (!format->write(job)) return fail(as_sentence(take_write_failure()), true);
    // The crease pattern of a DXF file or an SVG drawing does not hold the work.
    if (format->whole_model) ws_.mark_saved();
    return true;
}

// ---- texture ----

int FileCommands::repeat_count(const std::string& answer, int default_count) {
    const std::size_t first = answer.find_first_not_of(" \t");
    const std::size_t last = answer.find_last_not_of(" \t");
    int n = default_count;
    if (first != std::string::npos) {
        const char* begin = answer.data() + first + (answer[first] == '+' ? 1 : 0);
        const char* end = answer.data() + last + 1;
        int read = 0;
        const auto [stop, ec] = std::from_chars(begin, end, read);
        if (begin != end && ec == std::errc() && stop == end) n = read;
    }
    return n < 2 ? 1 : n;
}

bool FileCommands::load_texture(const std::string& path) {
    const FoldedView folded = ui_.folded_view();
    if (!folded.canvas) return false;
    const double smaller = std::min(folded.canvas->tex_scale.x, folded.canvas->tex_scale.y);
    const int fallback = std::isfinite(smaller) ? static_cast<int>(std::clamp(smaller, 0.0, double(INT_MAX))) : 1;
    const int count = repeat_count(ui_.ask_repeat(std::to_string(fallback)), fallback);
    if (ui_.load_texture(path, count)) return true;
    ui_.error_box(load_error, "could not load the texture image:\n" + path);
    return false;
}

}  // namespace plm
