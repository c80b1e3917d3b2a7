// Load time and memory of FOLD files: the largest shared fixture and
// generated sheets of growing size, to show that reading and repair scale
// near-linearly. The time is the load's alone: freeing the model afterwards
// is shown apart ("free_ms", the last run's). Besides the time, each row shows the heap the loaded model
// holds ("bytes_per_vertex") and the most heap the load had in use at once,
// file text included ("peak_bytes_per_vertex"), both per vertex of the model.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

#include "core/messages.h"
#include "files/fold_reader.h"
#include "model/model.h"

using namespace plm;

namespace {

// Heap bytes in use and the most in use at once since the last reset,
// counted by this program's operator new and delete below.
std::atomic<int64_t> heap_in_use{0};
std::atomic<int64_t> heap_peak{0};

void count_allocation(void* p) {
    if (!p) return;
    const int64_t now = heap_in_use += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = heap_peak.load(std::memory_order_relaxed);
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
}

void count_release(void* p) {
    if (p) heap_in_use -= static_cast<int64_t>(malloc_usable_size(p));
}

void load_file(benchmark::State& state, const std::string& path) {
    size_t vertices = 0;
    double held = 0, peak = 0;
    double freeing = 0;
    for (auto _ : state) {
        const int64_t before = heap_in_use.load();
        heap_peak = before;
        auto m = std::make_unique<plm::Model>();
        LoadResult loaded;
        {
            ScopedMessageSink quiet;  // progress lines would break up the table
            loaded = load_fold(*m, path);
        }
        if (!loaded.ok) {
            state.SkipWithError(("could not load " + path + ": " + loaded.reason).c_str());
            return;
        }
        vertices = m->vertlist.size();
        held = static_cast<double>(heap_in_use.load() - before);
        peak = static_cast<double>(heap_peak.load() - before);
        benchmark::DoNotOptimize(m->facelist.size());
        // Giving the model up is not part of the load (opening a file adds a
        // model); its time is shown apart.
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        m.reset();
        freeing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["free_ms"] = freeing;
    state.counters["vertices"] = static_cast<double>(vertices);
    if (vertices > 0) {
        state.counters["bytes_per_vertex"] = held / static_cast<double>(vertices);
        state.counters["peak_bytes_per_vertex"] = peak / static_cast<double>(vertices);
    }
    state.SetComplexityN(static_cast<int64_t>(vertices));
}

void BM_LoadBoxPleat(benchmark::State& state) {
    load_file(state, std::string(PLM_FIXTURES_DIR) + "/fold/BoxPleatInOutWave.fold");
}
BENCHMARK(BM_LoadBoxPleat)->Unit(benchmark::kMillisecond);

// A flat n by n grid of vertices, cells split into triangles by "F"
// diagonals, alternating mountain and valley pleats, borders "B".
std::string sheet_text(int n) {
    std::string t = "{\"file_spec\":1.1,\"frame_unit\":\"mm\",\"vertices_coords\":[";
    auto id = [n](int i, int j) { return std::to_string(j * n + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            t += (i || j ? ",[" : "[") + std::to_string(i) + "," + std::to_string(j) + ",0]";
    t += "],\"faces_vertices\":[";
    bool first = true;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const std::string a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            t += (first ? "[" : ",[") + a + "," + b + "," + c + "],[" + a + "," + c + "," + d + "]";
            first = false;
        }
    std::string ends, assignment;
    auto add = [&](const std::string& a, const std::string& b, const char* kind) {
        ends += (ends.empty() ? "[" : ",[") + a + "," + b + "]";
        assignment += (assignment.empty() ? "\"" : ",\"") + std::string(kind) + "\"";
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (i + 1 < n) add(id(i, j), id(i + 1, j), j == 0 || j == n - 1 ? "B" : (j % 2 ? "M" : "V"));
            if (j + 1 < n) add(id(i, j), id(i, j + 1), i == 0 || i == n - 1 ? "B" : "F");
            if (i + 1 < n && j + 1 < n) add(id(i, j), id(i + 1, j + 1), "F");
        }
    t += "],\"edges_vertices\":[" + ends + "],\"edges_assignment\":[" + assignment + "]}";
    return t;
}

void BM_LoadSheet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("plm_bench_sheet_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".fold"))
                                 .string();
    {
        std::ofstream out(path, std::ios::binary);
        out << sheet_text(n);
    }
    load_file(state, path);
    std::filesystem::remove(path);
}
// 2.5k to 100k vertices.
BENCHMARK(BM_LoadSheet)->Arg(50)->Arg(100)->Arg(200)->Arg(317)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
// Every allocation of the program goes through these, so that the load's
// memory can be told apart from the rest.
void* operator new(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    count_allocation(p);
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, std::align_val_t a) {
    void* p = std::aligned_alloc(static_cast<size_t>(a), (n + static_cast<size_t>(a) - 1) / static_cast<size_t>(a) *
                                                               static_cast<size_t>(a));
    if (!p) throw std::bad_alloc();
    count_allocation(p);
    return p;
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
// The compiler sees free() under operator delete and takes it for a
// mismatch; here it is the pair of the malloc() above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    count_release(p);
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
