#include "files/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The whole of bytes to fd, through short writes and interruptions.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The mode a new file gets from open(..., 0666): what the umask leaves.
mode_t new_file_mode() {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> status(std::fopen("/proc/self/status", "r"), &std::fclose);
    unsigned mask = 022;
    char line[256];
    while (status && std::fgets(line, sizeof line, status.get()))
        if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    return 0666 & ~static_cast<mode_t>(mask);
}

// Writes the file in place, as a device or a file in a folder we cannot
// add to must be written.
bool write_in_place(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    return ok;
}

// Writes a new file beside the target and renames it over the target, so
// that a save that fails part way (a full disk) leaves the old file whole.
// Empty when the target cannot be replaced that way; otherwise whether it
// worked (a failed write is no reason to write in place: that would cut the
// old file short).
std::optional<bool> write_beside(const std::string& path, std::string_view bytes) {
    // Through a link, the file it names is replaced and the link kept.
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), &std::free);
    struct stat info {};
    // A link to nothing yet: opening it makes the file it names.
    if (!real && ::lstat(path.c_str(), &info) == 0) return std::nullopt;
    const std::filesystem::path target = real ? std::filesystem::path(real.get()) : std::filesystem::path(path);
    const bool exists = ::stat(target.c_str(), &info) == 0;
    // Devices, pipes and folders are never replaced; a file we may not write
    // is refused as before, and one of several names (hard links) keeps
    // them all by being written in place.
    if (exists && (!S_ISREG(info.st_mode) || info.st_nlink > 1 || ::access(target.c_str(), W_OK) != 0))
        return std::nullopt;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // A long name is cut short: the temporary name must fit where the name did.
    std::string name = ".";
    name += target.filename().string().substr(0, 200);
    name += ".XXXXXX";
    std::string temp = (folder / name).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        // A folder we may not add to: the file itself may still be written.
        // Anything else (no space for one more file) must not cost the old one.
        if (errno == EACCES || errno == EPERM || errno == EROFS) return std::nullopt;
        return false;
    }
    auto give_up = [&] {
        ::close(fd);
        ::unlink(temp.c_str());
    };
    // The old file's owner and group; where we may not give them, the file
    // is written in place and keeps them.
    if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
        ::fchown(fd, info.st_uid, info.st_gid) != 0) {
        give_up();
        return std::nullopt;
    }
    // The old file's permissions, without set-id bits: this is new content.
    if (!write_all(fd, bytes) || ::fchmod(fd, exists ? (info.st_mode & 0777) : new_file_mode()) != 0 ||
        ::fsync(fd) != 0) {
        give_up();
        return false;
    }
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // The name cannot be taken over (a file of someone else's in a
        // shared folder): the caller writes in place, as it may.
        ::unlink(temp.c_str());
        return std::nullopt;
    }
    // The new name itself reaches the disk.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

bool write_file_bytes(const std::string& path, std::string_view bytes) {
    const std::optional<bool> beside = write_beside(path, bytes);
    const bool ok = beside ? *beside : write_in_place(path, bytes);
    if (!ok) message("could not write file %s\n", path.c_str());
    return ok;
}

}  // namespace plm
