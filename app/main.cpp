// The program's entry point.
#include <unistd.h>

#include <cstdlib>

#include "app/kestrane_app.h"

// The application factory and the library's build check; main below.
wxIMPLEMENT_APP_NO_MAIN(plm::KestraneApp);

int main(int argc, char** argv) {
    // The OpenMP runtime reads its wait policy when it is loaded, before main:
    // without one, idle worker threads spin and a large solve on a busy machine
    // runs many times slower. Start once more with a passive policy, unless the
    // user chose one.
    if (std::getenv("OMP_WAIT_POLICY") == nullptr) {
        setenv("OMP_WAIT_POLICY", "passive", 1);
        execv("/proc/self/exe", argv);
        // Could not restart: run with the policy the runtime already has.
    }
    // Tab is read through X11's key map; under Wayland the program runs on XWayland.
    setenv("GDK_BACKEND", "x11,*", 0);
    return wxEntry(argc, argv);
}
