/*
 * Lays a crease pattern over a source's UV map and replaces a receiver's mesh with it. Laying
 * fills a UvPattern: each layout sizes its lattice, refuses one that is too large, lifts the nodes
 * to the surface and joins them with typed triangles, where -1 stands for a node that could not be
 * lifted. Building then drops the unused vertices, assembles the mesh in a scratch model and
 * clears the receiver only once that mesh has passed its checks. The source is only read, and it
 * must be a different model from the receiver.
 */
#include "pattern/uv_generators.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/constants.h"
#include "core/messages.h"
#include "model/build_memory.h"
#include "model/change.h"
#include "model/mesh_builder.h"
#include "model/selection.h"
#include "pattern/uv_lattice.h"
#include "pattern/uv_map.h"

namespace plm {

// Layouts pass node indices without testing them: a missing corner (-1) drops the whole facet
// here, before it could index `uses`. `faces` and `types` grow together, one entry each per facet.
void UvPattern::add_face(int a, int b, int c, int ta, int tb, int tc) {
    if (a < 0 || b < 0 || c < 0) return;
    faces.push_back({a, b, c});
    types.push_back({ta, tb, tc});
    for (int k : {a, b, c}) ++uses[static_cast<std::size_t>(k)];
}

std::size_t UvPattern::unused() const {
    return static_cast<std::size_t>(std::count(uses.begin(), uses.end(), 0));
}

namespace {

// Creates the vertices of lattice nodes, each node located by walking from
// the facet that held the node before it (and a column's first node from
// the previous column's first), so that a lattice costs about its size.
class NodeLifter {
public:
    NodeLifter(const Model& source, UvPattern& out) : source_(source), out_(out) {}

    // The next column starts.
    void new_column() {
        // The search resumes at the foot of the previous column, not at its far end. A column that
        // lifted nothing leaves column_hint_ as it was, so the last useful one still serves.
        hint_ = column_hint_;
        column_start_ = true;
    }

