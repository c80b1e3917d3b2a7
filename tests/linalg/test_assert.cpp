/*
 * Checks that an assertion yields its condition's value and reports only a failure, with its text,
 * source name and line. Recorded failures are read back from assert_log(), while the default
 * handler is checked through captured standard output.
 */
#include <gtest/gtest.h>

#include "tests/support/assert_recorder.h"
#include "core/assert.h"

using namespace plm;

TEST(Assert, ReportsTextSourceAndLineAndGoesOn) {
    plm::test::ExpectAssert expect("1 + 1 == 3");
    // __LINE__ + 1 means the line below, so the assertion must stay directly under this one.
    const int line = __LINE__ + 1;
    const bool ok = PLM_ASSERT(1 + 1 == 3);
    EXPECT_FALSE(ok);
    ASSERT_FALSE(plm::test::assert_log().empty());
    const auto& f = plm::test::assert_log().back();
    EXPECT_EQ(f.expr, "1 + 1 == 3");
    EXPECT_EQ(f.source, "test_assert");
    EXPECT_EQ(f.line, line);
}

TEST(Assert, PassingAssertionYieldsTrueAndReportsNothing) {
    EXPECT_TRUE(PLM_ASSERT(2 > 1));
    EXPECT_TRUE(plm::test::assert_log().empty());
}

TEST(Assert, DefaultHandlerPrintsToStandardOutput) {
    // A null handler selects the default one. The handler returned here has to be put back, or
    // later failures would go on being printed.
    auto previous = plm::set_assert_handler(nullptr);
    testing::internal::CaptureStdout();
    PLM_ASSERT_MSG(false, "edge->pair != nullptr");
    const std::string out = testing::internal::GetCapturedStdout();
    plm::set_assert_handler(previous);
    EXPECT_NE(out.find("edge->pair != nullptr"), std::string::npos);
    EXPECT_NE(out.find("test_assert"), std::string::npos);
}

TEST(Assert, SourceNameDropsFolderAndExtension) {
    EXPECT_EQ(plm::source_name("/a/b/linalg_sparse.cpp"), "linalg_sparse");
    EXPECT_EQ(plm::source_name("vector3d.h"), "vector3d");
    EXPECT_EQ(plm::source_name("noext"), "noext");
}
