#pragma once

// The result of a future the integration tests wait for on the event loop, with a test
// failure for a future that never finished or failed. Test-only code, for GoogleTest tests.

#include <QFuture>

#include <exception>

#include <gtest/gtest.h>

#include "engine/client/async.hpp"
#include "testsupport/e2e/spin.hpp"

namespace tarvello::app::e2e {

template <typename T>
T settledResult(QFuture<T> f, int timeoutMs = 120'000) {
    EXPECT_TRUE(settle(f, timeoutMs)) << "future never finished";
    if (std::exception_ptr failure = failureOf(f)) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    return f.result();
}

}  // namespace tarvello::app::e2e
