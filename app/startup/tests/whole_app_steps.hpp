#pragma once

// The launched side of the whole-application tests as a list of steps, and the screenshots it
// takes: Qt only, so a test's own App library (which drives the App from inside) uses it too.
// Test-only code.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "testsupport/wait/event_wait.hpp"

namespace tarvello::app::wholeapp {

// The X server's own pixels, as a learner sees them, saved to `file`.
inline bool saveScreenshot(const QString& file) {
    QDir().mkpath(QFileInfo(file).path());
    return QApplication::primaryScreen()->grabWindow(0).save(file);
}

// Gives the window `width` × `height`, moved to the screen's corner when it would reach past the
// screen's edge there (the window opens centred, so a 1600-wide one on a 1600-wide screen would
// lose its right edge in the screenshot).
inline void resizeOnScreen(QWidget* window, int width, int height) {
    const QRect screen = QApplication::primaryScreen()->geometry();
    if (window->x() + width > screen.right() + 1 || window->y() + height > screen.bottom() + 1)
        window->move(screen.topLeft());
    window->resize(width, height);
}

// Whether the window is `width` wide and lies whole on the screen: a screenshot then shows it all.
inline bool wholeOnScreenAt(const QWidget* window, int width) {
    return window && window->width() == width &&
           QApplication::primaryScreen()->geometry().contains(window->frameGeometry());
}

// Whether `widget` is painted at its full opacity: no fade (a graphics effect) left on it or on any
// widget above it. A route fades in over the page under it for a moment after it shows.
inline bool fadedIn(const QWidget* widget) {
    if (!widget) return false;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->graphicsEffect()) return false;
    return true;
}

// Whether the session debrief's page under `root` stands still: a page fades in, and its fade is
// taken off once it has.
inline bool debriefPageStill(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && w->objectName().startsWith(QLatin1String("debrief-page-")) &&
            w->graphicsEffect())
            return false;
    return true;
}

// The levels a recorder's level stream (`amplitude()`) delivered: a driver inside the App speaks
// once two came, as a learner speaks once the meter moves (a take's first level sets its
// auto-stop's quiet floor, and a loaded machine opens the stream late).
template <typename Levels>
class LevelsHeard {
  public:
    // Whether two levels came since the first call after `reset`, listening from then on.
    bool flow(const Levels& amplitude) {
        if (!listening_) {
            heard_ = std::make_shared<int>(0);
            listening_.emplace(amplitude.listen({[heard = heard_](double) { ++*heard; }, {}}));
        }
        return *heard_ >= 2;
    }
    void reset() { listening_.reset(); }

  private:
    std::optional<decltype(std::declval<const Levels&>().listen({}))> listening_;
    std::shared_ptr<int> heard_;
};

// The launched side of a whole-application test as a list of steps: each waits until it is
// ready (or fails the run at its time limit) and the window has been painted since, with the
// step still ready on the next look, then acts; a step may also stay ready for a settling time
// first. The run ends with `finish`, which writes the steps done, the failed step, the
// screenshots and `result()`'s own fields to "E2E_RESULT" and leaves the event loop.
class StepDriver : public QObject {
  public:
    struct Step {
        QString name;
        std::function<bool()> ready;
        std::function<void()> act;
        int timeoutMs = 30'000;  // scaled to the machine, as every test's wait is
        // Real time the step stays ready before it acts: only for what lasts as long as it is
        // heard (a take's speech, a stretch of silence). 0: as soon as the window shows it.
        int settleMs = 0;
    };

    // Screenshots are named "<prefix>-<name>-<E2E_THEME>.png" in "E2E_SHOTS".
    StepDriver(QWidget* window, QString prefix)
        : window_(window),
          prefix_(std::move(prefix)),
          shots_(qEnvironmentVariable("E2E_SHOTS")),
          theme_(qEnvironmentVariable("E2E_THEME")) {
        clock_.start();
        connect(&poll_, &QTimer::timeout, this, [this] { tick(); });
        poll_.start(50);
        // The window paints (and sends its pixels to the X server) while it handles an update
        // request: one handled after a step turned ready means the screen shows that state.
        if (window_) window_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::UpdateRequest) ++paints_;
        return QObject::eventFilter(watched, event);
    }

  protected:
    virtual QJsonObject result() const { return {}; }

    void shoot(const QString& name) {
        const QString file = QDir(shots_).filePath(QStringLiteral("%1-%2-%3.png").arg(prefix_, name, theme_));
        if (saveScreenshot(file)) shotFiles_.append(file);
    }

    void finish(const QString& failedAt) {
        finishing_ = true;
        if (!failedAt.isEmpty()) shoot(QStringLiteral("timeout-") + failedAt);
        QJsonObject out = result();
        out.insert("steps", QJsonArray::fromStringList(done_));
        out.insert("failedAt", failedAt);
        out.insert("shots", QJsonArray::fromStringList(shotFiles_));
        QFile file(qEnvironmentVariable("E2E_RESULT"));
        if (file.open(QIODevice::WriteOnly)) file.write(QJsonDocument(out).toJson());
        file.close();
        QApplication::exit(failedAt.isEmpty() ? 0 : 3);
    }

    QPointer<QWidget> window_;
    QList<Step> steps_;

  private:
    void tick() {
        if (finishing_ || at_ >= steps_.size()) return;
        Step& step = steps_[at_];
        if (stepFrom_ < 0) stepFrom_ = clock_.elapsed();
        if (!step.ready()) {
            readySince_ = -1;
            if (clock_.elapsed() - stepFrom_ > test_wait::deadlineMs(step.timeoutMs)) finish(step.name);
            return;
        }
        if (readySince_ < 0) {
            // Ready at two looks with a paint of the window between: the screen shows what the
            // step acts on, and a state held for one turn of the event loop only is not taken.
            readySince_ = clock_.elapsed();
            paintsAtReady_ = paints_;
            if (window_) window_->update();
            return;
        }
        // A window that is not shown paints nothing: its steps go by their readiness alone.
        if (paints_ == paintsAtReady_ && window_ && window_->isVisible()) {
            if (clock_.elapsed() - stepFrom_ > test_wait::deadlineMs(step.timeoutMs)) finish(step.name);
            return;
        }
        if (clock_.elapsed() - readySince_ < step.settleMs) return;
        done_.append(step.name);
        // The test side counts a run that still prints as one that still moves, and shows the
        // times of a failed run: where it waited long is where it went wrong or slow.
        std::fputs(qPrintable(QStringLiteral("e2e step done: %1 at %2 ms, ready after %3 ms\n")
                                  .arg(step.name)
                                  .arg(clock_.elapsed())
                                  .arg(readySince_ - stepFrom_)),
                   stdout);
        std::fflush(stdout);
        ++at_;
        stepFrom_ = readySince_ = -1;
        step.act();
    }

    QString prefix_, shots_, theme_;
    QElapsedTimer clock_;
    QTimer poll_;
    qsizetype at_ = 0;
    qint64 stepFrom_ = -1, readySince_ = -1;
    quint64 paints_ = 0, paintsAtReady_ = 0;
    bool finishing_ = false;
    QStringList done_, shotFiles_;
};

}  // namespace tarvello::app::wholeapp
