#include <gtest/gtest.h>

#include <clocale>

#include "assert_recorder.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    plm_test::install_assert_handler();
    return RUN_ALL_TESTS();
}
