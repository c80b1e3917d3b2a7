/*
 * Runs models and text through the FOLD writer and reader with console output caught, and checks
 * the resulting documents. The document check first counts how often each vertex pair occurs as a
 * facet side, then holds the edge list against that count in both directions. Its ASSERT lines
 * return from the check alone, so the calling test goes on after a fatal failure unless it looks
 * for one.
 */
#include "tests/support/fold_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/messages.h"
#include "files/fold_reader.h"
#include "files/fold_writer.h"

namespace plm::test {

std::string saved_fold_text(const plm::Model& m, bool write_tri) {
    static std::atomic<int> serial{0};
    // The process id keeps test programs running side by side apart, and the serial number keeps
    // calls within one program apart.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("plm_fold_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".fold"))
                                 .string();
    std::string console;
    bool ok = false;
    {
        // The sink lives only for the save; the text outlives it so that a failed save can show
        // what was printed.
        plm::ScopedMessageSink caught([&console](const std::string& line) { console += line; });
        ok = plm::save_fold(m, path, write_tri);
    }
    EXPECT_TRUE(ok) << console;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(path.c_str());
    return s.str();
}

LoadedFold load_fold_captured(plm::Model& m, const std::string& text) {
    LoadedFold loaded;
    plm::ScopedMessageSink caught([&loaded](const std::string& line) { loaded.console += line; });
    loaded.result = plm::load_fold_text(m, text);
    return loaded;
}

void expect_well_formed_fold(const nlohmann::json& doc, size_t loose_vertices) {
    using Key = std::pair<uint64_t, uint64_t>;
    // Puts the smaller index first, so 5-2 and 2-5 count as the same edge.
    const auto key = [](uint64_t a, uint64_t b) { return a < b ? Key{a, b} : Key{b, a}; };
    const size_t n_verts = doc.contains("vertices_coords") ? doc["vertices_coords"].size() : 0;

    std::map<Key, int> sides;  // facet sides per vertex pair
    std::set<uint64_t> used;
    if (doc.contains("faces_vertices")) {
        for (const auto& f : doc["faces_vertices"]) {
            ASSERT_TRUE(f.is_array());
            EXPECT_GE(f.size(), 3u) << f.dump();
            for (size_t k = 0; k < f.size(); ++k) {
                // The modulo closes the facet: corners 0, 1, 2 give the sides 0-1, 1-2 and 2-0.
                // With a second facet 0, 2, 3 the pair 0-2 reaches a count of 2 and the outer
                // pairs stay at 1.
                const uint64_t a = f[k].get<uint64_t>(), b = f[(k + 1) % f.size()].get<uint64_t>();
                ASSERT_LT(a, n_verts);
                EXPECT_NE(a, b) << f.dump();
                ++sides[key(a, b)];
                used.insert(a);
            }
        }
    }
    // The subtraction cannot wrap, because each index put into the set was asserted to be below
    // n_verts.
    EXPECT_EQ(n_verts - used.size(), loose_vertices) << "vertices in no face";

    if (!doc.contains("edges_vertices")) {
        EXPECT_TRUE(sides.empty()) << "facet sides without edges";
        return;
    }
    const auto& ends = doc["edges_vertices"];
    for (const char* k : {"edges_assignment", "edges_foldAngle", "edges_kst:force", "edges_kst:targetFoldAngle",
                          "edges_kst:restLength", "edges_kst:rigid"})
        if (doc.contains(k)) {
            EXPECT_EQ(doc[k].size(), ends.size()) << k;
        }
    ASSERT_TRUE(doc.contains("edges_assignment"));
    ASSERT_TRUE(doc.contains("edges_foldAngle"));

    std::set<Key> edges;
    for (size_t i = 0; i < ends.size(); ++i) {
        ASSERT_EQ(ends[i].size(), 2u);
        const uint64_t a = ends[i][0].get<uint64_t>(), b = ends[i][1].get<uint64_t>();
        ASSERT_LT(a, n_verts);
        ASSERT_LT(b, n_verts);
        // The insert fails when the pair is already there, which also catches the same edge listed
        // with its ends swapped.
        EXPECT_TRUE(edges.insert(key(a, b)).second) << "second edge " << a << "-" << b;
        const auto it = sides.find(key(a, b));
        EXPECT_TRUE(it != sides.end()) << "edge " << a << "-" << b << " is no facet side";
        // A count of 1 marks a border edge, which has to be assigned "B".
        if (it != sides.end() && it->second == 1) {
            EXPECT_EQ(doc["edges_assignment"][i], "B") << "edge " << a << "-" << b << " of one facet";
        }
        const auto& angle = doc["edges_foldAngle"][i];
        ASSERT_TRUE(angle.is_number()) << angle.dump();
        EXPECT_GE(angle.get<double>(), -180.0) << "edge " << a << "-" << b;
        EXPECT_LE(angle.get<double>(), 180.0) << "edge " << a << "-" << b;
    }
    for (const auto& [pair, count] : sides)
        EXPECT_TRUE(edges.count(pair)) << "facet side " << pair.first << "-" << pair.second << " is no edge";
}

double fold_dihedral_degrees(const vector3dT<double>& a, const vector3dT<double>& b, const vector3dT<double>& c,
                             const vector3dT<double>& d) {
    const vector3dT<double> n1 = (b - a).cross(c - a);  // (a, b, c)
    const vector3dT<double> n2 = (a - b).cross(d - b);  // (b, a, d)
    const double scale = (b - a).abs2();
    // The cross products grow with the square of the size, so comparing them with the squared edge
    // length gives the same verdict at any scale. When a equals b both sides are 0 and the result
    // is NaN too.
    if (n1.abs() <= 1e-12 * scale || n2.abs() <= 1e-12 * scale) return std::numeric_limits<double>::quiet_NaN();
    // With a at the origin, b = (1,0,0), c = (0,1,0) and d = (0,0,1), u is (0,0,1) and w is
    // (0,1,0). Their cross product is (-1,0,0), so the result is atan2(1, 0), or +90 degrees.
    const vector3dT<double> u = n1 / n1.abs(), w = n2 / n2.abs(), dir = (b - a) / (b - a).abs();
    // A valley lifts the second facet towards the first one's front: its
    // normal then turns about a -> b the negative way.
    return std::atan2(-u.cross(w).dot(dir), u.dot(w)) * 180 / std::acos(-1.0);
}

}  // namespace plm::test
