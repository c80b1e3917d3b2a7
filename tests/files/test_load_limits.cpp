// What a load accepts: a geometry that is finite, whatever the format, and a
// model that fits in the memory there is, refused before it is built.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/dxf_import.h"
#include "files/fold_reader.h"
#include "files/obj_reader.h"
#include "model/build_memory.h"
#include "model/model.h"
#include "tests/support/message_capture.h"
#include "tests/support/scratch_file.h"

using namespace plm;

namespace {

std::string dxf_line(const char* x0, const char* y0, const char* x1, const char* y1) {
    return std::string("  0\nLINE\n  8\n0\n 62\n1\n 10\n") + x0 + "\n 20\n" + y0 + "\n 11\n" + x1 + "\n 21\n" + y1 +
           "\n";
}

// A triangle drawn with its corners at the given coordinates.
std::string dxf_triangle(const char* a, const char* b) {
    return dxf_line("0", "0", a, "0") + dxf_line(a, "0", "0", b) + dxf_line("0", b, "0", "0") + "  0\nEOF\n";
}

LoadResult load(const std::string& format, Model& m, const std::string& text) {
    if (format == "fold") return load_fold_text(m, text);
    if (format == "obj") return load_obj_text(m, text);
    const test::ScratchFile file(".dxf", text);
    return load_dxf(m, file.path());
}

// Coordinates whose lengths or areas overflow (or that are no number) load
// as nothing: every length would be infinite, and a solver step on it would
// report success. The reason names the first vertex where it is so.
TEST(LoadLimits, GeometryThatIsNotFiniteIsRefused) {
    struct Case {
        const char* name;
        std::string format, text;
        const char* reason;  // its start; "" for any refusal
    };
    const std::vector<Case> cases = {
        {"FOLD, lengths overflow", "fold",
         R"({"vertices_coords":[[0,0,0],[1e308,0,0],[-1e308,1,0]],"faces_vertices":[[0,1,2]]})",
         "The geometry is not finite at vertex 0 (0, 0, 0): the lengths, angles or areas around it overflow."},
        {"FOLD, area overflows", "fold",
         R"({"vertices_coords":[[0,0,0],[1,0,0],[5e200,5e200,0]],"faces_vertices":[[0,1,2]]})",
         "The geometry is not finite at vertex 0"},
        {"FOLD, a far vertex on a fine sheet", "fold",
         R"({"vertices_coords":[[0,0,0],[1,0,0],[0,1,0],[1,1,0],[1e308,-1e308,0]],
             "faces_vertices":[[0,1,2],[1,3,2],[3,1,4]]})",
         "The geometry is not finite at vertex 1 (1, 0, 0)"},
        {"OBJ, lengths overflow", "obj", "v 0 0 0\nv 1.7e308 0 0\nv -1.7e308 1 0\nf 1 2 3\n",
         "The geometry is not finite at vertex 0"},
        {"OBJ, no number", "obj", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n", ""},
        {"DXF, lengths overflow", "dxf", dxf_triangle("1.7e308", "1.7e308"), "The geometry is not finite at vertex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        test::MessageCapture console;
        const LoadResult r = load(c.format, m, c.text);
        EXPECT_FALSE(r.ok) << console.text();
        EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << r.reason;
        EXPECT_TRUE(m.vertlist.empty() && m.facelist.empty() && m.edgelist.empty());
    }
    // Large but finite coordinates load.
    Model m;
    test::MessageCapture console;
    EXPECT_TRUE(load("fold", m, R"({"vertices_coords":[[0,0,0],[1e150,0,0],[0,1e150,0]],"faces_vertices":[[0,1,2]]})")
                    .ok)
        << console.text();
}

TEST(LoadLimits, MemoryNeededGrowsWithTheCountsAndTheRefusalNamesThem) {
    const size_t small = model_memory_needed(1000, 1000, 4000);
    EXPECT_GT(small, 0u);
    EXPECT_GT(model_memory_needed(2000, 1000, 4000), small);
    EXPECT_GT(model_memory_needed(1000, 1000, 5000), small);
    // An n-gon is n - 2 triangles: the same corners in fewer faces need more.
    EXPECT_GT(model_memory_needed(1000, 500, 4000), small);
    EXPECT_EQ(model_memory_refusal(1000, 1000, 4000, small), "");
    const std::string why = model_memory_refusal(10000000, 10000000, 40000000, size_t(4) << 30);
    EXPECT_NE(why.find("10000000 vertices and 10000000 faces of 40000000 corners"), std::string::npos) << why;
    EXPECT_NE(why.find("and 4.0 GB is free"), std::string::npos) << why;
    EXPECT_GT(memory_available(), size_t(16) << 20);
}

// The text of a grid of n by n quads in both formats.
std::string obj_grid(int n) {
    std::string t;
    char buf[96];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) t += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1;
            std::snprintf(buf, sizeof buf, "f %d %d %d %d\n", a, a + 1, a + n + 2, a + n + 1);
            t += buf;
        }
    return t;
}

std::string fold_grid(int n) {
    std::string t = "{\"vertices_coords\":[";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            t += (i || j ? ",[" : "[") + std::to_string(i) + "," + std::to_string(j) + ",0]";
    t += "],\"faces_vertices\":[";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            t += (i || j ? ",[" : "[") + std::to_string(a) + "," + std::to_string(a + 1) + "," +
                 std::to_string(a + n + 2) + "," + std::to_string(a + n + 1) + "]";
        }
    return t + "]}";
}

// The process's data limit set to what it uses plus `headroom` while it lives.
class DataLimit {
public:
    explicit DataLimit(size_t headroom) {
        ::getrlimit(RLIMIT_DATA, &old_);
        size_t used = 0;
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key)
            if (key == "VmData:") {
                status >> used;
                break;
            }
        struct rlimit limit = old_;
        limit.rlim_cur = used * 1024 + headroom;
        set_ = ::setrlimit(RLIMIT_DATA, &limit) == 0;
    }
    ~DataLimit() { ::setrlimit(RLIMIT_DATA, &old_); }
    bool set() const { return set_; }

private:
    struct rlimit old_ {};
    bool set_ = false;
};

// A file whose model needs more memory than there is is refused before
// anything is built, saying how much; here the process may take only 256 MB
// more, and a grid of 600 by 600 quads needs about 1 GB.
TEST(LoadLimits, ModelLargerThanTheMemoryIsRefusedBeforeBuilding) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps its own memory under the data limit";
#endif
    const int n = 600;
    const std::string texts[] = {obj_grid(n), fold_grid(n)};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "OBJ" : "FOLD");
        Model m;
        test::MessageCapture console;
        LoadResult r;
        {
            const DataLimit limit(size_t(256) << 20);
            if (!limit.set()) GTEST_SKIP() << "the data limit cannot be set here";
            r = k == 0 ? load_obj_text(m, texts[0]) : load_fold_text(m, texts[1]);
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason.rfind("The model is too large for the memory there is: 361201 vertices and 360000 faces "
                                 "of 1440000 corners would need at least ",
                                 0),
                  0u)
            << r.reason;
        EXPECT_TRUE(m.vertlist.empty() && m.facelist.empty());
    }
}

}  // namespace
