// The environment the program wants before its libraries start.
//
// Two settings are read once, when the process starts, so the program sets
// them and starts itself again (one exec) when they are missing:
//  - OMP_WAIT_POLICY=passive: the OpenMP runtime reads it when it is loaded;
//    without it idle worker threads spin, and a large solve on a busy machine
//    runs many times slower.
//  - glibc.malloc.hugetlb=1 in GLIBC_TUNABLES: the C library then asks for
//    transparent huge pages on its heap. A large sheet is hundreds of
//    megabytes of small elements walked by pointer; on 2 MB pages a load
//    faults far fewer pages and every walk misses the TLB less (a
//    100k-vertex load and solver step run markedly faster).
// A value the user set is kept as it is (glibc.malloc.hugetlb=0 turns the
// huge pages off). The heap also keeps what is freed instead of giving it
// back at once (a high trim and mmap threshold, set when the process runs,
// unless the tunables name them): a solve step frees large arrays that the
// next one takes again. Every thread allocates from that one heap (one
// arena), so worker threads too get its huge pages and its freed memory.
// Under a preloaded tool (LD_PRELOAD: valgrind, heap profilers) there is no
// restart: the new process could run outside the tool.
// After the restart the tunables are put back as they were given, so that
// programs started from here (the manual's viewer) see the user's own.
#pragma once

#include <optional>
#include <string>

namespace plm {

// What a start with these values (nullptr: unset) changes before restarting.
struct StartupChange {
    std::optional<std::string> omp_wait_policy;  // the value to set
    std::optional<std::string> glibc_tunables;   // the whole new value
    bool restart() const { return omp_wait_policy.has_value() || glibc_tunables.has_value(); }
};

StartupChange startup_change(const char* omp_wait_policy, const char* glibc_tunables, const char* ld_preload);

// Call first thing in main. Starts the program again with the settings above
// when one is missing, and puts the given tunables back after such a
// restart. Returns when no restart is needed, or when the exec failed (the
// program then runs with what it has).
void use_startup_environment(char** argv);

}  // namespace plm
