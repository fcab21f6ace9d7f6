// The hub's fan-out: the signal and the observers in registration order, replacement by id,
// and observers that fail without stopping the others.

#include <gtest/gtest.h>

#include <QFuture>
#include <QSignalSpy>

#include <stdexcept>

#include "services/activity/activity_hub.hpp"

namespace tarvello::app {
namespace {

// Registers observers that log or fail in a chosen way, reports an activity through the hub and
// compares the log with the expected order of calls. Observers write their id and the activity's
// source into a list the test owns, so one string list shows who was called and when. The hub is
// reached through static calls, so registrations would carry over between tests; the fixture's
// teardown removes the ids used here.
enum class HubObserverMode { ok, throws, failedFuture, unregistersItself };

class RecordingHubObserver : public ActivityObserver {
  public:
    RecordingHubObserver(QString id, QStringList& log, HubObserverMode mode = HubObserverMode::ok)
        : id_(std::move(id)), log_(log), mode_(mode) {}
    QString id() const override { return id_; }
    QFuture<void> onActivity(const LearnerActivity& activity) override {
        // Logged before the mode is looked at, so an observer that goes on to fail still shows
        // that it was called.
        log_ << id_ + ":" + activity.source;
        switch (mode_) {
            case HubObserverMode::throws:
                throw std::runtime_error("observer broke");
            case HubObserverMode::failedFuture:
                // Unlike the throw above, this returns normally and the error sits in the future,
                // so the hub meets it on a different path.
                return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("late")));
            case HubObserverMode::unregistersItself:
                ActivityHub::unregisterObserver(id_);
                break;
            case HubObserverMode::ok:
                break;
        }
        return QtFuture::makeReadyFuture();
    }

  private:
    QString id_;
    // A reference: the list must live as long as the observer can still be called.
    QStringList& log_;
    HubObserverMode mode_;
};

LearnerActivity hubActivity(const QString& source) {
    LearnerActivity a;
    a.activityKind = "exercise";
    a.source = source;
    a.items = 3;
    return a;
}

class ActivityHubTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The registered observers refer to log_, so they go before the fixture does.
        for (const auto* id : {"a", "b", "c"}) {
            ActivityHub::unregisterObserver(id);
        }
    }
    QStringList log_;
};

TEST_F(ActivityHubTest, PublishesOnTheStreamAndToObserversInRegistrationOrder) {
    QSignalSpy spy(&ActivityHub::stream(), &ActivityHub::reported);
    ActivityHub::registerObserver(std::make_shared<RecordingHubObserver>("b", log_));
    ActivityHub::registerObserver(std::make_shared<RecordingHubObserver>("a", log_));
    ActivityHub::report(hubActivity("read_passage"));
    EXPECT_EQ(log_, (QStringList{"b:read_passage", "a:read_passage"}));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<LearnerActivity>().source, "read_passage");
}

TEST_F(ActivityHubTest, ASecondObserverUnderAnIdReplacesTheFirstInItsPlace) {
    QStringList replaced;
    ActivityHub::registerObserver(std::make_shared<RecordingHubObserver>("a", replaced));
    ActivityHub::registerObserver(std::make_shared<RecordingHubObserver>("b", log_));
    // Registers a again after b: with the log a:x, b:x the new observer has taken the old one's
    // first place, where appending would have given b:x, a:x.
    ActivityHub::registerObserver(std::make_shared<RecordingHubObserver>("a", log_));
    ActivityHub::report(hubActivity("x"));
    EXPECT_TRUE(replaced.isEmpty());
    EXPECT_EQ(log_, (QStringList{"a:x", "b:x"}));
    ActivityHub::unregisterObserver("a");
    EXPECT_FALSE(ActivityHub::hasObserver("a"));
    EXPECT_TRUE(ActivityHub::hasObserver("b"));
}

TEST_F(ActivityHubTest, FailingObserversDoNotStopTheOthers) {
    for (auto mode :
         {HubObserverMode::throws, HubObserverMode::failedFuture, HubObserverMode::unregistersItself}) {
        log_.clear();
        ActivityHub::registerObserver(std::make_shared<RecordingHubObserver>("a", log_, mode));
        ActivityHub::registerObserver(std::make_shared<RecordingHubObserver>("b", log_));
        ActivityHub::report(hubActivity("x"));
        EXPECT_EQ(log_, (QStringList{"a:x", "b:x"})) << int(mode);
        // Both go, so the next mode registers a before b afresh.
        ActivityHub::unregisterObserver("a");
        ActivityHub::unregisterObserver("b");
    }
}

}  // namespace
}  // namespace tarvello::app
