// The half-edge fold model: its elements and the model that owns them.
//
// Conventions every walk relies on:
//  - Edge::vert is the HEAD; the tail of e is e.pair->vert, and also the head
//    of e.prev. A facet loop runs e -> e.next -> ... -> e counter-clockwise
//    seen from the facet's normal side.
//  - Vert::edge lists the OUTGOING half-edges (tail == this vertex). The fan
//    around a vertex is walked o -> o->prev->pair or o -> o->pair->next.
//  - Both halves of an edge are separate entries of edgelist and share id,
//    type, target_fold_angle, fold_angle and force_density.
//  - A boundary edge has one half without facet; those halves form closed
//    boundary loops through next/prev.
//  - Polygons the user sees are triangles joined across flat (type 4) edges.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "model/elements.h"
#include "model/constraints/constraint.h"
#include "model/solver/solver.h"
#include "model/uv_parameterizer.h"
#include "linalg/vector2d.h"
#include "linalg/vector3d.h"

namespace plm {

// Crease codes of Edge::type.
enum EdgeType : int {
    edge_mountain = 0,       // target fold angle -pi
    edge_valley = 1,         // +pi
    edge_supp_mountain = 2,  // -pi
    edge_supp_valley = 3,    // +pi
    edge_flat = 4,           // facet-internal edge of a triangulated polygon
    edge_unassigned = 5,     // unassigned, and every boundary edge
};

class Vert : public Component {
public:
    // Crease-pattern coordinates; with develop_robust they are solver unknowns.
    class XYCoord : public Component {
    public:
        int id_var = 0;  // index of x in the solver vector, y follows; -1 when not unknowns
        double x = 0, y = 0;
        XYCoord() = default;
        XYCoord(double x_, double y_) : x(x_), y(y_) {}
        std::string get_type_name() const override { return "XYCoord"; }
    };

    vector3dT<double> pos;
    vector3dT<double> target_pos;            // the approximation forces pull toward it
    vector3dT<double> target_normal{0, 0, 1};
    double target_weight_n = 0;
    double target_weight_t = 0;
    vector3dT<double> normal{0, 0, 1};
    vector3dT<double> force{0, 0, 0};        // requested motion of this step
    vector3dT<double> uv;                    // (u, v, height)
    XYCoord xy;                              // crease-pattern position
    XYCoord xy2;
    vector3dT<double> load{0, 0, 0};         // external load
    bool support = false;
    Vert* rep = this;                        // representative of its welded group
    double defect = 0;                       // 2pi - sum(parity_supp * corner angle)
    double defect_target = 0;
    double alt_sum = 0;                      // sum(parity_mv * corner angle)
    double alt_sum_target = 0;
    double fold_sum = two_pi;
    double target_fold_sum = 0;
    double target_fold_sum_supp = 0;
    bool boundary = false;
    bool grounded = false;
    bool non_dev = false;
    bool non_flat = false;
    int id_var = -1;                         // index of x in the solver vector
    int index_in = -1;                       // index among interior vertices
    int index_out = -1;                      // index among boundary vertices
    int parity_supp = 0;
    int parity_mv = 0;
    double weld_radius = 0;
    std::vector<Edge*> edge;                 // outgoing half-edges
    double dist = 0;                         // shortest-path distance from the boundary
    Edge* pred = nullptr;                    // one step back along that path

    Vert(const vector3dT<double>& position, const vector3dT<double>& target)
        : pos(position), target_pos(target), uv(position), xy(position.x, position.y),
          xy2(position.x, position.y) {}
    Vert(const Vert&) = default;
    Vert& operator=(const Vert&) = default;
    std::string get_type_name() const override { return "Vert"; }

