#include "testsupport/e2e/spin.hpp"

#include "testsupport/wait/event_wait.hpp"

namespace tarvello::app::e2e {

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    return test_wait::waitUntil(done, timeoutMs);
}

}  // namespace tarvello::app::e2e
