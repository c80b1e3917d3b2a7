// The dialogs and prompts of the discretisation commands
// (app/discretize_commands.h): "Discretize Angle" with its division slider,
// "kD-lattice" with the grid count and the lattice choice, the text prompts
// and the boxes that say why a prompt comes again.
#pragma once

#include "app/discretize_commands.h"

class wxWindow;

namespace plm {

class WxDiscretizeQuestions : public DiscretizeQuestions {
public:
    explicit WxDiscretizeQuestions(wxWindow* parent) : parent_(parent) {}

    std::optional<int> angle_division() override;
    std::optional<LatticeChoice> lattice() override;
    std::string prompt(const std::string& message, const std::string& caption,
                       const std::string& default_text) override;
    void explain(const std::string& caption, const std::string& text) override;

private:
    wxWindow* parent_;
};

}  // namespace plm
