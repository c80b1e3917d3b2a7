/*
 * Turns the text of a point list or an OBJ file into reference vertices. Both path versions go
 * through import_file, which loads the bytes and hands them to the matching text parser. A parser
 * gathers the points of the whole text first, and append_points then adds them to the model in one
 * go.
 */
#include "files/point_files.h"

#include <cmath>
#include <vector>

#include "core/messages.h"
#include "files/file_bytes.h"
#include "files/number_text.h"
#include "files/text_lines.h"

namespace plm {

namespace {

// As far as the text reads as a number; a value beyond a double, "inf" or
// "nan" is no number either.
double coordinate(std::string_view field) {
    const double v = parse_leading_double(field);
    return std::isfinite(v) ? v : 0.0;
}

int append_points(Model& m, const std::vector<vector3dT<double>>& points) {
    for (const auto& p : points) m.refvertlist.emplace_back(p, vector3dT<double>{0, 0, 0});
    return points.empty() ? -1 : 0;
}

// bytes owns the text that the parser's lines and fields are views into, so it has to live until
// import_text returns.
int import_file(Model& m, const std::string& path, int (*import_text)(Model&, std::string_view)) {
    std::string bytes;
    if (!read_file_bytes(path, bytes)) {
        message("could not open file\n");
        return -1;
    }
    return import_text(m, bytes);
}

}  // namespace

int import_points_text(Model& m, std::string_view text) {
    std::vector<vector3dT<double>> points;
    for (std::string_view line : split_lines(text)) {
        const size_t first = line.find_first_not_of(" \t");
        // A line of blanks and tabs gives npos, which is tested before line[first] is read.
        if (first != std::string_view::npos && line[first] == '#') continue;
        const auto fields = split_fields(line, ",; \"\t");
        if (fields.empty()) continue;
        // Starting from zeros lets a short line such as "4;5" give (4, 5, 0).
        vector3dT<double> p{0, 0, 0};
        for (size_t k = 0; k < 3 && k < fields.size(); ++k) p[static_cast<int>(k)] = coordinate(fields[k]);
        points.push_back(p);
    }
    return append_points(m, points);
}

int import_points(Model& m, const std::string& path) { return import_file(m, path, import_points_text); }

int import_obj_points_text(Model& m, std::string_view text) {
    std::vector<vector3dT<double>> points;
    for (std::string_view line : split_lines(text)) {
        const auto words = split_words(line);
        if (words.empty() || words[0] != "v") continue;
        message("\t%.*s\n", static_cast<int>(line.size()), line.data());
        // words[0] is the "v" itself, so three coordinates need four words.
        if (words.size() < 4) {
            message("error! vert coord should be 3D\n");
            continue;
        }
        points.push_back({coordinate(words[1]), coordinate(words[2]), coordinate(words[3])});
    }
    return append_points(m, points);
}

int import_obj_points(Model& m, const std::string& path) { return import_file(m, path, import_obj_points_text); }

}  // namespace plm
