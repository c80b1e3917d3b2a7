// libFuzzer target for the point-list reader: any bytes give reference
// points with finite coordinates, never a crash or a read out of bounds; the
// result says whether there were any.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "files/point_files.h"
#include "fuzz/fuzz_setup.h"
#include "model/model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plm::fuzz::quiet_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plm::Model m;
    const int result = plm::import_points_text(m, std::string_view(reinterpret_cast<const char*>(data), size));
    if ((result == 0) == m.refvertlist.empty() || !m.vertlist.empty()) std::abort();
    for (const plm::Vert& v : m.refvertlist)
        if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y) || !std::isfinite(v.pos.z)) std::abort();
    return 0;
}
