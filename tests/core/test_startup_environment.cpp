/*
 * Checks the start-up environment at two levels: what startup_change decides for given values, and
 * what a real process ends up with after restarting itself. The second needs a separate program,
 * as a restart replaces the running process. run_probe starts that program with a chosen
 * environment, reads its printed lines through a pipe and returns them as a map, where an empty
 * map means that the run failed. Both tests walk a table of named cases.
 */
#include "core/startup_environment.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using plm::startup_change;

TEST(StartupEnvironment, ChangesOnlyWhatIsMissing) {
    // For the three inputs nullptr means the variable is not set, while "" means set but empty.
    struct Case {
        const char* name;
        const char* policy;
        const char* tunables;
        const char* preload;
        const char* want_policy;    // nullptr: left alone
        const char* want_tunables;  // nullptr: left alone
    };
    // A tunable is added behind those already there, joined by a colon. Any value given for
    // hugetlb, 0 or 2 alike, counts as a choice and stays. The name must match from the start of
    // an entry, so xglibc.malloc.hugetlb does not count. A non-empty preload stops both changes.
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, "passive", "glibc.malloc.hugetlb=1"},
        {"empty tunables", nullptr, "", nullptr, "passive", "glibc.malloc.hugetlb=1"},
        {"policy chosen", "active", nullptr, nullptr, nullptr, "glibc.malloc.hugetlb=1"},
        {"other tunables kept", "passive", "glibc.malloc.arena_max=2", nullptr, nullptr,
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"huge pages turned off", "passive", "glibc.malloc.hugetlb=0", nullptr, nullptr, nullptr},
        {"huge pages named after others", nullptr, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", nullptr,
         "passive", nullptr},
        {"a longer name is another tunable", "passive", "xglibc.malloc.hugetlb=1", nullptr, nullptr,
         "xglibc.malloc.hugetlb=1:glibc.malloc.hugetlb=1"},
        {"under a preloaded tool", nullptr, nullptr, "/usr/lib/x86_64-linux-gnu/valgrind/vgpreload_core.so", nullptr,
         nullptr},
        {"empty preload", "passive", nullptr, "", nullptr, "glibc.malloc.hugetlb=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plm::StartupChange change = startup_change(c.policy, c.tunables, c.preload);
        // An absent change and a nullptr expectation both become "(left)", so they compare equal
        // and a failure prints readable text.
        EXPECT_EQ(change.omp_wait_policy.value_or("(left)"), c.want_policy ? c.want_policy : "(left)");
        EXPECT_EQ(change.glibc_tunables.value_or("(left)"), c.want_tunables ? c.want_tunables : "(left)");
        EXPECT_EQ(change.restart(), c.want_policy || c.want_tunables);
    }
}

// Runs the probe with exactly this environment; its lines as name -> value.
std::map<std::string, std::string> run_probe(const std::vector<std::string>& environment) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> envp;
    // The pointers borrow from the caller's strings, which outlive the spawn. The list ends with a
    // null pointer, and nothing of the test's own environment is passed on.
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // An array, since argv needs writable characters. The macro must therefore expand to a string
    // literal.
    char probe[] = PLM_STARTUP_PROBE;
    char* argv[] = {probe, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed before reading, or the loop below would
    // never see the end of the output.
    close(out[1]);
    std::string text;
    char buffer[4096];
    // Read to the end before waiting: a child blocked on a full pipe would never exit, and waitpid
    // would hang.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    if (spawned != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    std::map<std::string, std::string> lines;
    // Output of a probe that crashed or returned an error is dropped, so the caller sees an empty
    // map.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // Only the first '=' separates, since values contain more: "started
        // PLM_GIVEN_TUNABLES==glibc.malloc.arena_max=2" gives the value
        // "=glibc.malloc.arena_max=2".
        const size_t eq = line.find('=');
        if (eq != std::string::npos) lines[line.substr(0, eq)] = line.substr(eq + 1);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TEST(StartupEnvironment, ProgramRestartsOnceAndGivesItsChildrenTheTunablesItWasGiven) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::map<std::string, std::string> want;
    };
    // PLM_GIVEN_TUNABLES carries the original tunables across the restart: empty if there were
    // none, otherwise '=' and their text. It is gone again afterwards. Only the names listed in
    // want are checked.
    const Case cases[] = {
        {"nothing set: restarted with both, tunables put back after",
         {},
         {{"started OMP_WAIT_POLICY", "passive"},
          {"started GLIBC_TUNABLES", "glibc.malloc.hugetlb=1"},
          {"now OMP_WAIT_POLICY", "passive"},
          {"started PLM_GIVEN_TUNABLES", ""},
          {"now GLIBC_TUNABLES", "(unset)"},
          {"now PLM_GIVEN_TUNABLES", "(unset)"}}},
        // (The C library cuts a list of several tunables short where the
        // process started, so only the restart's own mark shows here.)
        {"other tunables: restarted, and they are what the children see",
         {"GLIBC_TUNABLES=glibc.malloc.arena_max=2"},
         {{"started PLM_GIVEN_TUNABLES", "=glibc.malloc.arena_max=2"},
          {"now GLIBC_TUNABLES", "glibc.malloc.arena_max=2"},
          {"now PLM_GIVEN_TUNABLES", "(unset)"}}},
        {"both chosen: no restart",
         {"OMP_WAIT_POLICY=active", "GLIBC_TUNABLES=glibc.malloc.hugetlb=0"},
         {{"started OMP_WAIT_POLICY", "active"},
          {"started GLIBC_TUNABLES", "glibc.malloc.hugetlb=0"},
          {"started PLM_GIVEN_TUNABLES", "(unset)"},
          {"now GLIBC_TUNABLES", "glibc.malloc.hugetlb=0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = run_probe(c.environment);
        ASSERT_FALSE(lines.empty()) << "the probe did not run";
        for (const auto& [name, value] : c.want) {
            const auto it = lines.find(name);
            // Fatal, because the next line dereferences the iterator.
            ASSERT_NE(it, lines.end()) << name;
            EXPECT_EQ(it->second, value) << name;
        }
    }
}

}  // namespace
