// Reading OBJ files into a model.
//
// "v", "vt", "vn" and "f" lines make the mesh; the comment records written by
// obj_writer.h bring back crease types, target fold angles, forces and edge
// groups ("#e" fold angles, "#s" stitches and texture coordinates are not
// read). A line ending in a backslash continues on the next line. Other
// programs' files load as plain meshes: every edge unassigned, or flat inside
// a polygon once it is triangulated. Their "v" lines may carry a weight or a
// colour after the position and "vt" lines one value only; a face with holes
// joined by bridges is built with its holes. Faces wound against their
// neighbours cannot share a side: the sheet is cut there, and the notes say
// along how many sides.
//
// The mesh is built apart and moved into the target only when the load
// succeeds, so a refused file leaves the target as it was. Every message also
// goes to the console.
#pragma once

#include <string>
#include <string_view>

#include "files/load_result.h"
#include "model/model.h"

namespace plm {

// Reads the file at path into m (meant for an empty model). With `weld`,
// "v" lines whose coordinates plus one agree to `digits` decimals (clamped to
// 1..23) are one vertex.
LoadResult load_obj(Model& m, const std::string& path, bool weld = false, int digits = 7);

// The same from the file's text.
LoadResult load_obj_text(Model& m, std::string_view text, bool weld = false, int digits = 7);

// Whether two "v" lines of the file agree to 5 decimals, the question behind
// offering to weld. False also for a file that cannot be opened or has a "v"
// line that cannot be read (the console says which).
bool obj_has_coincident_vertices(const std::string& path);
bool obj_text_has_coincident_vertices(std::string_view text);

}  // namespace plm
