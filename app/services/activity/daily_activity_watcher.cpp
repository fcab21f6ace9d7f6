/*
 * Funnels its triggers into one reload, which asks the injected reader for the day and publishes
 * the answer with activityChanged. Library and foreground triggers are ignored until the first
 * dependenciesChanged call, while an activity reported by the hub reloads regardless. A failed,
 * cancelled or empty read keeps the previous activity and emits nothing.
 */
#include "services/activity/daily_activity_watcher.hpp"

#include <QGuiApplication>

#include "services/activity/activity_hub.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

DailyActivityWatcher::DailyActivityWatcher(Read read, Notifier<std::int64_t>& libraryRevision,
                                           QObject* parent)
    : QObject(parent), read_(std::move(read)) {
    librarySubscription_ = libraryRevision.listen([this](std::int64_t) { onLibraryChanged(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) onLibraryChanged();
        });
    connect(&ActivityHub::stream(), &ActivityHub::reported, this,
            [this](const LearnerActivity&) { reloadDailyActivity(); });
}

DailyActivityWatcher::~DailyActivityWatcher() {
    ++generation_;  // a pending read is dropped
}

void DailyActivityWatcher::dependenciesChanged(Notifier<int>* ambitionMinutes) {
    if (started_ && ambitionMinutes == ambition_) return;
    started_ = true;
    ambitionSubscription_ = {};
    ambition_ = ambitionMinutes;
    if (ambition_) ambitionSubscription_ = ambition_->listen([this](int) { reloadDailyActivity(); });
    reloadDailyActivity();
}

void DailyActivityWatcher::onLibraryChanged() {
    if (started_) reloadDailyActivity();
}

void DailyActivityWatcher::reloadDailyActivity() {
    // Numbered before the read starts: if reads 4 and 5 overlap and 4 finishes last, 4 no longer
    // equals generation_ and is discarded.
    const std::uint64_t generation = ++generation_;
    DailyActivityTargets targets;
    // Minutes to seconds: the default of 25 gives a 1500 s voice goal.
    targets.voiceSeconds = (ambition_ ? ambition_->value() : kDefaultAmbitionMinutes) * 60;
    QFuture<DailyActivity> reading;
    try {
        reading = read_(targets);
    } catch (...) {
        return;
    }
    (void)thenOn(reading, this, [this, generation](QFuture<DailyActivity> done) {
        // The result count is checked before result() is called, since a future that finished
        // without a value has nothing to return.
        if (generation != generation_ || done.isCanceled() || done.resultCount() == 0) return;
        try {
            activity_ = done.result();
        } catch (...) {
            return;
        }
        emit activityChanged();
    });
}

}  // namespace tarvello::app