    // Normal and angle sums from the incident facets.
    void update();
    // Sum of force_density * (head - pos) over the outgoing half-edges, plus load.
    vector3dT<double> get_residual_force() const;
};

class Edge : public Component {
public:
    int type = edge_unassigned;
    vector3dT<double> dir{1, 0, 0};   // unit tail -> head
    vector3dT<double> bend{0, 1, 0};  // in-plane bending vector
    double height = 1;
    double fold_weight0 = -0.5;
    double fold_weight1 = -0.5;
    double inv_height = 1;
    vector2dT p2d{0, 0};        // head corner in the crease-pattern layout
    vector2dT p2d_flat{0, 0};   // head corner in the flat-folded layout
    double sector_cos = 0;
    double sector_sin = 0;
    double sector = 0;          // corner angle at the head, between this and next
    double sector_target = 0;
    double cot = 0;             // cotangent of the corner opposite this half-edge
    double cot_ref = 0;
    double fold_angle = 0;      // valley positive, unwrapped against the target
    double target_fold_angle = 0;
    double flexibility = 0.5;
    double valley_limit = 0;
    double mountain_limit = 0;
    double thin_limit = 0;
    double length = 1;
    double length2d = 0;
    double rest_length = 0;
    double force_density = 0;
    double force = 0;
    double force_density_ratio = 0;
    bool rigid = false;
    int index = -1;
    int id_var = -1;            // force-density unknown, same on both halves
    vector3dT<double> spring{0, 0, 0};
    double fold_increment = 0;
    Vert* vert = nullptr;       // head
    Face* face = nullptr;       // null on a boundary half-edge
    Edge* pair = nullptr;
    Edge* next = nullptr;
    Edge* prev = nullptr;
    bool boundary = false;

    Edge() = default;
    Edge(const Edge&) = default;
    Edge& operator=(const Edge&) = default;
    std::string get_type_name() const override { return "Edge"; }

    // Sets the target on this half and, when there is one, on its pair.
    void set_target_angle(double angle);
    // Mountain or supplementary valley.
    bool is_m_or_sv() const { return type == edge_mountain || type == edge_supp_valley; }
    // +1 on the primary half (head id < tail id), -1 on the other, 0 unnumbered.
    int primary_sign() const;
    // Signed crease-pattern area of this half-edge's facet loop (p2d corners).
    double get_area() const;

    // Geometry of this half-edge from the positions.
    void update();
    // Steps around the tail across flat half-edges.
    static Edge* skip_aux_edges(Edge* edge, bool forward);
    double get_angle2d() const;
    double force_bound_residual(double min_density) const;
    double corner_angle_excess() const;
    double fold_angle_range_residual(bool limits, bool follow, bool strict) const;
    double mv_consistency_residual() const;
};

class Face : public Component {
public:
    double area = 0;                       // signed: negative when turned over
    vector3dT<double> normal{0, 0, 0};
    vector3dT<double> dual_point{0, 0, 0}; // point in the force diagram
    bool flipped = false;
    bool degenerate = false;
    int parity_mv = 0;                     // +1/-1, 0 unassigned
    int parity_supp = 0;
    Edge* edge = nullptr;

    Face() = default;
    Face(const Face&) = default;
    Face& operator=(const Face&) = default;
    std::string get_type_name() const override { return "Face"; }

    // Geometry of the triangle and of its three half-edges.
    void update();
    vector3dT<double> get_center(bool triangle_only, int* count = nullptr) const;
};

class Stitch : public Component {
public:
    Vert* vert0;
    Vert* vert1;
    int active = 1;
    int index = -1;        // index among the stitches that are not welded
    bool welded = false;   // the two vertices share one set of unknowns

    Stitch(Vert* a, Vert* b) : vert0(a), vert1(b) {}
    Stitch(const Stitch&) = default;
    Stitch& operator=(const Stitch&) = default;
    std::string get_type_name() const override { return "Stitch"; }

