// The selection: per-element bytes and the model's selection lists.
#pragma once

#include <cstddef>
#include <vector>

#include "model/model.h"

namespace plm {

void clear_selection(Model& m, char kind);
void collect_selection(Model& m);
void apply_selection(Model& m);

// The whole selection of a model (bytes and lists, with the order of the
// lists) by element positions, so it can be put back on the same model or on
// a copy of it. A tool that picks first and pushes its undo snapshot after
// uses it to leave the selection before the pick in the snapshot.
struct SelectionRecord {
    // Bytes in list order: vertlist, refvertlist, edgelist, facelist,
    // stitchlist, then the three group lists.
    std::vector<unsigned char> bytes;
    // Positions of the list entries: vertices count vertlist then
    // refvertlist; groups the three group lists in the same way.
    std::vector<std::size_t> verts, edges, faces, stitches, groups;
};

SelectionRecord record_selection(const Model& m);
// The record must come from this model or a copy of it with the same lists;
// positions beyond the lists are passed over.
void restore_selection(Model& m, const SelectionRecord& record);

}  // namespace plm
