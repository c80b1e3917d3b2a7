// Seeded random sequences of the model's public edits on the public FOLD
// fixtures and on small generated sheets, worked in a Workspace as the
// program does: its undo history, its solve step. After every operation the
// current model must be sound: its consistency check passes, every pointer it
// holds is its own, and no assertion failed on the way.
//
// Each sequence is fixed by its seed. CI runs sequences for a short time;
// PLM_RANDOM_EDIT_SECONDS runs them longer, PLM_RANDOM_EDIT_SEED replays one.
// A failure prints the seed, the sheet and the operations up to the failing
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>


#include "app/menu_commands.h"
#include "app/parameter_commands.h"
#include "app/pattern_commands.h"
#include "app/workspace.h"
#include "core/assert.h"
#include "core/constants.h"
#include "core/messages.h"
#include "files/fold_reader.h"
#include "files/fold_writer.h"
#include "linalg/dense.h"
#include "model/boundary.h"
#include "model/change.h"
#include "model/consistency.h"
#include "model/constraints/constraint_set.h"
#include "model/cut_path.h"
#include "model/forces.h"
#include "model/geometry.h"
#include "model/mesh_builder.h"
#include "model/model.h"
#include "model/numbering.h"
#include "model/ownership.h"
#include "model/parts.h"
#include "model/selection.h"
#include "model/stitches.h"
#include "model/tags.h"
#include "model/tool_edits.h"
#include "model/topology_edits.h"
#include "model/transforms.h"
#include "model/triangulation.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/model_fixtures.h"

using namespace plm;

namespace {

using Rng = std::mt19937_64;
using Opt = ConstraintOptions;
using Vec3 = vector3dT<double>;

// Larger models are set aside for a fresh sheet: each check walks the whole
// model, and the point is many operations, not large ones.
constexpr size_t kMaxHalfEdges = 4000;
// run_sequence counts from 0 to this number inclusive, so a sequence has 81 rounds. A round that
// loads a sheet takes one of them, though it is not added to the operations reported at the end.
constexpr int kOpsPerSequence = 80;

// An unset or empty variable gives the fallback. Anything else goes through strtod, which stops at
// the first character that does not fit and returns 0 when no number stands at the start. A seed
// read this way passes through a double, exact for whole numbers up to 2^53.
double env_number(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtod(text, nullptr);
}

// Failed assertions and the last console lines, while a sequence runs.
class Watch {
public:
    // Both handlers capture `this`, so the object has to stay where it is until the destructor has
    // put the earlier handlers back. The lock lets a handler run on another thread while the
    // sequence reads the lists.
    Watch() {
        previous_assert_ = set_assert_handler([this](const AssertFailure& f) {
            std::lock_guard<std::mutex> lock(mutex_);
            // The expression comes first in the text because geometry_check recognises a failure
            // by how it begins. Putting the source or the line in front would stop that filter
            // from matching.
            failures_.push_back(f.expr + " (" + f.source + ":" + std::to_string(f.line) + ")");
        });
        previous_sink_ = set_message_sink([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            console_.push_back(text);
            // Twelve messages are kept: the thirteenth pushes out the oldest, so a long run does
            // not gather its whole output in memory.
            if (console_.size() > 12) console_.pop_front();
        });
    }
    // Runs at the end of the inner block in the test, so what follows that block meets the
    // handlers that were installed before.
    ~Watch() {
        set_assert_handler(previous_assert_);
        set_message_sink(previous_sink_);
    }
    std::vector<std::string> take_failures() {
        std::lock_guard<std::mutex> lock(mutex_);
        // The exchange hands over the list and leaves an empty one, so each call returns only what
        // failed since the call before. soundness relies on this to tell the failures of an
        // operation from those of the check that follows it.
        return std::exchange(failures_, {});
    }
    std::string console_tail() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        // Messages are joined as they came, with no line break added between them.
        for (const std::string& line : console_) out += line;
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> failures_;
    std::deque<std::string> console_;
    AssertHandler previous_assert_;
    MessageSink previous_sink_;
};

// Returns 0 to n - 1. n must be at least 1, since n - 1 wraps round for 0; callers test for an
// empty list first. The standard leaves the mapping from engine to distribution open, so a seed
// repeats its sequence only with the same standard library.
size_t below(Rng& rng, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
double uniform(Rng& rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
// Takes one draw from the engine, like below, so adding or dropping a coin in an operation shifts
// all later draws of the sequence.
bool coin(Rng& rng) { return below(rng, 2) == 1; }

// Picks one element and adds its place to the note: the sixth of 24 edges reads "e5/24 ". An empty
// list gives null and uses no draw, so how many draws an operation takes depends on the model. The
// pointer goes straight into the model's list and holds as long as that element stays in it.
template <class T>
T* pick(std::list<T>& list, Rng& rng, std::string& note, const char* kind) {
    if (list.empty()) return nullptr;
    const size_t k = below(rng, list.size());
    note += std::string(kind) + std::to_string(k) + "/" + std::to_string(list.size()) + " ";
    return &*std::next(list.begin(), static_cast<long>(k));
}

// Follows `next` from `e` until it comes back, so the result starts with `e` and has one half-edge
// per corner. The size limit ends the walk when a damaged ring does not return to its start; such
// a ring then counts as a very long loop.
std::vector<Edge*> loop_of(Edge* e) {
    std::vector<Edge*> loop;
    Edge* h = e;
    do {
        loop.push_back(h);
        h = h->next;
    } while (h != e && loop.size() < 100000);
    return loop;
}

// ---- the sheets ----

std::unique_ptr<Model> model_from_fold(const std::string& text) {
    auto m = std::make_unique<Model>();
    // Null stands for a text the reader refused, and the model begun for it is dropped here.
    // sources uses that to sift the fixtures, and the round trip uses it to notice a file that
    // cannot be read back.
    if (!load_fold_text(*m, text).ok) return nullptr;
    return m;
}

// A grid of quads with jittered corners and some cells left out, as a reader
// leaves it before the triangulation: the polygons the split and the
// triangulation operations need.
std::unique_ptr<Model> quad_sheet(Rng& rng) {
    // One to three cells across and, with the next draw, one to three up, so a sheet has between
    // one and nine cells before the holes.
    const int n = 1 + static_cast<int>(below(rng, 3));
    const int k = 1 + static_cast<int>(below(rng, 3));
    auto m = std::make_unique<Model>();
    MeshBuilder b(*m);
    // Vertices go in row by row, which puts the corner at column i of row j at index j * (n + 1) +
    // i. The facets below are built from that numbering.
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= n; ++i) {
            // One draw per statement: the order of the draws is the sequence.
            const double x = i + uniform(rng, -0.2, 0.2);
            // A shift of at most 0.2 is less than half the spacing of 1, so neighbouring corners
            // keep their order: the largest x in column 0 is 0.2, the smallest in column 1 is 0.8.
            const double y = j + uniform(rng, -0.2, 0.2);
            b.add_vertex(Vec3(x, y, uniform(rng, -0.3, 0.3)));
        }
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < n; ++i) {
            // A sheet of a single cell keeps it, and takes no draw for it. Larger sheets lose
            // about one cell in five, and by chance may lose them all; run_sequence then finds no
            // facets and loads another sheet.
            if (n * k > 1 && below(rng, 5) == 0) continue;  // a hole
            // Index of the cell's lower left corner. With n = 2, the cell at i = 0, j = 1 has a =
            // 3 and the corners 3, 4, 7, 6, which run anticlockwise seen from above, the same way
            // round in each cell.
            const size_t a = static_cast<size_t>(j * (n + 1) + i);
            b.add_face({a, a + 1, a + n + 2, a + n + 1});
        }
    // No triangulation is called from here on, so the cells keep four corners and has_polygons is
    // true for any sheet with a cell left. The first rounds on such a sheet draw only from the
    // operations marked on_polygons.
    b.repair();
    mark_boundary(*m);
    build_perimeter_loops(*m);
    assign_ids(*m);
    take_rest_lengths(*m);
    return m;
}

// The maker gets the sequence's generator, so a generated sheet follows from the seed just as the
// edits do. It may return null, which reseed passes on as a failed load.
struct Source {
    std::string name;
    std::function<std::unique_ptr<Model>(Rng&)> make;
};

// The order of this list is part of what a seed means, since any_sheet draws an index into it.
// Adding, removing or moving an entry gives old seeds other sheets.
std::vector<Source> sources() {
    std::vector<Source> out = {
        {"Miura-ori", [](Rng& r) {
             // One to four by one to three, with the size drawn in separate statements before the
             // third value, so the draws come in a fixed order.
             const int n = 1 + static_cast<int>(below(r, 4));
             const int k = 1 + static_cast<int>(below(r, 3));
             return test::miura_ori(n, k, uniform(r, 0, 1.2));
         }},
        {"degree-4 vertex", [](Rng& r) { return test::degree4_vertex(uniform(r, 0, 1)); }},
        {"tetrahedron", [](Rng&) { return test::tetrahedron(); }},
        {"pinched squares", [](Rng&) { return test::build_model(test::pinched_squares_sheet()); }},
        {"quad sheet", [](Rng& r) { return quad_sheet(r); }},
    };
    const std::string dir = test::fixtures_dir();
    // Without the fixtures folder the generated sheets are enough to run on. A seed found with the
    // fixtures present picks other sheets here, so it has to be replayed with them.
    if (dir.empty()) return out;
    std::vector<std::filesystem::path> files;
    // The size limit of 40000 bytes leaves out large files, in keeping with the limit on
    // half-edges. The extension is tested first, so the size is asked only of .fold files.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(dir) / "fold"))
        if (entry.path().extension() == ".fold" && entry.file_size() <= 40000) files.push_back(entry.path());
    // A directory is listed in no particular order. Without the sort, the same seed could load
    // another file on another machine.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        // The text is shared by the copies of the maker and parsed anew on each call, so every
        // sequence gets a model of its own and no edit reaches the next one.
        auto text = std::make_shared<std::string>(s.str());
        // Only files that load; the refused ones have their own tests.
        if (!model_from_fold(*text)) continue;
        out.push_back({path.filename().string(), [text](Rng&) { return model_from_fold(*text); }});
    }
    return out;
}

