// libFuzzer target for the OBJ reader: any bytes give a result, never a
// crash, a hang or a read out of bounds. A refused file leaves the model
// empty; a file that loads has facets and is sound (consistent, every pointer
// its own), and is written in both modes and reads back, soundly. The scan
// behind the weld question and the vertex import run too.
//
// PLM_FUZZ_ASSERT_ABORT=1 turns every failed assertion into a crash, to hunt
// for internal invariants that bad input can break.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/assert.h"
#include "core/messages.h"
#include "files/obj_reader.h"
#include "files/obj_writer.h"
#include "files/point_files.h"
#include "fuzz/fuzz_setup.h"
#include "fuzz/sound_model.h"
#include "model/model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plm::fuzz::quiet_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte, when there is one, also picks the welding.
    const bool weld = size > 0 && (data[0] & 1);
    const int digits = size > 0 ? data[0] % 25 : 7;

    plm::obj_text_has_coincident_vertices(text);
    plm::Model points;
    plm::import_obj_points_text(points, text);
    for (const plm::Vert& v : points.refvertlist)
        if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y) || !std::isfinite(v.pos.z)) std::abort();

    plm::Model m;
    if (!plm::load_obj_text(m, text, weld, digits)) {
        if (!m.vertlist.empty() || !m.refvertlist.empty() || !m.edgelist.empty() || !m.facelist.empty())
            std::abort();
        return 0;
    }
    if (m.facelist.empty()) std::abort();
    for (const plm::Vert& v : m.vertlist)
        if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y) || !std::isfinite(v.pos.z)) std::abort();
    plm::fuzz::require_sound(m, "input");
    for (bool write_tri : {true, false}) {
        plm::Model back;
        if (!plm::load_obj_text(back, plm::obj_text(m, write_tri))) std::abort();
        plm::fuzz::require_sound(back, "written and read back");
    }
    return 0;
}
