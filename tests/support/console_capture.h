// Collects the console text (plm::message) while it is alive, instead of
// letting it reach standard output.
#pragma once

#include <string>

#include "core/messages.h"

namespace plm::test {

class ConsoleCapture {
public:
    ConsoleCapture() {
        previous_ = set_message_sink([this](const std::string& t) { text_ += t; });
    }
    ~ConsoleCapture() { set_message_sink(previous_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::string& text() const { return text_; }

private:
    std::string text_;
    MessageSink previous_;
};

}  // namespace plm::test
