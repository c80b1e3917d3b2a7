// Writing a model as a FOLD file (JSON, in the text form of json_text.h).
#pragma once

#include <string>

#include "model/model.h"

namespace plm {

// The model as FOLD text. write_tri false merges facets across flat edges
// and leaves those edges out.
std::string fold_text(const Model& m, bool write_tri);

// Writes fold_text to the file at path (created or replaced); the text is
// made before the file is touched. Returns whether the file was written; when
// not, a console line says why.
bool save_fold(const Model& m, const std::string& path, bool write_tri);

}  // namespace plm
