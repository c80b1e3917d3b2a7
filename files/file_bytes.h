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
// line "could not write file <path>: <reason>", when it cannot be created or
// written. A regular file is replaced whole: the bytes go to a new file in the
// same folder, which then takes the name (keeping the old file's permissions
// and owner, and a symbolic link pointing at it), so a failed save leaves the
// old file as it was. Devices, files of several names, files in a folder we
// may not add to and files whose owner we may not give are written in place:
// a regular one only once the room for the new bytes is reserved, and put
// back as it was when a write fails all the same.
bool write_file_bytes(const std::string& path, std::string_view bytes);

// Why the last write_file_bytes of this thread failed, in a few words ("the
// disk is full", "permission denied", ...), and forgets it; empty when it
// wrote (or was asked already).
std::string take_write_failure();

// The words of an errno value, as take_write_failure gives them.
std::string write_failure_words(int error);

}  // namespace plm