// ---- saving and reloading ----

bool has_polygons(Model& m);

// Parts counted afresh on a copy, whatever the model's own record says.
size_t part_count(const Model& m) {
    // The count needs `roots` emptied first, and `m` is const, so both steps happen on a copy that
    // is thrown away.
    Model copy(m);
    copy.roots.clear();
    count_parts(copy);
    return copy.roots.size();
}

// The crease types of every edge by its ends' file indices (vertlist, then
// refvertlist), both halves once; flat edges left out when the file merges
// facets across them. Several facets on one vertex pair: each type once per edge.
std::multiset<std::pair<std::pair<size_t, size_t>, int>> creases_by_ends(const Model& m, bool flat_too) {
    // Two models hold their vertices at different addresses, so ends are compared by place in the
    // lists. The reference vertices are numbered after the ordinary ones: with 10 of those, the
    // first reference vertex is 10.
    std::map<const Vert*, size_t> index;
    for (const auto* list : {&m.vertlist, &m.refvertlist})
        for (const Vert& v : *list) index.emplace(&v, index.size());
    std::multiset<std::pair<std::pair<size_t, size_t>, int>> out;
    for (const Edge& e : m.edgelist) {
        // Of the two halves, the one at the lower address speaks for the edge and the other is
        // passed over. A half without a pair has no second end to read and is left out.
        if (!e.pair || e.pair < &e) continue;
        // Open on a side (the cut path marks welded edges as boundary too).
        const bool border = !e.face || !e.pair->face;
        if (!border && !flat_too && e.type == edge_flat) continue;
        const size_t a = index.at(e.vert), b = index.at(e.pair->vert);
        // The smaller index goes first, so an edge from 7 to 3 and one from 3 to 7 give the same
        // key. A border is entered as unassigned whatever type it holds, so a different type on a
        // border does not count as a change.
        out.emplace(std::minmax(a, b), border ? edge_unassigned : e.type);
    }
    return out;
}

// Counts half-edges that have a facet by their unordered pair of ends, taking the start from
// `prev`. An edge between two facets counts 2 and a border counts 1; more than 2 means that
// several edges lie on the same two vertices.
size_t most_facets_on_an_edge(const Model& m) {
    std::map<std::pair<const Vert*, const Vert*>, size_t> sides;
    size_t most = 0;
    for (const Edge& e : m.edgelist)
        if (e.face && e.prev) most = std::max(most, ++sides[std::minmax(e.vert, e.prev->vert)]);
    return most;
}

