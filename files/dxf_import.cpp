#include "files/dxf_import.h"

#include <filesystem>
#include <fstream>
#include <list>
#include <new>
#include <system_error>

#include "core/messages.h"
#include "files/planar_arrangement.h"
#include "model/boundary.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/mesh_builder.h"
#include "model/topology_edits.h"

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
    if (!reader.refusal.empty()) return reader.refusal;
    message("Loaded File\n");
    message("Chopping...\n");
    reader.chop();
    return reader.refusal;
}

constexpr const char* no_region = "The drawing closes no region: there is nothing to build.";

// The lines the arrangement did not take as drawn, said as notes.
void note_lost_lines(LoadResult& r, const PlanarArrangement& a) {
    auto say = [&](size_t n, const char* what) {
        if (n) note(r, std::to_string(n) + what);
    };
    say(a.lines_of_no_length, " lines of no length were left out.");
    say(a.lines_merged, " lines lie along lines drawn before them and were merged with them.");
    say(a.lines_left_out, " lines close no region and were left out.");
    say(a.lines_partly_left_out, " lines run on beyond the regions they close; those parts were left out.");
}

// The sides drawn in the border colour between two facets: the sheet is cut
// along them (boundary on both sides and at both ends), as a slit or a cut
// right across. Returns how many could not be cut.
size_t cut_border_lines(Model& m, const PlanarArrangement& a, const MeshBuilder& builder, bool& cut) {
    size_t missed = 0;
    for (size_t f = 0; f < a.facets.size(); ++f) {
        const auto& corners = a.facets[f];
        for (size_t k = 0; k < corners.size(); ++k) {
            if (!(a.side_types[f][k] & border_side_mark)) continue;
            Vert* from = builder.vertex(corners[k]);
            Vert* to = builder.vertex(corners[(k + 1) % corners.size()]);
            if (!from || !to) continue;
            for (Edge* e : from->edge) {
                if (!e || e->vert != to || !e->face || !e->pair || !e->pair->face) continue;
                if (cut_edge_links(m, e)) cut = true;
                else ++missed;
                break;
            }
        }
    }
    return missed;
}

}  // namespace

LoadResult generate_manifold(Model& m, const DxfReader& reader) {
    LoadResult r;
    try {
        const double tolerance = reader.tolerance > 0 ? reader.tolerance : dxf_tolerance_of(reader.segments);
        PlanarArrangement a = arrange_segments(reader.segments, tolerance);
        if (a.facets.empty()) {
            refuse(r, no_region);
            return r;
        }
        note_lost_lines(r, a);
        if (a.nested_parts)
            note(r, std::to_string(a.nested_parts) +
                        " closed parts lie inside a region of another part; they are not cut out of it.");
        auto scratch = make_scratch_model(m);
        MeshBuilder builder(*scratch);
        for (size_t i = 0; i < a.points.size(); ++i)
            builder.add_vertex({a.points[i].x, a.points[i].y, 0})->weld_radius = a.weld_radius[i];
        std::vector<int> types;
        for (size_t f = 0; f < a.facets.size(); ++f) {
            types = a.side_types[f];
            for (int& t : types) t &= ~border_side_mark;
            // A facet left out (no area) is no refusal: only an error is.
            builder.add_face(a.facets[f], types);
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
            note_winding_cuts(r, builder.winding_cuts().faces, builder.winding_cuts().sides);
            bool cut = false;
            const size_t uncut = cut_border_lines(*scratch, a, builder, cut);
            if (cut) {
                mark_boundary(*scratch);
                scratch->roots.clear();  // a cut right across splits a part; the reset counts them again
            }
            if (uncut)
                note(r, std::to_string(uncut) + " lines in the border colour between facets could not be cut open.");
            // Read no more: the triangles the reset adds take its memory.
            a = PlanarArrangement{};
            builder.reset();
            sound = check_consistency(*scratch);
        }
        if (!sound) {
            // The builder's own reason (geometry that is not finite, ...) when
            // it gave one; it printed it already.
            if (builder.error().empty())
                refuse(r, unsound_mesh);
            else
                refused_already(r, builder.error());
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
    // What the reader left out, which it printed already, goes first; a
    // refusal names it too (a drawing of arcs closes no region).
    if (r) {
        message("Generated Manifold\n");
        r.notes.insert(r.notes.begin(), reader.notes.begin(), reader.notes.end());
    } else {
        for (const std::string& line : reader.notes) r.reason += "\n" + line;
    }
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
        const PlanarArrangement a = arrange_segments(reader.segments, reader.tolerance);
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
