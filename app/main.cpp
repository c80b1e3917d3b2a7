// The program's entry point.
#include <cstdlib>

#include "app/kestrane_app.h"
#include "core/startup_environment.h"

// The application factory and the library's build check; main below.
wxIMPLEMENT_APP_NO_MAIN(plm::KestraneApp);

int main(int argc, char** argv) {
    // A passive OpenMP wait policy and huge pages for the heap, read only at
    // process start: the program may start once more here.
    plm::use_startup_environment(argv);
    // Tab is read through X11's key map; under Wayland the program runs on XWayland.
    setenv("GDK_BACKEND", "x11,*", 0);
    return wxEntry(argc, argv);
}
