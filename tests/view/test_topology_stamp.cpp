// Numbering only when the connectivity moved: the stamp of a model's
// topology revision and list sizes.
#include <gtest/gtest.h>

#include "model/change.h"
#include "tests/support/model_fixtures.h"
#include "view/topology_stamp.h"

using namespace plm;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

// A value assign_ids overwrites, to see whether it ran.
constexpr int marker = 12345;

// Every check marks first and numbers afterwards: if the marker is still on the first vertex, the
// numbering was skipped.
void mark(Model& m) { m.vertlist.front().id_var = marker; }
bool renumbered(const Model& m) { return m.vertlist.front().id_var != marker; }

TEST(NumberingStamp, NumbersOnlyWhenTheConnectivityMoved) {
    auto m = plm::test::flat_square_with_diagonal();
    NumberingStamp stamp;
    mark(*m);
    // A new stamp matches no model, so the first call numbers.
    stamp.number(*m);
    EXPECT_TRUE(renumbered(*m)) << "a model not numbered here yet";

    mark(*m);
    vert_at(*m, 0)->pos.z = 0.3;
    positions_changed(*m);
    stamp.number(*m);
    EXPECT_FALSE(renumbered(*m)) << "positions alone keep the numbering";

    struct Change {
        const char* what;
        void (*apply)(Model&);
    };
    // The last three changes only lengthen a list and leave the topology revision alone, so the
    // stamp has to compare list sizes too.
    const Change changes[] = {
        {"topology revision", [](Model& x) { ++x.revision.topology; }},
        {"a stitch added", [](Model& x) { x.stitchlist.emplace_back(vert_at(x, 0), vert_at(x, 2)); }},
        {"a reference point added", [](Model& x) { x.refvertlist.emplace_back(Vec3(1, 1, 0), Vec3(1, 1, 0)); }},
        {"an edge group added", [](Model& x) { x.equal_length_groups.emplace_back(); }},
    };
    // The changes pile up on one model. Each call to number also renews the stamp, so every round
    // tests its own change and not an earlier one.
    for (const Change& c : changes) {
        mark(*m);
        c.apply(*m);
        stamp.number(*m);
        EXPECT_TRUE(renumbered(*m)) << c.what;
    }
    EXPECT_EQ(m->stitchlist.front().id, 0) << "the new stitch took an id";

    auto other = plm::test::flat_square_with_diagonal();
    mark(*other);
    stamp.number(*other);
    EXPECT_TRUE(renumbered(*other)) << "another model";

    mark(*other);
    // The model has not changed since it was last numbered, so without forget the next call would
    // leave the marker in place.
    stamp.forget();
    stamp.number(*other);
    EXPECT_TRUE(renumbered(*other)) << "after forget";
}

TEST(TopologyStamp, SameModelSameRevisionSameSizes) {
    auto m = plm::test::flat_square_with_diagonal();
    // The stamp is a value taken at this moment; adding a load later does not alter it, and the
    // size of loadlist alone makes a new stamp differ.
    const TopologyStamp a = TopologyStamp::of(*m);
    EXPECT_EQ(a, TopologyStamp::of(*m));
    m->loadlist.emplace_back();
    EXPECT_NE(a, TopologyStamp::of(*m));
}

}  // namespace
