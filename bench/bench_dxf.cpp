// DXF import on large drawings: splitting a grid of k by k crossing lines
// (k^2 crossings, 2k(k + 1) pieces), arranging the pieces, and the whole
// drawing into a model; arranging a sheet whose one region touches itself
// around k by k holes joined by slits.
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

// A sheet with k rows of k square holes, each joined by a slit to the one
// on its left, the first to the sheet's side: the region around them passes
// both ends of every slit twice and is cut into simple polygons.
std::vector<DxfSegment> joined_holes(int k) {
    std::vector<DxfSegment> s;
    const double side = 3.0 * k;
    s.push_back({0, 0, side, 0, 'B'});
    s.push_back({side, 0, side, side, 'B'});
    s.push_back({side, side, 0, side, 'B'});
    s.push_back({0, side, 0, 0, 'B'});
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) {
            const double x = 3.0 * c + 1, y = 3.0 * r + 1;
            s.push_back({x, y, x + 1, y, 'M'});
            s.push_back({x + 1, y, x + 1, y + 1, 'M'});
            s.push_back({x + 1, y + 1, x, y + 1, 'M'});
            s.push_back({x, y + 1, x, y, 'M'});
            s.push_back({c ? x - 2 : 0, y + 0.5, x, y + 0.5, 'V'});
        }
    return s;
}

void BM_ArrangeJoinedHoles(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    std::vector<DxfSegment> pieces = joined_holes(k);
    split_at_crossings(pieces, 3.0 * k);
    size_t facets = 0, uncut = 0;
    for (auto _ : state) {
        const PlanarArrangement a = arrange_segments(pieces);
        facets = a.facets.size();
        uncut = a.uncut_regions;
    }
    state.counters["facets"] = static_cast<double>(facets);
    if (uncut) state.SkipWithError("a region was left uncut");
}
BENCHMARK(BM_ArrangeJoinedHoles)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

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
