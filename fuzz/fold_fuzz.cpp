// libFuzzer target for the FOLD reader: any bytes give a result, never a
// crash, a hang or a read out of bounds, and a refusal always says why. A
// file that loads must give a sound model (consistent, every pointer its
// own), as the tests demand of every edit; it is also written in both modes
// and read back, which must succeed, soundly, whenever it has facets.
//
// Every input is read both ways the reader has, scanned when plain and as
// one document, and both must give the same result: the same refusal or
// notes, the same positions bit for bit, the same written text.
//
// PLM_FUZZ_ASSERT_ABORT=1 turns every failed assertion into a crash, to hunt
// for internal invariants that bad input can break.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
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

namespace {

bool same_result(const LoadResult& a, const LoadResult& b) {
    return a.ok == b.ok && a.reason == b.reason && a.notes == b.notes &&
           a.edge_data_not_loaded == b.edge_data_not_loaded;
}

bool same_positions(const plm::Model& a, const plm::Model& b) {
    if (a.vertlist.size() != b.vertlist.size() || a.refvertlist.size() != b.refvertlist.size()) return false;
    auto same = [](const std::list<Vert>& x, const std::list<Vert>& y) {
        auto j = y.begin();
        for (const Vert& v : x)
            if (std::memcmp(&v.pos, &(j++)->pos, sizeof v.pos) != 0) return false;
        return true;
    };
    return same(a.vertlist, b.vertlist) && same(a.refvertlist, b.refvertlist);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    plm::Model m;
    const LoadResult r = load_fold_text(m, bytes);
    {
        plm::Model parsed;
        const LoadResult p = load_fold_text(parsed, bytes, FoldTextReading::document);
        if (!same_result(r, p) || !same_positions(m, parsed)) std::abort();
        if (r.ok && (fold_text(m, true) != fold_text(parsed, true) || fold_text(m, false) != fold_text(parsed, false)))
            std::abort();
    }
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
