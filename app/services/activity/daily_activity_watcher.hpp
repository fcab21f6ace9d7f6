#pragma once
// Keeps today's activity current for a view that shows the rings (the workout hero card, the
// workout screen): read when the view starts and again whenever the learner practises, the
// library changes, the application returns to the foreground or the ambition setting changes.
// Reads may overlap; only the newest one applies. Owned by its view (its QObject parent); a
// read that completes after the view is gone changes nothing.

#include <QObject>

#include <functional>

#include "services/activity/daily_activity.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class DailyActivityWatcher : public QObject {
    Q_OBJECT
  public:
    using Read = std::function<QFuture<DailyActivity>(const DailyActivityTargets&)>;
    static constexpr int kDefaultAmbitionMinutes = 25;

    DailyActivityWatcher(Read read, Notifier<std::int64_t>& libraryRevision, QObject* parent);
    ~DailyActivityWatcher() override;

    // The view's dependency change with the ambition setting in scope (none without a settings
    // store): the first call starts the watcher and reads; a later call with the same setting
    // does nothing, another setting moves the listener and reads again.
    void dependenciesChanged(Notifier<int>* ambitionMinutes);

    const DailyActivity& activity() const { return activity_; }
    bool started() const { return started_; }
    void reloadDailyActivity();

  signals:
    void activityChanged();

  private:
    void onLibraryChanged();

    Read read_;
    DailyActivity activity_;
    Notifier<int>* ambition_ = nullptr;
    bool started_ = false;
    std::uint64_t generation_ = 0;
    Subscription librarySubscription_;
    Subscription ambitionSubscription_;
};

}  // namespace tarvello::app
