#pragma once

// How writers of the learner's library tell readers that it changed, without knowing each
// other: a revision counter, the takes being re-analysed now and the takes re-analysed at
// least once in this run. Process-wide, from first use to the end of the process; an
// account switch does not reset them. Used on the UI thread; listeners are told at once,
// in the order they subscribed.

#include <QSet>

#include <cstdint>
#include <functional>

#include "util/core/notifier.hpp"

namespace tarvello::app {

class LibraryEvents {
  public:
    static LibraryEvents& instance();

    // Grows by one on every change of the library.
    Notifier<std::int64_t> libraryRevision{0};
    // The takes whose re-analysis runs now; every change publishes a new set.
    Notifier<QSet<std::int64_t>> refiningCaptures;

    void bumpLibraryRevision();
    void beginRefining(std::int64_t captureId);
    void endRefining(std::int64_t captureId);
    void markRefineAttempted(std::int64_t captureId);
    bool refineWasAttemptedThisSession(std::int64_t captureId) const;

  private:
    QSet<std::int64_t> refineAttempted_;
};

// The part of a screen that reloads it when the library revision moves: it starts from the
// revision current when the screen is made and calls `onLibraryRevisionChanged` for every
// later change while the screen is mounted. The subscription ends with the screen.
class LibraryRevisionListener {
  public:
    explicit LibraryRevisionListener(
        Notifier<std::int64_t>& revision = LibraryEvents::instance().libraryRevision);
    virtual ~LibraryRevisionListener() = default;
    LibraryRevisionListener(const LibraryRevisionListener&) = delete;
    LibraryRevisionListener& operator=(const LibraryRevisionListener&) = delete;

    std::int64_t observedLibraryRevision() const { return observed_; }

  protected:
    virtual void onLibraryRevisionChanged() = 0;
    // A screen that has left the window ignores changes and keeps its revision.
    virtual bool isLibraryScreenMounted() const { return true; }

  private:
    std::int64_t observed_;
    Subscription subscription_;
};

}  // namespace tarvello::app
