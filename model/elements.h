// The elements of the half-edge fold model: vertices, half-edges, facets,
// stitches, their common base and the extra solver variables.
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

#include <algorithm>
#include <string>
#include <vector>

#include "core/constants.h"
#include "linalg/vector2d.h"
#include "linalg/vector3d.h"

namespace plm {

class Vert;
class Edge;
class Face;
class Stitch;
class Model;

// Common base of the model's elements. Elements are never destroyed through a
// Component pointer, so the destructor is protected and not virtual.
class Component {
public:
    int id = -1;                 // number within its kind; both halves of an edge share it
    unsigned char selected = 0;  // selection byte, used as a bool
    bool flag = false;           // work mark of traversals; cleared before and after use

    virtual std::string get_type_name() const = 0;

protected:
    Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = default;
    ~Component() = default;
};

// An extra solver unknown: a scalar or a 3-vector starting at `id_var`.
template <typename T>
class Variable : public Component {
public:
    int id_var = -1;  // index in the solver vector; -1 while it is not an unknown
    T value{};

    Variable() = default;
    explicit Variable(T v) : value(v) {}
    std::string get_type_name() const override { return "Variable"; }
};

// An external load unknown held in the model's load list.
class Load : public Variable<vector3dT<double>> {};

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
    // A line the file drew (a side of one of its faces, or an edge it named),
    // not a diagonal the triangulation added: a save that merges facets
    // keeps it.
    bool drawn = false;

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

    // Geometry of this half-edge from the positions. A half-edge without facet
    // keeps its corner: that comes from update_boundary_corner.
    void update();
    // What the facet's own update does not give of a half-edge of a triangle:
    // the crease-pattern length and the fold angle (with length and
    // direction). Reads the positions only, so the half-edges of a model can
    // be updated at once on several threads; Face::update gives the rest.
    void update_hinge();
    // The corner at the head of a half-edge without facet, from the normal of
    // its boundary loop (the loop's vector area, made unit; zero for a loop
    // without area, whose corner is then walked).
    void update_boundary_corner(const vector3dT<double>& loop_normal);
    // Head minus the tail in the facet loop (the head of prev, else of
    // pair's head): the side as its facet's update measures it. Needs a head
    // and a tail.
    vector3dT<double> facet_side() const;
    // The tail facet_side measures from.
    const Vert* facet_tail() const;
    // The length a facet's update gives the side d: |d|, at least 1e-10.
    static double side_length(const vector3dT<double>& d) { return std::max(d.abs(), 1e-10); }
    // Steps around the tail across flat half-edges.
    static Edge* skip_aux_edges(Edge* edge, bool forward);
    double get_angle2d() const;
    double force_bound_residual(double min_density) const;
    double corner_angle_excess() const;
    double fold_angle_range_residual(bool limits, bool follow, bool strict) const;
    double mv_consistency_residual() const;

private:
    // The corner at the head, walked around this half-edge's loop.
    void update_corner();
    // The dihedral angle between the facet normals NF (this side) and NP
    // (the pair's), valley positive, unwrapped around the target.
    double hinge_angle(const vector3dT<double>& NF, const vector3dT<double>& NP) const;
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
    // Whether update() runs in full, i.e. finds the links it needs (it
    // reports and stops otherwise), and whether it measures side s: one of
    // edge, edge->prev and edge->next that is not flagged.
    bool measures_side(const Edge* s) const;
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

}  // namespace plm
