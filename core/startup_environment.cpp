#include "core/startup_environment.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace plm {

namespace {

constexpr const char* huge_page_heap = "glibc.malloc.hugetlb=1";

// Holds the tunables as they were given across the restart: "=" and the
// value, or empty when there were none.
constexpr const char* given_tunables_key = "PLM_GIVEN_TUNABLES";

// Whether the name=value pairs, joined by ':', set `name` ("...=").
bool names(const std::string& tunables, const std::string& name) {
    for (size_t start = 0; start < tunables.size();) {
        if (tunables.compare(start, name.size(), name) == 0) return true;
        const size_t colon = tunables.find(':', start);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

bool names_heap_pages(const std::string& tunables) { return names(tunables, "glibc.malloc.hugetlb="); }

// Freed heap memory is kept for the next solve step rather than given back
// to the system: a step allocates and frees large work arrays, and each page
// the heap gives back and takes again is faulted in and cleared anew (a huge
// page at a time). Unless the user's tunables say otherwise.
void keep_freed_heap() {
    const char* found = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = found ? found : "";
    if (!names(tunables, "glibc.malloc.trim_threshold=")) mallopt(M_TRIM_THRESHOLD, 512 << 20);
    if (!names(tunables, "glibc.malloc.mmap_threshold=")) mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // One heap for every thread: a worker's own heap would take fresh small
    // pages for its work arrays (the huge pages are asked for on the main
    // heap alone), and on a busy machine a fault costs microseconds. With
    // one heap, what any thread freed serves the next, on huge pages.
    if (!names(tunables, "glibc.malloc.arena_max=")) mallopt(M_ARENA_MAX, 1);
}

}  // namespace

StartupChange startup_change(const char* omp_wait_policy, const char* glibc_tunables, const char* ld_preload) {
    StartupChange change;
    if (ld_preload && *ld_preload) return change;
    if (!omp_wait_policy) change.omp_wait_policy = "passive";
    const std::string given = glibc_tunables ? glibc_tunables : "";
    if (!names_heap_pages(given)) change.glibc_tunables = given.empty() ? huge_page_heap : given + ":" + huge_page_heap;
    return change;
}

void use_startup_environment(char** argv) {
    if (const char* given = std::getenv(given_tunables_key)) {
        // The restarted process: the C library has read its tunables.
        if (*given == '=')
            setenv("GLIBC_TUNABLES", given + 1, 1);
        else
            unsetenv("GLIBC_TUNABLES");
        unsetenv(given_tunables_key);
        keep_freed_heap();
        return;
    }
    const char* found = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> tunables = found ? std::optional<std::string>(found) : std::nullopt;
    const StartupChange change =
        startup_change(std::getenv("OMP_WAIT_POLICY"), found, std::getenv("LD_PRELOAD"));
    if (!change.restart()) {
        keep_freed_heap();
        return;
    }
    if (change.omp_wait_policy) setenv("OMP_WAIT_POLICY", change.omp_wait_policy->c_str(), 1);
    if (change.glibc_tunables) {
        setenv(given_tunables_key, tunables ? ("=" + *tunables).c_str() : "", 1);
        setenv("GLIBC_TUNABLES", change.glibc_tunables->c_str(), 1);
    }
    execv("/proc/self/exe", argv);
    // Could not restart: run with what the process has, and leave the
    // tunables as they were given for the programs it starts.
    if (change.glibc_tunables) {
        if (tunables)
            setenv("GLIBC_TUNABLES", tunables->c_str(), 1);
        else
            unsetenv("GLIBC_TUNABLES");
        unsetenv(given_tunables_key);
    }
    keep_freed_heap();
}

}  // namespace plm
