#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <memory>

#include "engine/client/async.hpp"

namespace tarvello::app {
namespace {

// Records when what it holds goes.
struct Held {
    explicit Held(int* released) : released(released) {}
    ~Held() { ++*released; }
    int* released;
};

// While the loop runs, a release waits for the next turn; once the loop has ended, as when the
// App closes, it happens at once instead of as the application object goes.
TEST(NextTurn, WaitsForTheNextTurnWhileTheLoopRunsAndRunsAtOnceAfterItEnded) {
    (void)processContext();
    int released = 0;
    auto held = std::make_shared<Held>(&released);
    onNextTurn([held = std::move(held)]() mutable { held.reset(); });
    EXPECT_EQ(released, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(released, 1);

    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    auto late = std::make_shared<Held>(&released);
    onNextTurn([late = std::move(late)]() mutable { late.reset(); });
    EXPECT_EQ(released, 2);
}

}  // namespace
}  // namespace tarvello::app
