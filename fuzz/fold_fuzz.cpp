// libFuzzer target for the FOLD reader: any bytes give a result, never a
// crash, a hang or a read out of bounds. A file that loads is also written in
// both modes and read back, which must succeed whenever it has facets.
//
// PLM_FUZZ_ASSERT_ABORT=1 turns every failed assertion into a crash, to hunt
// for internal invariants that bad input can break.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/assert.h"
#include "files/fold_io.h"
#include "model/consistency.h"
#include "model/model.h"

using namespace plm;

namespace {

std::string scratch_path;

std::string write_and_read(plm::Model& m, bool write_tri) {
    if (!save_fold(m, scratch_path, write_tri)) std::abort();
    std::ifstream in(scratch_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's console lines would drown libFuzzer's own (on stderr).
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    const char* strict = std::getenv("PLM_FUZZ_ASSERT_ABORT");
    if (strict && *strict == '1')
        plm::set_assert_handler([](const plm::AssertFailure& f) {
            std::fprintf(stderr, "assertion \"%s\" failed in %s:%d\n", f.expr.c_str(), f.source.c_str(), f.line);
            std::abort();
        });
    else
        plm::set_assert_handler([](const plm::AssertFailure&) {});
    scratch_path = "/tmp/plm_fold_fuzz_" + std::to_string(::getpid()) + ".fold";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plm::Model m;
    if (!load_fold_text(m, std::string(reinterpret_cast<const char*>(data), size))) {
        // A refused file leaves the model empty.
        if (!m.vertlist.empty() || !m.edgelist.empty() || !m.facelist.empty()) std::abort();
        return 0;
    }
    check_consistency(m);
    for (bool write_tri : {true, false}) {
        const std::string text = write_and_read(m, write_tri);
        plm::Model back;
        if (!load_fold_text(back, text) && !m.facelist.empty()) std::abort();
    }
    return 0;
}
