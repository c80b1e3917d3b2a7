#include "files/dxf_import.h"

#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <new>
#include <system_error>

#include "core/messages.h"
#include "files/planar_arrangement.h"
#include "model/geometry.h"
#include "model/import_repair.h"
#include "model/numbering.h"
#include "model/topology_edits.h"

namespace plm {

namespace {

LoadResult refused(const std::string& line) {
    message("%s\n", line.c_str());
    LoadResult r;
    r.reason = line;
    return r;
}

void note(LoadResult& r, const std::string& line) {
    message("%s\n", line.c_str());
    r.notes.push_back(line);
}

// A model to build in apart from m, with m's switches and edge parameters so
// that the derived data come out as they would in m.
std::unique_ptr<Model> scratch_for(const Model& m) {
    auto s = std::make_unique<Model>();
    s->option = m.option;
    s->force_density_ratio = m.force_density_ratio;
    s->triangulation_flexibility = m.triangulation_flexibility;
    s->valley_limit = m.valley_limit;
    s->mountain_limit = m.mountain_limit;
    s->thin_limit = m.thin_limit;
    s->unit = m.unit;
    return s;
}

// Polygons as the mesh builder takes them: corner loops into positions, one
// crease type per side (side k from corner k to corner k + 1).
struct Polygons {
    std::vector<vector3dT<double>> positions;
    std::vector<std::vector<size_t>> faces;
    std::vector<std::vector<int>> side_types;
};

// The polygons into a repaired, triangulated and numbered model (meant to be
// empty), vertex i at positions[i]. False when the result fails its
// consistency checks (it is kept).
bool build_polygons(Model& m, const Polygons& mesh) {
    std::vector<Vert*> verts;
    for (const vector3dT<double>& p : mesh.positions)
        verts.push_back(&m.vertlist.emplace_back(p, vector3dT<double>{0, 0, 0}));
    std::vector<Vert*> loop;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        // add_face's i-th half-edge ends at its i-th vertex: start one corner
        // on so that side k still runs from corner k to corner k + 1.
        const std::vector<size_t>& corners = mesh.faces[f];
        loop.clear();
        for (size_t k = 0; k < corners.size(); ++k) loop.push_back(verts[corners[(k + 1) % corners.size()]]);
        add_face(m, loop, mesh.side_types[f]);
    }
    const bool ok = run_import_repair(m);
    set_target_angles_from_type(m);
    reset_after_load(m);
    return ok;
}

// Moves a finished model into m, meant to be empty (a non-empty one gets the
// mesh appended), and numbers the result.
void adopt(Model& m, Model& built) {
    const bool was_empty =
        m.vertlist.empty() && m.refvertlist.empty() && m.edgelist.empty() && m.facelist.empty();
    m.merge(built, true);
    assign_ids(m);
    if (!was_empty) update_bounding_boxes(m);
}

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
    try {
        const PlanarArrangement a = arrange_segments(reader.segments);
        if (a.facets.empty()) return refused(no_region);
        LoadResult r;
        r.ok = true;
        if (a.nested_parts)
            note(r, std::to_string(a.nested_parts) +
                        " closed parts lie inside a region of another part; they are not cut out of it.");
        Polygons mesh;
        for (const vector2dT& p : a.points) mesh.positions.push_back({p.x, p.y, 0});
        mesh.faces = a.facets;
        mesh.side_types = a.side_types;
        auto scratch = scratch_for(m);
        if (!build_polygons(*scratch, mesh))
            note(r, "The repaired mesh fails its consistency checks; it will not be solved.");
        // Every corner is on a polygon, so the vertices keep the corners' order.
        size_t i = 0;
        for (Vert& v : scratch->vertlist)
            if (i < a.weld_radius.size()) v.weld_radius = a.weld_radius[i++];
        adopt(m, *scratch);
        return r;
    } catch (const std::bad_alloc&) {
        return refused("Not enough memory for this drawing.");
    }
}

LoadResult load_dxf(Model& m, const std::string& path) {
    DxfReader reader;
    try {
        const std::string failure = read_drawing(path, reader);
        if (!failure.empty()) return refused(failure);
    } catch (const std::bad_alloc&) {
        return refused("Not enough memory for this drawing.");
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
