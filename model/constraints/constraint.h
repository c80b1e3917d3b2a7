// One linearised condition and the set of conditions the solver projects onto.
#pragma once

#include <list>
#include <vector>

#include "model/elements.h"

namespace plm {

// A condition is a linear combination of terms (an element paired with a
// coefficient) plus its current residual `value`; it holds when the terms'
// changes sum to -value. Invariant: every element vector has as many entries as
// its coefficient vector, except p_2_theta, which has exactly twice as many.
class Constraint : public Component {
public:
    std::vector<Face*> p_area;          // facet area
    std::vector<Edge*> p_height;        // triangle height over the half-edge
    std::vector<Edge*> p_voltetra;      // volume of the hinge tetrahedron
    std::vector<Edge*> p_theta;         // sector angle at the head
    std::vector<Edge*> p_2_theta;       // angle between two directions (two entries per coefficient)
    std::vector<Edge*> p_theta_2d;      // crease-pattern sector angle at the head
    std::vector<Edge*> p_fold;          // fold angle
    std::vector<Edge*> p_el;            // 3D length
    std::vector<Edge*> p_el2d;          // crease-pattern length
    std::vector<Edge*> p_elsq;          // squared 3D length
    std::vector<Vert*> p_coord;         // vertex position
    std::vector<Edge*> p_edgevec;       // head minus tail
    std::vector<Edge*> p_force_density; // force-density unknown of the edge
    std::vector<Edge*> p_corner;        // head minus tail minus head of next
    std::vector<Component*> p_direction;  // never filled
    std::vector<Component*> p_spare;      // never filled
    std::vector<Load*> p_load;                            // must stay empty
    std::vector<Variable<double>*> p_var_double;          // scalar extra unknown
    std::vector<Variable<vector3dT<double>>*> p_var_vector3d;  // 3-vector extra unknown

    std::vector<double> k_voltetra;
    std::vector<double> k_area;
    std::vector<double> k_height;
    std::vector<double> k_theta;
    std::vector<double> k_2_theta;
    std::vector<double> k_theta_2d;
    std::vector<double> k_fold;
    std::vector<double> k_el;
    std::vector<double> k_el2d;
    std::vector<double> k_elsq;
    std::vector<vector3dT<double>> k_coord;
    std::vector<vector3dT<double>> k_edgevec;
    std::vector<double> k_force_density;
    std::vector<vector3dT<double>> k_corner;
    std::vector<vector3dT<double>> k_direction;
    std::vector<double> k_spare;
    std::vector<vector3dT<double>> k_load;
    std::vector<double> k_var_double;
    std::vector<vector3dT<double>> k_var_vector3d;

    double value = 0;  // current residual

    Constraint() = default;
    Constraint(const Constraint&) = default;
    Constraint& operator=(const Constraint&) = default;
    Constraint(Constraint&&) = default;
    Constraint& operator=(Constraint&&) = default;
    ~Constraint() = default;
    std::string get_type_name() const override { return "Constraint"; }

    // Back to a fresh record, keeping the storage of its vectors.
    void clear() {
        for (auto* terms : {&p_height, &p_voltetra, &p_theta, &p_2_theta, &p_theta_2d, &p_fold, &p_el, &p_el2d,
                            &p_elsq, &p_edgevec, &p_force_density, &p_corner})
            terms->clear();
        p_area.clear();
        p_coord.clear();
        p_direction.clear();
        p_spare.clear();
        p_load.clear();
        p_var_double.clear();
        p_var_vector3d.clear();
        for (auto* k : {&k_voltetra, &k_area, &k_height, &k_theta, &k_2_theta, &k_theta_2d, &k_fold, &k_el,
                        &k_el2d, &k_elsq, &k_force_density, &k_spare, &k_var_double})
            k->clear();
        for (auto* k : {&k_coord, &k_edgevec, &k_corner, &k_direction, &k_load, &k_var_vector3d}) k->clear();
        value = 0;
        id = -1;
        selected = 0;
        flag = false;
    }
};

// Conditions of one build. Every builder appends to `equality`; `objective`
// and `super` are carried, copied and numbered but never filled.
struct ConstraintSet {
    std::list<Constraint> equality;
    std::list<Constraint> objective;
    std::list<Constraint> super;

    ConstraintSet() = default;
    // A copy takes the rows, not the spare records.
    ConstraintSet(const ConstraintSet& o) : equality(o.equality), objective(o.objective), super(o.super) {}
    ConstraintSet& operator=(const ConstraintSet& o) {
        equality = o.equality;
        objective = o.objective;
        super = o.super;
        return *this;
    }

    // A new row at the end of `equality`. It reuses a record of an earlier
    // build when there is one, so a rebuild every solve step allocates
    // nothing once the records exist; the record is cleared here, where it
    // is written next, rather than in a pass of its own.
    Constraint& add_row() {
        if (spare_.empty()) return equality.emplace_back();
        equality.splice(equality.end(), spare_, spare_.begin());
        Constraint& row = equality.back();
        row.clear();
        return row;
    }

    // Empties the set; its records are kept for add_row.
    void recycle() {
        for (auto* rows : {&equality, &objective, &super}) spare_.splice(spare_.end(), *rows);
    }

private:
    // Records of earlier builds, not yet cleared: nothing reads them before
    // add_row clears them.
    std::list<Constraint> spare_;
};

// Index of each condition switch in a model's `option` block:
// model.option[ConstraintOptions::develop].
struct ConstraintOptions {
enum Index : int {
    penalty = 0,
    approximate = 1,
    adaptive_mesh = 2,
    rigid_segment = 3,
    lock_lengths = 4,
    develop = 5,
    develop_robust = 6,
    flat = 7,
    planar = 8,
    dev_convex = 9,
    dev_no_overlap = 10,
    boundary_keep = 11,
    boundary_shape_keep = 12,
    flat_boundary_angle = 13,
    reserved14 = 14,
    global_develop = 15,
    global_flat = 16,
    stitch = 17,
    follow_mv = 18,
    strict_mv = 19,
    avoid_thin = 20,
    overfold = 21,
    avoid_collision_vert = 22,
    fix_angle_all = 23,
    fix_angle_specified = 24,
    sector_inequality = 25,
    fix_intrinsic_angle = 26,
    fix_angle_specified2 = 27,
    fix_angle_all2 = 28,
    gravity = 29,
    tensegrity = 30,
    shaky = 31,
    second_order = 32,
    bending = 33,
    area_minimize = 34,
    support = 35,
    step_limiter = 36,
    count = 37
};
};

}  // namespace plm
