// What the Help menu asks of the desktop: the about box and the manual. An
// interface, so that tests open no viewer and no window that outlives them.
#pragma once

#include <string>

class wxWindow;

namespace plm {

class Desktop {
public:
    virtual ~Desktop() = default;
    // The program's name, version, web address and notice.
    virtual void show_about() = 0;
    // Opens a document with the desktop's default viewer (no shell is
    // involved); false when no viewer took it.
    virtual bool open_document(const std::string& path) = 0;
    // A box with one OK button.
    virtual void show_message(const std::string& caption, const std::string& text) = 0;
};

// The real desktop through the GUI library.
class WxDesktop : public Desktop {
public:
    void show_about() override;
    bool open_document(const std::string& path) override;
    void show_message(const std::string& caption, const std::string& text) override;
};

}  // namespace plm
