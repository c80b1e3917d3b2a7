// The UV map and the patterns laid on it, on an n by n grid of triangles
// lifted onto a doubly curved bump (n = 100: 10k vertices, n = 316: about
// 100k):
//  - Parameterize in mode 2 at blend 0.5: operator, LU, boundary, solve and
//    the vertices written, with the factors' entries per vertex (the memory
//    the factorisation takes grows with the mesh);
//  - Optimize UV, reported per search iteration (it runs five);
//  - each generator at grids 128 on the 10k source: the pattern laid and
//    built into a receiver, and the whole command (the source's map, the
//    snapshot, the pattern, the conditions' rows).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "app/uv_commands.h"
#include "app/workspace.h"
#include "core/constants.h"
#include "core/messages.h"
#include "model/geometry.h"
#include "model/mesh_builder.h"
#include "model/model.h"
#include "model/uv_parameterizer.h"
#include "pattern/uv_generators.h"

using namespace plm;

namespace {

std::unique_ptr<Model> lifted_grid(std::size_t n) {
    PolygonMesh mesh;
    const double side = double(n - 1);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i) {
            const double x = double(i), y = double(j);
            mesh.positions.push_back({x, y, 0.15 * side * std::sin(pi * x / side) * std::sin(pi * y / side)});
        }
    const auto id = [n](std::size_t i, std::size_t j) { return j * n + i; };
    for (std::size_t j = 0; j + 1 < n; ++j)
        for (std::size_t i = 0; i + 1 < n; ++i) {
            mesh.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            mesh.faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    auto m = std::make_unique<Model>();
    ScopedMessageSink quiet;
    build_polygon_mesh(*m, mesh);
    return m;
}

// One model per size, built once.
Model& grid(std::size_t n) {
    static std::unique_ptr<Model> grids[2];
    std::unique_ptr<Model>& m = grids[n > 200 ? 1 : 0];
    if (!m) m = lifted_grid(n);
    return *m;
}

void BM_Parameterize(benchmark::State& state) {
    Model& m = grid(static_cast<std::size_t>(state.range(0)));
    ScopedMessageSink quiet;
    for (auto _ : state) {
        m.uv.set_mode(boundary_original, 0.5);
        if (!m.uv.parameterize() || !m.uv.write_uv()) state.SkipWithError("not flattened");
    }
    state.counters["vertices"] = double(m.vertlist.size());
    state.counters["factor_entries_per_vertex"] =
        double(m.uv.extension->factors.factor_entries()) / double(m.vertlist.size());
}
BENCHMARK(BM_Parameterize)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_OptimizeUv(benchmark::State& state) {
    Model& m = grid(static_cast<std::size_t>(state.range(0)));
    ScopedMessageSink quiet;
    m.uv.set_mode(boundary_original, 0.5);
    m.uv.parameterize();
    m.uv.write_uv();
    for (auto _ : state)
        if (!m.uv.optimize()) state.SkipWithError("not optimised");
    // Five search iterations per run: the wall time of one (the energy's
    // sums run on the team).
    state.counters["per_iteration"] = benchmark::Counter(5.0 * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["vertices"] = double(m.vertlist.size());
}
BENCHMARK(BM_OptimizeUv)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// The source of the generators: the 10k grid flattened, as after an earlier
// command (its operator current).
Model& flattened_source() {
    Model& m = grid(100);
    ScopedMessageSink quiet;
    m.uv.set_mode(boundary_original, 0.5);
    m.uv.parameterize();
    m.uv.write_uv();
    update_all(m);
    update_bounding_boxes(m);
    return m;
}

const auto pattern_kinds = [](benchmark::internal::Benchmark* b) {
    b->ArgName("kind");
    for (UvPatternKind k : {UvPatternKind::resch, UvPatternKind::waterbomb, UvPatternKind::voss, UvPatternKind::miura})
        b->Arg(int(k));
};

// The generator alone: the lattice laid over the source's map and built into
// a receiver (a copy of the source, made outside the timing).
void BM_GeneratePattern(benchmark::State& state) {
    const auto kind = static_cast<UvPatternKind>(state.range(0));
    Model& source = flattened_source();
    ScopedMessageSink quiet;
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto receiver = std::make_unique<Model>(source);
        state.ResumeTiming();
        UvPattern pattern;
        if (!lay_uv_pattern(kind, source, 128, 1.41, pattern) || !build_uv_pattern(*receiver, pattern))
            state.SkipWithError("refused");
        made = receiver->vertlist.size();
        state.PauseTiming();
        receiver.reset();
        state.ResumeTiming();
    }
    state.counters["pattern_vertices"] = double(made);
}
BENCHMARK(BM_GeneratePattern)->Apply(pattern_kinds)->Unit(benchmark::kMillisecond)->MinTime(2);

// The whole command: the source's map, the snapshot, the pattern, the
// conditions switched on and their rows built.
void BM_GeneratorCommand(benchmark::State& state) {
    const auto kind = static_cast<UvPatternKind>(state.range(0));
    Workspace ws;
    ws.polyhedra.emplace_back(flattened_source());
    ws.poly_current = ws.polyhedra.begin();
    ScopedMessageSink quiet;
    ws.poly_current->uv.parameterize();
    std::size_t made = 0;
    for (auto _ : state) {
        if (!apply_generate(ws, kind, {128, 141}).done) state.SkipWithError("refused");
        state.PauseTiming();
        made = ws.poly_current->vertlist.size();
        ws.undo_and_discard();
        state.ResumeTiming();
    }
    state.counters["pattern_vertices"] = double(made);
}
BENCHMARK(BM_GeneratorCommand)->Apply(pattern_kinds)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
