// The command line's one optional parameter, the input file.
#pragma once

#include <string>
#include <vector>

namespace plm {

// Full path of the first positional parameter, or "" when there is none:
// environment variables ($NAME, ${NAME}) and a leading "~" expanded, made
// absolute against `cwd`, "." and ".." resolved by name (links are not
// followed). Later parameters are ignored.
std::string input_file_from_params(const std::vector<std::string>& params, const std::string& cwd);

}  // namespace plm