    // The vertices of a node at (u, v) of the map, one per height: all of
    // them, or none (-1) when the node is off the map or cannot be lifted.
    template <std::size_t K>
    std::array<int, K> lift(double u, double v, const std::array<double, K>& heights) {
        std::array<int, K> made;
        made.fill(-1);
        const Face* f = find_uv_face(source_, u, v, hint_);
        if (!f) return made;
        // Positions are collected before anything is stored, so a failure at a later height leaves
        // no partial node in the pattern.
        std::array<vector3dT<double>, K> at;
        for (std::size_t k = 0; k < K; ++k) {
            const auto p = uv_to_3d(source_, u, v, heights[k], f);
            if (!p) return made;
            at[k] = *p;
        }
        hint_ = f;
        // The flag falls only on a successful lift, so the column's hint comes from its first node
        // on the map, not necessarily from row 0.
        if (column_start_) column_hint_ = f;
        column_start_ = false;
        for (std::size_t k = 0; k < K; ++k) {
            made[k] = static_cast<int>(out_.verts.size());
            out_.verts.push_back({at[k], {u, v, heights[k]}});
            out_.uses.push_back(0);
        }
        return made;
    }

private:
    const Model& source_;
    UvPattern& out_;
    const Face* hint_ = nullptr;
    const Face* column_hint_ = nullptr;
    bool column_start_ = true;
};

// Lattice sizes as doubles first: a thin map makes them huge.
bool lattice_fits(double columns, double rows, double per_node, std::string* why) {
    // The limit applies to the full lattice, nodes off the map included. 512 by 512 nodes with
    // four vertices each make exactly 1048576 and pass; one more column is refused.
    const double vertices = columns * rows * per_node;
    if (std::isfinite(vertices) && vertices <= static_cast<double>(kUvPatternMaxVertices)) return true;
    if (why)
        *why = "the pattern would need " + (std::isfinite(vertices) ? std::to_string(static_cast<long long>(vertices))
                                                                    : std::string("too many")) +
               " vertices, more than " + std::to_string(kUvPatternMaxVertices) +
               ": take fewer grids or a map of less extreme proportions";
    return false;
}

// Meant for counts lattice_fits has accepted: with columns and rows both at least 1, neither can
// exceed the vertex limit, so the cast cannot overflow.
int count(double c) { return static_cast<int>(c); }

void lay_resch(const Model& S, const UvFrame& f, int n, UvPattern& out, std::string* why) {
    const double e = std::min(f.H, f.W + f.H);
    // g is the side of the lattice triangles, l the height of a row and d how deep the tucks
    // reach. With W = H = 10.2 and n = 10, g = 1, l = 0.866 and d = 0.577, which gives 21 columns
    // and 12 rows.
    const double g = e / (n + 0.2);
    const double l = std::sqrt(3.0) / 2 * g;
    const double d = g / std::sqrt(3.0);
    const double nc_d = std::floor((f.W + f.H) / g) + 1, nr_d = std::floor(f.H / l) + 1;
    if (!lattice_fits(nc_d, nr_d, 4, why)) return;
    const int nc = count(nc_d), nr = count(nr_d);

    // Slot 0 of a node is the bottom vertex, slots 1 to 3 the top ones, all
    // at the node's place.
    std::vector<std::array<int, 4>> N(static_cast<std::size_t>(nc) * nr);
    const auto at = [&](int i, int j) -> std::array<int, 4>& { return N[static_cast<std::size_t>(i) * nr + j]; };
    NodeLifter lifter(S, out);
    for (int i = 0; i < nc; ++i) {
        lifter.new_column();
        for (int j = 0; j < nr; ++j) {
            // Each row sits half a step further right than the one below, so the columns lean.
            // Starting H / 2 left of the box, with columns enough for W + H, makes up for that;
            // nodes that miss the map come back as -1.
            const double x = f.x0 - f.H / 2 + (i + 0.1) * g + j * g / 2;
            const double y = f.y0 + (j + 0.1) * l;
            at(i, j) = lifter.lift<4>(f.u(x, y), f.v(x, y), {-d, 0, 0, 0});
        }
    }

    // The top triangles, all mountain.
    for (int i = 0; i + 1 < nc; ++i)
        for (int j = 1; j < nr; ++j) {
            // An inner node meets six top triangles, two on each of its slots 1 to 3. Neighbouring
            // triangles therefore share a vertex at one end of their common side and are split at
            // the other, where a tuck fits in between.
            out.add_face(at(i, j)[2], at(i, j - 1)[3], at(i + 1, j - 1)[1], 0, 0, 0);
            out.add_face(at(i, j)[2], at(i + 1, j - 1)[3], at(i + 1, j)[1], 0, 0, 0);
        }
    // A node no top triangle reaches takes no tucks either.
    for (std::array<int, 4>& node : N) {
        // This has to run before the tucks are added, because they raise the same use counts. The
        // node's vertices stay in the pattern with no uses and are left out when it is built.
        bool touched = false;
        for (int k = 1; k < 4; ++k) touched = touched || (node[k] >= 0 && out.uses[node[k]] > 0);
        if (!touched) node.fill(-1);
    }
    // The tucks between each node's bottom vertex and its neighbours' tops.
    for (int i = 0; i < nc; ++i)
        for (int j = 0; j < nr; ++j) {
            const std::array<int, 4>& node = at(i, j);
            if (node[0] < 0) continue;
            // Each node looks at three of its six neighbours, 120 degrees apart, so every lattice
            // side gets its tuck from one end only. Slot 0 of the neighbour tells whether that
            // node survived.
            if (j > 0 && at(i, j - 1)[0] >= 0) {
                const std::array<int, 4>& P = at(i, j - 1);
                // Both triangles of a tuck give type 1 to the side they share, from the
                // neighbour's top to this node's bottom: as a -> b here and as c -> a in the next.
                out.add_face(P[3], node[0], node[1], 0, 1, 0);
                out.add_face(P[3], node[2], node[0], 1, 0, 0);
            }
            if (i + 1 < nc && at(i + 1, j)[0] >= 0) {
                const std::array<int, 4>& Q = at(i + 1, j);
                out.add_face(Q[1], node[0], node[2], 0, 1, 0);
                out.add_face(Q[1], node[3], node[0], 1, 0, 0);
            }
            if (j + 1 < nr && i > 0 && at(i - 1, j + 1)[0] >= 0) {
                const std::array<int, 4>& U = at(i - 1, j + 1);
                out.add_face(U[2], node[0], node[3], 0, 1, 0);
                out.add_face(U[2], node[1], node[0], 1, 0, 0);
            }
        }
}

void lay_waterbomb(const Model& S, const UvFrame& f, int n, UvPattern& out, std::string* why) {
    const double c = std::min(f.W, f.H) * 0.5 / (n + 0.2);
    // J is the sideways shift of the even columns, about 0.549 c. With W = H = 10.2 and n = 10, c
    // = 0.5 and J = 0.274. The counts are odd (21 by 21 here), so the columns, taken two at a
    // time, end on an even one.
    const double J = (std::sqrt(7 * c * c) - c) / 3;
    const double nc_d = 2 * std::floor(f.W * 0.5 / c) + 1, nr_d = 2 * std::floor(f.H * 0.5 / c) + 1;
    if (!lattice_fits(nc_d, nr_d, 1, why)) return;
    const int nc = count(nc_d), nr = count(nr_d);

    std::vector<int> N(static_cast<std::size_t>(nc) * nr, -1);
    const auto at = [&](int i, int j) { return N[static_cast<std::size_t>(i) * nr + j]; };
    NodeLifter lifter(S, out);
    for (int i = 0; i < nc; ++i) {
        lifter.new_column();
        const bool odd = i % 2 == 1;
        for (int j = 0; j < nr; ++j) {
            double offset = 0;
            // Neighbouring even columns shift in opposite directions and swap from row to row, so
            // their gap alternates between 2(c + J) and 2(c - J): 1.549 and 0.451 for c = 0.5. Odd
            // columns keep their place and are sunk by c instead.
            if (!odd) offset = (i % 4 == 2 && j % 2 == 0) || (i % 4 == 0 && j % 2 == 1) ? J : -J;
            const double x = f.x0 + (i + 0.1) * c + offset;
            const double y = f.y0 + (j + 0.1) * c;
            N[static_cast<std::size_t>(i) * nr + j] = lifter.lift<1>(f.u(x, y), f.v(x, y), {odd ? -c : 0.0})[0];
        }
    }
    for (int i = 0; i + 2 <= nc - 1; i += 2)
        for (int k = 0; k + 1 < nr; ++k) {
            const int A = at(i, k), B = at(i, k + 1), M0 = at(i + 1, k), M1 = at(i + 1, k + 1), E = at(i + 2, k),
                      G = at(i + 2, k + 1);
            // The three triangles meet at the middle node of the narrower row: row k when k + i /
            // 2 is odd, otherwise row k + 1. Every second node of an odd column is thus never used
            // and is dropped when the pattern is built.
            if ((k + i / 2) % 2 == 1) {
                out.add_face(E, G, M0, 0, 0, 1);
                out.add_face(G, B, M0, 1, 0, 1);
                out.add_face(B, A, M0, 1, 0, 0);
            } else {
                out.add_face(B, A, M1, 0, 0, 1);
                out.add_face(A, E, M1, 1, 0, 1);
                out.add_face(E, G, M1, 1, 0, 0);
            }
        }
}

// The Voss corrugation and the Miura-ori share the square lattice and its
// cells; only the points and the crease types of the cells differ.
void lay_voss_or_miura(UvPatternKind kind, const Model& S, const UvFrame& f, int n, double stretch, UvPattern& out,
                       std::string* why) {
    const double b = stretch < 1 ? 1.0 : stretch;
    const bool voss = kind == UvPatternKind::voss;
    const double spacing = voss ? std::min(f.W, f.H) * 1.5 / n : std::min(f.W, f.H) / n;
    // One Voss lattice step climbs or drops by depth, making it b times as long as the spacing: a
    // stretch of 1.25 gives a depth of 0.75 spacings and a step of 1.25.
    const double depth = spacing * std::sqrt(b * b - 1);
    // miura_lattice_point adds the spacing back, so the zigzag comes out equal to depth and
    // vanishes with it at stretch 1.
    const double offset = depth - spacing;  // Miura-ori: the zigzag
    const double nc_d = std::floor(f.W / spacing) + 1, nr_d = std::floor(f.H / spacing) + 1;
    if (!lattice_fits(nc_d, nr_d, 1, why)) return;
    const int nc = count(nc_d), nr = count(nr_d);

    std::vector<int> N(static_cast<std::size_t>(nc) * nr, -1);
    const auto at = [&](int i, int j) { return N[static_cast<std::size_t>(i) * nr + j]; };
    NodeLifter lifter(S, out);
    for (int i = 0; i < nc; ++i) {
        lifter.new_column();
        for (int j = 0; j < nr; ++j) {
            const vector3dT<double> p =
                voss ? voss_lattice_point(i, j, spacing, spacing, depth, 0, f.x0, f.y0, S)
                     : miura_lattice_point(i, j, spacing, spacing, depth, offset, 0, f.x0, f.y0, S);
            // The point is already turned into the map's own axes, with the height in z.
            N[static_cast<std::size_t>(i) * nr + j] = lifter.lift<1>(p.x, p.y, {p.z})[0];
        }
    }
    for (int i = 1; i < nc; ++i)
        for (int k = 1; k < nr; ++k) {
            const int N00 = at(i - 1, k - 1), N10 = at(i, k - 1), N11 = at(i, k), N01 = at(i - 1, k);
            // The parities make neighbouring cells agree on a shared side: the right side of this
            // cell has type 1 - w, which is w for the next column.
            const int w = i % 2;
            if (voss) {
                out.add_face(N00, N10, N01, w, 2 + k % 2, 4);
                out.add_face(N10, N11, N01, 4, 1 - w, 2 + (1 - k % 2));
            } else if (k % 2 == 1) {
                // Odd rows lie one column back, so the crease between rows runs along a cell
                // diagonal: N00 to N11 for odd k, N10 to N01 for even k. The sides along a column
                // carry type 4 instead.
                out.add_face(N00, N10, N11, 1 - w, w, 4);
                out.add_face(N00, N11, N01, 4, 1 - w, w);
            } else {
                out.add_face(N00, N10, N01, 4, w, 1 - w);
                out.add_face(N10, N11, N01, 1 - w, 4, w);
            }
        }
}

}  // namespace

bool lay_uv_pattern(UvPatternKind kind, const Model& source, int grids, double stretch, UvPattern& out,
                    std::string* why) {
    out = UvPattern();
    std::string problem;
    if (grids < 3) problem = "a pattern needs at least 3 grids";
    if (problem.empty() && !std::isfinite(stretch) && (kind == UvPatternKind::voss || kind == UvPatternKind::miura))
        problem = "the stretch must be a finite number";
    UvFrame frame;
    if (problem.empty()) frame = uv_frame(source, &problem);
    if (problem.empty()) {
        switch (kind) {
        case UvPatternKind::resch: lay_resch(source, frame, grids, out, &problem); break;
        case UvPatternKind::waterbomb: lay_waterbomb(source, frame, grids, out, &problem); break;
        case UvPatternKind::voss:
        case UvPatternKind::miura: lay_voss_or_miura(kind, source, frame, grids, stretch, out, &problem); break;
        }
    }
    if (why) *why = problem;
    // A refused pattern is handed back empty. A lattice that misses the map altogether is not
    // refused here but by uv_pattern_problem, for having no facets.
    if (!problem.empty()) out = UvPattern();
    return problem.empty();
}

void clear_geometry(Model& m) {
    m.ids_valid = false;
    m.uv.set_mode(boundary_original, 0);
    m.solver.raise_iteration_cap();
    clear_selection(m, 'a');
    // Every element goes through the one purge, which drops whatever refers
    // to them; the records left empty go after.
    Model::Removal all;
    // Pointers are gathered first, so no list changes while it is being walked.
    for (Vert& v : m.refvertlist) all.verts.push_back(&v);
    for (Vert& v : m.vertlist) all.verts.push_back(&v);
    for (Edge& e : m.edgelist) all.edges.push_back(&e);
    for (Face& f : m.facelist) all.faces.push_back(&f);
    for (Stitch& s : m.stitchlist) all.stitches.push_back(&s);
    m.remove_elements(all);
    m.roots.clear();
    m.cutpath.clear();
    m.perimloops.clear();
    m.constraintlist.clear();
    for (auto* groups : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups}) groups->clear();
    m.orientlist.clear();
    m.selected_orients.clear();
    m.motion_paths.clear();
    m.tags.clear();
}

