#include "files/dxf_import.h"

#include <filesystem>
#include <fstream>
#include <list>
#include <new>
#include <system_error>

#include "core/messages.h"
#include "files/planar_arrangement.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/mesh_builder.h"

namespace plm {

namespace {

// Opens and parses the drawing, then splits it. Empty on success, else the
// console line that says why not.
std::string read_drawing(const std::string& path, DxfReader& reader) {
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) return "could not open file";
    message("Loading File...\n");
    if (!reader.read_dxf(in)) return "could not read file";
    message("Loaded File\n");
    message("Chopping...\n");
    reader.chop();
    return {};
}

constexpr const char* no_region = "The drawing closes no region: there is nothing to build.";

}  // namespace

LoadResult generate_manifold(Model& m, const DxfReader& reader) {
    LoadResult r;
    try {
        const PlanarArrangement a = arrange_segments(reader.segments);
        if (a.facets.empty()) {
            refuse(r, no_region);
            return r;
        }
        if (a.nested_parts)
            note(r, std::to_string(a.nested_parts) +
                        " closed parts lie inside a region of another part; they are not cut out of it.");
        auto scratch = make_scratch_model(m);
        MeshBuilder builder(*scratch);
        for (size_t i = 0; i < a.points.size(); ++i)
            builder.add_vertex({a.points[i].x, a.points[i].y, 0})->weld_radius = a.weld_radius[i];
        for (size_t f = 0; f < a.facets.size(); ++f) {
            // A facet left out (no area) is no refusal: only an error is.
            builder.add_face(a.facets[f], a.side_types[f]);
            if (!builder.error().empty()) {
                refuse(r, builder.error());
                r.notes.clear();
                return r;
            }
        }
        // The builder printed these already.
        r.notes.insert(r.notes.end(), builder.notes().begin(), builder.notes().end());
        // Never hand over a mesh that fails its checks: the next edit or step
        // on it could read what is not there.
        bool sound = builder.repair();
        if (sound) {
            builder.reset();
            sound = check_consistency(*scratch);
        }
        if (!sound) {
            refuse(r, unsound_mesh);
            r.notes.clear();
            return r;
        }
        move_built_model(m, *scratch);
        r.ok = true;
    } catch (const std::bad_alloc&) {
        r = LoadResult{};
        refuse(r, "Not enough memory for this drawing.");
    }
    return r;
}

LoadResult load_dxf(Model& m, const std::string& path) {
    DxfReader reader;
    try {
        const std::string failure = read_drawing(path, reader);
        if (!failure.empty()) {
            LoadResult r;
            refuse(r, failure);
            return r;
        }
    } catch (const std::bad_alloc&) {
        LoadResult r;
        refuse(r, "Not enough memory for this drawing.");
        return r;
    }
    message("Generating Manifold...\n");
    LoadResult r = generate_manifold(m, reader);
    if (r) message("Generated Manifold\n");
    return r;
}

int import_dxf_points(Model& m, const std::string& path) {
    try {
        DxfReader reader;
        const std::string failure = read_drawing(path, reader);
        if (!failure.empty()) {
            message("%s\n", failure.c_str());
            return -1;
        }
        message("Adding Verts...\n");
        const PlanarArrangement a = arrange_segments(reader.segments);
        if (a.points.empty()) {
            message("%s\n", no_region);
            return -1;
        }
        std::list<Vert> added;
        for (const vector2dT& p : a.points)
            added.emplace_back(vector3dT<double>{p.x, p.y, 0}, vector3dT<double>{0, 0, 0});
        m.refvertlist.splice(m.refvertlist.end(), added);
        message("Added Verts\n");
        update_all(m);
        return 0;
    } catch (const std::bad_alloc&) {
        message("Not enough memory for this drawing.\n");
        return -1;
    }
}

}  // namespace plm
