// File paths as the file commands read them. Folders are separated by "/"
// only (a backslash is an ordinary character of a file name), and the
// extension is that of the file name itself: a dot in a folder name never
// counts.
#pragma once

#include <string>
#include <string_view>

namespace plm {

// The file name's extension without its dot, lower case: "fold" for
// "a.b/c.FOLD", "" for "v1.2/model", ".fold" or "x.".
std::string file_extension(const std::string& path);

// The folder part: "a.b" for "a.b/c.fold", "/" for "/c.fold", "" for a bare
// file name such as "x\y.fold".
std::string folder_of(const std::string& path);

// The last part: "c.fold" for "a.b/c.fold", "x\y.fold" for "x\y.fold".
std::string file_name_of(const std::string& path);

// The path with "." and `extension` appended; a name ending in "." takes the
// extension alone.
std::string with_extension(const std::string& path, std::string_view extension);

// An existing regular file (or a link to one): not a folder, not missing.
bool is_readable_file(const std::string& path);

}  // namespace plm
