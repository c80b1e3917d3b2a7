// Writing a model as an OBJ file: vertices, texture coordinates and faces for
// any OBJ reader, and comment records of our own for what only this program
// reads back: "#e" per half-edge (ends, crease code, fold angle in degrees,
// axial force), "#t", "#l" and "#a" per equal-tension, equal-length and
// equal-angle group (members by "#e" ordinal), "#s" per stitch.
#pragma once

#include <string>

#include "model/model.h"

namespace plm {

// The model as OBJ text, LF line ends. Reference vertices are not written.
// write_tri false writes each region of facets joined by flat edges as one
// face (files/flat_regions.h); every half-edge still gets its "#e" record.
// A face line has three corners or more.
std::string obj_text(const Model& m, bool write_tri);

// Writes obj_text to the file at path (created or replaced). Returns whether
// the file was written; when not, a console line says why.
bool save_obj(const Model& m, const std::string& path, bool write_tri);

}  // namespace plm
