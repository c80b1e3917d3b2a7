// Small GL helpers shared by the diagrams: colours and points, one projection
// pass of a diagram, and one level of the two-level pick names.
#pragma once

#include <GL/gl.h>

#include "linalg/vector2d.h"
#include "linalg/vector3d.h"
#include "view/gl_canvas.h"
#include "view/shading.h"
#include "view/view_switches.h"

namespace plm::gl {

inline void color(const Rgb& c) { glColor3d(c.r, c.g, c.b); }
inline void vertex(const vector3dT<double>& p) { glVertex3d(p.x, p.y, p.z); }
inline void vertex(const vector2dT& p) { glVertex3d(p.x, p.y, 0); }
inline void load_id(int id) { glLoadName(static_cast<GLuint>(id)); }

inline bool in_selection_mode() {
    GLint m = 0;
    glGetIntegerv(GL_RENDER_MODE, &m);
    return m == GL_SELECT;
}

// Whether the pass draws element by element under pick names (selection
// mode, or the canvas's reference drawing) rather than from batched arrays.
inline bool draws_immediately(const pliGLCanvas& canvas) {
    return canvas.immediate_drawing || in_selection_mode();
}

// Pushes the caller's projection, moves it toward the viewer by z_shift,
// sets up the camera, draws, and restores the projection.
template <class Draw>
void view_pass(pliGLCanvas& canvas, double z_shift, const Mat4* matrix, Draw&& draw) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    if (z_shift != 0) glTranslated(0, 0, z_shift);
    canvas.setup_view(matrix);
    draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// One level of the name stack under `kind`, its entries named by element ids.
template <class Draw>
void named_level(PickKind kind, Draw&& draw) {
    glLoadName(static_cast<GLuint>(kind));
    glPushName(pick_placeholder);
    draw();
    glPopName();
}

}  // namespace plm::gl
