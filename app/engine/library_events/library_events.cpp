/*
 * Publishes library changes through notifiers, and lets a screen follow the revision through
 * LibraryRevisionListener. The set of attempted captures is plain state: marking one notifies
 * nobody.
 */
#include "engine/library_events/library_events.hpp"

namespace tarvello::app {

LibraryEvents& LibraryEvents::instance() {
    static LibraryEvents* events = new LibraryEvents();  // lives to the end of the process
    return *events;
}

void LibraryEvents::bumpLibraryRevision() {
    libraryRevision.set(libraryRevision.value() + 1);
}

void LibraryEvents::beginRefining(std::int64_t captureId) {
    // Without this return a repeated begin would publish an equal set and wake the listeners for
    // nothing.
    if (refiningCaptures.value().contains(captureId)) return;
    QSet<std::int64_t> next = refiningCaptures.value();  // a copy: sets once read stay stable
    next.insert(captureId);
    refiningCaptures.set(std::move(next));
}

void LibraryEvents::endRefining(std::int64_t captureId) {
    if (!refiningCaptures.value().contains(captureId)) return;
    QSet<std::int64_t> next = refiningCaptures.value();
    next.remove(captureId);
    refiningCaptures.set(std::move(next));
}

void LibraryEvents::markRefineAttempted(std::int64_t captureId) {
    refineAttempted_.insert(captureId);
}

bool LibraryEvents::refineWasAttemptedThisSession(std::int64_t captureId) const {
    return refineAttempted_.contains(captureId);
}

LibraryRevisionListener::LibraryRevisionListener(Notifier<std::int64_t>& revision)
    : observed_(revision.value()) {
    // Capturing `this` holds because the class can be neither copied nor moved.
    subscription_ = revision.listen([this](std::int64_t value) {
        if (!isLibraryScreenMounted() || value == observed_) return;
        // Stored before the callback, so a bump made inside it is compared with the revision being
        // handled.
        observed_ = value;
        onLibraryRevisionChanged();
    });
}

}  // namespace tarvello::app
