// The canvas tools that act on a pick: Select, Assign MV, the vertex flags,
// Rigidize, Unweld, Flip, Stitch, the edge groups, Tessellate and Orient.
// Each picks on the current model, pushes the undo snapshot through the host
// when it will edit, and calls the model edit (model/tool_edits.h) on the
// copy that the snapshot made current.
#pragma once

#include "view/camera_gestures.h"
#include "view/picking.h"

namespace plm {

class pliGLCanvas;

// The current tool's action for one mouse event (the drag tools are in
// view/drag_tools.h).
void apply_tool(pliGLCanvas& canvas, const MouseInput& in);

// Pushes the undo snapshot for an edit whose pick may have changed the
// selection: the model left behind gets back the selection of `before`, the
// copy keeps the pick's. Returns the new current model.
Model* push_edit_snapshot(pliGLCanvas& canvas, SelectionBefore& before);

// The individual tools, for one mouse event each.
void tool_select(pliGLCanvas& canvas, const MouseInput& in);
void tool_assign_mv(pliGLCanvas& canvas, const MouseInput& in);
void tool_vertex_flag(pliGLCanvas& canvas, const MouseInput& in);
void tool_rigidize(pliGLCanvas& canvas, const MouseInput& in);
void tool_unweld(pliGLCanvas& canvas, const MouseInput& in);
void tool_flip(pliGLCanvas& canvas, const MouseInput& in);
void tool_stitch(pliGLCanvas& canvas, const MouseInput& in);
void tool_edge_group(pliGLCanvas& canvas, const MouseInput& in);
void tool_tessellate(pliGLCanvas& canvas, const MouseInput& in);
void tool_orient(pliGLCanvas& canvas, const MouseInput& in);

}  // namespace plm
