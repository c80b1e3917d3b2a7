/*
 * Reports failed assertions through one process-wide handler slot guarded by a mutex, falling back
 * to a console message when the slot is empty.
 */
#include "core/assert.h"

#include <mutex>

#include "core/messages.h"

namespace plm {

namespace {
std::mutex& handler_mutex() {
    static std::mutex m;
    return m;
}
AssertHandler& handler_slot() {
    static AssertHandler h;
    return h;
}
}  // namespace

std::string source_name(const char* file) {
    std::string s = file ? file : "";
    const auto slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s.erase(0, slash + 1);
    const auto dot = s.find_last_of('.');
    // Only the last extension goes: "a.b.h" gives "a.b", and a leading dot is kept, so ".h" stays
    // ".h".
    if (dot != std::string::npos && dot > 0) s.erase(dot);
    return s;
}

AssertHandler set_assert_handler(AssertHandler handler) {
    std::lock_guard<std::mutex> lock(handler_mutex());
    AssertHandler old = std::move(handler_slot());
    handler_slot() = std::move(handler);
    return old;
}

void assert_failed(const char* expr, const char* file, int line) {
    AssertFailure f{expr ? expr : "", source_name(file), line};
    AssertHandler h;
    {
        std::lock_guard<std::mutex> lock(handler_mutex());
        // The handler is copied under the lock and called after its release, so it can install
        // another handler or fail an assertion itself without deadlocking.
        h = handler_slot();
    }
    if (h) {
        h(f);
        return;
    }
    message("Assertion failed: %s, file %s, line %d\n", f.expr.c_str(), f.source.c_str(), f.line);
}

}  // namespace plm
