// The fold model: one folded-sheet design, owning its elements by value.
//
// Model holds the data and its lifecycle (construction, deep copy, merge,
// forgetting removed elements). Everything that computes on a model is a free
// function in a header named after its topic (geometry, numbering,
// topology_edits, constraints/..., solver/...).
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "linalg/dense.h"
#include "linalg/vector3d.h"
#include "model/constraints/constraint.h"
#include "model/elements.h"
#include "model/records.h"
#include "model/solver/solver.h"
#include "model/uv_parameterizer.h"

namespace plm {

class Model {
public:
    // The records live beside the model (model/records.h); these names keep
    // the model's own spelling of them.
    using Edgegroup = plm::Edgegroup;
    using Orient = plm::Orient;
    using MotionPath = plm::MotionPath;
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
    // Moved by the change path (model/change.h): a view redraws when they
    // differ from what it drew, and the solver reuses its numbering and row
    // pattern while the topology revision stays the same.
    struct Revision {
        uint64_t topology = 0;
        uint64_t geometry = 0;
        uint64_t conditions = 0;  // what the condition rows read, other than positions
    } revision;

    // ---- container, copy and merge ----
    Model();
    Model(const Model& source);
    ~Model();
    // The back pointers of uv and solver name this object: no moves.
    Model(Model&&) = delete;
    Model& operator=(Model&&) = delete;
    // Deep copy proper, re-mapping every element pointer.
    void copy_from(const Model& source);
    // Moves the mesh of other (vertices, half-edges, facets, stitches, edge
    // groups, and the reference vertices those stitches name) to the end of
    // this model's lists; the rest goes when other is destroyed. With `whole`
    // every list, the roots and the perimeter loops move, and into a model
    // without elements also the unit and the bounding boxes (a reader moving
    // its finished scratch model in). The caller refreshes the derived data.
    Model& merge(Model& other, bool whole = false);

    // ---- the lists and the references, visited in one place ----
    // Calls f(list...) for every list of elements, in one fixed order, with
    // the matching list of each model given (f(a.vertlist, b.vertlist), ...).
    // Copy, merge, forgetting and the ownership checks all walk the lists
    // through here, so that a new list cannot be missed by one of them.
    template <class F, class... M>
    static void for_each_element_list(F&& f, M&... models) {
        f(models.vertlist...);
        f(models.refvertlist...);
        f(models.edgelist...);
        f(models.facelist...);
        f(models.stitchlist...);
        f(models.eqten_groups...);
        f(models.equal_length_groups...);
        f(models.equal_angle_groups...);
        f(models.orientlist...);
        f(models.loadlist...);
    }

    // What an element pointer held by the model is for. Copying re-maps every
    // kind; forgetting a removed element treats each kind its own way.
    enum class Ref {
        head,      // Edge::vert: never null
        link,      // the other mesh links (face, pair, next, prev, Face::edge); null allowed
        outgoing,  // entries of Vert::edge
        path,      // Vert::pred, the shortest-path back link; null allowed
        rep,       // Vert::rep, the representative of a welded group; never null
        record,    // vertices of stitches, orient records and motion paths
        member,    // entries of groups, roots, cut path, selection lists and tags
        loop,      // entries of the perimeter loops (derived)
        term,      // element terms of the conditions (derived)
    };
    // Calls f(kind, slot) for every pointer m holds to its own elements, where
    // slot is a T*& or a std::list / std::vector of T*. The keys of
    // motion_paths are not visited: they equal their path's vertex.
    template <class M, class F>
    static void for_each_reference(M& m, F&& f);

    uint64_t get_n_vert_all() const { return n_vert_all; }
    uint64_t get_n_vert_in() const { return n_vert_in; }
    uint64_t get_n_vert_out() const { return n_vert_out; }
    uint64_t get_n_edge_half() const { return n_edge_half; }
    uint64_t get_n_edge_in() const { return n_edge_in; }
    uint64_t get_n_edge_all() const { return n_edge_all; }
    uint64_t get_n_face_all() const { return n_face_all; }

    void clear_edge_flags();
    void clear_face_flags();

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

private:
    // Member-wise assignment without re-mapping; only copy_from uses it.
    Model& operator=(const Model& source);
};

template <class M, class F>
void Model::for_each_reference(M& m, F&& f) {
    for (auto& e : m.edgelist) {
        f(Ref::head, e.vert);
        f(Ref::link, e.face);
        f(Ref::link, e.pair);
        f(Ref::link, e.next);
        f(Ref::link, e.prev);
    }
    for (auto& face : m.facelist) f(Ref::link, face.edge);
    for (auto* verts : {&m.vertlist, &m.refvertlist})
        for (auto& v : *verts) {
            f(Ref::outgoing, v.edge);
            f(Ref::path, v.pred);
            f(Ref::rep, v.rep);
        }
    for (auto& s : m.stitchlist) {
        f(Ref::record, s.vert0);
        f(Ref::record, s.vert1);
    }
    for (auto& o : m.orientlist) f(Ref::record, o.verts);
    for (auto& entry : m.motion_paths) f(Ref::record, entry.second.vert);
    for (auto* groups : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
        for (auto& g : *groups) f(Ref::member, g.edges);
    f(Ref::member, m.roots);
    f(Ref::member, m.cutpath);
    f(Ref::member, m.selected_faces);
    f(Ref::member, m.selected_verts);
    f(Ref::member, m.selected_edges);
    f(Ref::member, m.selected_stitches);
    f(Ref::member, m.selected_groups);
    f(Ref::member, m.selected_orients);
    for (auto& entry : m.tags) {
        f(Ref::member, entry.second.faces);
        f(Ref::member, entry.second.verts);
        f(Ref::member, entry.second.edges);
    }
    for (auto& loop : m.perimloops) f(Ref::loop, loop);
    for (auto& set : m.constraintlist)
        for (auto* rows : {&set.equality, &set.objective, &set.super})
            for (auto& c : *rows) {
                f(Ref::term, c.p_area);
                for (auto* terms : {&c.p_height, &c.p_voltetra, &c.p_theta, &c.p_2_theta, &c.p_theta_2d,
                                    &c.p_fold, &c.p_el, &c.p_el2d, &c.p_elsq, &c.p_edgevec,
                                    &c.p_force_density, &c.p_corner})
                    f(Ref::term, *terms);
                f(Ref::term, c.p_coord);
                f(Ref::term, c.p_direction);
                f(Ref::term, c.p_spare);
                f(Ref::term, c.p_load);
                f(Ref::term, c.p_var_double);
                f(Ref::term, c.p_var_vector3d);
            }
}

}  // namespace plm
