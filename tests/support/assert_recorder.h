// Test-side handling of failed assertions.
//
// The test main installs a handler that fails the running test on every failed
// assertion, unless an ExpectAssert scope that matches its text is alive. An
// ExpectAssert fails the test when it ends without having seen its assertion.
#pragma once

#include <string>
#include <vector>

#include "core/assert.h"

namespace plm::test {

// Installs the failing handler; called once from the test main.
void install_assert_handler();

// Every failed assertion since the test began (expected or not).
const std::vector<plm::AssertFailure>& assert_log();

class ExpectAssert {
public:
    // `text` must be a substring of the reported expression text.
    explicit ExpectAssert(std::string text);
    ~ExpectAssert();
    ExpectAssert(const ExpectAssert&) = delete;
    ExpectAssert& operator=(const ExpectAssert&) = delete;

    int hits() const { return hits_; }

private:
    friend void on_failure(const plm::AssertFailure&);
    std::string text_;
    int hits_ = 0;
    ExpectAssert* outer_ = nullptr;
};

}  // namespace plm::test