    Vert*& get_vert(int u);
};

// Axis from a to b times the angle between them; zero for (anti)parallel.
vector3dT<double> rotation_vector(const vector3dT<double>& a, const vector3dT<double>& b);

// Named sets of elements.
struct TagSet {
    std::string name;
    std::list<Face*> faces;
    std::list<Vert*> verts;
    std::list<Edge*> edges;
};

class Model {
public:
    class Edgegroup : public Component {
    public:
        std::list<Edge*> edges;
        std::string get_type_name() const override { return "EdgeGroup"; }
    };
    // Two vertex triples that define a repeat transform.
    class Orient : public Component {
    public:
        std::vector<Vert*> verts;  // exactly six
        std::string get_type_name() const override { return "Orient"; }
        // 4x4 map of frame 0-2 onto frame 3-5 (forward) or back; the identity
        // when a frame is degenerate.
        Matrix get_transform(bool forward) const;
    };
    // Positions of one vertex at numbered keyframes.
    class MotionPath : public Component {
    public:
        Vert* vert = nullptr;
        std::unordered_map<int, vector3dT<double>> keyframes;
        std::string get_type_name() const override { return "MotionPath"; }
        bool Exist(int frame) const { return keyframes.count(frame) != 0; }
        vector3dT<double> get_point(int frame) const;
    };
    using Rotation = std::pair<double, double>;  // (cos, sin)

    // ---- data (order matters: copy_from assigns member by member) ----
    Variable<double> support_load;
    BoundingBox bbox_face, bbox, bbox_uv, bbox_cp, bbox_flat;
    double total_area = 0;
    bool ids_valid = false;
    uint64_t n_var = 0, n_vert_all = 0, n_vert_out = 0, n_vert_in = 0, n_edge_half = 0,
             n_edge_in = 0, n_edge_all = 0, n_face_all = 0, n_stitch_free = 0, n_overlay = 0,
             n_con = 0;
    std::list<Edge*> roots;  // one root half-edge per connected part
    double force_density_ratio = 1.0;
    double triangulation_flexibility = 1.0;
    double valley_limit = 0;
    double mountain_limit = 0;
    double edge_force_sum = 0;
    double thin_limit = 0;
    int max_num_iteration = 1000;
    int precision_digit = 25;
    std::string unit = "mm";
    Rotation cp_rotation{1, 0}, uv_rotation{1, 0}, flat_rotation{1, 0};
    std::list<Vert> vertlist;
    std::list<Edge> edgelist;
    std::list<Face> facelist;
    std::list<Vert> refvertlist;
    std::list<Stitch> stitchlist;
    std::list<Edgegroup> eqten_groups, equal_length_groups, equal_angle_groups;
    std::list<Load> loadlist;
    std::list<Orient> orientlist;
    std::list<ConstraintSet> constraintlist;
    int current_frame = 0;
    std::unordered_map<Vert*, MotionPath> motion_paths;
    std::list<Face*> selected_faces;
    std::list<Vert*> selected_verts;
    std::list<Edge*> selected_edges;
    std::list<Stitch*> selected_stitches;
    std::list<Edgegroup*> selected_groups;
    std::list<Orient*> selected_orients;
    std::list<Edge*> cutpath;
    std::list<std::list<Edge*>> perimloops;
    std::map<std::string, TagSet> tags;
    UVParameterizer uv;
    Solver solver;
    std::array<bool, ConstraintOptions::count> option{};
    bool fix_stitch = false;
    double prev_step_residual = 0, step_residual = 0;
    bool shape_terms_on_prev = false, shape_terms_on = false;

    // ---- container, copy and merge ----
    Model();
    Model(const Model& source);
    ~Model();
    // The back pointers of uv and solver name this object: no moves.
    Model(Model&&) = delete;
    Model& operator=(Model&&) = delete;
    // Deep copy proper, re-mapping every element pointer.
    void copy_from(const Model& source);
    // Moves the mesh of other to the end of this model's lists.
    Model& merge(Model& other);

