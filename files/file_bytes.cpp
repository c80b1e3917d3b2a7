#include "files/file_bytes.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

thread_local std::string last_failure;

// A failed step: the errno it left.
struct Failed {
    int error;
};

Failed failed() { return {errno != 0 ? errno : EIO}; }

// The whole of bytes to fd at `offset`, through short writes and interruptions.
bool write_all_at(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return true;
}

// The same where there is no offset (a pipe, a device).
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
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

// Closes fd on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// A regular file overwritten where it is: the room for the new bytes is
// reserved first, so that a full disk refuses the save before the old bytes
// are touched; should a write fail all the same, the old bytes are written
// back and the file cut to its old size.
std::optional<Failed> overwrite_regular(int fd, const struct stat& info, std::string_view bytes) {
    const off_t old_size = info.st_size;
    const off_t new_size = static_cast<off_t>(bytes.size());
    // The old bytes, to put back; a file we may only write cannot keep them.
    std::string old;
    old.resize(static_cast<size_t>(old_size));
    size_t got = 0;
    while (got < old.size()) {
        const ssize_t n = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const bool can_restore = got == old.size();

    if (new_size > 0) {
        const int reserved = ::posix_fallocate(fd, 0, new_size);
        if (reserved == ENOSPC || reserved == EDQUOT || reserved == EFBIG || reserved == EIO) {
            // A reservation that failed part way may have grown the file.
            if (::ftruncate(fd, old_size) != 0) {}
            return Failed{reserved};
        }
        // A file system without reservations is written all the same.
    }
    if (write_all_at(fd, bytes, 0) && (new_size >= old_size || ::ftruncate(fd, new_size) == 0) &&
        ::fsync(fd) == 0)
        return std::nullopt;
    const Failed why = failed();
    if (can_restore) {
        const bool back = write_all_at(fd, old, 0) && ::ftruncate(fd, old_size) == 0;
        if (back) ::fsync(fd);
        if (!back) message("the old file could not be put back as it was\n");
    } else {
        message("the old file could not be read to put it back: it may be damaged\n");
    }
    return why;
}

// Writes the file in place, as a device, a file of several names or a file
// in a folder we cannot add to must be written.
std::optional<Failed> write_in_place(const std::string& path, std::string_view bytes) {
    Descriptor file;
    bool made = false;
    // A regular file is read too, to put its bytes back should the write fail.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode))
        file.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file.fd < 0) file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file.fd < 0 && errno == ENOENT) {
        file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        made = file.fd >= 0;
    }
    if (file.fd < 0) return failed();
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return failed();
    if (!S_ISREG(info.st_mode)) {
        // A device or a pipe takes the bytes as they come.
        if (!write_all(file.fd, bytes)) return failed();
        if (::close(file.release()) != 0) return failed();
        return std::nullopt;
    }
    std::optional<Failed> why = overwrite_regular(file.fd, info, bytes);
    if (::close(file.release()) != 0 && !why) why = failed();
    if (why && made) {
        // A file this save made is not left behind, half written.
        std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), &std::free);
        ::unlink(real ? real.get() : path.c_str());
    }
    return why;
}

// What write_beside found: replaced (or failed trying), or to be written in place.
struct Beside {
    bool in_place = false;
    std::optional<Failed> failure;
};

Beside in_place() { return {true, std::nullopt}; }

// Writes a new file beside the target and renames it over the target, so
// that a save that fails part way (a full disk) leaves the old file whole.
// In place when the target cannot be replaced that way; a failed write is no
// reason to write in place (that would cost the old file).
Beside write_beside(const std::string& path, std::string_view bytes) {
    // Through a link, the file it names is replaced and the link kept.
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), &std::free);
    struct stat info {};
    // A link to nothing yet: opening it makes the file it names.
    if (!real && ::lstat(path.c_str(), &info) == 0) return in_place();
    const std::filesystem::path target = real ? std::filesystem::path(real.get()) : std::filesystem::path(path);
    const bool exists = ::stat(target.c_str(), &info) == 0;
    // Devices, pipes and folders are never replaced; a file we may not write
    // is refused as before, and one of several names (hard links) keeps
    // them all by being written in place.
    if (exists && (!S_ISREG(info.st_mode) || info.st_nlink > 1 || ::access(target.c_str(), W_OK) != 0))
        return in_place();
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
        if (errno == EACCES || errno == EPERM || errno == EROFS) return in_place();
        return {false, failed()};
    }
    auto give_up = [&] {
        const Failed why = failed();
        ::close(fd);
        ::unlink(temp.c_str());
        return why;
    };
    // The old file's owner and group; where we may not give them, the file
    // is written in place and keeps them.
    if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
        ::fchown(fd, info.st_uid, info.st_gid) != 0) {
        give_up();
        return in_place();
    }
    // The old file's permissions, without set-id bits: this is new content.
    if (!write_all(fd, bytes) || ::fchmod(fd, exists ? (info.st_mode & 0777) : new_file_mode()) != 0 ||
        ::fsync(fd) != 0)
        return {false, give_up()};
    if (::close(fd) != 0) {
        const Failed why = failed();
        ::unlink(temp.c_str());
        return {false, why};
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // The name cannot be taken over (a file of someone else's in a
        // shared folder): the caller writes in place, as it may.
        ::unlink(temp.c_str());
        return in_place();
    }
    // The new name itself reaches the disk.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace

std::string write_failure_words(int error) {
    switch (error) {
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EACCES:
        case EPERM: return "permission denied";
        case EISDIR: return "it is a folder";
        case EROFS: return "the file system is read-only";
        case EFBIG: return "the file would be too large";
        case ENOENT: return "the folder does not exist";
        case ENOTDIR: return "a part of the path is not a folder";
        case ENAMETOOLONG: return "the name is too long";
        case EIO: return "input/output error";
        default: break;
    }
    char buf[256];
    const char* text = ::strerror_r(error, buf, sizeof buf);
    std::string words = text ? text : "unknown error";
    if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

std::string take_write_failure() { return std::exchange(last_failure, {}); }

bool write_file_bytes(const std::string& path, std::string_view bytes) {
    last_failure.clear();
    const Beside beside = write_beside(path, bytes);
    const std::optional<Failed> why = beside.in_place ? write_in_place(path, bytes) : beside.failure;
    if (!why) return true;
    last_failure = write_failure_words(why->error);
    message("could not write file %s: %s\n", path.c_str(), last_failure.c_str());
    return false;
}

}  // namespace plm
