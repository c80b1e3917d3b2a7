// FOLD text through the real reader and writer, for the files tests: the
// writer's text as it lands in a file, and a load with its console caught.
#pragma once

#include <string>

#include "files/load_result.h"
#include "model/model.h"

namespace plm::test {

// Saves m with save_fold to a scratch file and returns the file's bytes;
// the save is expected to succeed. The console stays quiet.
std::string saved_fold_text(const plm::Model& m, bool write_tri);

struct LoadedFold {
    plm::LoadResult result;
    std::string console;  // everything the reader printed
};

// load_fold_text into m, with the console caught.
LoadedFold load_fold_captured(plm::Model& m, const std::string& text);

}  // namespace plm::test
