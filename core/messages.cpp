/*
 * Formats console text and hands it to one process-wide sink, or to standard output when none is
 * set. The mutex guards the sink slot only, so calls from several threads can run a sink at the
 * same time.
 */
#include "core/messages.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace plm {

namespace {

std::mutex& sink_mutex() {
    static std::mutex m;
    return m;
}

MessageSink& sink_slot() {
    static MessageSink s;
    return s;
}

}  // namespace

MessageSink set_message_sink(MessageSink sink) {
    std::lock_guard<std::mutex> lock(sink_mutex());
    MessageSink old = std::move(sink_slot());
    sink_slot() = std::move(sink);
    return old;
}

void message_text(const std::string& text) {
    MessageSink sink;
    {
        std::lock_guard<std::mutex> lock(sink_mutex());
        // Calling a copy outside the lock lets the sink send messages or replace itself.
        sink = sink_slot();
    }
    if (sink) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void message(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (n < 0) {
        text = format;  // a broken format is shown as written, never dropped
    } else if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        // n leaves out the terminating null: 511 characters still fit the small buffer, while 512
        // need a second pass into 513 bytes.
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        text.assign(big.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
    message_text(text);
}

}  // namespace plm
