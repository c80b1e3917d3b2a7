// Collects the console text while it lives, instead of printing it.
#pragma once

#include <string>

#include "core/messages.h"

namespace plm::test {

class MessageCapture {
public:
    MessageCapture() : previous_(set_message_sink([this](const std::string& t) { text_ += t; })) {}
    ~MessageCapture() { set_message_sink(previous_); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
    MessageSink previous_;
};

}  // namespace plm::test
