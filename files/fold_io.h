// FOLD files (JSON): reading and writing.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "model/model.h"

namespace plm {

// Writes the model as FOLD text; write_tri false merges facets across flat
// edges and leaves those edges out. False when the file cannot be written.
bool save_fold(Model& m, const std::string& path, bool write_tri);

// Reads a FOLD file. On failure this model is left as it was; on success
// the loaded mesh is moved into it (meant for an empty model).
bool load_fold(Model& m, const std::string& path);

// The same from the file's bytes (a leading UTF-8 or UTF-16 BOM allowed).
bool load_fold_text(Model& m, const std::string& bytes);

// Stages of the reader on a parsed document. read_fold_unit reads the unit
// and runs the body; read_fold_body builds the mesh and applies the edge data
// (keeping the current unit). Both leave the model as it was when they fail.
bool read_fold_unit(Model& m, const nlohmann::json& root);
bool read_fold_body(Model& m, const nlohmann::json& root);

}  // namespace plm