std::string uv_pattern_problem(const UvPattern& pattern) {
    if (pattern.faces.empty()) return "no node of the pattern falls on the UV map";
    // Three edges per facet is an upper bound, since a side shared by two facets counts twice.
    std::string memory = model_memory_refusal(pattern.verts.size() - pattern.unused(), pattern.faces.size(),
                                              3 * pattern.faces.size());
    // The refusal is a sentence of its own; the callers add the stop.
    if (!memory.empty() && memory.back() == '.') memory.pop_back();
    return memory;
}

bool build_uv_pattern(Model& receiver, const UvPattern& pattern, std::string* why) {
    const std::string problem = uv_pattern_problem(pattern);
    if (!problem.empty()) {
        if (why) *why = problem;
        return false;
    }
    if (why) why->clear();
    // Everything up to the repair happens in the scratch model, so a mesh that fails leaves the
    // receiver as it was.
    auto scratch = make_scratch_model(receiver);
    MeshBuilder builder(*scratch);
    std::vector<std::size_t> index(pattern.verts.size(), 0);
    std::size_t made = 0;
    for (std::size_t k = 0; k < pattern.verts.size(); ++k) {
        if (pattern.uses[k] == 0) {
            message("remove verts\n");
            continue;
        }
        const UvPattern::Vertex& p = pattern.verts[k];
        Vert* v = builder.add_vertex(p.pos);
        v->target_pos = p.pos;
        v->target_weight_n = 1;
        v->target_weight_t = 1;
        v->uv = p.uv;
        // Maps pattern indices to mesh indices: uses of 2, 0, 1 give 0, 0, 1. The entry of a
        // skipped vertex is never read, as no facet names it.
        index[k] = made++;
    }
    for (std::size_t f = 0; f < pattern.faces.size(); ++f) {
        const auto& c = pattern.faces[f];
        const auto& t = pattern.types[f];
        // The pattern stores the type of side c -> a first; rotating by one puts the types in the
        // order of the corners: a -> b, b -> c, c -> a.
        builder.add_face({index[c[0]], index[c[1]], index[c[2]]}, {t[1], t[2], t[0]});
    }
    if (!builder.repair()) {
        if (why) *why = "the pattern's mesh fails its checks" + (builder.error().empty() ? "" : ": " + builder.error());
        return false;
    }
    builder.reset();
    clear_geometry(receiver);
    move_built_model(receiver, *scratch);
    mesh_replaced(receiver);
    return true;
}

