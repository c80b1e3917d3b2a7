// Numbers in the text formats: what the C library's conversions give in the
// C locale, whatever locale the program runs in.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "files/number_text.h"

using namespace plm;

namespace {

// What parse_leading_double gives on overflow. parse_number_token gives no value there.
const double inf = std::numeric_limits<double>::infinity();

TEST(NumberText, LeadingInteger) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading white space is skipped, a sign must touch its digits, and reading stops at the first
    // other character. Without digits the result is 0, and values out of range stop at the limits
    // of int. The lowest int is written as a difference because 2147483648 does not fit an int
    // literal.
    const Case cases[] = {
        {"  0", 0},     {" 62", 62},  {"-5", -5},         {"+7", 7},           {"10abc", 10},
        {"abc", 0},     {"", 0},      {"\t 21\r\n", 21},  {"- 3", 0},          {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_leading_int(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, LeadingDouble) {
    struct Case {
        const char* text;
        double value;
    };
    // The longest valid start counts: "1e" has no exponent digits and reads as 1, "1,5" stops at
    // the comma. Too large gives infinity, too small gives zero.
    const Case cases[] = {
        {"1.5", 1.5},       {"  -2e3", -2000},  {"+4", 4},        {".25", 0.25},     {"3.5abc", 3.5},
        {"1,5", 1},         {"abc", 0},         {"", 0},          {"+-1", 0},        {"1e999", inf},
        {"-1e999", -inf},   {"1e-999", 0},      {"0.5e-400", 0},  {"12345e400", inf}, {"inf", inf},
        {"-infinity", -inf}, {"1e", 1},         {"0.1", 0.1},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_leading_double(c.text), c.value) << '"' << c.text << '"';
    // These two stand outside the table because EXPECT_EQ cannot show them: NaN differs from
    // itself, and -0.0 equals 0.0.
    EXPECT_TRUE(std::isnan(parse_leading_double("nan")));
    EXPECT_TRUE(std::signbit(parse_leading_double("-1e-999")));
}

// printf in the C locale is the reference.
TEST(NumberText, FormatMatchesPrintf) {
    // 1e21 and 1e22 lie on either side of the switch in %.22g: an exponent below the precision is
    // written out in full, while 22 gives "1e+22".
    const double values[] = {0.0, -0.0, 0.1, 1.0 / 3.0, -2.5, 1e22, 1e21, 123456789012345678901234.0,
                             1e-7, 5e-324, 1.7976931348623157e308, 100.0, 3.0000000000000004};
    for (double v : values) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.22g", v);
        EXPECT_EQ(format_double_g(v, 22), buf);
        std::snprintf(buf, sizeof buf, "%.6g", v);
        EXPECT_EQ(format_double_g(v, 6), buf);
    }
}

TEST(NumberText, CommaLocaleChangesNothing) {
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    const std::string written = format_double_g(1.25, 22);
    const double read = parse_leading_double("1.25");
    // The locale belongs to the whole process, so it is put back before the checks and later tests
    // do not inherit it.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(written, "1.25");
    EXPECT_EQ(read, 1.25);
}

// Whole tokens, as the OBJ records are read: trailing text, non-finite values
// and integers beyond 64 bits are no number at all.
TEST(NumberText, WholeTokens) {
    struct IntCase {
        const char* text;
        std::optional<int64_t> value;
    };
    // 18446744073709551617 is 2^64 + 1 and would wrap round to 1 if overflow went unnoticed.
    // Unlike parse_leading_int, a leading space is refused.
    const IntCase ints[] = {
        {"12", 12},   {"-3", -3},        {"+4", 4},       {"007", 7},
        {"9223372036854775807", INT64_MAX},               {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},            {"18446744073709551617", std::nullopt},
        {"1.0", std::nullopt}, {"1x", std::nullopt},      {"", std::nullopt},
        {"-", std::nullopt},   {"+-1", std::nullopt},     {" 1", std::nullopt},
    };
    for (const IntCase& c : ints) EXPECT_EQ(parse_int_token(c.text), c.value) << '"' << c.text << '"';

    struct NumberCase {
        const char* text;
        std::optional<double> value;
    };
    // Underflow is accepted and gives zero, whereas overflow is refused. Hexadecimal and a bare
    // exponent are refused too.
    const NumberCase numbers[] = {
        {"1.5", 1.5},          {"-2e3", -2000},        {"+.25", 0.25},        {"5.", 5},
        {"1e-400", 0},         {"5e-324", 5e-324},     {"1e999", std::nullopt}, {"-1e999", std::nullopt},
        {"inf", std::nullopt}, {"-infinity", std::nullopt}, {"nan", std::nullopt}, {"1e", std::nullopt},
        {"0x10", std::nullopt}, {"1,5", std::nullopt}, {"", std::nullopt},    {"-+1", std::nullopt},
    };
    for (const NumberCase& c : numbers) EXPECT_EQ(parse_number_token(c.text), c.value) << '"' << c.text << '"';
    EXPECT_TRUE(std::signbit(*parse_number_token("-1e-999")));
}

// printf in the C locale is the reference, also for the widest numbers.
TEST(NumberText, FixedMatchesPrintf) {
    // 1 - 1e-8 carries into the whole part at 7 decimals, 0.5 and 2.5 are exact ties at 0
    // decimals, and -1.25e-7 keeps its sign as "-0.00000" at 5.
    const double values[] = {0.0, -0.0, 1 - 1e-8, 0.5, 2.5, -1.25e-7, 1e22, 1.7976931348623157e308, -5e-324};
    for (double v : values) {
        for (int decimals : {0, 1, 5, 7, 23}) {
            // The largest double has 309 digits before the point; with the point and 23 decimals
            // that makes 333 characters.
            char buf[512];
            std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
            EXPECT_EQ(format_double_fixed(v, decimals), buf) << v << " " << decimals;
        }
    }
}

}  // namespace
