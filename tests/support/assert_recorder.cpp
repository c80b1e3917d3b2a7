/*
 * Turns failed assertions into test results. The handler logs each one, then credits the innermost
 * live ExpectAssert whose text occurs in the expression, or else fails the running test. Live
 * scopes form a stack linked through outer_ from g_top, and the handler changes the log and the
 * hit counts under g_mutex.
 */
#include "tests/support/assert_recorder.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace plm;

namespace plm::test {

namespace {
std::mutex g_mutex;
std::vector<plm::AssertFailure> g_log;
ExpectAssert* g_top = nullptr;

class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_log.clear();
    }
};
}  // namespace

void on_failure(const plm::AssertFailure& f) {
    bool expected = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_log.push_back(f);
        for (ExpectAssert* e = g_top; e; e = e->outer_) {
            if (f.expr.find(e->text_) != std::string::npos) {
                ++e->hits_;
                expected = true;
                break;
            }
        }
    }
    // Reported after the lock is released, so g_mutex is not held while gtest handles the failure.
    if (!expected) {
        ADD_FAILURE() << "unexpected failed assertion: " << f.expr << " (" << f.source << ":" << f.line << ")";
    }
}

void install_assert_handler() {
    plm::set_assert_handler(on_failure);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
}

const std::vector<plm::AssertFailure>& assert_log() { return g_log; }

ExpectAssert::ExpectAssert(std::string text) : text_(std::move(text)) {
    std::lock_guard<std::mutex> lock(g_mutex);
    outer_ = g_top;
    g_top = this;
}

ExpectAssert::~ExpectAssert() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Scopes must end in reverse order of construction, since this pops without comparing
        // g_top with this.
        g_top = outer_;
    }
    if (hits_ == 0) ADD_FAILURE() << "expected a failed assertion matching \"" << text_ << "\"";
}

}  // namespace plm::test
