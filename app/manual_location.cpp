/*
 * Lists the paths where the manual may lie, picks the first that exists, and words the message for
 * when none does.
 */
#include "app/manual_location.h"

#include <filesystem>
#include <system_error>

namespace plm {

namespace fs = std::filesystem;

std::vector<std::string> manual_places(const std::string& working_dir, const std::string& program_dir) {
    std::vector<std::string> out;
    for (const std::string& dir : {working_dir, program_dir}) {
        if (dir.empty()) continue;
        // Normalizing makes folders /a and /a/. give one and the same place; symbolic links are
        // not resolved.
        const std::string place = (fs::path(dir) / manual_file_name).lexically_normal().string();
        bool seen = false;
        for (const std::string& p : out) seen = seen || p == place;
        if (!seen) out.push_back(place);
    }
    return out;
}

std::string find_manual(const std::vector<std::string>& places) {
    // With an error code a path that cannot be examined counts as no file, and the search goes on
    // instead of throwing.
    std::error_code ec;
    for (const std::string& p : places)
        if (fs::is_regular_file(p, ec)) return p;
    return {};
}

std::string program_folder() {
    std::error_code ec;
    // On Linux this link leads to the running executable; elsewhere the read fails into ec.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string manual_missing_text(const std::vector<std::string>& places) {
    std::string text = std::string("The manual ") + manual_file_name + " was not found. It was looked for at:";
    for (const std::string& p : places) text += "\n" + p;
    return text;
}

}  // namespace plm
