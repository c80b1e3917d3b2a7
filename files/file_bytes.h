// Whole files in and out as bytes: the writers make their whole text first,
// so a file is only touched once there is something complete to put in it.
#pragma once

#include <string>
#include <string_view>

namespace plm {

// The whole file at path. False when it cannot be opened or read.
bool read_file_bytes(const std::string& path, std::string& bytes);

// The same, saying which step failed.
enum class FileRead { ok, cannot_open, cannot_read };
FileRead read_whole_file(const std::string& path, std::string& bytes);

// Creates or replaces the file at path with `bytes`. False, with the console
// line "could not write file <path>", when it cannot be created or written.
// A regular file is replaced whole: the bytes go to a new file in the same
// folder, which then takes the name (keeping the old file's permissions and
// owner, and a symbolic link pointing at it), so a failed save leaves the old
// file as it was. Devices, files of several names and files whose owner we
// may not give are written in place.
bool write_file_bytes(const std::string& path, std::string_view bytes);

}  // namespace plm
