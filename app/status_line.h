// The status line and the window title the idle loop writes after each step.
#pragma once

#include <string>

namespace plm {

class Model;

// The residual, then one entry per selected vertex, edge (each edge once,
// from its numbered primary half), facet and edge group, each after two
// blanks. Empty groups are left out.
std::string status_text(const Model& m);

// The part of a path after its last '/' or '\'.
std::string file_base_name(const std::string& path);

// Product name, file (when there is one) and solve steps per second,
// separated by " - ".
std::string frame_title(bool draw_tensegrity, const std::string& file_name, double fps);

}  // namespace plm
