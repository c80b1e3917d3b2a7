// The mesh builder on a flat n by n sheet as the FOLD reader feeds it (cells
// split into triangles, every side typed), without the file: the facets
// (add_vertex and add_face), the repair and the reset, each timed apart.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/messages.h"
#include "model/mesh_builder.h"
#include "model/model.h"

using namespace plm;

namespace {

// Input kept apart from any model, so one sheet can feed each run; types[f][k] belongs to the side
// from corner k of face f to the next corner, the last side closing the loop.
struct Sheet {
    std::vector<vector3dT<double>> pos;
    std::vector<std::vector<size_t>> faces;
    std::vector<std::vector<int>> types;
};

Sheet sheet(size_t n) {
    // Vertices go in row by row, so (i, j) has index j * n + i: with n = 100, (1, 2) is 201. The
    // faces rely on this order.
    Sheet s;
    for (size_t j = 0; j < n; ++j)
        for (size_t i = 0; i < n; ++i) s.pos.push_back({double(i), double(j), 0});
    auto id = [n](size_t i, size_t j) { return j * n + i; };
    for (size_t j = 0; j + 1 < n; ++j)
        for (size_t i = 0; i + 1 < n; ++i) {
            const int pleat = j % 2 ? edge_mountain : edge_valley;
            // Both triangles run counter-clockwise, so they pass their shared diagonal in opposite
            // directions.
            s.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            s.types.push_back({pleat, edge_flat, edge_flat});
            s.faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            s.types.push_back({edge_flat, pleat, edge_flat});
        }
    return s;
}

// Moves t to now, so successive calls time adjoining phases with no gap between them.
double ms_since(std::chrono::steady_clock::time_point& t) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
}

void BM_BuildSheet(benchmark::State& state) {
    const Sheet s = sheet(static_cast<size_t>(state.range(0)));
    double facets = 0, repair = 0, reset = 0;
    for (auto _ : state) {
        auto m = std::make_unique<Model>();
        {
            ScopedMessageSink quiet;
            // The clock starts before the builder exists, so its construction counts towards the
            // facets.
            auto t = std::chrono::steady_clock::now();
            MeshBuilder b(*m);
            for (const auto& p : s.pos) b.add_vertex(p);
            for (size_t f = 0; f < s.faces.size(); ++f) b.add_face(s.faces[f], s.types[f]);
            facets = ms_since(t);
            if (!b.repair()) state.SkipWithError("the sheet fails its checks");
            repair = ms_since(t);
            b.reset();
            reset = ms_since(t);
        }
        // The builder, which was given *m, is already gone here; freeing the model stays out of
        // the benchmark's time.
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    // These hold the last iteration's times, not an average.
    state.counters["facets_ms"] = facets;
    state.counters["repair_ms"] = repair;
    state.counters["reset_ms"] = reset;
    state.counters["vertices"] = static_cast<double>(s.pos.size());
}
// 10k and 100k vertices.
BENCHMARK(BM_BuildSheet)->Arg(100)->Arg(317)->Unit(benchmark::kMillisecond);

}  // namespace
