#include "services/crash/crash_reporter.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstring>

#include "services/crash/crash_report_scrub.hpp"
#include "state/app_version.hpp"

#ifndef TARVELLO_CRASH_REPORT_ENDPOINT
#define TARVELLO_CRASH_REPORT_ENDPOINT ""
#endif

namespace tarvello::app {
namespace {

// What the signal handler may touch: a path and texts prepared beforehand, written with
// async-signal-safe calls only.
char gFatalMarkerPath[4096];
char gFatalRelease[512];
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void onFatalSignal(int signal) {
    const int fd = ::open(gFatalMarkerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char number[16];
        int i = 15;
        number[i] = '\0';
        int value = signal;
        do {
            number[--i] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && i > 0);
        writeAll(fd, "{\"kind\":\"fatal_signal\",\"signal\":");
        writeAll(fd, number + i);
        writeAll(fd, ",\"release\":\"");
        writeAll(fd, gFatalRelease);
        writeAll(fd, "\"}\n");
        ::close(fd);
    }
    // Where it happened, on stderr: a crash seen once (in a test's log, a learner's terminal) can be
    // found without a core. The first call of backtrace() loads what it needs, so install made it.
    writeAll(STDERR_FILENO, "tarvello: fatal signal, the stack:\n");
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

QString signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return QStringLiteral("SIGSEGV");
        case SIGBUS:
            return QStringLiteral("SIGBUS");
        case SIGFPE:
            return QStringLiteral("SIGFPE");
        case SIGILL:
            return QStringLiteral("SIGILL");
        case SIGABRT:
            return QStringLiteral("SIGABRT");
        default:
            return QStringLiteral("signal %1").arg(signal);
    }
}

// The event a marker of an earlier run stands for; none for a file that is not a marker.
std::optional<nlohmann::json> markerEvent(const QByteArray& text) {
    const nlohmann::json marker = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (!marker.is_object() || !marker.contains("kind") || !marker["kind"].is_string()) return std::nullopt;
    const std::string kind = marker["kind"].get<std::string>();
    nlohmann::json event = {{"level", kind == "app_hang" ? "warning" : "fatal"}};
    if (kind == "fatal_signal" && marker.value("signal", nlohmann::json()).is_number_integer()) {
        const QString name = signalName(marker["signal"].get<int>());
        event["exception"] = {{"values",
                               {{{"type", name.toStdString()},
                                 {"value", "The app ended on " + name.toStdString() + "."},
                                 {"mechanism", {{"type", "signalhandler"}, {"handled", false}}}}}}};
    } else if (kind == "app_hang") {
        const std::int64_t blocked = marker.value("blocked_ms", nlohmann::json(0)).is_number()
                                         ? marker["blocked_ms"].get<std::int64_t>()
                                         : 0;
        event["exception"] = {{"values",
                               {{{"type", "App Hanging"},
                                 {"value", "App hanging for at least " + std::to_string(blocked) + " ms."},
                                 {"mechanism", {{"type", "AppHang"}, {"handled", true}}}}}}};
    } else {
        return std::nullopt;
    }
    if (marker.contains("release") && marker["release"].is_string()) event["release"] = marker["release"];
    if (marker.contains("timestamp") && marker["timestamp"].is_string())
        event["timestamp"] = marker["timestamp"];
    return event;
}

}  // namespace

CrashReportOptions CrashReportOptions::forThisBuild() {
    const AppVersion version = AppVersion::current();
    CrashReportOptions o;
    o.endpoint = QStringLiteral(TARVELLO_CRASH_REPORT_ENDPOINT).trimmed();
    o.release = version.crashReportRelease();
    o.distribution = version.build;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    o.markerFolder = QDir(cache).filePath(QStringLiteral("tarvello/crash-markers"));
    return o;
}

CrashReporter::CrashReporter(CrashReportOptions options, Clock& clock)
    : options_(std::move(options)), clock_(&clock), network_(std::make_unique<QNetworkAccessManager>()) {
    lastBeatMs_.store(clock.monotonicMs());
}

CrashReporter::~CrashReporter() {
    stopHangWatch();
}

nlohmann::json CrashReporter::envelope(nlohmann::json event) const {
    if (!event.is_object()) event = nlohmann::json::object();
    if (!event.contains("event_id"))
        event["event_id"] = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    if (!event.contains("timestamp"))
        event["timestamp"] = clock_->now().toString(Qt::ISODateWithMs).toStdString();
    event["platform"] = "native";
    event["environment"] = options_.environment.toStdString();
    if (!event.contains("release")) event["release"] = options_.release.toStdString();
    event["dist"] = options_.distribution.toStdString();
    return event;
}

QFuture<bool> CrashReporter::post(const nlohmann::json& event) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    if (options_.endpoint.isEmpty()) {
        promise->addResult(false);
        promise->finish();
        return future;
    }
    QNetworkRequest request{QUrl(options_.endpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(10'000);
    QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(event.dump()));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        promise->addResult(reply->error() == QNetworkReply::NoError && status >= 200 && status < 300);
        promise->finish();
        reply->deleteLater();
    });
    return future;
}