    uint64_t get_n_vert_all() const { return n_vert_all; }
    uint64_t get_n_vert_in() const { return n_vert_in; }
    uint64_t get_n_vert_out() const { return n_vert_out; }
    uint64_t get_n_edge_half() const { return n_edge_half; }
    uint64_t get_n_edge_in() const { return n_edge_in; }
    uint64_t get_n_edge_all() const { return n_edge_all; }
    uint64_t get_n_face_all() const { return n_face_all; }

    // ---- geometry ----
    void update_all();
    void add_bending_load(Edge* edge);
    void update_bounding_boxes();
    double get_harmonic_mean_length() const;

    // ---- numbering, consistency checks and targets ----
    void assign_ids();
    bool check_consistency();
    bool check_faces();
    bool check_verts();
    bool check_edges();
    void clear_edge_flags();
    void clear_face_flags();
    void build_perimeter_loops();
    void mark_boundary();
    void set_target_angles_from_type();
    void take_rest_lengths();
    void reset_edge_forces();
    void set_developability_targets();
    void set_flat_foldability_targets();
    void reassign_mountain_valley(bool anneal, bool planarize);

    // ---- selection ----
    void clear_selection(char kind);
    void collect_selection();
    void apply_selection();

    // ---- tags and motion paths ----
    void tag_edges(const std::list<Edge*>& edges, const std::string& name);
    void tag_faces(const std::list<Face*>& faces, const std::string& name);
    void tag_verts(const std::list<Vert*>& verts, const std::string& name);
    void record_keyframe(Vert& v);
    void check_keyframes(int step);

    // ---- condition set, builder's own families, length/isometry/equilibrium rows, gradients ----
    // Rebuilds constraintlist (one set) from the option block; returns the
    // consistency check's result. The set is built in any case.
    bool set_constraints();
    // Appends every enabled family to set.equality in the fixed build order.
    void build_constraint_set(ConstraintSet& set,
                              const std::array<bool, ConstraintOptions::count>& options);
    // Squared-length rows of rigid edges, or of every edge with lock_lengths.
    void add_length_constraints(ConstraintSet& set, bool lock_lengths, bool tensegrity);
    // 3D length against crease-pattern length, and crease-pattern corners kept positive.
    void add_isometry_2d_constraints(ConstraintSet& set);
    // Vertex equilibrium, force-density bounds, equal tension and bending terms.
    void add_equilibrium_constraints(ConstraintSet& set, bool gravity, bool bending, bool shaky);

    // ---- developability, flat-foldability, collision, group, stitch and second-order rows ----
    // Rows stated in sector angles: corner guard, developability, flat-foldability,
    // boundary convexity, no local overlap, loop closure, straight sides and the
    // sector inequality, each switched by `options` (the model's option block).
    void add_angle_constraints(ConstraintSet& set,
                               const std::array<bool, ConstraintOptions::count>& options);
    // How far `dir` lies from the great-circle arc dir_a..dir_b: 0 on it, > 0 elsewhere.
    static double angledist(const vector3dT<double>& dir, const vector3dT<double>& dir_a,
                            const vector3dT<double>& dir_b);
    // Rows that pull a crease back out of the cone of the other creases at its vertex.
    void add_direction_guard_constraints(ConstraintSet& set);
    // Equal-length and equal-angle groups, chained member to member.
    void add_group_constraints(ConstraintSet& set);
    // Coincidence rows of the stitches that are not welded.
    void add_stitch_constraints(ConstraintSet& set);
    // Pairwise cross products of the edge forces at interior vertices vanish.
    void add_vertex_vector_constraints(ConstraintSet& set);

