// Where the Help menu finds the manual, Kestrane.pdf: in the folder the
// program was started from, else beside the program (the build puts it
// there), so that it is found wherever the program is started.
#pragma once

#include <string>
#include <vector>

namespace plm {

inline constexpr const char* manual_file_name = "Kestrane.pdf";

// The paths tried, in order: the manual in `working_dir`, then in
// `program_dir`; an empty folder is left out, and the second when it is the
// first.
std::vector<std::string> manual_places(const std::string& working_dir, const std::string& program_dir);

// The first of `places` that is a regular file; empty when none is.
std::string find_manual(const std::vector<std::string>& places);

// The folder of the running program; empty when it cannot be told.
std::string program_folder();

// What the box says when the manual is in none of `places`.
std::string manual_missing_text(const std::vector<std::string>& places);

}  // namespace plm
