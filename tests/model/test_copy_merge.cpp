/*
 * Tests that a Model can be copied and merged without leaving a pointer into the wrong model, and
 * that its embedded solver and parameteriser start, reset and copy as expected. A fixture builds a
 * small mesh carrying one of each annotation. Two snapshots describe a model without keeping
 * pointers into it: signature turns links into list positions, and Values gathers plain settings
 * and numbers. The copy tests take both snapshots before copying, editing or destroying a model
 * and compare them afterwards. The merge tests compare raw addresses instead, because merged
 * elements are moved and not duplicated.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "model/boundary.h"
#include "model/consistency.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/tags.h"
#include "tests/support/assert_recorder.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

using plm::ConstraintOptions;
using plm::Edge;
using plm::Face;
using plm::Model;
using plm::Vert;
using plm::test::half_edge;
using plm::test::Vec3;
using plm::test::vert_at;

namespace {

// Two triangles with one of every annotation: a stitch to a reference
// vertex, groups, a load, an orient record, a motion path, selections, a cut
// path, a root, tags, and constraints holding a term of each kind (with the
// support-load term the equilibrium rows add under gravity).
std::unique_ptr<Model> annotated_square() {
    auto m = plm::test::flat_square_with_diagonal();
    Model& s = *m;
    Vert* v0 = vert_at(s, 0);
    Vert* v1 = vert_at(s, 1);
    Vert* v2 = vert_at(s, 2);
    Vert* v3 = vert_at(s, 3);
    Edge* e01 = half_edge(s, 0, 1);
    Edge* e02 = half_edge(s, 0, 2);
    Edge* e23 = half_edge(s, 2, 3);
    Face* f0 = plm::test::face_at(s, 0);
    Face* f1 = plm::test::face_at(s, 1);

    // The address of the new element is kept in a stitch, an orient record, a selection and a tag,
    // so the list has to leave its elements in place as it grows.
    Vert* anchor = &s.refvertlist.emplace_back(Vec3(2, 2, 0), Vec3(2, 2, 0));
    // One stitch reaches into refvertlist and the next joins two mesh vertices, so a copy has to
    // translate pointers into both vertex lists.
    s.stitchlist.emplace_back(v2, anchor);
    s.stitchlist.emplace_back(v0, v3);
    s.eqten_groups.emplace_back().edges = {e01, e23};
    s.equal_length_groups.emplace_back().edges = {e02->pair, e01};
    s.equal_angle_groups.emplace_back().edges = {e02};
    plm::Load* load = &s.loadlist.emplace_back();
    // v1 appears twice on purpose of order and length: a copy must keep repeats. The anchor sits
    // at index 4, the slot that the "orient" row of the ownership table overwrites.
    s.orientlist.emplace_back().verts = {v0, v1, v2, v3, anchor, v1};
    v2->pred = e02;

    v1->support = true;
    // record_keyframe files the position under current_frame, so the frame is set before each
    // call. Moving v1 in between gives two different keyframes, and frame 3 holds (1, 0, 0.5).
    s.current_frame = 0;
    record_keyframe(s, *v1);
    s.current_frame = 3;
    v1->pos = Vec3(1, 0, 0.5);
    record_keyframe(s, *v1);

    s.selected_faces = {f1};
    s.selected_verts = {v3, anchor};
    s.selected_edges = {e23};
    // Selections point at stitches, groups and orient records, so they can be filled in only after
    // those lists have their elements.
    s.selected_stitches = {&s.stitchlist.back()};
    s.selected_groups = {&s.equal_length_groups.front()};
    s.selected_orients = {&s.orientlist.front()};
    s.cutpath = {e02, e02->pair};
    s.roots = {f0->edge};
    tag_edges(s, {e01, e02}, "hinge");
    tag_faces(s, {f0}, "hinge");
    tag_verts(s, {v3, anchor}, "corner");

    s.option[ConstraintOptions::gravity] = true;
    s.option[ConstraintOptions::develop] = true;
    plm::ConstraintSet& set = s.constraintlist.emplace_back();
    // The same terms go into the three lists, so a copy that translated one list and skipped
    // another would show up in the signature.
    for (auto* list : {&set.equality, &set.objective, &set.super}) {
        plm::Constraint& c = list->emplace_back();
        c.p_area = {f0, f1};
        c.p_height = {e01};
        c.p_voltetra = {e02};
        c.p_theta = {e23};
        c.p_2_theta = {e01, e02};
        c.p_theta_2d = {e02->pair};
        c.p_fold = {e02};
        c.p_el = {e23->pair};
        c.p_el2d = {e01->pair};
        c.p_elsq = {e01};
        c.p_coord = {v0, v3};
        c.p_edgevec = {e23};
        c.p_force_density = {e02};
        c.p_corner = {e01};
        c.p_direction = {v1};
        // p_spare is untyped: it takes a face here and a vertex in the ownership table, so its
        // pointers must be recognised by address and not by type.
        c.p_spare = {f1};
        c.p_load = {load};
        // This term points at a member of the model itself and not at a list element, so a copy
        // has to redirect it separately to its own support_load.
        c.p_var_double = {&s.support_load};
        c.p_var_vector3d = {load};
        c.value = 0.25;
    }

    // Several of these differ from what a new Model holds: "in" against "mm", 0.5 against 1.0, 77
    // against 1000, 12 against 25. A copy that dropped such a field would fall back to the default
    // and fail the Values comparison.
    s.unit = "in";
    s.force_density_ratio = 0.5;
    s.triangulation_flexibility = 0.7;
    s.valley_limit = 0.1;
    s.mountain_limit = 0.2;
    s.thin_limit = 0.05;
    s.max_num_iteration = 77;
    s.precision_digit = 12;
    s.cp_rotation = {0, 1};
    s.uv_rotation = {0.6, 0.8};
    s.flat_rotation = {-1, 0};
    s.fix_stitch = true;
    s.step_residual = 1.5;
    // Lifts the solver's max_iteration off its default of 1000, so that Values can tell whether
    // the copy took it over.
    s.solver.raise_iteration_cap();
    // Numbering comes last because it has to see the finished lists; Values later compares the ids
    // it hands out.
    assign_ids(s);
    return m;
}

// Every pointer of a model as (list position) numbers, in one fixed walk:
// two models with equal signatures link the same elements the same way.
std::vector<long> signature(const Model& m) {
    // Maps the address of an element to its number. Each list gets its own base, so the fourth
    // vertex is 3 and the first edge 2000. The numbers stay distinct only while a list is shorter
    // than the gap to the next base, which is 100 for the first two group lists.
    std::unordered_map<const void*, long> at;
    auto number = [&at](const auto& list, long base) {
        long k = base;
        for (const auto& x : list) at[&x] = k++;
    };
    number(m.vertlist, 0);
    number(m.refvertlist, 1000);
    number(m.edgelist, 2000);
    number(m.facelist, 3000);
    number(m.stitchlist, 4000);
    number(m.eqten_groups, 5000);
    number(m.equal_length_groups, 5100);
    number(m.equal_angle_groups, 5200);
    number(m.orientlist, 6000);
    number(m.loadlist, 7000);
    at[&m.support_load] = 8000;
    std::vector<long> out;
    auto put = [&](const void* p) {
        // Null gives -1 and an address that this model does not own gives -2, so a lost link and a
        // foreign link read differently.
        if (p == nullptr) {
            out.push_back(-1);
            return;
        }
        auto it = at.find(p);
        out.push_back(it == at.end() ? -2 : it->second);
    };
    auto put_all = [&](const auto& c) {
        // The size goes in front of the elements, so {a}, {b, c} cannot read the same as {a, b},
        // {c}. An empty list gives -100 and the two-edge cut path -102, values that clash neither
        // with -1 and -2 nor with positions.
        out.push_back(-100 - static_cast<long>(c.size()));
        for (const auto* p : c) put(p);
    };
    for (const Edge& e : m.edgelist) {
        put(e.vert), put(e.face), put(e.pair), put(e.next), put(e.prev);
    }
    for (const auto* list : {&m.vertlist, &m.refvertlist})
        for (const Vert& v : *list) {
            put_all(v.edge);
            put(v.pred);
            put(v.rep);
        }
    for (const Face& f : m.facelist) put(f.edge);
    for (const plm::Stitch& s : m.stitchlist) put(s.vert0), put(s.vert1);
    for (const auto* list : {&m.eqten_groups, &m.equal_length_groups, &m.equal_angle_groups})
        for (const Model::Edgegroup& g : *list) put_all(g.edges);
    for (const Model::Orient& o : m.orientlist) put_all(o.verts);
    for (const auto& loop : m.perimloops) put_all(loop);
    put_all(m.roots);
    // The paths are looked up in vertex order because their keys are addresses, which differ
    // between a model and its copy. The const_cast only matches the key type; nothing is written
    // through it.
    for (const Vert& v : m.vertlist) {
        auto it = m.motion_paths.find(const_cast<Vert*>(&v));
        if (it == m.motion_paths.end()) continue;
        // Both the key and the vertex stored in the path are recorded, so a copy that renewed one
        // and not the other gives a different signature.
        put(&v);
        put(it->second.vert);
    }
    put_all(m.selected_faces), put_all(m.selected_verts), put_all(m.selected_edges);
    put_all(m.selected_stitches), put_all(m.selected_groups), put_all(m.selected_orients);
    put_all(m.cutpath);
    for (const plm::ConstraintSet& set : m.constraintlist)
        for (const auto* list : {&set.equality, &set.objective, &set.super})
            for (const plm::Constraint& c : *list) {
                put_all(c.p_area), put_all(c.p_height), put_all(c.p_voltetra), put_all(c.p_theta);
                put_all(c.p_2_theta), put_all(c.p_theta_2d), put_all(c.p_fold), put_all(c.p_el);
                put_all(c.p_el2d), put_all(c.p_elsq), put_all(c.p_coord), put_all(c.p_edgevec);
                put_all(c.p_force_density), put_all(c.p_corner), put_all(c.p_load);
                put_all(c.p_var_double), put_all(c.p_var_vector3d);
                put_all(c.p_direction), put_all(c.p_spare);
            }
    for (const auto& [name, tag] : m.tags) put_all(tag.faces), put_all(tag.verts), put_all(tag.edges);
    return out;
}

// Values that a copy keeps.
struct Values {
    // Compared exactly, with no tolerance: a copy has to hand over the same doubles, not recompute
    // them.
    std::vector<double> numbers;
    std::vector<int> ints;
    std::string unit;
    std::array<bool, ConstraintOptions::count> option;

    // Takes everything by value, so the snapshot stays usable after its model is destroyed.
    explicit Values(const Model& m) : unit(m.unit), option(m.option) {
        for (const Vert& v : m.vertlist) {
            numbers.insert(numbers.end(), {v.pos.x, v.pos.y, v.pos.z});
            ints.insert(ints.end(), {v.id, v.id_var, v.index_in, v.index_out, v.selected});
        }
        for (const Vert& v : m.refvertlist) ints.push_back(v.id);
        for (const Edge& e : m.edgelist) {
            numbers.insert(numbers.end(), {e.length, e.target_fold_angle, e.fold_angle, e.flexibility});
            ints.insert(ints.end(), {e.id, e.type, e.index, e.id_var, e.boundary});
        }
        for (const Face& f : m.facelist) ints.insert(ints.end(), {f.id, f.parity_mv, f.parity_supp});
        for (const plm::Stitch& s : m.stitchlist) ints.insert(ints.end(), {s.id, s.index});
        numbers.insert(numbers.end(),
                       {m.force_density_ratio, m.triangulation_flexibility, m.valley_limit, m.mountain_limit,
                        m.thin_limit, m.cp_rotation.first, m.cp_rotation.second, m.uv_rotation.first,
                        m.uv_rotation.second, m.flat_rotation.first, m.flat_rotation.second, m.step_residual,
                        m.solver.precision});
        ints.insert(ints.end(), {m.max_num_iteration, m.precision_digit, m.current_frame, m.fix_stitch,
                                 m.solver.max_iteration, m.support_load.id_var, m.ids_valid});
        for (uint64_t n : {m.n_var, m.n_vert_all, m.n_vert_out, m.n_vert_in, m.n_edge_half, m.n_edge_in,
                           m.n_edge_all, m.n_face_all, m.n_stitch_free, m.n_overlay, m.n_con})
            ints.push_back(static_cast<int>(n));
        for (const Vert& v : m.vertlist) {
            auto it = m.motion_paths.find(const_cast<Vert*>(&v));
            if (it == m.motion_paths.end()) continue;
            // Sorting by frame makes the result independent of the order in which the keyframes
            // are stored. For v1 the entries of frame 0 come first, then 3, 1, 0, 0.5.
            const std::map<int, Vec3> frames(it->second.keyframes.begin(), it->second.keyframes.end());
            // The explicit double is needed because braces forbid the implicit conversion from
            // int.
            for (const auto& [frame, p] : frames) numbers.insert(numbers.end(), {double(frame), p.x, p.y, p.z});
        }
    }
    bool operator==(const Values&) const = default;
};

}  // namespace

TEST(ModelContainer, NewModelDefaults) {
    Model m;
    EXPECT_EQ(m.unit, "mm");
    EXPECT_EQ(m.max_num_iteration, 1000);
    EXPECT_EQ(m.precision_digit, 25);
    EXPECT_EQ(m.force_density_ratio, 1.0);
    EXPECT_EQ(m.triangulation_flexibility, 1.0);
    for (const BoundingBox* box : {&m.bbox_face, &m.bbox, &m.bbox_uv, &m.bbox_cp, &m.bbox_flat}) {
        // An empty box is inside out, so growing it by min and max with a first point at x = 2
        // sets both limits to 2 without a special case.
        EXPECT_EQ(box->min, Vec3(DBL_MAX, DBL_MAX, DBL_MAX));
        EXPECT_EQ(box->max, Vec3(-DBL_MAX, -DBL_MAX, -DBL_MAX));
    }
    EXPECT_TRUE(m.ids_valid);
    EXPECT_EQ(m.n_var, 0u);
    EXPECT_EQ(m.support_load.id_var, -1);
    EXPECT_EQ(m.support_load.value, 0.0);
    // rigid_segment and stitch are the two options that start switched on; the streamed index
    // names the option that fails.
    for (int i = 0; i < ConstraintOptions::count; ++i)
        EXPECT_EQ(m.option[i], i == ConstraintOptions::rigid_segment || i == ConstraintOptions::stitch) << i;
    // uv and solver point back at the model that contains them. A plain memberwise copy would
    // leave these pointing at the source, which is why the copy tests check them again.
    EXPECT_EQ(m.uv.model, &m);
    EXPECT_EQ(m.solver.model, &m);
    EXPECT_EQ(m.cp_rotation, Model::Rotation(1, 0));
    plm::test::expect_all_pointers_owned(m);
}

// The source is destroyed before the copy is examined, so a pointer left over from it cannot pass
// by still naming a live element.
TEST(ModelCopy, CopyOwnsEveryPointerAndOutlivesItsSource) {
    auto source = annotated_square();
    // Checks the fixture first, so that a later ownership failure can be put down to the copy.
    ASSERT_TRUE(plm::test::all_pointers_owned(*source));
    const std::vector<long> links = signature(*source);
    const Values values(*source);
    // Kept for an address comparison and not read through, since the source is gone by then.
    const void* source_support_load = &source->support_load;

    auto copy = std::make_unique<Model>(*source);
    source.reset();  // whatever the copy still names in the source is freed now

    plm::test::expect_all_pointers_owned(*copy);
    EXPECT_EQ(signature(*copy), links);
    EXPECT_TRUE(Values(*copy) == values);
    EXPECT_EQ(copy->uv.model, copy.get());
    EXPECT_EQ(copy->solver.model, copy.get());
    // Equilibrium rows under gravity name the model's own support load.
    const plm::Constraint& row = copy->constraintlist.front().equality.front();
    // Stops the test if the list is empty, because front() below would then be undefined.
    ASSERT_EQ(row.p_var_double.size(), 1u);
    EXPECT_EQ(row.p_var_double.front(), &copy->support_load);
    EXPECT_NE(static_cast<const void*>(row.p_var_double.front()), source_support_load);
    // Paths are keyed by the copy's vertices.
    Vert* v1 = vert_at(*copy, 1);
    // Looking up the copy's own v1 proves the keys were translated; with the source's addresses as
    // keys the count would be 0, and at() would throw.
    ASSERT_EQ(copy->motion_paths.count(v1), 1u);
    EXPECT_EQ(copy->motion_paths.at(v1).vert, v1);
    EXPECT_EQ(copy->motion_paths.at(v1).get_point(3), Vec3(1, 0, 0.5));
    // The copy works as a model of its own.
    update_all(*copy);
    EXPECT_TRUE(check_consistency(*copy));
}

// Edits of several kinds are made in the copy: a value, a link, an appended, a replaced and a
// cleared list entry. Unchanged snapshots of the source then show that the two share no storage
// for these.
TEST(ModelCopy, EditingTheCopyLeavesTheSourceAlone) {
    auto source = annotated_square();
    const std::vector<long> links = signature(*source);
    const Values values(*source);
    // The lambda is called on the spot so that the list of positions can be const.
    const std::vector<Vec3> positions = [&] {
        std::vector<Vec3> p;
        for (const Vert& v : source->vertlist) p.push_back(v.pos);
        return p;
    }();

    Model copy(*source);
    for (Vert& v : copy.vertlist) v.pos += Vec3(0, 0, 1);
    half_edge(copy, 0, 1)->next = nullptr;
    copy.selected_verts.clear();
    copy.selected_edges.push_back(half_edge(copy, 1, 2));
    // Goes one level deeper than the list itself: the edges inside a group must also be separate
    // from those of the source.
    copy.eqten_groups.front().edges.push_back(half_edge(copy, 2, 0));
    copy.stitchlist.front().vert1 = vert_at(copy, 3);
    copy.cutpath.front() = half_edge(copy, 2, 3);
    copy.tags.clear();
    copy.constraintlist.front().equality.front().p_coord.front() = vert_at(copy, 2);
    copy.unit = "cm";
    copy.option[ConstraintOptions::flat] = true;

    EXPECT_EQ(signature(*source), links);
    EXPECT_TRUE(Values(*source) == values);
    int i = 0;
    for (const Vert& v : source->vertlist) EXPECT_EQ(v.pos, positions[i++]);
    plm::test::expect_all_pointers_owned(*source);
}

// The target starts as a different mesh, so equal signatures require the old elements to be gone
// as well as the new ones to be in place.
TEST(ModelCopy, CopyFromReplacesAnExistingModel) {
    auto source = annotated_square();
    auto target = plm::test::miura_ori(2, 2, 0.3);
    target->copy_from(*source);
    EXPECT_EQ(signature(*target), signature(*source));
    plm::test::expect_all_pointers_owned(*target);
    EXPECT_EQ(target->vertlist.size(), 4u);
    EXPECT_EQ(target->solver.model, target.get());

    const std::vector<long> before = signature(*target);
    // Here source and target are one object, so clearing the target before reading the source
    // would lose the model.
    target->copy_from(*target);  // copying onto itself changes nothing
    EXPECT_EQ(signature(*target), before);
}

// Covers the two ends of the range: a model with no elements, and a tetrahedron, whose surface has
// no rim.
TEST(ModelCopy, CopyOfEmptyAndOfClosedModels) {
    Model empty;
    Model empty_copy(empty);
    EXPECT_TRUE(empty_copy.vertlist.empty());
    EXPECT_EQ(empty_copy.unit, "mm");
    plm::test::expect_all_pointers_owned(empty_copy);

    auto tetra = plm::test::tetrahedron();
    Model tetra_copy(*tetra);
    EXPECT_EQ(signature(tetra_copy), signature(*tetra));
    plm::test::expect_all_pointers_owned(tetra_copy);
}

TEST(ModelCopy, PointerIntoAnotherModelBecomesNullWithAReport) {
    auto source = plm::test::flat_square_with_diagonal();
    // Built the same way as the source, so its elements match in position and content. Only their
    // addresses tell that they belong elsewhere.
    auto stranger = plm::test::flat_square_with_diagonal();
    // One end belongs to the source and the other does not, so the copy must keep the stitch and
    // clear just the foreign end.
    source->stitchlist.emplace_back(vert_at(*source, 0), vert_at(*stranger, 1));
    source->selected_edges.push_back(half_edge(*stranger, 0, 1));
    // Declared outside the block so that the copy can still be inspected after the recorder has
    // gone.
    std::unique_ptr<Model> copy;
    {
        plm::test::ExpectAssert expect("copy: pointer into another model");
        copy = std::make_unique<Model>(*source);
        // One report comes from the stitch's vert1 and one from the selected edge. The stitch's
        // vert0 is the source's own and adds none.
        EXPECT_EQ(expect.hits(), 2);
    }
    EXPECT_EQ(copy->stitchlist.front().vert0, vert_at(*copy, 0));
    EXPECT_EQ(copy->stitchlist.front().vert1, nullptr);
    // The foreign entry stays in the list as null and is not removed, so the entries keep their
    // places.
    EXPECT_EQ(copy->selected_edges.front(), nullptr);
}

TEST(ModelCopy, NullRootIsReported) {
    auto source = plm::test::flat_square_with_diagonal();
    // The null comes first, so the valid root behind it shows that copying carries on after the
    // report.
    source->roots = {nullptr, source->facelist.front().edge};
    // The expected text is the failed condition itself, as the assertion reports it.
    plm::test::ExpectAssert expect("(*it) != nullptr");
    Model copy(*source);
    EXPECT_EQ(copy.roots.front(), nullptr);
    EXPECT_EQ(copy.roots.back(), copy.facelist.front().edge);
}

// Gives the checker wrong models on purpose, since the other tests rely on its verdict. A checker
// that overlooked one kind of pointer would let a bad copy pass unseen.
TEST(OwnershipChecker, FindsAForeignPointerWhereverItIs) {
    auto stranger = plm::test::flat_square_with_diagonal();
    Vert* foreign_vert = vert_at(*stranger, 0);
    Edge* foreign_edge = half_edge(*stranger, 0, 1);
    // Each row plants one foreign pointer. The rows use front(), begin() and fixed indexes without
    // checks, so they depend on annotated_square filling those places. The lambdas capture by
    // reference, so stranger must outlive the loop.
    const std::vector<std::pair<const char*, std::function<void(Model&)>>> table = {
        {"edge link", [&](Model& m) { m.edgelist.front().next = foreign_edge; }},
        {"outgoing list", [&](Model& m) { m.vertlist.back().edge.push_back(foreign_edge); }},
        {"rep", [&](Model& m) { m.vertlist.front().rep = foreign_vert; }},
        {"stitch", [&](Model& m) { m.stitchlist.front().vert1 = foreign_vert; }},
        {"group", [&](Model& m) { m.equal_angle_groups.front().edges.push_back(foreign_edge); }},
        {"orient", [&](Model& m) { m.orientlist.front().verts[4] = foreign_vert; }},
        {"motion path", [&](Model& m) { m.motion_paths.begin()->second.vert = foreign_vert; }},
        {"selection", [&](Model& m) { m.selected_verts.push_back(foreign_vert); }},
        {"cut path", [&](Model& m) { m.cutpath.push_back(foreign_edge); }},
        {"tag", [&](Model& m) { m.tags["corner"].verts.push_back(foreign_vert); }},
        {"support load term",
         [&](Model& m) { m.constraintlist.front().super.front().p_var_double = {&stranger->support_load}; }},
        {"untyped term", [&](Model& m) { m.constraintlist.front().objective.front().p_spare = {foreign_vert}; }},
    };
    for (const auto& [what, spoil] : table) {
        // A fresh model for each row keeps the rows apart: a failure belongs to that row's pointer
        // and not to an earlier one.
        auto m = annotated_square();
        spoil(*m);
        EXPECT_FALSE(plm::test::all_pointers_owned(*m)) << what;
    }
}

TEST(ModelMerge, MergeIntoItselfChangesNothing) {
    auto m = annotated_square();
    const std::vector<long> before = signature(*m);
    // merge returns the model it was called on. Merging a model with itself must neither empty its
    // lists nor double them.
    EXPECT_EQ(&m->merge(*m), m.get());
    EXPECT_EQ(signature(*m), before);
}

TEST(ModelMerge, MovesTheMeshAndKeepsAddressesAndLinks) {
    auto target = plm::test::flat_square_with_diagonal();
    auto other = annotated_square();
    // Addresses are gathered as vertices, edges, faces, then stitches. The list built after the
    // merge must follow the same order for the two to compare equal.
    std::vector<const void*> moved;
    for (const Vert& v : other->vertlist) moved.push_back(&v);
    for (const Edge& e : other->edgelist) moved.push_back(&e);
    for (const Face& f : other->facelist) moved.push_back(&f);
    for (const plm::Stitch& s : other->stitchlist) moved.push_back(&s);
    // Read before the merge, because afterwards it is the number of the target's own edges to
    // skip.
    const std::size_t target_edges = target->edgelist.size();
    Edge* other_e01 = half_edge(*other, 0, 1);
    // The neighbours are saved as addresses, so the later checks show that moving left the links
    // untouched.
    Edge* links[] = {other_e01->pair, other_e01->next, other_e01->prev};

    EXPECT_EQ(&target->merge(*other), target.get());

    EXPECT_TRUE(other->vertlist.empty());
    EXPECT_TRUE(other->edgelist.empty());
    EXPECT_TRUE(other->facelist.empty());
    EXPECT_TRUE(other->stitchlist.empty());
    EXPECT_TRUE(other->eqten_groups.empty());
    EXPECT_TRUE(other->equal_length_groups.empty());
    EXPECT_TRUE(other->equal_angle_groups.empty());
    // Four vertices of each square make 8, and two faces of each make 4.
    EXPECT_EQ(target->vertlist.size(), 8u);
    EXPECT_EQ(target->facelist.size(), 4u);
    EXPECT_EQ(target->eqten_groups.size(), 1u);
    // Moved elements keep their addresses and order, after the target's own.
    std::vector<const void*> now;
    for (auto it = std::next(target->vertlist.begin(), 4); it != target->vertlist.end(); ++it) now.push_back(&*it);
    for (auto it = std::next(target->edgelist.begin(), target_edges); it != target->edgelist.end(); ++it)
        now.push_back(&*it);
    for (auto it = std::next(target->facelist.begin(), 2); it != target->facelist.end(); ++it) now.push_back(&*it);
    // Walked from the start without skipping, as the target had no stitches before the merge.
    for (const plm::Stitch& s : target->stitchlist) now.push_back(&s);
    EXPECT_EQ(now, moved);
    EXPECT_EQ(other_e01->pair, links[0]);
    EXPECT_EQ(other_e01->next, links[1]);
    EXPECT_EQ(other_e01->prev, links[2]);
    // Not renumbered: the moved vertices keep the numbers of their old model.
    EXPECT_EQ(vert_at(*target, 4)->id, 0);
}

// Stitches can point at reference vertices, so merging has to bring those along. Destroying the
// other model before the checks would expose a pin that was left behind.
TEST(ModelMerge, PinnedModelLeavesNoPointerIntoTheDestroyedOne) {
    auto target = plm::test::flat_square_with_diagonal();
    auto other = plm::test::flat_square_with_diagonal();
    Vert* pin = &other->refvertlist.emplace_back(Vec3(5, 5, 0), Vec3(5, 5, 0));
    Vert* loose = &other->refvertlist.emplace_back(Vec3(6, 6, 0), Vec3(6, 6, 0));
    Vert* pin2 = &other->refvertlist.emplace_back(Vec3(7, 7, 0), Vec3(7, 7, 0));
    other->stitchlist.emplace_back(vert_at(*other, 1), pin);
    // Here the pin is vert0, while in the stitch before it is vert1, so merging has to look at
    // both ends. This stitch is also welded, and its pin must move all the same.
    other->stitchlist.emplace_back(pin2, vert_at(*other, 3));
    other->stitchlist.back().welded = true;

    target->merge(*other);
    // Of the three reference vertices the two that stitches use have moved; the unused one stays
    // with its old model.
    EXPECT_EQ(other->refvertlist.size(), 1u);
    EXPECT_EQ(&other->refvertlist.front(), loose);
    other.reset();

    ASSERT_EQ(target->refvertlist.size(), 2u);
    // The same addresses in the same order show that the pins were moved and not copied.
    EXPECT_EQ(&target->refvertlist.front(), pin);
    EXPECT_EQ(&target->refvertlist.back(), pin2);
    // Merging moves elements but leaves derived data to the caller: boundary marks and perimeter
    // loops are rebuilt here before the model is updated and checked.
    mark_boundary(*target);
    build_perimeter_loops(*target);
    update_all(*target);
    plm::test::expect_all_pointers_owned(*target);
    EXPECT_TRUE(check_consistency(*target));
    // The squares share no edges, so each keeps a rim of its own.
    EXPECT_EQ(target->perimloops.size(), 2u);
}

TEST(EmbeddedRecords, SolverParameteriserAndConditionStartEmptyAndReset) {
    Model m;
    Solver& s = m.solver;
    EXPECT_EQ(s.max_iteration, 1000);
    EXPECT_EQ(s.precision, 1e-22);
    EXPECT_FALSE(s.limit_step);
    EXPECT_EQ(s.residual_norm2, 0.0);
    s.raise_iteration_cap();
    EXPECT_EQ(s.max_iteration, 10000);

    // reset frees the vectors and scratch and empties the Jacobian.
    s.X = Vector(5);
    s.motion = Vector(5);
    s.residual = Vector(2);
    s.spring_sum = Matrix(5, 3);
    s.jacobian.reset(2, 5);
    // Row 1, column 4 is the last cell of the 2 by 5 matrix, as indexes start at 0.
    s.jacobian.add(1, 4, 2.5);
    s.reset();
    for (const Vector* v : {&s.X, &s.motion, &s.residual}) {
        EXPECT_EQ(v->row, 0u);
        EXPECT_TRUE(v->data.empty());
    }
    EXPECT_EQ(s.spring_sum.row, 0u);
    EXPECT_TRUE(s.spring_sum.data.empty());
    EXPECT_TRUE(s.jacobian.entries().empty());
    // Reading an entry that is not stored gives 0.0, even after reset has emptied the matrix.
    EXPECT_EQ(s.jacobian.get(1, 4), 0.0);

    // set_model numbers the model it is bound to.
    auto square = plm::test::flat_square_with_diagonal();
    // An extra vertex with no edges must be counted and numbered too.
    square->vertlist.emplace_back(Vec3(2, 2, 0), Vec3(2, 2, 0));
    Solver loose;
    EXPECT_EQ(loose.model, nullptr);
    loose.set_model(square.get());
    EXPECT_EQ(loose.model, square.get());
    EXPECT_EQ(square->n_vert_all, 5u);
    // Each vertex takes three variable numbers, one for each coordinate. The first four use 0 to
    // 11, so the fifth starts at 12.
    EXPECT_EQ(square->vertlist.back().id_var, 12);
    {
        plm::test::ExpectAssert expect("m != nullptr");
        // A null model is reported and otherwise ignored: the solver stays bound to the square.
        loose.set_model(nullptr);
    }
    EXPECT_EQ(loose.model, square.get());

    UVParameterizer& uv = m.uv;
    EXPECT_EQ(uv.mode, boundary_original);
    EXPECT_EQ(uv.blend, 0.0);
    EXPECT_EQ(uv.boundary_weight, 0.0);
    EXPECT_FALSE(uv.factorised);
    for (const Matrix* x : {&uv.interior_uv, &uv.boundary_uv}) EXPECT_EQ(x->row * x->col, 0u);
    EXPECT_EQ(uv.extension, nullptr);
    // Set by hand so that the change back to false can be seen. A factorisation made for one mode
    // must not be used after the mode changes.
    uv.factorised = true;
    uv.set_mode(boundary_circle, 0.3);
    EXPECT_EQ(uv.mode, boundary_circle);
    EXPECT_EQ(uv.blend, 0.3);
    EXPECT_EQ(uv.boundary_weight, 0.1);
    EXPECT_FALSE(uv.factorised);
    uv.factorised = true;
    uv.reset_defaults();
    EXPECT_EQ(uv.mode, boundary_original);
    EXPECT_EQ(uv.blend, 0.0);
    // reset_defaults gives a weight of 0.1, while a newly built parameteriser has 0.0, so the two
    // states are not the same.
    EXPECT_EQ(uv.boundary_weight, 0.1);
    EXPECT_FALSE(uv.factorised);

    const plm::Constraint c;
    EXPECT_EQ(c.id, -1);
    EXPECT_EQ(c.selected, 0);
    EXPECT_FALSE(c.flag);
    EXPECT_EQ(c.value, 0.0);
    EXPECT_TRUE(c.p_area.empty() && c.p_2_theta.empty() && c.p_coord.empty() && c.p_var_double.empty());
    EXPECT_TRUE(c.k_voltetra.empty() && c.k_2_theta.empty() && c.k_coord.empty() && c.k_var_vector3d.empty());
}

TEST(EmbeddedRecords, CopyKeepsTheParameterisersStateAndTheSolverSettings) {
    auto source = plm::test::flat_square_with_diagonal();
    source->uv.set_mode(boundary_xy_projection, 0.25);
    source->uv.boundary_uv = Matrix(2, 2, {1, 2, 3, 4});
    source->uv.extension = std::make_shared<UVOperator>();
    // Has to follow set_mode, which clears this flag.
    source->uv.factorised = true;
    source->solver.precision = 1e-15;
    source->solver.limit_step = true;

    Model copy(*source);
    EXPECT_EQ(copy.uv.mode, boundary_xy_projection);
    EXPECT_EQ(copy.uv.blend, 0.25);
    EXPECT_EQ(copy.uv.boundary_weight, 0.1);
    EXPECT_TRUE(copy.uv.factorised);
    EXPECT_EQ(copy.uv.boundary_uv.data, source->uv.boundary_uv.data);
    // Equal contents at a different address show that the matrix was duplicated, unlike the
    // operator checked next.
    EXPECT_NE(copy.uv.boundary_uv.data.data(), source->uv.boundary_uv.data.data());
    // The operator does not change once built: copies share it.
    EXPECT_EQ(copy.uv.extension, source->uv.extension);
    EXPECT_EQ(copy.uv.model, &copy);
    EXPECT_EQ(copy.solver.precision, 1e-15);
    EXPECT_TRUE(copy.solver.limit_step);
    EXPECT_EQ(copy.solver.model, &copy);
}
