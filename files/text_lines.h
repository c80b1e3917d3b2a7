// Text files line by line, the same whatever wrote them: LF, CRLF and CR line
// ends, with or without a UTF-8 signature, lines of any length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plm {

// The lines of a text, without their line ends. A line ends at LF, CRLF or a
// lone CR; a leading UTF-8 signature is dropped; a text that ends with a line
// end has no empty last line. The views point into `text`.
std::vector<std::string_view> split_lines(std::string_view text);

// A record of a format whose lines continue with a trailing backslash.
struct TextRecord {
    std::string text;  // the joined lines, each backslash removed
    size_t line = 0;   // 1-based number of the last physical line it took
};

struct JoinedLines {
    std::vector<TextRecord> records;
    // False when the last line ends with a backslash: the record it starts
    // has no end.
    bool complete = true;
    size_t line_count = 0;  // physical lines of the text
};

// Joins each line whose last character is a backslash with the line after
// it, as often as needed.
JoinedLines join_continued_lines(const std::vector<std::string_view>& lines);

// The pieces of `line` between runs of the characters in `delimiters`; no
// empty pieces.
std::vector<std::string_view> split_fields(std::string_view line, std::string_view delimiters);

// Fields separated by blanks and tabs.
inline std::vector<std::string_view> split_words(std::string_view line) {
    return split_fields(line, " \t");
}

}  // namespace plm
