/*
 * Routes each camera request to one of four canvas pointers chosen by the enum. PLM_ASSERT doubles
 * as the condition, so a request for a null canvas is dropped instead of dereferenced.
 */
#include "app/canvas_commands.h"

#include "core/assert.h"
#include "view/gl_canvas.h"

namespace plm {

pliGLCanvas* CanvasCommands::get(Canvas canvas) const {
    switch (canvas) {
    case Canvas::folded: return folded_;
    case Canvas::pattern: return pattern_;
    case Canvas::flat: return flat_;
    case Canvas::force: return force_;
    }
    // A value outside the four enumerators ends here and is then handled like a null canvas.
    return nullptr;
}

void CanvasCommands::center_view(Canvas canvas, double blend) {
    if (pliGLCanvas* c = get(canvas); PLM_ASSERT(c != nullptr)) c->center_view(blend);
}

void CanvasCommands::push_view(Canvas canvas) {
    if (pliGLCanvas* c = get(canvas); PLM_ASSERT(c != nullptr)) c->push_view();
}

void CanvasCommands::set_projection(Canvas canvas, bool perspective, bool orthographic) {
    pliGLCanvas* c = get(canvas);
    if (!PLM_ASSERT(c != nullptr)) return;
    c->view().perspective = perspective;
    c->view().orthographic = orthographic;
}

}  // namespace plm
