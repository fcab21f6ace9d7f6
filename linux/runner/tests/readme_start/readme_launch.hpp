#pragma once

// What the tests that start build/linux/runner/tarvello as the README does share: the environment
// scripts/run leaves it, the wait for the README-start input plugin to end it, and what the App
// left in the learner's HOME. Test-only code.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "engine/db/app_database.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace tarvello::host::readme {

namespace e2e = tarvello::app::e2e;
using tarvello::app::AppDatabase;
using tarvello::app::Connection;

// What scripts/run's start leaves the program: the machine's environment without anything that
// names an engine file, a model, a folder of the App's or a server of this machine's.
inline QProcessEnvironment readmeEnvironment(const QString& home, const QString& runtime,
                                             const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys()) {
        for (const char* prefix : {"QUINDLE_", "PHONEMIZER_", "TARVELLO_", "XDG_", "HF_", "ONNXRUNTIME_",
                                   "QT_", "TV_", "PULSE_", "DBUS_"})
            if (key.startsWith(QLatin1String(prefix))) env.remove(key);
    }
    env.remove("LD_PRELOAD");
    env.insert("HOME", home);
    env.insert("DISPLAY", display);
    // The private sound server, as a desktop session points its programs at its own.
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    env.insert("XDG_RUNTIME_DIR", runtime);
    // No session bus: the machine's is not the learner's.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvello-readme/bus");
    return env;
}

inline QString captureLogsOf(const QString& home) {
    return tarvello::app::wholeapp::captureLogs(QDir(home).filePath(".local/share/tarvello"));
}

struct StoredTake {
    int count = -1;
    QString mode, transcript;
};

inline StoredTake storedTakes(const QString& home) {
    QDirIterator it(QDir(home).filePath(".local/share/tarvello"), {AppDatabase::fileName()}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (!it.hasNext()) return {};
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(it.next()));
    if (!db) return {};
    const StoredTake take = e2e::settledResult(db->run<StoredTake>([](Connection& c) {
        StoredTake t;
        const auto rows =
            c.select("SELECT capture_mode, transcript_json FROM captures WHERE deleted_at IS NULL");
        t.count = int(rows.size());
        if (!rows.empty()) {
            const auto* mode = std::get_if<std::string>(&rows.front().at("capture_mode"));
            const auto* transcript = std::get_if<std::string>(&rows.front().at("transcript_json"));
            t.mode = QString::fromStdString(mode ? *mode : std::string());
            t.transcript = QString::fromStdString(transcript ? *transcript : std::string());
        }
        return t;
    }));
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return take;
}

// The learner's HOME and runtime folder (private to its owner) under `root`; empty names when
// either cannot be made.
struct LearnerFolders {
    QString home, runtime;
};
inline LearnerFolders learnerFolders(const QString& root) {
    const LearnerFolders f{QDir(root).filePath("home"), QDir(root).filePath("runtime")};
    if (!QDir().mkpath(f.home) || !QDir().mkpath(f.runtime) ||
        !QFile::setPermissions(f.runtime,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return f;
}

// The input plugin's instructions at `path`: `spec` ("result", "shots", "speech", ...) and the
// private sound server's sink the speech plays into.
inline bool writeDriverSpec(const QString& path, QJsonObject spec) {
    spec.insert("sink", tarvello::host::testing::PrivatePulse::kSink);
    QFile f(path);
    const QByteArray text = QJsonDocument(spec).toJson();
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Waits for the program to end, which the input plugin does when its last step is done or one of
// its steps waited too long, echoing the plugin's step lines; a program still running after
// `limitMs` (0: no limit) is killed. What the program wrote.
inline QByteArray untilDriverEnds(QProcess& app, qint64 limitMs) {
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!app.waitForFinished(1000) && (limitMs == 0 || waited.elapsed() < limitMs)) {
        const QByteArray out = app.readAll();
        output += out;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("readme-start step:")) std::printf("%s\n", line.constData());
        std::fflush(stdout);
    }
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(5000);
    }
    return output + app.readAll();
}

// What a launch the input plugin drove left: the plugin's result file, the capture log, the
// program's output, and the three as one text for a failure's message.
struct DriverRun {
    bool wroteResult = false;
    QJsonObject result;
    QString log;
    QByteArray output;
    std::string context;
};

// Waits as untilDriverEnds does, then reads what the launch left in `resultFile` and `home`.
inline DriverRun finishedRun(QProcess& app, const QString& resultFile, const QString& home, qint64 limitMs) {
    DriverRun run;
    run.output = untilDriverEnds(app, limitMs);
    QFile r(resultFile);
    run.wroteResult = r.open(QIODevice::ReadOnly);
    run.result = QJsonDocument::fromJson(run.wroteResult ? r.readAll() : QByteArray()).object();
    run.log = captureLogsOf(home);
    run.context = "result: " + QJsonDocument(run.result).toJson().toStdString() + "\nlog:\n" +
                  run.log.right(5000).toStdString() + "\noutput:\n" + run.output.right(5000).toStdString();
    return run;
}

}  // namespace tarvello::host::readme
