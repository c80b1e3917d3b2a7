/*
 * Takes file paths apart and extends them as plain text; only is_readable_file asks the disk.
 */
#include "app/file_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace plm {

namespace fs = std::filesystem;

std::string file_extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string file_name_of(const std::string& path) { return fs::path(path).filename().string(); }

std::string with_extension(const std::string& path, std::string_view extension) {
    std::string out = path;
    // The empty test comes first because back() needs a character; "a" and "a." both become
    // "a.fold".
    if (out.empty() || out.back() != '.') out += '.';
    out += extension;
    return out;
}

bool is_readable_file(const std::string& path) {
    // With the error code a failed lookup answers false instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace plm
