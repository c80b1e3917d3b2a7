// The set-up every fuzz target shares: a quiet console, and assertions that
// either pass quietly or, with PLM_FUZZ_ASSERT_ABORT=1, count as findings.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/assert.h"
#include "core/messages.h"

namespace plm::fuzz {

inline void quiet_setup() {
    // The console lines would drown libFuzzer's own.
    plm::set_message_sink([](const std::string&) {});
    const char* strict = std::getenv("PLM_FUZZ_ASSERT_ABORT");
    if (strict && *strict == '1')
        plm::set_assert_handler([](const plm::AssertFailure& f) {
            std::fprintf(stderr, "assertion \"%s\" failed in %s:%d\n", f.expr.c_str(), f.source.c_str(), f.line);
            std::abort();
        });
    else
        plm::set_assert_handler([](const plm::AssertFailure&) {});
}

}  // namespace plm::fuzz
