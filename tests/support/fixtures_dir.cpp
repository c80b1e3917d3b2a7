#include "tests/support/fixtures_dir.h"

#include <filesystem>

namespace plm::test {

std::string fixtures_dir() {
    // With an error code, a lookup that fails reads as "no folder" instead of throwing, so the
    // caller can skip its test.
    std::error_code ec;
    return std::filesystem::is_directory(PLM_FIXTURES_DIR, ec) ? std::string(PLM_FIXTURES_DIR) : std::string();
}

std::string fixtures_missing() {
    return std::string("shared fixtures not found at ") + PLM_FIXTURES_DIR +
           " (build setting PLM_FIXTURES_DIR): test on real files skipped";
}

}  // namespace plm::test
