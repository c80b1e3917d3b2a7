// FOLD text through the real reader and writer, for the files tests: the
// writer's text as it lands in a file, and a load with its console caught.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "files/load_result.h"
#include "model/model.h"

namespace plm::test {

// Saves m with save_fold to a scratch file and returns the file's bytes;
// the save is expected to succeed. The console stays quiet.
std::string saved_fold_text(const plm::Model& m, bool write_tri);

struct LoadedFold {
    plm::LoadResult result;
    std::string console;  // everything the reader printed
};

// load_fold_text into m, with the console caught.
LoadedFold load_fold_captured(plm::Model& m, const std::string& text);

// What another program needs of a FOLD document, checked with EXPECTs:
// the per-edge arrays as long as "edges_vertices"; every index names a
// vertex; faces of three or more corners; one edge per vertex pair; every
// facet side is an edge and every edge a facet side; a side of one facet is
// "B"; fold angles within [-180, 180]; and exactly `loose_vertices` vertices
// in no face.
void expect_well_formed_fold(const nlohmann::json& doc, size_t loose_vertices);

// The fold angle of the edge a -> b between the triangles (a, b, c) and
// (b, a, d) from the positions alone, in degrees, valley positive (the
// facets turn towards the side their corner order faces): FOLD's own
// convention. NaN when a triangle has no area.
double fold_dihedral_degrees(const vector3dT<double>& a, const vector3dT<double>& b, const vector3dT<double>& c,
                             const vector3dT<double>& d);

}  // namespace plm::test
