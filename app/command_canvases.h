// The camera operations the menu commands ask of the canvases. The main frame
// forwards them to its canvas windows; the headless tests count them.
#pragma once

namespace plm {

class CommandCanvases {
public:
    enum class Canvas { folded, pattern, flat, force };

    virtual ~CommandCanvases() = default;

    // Moves the canvas's look-at point toward the centre of its diagram by `blend`.
    virtual void center_view(Canvas canvas, double blend) = 0;
    // A copy of the canvas's current camera record becomes current.
    virtual void push_view(Canvas canvas) = 0;
    // The projection of the canvas's current camera record.
    virtual void set_projection(Canvas canvas, bool perspective, bool orthographic) = 0;
};

}  // namespace plm
