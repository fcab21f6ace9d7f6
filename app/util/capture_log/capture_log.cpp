#include "util/capture_log/capture_log.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>
#include <QTimeZone>

#include <fcntl.h>
#include <unistd.h>
#include <cmath>

#include "util/account/active_account.hpp"
#include "util/core/atomic_file.hpp"

Q_LOGGING_CATEGORY(lcCapture, "capture")

namespace tarvello::app {
namespace {

std::int64_t systemNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QString padded(std::int64_t ms, int width) {
    return QString::number(ms).rightJustified(width, QLatin1Char(' '));
}

QString doubleText(double d) {
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (d == std::trunc(d) && std::fabs(d) < 1e21) return QString::number(d, 'f', 0) + QStringLiteral(".0");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString utcStamp(std::int64_t us) {
    const std::int64_t ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    const int micros = static_cast<int>(us - ms * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0) text += QString::number(micros).rightJustified(3, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

QString logFileOf(const QString& key) {
    return QDir(ActiveAccount::folderFor(key)).filePath(QStringLiteral("logs/capture.log"));
}

}  // namespace

QString captureLogValueText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("null");
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            return QString::number(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
            return QString::number(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return doubleText(value.toDouble());
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            QStringList parts;
            for (const QVariant& item : value.toList()) parts << captureLogValueText(item);
            return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        case QMetaType::QVariantMap: {
            QStringList parts;
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                parts << it.key() + QStringLiteral(": ") + captureLogValueText(it.value());
            return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        default:
            return value.toString();
    }
}

QString CaptureLogEntry::toIdeLine() const {
    QString line = QLatin1Char('+') + padded(elapsed.count() / 1000, 6) + QStringLiteral("ms (\u0394") +
                   padded(sincePrevious.count() / 1000, 5) + QStringLiteral("ms) ") + event;
    if (!data.isEmpty()) {
        QStringList pairs;
        for (const auto& [key, value] : data) pairs << key + QLatin1Char('=') + captureLogValueText(value);
        line += QLatin1Char(' ') + pairs.join(QLatin1Char(' '));
    }
    return line;
}

QString recentCaptureLogText(const QList<CaptureLogEntry>& snapshot) {
    if (snapshot.isEmpty()) return {};
    QString text = QStringLiteral("--- recent log ---\n");
    const qsizetype n = std::min<qsizetype>(25, snapshot.size());
    for (qsizetype i = n - 1; i >= 0; --i) text += snapshot[i].toIdeLine() + QLatin1Char('\n');
    return text;
}

// The open file, touched only by the writer thread (and sinkPath under the mutex).
struct CaptureLog::Sink {
    std::mutex mutex;
    std::optional<QString> openKey;  // the account whose opening was tried last
    std::optional<QString> path;     // the file written, when the opening succeeded
    int fd = -1;
    std::function<std::int64_t()> now;

    void open(const QString& key) {
        close();
        openKey = key;
        try {
            const QString file = logFileOf(key);
            makePrivateDirs(QFileInfo(file).absolutePath());
            const int f =
                ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (f < 0) return;  // no file output for this account; the ring and console go on
            std::lock_guard lock(mutex);
            fd = f;
            path = file;
        } catch (...) {
            return;
        }
        write(QStringLiteral("----- session start ") + utcStamp(now()) + QStringLiteral(" -----"));
    }
    void close() {
        std::lock_guard lock(mutex);
        if (fd >= 0) ::close(fd);
        fd = -1;
        path.reset();
    }
    void write(const QString& line) {
        if (fd < 0) return;
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        // One write call per line: appends of one line never interleave. A failed line is lost.
        [[maybe_unused]] const ssize_t n = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
};

CaptureLog& CaptureLog::instance() {
    static CaptureLog* log = [] {
        auto* made = new CaptureLog();  // never torn down: logging may happen during exit
        // The host ends its process at once after the application object goes: the lines still
        // queued then (the quit's own among them) are written first. A test's data folder,
        // removed as its main returns, is thereby not made again by a late line.
        qAddPostRoutine([] { instance().writer_.waitForDone(); });
        return made;
    }();
    return *log;
}

CaptureLog::CaptureLog(Now now, const ActiveAccount* account)
    : now_(now ? std::move(now) : Now(systemNowUs)), account_(account), sink_(std::make_shared<Sink>()) {
    originUs_ = now_();
    sink_->now = now_;
    writer_.setMaxThreadCount(1);
    writer_.setExpiryTimeout(-1);
}

CaptureLog::~CaptureLog() {
    writer_.waitForDone();
    sink_->close();
}

void CaptureLog::attachAccount(const ActiveAccount* account) {
    std::lock_guard lock(mutex_);
    account_ = account;
    lastKey_.clear();
}

// Called with `mutex_` held. The account is the UI thread's; a worker takes the key it saw last.
QString CaptureLog::activeKey() const {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread() && !lastKey_.isEmpty()) return lastKey_;
    lastKey_ = account_ ? account_->key() : QString::fromLatin1(ActiveAccount::kGuest);
    return lastKey_;
}

void CaptureLog::log(const QString& event, const CaptureLogData& data) {
    std::lock_guard lock(mutex_);
    const std::int64_t nowUs = now_();
    CaptureLogEntry entry;
    entry.elapsed = std::chrono::microseconds(nowUs - originUs_);
    entry.sincePrevious = std::chrono::microseconds(previousUs_ ? nowUs - *previousUs_ : 0);
    entry.event = event;
    entry.data = data;
    previousUs_ = nowUs;
    const QString line = entry.toIdeLine();
    ring_.push_back(std::move(entry));
    while (ring_.size() > static_cast<std::size_t>(kCapacity)) ring_.pop_front();
    qCDebug(lcCapture).noquote() << line;
    append(activeKey(), line);
}

void CaptureLog::append(const QString& key, const QString& line) {
    // The key travels with the line, so the lines logged before an account switch still
    // reach the old account's file and those after it the new one's.
    writer_.start([sink = sink_, key, line] {
        if (sink->openKey != key) sink->open(key);
        sink->write(line);
    });
}

QList<CaptureLogEntry> CaptureLog::snapshot() const {
    std::lock_guard lock(mutex_);
    return QList<CaptureLogEntry>(ring_.rbegin(), ring_.rend());
}

void CaptureLog::resetOrigin(const QString& marker) {
    {
        std::lock_guard lock(mutex_);
        originUs_ = now_();
        previousUs_.reset();
        ring_.clear();
    }
    log(marker);
}

QFuture<std::optional<QString>> CaptureLog::currentLogPath() const {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    QString key;
    {
        std::lock_guard lock(mutex_);
        key = activeKey();
    }
    // worker-future: its one caller continues it through thenOn; tests wait on it.
    QThreadPool::globalInstance()->start([promise, key] {
        std::optional<QString> path;
        try {
            const QString file = logFileOf(key);
            makePrivateDirs(QFileInfo(file).absolutePath());
            path = file;
        } catch (...) {
        }
        promise->addResult(path);
        promise->finish();
    });
    return future;
}

std::optional<QString> CaptureLog::sinkPath() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->path;
}

QFuture<void> CaptureLog::flush() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // worker-future: only waited on (tests, the end of the process), never continued.
    writer_.start([promise] { promise->finish(); });
    return future;
}

}  // namespace tarvello::app
