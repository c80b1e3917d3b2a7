// A file in the temporary folder for the length of a test, removed after.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/file_bytes.h"

namespace plm::test {

class ScratchFile {
public:
    // A fresh path ending in `suffix`; the file exists only once written.
    explicit ScratchFile(const std::string& suffix) {
        static std::atomic<int> serial{0};
        path_ = (std::filesystem::temp_directory_path() /
                 ("plm_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + suffix))
                    .string();
    }
    // The same, holding `bytes`.
    ScratchFile(const std::string& suffix, std::string_view bytes) : ScratchFile(suffix) {
        plm::write_file_bytes(path_, bytes);
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }
    // What the file holds now ("" when it does not exist).
    std::string bytes() const {
        std::string b;
        plm::read_file_bytes(path_, b);
        return b;
    }

private:
    std::string path_;
};

}  // namespace plm::test
