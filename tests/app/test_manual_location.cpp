// Where Help looks for the manual: the working folder first, then the
// program's own; each place once; the first that holds the file wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/manual_location.h"
#include "tests/app/file_commands_fakes.h"

using namespace plm;

namespace {

namespace fs = std::filesystem;

TEST(ManualLocation, PlacesInOrderEachOnce) {
    struct Case {
        std::string working, program;
        std::vector<std::string> places;
    };
    // Rows two and three compare folders after normalising: a trailing slash makes no second
    // place, and /a/b/../c is listed as /a/c. An empty folder adds no place, so two empty ones
    // give an empty list.
    const Case cases[] = {
        {"/home/u/models", "/opt/kestrane/bin", {"/home/u/models/Kestrane.pdf", "/opt/kestrane/bin/Kestrane.pdf"}},
        {"/opt/kestrane/bin", "/opt/kestrane/bin/", {"/opt/kestrane/bin/Kestrane.pdf"}},
        {"/a/b/../c", "", {"/a/c/Kestrane.pdf"}},
        {"", "/opt/k", {"/opt/k/Kestrane.pdf"}},
        {"", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(manual_places(c.working, c.program), c.places) << c.working;
}

TEST(ManualLocation, FirstPlaceThatHoldsTheFile) {
    test::TempFolder dir;
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "folder/Kestrane.pdf");  // a folder of that name is no manual
    const std::vector<std::string> places = manual_places(dir / "work", dir / "bin");
    // Both folders exist but hold no manual yet, so the answer is an empty string and not the
    // first candidate path.
    EXPECT_EQ(find_manual(places), "");
    EXPECT_EQ(find_manual(manual_places(dir / "folder", "")), "");
    // The temporary stream closes at the end of the statement, so the file exists before the next
    // search. It goes into the second place first; once the first place has one too, the result
    // must switch to it.
    std::ofstream(dir / "bin/Kestrane.pdf") << "%PDF";
    EXPECT_EQ(find_manual(places), dir / "bin/Kestrane.pdf");
    std::ofstream(dir / "work/Kestrane.pdf") << "%PDF";
    EXPECT_EQ(find_manual(places), dir / "work/Kestrane.pdf");
}

TEST(ManualLocation, MissingTextNamesEveryPlace) {
    EXPECT_EQ(manual_missing_text({"/w/Kestrane.pdf", "/p/Kestrane.pdf"}),
              "The manual Kestrane.pdf was not found. It was looked for at:\n/w/Kestrane.pdf\n/p/Kestrane.pdf");
}

TEST(ManualLocation, ProgramFolderIsThisProgramsFolder) {
    // The file looked for is this test's own executable, so renaming the test target means
    // changing this name too.
    EXPECT_TRUE(fs::exists(fs::path(program_folder()) / "app_test_manual_location"));
}

}  // namespace
