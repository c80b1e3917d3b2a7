// OBJ files of Miura-ori sheets of growing size: writing, and reading back
// with crease records and groups, to show that both scale near-linearly (the
// reader finds vertices and records through vectors, never by walking lists).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/miura_sheet.h"
#include "core/messages.h"
#include "files/obj_reader.h"
#include "files/obj_writer.h"
#include "model/model.h"

using namespace plm;

namespace {

// n by n cells, with one equal-length group holding every tenth half-edge.
std::unique_ptr<Model> sheet(int n) {
    ScopedMessageSink quiet;  // progress lines would break up the table
    auto m = bench::miura(n, n, 0.5);
    if (!m) return m;
    auto& group = m->equal_length_groups.emplace_back();
    int k = 0;
    for (Edge& e : m->edgelist)
        if (k++ % 10 == 0) group.edges.push_back(&e);
    return m;
}

void BM_WriteObj(benchmark::State& state) {
    const auto m = sheet(static_cast<int>(state.range(0)));
    if (!m) return state.SkipWithError("no sheet");
    for (auto _ : state) benchmark::DoNotOptimize(obj_text(*m, true).size());
    state.counters["vertices"] = static_cast<double>(m->vertlist.size());
    state.SetComplexityN(static_cast<int64_t>(m->vertlist.size()));
}
// 2.5k to 100k vertices.
BENCHMARK(BM_WriteObj)->Arg(49)->Arg(99)->Arg(199)->Arg(316)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReadObj(benchmark::State& state) {
    std::string text;
    size_t vertices = 0;
    {
        const auto m = sheet(static_cast<int>(state.range(0)));
        if (!m) return state.SkipWithError("no sheet");
        text = obj_text(*m, true);
        vertices = m->vertlist.size();
    }
    ScopedMessageSink quiet;  // progress lines would break up the table
    for (auto _ : state) {
        Model m;
        if (!load_obj_text(m, text)) return state.SkipWithError("refused");
        benchmark::DoNotOptimize(m.facelist.size());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.SetComplexityN(static_cast<int64_t>(vertices));
}
BENCHMARK(BM_ReadObj)->Arg(49)->Arg(99)->Arg(199)->Arg(316)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