    // ---- topology edits ----
    // Unwelds the edge of e into two boundary edges; a boundary end vertex
    // splits in two. False, with no change, unless both halves have a facet.
    bool cut_edge(Edge* e);
    // Removes f and whatever it leaves dangling (edges, vertices, stitches,
    // groups below two members).
    void delete_face(Face* f);
    // New facet over the loop verts[0..n) with unpaired half-edges; the half-edge
    // ending at verts[i] gets types[i] when exactly n types are given, else 5.
    // Null, with no change, for an empty list or a null entry.
    Face* add_face(const std::vector<Vert*>& verts, const std::vector<int>& types);
    // Replaces the edge between two triangles by the other diagonal (target 0).
    // False, with no change, on the boundary or the cut path or when the other
    // diagonal exists.
    bool flip_edge(Edge* e);
    // Merges the tail of e into its head. False, with no change, when the
    // result would not be a valid mesh.
    bool collapse_edge(Edge* e);
    // New flat edge from the head of e0 to the head of e1 (same facet); returns
    // its half in the new facet.
    Edge* split_face(Edge* e0, Edge* e1);
    // Flips flat diagonals folded beyond a right angle, spreading from start
    // across flat edges; each edge is flipped at most once per call.
    void flip_folded_diagonals(Edge* start);
    // Splits the facet of e into triangles inside its outline.
    void triangulate_face(Edge* e);
    void triangulate_all();

    // Elements about to leave their lists (vertices of vertlist or refvertlist).
    struct Removal {
        std::vector<Vert*> verts;
        std::vector<Edge*> edges;
        std::vector<Face*> faces;
        std::vector<Stitch*> stitches;
        bool empty() const { return verts.empty() && edges.empty() && faces.empty() && stitches.empty(); }
    };
    // Every remover calls this once the mesh links no longer name the elements
    // and before erasing them. It drops every other reference: selection
    // lists, stitches, group members, roots, cut path, perimeter loops, orient
    // records, motion paths, tags, `pred` and `rep` of vertices, outgoing
    // lists, and the constraint sets (rebuilt by set_constraints). Records that
    // cannot live without the element go too: stitches and orient records
    // naming a removed vertex, motion paths keyed by it, groups left with
    // fewer than two members. A mesh link (vert, face, pair, next, prev,
    // Face::edge) still naming a removed element is a remover's fault: it is
    // reported and cut.
    void forget(const Removal& gone);
    void forget_vert(Vert* v);
    void forget_edge(Edge* e);
    void forget_face(Face* f);
    void forget_stitch(Stitch* s);
    // forget, then erase the elements from their owning lists.
    void remove_elements(const Removal& gone);

    // ---- parts, layer parity and unfolding; cut paths; stitches; rigid transforms ----
    // Completes `roots` (one facet half-edge per connected part, boundary parts
    // first) and prints the part count. Roots that lost their facet or share a
    // part with an earlier root are dropped.
    void count_parts();
    // Facet parities flooded from each root (parity_mv flips across mountain
    // and valley creases, parity_supp across supplementary ones), then vertex
    // parities (0 when mixed), then update_all.
    void assign_layer_parity();
    // 2D layouts as the switches ask: copies of `xy` with develop_robust, else
    // an unfolding followed by `xy` := mean of each vertex's corners.
    void update_2d();
    // Crease-pattern (p2d) and flat-folded (p2d_flat) layouts and the force
    // diagram (dual_point) of every part, never crossing the cut path.
    void unfold_parts();

    // Marks the cut path as boundary and recomputes the distances.
    void mark_cutpath();
    // dist/pred from all boundary vertices.
    void update_distances();
    // Dijkstra along edges from the sources; unreached vertices keep +inf and
    // a null pred.
    void shortest_paths(const std::list<Vert*>& sources);
    // The cut path around the region flooded from f; null empties it.
    void cutpath_from_face(Face* f);
    // Moves f to the other side of the path; false when f does not touch the
    // path in exactly one run.
    bool reroute_cutpath(Face* f);
    // Extends the path from e along the shortest route to the boundary.
    void extend_cutpath(Edge* e);
    // Removes the shorter back-and-forth stretch between e and its pair.
    void close_cutpath(Edge* e);
    // Removes the nested back-and-forth stretch a..b (b must hold the pair of
    // a); false, with no change, when it is not one.
    bool trim_cutpath(std::list<Edge*>::iterator a, std::list<Edge*>::iterator b);
    // Opens every edge of the path into two boundary edges, splitting the
    // vertices along it.
    void cut_along_path();

