#pragma once
// The capture log: a ring of the latest take events for diagnostics, also written to the
// account's logs/capture.log. Entries may come from any thread; the file is written on a
// writer thread.

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvello::app {

class ActiveAccount;

// The values of one log entry, in the caller's order.
using CaptureLogData = QList<QPair<QString, QVariant>>;

struct CaptureLogEntry {
    std::chrono::microseconds elapsed{0};
    std::chrono::microseconds sincePrevious{0};
    QString event;
    CaptureLogData data;

    // "+  1520ms (Δ   12ms) engine.warmup.ready warmup=ok": the text of the console, the
    // file and the diagnostic texts.
    QString toIdeLine() const;
    bool operator==(const CaptureLogEntry&) const = default;
};

// A value in its log form: null, true/false, decimal integers, the shortest round-trip form
// of a double with ".0" when integral, texts unquoted, lists and maps bracketed.
QString captureLogValueText(const QVariant& value);

// The App's diagnostic event log: the newest 200 entries in memory, every entry on the
// console (category "capture") and appended to logs/capture.log in the active account's
// data folder. Logging never fails towards the caller and never waits for the disk. `log` and
// `snapshot` are safe from any thread (a diagnostic may be written wherever a fault shows);
// an entry from a worker goes to the file of the account the UI thread saw last. The rest is
// for the UI thread. File writes happen in order on a writer thread of its own.
class CaptureLog {
  public:
    static constexpr int kCapacity = 200;
    // Microseconds since the epoch, local wall-clock time.
    using Now = std::function<std::int64_t()>;

    // The process-wide log, created on first use and never torn down; as the application
    // object goes, the lines still queued are written out.
    static CaptureLog& instance();

    // A log of its own (tests); `account` may be attached later.
    explicit CaptureLog(Now now = {}, const ActiveAccount* account = nullptr);
    ~CaptureLog();
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    // The account whose data folder holds the file; until one is attached, the guest's.
    // Entries logged after an account change go to the new account's file (the sink is
    // reopened at the next entry).
    void attachAccount(const ActiveAccount* account);

    void log(const QString& event, const CaptureLogData& data = {});
    // Newest first; unaffected by later entries.
    QList<CaptureLogEntry> snapshot() const;
    // A new timing origin: empties the ring and logs `marker` as its only entry.
    void resetOrigin(const QString& marker);

    // The log file of the account active now, its logs folder created; none when that fails.
    QFuture<std::optional<QString>> currentLogPath() const;
    // The file the sink writes to now; none before the first entry reached it or after a
    // failed opening.
    std::optional<QString> sinkPath() const;
    // Completes when every entry logged so far has reached the file (or was dropped).
    QFuture<void> flush();

  private:
    struct Sink;
    QString activeKey() const;
    void append(const QString& key, const QString& line);

    Now now_;
    const ActiveAccount* account_ = nullptr;
    mutable std::mutex mutex_;  // the entries, their timing and the last key seen
    mutable QString lastKey_;
    std::int64_t originUs_ = 0;
    std::optional<std::int64_t> previousUs_;
    std::deque<CaptureLogEntry> ring_;

    std::shared_ptr<Sink> sink_;  // shared with the writer thread
    QThreadPool writer_;          // last: finishes its queue before the rest goes
};

// The diagnostic text of the newest 25 entries, oldest first, after "--- recent log ---";
// empty when the log holds nothing.
QString recentCaptureLogText(const QList<CaptureLogEntry>& snapshot);

}  // namespace tarvello::app
