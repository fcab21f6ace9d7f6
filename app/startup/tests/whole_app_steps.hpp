#pragma once

// The launched side of the whole-application tests as a list of steps, and the screenshots it
// takes: Qt only, so a test's own App library (which drives the App from inside) uses it too.
// Test-only code.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

namespace tarvello::app::wholeapp {

// The X server's own pixels, as a learner sees them, saved to `file`.
inline bool saveScreenshot(const QString& file) {
    QDir().mkpath(QFileInfo(file).path());
    return QApplication::primaryScreen()->grabWindow(0).save(file);
}

// The launched side of a whole-application test as a list of steps: each waits until it is
// ready (or fails the run at its time limit), stays ready for its settling time, then acts.
// The run ends with `finish`, which writes the steps done, the failed step, the screenshots
// and `result()`'s own fields to "E2E_RESULT" and leaves the event loop.
class StepDriver : public QObject {
  public:
    struct Step {
        QString name;
        std::function<bool()> ready;
        std::function<void()> act;
        int timeoutMs = 30'000;
        int settleMs = 600;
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
            if (clock_.elapsed() - stepFrom_ > step.timeoutMs) finish(step.name);
            return;
        }
        if (readySince_ < 0) readySince_ = clock_.elapsed();
        if (clock_.elapsed() - readySince_ < step.settleMs) return;
        done_.append(step.name);
        // The test side counts a run that still prints as one that still moves.
        std::fputs(qPrintable(QStringLiteral("e2e step done: %1\n").arg(step.name)), stdout);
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
    bool finishing_ = false;
    QStringList done_, shotFiles_;
};

}  // namespace tarvello::app::wholeapp
