/*
 * Exercises the revision listener and the refining set on local LibraryEvents objects, so the
 * process-wide instance and its counts stay out of the results.
 */
#include <gtest/gtest.h>

#include "engine/library_events/library_events.hpp"

using namespace tarvello::app;

namespace {

// Counts reloads and lets a test switch the mounted state by hand.
struct Screen : LibraryRevisionListener {
    using LibraryRevisionListener::LibraryRevisionListener;
    int reloads = 0;
    bool mounted = true;
    void onLibraryRevisionChanged() override { ++reloads; }
    bool isLibraryScreenMounted() const override { return mounted; }
};

}  // namespace

TEST(LibraryEvents, ScreensReloadOncePerBumpFromTheirOwnStart) {
    LibraryEvents events;
    Screen early(events.libraryRevision);
    events.bumpLibraryRevision();
    events.bumpLibraryRevision();
    EXPECT_EQ(early.reloads, 2) << "two bumps, two reloads";
    Screen late(events.libraryRevision);
    EXPECT_EQ(late.observedLibraryRevision(), 2);
    EXPECT_EQ(late.reloads, 0);
    late.mounted = false;
    events.bumpLibraryRevision();
    EXPECT_EQ(late.reloads, 0);
    EXPECT_EQ(late.observedLibraryRevision(), 2) << "an unmounted screen keeps its revision";
    // Mounting again does not catch up by itself. Revision 3 was ignored, so the next bump moves
    // the screen from 2 to 4 with a single reload, while `early` has seen all four.
    late.mounted = true;
    events.bumpLibraryRevision();
    EXPECT_EQ(late.reloads, 1);
    EXPECT_EQ(early.reloads, 4);
    { Screen gone(events.libraryRevision); }
    EXPECT_EQ(events.libraryRevision.listenerCount(), 2u) << "a screen that goes away unsubscribes";
}

TEST(LibraryEvents, RefiningPublishesNewSetsOnlyOnChange) {
    LibraryEvents events;
    int notified = 0;
    Subscription sub = events.refiningCaptures.listen([&](const QSet<std::int64_t>&) { ++notified; });
    events.beginRefining(7);
    const QSet<std::int64_t> seen = events.refiningCaptures.value();
    events.beginRefining(7);
    // Neither call changes the set: 7 is already in it and 8 never was. The first begin stays the
    // one notification.
    events.endRefining(8);
    EXPECT_EQ(notified, 1) << "no change, no notification";
    events.beginRefining(9);
    events.endRefining(7);
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(seen, QSet<std::int64_t>({7})) << "a set once read stays as it was";
    EXPECT_EQ(events.refiningCaptures.value(), QSet<std::int64_t>({9}));

    events.markRefineAttempted(7);
    // 7 has left the refining set already, so this does nothing, and the attempted mark is kept
    // apart from that set.
    events.endRefining(7);
    EXPECT_TRUE(events.refineWasAttemptedThisSession(7));
    EXPECT_FALSE(events.refineWasAttemptedThisSession(9));
}
