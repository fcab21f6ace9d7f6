// Start-up to the first frame of the root view: the real `tarvello` program with the built
// App library on a private Xvfb, the models present, no release check. Each iteration is a
// fresh process; the time runs from its spawn until its capture log holds
// "app.root.first_frame". The counters give the App's own figures from that log: the
// first frame after the log's origin, and the settings step (the first open of the
// learner's database on a first launch).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;

// The "+  1520ms" elapsed time of the first line holding `needle`, -1 without one.
double elapsedOf(const QString& log, const QString& needle, qsizetype from = 0, qsizetype* at = nullptr) {
    const qsizetype i = log.indexOf(needle, from);
    if (i < 0) return -1;
    const qsizetype lineStart = log.lastIndexOf(u'\n', i) + 1;
    static const QRegularExpression elapsed(QStringLiteral("^\\+\\s*(\\d+)ms"));
    const auto m = elapsed.match(log.mid(lineStart, i - lineStart));
    if (at) *at = i;
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

struct Figures {
    double firstFrameMs = -1, settingsMs = -1;
};

Figures figuresOf(const QString& log) {
    Figures f;
    f.firstFrameMs = elapsedOf(log, QStringLiteral("app.root.first_frame"));
    qsizetype at = 0;
    const double settings = elapsedOf(log, QStringLiteral("app.startup.step step=settings"), 0, &at);
    const double next = elapsedOf(log, QStringLiteral("app.startup.step step="), at + 1);
    if (settings >= 0 && next >= 0) f.settingsMs = next - settings;
    return f;
}

void launchToFirstFrame(benchmark::State& state, bool firstLaunch) {
    static auto* app = [] {
        static int argc = 1;
        static char name[] = "app_startup_bench";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    wholeapp::PrivateDisplay display;
    if (display.display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-bench-XXXXXX"));
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        QStringLiteral("http://127.0.0.1:9/models"));
    {
        QFile out(root.filePath("model_distribution.json"));
        if (!out.open(QIODevice::WriteOnly) || out.write(manifest) < 0 ||
            !wholeapp::seedModels(manifest, root.filePath("home"))) {
            state.SkipWithError("could not prepare the launch folders");
            return;
        }
    }
    double frames = 0, settings = 0;
    int n = 0;
    for (auto _ : state) {
        // A first launch finds no database and makes it; a later one opens what is there.
        if (firstLaunch) QDir(root.filePath("data")).removeRecursively();
        const QProcessEnvironment env = wholeapp::launchEnvironment(
            root.path(), display.display(), QStringLiteral(TV_ENGINED_PROGRAM), QString());
        QProcess host;
        host.setProcessEnvironment(env);
        host.setStandardOutputFile(QProcess::nullDevice());
        host.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        host.start(QStringLiteral(TARVELLO_PROGRAM), {});
        // The log of this launch: what follows the sessions the earlier launches wrote.
        const QString marker = QStringLiteral("----- session start");
        const qsizetype earlier = wholeapp::captureLogs(root.filePath("data")).count(marker);
        QString log;
        while (clock.elapsed() < 30'000) {
            const QString all = wholeapp::captureLogs(root.filePath("data"));
            if (all.count(marker) > earlier) {
                log = all.mid(all.lastIndexOf(marker));
                if (log.contains(QStringLiteral("app.root.first_frame"))) break;
            }
            QThread::msleep(2);
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        host.terminate();
        if (!host.waitForFinished(10'000)) {
            host.kill();
            host.waitForFinished(5000);
        }
        const Figures f = figuresOf(log);
        if (f.firstFrameMs < 0) {
            state.SkipWithError("no first frame within 30 s");
            return;
        }
        frames += f.firstFrameMs;
        settings += f.settingsMs;
        ++n;
    }
    // A stopped launch's engine may still make its private folder for a moment.
    QThread::msleep(500);
    (void)root.remove();
    if (n > 0) {
        state.counters["app_first_frame_ms"] = frames / n;
        state.counters["settings_step_ms"] = settings / n;
    }
}

void BM_FirstLaunchToFirstFrame(benchmark::State& state) {
    launchToFirstFrame(state, true);
}
void BM_LaterLaunchToFirstFrame(benchmark::State& state) {
    launchToFirstFrame(state, false);
}

}  // namespace

BENCHMARK(BM_FirstLaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LaterLaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
