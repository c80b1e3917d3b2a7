#include "tests/support/wx_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Under LeakSanitizer: the GUI toolkit's and the GL driver's caches (fonts,
// type system, session bus, X connection) live until the process ends by
// design and are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n"
           "leak:swrast_dri.so\n";
}

namespace plm::test {

void fail_set_up(const std::string& why) {
    ADD_FAILURE() << why;
    std::fflush(stdout);
    std::exit(EXIT_FAILURE);
}

void fail_on_wx_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " " << msg.utf8_string() << " at "
                  << file.utf8_string() << ":" << line << " in " << func.utf8_string();
}

void use_test_display_settings() {
    setenv("GDK_BACKEND", "x11", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

}  // namespace plm::test