    // Pins every boundary vertex to a new reference vertex at its position.
    void stitch_boundary();
    // Replaces all stitches by stitches between vertices whose positions agree
    // to `digits` decimals (0..21), each to the first of its group.
    void stitch_coincident(int digits);

    // Mirror through z = 0; mountain and valley exchanged.
    void mirror();
    // Reverses every facet loop; mountain and valley exchanged.
    void flip_orientation();
    // pos := m * (pos, 1) for a 4x4 m (no division by w).
    Model& apply_transform(const Matrix& m);

    // ---- forces and mesh adaptation ----
    // Drag of the vertices around the selection: with radius 0 each selected
    // vertex's force becomes D; otherwise every vertex gains
    // D * 0.5^(dist^2 / r^2), dist its edge-path distance to the selection.
    void add_drag_forces(const std::list<Vert*>& selection, const vector3dT<double>& drag, double radius);
    // Force of each selected vertex from a drag given in a 2D diagram:
    // 'c' crease pattern, 'f' flat-folded layout. The radius is ignored.
    void set_drag_directions(const std::list<Vert*>& selection, const vector3dT<double>& drag,
                             char mode, double radius = 0);
    // Flips, collapses, springs and attraction before a step.
    void adapt_mesh();
    // Zeroes vertex forces and every half-edge's force, spring and fold increment.
    void clear_forces();
    void add_gravity(double g);
    void add_area_forces(double w, bool uniform);
    // Fold: increments toward the targets of all creases but the supplementary ones.
    void actuate_main_creases(double x);
    // Unfold: increments toward the targets of the supplementary creases only.
    void actuate_supplementary_creases();

    // ---- import repair and reset after load ----
    // Readers first build loose face loops (face, vert, next, prev and the
    // outgoing lists set, no pairs); these steps turn them into a valid mesh.
    // Removes half-edges whose tail is their head and detaches two-edge faces
    // from the outgoing lists; returns the number of half-edges removed.
    uint64_t delete_degenerate_edges();
    // Links half-edges running opposite ways between the same two vertices,
    // the first free candidate only; returns the number of pairs made.
    uint64_t connect_pairs();
    // Moves vertices without outgoing half-edges to the front of refvertlist.
    uint64_t detach_isolated_verts();
    // Gives every half-edge without twin a faceless border twin and links the
    // border loops. Always 0.
    int close_boundary();
    // The readers' fixed sequence: the four steps above (printing their
    // counts), the three checks and update_all. False when a check failed.
    bool run_import_repair();
    // Derived state of a loaded or generated model: triangulation, parities,
    // numbering, geometry, rest state, boxes, perimeter loops, UV defaults,
    // 2D data. Always true.
    bool reset_after_load();

    // ---- FOLD files ----
    // Writes the model as FOLD text; write_tri false merges facets across flat
    // edges and leaves those edges out. False when the file cannot be written.
    bool save_fold(const std::string& path, bool write_tri);
    // Reads a FOLD file. On failure this model is left as it was; on success
    // the loaded mesh is moved into it (meant for an empty model).
    bool load_fold(const std::string& path);
    // The same from the file's bytes (a leading UTF-8 or UTF-16 BOM allowed).
    bool load_fold_text(const std::string& bytes);
    // Stages of the reader on a parsed document (Json is nlohmann::json, the
    // only instantiation). read_fold_unit reads the unit and runs the body;
    // read_fold_body builds the mesh and applies the edge data (keeping the
    // current unit). Both leave this model as it was when they fail.
    template <class Json>
    bool read_fold_unit(const Json& root);
    template <class Json>
    bool read_fold_body(const Json& root);

private:
    // Member-wise assignment without re-mapping; only copy_from uses it.
    Model& operator=(const Model& source);
};

}  // namespace plm
