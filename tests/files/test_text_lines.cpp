// Lines of text files whatever wrote them, and the fields of a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/text_lines.h"

using namespace plm;

namespace {

// Copies the views into owned strings so that results compare with lists of std::string. The text
// behind the views must still be alive at the call.
std::vector<std::string> strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

TEST(TextLines, EveryLineEndAndTheSignature) {
    using L = std::vector<std::string>;
    struct Case {
        std::string text;
        L lines;
    };
    // CR LF counts as one line end but CR CR as two, so "a\r\n\r\nb" gives three lines. A final
    // line end opens no further line: "a\n" gives one line and "\n" a single empty one. The last
    // row needs its explicit lengths, because a std::string built from the bare literal would stop
    // at the NUL.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb\rc", {"a", "", "b", "c"}},  // mixed ends in one file
        {"\n", {""}},
        {"\xEF\xBB\xBFv 1\r\n", {"v 1"}},
        {"x\xEF\xBB\xBF", {"x\xEF\xBB\xBF"}},  // only a leading signature is one
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(strings(split_lines(c.text)), c.lines) << '"' << c.text << '"';
}

TEST(TextLines, LongLinesStayWhole) {
    // The views point into the text, which must outlive them.
    const std::string text = "#" + std::string(5000, 'x') + "\n1 2 3\n";
    const auto lines = split_lines(text);
    ASSERT_EQ(lines.size(), 2u);
    // One '#' plus 5000 x's. A reader with a shorter line buffer would cut this line and return
    // more than two.
    EXPECT_EQ(lines[0].size(), 5001u);
    EXPECT_EQ(lines[1], "1 2 3");
}

TEST(TextLines, BackslashJoinsWithTheNextLine) {
    struct Case {
        std::string text;
        std::vector<std::string> records;
        std::vector<size_t> last_lines;
        // False when the text ends while a record still waits for its next line. That record is
        // dropped: "a\nb\\" keeps only "a".
        bool complete;
    };
    const Case cases[] = {
        {"v 1 2 3 \\\n1\n", {"v 1 2 3 1"}, {2}, true},
        {"v 1 2 3 \\\r\n1\r\n", {"v 1 2 3 1"}, {2}, true},  // the CR goes before the test
        {"v 1 2 3 \\\r1", {"v 1 2 3 1"}, {2}, true},
        {"a\\\nb\\\nc\nd", {"abc", "d"}, {3, 4}, true},
        {"a\\\n\nb", {"a", "b"}, {2, 3}, true},  // an empty line ends the record
        {"a\nb\\", {"a"}, {1}, false},
        {"a\nb\\\n", {"a"}, {1}, false},
        {"\\", {}, {}, false},
        {"a\\ b\n", {"a\\ b"}, {1}, true},  // only a last backslash continues
    };
    for (const Case& c : cases) {
        const JoinedLines j = join_continued_lines(split_lines(c.text));
        std::vector<std::string> texts;
        std::vector<size_t> lines;
        for (const TextRecord& r : j.records) {
            texts.push_back(r.text);
            lines.push_back(r.line);
        }
        EXPECT_EQ(texts, c.records) << '"' << c.text << '"';
        EXPECT_EQ(lines, c.last_lines) << '"' << c.text << '"';
        EXPECT_EQ(j.complete, c.complete) << '"' << c.text << '"';
        // line_count counts lines of text, not records, and includes those of a dropped record:
        // "a\nb\\" gives 2.
        EXPECT_EQ(j.line_count, split_lines(c.text).size());
    }
}

TEST(TextLines, FieldsBetweenRunsOfDelimiters) {
    using F = std::vector<std::string>;
    EXPECT_EQ(strings(split_words("  f 1/1\t 2//2   3 ")), (F{"f", "1/1", "2//2", "3"}));
    EXPECT_EQ(strings(split_words(" \t ")), F{});
    // The second argument is a set of characters. Quotes belong to it here, so the three
    // characters between 7 and 8 form one run and yield no empty field.
    EXPECT_EQ(strings(split_fields("\"7\",\"8\";;9 ,", ",; \"\t")), (F{"7", "8", "9"}));
}

}  // namespace
