// Reference points from text files: plain point lists (.txt, .xyz) and the
// vertices of OBJ files. Each point becomes a reference vertex at the end of
// refvertlist, its target position at the origin. The caller renumbers the
// model (assign_ids).
//
// Both return 0 when at least one point was added and -1 when none was, also
// when the file cannot be opened ("could not open file"); then the model is
// left as it was.
#pragma once

#include <string>
#include <string_view>

#include "model/model.h"

namespace plm {

// One point per line; fields separated by runs of commas, semicolons, blanks,
// double quotes and tabs, so "1 2 3", "1;2;3" and "\"1\",\"2\",\"3\"" are the
// same point. Fields 1 to 3 are x, y, z, read as far as they read as a number
// (no number, a missing field or one beyond a double is 0); further fields
// are ignored. A line without fields, or whose first character after blanks
// and tabs is "#", is skipped. Never refuses a line.
int import_points(Model& m, const std::string& path);
int import_points_text(Model& m, std::string_view text);

// The "v" lines of an OBJ file: "v x y z", further tokens ignored; each line
// is echoed after a tab, and one with fewer than three coordinates prints
// "error! vert coord should be 3D" and adds nothing. Other lines, and lines
// whose first token begins with "#", are skipped.
int import_obj_points(Model& m, const std::string& path);
int import_obj_points_text(Model& m, std::string_view text);

}  // namespace plm