// The bound is relative and taken for each coordinate: at 2.0 a difference of 2e-14 still passes,
// at 0.001 only 1e-17. The tiny constant leaves some room where both values are so near zero that
// the relative part vanishes.
bool same_to_written_precision(const Vec3& a, const Vec3& b) {
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a[k] - b[k]) > 1e-14 * std::max(std::fabs(a[k]), std::fabs(b[k])) + 1e-300) return false;
    return true;
}

// What a save and its reload (`back`) changed: the counts of vertices,
// half-edges, facets and parts, crease types, positions; and whether a
// second round trip writes the same bytes twice. Empty when nothing changed.
std::string round_trip_changes(const Model& m, const Model& back, bool write_tri) {
    // A model with polygons comes back as triangles: only its vertices are the same.
    const bool triangles = !has_polygons(const_cast<Model&>(m));
    std::string out;
    // Adds one line such as "facets 12 became 14" and nothing when the counts agree, so an empty
    // `out` keeps its meaning of no change.
    auto differ = [&](const char* what, size_t a, size_t b) {
        if (a != b) out += std::string(what) + " " + std::to_string(a) + " became " + std::to_string(b) + "\n";
    };
    differ("vertices", m.vertlist.size(), back.vertlist.size());
    differ("reference vertices", m.refvertlist.size(), back.refvertlist.size());
    if (triangles) differ("facets", m.facelist.size(), back.facelist.size());
    // A file has one edge per vertex pair: where four or more facets meet
    // on one (two welded pairs, say), it cannot say which are welded to which
    // (so how many border twins there are), nor give each pair its own crease.
    if (triangles && most_facets_on_an_edge(m) <= 3) {
        differ("half-edges", m.edgelist.size(), back.edgelist.size());
        differ("parts", part_count(m), part_count(back));
        // `write_tri` also decides whether flat edges are compared: a file of triangles keeps
        // them, one of polygons does not.
        const auto before = creases_by_ends(m, write_tri), after = creases_by_ends(back, write_tri);
        if (before != after) {
            out += "crease types changed:";
            for (const auto* side : {&before, &after}) {
                out += side == &before ? "\n  was" : "\n  now";
                const auto& other = side == &before ? after : before;
                // upper_bound jumps to the next distinct key, so a crease present three times is
                // looked at once. Only keys whose count differs are printed: " 3-7:2x1" is one
                // edge between vertices 3 and 7 with type 2.
                for (auto it = side->begin(); it != side->end(); it = side->upper_bound(*it))
                    if (side->count(*it) != other.count(*it))
                        out += " " + std::to_string(it->first.first) + "-" + std::to_string(it->first.second) + ":" +
                               std::to_string(it->second) + "x" + std::to_string(side->count(*it));
            }
            out += "\n";
        }
    }
    // Positions are compared in list order, so a reordering of the vertices shows up as a move as
    // well. The sizes must agree first, or `b` would run past the end of the shorter list; the
    // count line above has reported the difference in that case.
    if (m.vertlist.size() == back.vertlist.size()) {
        auto b = back.vertlist.begin();
        for (const Vert& v : m.vertlist)
            if (!same_to_written_precision(v.pos, (b++)->pos)) {
                out += "a vertex moved\n";
                break;
            }
    }
    // The first save rounds the positions to the file's digits, and the
    // angles computed from them may differ in the last digit written; from
    // then on a save and reload of the triangles must change nothing at all.
    // (Polygons that are not plane are triangulated anew on each load, and
    // the flat lines folded past a right angle then are turned: their bytes
    // settle only after some round trips.)
    const std::string second = fold_text(back, write_tri);
    // The reloaded model is saved and loaded once more, so `second` is compared with a save made
    // from its own reading, not with the text of the first save.
    auto again_back = model_from_fold(second);
    if (!again_back) out += "the second save is refused\n";
    // When the second save is refused, `again` is set to `second` itself, so the byte comparison
    // finds nothing and the refusal is the one line reported.
    if (const std::string again = again_back ? fold_text(*again_back, write_tri) : second;
        triangles && write_tri && again != second) {
        const std::string& text = second;
        // The first line that differs.
        size_t at = 0;
        while (at < text.size() && at < again.size() && text[at] == again[at]) ++at;
        // Start of the line that holds the first difference: one past the line break before it, or
        // 0 when the difference is in the first line.
        const size_t line = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        // Looks back from the difference for the last `": `, the end of a JSON key, then for the
        // quote that opens it, so the report can name the key. With no key before it, `key + 1`
        // wraps to 0 and the name printed is empty.
        const size_t key = text.rfind("\": ", at);
        const size_t key_start = key == std::string::npos ? 0 : text.rfind('"', key - 1);
        out += "a second save writes other bytes, in " + text.substr(key_start, key + 1 - key_start) + " from line " +
               std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(line), '\n') + 1) + ": " +
               text.substr(line, text.find('\n', at) - line) + " / " +
               again.substr(line, again.find('\n', at) - line) + "\n";
    }
    // The heading is added only when there is something to report, because the caller reads an
    // empty text as a faithful round trip.
    if (!out.empty()) out = std::string(write_tri ? "triangles" : "polygons") + ":\n" + out;
    return out;
}

// ---- one sequence ----

// The menu commands' camera requests go nowhere here.
struct NoCanvases : CommandCanvases {
    void center_view(Canvas, double) override {}
    void push_view(Canvas) override {}
    void set_projection(Canvas, bool, bool) override {}
};

// State that lasts through one sequence. m() follows `poly_current`, so it needs a model to be
// present, and a reference taken from it goes stale once an operation makes another snapshot
// current; ask for it again after a snapshot, an undo or a solver step.
struct Run {
    Rng rng;
    const std::vector<Source>& sheets;
    Workspace ws;  // the undo history; the current model is the one edited
    std::string round_trip_failure;  // what a save and reload changed

    Run(uint64_t seed, const std::vector<Source>& s) : rng(seed), sheets(s) {}
    Model& m() { return *ws.poly_current; }
    bool has_model() const { return ws.has_model(); }
};

// The history, its few last snapshots kept, with `model` as the current one.
void make_current(Workspace& ws, const Model& model) {
    ws.clear_history();
    ws.polyhedra.emplace_back(model);
    ws.poly_current = std::prev(ws.polyhedra.end());
    // The solver has to refer to the copy in the history. The model passed in belongs to the
    // caller, and both callers destroy theirs soon after this returns.
    ws.poly_current->solver.set_model(&*ws.poly_current);
    ws.load_constraints();
}

