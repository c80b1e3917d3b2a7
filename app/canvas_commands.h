// The canvases' camera operations for the menu commands: the main frame's
// four diagram canvases behind the CommandCanvases interface.
#pragma once

#include "app/command_canvases.h"

namespace plm {

class pliGLCanvas;

class CanvasCommands : public CommandCanvases {
public:
    CanvasCommands(pliGLCanvas* folded, pliGLCanvas* pattern, pliGLCanvas* flat, pliGLCanvas* force)
        : folded_(folded), pattern_(pattern), flat_(flat), force_(force) {}

    void center_view(Canvas canvas, double blend) override;
    void push_view(Canvas canvas) override;
    void set_projection(Canvas canvas, bool perspective, bool orthographic) override;

private:
    pliGLCanvas* get(Canvas canvas) const;

    pliGLCanvas* folded_;
    pliGLCanvas* pattern_;
    pliGLCanvas* flat_;
    pliGLCanvas* force_;
};

}  // namespace plm
