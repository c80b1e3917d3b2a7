/*
 * Starts gtest in the C locale and installs the assert handler before tests run.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "tests/support/assert_recorder.h"

using namespace plm;

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    plm::test::install_assert_handler();
    return RUN_ALL_TESTS();
}