struct Operation {
    const char* name;
    // Returns what it picked and did, for the operation list.
    std::function<std::string(Run&)> apply;
    bool on_polygons = false;  // one of the steps a reader takes before all facets are triangles
    bool moves = false;        // solver steps, which may pass through degenerate shapes
};

// Stops at the first facet with more than three corners. A model without facets has no polygons,
// so it counts as triangulated.
bool has_polygons(Model& m) {
    for (Face& f : m.facelist)
        if (loop_of(f.edge).size() > 3) return true;
    return false;
}

// Uses one draw for the source, then whatever draws its maker takes. The name goes into the note
// first, so a sheet that fails to load is still named in the report.
std::unique_ptr<Model> any_sheet(Run& r, std::string& note) {
    const Source& s = r.sheets[below(r.rng, r.sheets.size())];
    note += s.name;
    return s.make(r.rng);
}

// False when the sheet did not load.
bool reseed(Run& r, std::string& note) {
    auto sheet = any_sheet(r, note);
    if (!sheet) return false;
    // The history gets a copy of the sheet, and the original is freed on return.
    make_current(r.ws, *sheet);
    return true;
}

// The topology is refreshed before the constraints, which are built over the mesh as it then
// stands. The empty text lets an operation with nothing to add return this call as its note.
std::string refresh_after_edit(Model& m) {
    topology_changed(m);
    set_constraints(m);
    return {};
}

// Polygons are split before any condition is built over them.
std::string refresh_after_split(Model& m) {
    topology_changed(m);
    // While polygons remain the constraints are left alone; the split or triangulation that
    // removes the last polygon is the one that sets them.
    if (!has_polygons(m)) set_constraints(m);
    return {};
}

