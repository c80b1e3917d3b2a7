// DXF import on large drawings: splitting a grid of k by k crossing lines
// (k^2 crossings, 2k(k + 1) pieces), arranging the pieces, and the whole
// drawing into a model, up to the 2,002-line grid of 1,000,000 crossings
// read from its text; one closed polyline of n corners (round, a spiky star,
// a spiral crossing its first turn) split, and read into a model; arranging a
// sheet whose one region touches itself around k by k holes joined by slits,
// and one with k by k holes that touch nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/constants.h"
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
    const double tol = dxf_tolerance_of(grid);
    size_t pieces = 0;
    for (auto _ : state) {
        std::vector<DxfSegment> s = grid;
        benchmark::DoNotOptimize(split_at_crossings(s, tol));
        pieces = s.size();
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["crossings"] = static_cast<double>(k) * k;
}
BENCHMARK(BM_SplitGrid)->Arg(20)->Arg(100)->Arg(1001)->Unit(benchmark::kMillisecond);

void BM_ArrangeGrid(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    std::vector<DxfSegment> pieces = line_grid(k);
    const double tol = dxf_tolerance_of(pieces);
    split_at_crossings(pieces, tol);
    size_t facets = 0;
    for (auto _ : state) {
        const PlanarArrangement a = arrange_segments(pieces, tol);
        facets = a.facets.size();
    }
    state.counters["facets"] = static_cast<double>(facets);
}
BENCHMARK(BM_ArrangeGrid)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// A sheet with k rows of k square holes, each joined by a slit to the one
// on its left, the first to the sheet's side: the region around them passes
// both ends of every slit twice and is cut into simple polygons.
std::vector<DxfSegment> joined_holes(int k, bool slits) {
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
            if (slits) s.push_back({c ? x - 2 : 0, y + 0.5, x, y + 0.5, 'V'});
        }
    return s;
}

// Holes in a sheet, cut open by slits (second argument 1) or without them,
// when each is joined into the sheet's region.
void BM_ArrangeHoles(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const bool slits = state.range(1) != 0;
    std::vector<DxfSegment> pieces = joined_holes(k, slits);
    const double tol = dxf_tolerance_of(pieces);
    split_at_crossings(pieces, tol);
    size_t facets = 0, missed = 0;
    for (auto _ : state) {
        const PlanarArrangement a = arrange_segments(pieces, tol);
        facets = a.facets.size();
        missed = a.uncut_regions + (slits ? 0 : a.nested_parts);
    }
    state.counters["facets"] = static_cast<double>(facets);
    if (missed) state.SkipWithError("a hole was left unjoined or a region uncut");
}
BENCHMARK(BM_ArrangeHoles)->ArgsProduct({{5, 10, 20, 40}, {1, 0}})->Unit(benchmark::kMillisecond);

enum Outline { round, spiky_star, spiral };
const char* const outline_names[] = {"round", "spiky star", "spiral crossing its first turn"};

// A closed polyline of n corners, as an LWPOLYLINE's corners.
std::vector<std::pair<double, double>> outline(Outline shape, int n) {
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n;
        double r = 100, turn = a;
        if (shape == spiky_star) r = i % 2 ? 20 : 100;
        if (shape == spiral) {
            r = 100 + 30.0 * i / n;
            turn = 2 * a;
        }
        p.push_back({r * std::cos(turn), r * std::sin(turn)});
    }
    return p;
}

std::vector<DxfSegment> polyline_segments(Outline shape, int n) {
    const auto p = outline(shape, n);
    std::vector<DxfSegment> s;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        s.push_back({a.first, a.second, b.first, b.second, 'B'});
    }
    return s;
}

void BM_SplitPolyline(benchmark::State& state) {
    const auto shape = static_cast<Outline>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const std::vector<DxfSegment> drawing = polyline_segments(shape, n);
    const double tol = dxf_tolerance_of(drawing);
    size_t pieces = 0;
    for (auto _ : state) {
        std::vector<DxfSegment> s = drawing;
        benchmark::DoNotOptimize(split_at_crossings(s, tol));
        pieces = s.size();
    }
    state.SetLabel(outline_names[shape]);
    state.counters["corners"] = n;
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_SplitPolyline)
    ->ArgsProduct({{round, spiky_star, spiral}, {10000, 100000}})
    ->Args({round, 1000000})
    ->Unit(benchmark::kMillisecond);

// The text of a drawing: its lines, or one closed LWPOLYLINE in the border
// colour.
std::string drawing_text(const std::vector<DxfSegment>& lines) {
    std::string t = "  0\nSECTION\n  2\nENTITIES\n";
    char buf[160];
    for (const DxfSegment& l : lines) {
        std::snprintf(buf, sizeof buf, "  0\nLINE\n  8\n0\n 62\n%d\n 10\n%.17g\n 20\n%.17g\n 11\n%.17g\n 21\n%.17g\n",
                      l.letter == 'M' ? 1 : 5, l.x0, l.y0, l.x1, l.y1);
        t += buf;
    }
    return t + "  0\nENDSEC\n  0\nEOF\n";
}

std::string polyline_text(Outline shape, int n) {
    std::string t = "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n  8\n0\n 62\n3\n 90\n" + std::to_string(n) +
                    "\n 70\n1\n";
    char buf[96];
    for (const auto& [x, y] : outline(shape, n)) {
        std::snprintf(buf, sizeof buf, " 10\n%.17g\n 20\n%.17g\n", x, y);
        t += buf;
    }
    return t + "  0\nENDSEC\n  0\nEOF\n";
}

// Read, split, arranged and built into a model, from the drawing's text.
void load_text(benchmark::State& state, const std::string& text) {
    size_t facets = 0;
    for (auto _ : state) {
        ScopedMessageSink quiet;  // progress lines would break up the table
        DxfReader reader;
        reader.read_dxf_text(text);
        reader.chop();
        Model m;
        if (!generate_manifold(m, reader)) {
            state.SkipWithError("the drawing was refused");
            return;
        }
        facets = m.facelist.size();
    }
    state.counters["facets"] = static_cast<double>(facets);
    state.counters["kB"] = static_cast<double>(text.size()) / 1024;
}

// The grid of 2 k lines as a drawing: k = 1001 is the 2,002-line grid of
// 1,000,000 crossings.
void BM_GridDrawingIntoModel(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    load_text(state, drawing_text(line_grid(k)));
    state.counters["crossings"] = static_cast<double>(k) * k;
}
BENCHMARK(BM_GridDrawingIntoModel)->Arg(100)->Arg(1001)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_PolylineIntoModel(benchmark::State& state) {
    const auto shape = static_cast<Outline>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    load_text(state, polyline_text(shape, n));
    state.SetLabel(outline_names[shape]);
    state.counters["corners"] = n;
}
BENCHMARK(BM_PolylineIntoModel)
    ->ArgsProduct({{round, spiky_star}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// Split, arrangement, repair and triangulation of the whole drawing.
void BM_GridIntoModel(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    size_t facets = 0;
    for (auto _ : state) {
        ScopedMessageSink quiet;  // progress lines would break up the table
        DxfReader reader;
        reader.segments = line_grid(k);
        reader.size = k + 1;
        reader.chop();  // the tolerance taken from the segments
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
