// DXF import on large drawings: splitting a grid of k by k crossing lines
// (k^2 crossings, 2k(k + 1) pieces), arranging the pieces, and the whole
// drawing into a model.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "files/crossing_split.h"
#include "files/dxf_import.h"
#include "files/planar_arrangement.h"
#include "model/model.h"

using namespace plm;

namespace {

// k horizontal and k vertical lines, each running past the outermost others.
std::vector<DxfSegment> line_grid(int k) {
    std::vector<DxfSegment> s;
    for (int i = 0; i < k; ++i) {
        s.push_back({-1, double(i), double(k), double(i), i % 2 ? 'M' : 'V'});
        s.push_back({double(i), -1, double(i), double(k), i % 2 ? 'V' : 'M'});
    }
    return s;
}

void BM_SplitGrid(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::vector<DxfSegment> grid = line_grid(k);
    size_t pieces = 0;
    for (auto _ : state) {
        std::vector<DxfSegment> s = grid;
        benchmark::DoNotOptimize(split_at_crossings(s, k + 1));
        pieces = s.size();
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["crossings"] = static_cast<double>(k) * k;
}
BENCHMARK(BM_SplitGrid)->Arg(20)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ArrangeGrid(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    std::vector<DxfSegment> pieces = line_grid(k);
    split_at_crossings(pieces, k + 1);
    size_t facets = 0;
    for (auto _ : state) {
        const PlanarArrangement a = arrange_segments(pieces);
        facets = a.facets.size();
    }
    state.counters["facets"] = static_cast<double>(facets);
}
BENCHMARK(BM_ArrangeGrid)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// Split, arrangement, repair and triangulation of the whole drawing.
void BM_GridIntoModel(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    size_t facets = 0;
    for (auto _ : state) {
        ScopedMessageSink quiet;  // progress lines would break up the table
        DxfReader reader;
        reader.segments = line_grid(k);
        reader.size = k + 1;
        reader.chop();
        Model m;
        if (!generate_manifold(m, reader)) {
            state.SkipWithError("the grid was refused");
            return;
        }
        facets = m.facelist.size();
    }
    state.counters["facets"] = static_cast<double>(facets);
}
BENCHMARK(BM_GridIntoModel)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
