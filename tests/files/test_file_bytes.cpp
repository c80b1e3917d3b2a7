#include "files/file_bytes.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/message_capture.h"

// Writes at an offset that fail on purpose: the test program is linked with
// pwrite wrapped (tests/CMakeLists.txt). After `fail_after` more bytes the
// next write fails once with `fail_errno`; later writes work again.
namespace {
long long fail_after = -1;
int fail_errno = 0;
}  // namespace

extern "C" ssize_t __real_pwrite(int fd, const void* buf, size_t n, off_t offset);
extern "C" ssize_t __wrap_pwrite(int fd, const void* buf, size_t n, off_t offset) {
    if (fail_after == 0) {
        fail_after = -1;
        errno = fail_errno;
        return -1;
    }
    if (fail_after > 0) {
        n = std::min<size_t>(n, static_cast<size_t>(fail_after));  // a short write up to the failing byte
        fail_after -= static_cast<long long>(n);
    }
    return __real_pwrite(fd, buf, n, offset);
}

namespace {

namespace fs = std::filesystem;
using plm::read_file_bytes;
using plm::write_file_bytes;

// A folder of its own for each test, removed after.
class FileBytes : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("plm_file_bytes_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string bytes(const std::string& name) const {
        std::string b;
        read_file_bytes(path(name), b);
        return b;
    }
    // What the folder holds besides the names given.
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {})); }
    static mode_t mode(const std::string& p) {
        struct stat info {};
        ::stat(p.c_str(), &info);
        return info.st_mode & 07777;
    }

    fs::path folder_;
};

TEST_F(FileBytes, SaveThatFailsPartWayLeavesTheOldFileWhole) {
    // A file size limit stands in for a disk that fills while the file is
    // written: the write stops short, as it would with the disk full. A name
    // near the length limit leaves no room for a longer temporary name.
    for (const std::string& name : {std::string("model.fold"), std::string(245, 'm') + ".fold"}) {
        SCOPED_TRACE(name.size());
        ASSERT_TRUE(write_file_bytes(path(name), "the old model"));
        struct rlimit old_limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old_limit;
        limit.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        plm::test::MessageCapture console;
        const bool written = write_file_bytes(path(name), std::string(64 * 1024, 'x'));
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);

        EXPECT_FALSE(written);
        EXPECT_EQ(console.text(), "could not write file " + path(name) + ": the file would be too large\n");
        EXPECT_EQ(bytes(name), "the old model");
        EXPECT_EQ(entries(), 1u) << "the unfinished file is left behind";
        fs::remove(path(name));
    }
}

TEST_F(FileBytes, FileOfSeveralNamesKeepsThemAllAndAReadOnlyFileIsRefused) {
    ASSERT_TRUE(write_file_bytes(path("a.fold"), "old"));
    fs::create_hard_link(path("a.fold"), path("b.fold"));
    ASSERT_TRUE(write_file_bytes(path("a.fold"), "new"));
    EXPECT_EQ(bytes("b.fold"), "new");

    // The administrator may write any file, as opening it would allow.
    if (::geteuid() == 0) return;
    ASSERT_TRUE(write_file_bytes(path("locked.fold"), "kept"));
    ASSERT_EQ(::chmod(path("locked.fold").c_str(), 0444), 0);
    plm::test::MessageCapture console;
    EXPECT_FALSE(write_file_bytes(path("locked.fold"), "lost"));
    EXPECT_EQ(bytes("locked.fold"), "kept");
}

