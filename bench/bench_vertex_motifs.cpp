// Plicatize's four motifs and Tensegritize's four rules on a closed surface
// (a geodesic sphere, every edge a crease) and on a flat sheet of triangles
// (every inner edge a crease), each at about 10k and 100k vertices. After the
// runs a table gives the fastest run of each case beside the targets: at
// most 0.5 s at 10k vertices, and at most 12 times that at 100k.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/messages.h"
#include "core/startup_environment.h"
#include "model/mesh_builder.h"
#include "model/model.h"
#include "pattern/equal_tension.h"
#include "pattern/vertex_motifs.h"

using namespace plm;

namespace {

using Vec3 = vector3dT<double>;

// The icosahedron's triangles split n times along each side, the points put
// on the unit sphere: 10 n^2 + 2 vertices.
PolygonMesh geodesic_sphere(int n) {
    const double t = (1 + std::sqrt(5.0)) / 2;
    const Vec3 corners[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                              {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    PolygonMesh mesh;
    std::map<std::tuple<int, int, int, int>, size_t> index;  // (kind, a, b, step) of a shared point
    auto point = [&](std::tuple<int, int, int, int> key, const Vec3& p) {
        const auto [it, fresh] = index.emplace(key, mesh.positions.size());
        if (fresh) mesh.positions.push_back(p / p.abs());
        return it->second;
    };
    int face_no = 0;
    for (const auto& f : faces) {
        const Vec3 a = corners[f[0]], b = corners[f[1]], c = corners[f[2]];
        // The point i steps toward b and j toward c, named by the corner or
        // side it lies on, so that neighbouring triangles share it.
        auto at = [&](int i, int j) {
            const Vec3 p = a + (b - a) * (double(i) / n) + (c - a) * (double(j) / n);
            auto side = [&](int u, int v, int s) {
                return u < v ? std::make_tuple(1, u, v, s) : std::make_tuple(1, v, u, n - s);
            };
            if (i == 0 && j == 0) return point({0, f[0], 0, 0}, p);
            if (i == n) return point({0, f[1], 0, 0}, p);
            if (j == n) return point({0, f[2], 0, 0}, p);
            if (j == 0) return point(side(f[0], f[1], i), p);
            if (i == 0) return point(side(f[0], f[2], j), p);
            if (i + j == n) return point(side(f[1], f[2], j), p);
            return point({2, face_no, i, j}, p);
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; i + j < n; ++j) {
                mesh.faces.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + j + 1 < n) mesh.faces.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        ++face_no;
    }
    return mesh;
}

// n by n points in the plane, each cell two triangles.
PolygonMesh flat_sheet(int n) {
    PolygonMesh mesh;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) mesh.positions.push_back({double(i), double(j), 0});
    auto id = [n](int i, int j) { return size_t(j * n + i); };
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            mesh.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            mesh.faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    return mesh;
}

struct Surface {
    std::string name;
    int size_class;  // 10 or 100 (thousand vertices)
    PolygonMesh (*make)(int);
    int n;
};
const Surface surfaces[] = {
    {"sphere", 10, geodesic_sphere, 32},   // 10242 vertices
    {"sphere", 100, geodesic_sphere, 100}, // 100002
    {"sheet", 10, flat_sheet, 101},        // 10201
    {"sheet", 100, flat_sheet, 317},       // 100489
};

// One model per surface, built once; every run works on a copy.
const Model& built(const Surface& s) {
    static std::map<std::pair<std::string, int>, std::unique_ptr<Model>> cache;
    auto& slot = cache[{s.name, s.size_class}];
    if (!slot) {
        slot = std::make_unique<Model>();
        ScopedMessageSink quiet;
        build_polygon_mesh(*slot, s.make(s.n));
    }
    return *slot;
}

struct Case {
    std::string name;   // "plicatize v", "tensegritize f", ...
    void (*run)(Model&, char);
    char letter;
};

void run_motif(Model& m, char kind) { generate_vertex_pattern(m, VertexPatternKind(kind), 0.8, true); }
void run_tension(Model& m, char mode) { set_equal_tension(m, EqualTensionMode(mode)); }

// Fastest seconds per (case, surface, size class).
std::map<std::tuple<std::string, std::string, int>, double> g_best;
std::map<std::pair<std::string, int>, size_t> g_vertices;

void run_case(benchmark::State& state, Case c, Surface s) {
    const Model& source = built(s);
    g_vertices[{s.name, s.size_class}] = source.vertlist.size();
    for (auto _ : state) {
        auto m = std::make_unique<Model>(source);
        double seconds = 0;
        {
            ScopedMessageSink quiet;
            const auto t0 = std::chrono::steady_clock::now();
            c.run(*m, c.letter);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        state.SetIterationTime(seconds);
        auto& best = g_best[{c.name, s.name, s.size_class}];
        if (best == 0 || seconds < best) best = seconds;
        state.counters["vertices_after"] = double(m->vertlist.size());
        m.reset();
    }
    state.counters["vertices"] = double(source.vertlist.size());
}

void print_summary() {
    std::printf("\nfastest run (s); targets: 10k at most 0.50 s, 100k at most 12 times the 10k time\n");
    std::printf("%-16s %-7s %9s %9s %9s %9s  %s\n", "case", "surface", "10k (s)", "100k (s)", "ratio", "per vert",
                "targets");
    for (const auto& [key, small] : g_best) {
        const auto& [name, surface, size_class] = key;
        if (size_class != 10) continue;
        const auto big = g_best.find({name, surface, 100});
        if (big == g_best.end()) {
            std::printf("%-16s %-7s %9.3f %9s\n", name.c_str(), surface.c_str(), small, "-");
            continue;
        }
        const double ratio = big->second / small;
        const double vertex_ratio =
            double(g_vertices[{surface, 100}]) / double(std::max<size_t>(g_vertices[{surface, 10}], 1));
        std::printf("%-16s %-7s %9.3f %9.3f %9.2f %9.2f  %s %s\n", name.c_str(), surface.c_str(), small, big->second,
                    ratio, ratio / vertex_ratio, small <= 0.5 ? "10k ok" : "10k OVER",
                    ratio <= 12 ? "ratio ok" : "ratio OVER");
    }
}

}  // namespace

int main(int argc, char** argv) {
    plm::use_startup_environment(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<Case> cases;
    for (char k : {'v', 'c', 't', 's'}) cases.push_back({std::string("plicatize ") + k, run_motif, k});
    for (char k : {'n', 'e', 'f', 's'}) cases.push_back({std::string("tensegritize ") + k, run_tension, k});
    for (const Case& c : cases)
        for (const Surface& s : surfaces) {
            const std::string name = c.name + "/" + s.name + "/" + std::to_string(s.size_class) + "k";
            benchmark::RegisterBenchmark(name.c_str(), run_case, c, s)
                ->Iterations(s.size_class == 10 ? 5 : 2)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
