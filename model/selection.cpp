// The selection held twice: as element bytes (drawn and toggled by the
// canvas) and as the model's lists (iterated by commands and tools).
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

void Model::clear_selection(char kind) {
    const bool all = kind == 'a';
    if (all || kind == 'v') {
        set_bytes(vertlist, 0);
        set_bytes(refvertlist, 0);
    }
    if (all || kind == 'e') set_bytes(edgelist, 0);
    if (all || kind == 'f') set_bytes(facelist, 0);
    if (all || kind == 's') set_bytes(stitchlist, 0);
    if (all || kind == 'g') {
        set_bytes(eqten_groups, 0);
        set_bytes(equal_length_groups, 0);
        set_bytes(equal_angle_groups, 0);
    }
    selected_faces.clear();
    selected_verts.clear();
    selected_edges.clear();
    selected_stitches.clear();
    selected_groups.clear();
}

void Model::collect_selection() {
    selected_faces.clear();
    selected_verts.clear();
    selected_edges.clear();
    selected_stitches.clear();
    selected_groups.clear();
    collect_flagged(edgelist, selected_edges);
    collect_flagged(vertlist, selected_verts);
    collect_flagged(refvertlist, selected_verts);
    collect_flagged(facelist, selected_faces);
    collect_flagged(stitchlist, selected_stitches);
    collect_flagged(eqten_groups, selected_groups);
    collect_flagged(equal_length_groups, selected_groups);
    collect_flagged(equal_angle_groups, selected_groups);
}

void Model::apply_selection() {
    // Reference vertices keep their bytes: the lists may not name them all.
    set_bytes(edgelist, 0);
    set_bytes(vertlist, 0);
    set_bytes(facelist, 0);
    set_bytes(stitchlist, 0);
    set_bytes(eqten_groups, 0);
    set_bytes(equal_length_groups, 0);
    set_bytes(equal_angle_groups, 0);
    for (Vert* v : selected_verts)
        if (PLM_ASSERT(v != nullptr)) v->selected = 1;
    for (Edge* e : selected_edges) {
        if (!PLM_ASSERT(e != nullptr)) continue;
        e->selected = 1;
        if (e->pair != nullptr) e->pair->selected = 1;
    }
    for (Face* f : selected_faces)
        if (PLM_ASSERT(f != nullptr)) f->selected = 1;
    for (Stitch* s : selected_stitches)
        if (PLM_ASSERT(s != nullptr)) s->selected = 1;
    for (Edgegroup* g : selected_groups)
        if (PLM_ASSERT(g != nullptr)) g->selected = 1;
}

}  // namespace plm
