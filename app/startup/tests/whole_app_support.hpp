#pragma once

// What the whole-application test and the start-up benchmark share: a private Xvfb, the
// shipped model manifest pointed at a local server, generated recogniser files, private
// folders and the environment a launch of the host gets. Test-only code.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QVariant>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "services/models/model_distribution.hpp"
#include "services/models/model_source.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/e2e/engined_process.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace tarvello::app::wholeapp {

// Whether the word coach opened on the word tapped first in a transcript: `coach` holds what the
// transcript block read out ("words") and the texts of the coach's header ("header"). Empty when
// it did, else what was tapped and what the header said.
inline QString coachMissesTappedWord(const QJsonObject& coach) {
    QString tapped = coach.value("words").toString().section(QLatin1Char(' '), 0, 0).toLower();
    tapped.remove(QRegularExpression(QStringLiteral("[^\\w']")));
    const QString header = coach.value("header").toVariant().toStringList().join(QLatin1Char('\n')).toLower();
    if (!tapped.isEmpty() && header.contains(tapped)) return {};
    return QStringLiteral("tapped \"%1\", the header read \"%2\"").arg(tapped, header);
}

// An Xvfb on a display it picked itself; stopped with the object.
class PrivateDisplay {
  public:
    PrivateDisplay() {
        // -displayfd 1: Xvfb picks a free display and prints its number on stdout.
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains('\n') && waited.elapsed() < 20'000 && xvfb_.state() != QProcess::NotRunning) {
            xvfb_.waitForReadyRead(200);
            out += xvfb_.readAllStandardOutput();
        }
        if (!out.trimmed().isEmpty()) display_ = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    }
    ~PrivateDisplay() {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
    }
    // ":N", empty when Xvfb did not start.
    QString display() const { return display_; }

  private:
    QProcess xvfb_;
    QString display_;
};

inline bool isRecognitionModel(const QJsonObject& artifact) {
    const QString kind = artifact.value("kind").toString();
    return kind == u"phoneme" || kind == u"asr";
}

inline QByteArray modelBytes(const QString& path) {
    if (path.endsWith(QLatin1String(".json"))) return QByteArrayLiteral("{\"vocab\":[\"<pad>\",\"a\"]}");
    // Big enough that a paced download takes a visible while.
    return QByteArray(160 * 1024, path.size() % 2 ? 'm' : 'w');
}

// The shipped manifest (`shippedPath`) with every download from `baseUrl` (no model hub),
// and generated recogniser files with their real sizes and digests. `serve(path, body)` is
// called for each such file, with its path under `baseUrl`.
inline QByteArray localManifest(const QString& shippedPath, const QString& baseUrl,
                                const std::function<void(const QString&, const QByteArray&)>& serve = {}) {
    QFile shipped(shippedPath);
    if (!shipped.open(QIODevice::ReadOnly)) return {};
    QJsonObject doc = QJsonDocument::fromJson(shipped.readAll()).object();
    doc.insert("baseUrl", baseUrl);
    QJsonArray artifacts;
    for (const QJsonValue& v : doc.value("artifacts").toArray()) {
        QJsonObject a = v.toObject();
        a.remove("hfRepo");
        if (isRecognitionModel(a)) {
            QJsonArray files;
            for (const QJsonValue& fv : a.value("files").toArray()) {
                QJsonObject f = fv.toObject();
                const QByteArray body = modelBytes(f.value("path").toString());
                f.insert("bytes", body.size());
                f.insert("sha256", QString::fromLatin1(
                                       QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
                files.append(f);
                if (serve)
                    serve(a.value("s3Prefix").toString() + QLatin1Char('/') + f.value("path").toString(),
                          body);
            }
            a.insert("files", files);
        }
        artifacts.append(a);
    }
    doc.insert("artifacts", artifacts);
    return QJsonDocument(doc).toJson();
}

// Every recogniser model of the manifest on disk under `home`, where the App looks for it.
inline bool seedModels(const QByteArray& manifest, const QString& home) {
    const auto config = ModelDistributionConfig::parse(manifest);
    const DownloadedModelSource source({{QStringLiteral("HOME"), home}});
    for (const auto& a : config.artifacts) {
        if (a.kind != RuntimeModelKind::phoneme && a.kind != RuntimeModelKind::asr) continue;
        const QDir dir(source.artifactDir(a));
        for (const auto& f : a.files) {
            const QString path = dir.filePath(f.path);
            if (!QDir().mkpath(QFileInfo(path).path())) return false;
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(modelBytes(f.path)) < 0) return false;
        }
    }
    return true;
}

// The private folders of one launch under `root`, and the environment that keeps the
// launch to them: no sound server or session bus of the machine, the engine and its
// recogniser stand-ins, the manifest in `root`, the release check at `siteOrigin`.
// The shipped manifest pointed at an origin that refuses every connection, written to
// "<root>/model_distribution.json", with the recognisers it names on disk under "<root>/home"
// (nothing to download); false when either fails.
inline bool seedLocalModels(const QString& root, const QString& shippedManifest) {
    const QByteArray manifest = localManifest(shippedManifest, "http://127.0.0.1:9/models");
    QFile out(QDir(root).filePath(QStringLiteral("model_distribution.json")));
    if (manifest.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(manifest) != manifest.size())
        return false;
    out.close();
    return seedModels(manifest, QDir(root).filePath(QStringLiteral("home")));
}

// The learner's preferences before a launch, written as the App writes them into
// "<root>/data/tarvello/preferences.json": a flag, a whole number, a number or a text for each key.
inline void seedPreferences(const QString& root,
                            std::initializer_list<std::pair<const char*, QVariant>> values) {
    PreferenceStore prefs(QDir(root).filePath(QStringLiteral("data/tarvello/preferences.json")));
    for (const auto& [name, value] : values) {
        const QString key = QString::fromLatin1(name);
        switch (value.typeId()) {
            case QMetaType::Bool:
                prefs.setBool(key, value.toBool()).waitForFinished();
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
                prefs.setInt(key, value.toLongLong()).waitForFinished();
                break;
            case QMetaType::Double:
                prefs.setDouble(key, value.toDouble()).waitForFinished();
                break;
            default:
                prefs.setString(key, value.toString()).waitForFinished();
        }
    }
}

// What a launch that hears a take through the private microphone needs: the recogniser stand-ins
// that place the phones of the plan at `planPath`, the private sound server and its sink, where
// the pictures go, the result file in `root` and the theme.
inline void hearThroughPrivateMicrophone(QProcessEnvironment& env, const QString& planPath, const QDir& root,
                                         const QString& resultName, const QString& theme) {
    const QHash<QString, QString> standIns = e2e::phoneExactEnvironment(planPath);
    for (auto it = standIns.begin(); it != standIns.end(); ++it) env.insert(it.key(), it.value());
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    env.insert("PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG"));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath(QStringLiteral("shots")) : shots);
    env.insert("E2E_RESULT", root.filePath(resultName));
    env.insert("E2E_THEME", theme);
    env.insert("E2E_SINK", tarvello::host::testing::PrivatePulse::kSink);
}

