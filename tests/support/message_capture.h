// Collects the console text while it lives, instead of printing it.
#pragma once

#include <string>

#include "core/messages.h"

namespace plm::test {

class MessageCapture {
public:
    MessageCapture() = default;
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
    ScopedMessageSink sink_{[this](const std::string& t) { text_ += t; }};
};

}  // namespace plm::test