// Built once and shared by all sequences. run_sequence draws an index into this table, so adding,
// removing or moving an entry changes what every seed does, and an old seed no longer replays its
// failure.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"cut", [](Run& r) {
             std::string note;
             // A refusal is a normal outcome and is only noted. No refresh follows a cut, flip,
             // collapse or facet removal here, so the soundness check sees the model just as the
             // edit itself left it.
             if (Edge* e = pick(r.m().edgelist, r.rng, note, "e")) note += cut_edge(r.m(), e) ? "cut" : "refused";
             return note;
         }},
        {"flip", [](Run& r) {
             std::string note;
             if (Edge* e = pick(r.m().edgelist, r.rng, note, "e")) note += flip_edge(r.m(), e) ? "flipped" : "refused";
             return note;
         }},
        {"collapse", [](Run& r) {
             std::string note;
             if (Edge* e = pick(r.m().edgelist, r.rng, note, "e"))
                 note += collapse_edge(r.m(), e) ? "collapsed" : "refused";
             return note;
         }},
        {"delete facet", [](Run& r) {
             std::string note;
             if (Face* f = pick(r.m().facelist, r.rng, note, "f")) delete_face(r.m(), f);
             return note;
         }},
        {"split facet", [](Run& r) {
             std::vector<Face*> polygons;
             for (Face& f : r.m().facelist)
                 if (loop_of(f.edge).size() > 3) polygons.push_back(&f);
             if (polygons.empty()) return std::string("no polygon");
             const std::vector<Edge*> loop = loop_of(polygons[below(r.rng, polygons.size())]->edge);
             const size_t i = below(r.rng, loop.size());
             // The second corner lies 2 to size - 2 places further on, so it is neither the first
             // corner nor next to it. A quad leaves only the opposite corner; with six corners, i
             // = 5 and a draw of 1 give (5 + 2 + 1) % 6 = 2. Only loops longer than three get
             // here, so the draw has at least one value.
             const size_t j = (i + 2 + below(r.rng, loop.size() - 3)) % loop.size();
             split_face(r.m(), loop[i], loop[j]);
             refresh_after_split(r.m());
             return "corners " + std::to_string(i) + "," + std::to_string(j) + " of " + std::to_string(loop.size());
         }, true},
        {"triangulate facet", [](Run& r) {
             std::string note;
             if (Edge* e = pick(r.m().edgelist, r.rng, note, "e")) triangulate_face(r.m(), e);
             refresh_after_split(r.m());
             return note;
         }, true},
        {"triangulate all", [](Run& r) {
             triangulate_all(r.m());
             return refresh_after_split(r.m());
         }, true},
        {"flip folded diagonals", [](Run& r) {
             std::string note;
             if (Edge* e = pick(r.m().edgelist, r.rng, note, "e")) flip_folded_diagonals(r.m(), e);
             return note;
         }, true},
        {"cut path from facet", [](Run& r) {
             std::string note;
             cutpath_from_face(r.m(), pick(r.m().facelist, r.rng, note, "f"));
             return note + std::to_string(r.m().cutpath.size()) + " entries";
         }},
        {"extend cut path", [](Run& r) {
             std::string note;
             if (Edge* e = pick(r.m().edgelist, r.rng, note, "e")) extend_cutpath(r.m(), e);
             return note;
         }},
        {"reroute cut path", [](Run& r) {
             std::string note;
             if (Face* f = pick(r.m().facelist, r.rng, note, "f")) reroute_cutpath(r.m(), f);
             return note;
         }},
        {"close cut path", [](Run& r) {
             auto& path = r.m().cutpath;
             if (path.empty()) return std::string("no path");
             const size_t k = below(r.rng, path.size());
             close_cutpath(r.m(), *std::next(path.begin(), static_cast<long>(k)));
             return "entry " + std::to_string(k);
         }},
        {"trim cut path", [](Run& r) {
             auto& path = r.m().cutpath;
             if (path.size() < 2) return std::string("short path");
             // The two entries are drawn independently, so they may be the same one or come in
             // reverse order. trim_cutpath is given them as they fall.
             const size_t a = below(r.rng, path.size());
             const size_t b = below(r.rng, path.size());
             trim_cutpath(r.m(), std::next(path.begin(), static_cast<long>(a)),
                          std::next(path.begin(), static_cast<long>(b)));
             return std::to_string(a) + "," + std::to_string(b);
         }},
        {"cut along path", [](Run& r) {
             // The length is noted before the cut, because afterwards the path may no longer be
             // what it was.
             const std::string note = std::to_string(r.m().cutpath.size()) + " entries";
             cut_along_path(r.m());
             set_constraints(r.m());
             return note;
         }},
        {"stitch boundary", [](Run& r) {
             stitch_boundary(r.m());
             return refresh_after_edit(r.m());
         }},
        {"stitch coincident", [](Run& r) {
             const int digits = static_cast<int>(below(r.rng, 8));
             stitch_coincident(r.m(), digits);
             refresh_after_edit(r.m());
             return "digits " + std::to_string(digits);
         }},
        {"stitch two vertices", [](Run& r) {
             std::string note;
             Vert* a = pick(r.m().vertlist, r.rng, note, "v");
             Vert* b = pick(r.m().vertlist, r.rng, note, "v");
             // Both picks may land on the same vertex, and a stitch needs two different ones. In
             // that case the note still shows the picks, but nothing is added and nothing
             // refreshed.
             if (a && b && a != b) {
                 r.m().stitchlist.emplace_back(a, b).welded = coin(r.rng);
                 refresh_after_edit(r.m());
             }
             return note;
         }},
        {"mirror", [](Run& r) {
             mirror(r.m());
             return refresh_after_edit(r.m());
         }},
        {"flip orientation", [](Run& r) {
             flip_orientation(r.m());
             return refresh_after_edit(r.m());
         }},
        {"transform", [](Run& r) {
             // Turns the sheet about the z axis, scales it along z by 0.5 to 2 and shifts it in x.
             // The factor is positive, so the sheet is not mirrored, but lengths of lines out of
             // the plane do change.
             const double a = uniform(r.rng, -pi, pi);
             Matrix t(4, 4);
             t(0, 0) = std::cos(a);
             t(0, 1) = -std::sin(a);
             t(1, 0) = std::sin(a);
             t(1, 1) = std::cos(a);
             t(2, 2) = uniform(r.rng, 0.5, 2);
             t(3, 3) = 1;
             t(0, 3) = uniform(r.rng, -3, 3);
             apply_transform(r.m(), t);
             return "angle " + std::to_string(a);
         }},
        {"annotate", [](Run& r) {
             // References for the removals to purge: selections, a group,
             // tags, a keyframe and an orient record.
             std::string note;
             Model& m = r.m();
             for (int k = 0; k < 3; ++k) {
                 if (Edge* e = pick(m.edgelist, r.rng, note, "e")) e->selected = 1;
                 if (Face* f = pick(m.facelist, r.rng, note, "f")) f->selected = 1;
                 if (Vert* v = pick(m.vertlist, r.rng, note, "v")) v->selected = 1;
             }
             // The loop above sets only the flags on the elements. This call comes before the tags
             // because they are made from the selected lists, not from the flags.
             collect_selection(m);
             if (m.edgelist.size() >= 2) {
                 auto& g = m.equal_length_groups.emplace_back();
                 // The two picks are independent, so a group may hold the same edge twice. The
                 // removals then have to clear more than one entry for one edge.
                 g.edges.push_back(pick(m.edgelist, r.rng, note, "e"));
                 g.edges.push_back(pick(m.edgelist, r.rng, note, "e"));
             }
             tag_edges(m, m.selected_edges, "edges");
             tag_faces(m, m.selected_faces, "faces");
             tag_verts(m, m.selected_verts, "verts");
             if (Vert* v = pick(m.vertlist, r.rng, note, "v")) record_keyframe(m, *v);
             if (m.vertlist.size() >= 3) {
                 auto& o = m.orientlist.emplace_back();
                 // Six corners out of as few as three vertices, so repeats are common and are left
                 // in on purpose of having one vertex referred to several times.
                 for (int k = 0; k < 6; ++k) o.verts.push_back(pick(m.vertlist, r.rng, note, "v"));
             }
             set_constraints(m);
             return note;
         }},
        {"select", [](Run& r) {
             // As the canvas picks: one to six elements of each kind, in order.
             std::string note;
             Model& m = r.m();
             const auto take = [&](auto& list, auto& selected, const char* tag) {
                 // The flag and the list are set together, and an element already flagged is
                 // skipped, so nothing enters a list twice. The order of picking is kept, unlike
                 // in "annotate", which flags first and collects afterwards.
                 if (auto* x = pick(list, r.rng, note, tag); x && !x->selected) {
                     x->selected = 1;
                     selected.push_back(x);
                 }
             };
             const size_t n = 1 + below(r.rng, 6);
             for (size_t k = 0; k < n; ++k) {
                 take(m.edgelist, m.selected_edges, "e");
                 take(m.facelist, m.selected_faces, "f");
                 take(m.vertlist, m.selected_verts, "v");
             }
             take(m.stitchlist, m.selected_stitches, "s");
             take(m.equal_length_groups, m.selected_groups, "g");
             take(m.orientlist, m.selected_orients, "o");
             return note;
         }},
        {"tool edit", [](Run& r) {
             // The canvas tools, on the selection.
             Model& m = r.m();
             switch (below(r.rng, 14)) {
             case 0: {
                 const int type = static_cast<int>(below(r.rng, 7));
                 assign_crease_type(m, type);
                 return "assign type " + std::to_string(type);
             }
             case 1:
                 toggle_vertex_flag(m, static_cast<VertexFlag>(below(r.rng, 4)));
                 return std::string("vertex flag");
             case 2:
                 toggle_rigid_edges(m);
                 return std::string("rigid");
             case 3:
                 return "unweld " + std::to_string(unweld_selected_edges(m));
             case 4:
                 return std::string(flip_selected_edge(m) ? "flip selected" : "flip selected: refused");
             case 5:
                 return std::string(stitch_selected_verts(m) ? "stitch selected" : "stitch selected: refused");
             case 6:
                 remove_selected_stitches(m);
                 return std::string("remove stitches");
             case 7:
                 return std::string(group_selected_edges(m, m.equal_length_groups) ? "group" : "group: refused");
             case 8:
                 remove_selected_groups(m, m.equal_length_groups);
                 return std::string("remove groups");
             case 9:
                 return std::string(orient_by_selected_verts(m) ? "orient" : "orient: refused");
             case 10:
                 return std::string(frame_selected_verts(m) ? "frame" : "frame: refused");
             case 11:
                 remove_selected_frames(m);
                 return std::string("remove frames");
             case 12:
                 select_facet_corners(m);
                 return std::string("facet corners");
             default: {
                 // A pick recorded before the snapshot and put back on it.
                 const SelectionRecord record = record_selection(m);
                 r.ws.push_snapshot();
                 // Uses r.m() and not `m`, because the snapshot may have made another model
                 // current, while `m` still refers to the one the pick was recorded on.
                 restore_selection(r.m(), record);
                 return std::string("snapshot keeping the selection");
             }
             }
         }},
        {"clear selection", [](Run& r) {
             // One of the six letters, each as likely as the next. The draw stops at index 5,
             // short of the zero that ends the string.
             clear_selection(r.m(), "aefvsg"[below(r.rng, 6)]);
             return std::string();
         }},
        {"snapshot", [](Run& r) {
             r.ws.push_snapshot();
             // A short history is enough; the oldest snapshots go.
             while (r.ws.polyhedra.size() > 5 && r.ws.poly_current != r.ws.polyhedra.begin())
                 r.ws.polyhedra.pop_front();
             return std::to_string(r.ws.polyhedra.size()) + " kept";
         }, true},
        {"undo", [](Run& r) {
             r.ws.undo();
             return std::string();
         }, true},
        {"redo", [](Run& r) {
             r.ws.redo();
             return std::string();
         }, true},
        {"undo and discard", [](Run& r) {
             r.ws.undo_and_discard();
             return std::string();
         }, true},
        {"insert a sheet", [](Run& r) {
             std::string note;
             auto other = any_sheet(r, note);
             if (!other) return note + " (none)";
             // Inserted as a reader leaves it: all triangles.
             triangulate_all(*other);
             Model& m = r.m();
             // `other` is freed when this operation returns, before the soundness check, so a
             // pointer the merge left into it is one the model does not own.
             m.merge(*other);
             topology_changed(m);
             // Cleared first so the parts are counted from nothing over the merged mesh, as
             // part_count does on its copy.
             m.roots.clear();
             count_parts(m);
             set_constraints(m);
             return note;
         }},
        {"solve steps", [](Run& r) {
             Workspace& ws = r.ws;
             std::string note;
             // The startup settings go in first and the drawn constraints on top of them, and
             // apply_constraints follows only when all flags are set. A flag changed after that
             // call would not be part of what it applied.
             ws.apply_startup_settings();
             for (int k : {Opt::stitch, Opt::avoid_thin, Opt::step_limiter}) ws.constraint[k] = true;
             for (int k : {Opt::bending, Opt::gravity, Opt::second_order, Opt::develop, Opt::flat, Opt::planar,
                           Opt::tensegrity, Opt::adaptive_mesh, Opt::develop_robust, Opt::fix_angle_all})
                 if (below(r.rng, 4) == 0) {
                     ws.constraint[k] = true;
                     note += std::to_string(k) + " ";
                 }
             if (coin(r.rng)) ws.enter_simulation();
             ws.apply_constraints();
             // Set after apply_constraints, for about one run in four. The note reads the mode
             // again after the steps, so it tells the mode the run ended with.
             if (below(r.rng, 4) == 0) ws.solver_mode = SolverMode::constraint_off;
             Model& m = r.m();
             if (!m.vertlist.empty()) {
                 std::string ignored;
                 Vec3 drag;
                 // One draw per coordinate, in the order x, y, z, each within 0.1 of zero. The
                 // loop keeps that order fixed, and with it the sequence.
                 for (double* c : {&drag.x, &drag.y, &drag.z}) *c = uniform(r.rng, -0.1, 0.1);
                 Vert* v = pick(m.vertlist, r.rng, ignored, "v");
                 add_drag_forces(m, {v}, drag, uniform(r.rng, 0, 2));
             }
             actuate_main_creases(m, uniform(r.rng, 0, 0.1));
             const int steps = 1 + static_cast<int>(below(r.rng, 3));
             // A failed step rolls the history back: the current model may change.
             for (int k = 0; k < steps && ws.has_model(); ++k) ws.step();
             return note + (ws.solver_mode == SolverMode::constraint_on ? "projection" : "explicit") + " x" +
                    std::to_string(steps);
         }, false, true},
        {"reassign mountain valley", [](Run& r) {
             reassign_mountain_valley(r.m(), coin(r.rng), coin(r.rng));
             set_constraints(r.m());
             return std::string();
         }},
        {"layouts", [](Run& r) {
             assign_layer_parity(r.m());
             update_2d(r.m());
             unfold_parts(r.m());
             return std::string();
         }},
        {"menu: lay flat", [](Run& r) {
             const bool folded = coin(r.rng);
             lay_flat(r.ws, folded ? FlatState::folded : FlatState::unfolded);
             return std::string(folded ? "folded" : "crease pattern");
         }, false, true},
        {"menu: select", [](Run& r) {
             switch (below(r.rng, 3)) {
             case 0: select_all(r.ws); return std::string("all");
             case 1: select_boundary(r.ws); return std::string("boundary");
             default: {
                 // The values in a braced list are evaluated from left to right, so the four draws
                 // fall to the four filters in a fixed order.
                 const PickFilters f{coin(r.rng), coin(r.rng), coin(r.rng), coin(r.rng)};
                 apply_pick_filters(r.ws, f);
                 return "filters " + std::to_string(f.facets) + std::to_string(f.edges) + std::to_string(f.verts) +
                        std::to_string(f.aux);
             }
             }
         }},
        {"menu: constraints", [](Run& r) {
             // Starts from the workspace's present settings. The four choices are drawn anew,
             // while each switch is only flipped with a chance of one in four, so about two or
             // three of the ten change and the rest carry over.
             ConstraintMenu menu = constraint_menu_of(r.ws);
             menu.develop = static_cast<DevelopChoice>(below(r.rng, 8));
             menu.flat = static_cast<FlatChoice>(below(r.rng, 4));
             menu.mv = static_cast<MvChoice>(below(r.rng, 3));
             menu.collision = static_cast<CollisionChoice>(below(r.rng, 3));
             for (bool* b : {&menu.penalty, &menu.adaptive_mesh, &menu.rigid_segment, &menu.planar,
                             &menu.fix_angle_specified, &menu.fix_angle_all, &menu.avoid_thin, &menu.stitch,
                             &menu.fix_intrinsic_angle, &menu.shaky})
                 if (below(r.rng, 4) == 0) *b = !*b;
             NoCanvases canvases;
             apply_constraint_menu(r.ws, menu, canvases);
             return "develop " + std::to_string(static_cast<int>(menu.develop)) + ", flat " +
                    std::to_string(static_cast<int>(menu.flat));
         }},
        {"menu: plicatize", [](Run& r) {
             PlicatizeChoice c;
             const char kinds[] = {'v', 'c', 't', 's'};
             // The kinds are enum values that equal their letters, so the drawn character converts
             // directly and the note can print it back.
             c.kind = VertexPatternKind(kinds[below(r.rng, 4)]);
             c.stitch = coin(r.rng);
             c.clockwise = coin(r.rng);
             c.nega = coin(r.rng);
             c.slider = 1 + int(below(r.rng, 40));
             NoCanvases canvases;
             const PatternOutcome done = plicatize(r.ws, c, canvases);
             return std::string(1, char(c.kind)) + " at " + std::to_string(c.slider) + (c.stitch ? " stitched" : "") +
                    (c.clockwise ? " clockwise" : "") + (c.nega ? " nega" : "") + (done.applied ? "" : ": " + done.why);
         }},
        {"menu: tensegritize", [](Run& r) {
             const char modes[] = {'n', 'e', 'f', 's'};
             const EqualTensionMode mode = EqualTensionMode(modes[below(r.rng, 4)]);
             NoCanvases canvases;
             const PatternOutcome done = tensegritize(r.ws, mode, canvases);
             return std::string(1, char(mode)) + (done.applied ? "" : ": " + done.why);
         }, false, true},
        {"menu: fold", [](Run& r) {
             switch (below(r.rng, 3)) {
             case 0: fold_command(r.ws); return std::string("fold");
             case 1: unfold_command(r.ws); return std::string("unfold");
             default: smoothen_command(r.ws); return std::string("smoothen");
             }
         }},
        {"menu: selected edges", [](Run& r) {
             if (coin(r.rng)) {
                 const double degrees = uniform(r.rng, -180, 180);
                 set_target_angle(r.m(), degrees);
                 return "target angle " + std::to_string(degrees);
             }
             const double length = uniform(r.rng, 0.05, 2);
             set_rest_length(r.m(), length, coin(r.rng));
             return "rest length " + std::to_string(length);
         }},
        {"menu: sliders", [](Run& r) {
             const auto command = static_cast<SliderCommand>(below(r.rng, 5));
             SliderForm form = slider_form(command, r.m());
             std::vector<int> values;
             for (const Slider& sl : form.sliders)
                 values.push_back(sl.min + static_cast<int>(below(r.rng, static_cast<size_t>(sl.max - sl.min + 1))));
             apply_slider_values(command, r.m(), values);
             return form.title;
         }},
        {"menu: pins and stitches", [](Run& r) {
             switch (below(r.rng, 6)) {
             case 0: pin_selected(r.ws); return std::string("pin selected");
             case 1: pin_boundary(r.ws); return std::string("pin boundary");
             case 2: toggle_fix_stitch(r.ws); return std::string("fix stitch");
             case 3: stitch_overlapped(r.m(), static_cast<int>(below(r.rng, 22))); return std::string("overlapped");
             case 4: {
                 Vec3 p;
                 for (double* c : {&p.x, &p.y, &p.z}) *c = uniform(r.rng, -2, 2);
                 add_reference_point(r.m(), p);
                 return std::string("reference point");
             }
             default: activate_mv(r.ws); return std::string("activate mv");
             }
         }},
        {"menu: auto assign mv", [](Run& r) {
             const bool anneal = coin(r.rng), planarize = coin(r.rng);
             auto_assign_mv(r.ws, anneal, planarize);
             return std::string(anneal ? "anneal " : "") + (planarize ? "planarize" : "");
         }},
        {"save and reload", [](Run& r) {
             const bool write_tri = coin(r.rng);
             // Both kinds of file give back the model; the one drawn goes on.
             std::unique_ptr<Model> kept;
             std::string changed;
             // The kind that was drawn is tried first. If its file is refused, the operation ends
             // at once with the model and its history untouched.
             for (const bool tri : {write_tri, !write_tri}) {
                 const std::string text = fold_text(r.m(), tri);
                 auto back = model_from_fold(text);
                 if (!back) {
                     if (tri == write_tri) return std::string(write_tri ? "tri: " : "") + "refused";
                     // A refusal of the other kind, after the drawn one was read back, counts as a
                     // change and fails the sequence.
                     changed += std::string(tri ? "triangles" : "polygons") + ": refused\n";
                     continue;
                 }
                 changed += round_trip_changes(r.m(), *back, tri);
                 if (tri == write_tri) kept = std::move(back);
             }
             if (!changed.empty()) r.round_trip_failure = changed;
             // `kept` is set by now, since a refused file of the drawn kind has already returned.
             // The old history goes with the old model, so an undo cannot reach back past the
             // reload.
             make_current(r.ws, *kept);
             return std::string(write_tri ? "tri" : "polygons");
         }, true},
    };
    return ops;
}

