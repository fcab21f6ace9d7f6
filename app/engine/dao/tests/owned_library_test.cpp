#include "dao_fixture.hpp"
#include "engine/dao/error_library.hpp"

namespace tarvello::app::testing {
namespace {

// A failed open reached its waiting callers only by their own timeouts before: the failure handler
// caught nothing, so ensure() never settled and no later call could try again.
TEST(OwnedErrorLibraryFailure, AFailedOpenReachesEveryWaitingCallerAndTheNextCallTriesAgain) {
    int opens = 0;
    std::shared_ptr<QPromise<std::shared_ptr<ErrorLibrary>>> open;
    OwnedErrorLibrary failing([&] {
        ++opens;
        open = std::make_shared<QPromise<std::shared_ptr<ErrorLibrary>>>();
        open->start();
        return open->future();
    });
    auto fail = [&] {
        open->setException(std::make_exception_ptr(std::runtime_error("no database")));
        open->finish();
    };
    auto one = failing.ensure();
    auto two = failing.ensure();  // shares the open in progress
    fail();
    for (int i = 0; i < 100 && !(one.isFinished() && two.isFinished()); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(one.isFinished());
    ASSERT_TRUE(two.isFinished());
    for (auto* f : {&one, &two}) {
        try {
            f->result();
            ADD_FAILURE() << "the open's failure was not passed on";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "no database");
        }
    }
    EXPECT_EQ(opens, 1);
    auto again = failing.ensure();
    fail();
    for (int i = 0; i < 100 && !again.isFinished(); ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(again.isFinished());
    EXPECT_EQ(opens, 2);
}

using OwnedErrorLibraryTest = DaoTest;

// An open that is complete before ensure() returns (a fast database) used to be held at once, so a
// dispose right after could not stop it; whether the open is quick or slow must not matter.
TEST_F(OwnedErrorLibraryTest, ADisposeRightAfterEnsureWinsOverAnOpenAlreadyComplete) {
    auto library = std::make_shared<ErrorLibrary>(db_);
    OwnedErrorLibrary owned([&] { return QtFuture::makeReadyFuture(library); });
    auto pending = owned.ensure();
    EXPECT_FALSE(pending.isFinished());
    owned.dispose();
    EXPECT_EQ(await(pending), nullptr);
}

}  // namespace
}  // namespace tarvello::app::testing
