/*
 * Cuts text into lines, joins lines continued by a backslash, and cuts a line into fields. Lines
 * and fields are views into the caller's text, which must outlive them, while joined records hold
 * their own text.
 */
#include "files/text_lines.h"

namespace plm {

std::vector<std::string_view> split_lines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // "\r\n" is one line end, so its "\n" is skipped here.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last line end is a line too, but a final line end adds no empty one:
    // "a\n\nb\n" gives "a", "", "b".
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

JoinedLines join_continued_lines(const std::vector<std::string_view>& lines) {
    JoinedLines out;
    out.line_count = lines.size();
    out.records.reserve(lines.size());
    TextRecord current;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        const bool continues = !line.empty() && line.back() == '\\';
        if (continues) line.remove_suffix(1);
        if (open)
            current.text.append(line);
        else
            current.text.assign(line);
        // Overwritten by each line joined, so a record carries the number of its last line,
        // counted from 1.
        current.line = i + 1;
        open = continues;
        if (!open) out.records.push_back(std::move(current));
    }
    // A backslash on the last line leaves its record open and out of records.
    out.complete = !open;
    return out;
}

std::vector<std::string_view> split_fields(std::string_view line, std::string_view delimiters) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        // Skips a whole run of delimiters, so no field is empty.
        i = line.find_first_not_of(delimiters, i);
        if (i == std::string_view::npos) break;
        size_t end = line.find_first_of(delimiters, i);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

}  // namespace plm