namespace {

bool generate(UvPatternKind kind, Model& receiver, const Model& source, int grids, double stretch) {
    // Laying reads the source and building clears the receiver: one model
    // cannot be both.
    if (&receiver == &source) return false;
    UvPattern pattern;
    std::string why;
    // Building runs only after laying succeeds, and whichever step refuses leaves its reason in
    // `why`.
    if (!lay_uv_pattern(kind, source, grids, stretch, pattern, &why) || !build_uv_pattern(receiver, pattern, &why)) {
        message("%s.\n", why.c_str());
        return false;
    }
    return true;
}

}  // namespace

// The stretch passed on is a filler, as only Voss and Miura-ori read it.
bool generate_resch_on_uv(Model& receiver, const Model& source, int grids) {
    return generate(UvPatternKind::resch, receiver, source, grids, 1);
}
bool generate_waterbomb_on_uv(Model& receiver, const Model& source, int grids) {
    return generate(UvPatternKind::waterbomb, receiver, source, grids, 1);
}
bool generate_voss_on_uv(Model& receiver, const Model& source, int grids, double stretch) {
    return generate(UvPatternKind::voss, receiver, source, grids, stretch);
}
bool generate_miura_on_uv(Model& receiver, const Model& source, int grids, double stretch) {
    return generate(UvPatternKind::miura, receiver, source, grids, stretch);
}

}  // namespace plm
