// Assertions that stay active in every build.
//
// A failed assertion reports the expression text, the source name and the line
// to a replaceable handler and lets the program go on. The macro is an
// expression that yields the condition, so a caller can report and bail out in
// one step:
//
//     if (!PLM_ASSERT(i < row)) return scratch;
//
// The default handler prints one line to the console (core/messages.h). The GUI installs a
// handler that shows a box the user can continue from; tests install one that
// records every failure.
#pragma once

#include <functional>
#include <string>

namespace plm {

struct AssertFailure {
    std::string expr;    // expression text as written
    std::string source;  // source name without folder and extension, e.g. "vector3d"
    int line = 0;
};

using AssertHandler = std::function<void(const AssertFailure&)>;

// Installs a handler and returns the previous one. An empty handler restores
// the default (standard output).
AssertHandler set_assert_handler(AssertHandler handler);

// Called by PLM_ASSERT on failure. `file` may be a full path; only its base
// name without extension is reported.
void assert_failed(const char* expr, const char* file, int line);

// "vector3d" for ".../linalg/vector3d.h".
std::string source_name(const char* file);

}  // namespace plm

#define PLM_ASSERT(cond) \
    (static_cast<bool>(cond) ? true : (::plm::assert_failed(#cond, __FILE__, __LINE__), false))

// As PLM_ASSERT, but reports `text` instead of the expression (for checks whose
// reported text differs from the code that performs them).
#define PLM_ASSERT_MSG(cond, text) \
    (static_cast<bool>(cond) ? true : (::plm::assert_failed(text, __FILE__, __LINE__), false))
