// Reading FOLD files (JSON) into a model.
//
// The mesh is built apart and moved into the target only when the load
// succeeds, so a refused file leaves the target as it was. Errors in the
// edge data after the mesh is built keep the mesh: the load succeeds with
// notes saying what was left out. Every line also goes to the console.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "files/load_result.h"
#include "model/model.h"

namespace plm {

// Reads the file at path into m (meant for an empty model).
LoadResult load_fold(Model& m, const std::string& path);

// How a FOLD text is read: a plain text scanned, its large arrays straight
// into flat lists (files/fold_scan.h), and any other parsed as one document;
// or always as one document. Both give the same result: the second is there
// to compare them.
enum class FoldTextReading { scan_when_plain, document };

// The same from the file's bytes (a leading UTF-8 or UTF-16 BOM allowed).
LoadResult load_fold_text(Model& m, const std::string& bytes,
                          FoldTextReading how = FoldTextReading::scan_when_plain);

// How many loads took the scan since the program started.
uint64_t fold_text_scans();

// Stages of the reader on a parsed document. read_fold_unit reads the unit
// and runs the body; read_fold_body builds the mesh and applies the edge data
// (keeping m's current unit).
LoadResult read_fold_unit(Model& m, const nlohmann::json& root);
LoadResult read_fold_body(Model& m, const nlohmann::json& root);

}  // namespace plm
