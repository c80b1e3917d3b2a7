// The selection: per-element bytes and the model's selection lists.
#pragma once

#include "model/model.h"

namespace plm {

void clear_selection(Model& m, char kind);
void collect_selection(Model& m);
void apply_selection(Model& m);

}  // namespace plm
