/*
 * Implements the shared model checks by walking the half-edge lists. The soundness check repeats
 * the pointer check on a copy, which catches a copy that still points into its source.
 */
#include "tests/support/model_checks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/consistency.h"
#include "tests/support/model_fixtures.h"

namespace plm::test {

void expect_sound(plm::Model& m) {
    EXPECT_TRUE(check_consistency(m));
    expect_all_pointers_owned(m);
    plm::Model copy(m);
    EXPECT_EQ(copy.vertlist.size(), m.vertlist.size());
    EXPECT_EQ(copy.edgelist.size(), m.edgelist.size());
    EXPECT_EQ(copy.facelist.size(), m.facelist.size());
    expect_all_pointers_owned(copy);
}

int loop_length(const plm::Edge* e) {
    int n = 0;
    const plm::Edge* c = e;
    do {
        ++n;
        c = c->next;
    } while (c && c != e && n < 1000);
    return n;
}

std::size_t count_type(const plm::Model& m, int type) {
    std::size_t n = 0;
    for (const plm::Edge& e : m.edgelist) n += e.type == type;
    // Both halves of an edge must carry the same type for the halving to be right.
    return n / 2;
}

double distance_to_fold_targets(const plm::Model& m) {
    double d = 0;
    // Border edges and flat edges are left out; a crease between two facets adds its distance once
    // per half.
    for (const plm::Edge& e : m.edgelist)
        if (e.face && e.pair && e.pair->face && e.type != plm::edge_flat)
            d += std::abs(e.target_fold_angle - e.fold_angle);
    return d;
}

bool finite(const vector3dT<double>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void expect_vec_near(const vector3dT<double>& a, const vector3dT<double>& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace plm::test
