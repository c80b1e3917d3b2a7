// OBJ text taken apart for the files tests: its records, face corner lists,
// and facets compared as cyclic corner lists.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "model/model.h"

namespace plm::test {

// The lines of an LF text, words split at blanks.
inline std::vector<std::vector<std::string>> obj_records(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> words;
        const std::string line = text.substr(start, end - start);
        size_t i = 0;
        while (i < line.size()) {
            i = line.find_first_not_of(' ', i);
            if (i == std::string::npos) break;
            size_t j = line.find(' ', i);
            if (j == std::string::npos) j = line.size();
            words.push_back(line.substr(i, j - i));
            i = j;
        }
        records.push_back(words);
        start = end + 1;
    }
    return records;
}

// The records whose first word is `key`, without it.
inline std::vector<std::vector<std::string>> records_of(const std::string& text, const std::string& key) {
    std::vector<std::vector<std::string>> out;
    for (auto& r : obj_records(text))
        if (!r.empty() && r[0] == key) out.emplace_back(r.begin() + 1, r.end());
    return out;
}

// The vertex numbers of the "f" lines ("i/i" corners read by their first part).
inline std::vector<std::vector<int>> face_corners(const std::string& text) {
    std::vector<std::vector<int>> faces;
    for (const auto& r : records_of(text, "f")) {
        std::vector<int> corners;
        for (const std::string& c : r) corners.push_back(std::atoi(c.c_str()));
        faces.push_back(corners);
    }
    return faces;
}

// The same cyclic list: equal up to the starting corner.
inline bool same_cycle(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.size() != b.size()) return false;
    const size_t n = a.size();
    for (size_t s = 0; s < n; ++s) {
        size_t k = 0;
        while (k < n && a[k] == b[(k + s) % n]) ++k;
        if (k == n) return true;
    }
    return n == 0;
}

// The facets of m as 1-based vertlist positions of their corners (the heads
// of their half-edges from the facet's own half-edge on).
inline std::vector<std::vector<int>> model_faces(const plm::Model& m) {
    std::vector<std::vector<int>> faces;
    auto index = [&](const plm::Vert* v) {
        int i = 1;
        for (const plm::Vert& w : m.vertlist) {
            if (&w == v) return i;
            ++i;
        }
        return 0;
    };
    for (const plm::Face& f : m.facelist) {
        std::vector<int> corners;
        const plm::Edge* e = f.edge;
        do {
            corners.push_back(index(e->vert));
            e = e->next;
        } while (e != f.edge && corners.size() < 1000);
        faces.push_back(corners);
    }
    return faces;
}

}  // namespace plm::test