// Each distinct text once, with its count, in order of first appearance.
std::string failed_assertions(const std::vector<std::string>& failures) {
    std::vector<std::pair<std::string, int>> counted;
    for (const std::string& f : failures) {
        // A plain search through the distinct texts keeps them in the order they first came, which
        // a map would not. The lists are short enough for that.
        auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& c) { return c.first == f; });
        if (it == counted.end())
            counted.emplace_back(f, 1);
        else
            ++it->second;
    }
    std::string out;
    for (const auto& [text, n] : counted) out += "  failed assertion (" + std::to_string(n) + "x): " + text + "\n";
    return out;
}

// The checks of the vector maths (normalising, turning about an axis). A
// solver step, a stitch or a collapse may bring the corners of a facet
// together or onto one line; the normals and directions of such a facet
// cannot be normalised, which is no fault of the mesh.
bool geometry_check(const std::string& failure) {
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the expression. The two texts must equal the asserted expressions to the letter; if the
    // vector class words them differently, these failures are no longer excused.
    return failure.rfind("!std::isnan((*this)(i))", 0) == 0 || failure.rfind("axis.abs2() != 0.0", 0) == 0;
}

// A facet whose corners meet or lie on one line, relative to its size.
bool has_degenerate_facet(const Model& m) {
    for (const Face& f : m.facelist) {
        const Edge* e = f.edge;
        const Vec3 a = e->prev->vert->pos, b = e->vert->pos, c = e->next->vert->pos;
        const double scale = std::max({(b - a).abs2(), (c - b).abs2(), (a - c).abs2()});
        // The cross product is twice the area, set against the longest side squared. With a side
        // of length 1 and the third corner 1e-10 away from its line it is 1e-10, below the limit
        // of 1e-9, so the facet counts as degenerate. The tests are written negated so that a NaN
        // position counts as degenerate too.
        if (!(scale > 0) || !((b - a).cross(c - a).abs() > 1e-9 * scale)) return true;
    }
    return false;
}

