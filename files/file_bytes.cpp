#include "files/file_bytes.h"

#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include "core/messages.h"

namespace plm {

FileRead read_whole_file(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return FileRead::cannot_open;
    // A regular file in one block of its size; what it has beyond (it grew,
    // or it is no regular file) in pieces after that.
    struct stat info {};
    if (::fstat(::fileno(f.get()), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.resize(static_cast<size_t>(info.st_size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
    }
    char buf[1 << 16];
    size_t n = 0;
    while (!std::ferror(f.get()) && (n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
    // A folder opens on Linux but cannot be read.
    return std::ferror(f.get()) ? FileRead::cannot_read : FileRead::ok;
}

bool read_file_bytes(const std::string& path, std::string& bytes) {
    return read_whole_file(path, bytes) == FileRead::ok;
}

bool write_file_bytes(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) message("could not write file %s\n", path.c_str());
    return ok;
}

}  // namespace plm
