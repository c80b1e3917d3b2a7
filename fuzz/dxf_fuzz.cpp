// libFuzzer target for the DXF reader: any bytes give segments with finite
// coordinates, never a crash, a hang or a read out of bounds. The segments are
// then split and arranged into a model, which is either refused with the
// model left empty or built sound (consistent, every pointer its own); a built
// model is written and the text read again.
//
// PLM_FUZZ_ASSERT_ABORT=1 turns every failed assertion into a crash, to hunt
// for internal invariants that bad input can break.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/assert.h"
#include "core/messages.h"
#include "files/dxf_import.h"
#include "files/dxf_reader.h"
#include "files/dxf_writer.h"
#include "fuzz/fuzz_setup.h"
#include "fuzz/sound_model.h"
#include "model/model.h"

namespace {

// Splitting n crossing lines makes up to n^2 / 2 crossings: each run is kept
// short unless PLM_FUZZ_MAX_SEGMENTS lifts the cut (long runs, to find the
// slow large drawings).
size_t max_segments() {
    static const size_t n = [] {
        const char* text = std::getenv("PLM_FUZZ_MAX_SEGMENTS");
        const long long v = text ? std::atoll(text) : 0;
        return v > 0 ? static_cast<size_t>(v) : size_t(64);
    }();
    return n;
}

bool finite(const plm::DxfSegment& s) {
    return std::isfinite(s.x0) && std::isfinite(s.y0) && std::isfinite(s.x1) && std::isfinite(s.y1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plm::fuzz::quiet_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plm::DxfReader reader;
    reader.read_dxf_text(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const plm::DxfSegment& s : reader.segments)
        if (!finite(s)) std::abort();
    if (reader.segments.size() > max_segments()) reader.segments.resize(max_segments());
    reader.chop();

    plm::Model m;
    if (!plm::generate_manifold(m, reader)) {
        if (!m.vertlist.empty() || !m.edgelist.empty() || !m.facelist.empty()) std::abort();
        return 0;
    }
    plm::fuzz::require_sound(m, "drawing");
    for (bool write_tri : {true, false}) {
        plm::DxfReader back;
        back.read_dxf_text(plm::dxf_text(m, write_tri, true));
    }
    return 0;
}
