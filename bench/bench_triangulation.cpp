// Triangulation of one large polygon facet: the cuts alone, and a whole FOLD
// load of a file with that one face. Outlines of
// 1,000 to 100,000 corners: convex, crossing itself, corners in random order,
// convex with alternating heights, and a spiky star. The target: a load of
// 100,000 corners within 2 s, whatever the shape.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/messages.h"
#include "files/fold_reader.h"
#include "model/model.h"
#include "model/polygon_triangulation.h"

using namespace plm;

namespace {

using vec = vector3dT<double>;

enum Shape { convex, self_crossing, random_order, alternating_heights, spiky_star };

const char* const shape_names[] = {"convex", "self-crossing", "random order", "alternating heights", "spiky star"};

std::vector<vec> outline(Shape shape, int n) {
    std::vector<vec> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n;
        switch (shape) {
            case self_crossing: {
                // Twice round, slowly widening: the closing side crosses the first turn.
                const double r = 1 + 0.3 * i / n;
                p.push_back({r * std::cos(2 * a), r * std::sin(2 * a), 0});
                break;
            }
            case alternating_heights: p.push_back({std::cos(a), std::sin(a), i % 2 ? 0.05 : -0.05}); break;
            case spiky_star: {
                const double r = i % 2 ? 0.2 : 1;
                p.push_back({r * std::cos(a), r * std::sin(a), 0});
                break;
            }
            default: p.push_back({std::cos(a), std::sin(a), 0}); break;
        }
    }
    if (shape == random_order) std::shuffle(p.begin(), p.end(), std::mt19937(1));
    return p;
}

std::string fold_text(const std::vector<vec>& corners) {
    std::string t = "{\"file_spec\":1.1,\"vertices_coords\":[";
    char buf[96];
    for (size_t i = 0; i < corners.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s[%.17g,%.17g,%.17g]", i ? "," : "", corners[i].x, corners[i].y,
                      corners[i].z);
        t += buf;
    }
    t += "],\"faces_vertices\":[[";
    for (size_t i = 0; i < corners.size(); ++i) {
        if (i) t += ',';
        t += std::to_string(i);
    }
    return t + "]]}";
}

void describe(benchmark::State& state) {
    state.SetLabel(shape_names[state.range(0)]);
    state.counters["corners"] = static_cast<double>(state.range(1));
}

void BM_TriangulatePolygon(benchmark::State& state) {
    PolygonLoop loop;
    loop.corners = outline(static_cast<Shape>(state.range(0)), static_cast<int>(state.range(1)));
    loop.normal = {0, 0, 1};
    for (auto _ : state) benchmark::DoNotOptimize(triangulate_polygon(loop));
    describe(state);
}

// The whole load: reading, repair, triangulation, the flips of folded flat
// diagonals and the derived data.
void BM_LoadFoldFace(benchmark::State& state) {
    const std::string text = fold_text(outline(static_cast<Shape>(state.range(0)), static_cast<int>(state.range(1))));
    const MessageSink previous = set_message_sink([](const std::string&) {});
    for (auto _ : state) {
        Model m;
        if (!load_fold_text(m, text)) {
            state.SkipWithError("load refused");
            break;
        }
        benchmark::DoNotOptimize(m.facelist.size());
    }
    set_message_sink(previous);
    describe(state);
}

void shapes_and_sizes(benchmark::internal::Benchmark* b) {
    for (int shape = convex; shape <= spiky_star; ++shape)
        for (int n : {1000, 10000, 30000, 100000}) b->Args({shape, n});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_TriangulatePolygon)->Apply(shapes_and_sizes);
BENCHMARK(BM_LoadFoldFace)->Apply(shapes_and_sizes);
