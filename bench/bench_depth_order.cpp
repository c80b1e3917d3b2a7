// The painter's order of a 10k-vertex sheet (about 20k facets) seen
// obliquely in perspective, flat and waved, with the screen grid and with the
// plain scan; of 3000 random triangles piercing and overlapping one another
// in cycles; and the whole SVG document of the waved sheet.
#include <benchmark/benchmark.h>

#include <cmath>
#include <list>
#include <random>
#include <memory>
#include <string>

#include "core/messages.h"
#include "files/facet_depth_order.h"
#include "files/fold_reader.h"
#include "files/svg_export.h"
#include "model/mesh_builder.h"
#include "model/model.h"
#include "tests/support/plain_camera.h"

using namespace plm;

namespace {

// An n by n grid of vertices at unit spacing, z = amplitude sin(0.3 i) sin(0.3 j).
std::string sheet_text(int n, double amplitude) {
    // Vertices are written row by row with i running fastest; the facets' indices below depend on
    // that order.
    std::string t = "{\"file_spec\":1.1,\"frame_unit\":\"mm\",\"vertices_coords\":[";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            t += (i || j ? ",[" : "[") + std::to_string(i) + "," + std::to_string(j) + "," +
                 std::to_string(amplitude * std::sin(0.3 * i) * std::sin(0.3 * j)) + "]";
    t += "],\"faces_vertices\":[";
    // Position of vertex (i, j) in the list above: with n = 100, (2, 1) is entry 102.
    auto id = [n](int i, int j) { return std::to_string(j * n + i); };
    bool first = true;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // The corners go round the cell, and both triangles keep that sense: the shared
            // diagonal runs c to a in the first and a to c in the second. For n = 100 this gives 2
            // * 99 * 99 = 19602 triangles.
            const std::string a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            t += (first ? "[" : ",[") + a + "," + b + "," + c + "],[" + a + "," + c + "," + d + "]";
            first = false;
        }
    return t + "]}";
}

// The model is held by pointer, so its address stays the same when a Sheet is moved.
struct Sheet {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    SvgCamera camera;
};

// Silences messages while loading, then puts the caller's sink back. The load's result is not
// looked at here; order() tests for an empty facet list instead.
Sheet make_sheet(double amplitude) {
    const MessageSink previous = set_message_sink([](const std::string&) {});
    Sheet s;
    load_fold_text(*s.model, sheet_text(100, amplitude));
    // The point {50, 50, 0} is about the middle of a grid running from 0 to 99 each way.
    const test::PlainCamera cam = test::oblique_camera(55, 25, 200, {50, 50, 0});
    s.camera.projection = cam.projection;
    s.camera.modelview = cam.modelview;
    // order() passes on just the two matrices, so the viewport matters to the SVG benchmark alone.
    s.camera.viewport = {0, 0, 1024, 1024};
    set_message_sink(previous);
    return s;
}

void order(benchmark::State& state, double amplitude, bool grid) {
    const Sheet s = make_sheet(amplitude);
    if (s.model->facelist.empty()) {
        state.SkipWithError("sheet did not load");
        return;
    }
    // Set only after the early return above, which therefore has no sink to restore.
    const MessageSink previous = set_message_sink([](const std::string&) {});
    DepthOrderOptions options;
    options.screen_grid = grid;
    int moves = 0;
    for (auto _ : state) {
        // Filled anew in each pass, so every ordering starts from the model's own facet order and
        // not from the last result. The filling is inside the measured time.
        std::list<const Face*> list;
        for (const Face& f : s.model->facelist) list.push_back(&f);
        moves = order_facets(list, s.camera.projection, s.camera.modelview, options);
        benchmark::DoNotOptimize(list.front());
    }
    set_message_sink(previous);
    state.counters["facets"] = static_cast<double>(s.model->facelist.size());
    // The count from the last pass, not a sum over the passes.
    state.counters["moves"] = moves;
}

void BM_OrderFlatSheetGrid(benchmark::State& state) { order(state, 0, true); }
void BM_OrderFlatSheetScan(benchmark::State& state) { order(state, 0, false); }
void BM_OrderWavySheetGrid(benchmark::State& state) { order(state, 3, true); }
void BM_OrderWavySheetScan(benchmark::State& state) { order(state, 3, false); }
BENCHMARK(BM_OrderFlatSheetGrid)->Unit(benchmark::kMillisecond);
// Fixed at one iteration, so the scan's figure is a single sample, while the grid's runs repeat
// until the library has enough time measured.
BENCHMARK(BM_OrderFlatSheetScan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrderWavySheetGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderWavySheetScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OrderTriangleSoup(benchmark::State& state) {
    const MessageSink previous = set_message_sink([](const std::string&) {});
    // The fixed seed makes each run draw the same triangles, given the same standard library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> where(-1, 1), size(0.05, 0.6);
    PolygonMesh soup;
    for (std::size_t k = 0; k < 3000; ++k) {
        // Centres spread half as far in z as in x and y. Braces evaluate left to right, so the
        // order of the draws is fixed.
        const vector3dT<double> c{where(rng), where(rng), 0.5 * where(rng)};
        const double s = size(rng);
        for (int j = 0; j < 3; ++j) soup.positions.push_back(c + vector3dT<double>{where(rng), where(rng), where(rng)} * s);
        // Triangles share no vertices: number k owns three positions in a row, so k = 2 takes 6, 7
        // and 8.
        soup.faces.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    Model m;
    build_polygon_mesh(m, soup);
    int moves = 0;
    for (auto _ : state) {
        std::list<const Face*> list;
        for (const Face& f : m.facelist) list.push_back(&f);
        // Identity matrices leave the coordinates as drawn, with no camera; the options are the
        // defaults.
        moves = order_facets(list, identity4(), identity4());
        benchmark::DoNotOptimize(list.front());
    }
    set_message_sink(previous);
    state.counters["facets"] = static_cast<double>(m.facelist.size());
    state.counters["moves"] = moves;
}
BENCHMARK(BM_OrderTriangleSoup)->Unit(benchmark::kMillisecond);

void BM_SvgDocumentWavySheet(benchmark::State& state) {
    // For the x of 0 to 99 that the sheet's text gives, the grey below runs from 0.5 to 0.995.
    const Sheet s = make_sheet(3);
    const MessageSink previous = set_message_sink([](const std::string&) {});
    // Greys varying over the sheet, so that every facet has a gradient.
    const SvgStyle style{[](const Edge& h, bool) { return 0.5 + 0.005 * h.vert->pos.x; }, true};
    std::size_t bytes = 0;
    // Times the building of the whole text; its size is kept for the counter.
    for (auto _ : state) bytes = svg_document(*s.model, s.camera, style).size();
    set_message_sink(previous);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SvgDocumentWavySheet)->Unit(benchmark::kMillisecond);

}  // namespace