TEST_F(FileBytes, ReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    ASSERT_TRUE(write_file_bytes(path("kept.fold"), "first"));
    ASSERT_EQ(::chmod(path("kept.fold").c_str(), 0640), 0);
    ASSERT_TRUE(write_file_bytes(path("kept.fold"), "second"));
    EXPECT_EQ(bytes("kept.fold"), "second");
    EXPECT_EQ(mode(path("kept.fold")), 0640u);

    const mode_t old_mask = ::umask(027);
    const bool written = write_file_bytes(path("new.fold"), "new");
    ::umask(old_mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(mode(path("new.fold")), 0640u);
    EXPECT_EQ(entries(), 2u);
}

TEST_F(FileBytes, SaveThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
    ASSERT_TRUE(write_file_bytes(path("real.fold"), "old"));
    fs::create_symlink(path("real.fold"), path("link.fold"));
    ASSERT_TRUE(write_file_bytes(path("link.fold"), "new"));
    EXPECT_TRUE(fs::is_symlink(path("link.fold")));
    EXPECT_EQ(bytes("real.fold"), "new");

    // A link to a file not made yet makes that file.
    fs::create_symlink(path("later.fold"), path("ahead.fold"));
    ASSERT_TRUE(write_file_bytes(path("ahead.fold"), "made"));
    EXPECT_TRUE(fs::is_symlink(path("ahead.fold")));
    EXPECT_EQ(bytes("later.fold"), "made");
}

TEST_F(FileBytes, DevicesAreWrittenNotReplaced) {
    if (!fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/null";
    EXPECT_TRUE(write_file_bytes("/dev/null", "anything"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    if (fs::exists("/dev/full")) {
        plm::test::MessageCapture console;
        EXPECT_FALSE(write_file_bytes("/dev/full", "anything"));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

// A file of two names is written in place. Whatever byte the write fails
// at, and whether the disk is full or fails, the old bytes stay under both
// names, and the console says why.
TEST_F(FileBytes, InPlaceWriteThatFailsAtAnyByteLeavesTheOldFile) {
    std::string old_bytes;
    for (int k = 0; k < 300; ++k) old_bytes += static_cast<char>('a' + k % 26);
    struct Case {
        const char* name;
        size_t new_size;
        int error;
        const char* words;
    };
    const Case cases[] = {
        {"longer, disk full", 500, ENOSPC, "the disk is full"},
        {"shorter, disk full", 120, ENOSPC, "the disk is full"},
        {"longer, failing disk", 500, EIO, "input/output error"},
        {"as long, failing disk", 300, EIO, "input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file_bytes(path("a.fold"), old_bytes));
        fs::remove(path("b.fold"));
        fs::create_hard_link(path("a.fold"), path("b.fold"));
        const std::string new_bytes(c.new_size, 'N');
        size_t bad = 0;
        for (size_t at = 0; at < c.new_size; ++at) {
            plm::test::MessageCapture console;
            fail_after = static_cast<long long>(at);
            fail_errno = c.error;
            const bool written = write_file_bytes(path("a.fold"), new_bytes);
            fail_after = -1;
            EXPECT_FALSE(written) << "at byte " << at;
            if (bytes("a.fold") != old_bytes || bytes("b.fold") != old_bytes) ++bad;
            EXPECT_EQ(console.text(), "could not write file " + path("a.fold") + ": " + c.words + "\n");
            EXPECT_EQ(plm::take_write_failure(), c.words);
            EXPECT_EQ(plm::take_write_failure(), "");
        }
        EXPECT_EQ(bad, 0u) << "of " << c.new_size << " failing bytes, these left the old file changed";
        // And with no failure the new bytes land under both names.
        ASSERT_TRUE(write_file_bytes(path("a.fold"), new_bytes));
        EXPECT_EQ(bytes("b.fold"), new_bytes);
        EXPECT_TRUE(fs::equivalent(path("a.fold"), path("b.fold")));
        EXPECT_EQ(plm::take_write_failure(), "");
    }
}

// Runs `body` in a child process of its own, in a mount namespace of its
// own with a small tmpfs mounted at `where`; what it returns is what went
// wrong. Empty optional when no such file system can be mounted here.
std::optional<std::string> on_small_disk(const fs::path& where, size_t bytes,
                                         const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return std::string("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        auto finish = [&](const std::string& text, int code) {
            if (!text.empty() && ::write(out[1], text.data(), text.size()) < 0) code = 2;
            ::close(out[1]);
            ::_exit(code);
        };
        // A user namespace lets a user who is not root mount one too.
        const int flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWNS | CLONE_NEWUSER;
        if (::unshare(flags) != 0) finish(std::string("unshare: ") + std::strerror(errno), 77);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            finish(std::string("private mounts: ") + std::strerror(errno), 77);
        const std::string size = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, size.c_str()) != 0)
            finish(std::string("mount tmpfs: ") + std::strerror(errno), 77);
        finish(body(), 0);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        std::printf("no small file system could be mounted (%s): skipped\n", text.c_str());
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + text;
    return text;
}

// What a file holds, read in the child (no gtest there).
std::string contents(const fs::path& p) {
    std::string b;
    plm::read_file_bytes(p.string(), b);
    return b;
}

// A real full disk: a save that does not fit leaves the old file whole and
// says so, written beside it or in place; a read-only file system and a
// folder are named too.
TEST_F(FileBytes, FullDiskLeavesTheOldFileAndSaysWhy) {
    const fs::path disk = folder_ / "disk";
    fs::create_directories(disk);
    const auto result = on_small_disk(disk, 256 * 1024, [&]() -> std::string {
        std::string wrong;
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) wrong += what + "\n";
        };
        plm::ScopedMessageSink quiet;
        const std::string old_bytes(40 * 1024, 'o');
        for (const bool linked : {false, true}) {
            const std::string tag = linked ? "in place: " : "beside: ";
            const fs::path file = disk / "model.fold";
            expect(write_file_bytes(file.string(), old_bytes), tag + "the old file is written");
            if (linked) fs::create_hard_link(file, disk / "other-name.fold");
            // Fill what is left.
            {
                std::ofstream fill(disk / "filler", std::ios::binary);
                const std::string block(4096, 'f');
                while (fill.write(block.data(), block.size())) {}
            }
            const bool written = write_file_bytes(file.string(), std::string(200 * 1024, 'n'));
            expect(!written, tag + "the save reports a failure");
            expect(contents(file) == old_bytes, tag + "the old file has " + std::to_string(contents(file).size()) +
                                                    " bytes of " + std::to_string(old_bytes.size()) +
                                                    (contents(file).find('n') != std::string::npos
                                                         ? ", some of them new"
                                                         : ""));
            expect(plm::take_write_failure() == "the disk is full", tag + "the reason names the full disk");
            std::size_t names = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(disk)) ++names;
            expect(names == (linked ? 3u : 2u), tag + "a temporary file is left behind");
            // Room again: the save goes through.
            fs::remove(disk / "filler");
            expect(write_file_bytes(file.string(), std::string(100 * 1024, 'n')), tag + "with room the save works");
            fs::remove(disk / "other-name.fold");
            fs::remove(file);
        }
        expect(!write_file_bytes(disk.string(), "x") && plm::take_write_failure() == "it is a folder",
               "a folder is named as such");
        expect(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0, "remount read-only");
        expect(!write_file_bytes((disk / "new.fold").string(), "x") &&
                   plm::take_write_failure() == "the file system is read-only",
               "a read-only file system is named as such");
        return wrong;
    });
    if (!result) GTEST_SKIP() << "no small file system could be mounted here";
    EXPECT_EQ(*result, "");
}

}  // namespace
