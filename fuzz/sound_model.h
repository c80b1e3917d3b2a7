// What the fuzz targets demand of every model a reader hands over: sound, as
// the tests demand of every edit. A broken mesh reported as a success is a
// finding, not a quiet pass.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/consistency.h"
#include "model/model.h"
#include "model/ownership.h"

namespace plm::fuzz {

inline void require_sound(Model& m, const char* what) {
    if (!check_consistency(m)) {
        std::fprintf(stderr, "%s: loaded, but the consistency check fails\n", what);
        std::abort();
    }
    const std::string unowned = unowned_pointers(m);
    if (!unowned.empty()) {
        std::fprintf(stderr, "%s: loaded, but %s", what, unowned.c_str());
        std::abort();
    }
}

}  // namespace plm::fuzz