// Empty when the model is sound, else what is wrong. `degenerate`: the
// operation may have met a degenerate facet (one was there before it, or it
// moved the corners).
std::string soundness(Model& m, Watch& watch, bool degenerate) {
    // Taken before any check runs, so this list holds what failed in the operation and nothing
    // from the checks below.
    std::vector<std::string> failures = watch.take_failures();
    // The vector checks are excused only when a flat or collapsed facet was there before, is there
    // now, or the operation moved corners. On a sheet with good facets throughout they are
    // reported like any other failure.
    if (degenerate || has_degenerate_facet(m)) std::erase_if(failures, geometry_check);
    std::string out = failed_assertions(failures);
    if (!out.empty()) out = "during the operation:\n" + out;
    // check_consistency tells through assertions what is wrong, so its failures are collected
    // right after it returns false. These are not filtered: a degenerate facet excuses nothing
    // here.
    if (!check_consistency(m)) out += "check_consistency is false:\n" + failed_assertions(watch.take_failures());
    const std::string unowned = unowned_pointers(m);
    if (!unowned.empty()) out += unowned;
    return out;
}

// Runs one sequence; empty when every step stayed sound, else the report.
std::string run_sequence(uint64_t seed, const std::vector<Source>& sheets, Watch& watch, uint64_t& ops_run) {
    // The generator, the workspace and the history all start fresh, so nothing passes from one
    // sequence to the next and a seed can be replayed on its own.
    Run r(seed, sheets);
    std::vector<std::string> done;
    const auto& ops = operations();
    auto report = [&](const std::string& what) {
        std::string out = "seed " + std::to_string(seed) + " (replay: PLM_RANDOM_EDIT_SEED=" +
                          std::to_string(seed) + ")\n";
        for (size_t k = 0; k < done.size(); ++k) out += "  " + std::to_string(k) + ": " + done[k] + "\n";
        out += what;
        // Only the first 2000 characters of the kept messages are printed, as a single one may be
        // long.
        out += "last console lines:\n" + watch.console_tail().substr(0, 2000);
        return out;
    };
    for (int k = 0; k <= kOpsPerSequence; ++k) {
        bool degenerate = false;
        // A workspace without a model, a sheet edited down to no facets and one grown past the
        // limit are all handled the same way: this round loads a new sheet in place of an
        // operation. The operations can thus count on a current model with at least one facet.
        if (!r.has_model() || r.m().facelist.empty() || r.m().edgelist.size() > kMaxHalfEdges) {
            std::string note;
            const bool loaded = reseed(r, note);
            done.push_back("load " + note);
            if (!loaded) return report("the sheet did not load\n");
        } else {
            const bool polygons = has_polygons(r.m());
            // Draws again until the operation suits the model. On triangles the first draw stands;
            // while polygons remain, only entries marked on_polygons pass, and the table has
            // several of those, so the loop ends.
            const Operation* op = nullptr;
            while (op == nullptr || (polygons && !op->on_polygons)) op = &ops[below(r.rng, ops.size())];
            // Must be worked out before the operation, which may remove the very facet that made a
            // vector check fail.
            degenerate = op->moves || has_degenerate_facet(r.m());
            done.push_back(std::string(op->name) + ": ");
            done.back() += op->apply(r);
            ++ops_run;
        }
        // Comes before the soundness check, because by now the reloaded model has replaced the one
        // that was saved, and it may be sound in itself although it differs.
        if (!r.round_trip_failure.empty()) return report("the save and reload changed the model:\n" + r.round_trip_failure);
        // An undo or a failed solver step may leave no model, and there is nothing to check then.
        // Failures caught meanwhile stay in the watch and are reported with the next round, which
        // loads a sheet.
        if (!r.has_model()) continue;
        // A freshly loaded sheet is checked as well, with no allowance made for an operation, so a
        // reader or a generator that builds an unsound model is found before any edit.
        if (std::string bad = soundness(r.m(), watch, degenerate); !bad.empty()) return report(bad);
    }
    return {};
}