inline QProcessEnvironment launchEnvironment(const QString& root, const QString& display,
                                             const QString& engined, const QString& siteOrigin) {
    for (const char* folder : {"data", "config", "cache", "runtime", "home", "prefix"})
        QDir().mkpath(QDir(root).filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(QDir(root).filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QHash<QString, QString> standIns = e2e::EnginedProcess::standInEnvironment();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir r(root);
    const QList<std::pair<QString, QString>> values{
        {"DISPLAY", display},
        {"QT_QPA_PLATFORM", "xcb"},
        {"HOME", r.filePath("home")},
        {"XDG_DATA_HOME", r.filePath("data")},
        {"XDG_CONFIG_HOME", r.filePath("config")},
        {"XDG_CACHE_HOME", r.filePath("cache")},
        {"XDG_RUNTIME_DIR", r.filePath("runtime")},
        {"PULSE_SERVER", "unix:/nonexistent/tarvello-e2e/pulse"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvello-e2e/bus"},
        {"QUINDLE_ENGINED", engined},
        {"QUINDLE_LISNOR_BINARY", standIns.value("QUINDLE_LISNOR_BINARY")},
        {"QUINDLE_PHONEMED_BINARY", standIns.value("QUINDLE_PHONEMED_BINARY")},
        {"TARVELLO_MODEL_DISTRIBUTION", r.filePath("model_distribution.json")},
        {"TARVELLO_SITE_ORIGIN", siteOrigin},
    };
    for (const auto& [k, v] : values) env.insert(k, v);
    return env;
}

// A launch whose App waits out a learner's silence after a take in half the time: that quiet
// is heard in real time on every take, and a shorter one still leaves the takes' pauses
// between words well inside it.
inline void halveSilenceWaits(QProcessEnvironment& env) {
    env.insert(QStringLiteral("TARVELLO_WAIT_SCALE"), QStringLiteral("0.5"));
}

// Every capture log the launch wrote under its data folder, concatenated.
inline QString captureLogs(const QString& dataHome) {
    QString text;
    QDirIterator it(dataHome, {QStringLiteral("capture.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
}

// What one launch of the test program as the host left behind.
struct Launch {
    QJsonObject result;  // what the launched side wrote to its result file
    int exitCode = -1;   // -1: it did not start, crashed or was killed
    QString log;         // the capture logs of its data folder
    QString stderrText;
    QString stacks;      // of a launch stopped as wedged or crashed: where each of its threads stood
    QString stacksFile;  // where those stacks are kept whole
    bool crashed = false;
};

// Where each thread of process `pid` stands now, by gdb when there is one; empty without it.
inline QString threadStacksOf(qint64 pid) {
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                      QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
    if (!gdb.waitForStarted(5000) || !gdb.waitForFinished(60'000)) return {};
    return QString::fromUtf8(gdb.readAllStandardOutput());
}

// Where each thread of a crashed run stood, from the core it left; empty without gdb or core.
inline QString threadStacksOfCore(const QString& program, const QString& core) {
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-batch"), QStringLiteral("-ex"),
                                      QStringLiteral("thread apply all bt"), program, core});
    if (!gdb.waitForStarted(5000) || !gdb.waitForFinished(120'000)) return {};
    return QString::fromUtf8(gdb.readAllStandardOutput());
}

// Kept past the test's own folders, which go with it; empty when it could not be written.
inline QString keptStacks(const char* kind, const QString& stacks) {
    // In the test's working folder (its build folder under CTest), the last of each kind: a
    // test that crashes the App on purpose leaves no file behind in /tmp on every run.
    QFile kept(QDir::current().absoluteFilePath(
        QStringLiteral("%1-%2-stacks.txt").arg(QCoreApplication::applicationName(), QLatin1String(kind))));
    if (!kept.open(QIODevice::WriteOnly) || kept.write(stacks.toUtf8()) < 0) return {};
    return kept.fileName();
}

// Runs this program again with "--host-run" in `env`, waits for it to end, and reads the result
// file it was told to write at `resultFile`. The launched side ends itself, when its last step
// is done or one of its steps waited too long, and prints a line as each step ends: it is
// stopped only after `waitMs` without a line (wedged), however long the whole run takes on a
// loaded machine. It goes with this process, should CTest end the test at its time limit.
inline Launch launchSelf(const QProcessEnvironment& env, const QString& resultFile, const QString& dataHome,
                         int waitMs) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // In the launch's own folder, where a crash leaves its core (with the kernel's plain "core"
    // pattern) for the stacks below; the soft limit is raised to what the hard one allows.
    const QString folder = QFileInfo(dataHome).absolutePath();
    child.setWorkingDirectory(folder);
    child.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        rlimit core{};
        if (::getrlimit(RLIMIT_CORE, &core) == 0) {
            core.rlim_cur = core.rlim_max;
            (void)::setrlimit(RLIMIT_CORE, &core);
        }
    });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--host-run")});
    Launch l;
    if (!child.waitForStarted(10'000)) return l;
    const qint64 pid = child.processId();
    QElapsedTimer quiet;
    quiet.start();
    // The launched side's step lines go to this side's output, which the test run shows when a
    // case fails.
    const auto echo = [&child] {
        const QByteArray out = child.readAllStandardOutput();
        if (!out.isEmpty()) std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
        return !out.isEmpty();
    };
    while (!child.waitForFinished(1000)) {
        if (echo()) quiet.restart();
        if (quiet.elapsed() > waitMs) {
            l.stacks = threadStacksOf(pid);
            l.stacksFile = keptStacks("wedged", l.stacks);
            child.kill();
            child.waitForFinished(5000);
            break;
        }
    }
    echo();
    l.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // "core", or "core.<pid>" where the kernel adds the process id.
    QString core = QDir(folder).filePath(QStringLiteral("core"));
    if (!QFileInfo::exists(core)) core += QLatin1Char('.') + QString::number(pid);
    if (l.stacks.isEmpty() && child.exitStatus() == QProcess::CrashExit && QFileInfo::exists(core)) {
        l.crashed = true;
        l.stacks = threadStacksOfCore(QCoreApplication::applicationFilePath(), core);
        l.stacksFile = keptStacks("crashed", l.stacks);
    }
    QFile::remove(core);
    l.stderrText = QString::fromUtf8(child.readAllStandardError());
    QFile r(resultFile);
    if (r.open(QIODevice::ReadOnly)) l.result = QJsonDocument::fromJson(r.readAll()).object();
    l.log = captureLogs(dataHome);
    return l;
}

// gdb's stacks with the main (UI) thread's first: gdb lists it last, and the text may be cut.
inline QString mainThreadFirst(const QString& stacks) {
    const qsizetype main = stacks.indexOf(QStringLiteral("\nThread 1 ("));
    if (main < 0) return stacks;
    const qsizetype end = stacks.indexOf(QStringLiteral("\n\n"), main + 1);
    const QString block = stacks.mid(main + 1, end < 0 ? -1 : end - main - 1);
    return block + QStringLiteral("\n\n") + stacks.left(main + 1) +
           (end < 0 ? QString() : stacks.mid(end + 2));
}

// A failed launch explained: its exit, result, the end of its log and of its stderr, and where
// its threads stood when it was stopped as wedged.
inline std::string why(const Launch& l) {
    return (QStringLiteral("exit ") + QString::number(l.exitCode) + QStringLiteral("\nresult: ") +
            QString::fromUtf8(QJsonDocument(l.result).toJson()) + QStringLiteral("\nlog:\n") +
            l.log.right(4000) + QStringLiteral("\nstderr:\n") + l.stderrText.right(12000) +
            (l.stacks.isEmpty()
                 ? QString()
                 : QStringLiteral("\n%1, its threads (all of them in %2):\n")
                           .arg(l.crashed ? QStringLiteral("crashed") : QStringLiteral("stopped as wedged"),
                                l.stacksFile.isEmpty() ? QStringLiteral("no file") : l.stacksFile) +
                       mainThreadFirst(l.stacks).left(24000)))
        .toStdString();
}

}  // namespace tarvello::app::wholeapp
