// The console: progress and diagnostic lines of every library go through here.
//
// One replaceable sink, like the assertion handler. The default sink writes
// each message to standard output exactly as formatted (no levels, no
// prefixes, no added newline) and flushes it, so a pipe sees every line at
// once. The application may route messages elsewhere (a log pane, a status
// line); tests capture them.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace plm {

using MessageSink = std::function<void(const std::string& text)>;

// Installs a sink and returns the previous one. An empty sink restores the
// default (standard output).
MessageSink set_message_sink(MessageSink sink);

// printf-style formatting; the text goes to the current sink as one piece.
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for text that is already formatted.
void message_text(const std::string& text);

// Installs a sink for as long as it lives (by default one that drops every
// line, for work whose progress lines would only get in the way), then puts
// the previous one back.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink sink = [](const std::string&) {})
        : previous_(set_message_sink(std::move(sink))) {}
    ~ScopedMessageSink() { set_message_sink(std::move(previous_)); }
    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    MessageSink previous_;
};

}  // namespace plm
