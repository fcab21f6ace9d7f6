#pragma once

// Waiting in a widget test for the App to come to rest after a step whose effects arrive over
// several turns. Test-only code.

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
// A test of the App's services has no widgets: only the application's own objects are looked at.
#if __has_include(<QApplication>)
#include <QApplication>
#include <QWidget>
#define TV_REST_WAIT_WIDGETS 1
#endif

#include "testsupport/wait/event_wait.hpp"

#include <cstdio>
#include <set>
#include <utility>

namespace tarvello::app::test_wait {

// What is about to change on its own, one line each: an animation that runs (one that loops for
// ever never ends, so it does not count) or a single-shot timer due within a second, under the
// application or any of its top-level widgets. Empty when nothing is.
inline QStringList pendingChanges() {
    QStringList out;
    const auto look = [&out](const QObject* root) {
        const auto where = [](const QObject* o) {
            const QObject* owner = o->parent();
            return QStringLiteral("%1 of %2 \"%3\"")
                .arg(
                    QString::fromLatin1(o->metaObject()->className()),
                    owner ? QString::fromLatin1(owner->metaObject()->className()) : QStringLiteral("nothing"),
                    owner ? owner->objectName() : QString());
        };
        for (const QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>())
            if (a->state() == QAbstractAnimation::Running && a->group() == nullptr && a->loopCount() != -1)
                out << where(a);
        for (const QTimer* t : root->findChildren<QTimer*>())
            if (t->isActive() && t->isSingleShot() && t->remainingTime() <= 1000) out << where(t);
    };
    if (const QCoreApplication* app = QCoreApplication::instance()) look(app);
#ifdef TV_REST_WAIT_WIDGETS
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (const QWidget* w : QApplication::topLevelWidgets()) look(w);
#endif
    return out;
}

// Sorts what the loop delivers while a wait for rest runs. A tick of something that repeats on its
// own (a periodic timer, the animation clock of a spinner that turns for ever, a cursor's blink)
// and the repaints it asks for change nothing a test reads, and on a loaded machine one is due in
// every few rounds: only the rest counts as a change.
class RestWatch final : public QObject {
  public:
    RestWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~RestWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    RestWatch(const RestWatch&) = delete;
    RestWatch& operator=(const RestWatch&) = delete;

    // Whether a change was delivered since the last call.
    bool takeChanged() { return std::exchange(changed_, false); }
    // The last change delivered: its event type and receiver.
    QString lastChange() const {
        return QStringLiteral("event %1 to %2 \"%3\"")
            .arg(lastType_)
            .arg(QString::fromLatin1(lastClass_), lastName_);
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!isTick(receiver, event)) {
            changed_ = true;
            lastType_ = int(event->type());
            lastClass_ = receiver->metaObject()->className();
            lastName_ = receiver->objectName();
        }
        return false;
    }

  private:
    bool isTick(QObject* receiver, QEvent* event) {
        switch (event->type()) {
            case QEvent::UpdateRequest:
            case QEvent::UpdateLater:
            case QEvent::Paint:
                return true;
            case QEvent::Timer: {
                if (const auto* timer = qobject_cast<QTimer*>(receiver)) return !timer->isSingleShot();
                // A bare timer (the animation clock, a blink) repeats under one id: its first
                // firing may be a one-off, its second is a tick.
                const int id = static_cast<QTimerEvent*>(event)->timerId();
                return !fired_.insert({receiver, id}).second;
            }
            default:
                return false;
        }
    }

    std::set<std::pair<const QObject*, int>> fired_;
    bool changed_ = false;
    int lastType_ = 0;
    const char* lastClass_ = "";
    QString lastName_;
};

// Events delivered until the App is at rest: no change delivered for a few rounds in a row (a
// tick of what repeats for ever is none), no pool job running (its answer comes back as an event)
// and no animation or imminent timer pending, at most `capMs` (scaled). Whether it came to rest;
// when it did not, what kept it busy goes to stderr. For a step whose effects arrive over several
// turns (a press, a take handed in, a fade before a picture), where no one condition says it is done.
inline bool waitForRest(int capMs = 10'000) {
    QDeadlineTimer cap(deadlineMs(capMs));
    QEventLoop loop;
    RestWatch watch;
    for (int quietRounds = 0; quietRounds < 5;) {
        if (cap.hasExpired()) {
            QStringList busy = pendingChanges();
            if (const int jobs = QThreadPool::globalInstance()->activeThreadCount(); jobs > 0)
                busy << QStringLiteral("%1 pool job(s)").arg(jobs);
            if (busy.isEmpty())
                busy << QStringLiteral("changes all the while, the last %1").arg(watch.lastChange());
            std::fprintf(stderr, "waitForRest: not at rest after %d ms: %s\n", capMs,
                         qPrintable(busy.join(", ")));
            return false;
        }
        loop.processEvents(QEventLoop::AllEvents);
        const bool changed = watch.takeChanged();
        const bool busy = changed || QThreadPool::globalInstance()->activeThreadCount() > 0;
        quietRounds = busy || !pendingChanges().isEmpty() ? 0 : quietRounds + 1;
        if (!changed) QThread::msleep(1);
    }
    return true;
}

}  // namespace tarvello::app::test_wait
