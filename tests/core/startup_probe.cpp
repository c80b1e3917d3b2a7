// Starts as the program does, then prints the variables its process started
// with (the environment the last exec gave it) and those it has now.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/startup_environment.h"

namespace {

const char* const names[] = {"OMP_WAIT_POLICY", "GLIBC_TUNABLES", "PLM_GIVEN_TUNABLES"};

std::string started_with(const std::string& name) {
    std::ifstream in("/proc/self/environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        const std::string entry = all.substr(start, end - start);
        if (entry.compare(0, name.size() + 1, name + "=") == 0) return entry.substr(name.size() + 1);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "(unset)";
}

}  // namespace

int main(int, char** argv) {
    plm::use_startup_environment(argv);
    for (const char* name : names) {
        const char* now = std::getenv(name);
        std::printf("started %s=%s\nnow %s=%s\n", name, started_with(name).c_str(), name, now ? now : "(unset)");
    }
    return 0;
}
