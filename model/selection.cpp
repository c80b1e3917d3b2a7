// The selection held twice: as element bytes (drawn and toggled by the
// canvas) and as the model's lists (iterated by commands and tools).
#include "model/selection.h"

#include "model/model.h"

namespace plm {

namespace {

template <class List>
void set_bytes(List& list, unsigned char value) {
    for (auto& x : list) x.selected = value;
}

template <class List, class Out>
void collect_flagged(List& list, Out& out) {
    for (auto& x : list)
        if (x.selected) out.push_back(&x);
}

}  // namespace

void clear_selection(Model& m, char kind) {
    const bool all = kind == 'a';
    if (all || kind == 'v') {
        set_bytes(m.vertlist, 0);
        set_bytes(m.refvertlist, 0);
    }
    if (all || kind == 'e') set_bytes(m.edgelist, 0);
    if (all || kind == 'f') set_bytes(m.facelist, 0);
    if (all || kind == 's') set_bytes(m.stitchlist, 0);
    if (all || kind == 'g') {
        set_bytes(m.eqten_groups, 0);
        set_bytes(m.equal_length_groups, 0);
        set_bytes(m.equal_angle_groups, 0);
    }
    m.selected_faces.clear();
    m.selected_verts.clear();
    m.selected_edges.clear();
    m.selected_stitches.clear();
    m.selected_groups.clear();
}

void collect_selection(Model& m) {
    m.selected_faces.clear();
    m.selected_verts.clear();
    m.selected_edges.clear();
    m.selected_stitches.clear();
    m.selected_groups.clear();
    collect_flagged(m.edgelist, m.selected_edges);
    collect_flagged(m.vertlist, m.selected_verts);
    collect_flagged(m.refvertlist, m.selected_verts);
    collect_flagged(m.facelist, m.selected_faces);
    collect_flagged(m.stitchlist, m.selected_stitches);
    collect_flagged(m.eqten_groups, m.selected_groups);
    collect_flagged(m.equal_length_groups, m.selected_groups);
    collect_flagged(m.equal_angle_groups, m.selected_groups);
}

void apply_selection(Model& m) {
    // Reference vertices keep their bytes: the lists may not name them all.
    set_bytes(m.edgelist, 0);
    set_bytes(m.vertlist, 0);
    set_bytes(m.facelist, 0);
    set_bytes(m.stitchlist, 0);
    set_bytes(m.eqten_groups, 0);
    set_bytes(m.equal_length_groups, 0);
    set_bytes(m.equal_angle_groups, 0);
    for (Vert* v : m.selected_verts)
        if (PLM_ASSERT(v != nullptr)) v->selected = 1;
    for (Edge* e : m.selected_edges) {
        if (!PLM_ASSERT(e != nullptr)) continue;
        e->selected = 1;
        if (e->pair != nullptr) e->pair->selected = 1;
    }
    for (Face* f : m.selected_faces)
        if (PLM_ASSERT(f != nullptr)) f->selected = 1;
    for (Stitch* s : m.selected_stitches)
        if (PLM_ASSERT(s != nullptr)) s->selected = 1;
    for (Model::Edgegroup* g : m.selected_groups)
        if (PLM_ASSERT(g != nullptr)) g->selected = 1;
}

}  // namespace plm
