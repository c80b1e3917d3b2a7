// What a model reader tells its caller: whether the file was taken, and in
// the console's own words why not or what was left out, so that an error box,
// the console and a status line say the same.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/messages.h"

namespace plm {

struct LoadResult {
    bool ok = false;
    // Refused: the console lines that said why, joined by line breaks. The
    // target model is left as it was.
    std::string reason;
    // Taken, but not all as written: the console lines about what was left
    // out or assumed (a missing unit, edge data that could not be applied, a
    // facet left out or split).
    std::vector<std::string> notes;
    // The edge data keys that were not applied, in the order they are read;
    // the first carries " (partly)" when some of its entries were.
    std::vector<std::string> edge_data_not_loaded;

    explicit operator bool() const { return ok; }
};

// Why a reader refuses a mesh that fails its checks after the repair: the
// next edit or solver step on it could read what is not there.
inline constexpr const char* unsound_mesh = "The repaired mesh fails its consistency checks.";

// A line that refuses the load: printed, and added to the reason.
inline void refuse(LoadResult& r, const std::string& line) {
    message("%s\n", line.c_str());
    if (!r.reason.empty()) r.reason += '\n';
    r.reason += line;
}

// The same for a line printed already (by the mesh builder).
inline void refused_already(LoadResult& r, const std::string& line) {
    if (!r.reason.empty()) r.reason += '\n';
    r.reason += line;
}

// A line about something left out or assumed: printed, and kept as a note.
// An open line gets no line break: what follows continues it on the console.
inline void note(LoadResult& r, const std::string& line, bool open = false) {
    message(open ? "%s" : "%s\n", line.c_str());
    r.notes.push_back(line);
}

// Faces wound against their neighbours that the mesh builder cut apart along
// their shared sides: said, since the sheet no longer hangs together there.
inline void note_winding_cuts(LoadResult& r, std::size_t faces, std::size_t sides) {
    if (sides == 0) return;
    note(r, std::to_string(faces) + " faces wound against their neighbours: the sheet is cut along " +
                std::to_string(sides) + (sides == 1 ? " side" : " sides"));
}

}  // namespace plm
