#include "tests/support/fold_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/messages.h"
#include "files/fold_reader.h"
#include "files/fold_writer.h"

namespace plm::test {

namespace {

// Routes the console into a string while alive.
class CatchConsole {
public:
    explicit CatchConsole(std::string& into)
        : previous_(plm::set_message_sink([&into](const std::string& text) { into += text; })) {}
    ~CatchConsole() { plm::set_message_sink(previous_); }
    CatchConsole(const CatchConsole&) = delete;
    CatchConsole& operator=(const CatchConsole&) = delete;

private:
    plm::MessageSink previous_;
};

}  // namespace

std::string saved_fold_text(const plm::Model& m, bool write_tri) {
    static std::atomic<int> serial{0};
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("plm_fold_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".fold"))
                                 .string();
    std::string console;
    bool ok = false;
    {
        CatchConsole quiet(console);
        ok = plm::save_fold(m, path, write_tri);
    }
    EXPECT_TRUE(ok) << console;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(path.c_str());
    return s.str();
}

LoadedFold load_fold_captured(plm::Model& m, const std::string& text) {
    LoadedFold loaded;
    CatchConsole caught(loaded.console);
    loaded.result = plm::load_fold_text(m, text);
    return loaded;
}

}  // namespace plm::test
