// The folder of real files written by other programs (fold/, obj/, svg/),
// outside the repository. Its place is the build setting PLM_FIXTURES_DIR.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace plm::test {

// The folder, or "" when it does not exist.
std::string fixtures_dir();

// The text a test gives when it skips for want of the folder.
std::string fixtures_missing();

}  // namespace plm::test

// Skips the running test, naming the setting, when the folder is absent.
#define PLM_REQUIRE_FIXTURES()                                                  \
    do {                                                                        \
        if (::plm::test::fixtures_dir().empty())                                \
            GTEST_SKIP() << ::plm::test::fixtures_missing();                    \
    } while (false)