QFuture<bool> CrashReporter::captureEvent(nlohmann::json event) {
    nlohmann::json full = envelope(std::move(event));
    CrashReportScrub::scrub(full);
    return post(full);
}

QFuture<bool> CrashReporter::captureMessage(const QString& message) {
    return captureEvent({{"level", "error"}, {"message", {{"formatted", message.toStdString()}}}});
}

QFuture<bool> CrashReporter::captureException(const QString& type, const QString& value) {
    return captureEvent(
        {{"level", "error"},
         {"exception", {{"values", {{{"type", type.toStdString()}, {"value", value.toStdString()}}}}}}});
}

QFuture<int> CrashReporter::sendPendingMarkers() {
    QDir folder(options_.markerFolder);
    const QStringList names = options_.markerFolder.isEmpty()
                                  ? QStringList()
                                  : folder.entryList({QStringLiteral("*.marker")}, QDir::Files);
    struct Tally {
        QPromise<int> promise;
        int pending = 0;
        int accepted = 0;
    };
    auto tally = std::make_shared<Tally>();
    tally->promise.start();
    QFuture<int> future = tally->promise.future();
    const auto settleOne = [tally](bool ok) {
        if (ok) ++tally->accepted;
        if (--tally->pending == 0) {
            tally->promise.addResult(tally->accepted);
            tally->promise.finish();
        }
    };
    tally->pending = 1;  // held until every marker has been started
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        QFile file(path);
        std::optional<nlohmann::json> event;
        if (file.open(QIODevice::ReadOnly)) event = markerEvent(file.read(64 * 1024));
        file.close();
        if (!event || options_.endpoint.isEmpty()) {
            QFile::remove(path);
            continue;
        }
        ++tally->pending;
        captureEvent(*event).then(QtFuture::Launch::Sync, [path, settleOne](bool ok) {
            if (ok) QFile::remove(path);
            settleOne(ok);
        });
    }
    settleOne(false);
    return future;
}

void CrashReporter::installFatalSignalHandlers() {
    if (options_.markerFolder.isEmpty() || !QDir().mkpath(options_.markerFolder)) return;
    const QByteArray path =
        QDir(options_.markerFolder).filePath(QStringLiteral("fatal.marker")).toLocal8Bit();
    const QByteArray release = options_.release.toUtf8().replace('"', '\'').replace('\\', '/');
    if (path.size() >= static_cast<qsizetype>(sizeof gFatalMarkerPath) ||
        release.size() >= static_cast<qsizetype>(sizeof gFatalRelease))
        return;
    std::memcpy(gFatalMarkerPath, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    std::memcpy(gFatalRelease, release.constData(), static_cast<std::size_t>(release.size()) + 1);
    void* warm[1];
    (void)::backtrace(warm, 1);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

void CrashReporter::writeHangMarker(std::int64_t blockedMs) {
    if (options_.markerFolder.isEmpty() || !QDir().mkpath(options_.markerFolder)) return;
    const nlohmann::json marker = {{"kind", "app_hang"},
                                   {"blocked_ms", blockedMs},
                                   {"release", options_.release.toStdString()},
                                   {"timestamp", clock_->now().toString(Qt::ISODateWithMs).toStdString()}};
    QSaveFile file(QDir(options_.markerFolder)
                       .filePath(QStringLiteral("hang-%1.marker").arg(clock_->now().toMSecsSinceEpoch())));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QByteArray::fromStdString(marker.dump()));
    file.commit();
}

bool CrashReporter::checkForHang(std::int64_t nowMs) {
    const std::int64_t blocked = nowMs - lastBeatMs_.load();
    if (blocked < options_.appHangThresholdMs) {
        hangReported_.store(false);
        return false;
    }
    if (hangReported_.exchange(true)) return false;
    writeHangMarker(blocked);
    return true;
}

void CrashReporter::startHangWatch() {
    if (watching_.exchange(true)) return;
    // Both sides read the process's own monotonic clock: the watcher cannot rely on a clock
    // that the stuck UI thread would have to move.
    const auto steadyMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    heartbeat(steadyMs());
    beat_ = clock_->startTimer(
        500, [this, steadyMs] { heartbeat(steadyMs()); }, true);
    watcher_ = std::thread([this, steadyMs] {
        while (watching_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            checkForHang(steadyMs());
        }
    });
}

void CrashReporter::stopHangWatch() {
    if (!watching_.exchange(false)) return;
    beat_.reset();
    if (watcher_.joinable()) watcher_.join();
}

QFuture<void> bootWithCrashReporting(CrashReporter& reporter, const std::function<void()>& runner,
                                     std::function<void(int accepted)> markersSent) {
    QFuture<int> sent = reporter.sendPendingMarkers();
    if (markersSent)
        sent.then(QtFuture::Launch::Sync, [markersSent](int accepted) { markersSent(accepted); });
    reporter.installFatalSignalHandlers();
    reporter.startHangWatch();
    QPromise<void> started;
    started.start();
    try {
        runner();
    } catch (const std::exception& e) {
        reporter.captureException(QStringLiteral("std::exception"), QString::fromUtf8(e.what()));
        started.setException(std::current_exception());
    }
    started.finish();
    return started.future();
}

}  // namespace tarvello::app
