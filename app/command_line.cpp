/*
 * Turns the first command line parameter into a full path in a fixed order: variables, tilde,
 * joining to the working folder, then tidying by name. The order matters, since a variable whose
 * value starts with "~" still gets its home folder.
 */
#include "app/command_line.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace plm {

namespace {

// The cast is needed because isalnum is undefined for the negative values a signed char can hold.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// $NAME and ${NAME}; an unknown or malformed reference stays as written.
std::string expand_env_vars(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '$') {
            out += text[i++];
            continue;
        }
        const bool braced = i + 1 < text.size() && text[i + 1] == '{';
        std::size_t start = i + (braced ? 2 : 1), end = start;
        while (end < text.size() && name_char(text[end])) ++end;
        const bool closed = !braced || (end < text.size() && text[end] == '}');
        const std::string name = text.substr(start, end - start);
        const char* value = (!name.empty() && closed) ? std::getenv(name.c_str()) : nullptr;
        // "${HOME}/a" resumes after the brace, at the slash. Unclosed "${HOME/a" also resumes at
        // the slash, with "${HOME" copied as written. A lone "$" moves on by one, so the loop
        // ends.
        const std::size_t past = end + (braced && closed ? 1 : 0);
        if (value)
            out += value;
        else
            out += text.substr(i, past - i);
        i = past;
    }
    return out;
}

std::string home_of(const std::string& user) {
    if (user.empty()) {
        if (const char* home = std::getenv("HOME"); home && *home) return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1, hence the fallback size. The entry's strings lie in this buffer, so the
    // folder is copied into the returned string before the buffer goes.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    const int rc = user.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                                : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    return rc == 0 && found && found->pw_dir ? found->pw_dir : "";
}

// "~" or "~user" at the start; an unknown user stays as written.
std::string expand_tilde(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    const std::size_t slash = path.find('/');
    // For "~user/x" the slash is at 5, so four characters from position 1 give "user".
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string home = home_of(user);
    if (home.empty()) return path;
    return home + (slash == std::string::npos ? "" : path.substr(slash));
}

}  // namespace

std::string input_file_from_params(const std::vector<std::string>& params, const std::string& cwd) {
    if (params.empty() || params.front().empty()) return "";
    std::filesystem::path p = expand_tilde(expand_env_vars(params.front()));
    if (p.is_relative()) p = std::filesystem::path(cwd) / p;
    return p.lexically_normal().string();
}

}  // namespace plm
