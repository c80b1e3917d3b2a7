// libFuzzer target for the FOLD reader: any bytes give a result, never a
// crash, a hang or a read out of bounds, and a refusal always says why. A
// file that loads must give a sound model (consistent, every pointer its
// own), as the tests demand of every edit; it is also written in both modes
// and read back, which must succeed, soundly, whenever it has facets.
//
// PLM_FUZZ_ASSERT_ABORT=1 turns every failed assertion into a crash, to hunt
// for internal invariants that bad input can break.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/assert.h"
#include "files/fold_reader.h"
#include "files/fold_writer.h"
#include "fuzz/fuzz_setup.h"
#include "fuzz/sound_model.h"
#include "model/model.h"

using namespace plm;
using plm::fuzz::require_sound;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plm::fuzz::quiet_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plm::Model m;
    const LoadResult r = load_fold_text(m, std::string(reinterpret_cast<const char*>(data), size));
    if (!r.ok) {
        // A refused file says why and leaves the model empty.
        if (r.reason.empty()) std::abort();
        if (!m.vertlist.empty() || !m.edgelist.empty() || !m.facelist.empty()) std::abort();
        return 0;
    }
    require_sound(m, "input");
    for (bool write_tri : {true, false}) {
        const std::string text = fold_text(m, write_tri);
        plm::Model back;
        if (load_fold_text(back, text).ok)
            require_sound(back, "written and read back");
        else if (!m.facelist.empty())
            std::abort();
    }
    return 0;
}
