#pragma once

// Waiting in a widget test for the App to come to rest after a step whose effects arrive over
// several turns. Test-only code.

#include <QAbstractAnimation>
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

// Events delivered until the App is at rest: no event handled for a few rounds in a row, no pool
// job running (its answer comes back as an event) and no animation or imminent timer pending, at
// most `capMs` (scaled). Whether it came to rest; when it did not, what kept it busy goes to stderr.
// For a step whose effects arrive over several turns (a press, a take handed in, a fade before a
// picture), where no one condition says it is done.
inline bool waitForRest(int capMs = 10'000) {
    QDeadlineTimer cap(deadlineMs(capMs));
    QEventLoop loop;
    for (int quietRounds = 0; quietRounds < 5;) {
        if (cap.hasExpired()) {
            QStringList busy = pendingChanges();
            if (const int jobs = QThreadPool::globalInstance()->activeThreadCount(); jobs > 0)
                busy << QStringLiteral("%1 pool job(s)").arg(jobs);
            std::fprintf(
                stderr, "waitForRest: not at rest after %d ms: %s\n", capMs,
                qPrintable(busy.isEmpty() ? QStringLiteral("events all the while") : busy.join(", ")));
            return false;
        }
        const bool handled = loop.processEvents(QEventLoop::AllEvents);
        const bool busy = handled || QThreadPool::globalInstance()->activeThreadCount() > 0;
        quietRounds = busy || !pendingChanges().isEmpty() ? 0 : quietRounds + 1;
        if (!handled) QThread::msleep(1);
    }
    return true;
}

}  // namespace tarvello::app::test_wait
