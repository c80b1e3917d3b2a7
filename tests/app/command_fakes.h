// A canvas stand-in for the command tests: records what the commands ask.
#pragma once

#include <map>
#include <utility>

#include "app/command_canvases.h"

namespace plm::test {

struct RecordingCanvases : CommandCanvases {
    std::map<Canvas, int> centered;  // center_view calls with blend 1
    std::map<Canvas, int> pushed;
    std::map<Canvas, std::pair<bool, bool>> projection;  // (perspective, orthographic)

    void center_view(Canvas c, double blend) override {
        if (blend == 1) ++centered[c];
    }
    void push_view(Canvas c) override { ++pushed[c]; }
    void set_projection(Canvas c, bool perspective, bool orthographic) override {
        projection[c] = {perspective, orthographic};
    }
    int calls() const {
        int n = 0;
        for (const auto& [c, k] : centered) n += k;
        for (const auto& [c, k] : pushed) n += k;
        return n + static_cast<int>(projection.size());
    }
};

}  // namespace plm::test
