#include "files/file_bytes.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/message_capture.h"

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
        EXPECT_EQ(console.text(), "could not write file " + path(name) + "\n");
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

}  // namespace