TEST(RandomEdits, EveryOperationLeavesASoundModel) {
    if (test::fixtures_dir().empty()) std::printf("%s: generated sheets only\n", test::fixtures_missing().c_str());
    const double seconds = env_number("PLM_RANDOM_EDIT_SECONDS", 2.0);
    // Any negative value means no replay, so 0 can be replayed although the timed run starts at
    // seed 1.
    const double replay = env_number("PLM_RANDOM_EDIT_SEED", -1);
    uint64_t ops_run = 0, sequences = 0;
    std::string failure;
    {
        // The inner block ends the watch before the results are printed, so its handlers are in
        // place only while sheets are made and edited.
        Watch watch;
        const std::vector<Source> sheets = sources();
        // Drops what failed while the fixtures were tried, so that refused files do not count
        // against the first sequence.
        watch.take_failures();
        if (replay >= 0) {
            failure = run_sequence(static_cast<uint64_t>(replay), sheets, watch, ops_run);
            sequences = 1;
        } else {
            const auto start = std::chrono::steady_clock::now();
            auto elapsed = [&] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            };
            // Seeds count up from 1, so a longer run repeats the short one and goes on from there.
            // The first sequence runs even with a limit of 0 seconds, the time is looked at only
            // between sequences, and the first failure ends the loop.
            for (uint64_t seed = 1; failure.empty() && (sequences == 0 || elapsed() < seconds); ++seed) {
                failure = run_sequence(seed, sheets, watch, ops_run);
                ++sequences;
            }
        }
    }
    std::printf("%llu sequences, %llu operations\n", static_cast<unsigned long long>(sequences),
                static_cast<unsigned long long>(ops_run));
    if (!failure.empty()) ADD_FAILURE() << failure;
}

}  // namespace
