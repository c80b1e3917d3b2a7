#include "model/build_memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "model/elements.h"

namespace plm {

namespace {

// A list node's links and the allocator's own share of each block.
constexpr size_t node = 2 * sizeof(void*) + 16;
// The outgoing list of a vertex: room for a few half-edges.
constexpr size_t outgoing = 8 * sizeof(void*) + 16;

// A field of /proc/<self>/status or /proc/meminfo in kB, as bytes; 0 when absent.
size_t field_bytes(const char* file, const char* name) {
    std::ifstream in(file);
    std::string key;
    size_t kb = 0;
    while (in >> key) {
        if (key == name) {
            in >> kb;
            return kb * 1024;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// What is left under a limit of the process, given what it uses of it.
size_t left_under(int resource, size_t used) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    const size_t cap = static_cast<size_t>(limit.rlim_cur);
    return cap > used ? cap - used : 0;
}

double gigabytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024 * 1024); }

}  // namespace

size_t model_memory_needed(size_t vertices, size_t facets, size_t corners) {
    // A facet of k corners becomes k - 2 triangles, each of three sides.
    const size_t triangles = corners > 2 * facets ? corners - 2 * facets : 0;
    const long double bytes = static_cast<long double>(vertices) * (sizeof(Vert) + node + outgoing) +
                              static_cast<long double>(triangles) * 3 * (sizeof(Edge) + node) +
                              static_cast<long double>(triangles) * (sizeof(Face) + node);
    return bytes >= static_cast<long double>(SIZE_MAX) ? SIZE_MAX : static_cast<size_t>(bytes);
}

size_t memory_available() {
    size_t free = field_bytes("/proc/meminfo", "MemAvailable:");
    if (free == 0) free = SIZE_MAX;  // no such file: nothing to go by
    free = std::min(free, left_under(RLIMIT_AS, field_bytes("/proc/self/status", "VmSize:")));
    free = std::min(free, left_under(RLIMIT_DATA, field_bytes("/proc/self/status", "VmData:")));
    return free;
}

std::string model_memory_refusal(size_t vertices, size_t facets, size_t corners, size_t available) {
    const size_t needed = model_memory_needed(vertices, facets, corners);
    if (needed <= available) return {};
    char text[256];
    std::snprintf(text, sizeof text,
                  "The model is too large for the memory there is: %zu vertices and %zu faces of %zu corners "
                  "would need at least %.1f GB, and %.1f GB is free.",
                  vertices, facets, corners, gigabytes(needed), gigabytes(available));
    return text;
}

}  // namespace plm
