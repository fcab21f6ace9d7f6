#pragma once
// The process-wide activity hub: practice screens announce each finished activity here, and
// it goes out on a signal (the ring views reload from it) and to the registered observers
// (usage metrics, the reminder scheduler). UI thread only.

#include <QObject>

#include <memory>

#include "services/activity/learner_activity.hpp"

namespace tarvello::app {

class ActivityHub : public QObject {
    Q_OBJECT
  public:
    // The hub's stream: connect to `reported` of this object.
    static ActivityHub& stream();

    // Publishes on the stream, then hands the activity to each observer in registration order
    // without waiting for any; an observer that throws or fails is dropped for that activity.
    static void report(const LearnerActivity& activity);

    // An observer under an id already taken replaces that one in its place.
    static void registerObserver(std::shared_ptr<ActivityObserver> observer);
    static void unregisterObserver(const QString& id);
    static bool hasObserver(const QString& id);
    // Registers the usage metrics observer ("usage-metrics"); called once at start-up.
    static void installDefaults();

  signals:
    void reported(const tarvello::app::LearnerActivity& activity);

  private:
    ActivityHub() = default;
};

}  // namespace tarvello::app
