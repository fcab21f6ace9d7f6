#pragma once
// The App's typed preferences in one JSON file, read once and written whole in the
// background. Used on the UI thread; the file is written on a writer thread of its own.

#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace tarvello::app {

// One stored preference: the type it was written with is kept, so an integer never reads
// back as a double or a text.
using PrefValue = std::variant<bool, std::int64_t, double, QString, QStringList>;

// A value in JSON: texts, numbers, booleans and lists of texts as they are.
nlohmann::ordered_json prefValueJson(const PrefValue& value);

// The App's typed key-value preferences of this machine's user, in one JSON file.
// The file is read once when the store is opened; reads are answered from memory, and
// every write is visible to the next read at once and persisted in the background
// (the whole file replaced atomically). Used on one thread (the UI thread).
//
// Bulky values (the learner's own texts) are kept out of that file, each in a file of its
// own in the folder `<path>.d`, read when first asked for, so that opening the settings
// never reads them. A file written before this keeps them inside: the store moves them
// out when opened (the own file written before the settings file drops the value).
class PreferenceStore {
  public:
    // What the store reports about damaged files and mistyped reads: an event name and a
    // detail text. Each problem is reported once.
    using Diagnostics = std::function<void(const QString& event, const QString& detail)>;

    // Reads `path` (missing: empty store). A file that is not valid, or entries of a wrong
    // shape, read as absent; the damaged file is then kept beside it as `<path>.bad`
    // before anything is written. A file that cannot be read is damaged too, and never
    // replaced. Creates the folder (0700) when missing.
    explicit PreferenceStore(QString path, Diagnostics diagnostics = {});
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    const QString& path() const { return path_; }
    // The settings file was there but damaged when the store was opened (random bytes, cut
    // short, entries of a wrong shape): what it held may be restored from another copy.
    bool openedDamaged() const { return openedDamaged_; }
    // Among those: the file could not be read at all. It stays as it is, and the settings live
    // in memory (and in the database's copy) while the store is open.
    bool openedUnreadable() const { return openedUnreadable_; }
    // The files of bulky values that could not be read (another user's, no permission, a folder
    // in a file's place). Each stays as it is: its value reads as absent, and a write of it is
    // kept in memory only and fails, so no write replaces what the file may hold.
    QStringList unreadableValueFiles() const;

    // Absent, or stored with another type: none (a mistyped read is reported once per key).
    // getDouble also reads an integer.
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<std::int64_t> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<PrefValue> get(const QString& key) const;

    bool containsKey(const QString& key) const;
    QSet<QString> getKeys() const;

    // Each future completes when the file holding the change is on disk, or fails with
    // the write's error (the in-memory value stays).
    QFuture<void> set(const QString& key, PrefValue value);
    QFuture<void> setString(const QString& key, const QString& value) { return set(key, value); }
    QFuture<void> setBool(const QString& key, bool value) { return set(key, value); }
    QFuture<void> setInt(const QString& key, std::int64_t value) { return set(key, value); }
    QFuture<void> setDouble(const QString& key, double value) { return set(key, value); }
    QFuture<void> setStringList(const QString& key, const QStringList& value) { return set(key, value); }
    QFuture<void> remove(const QString& key);

    // Completes when every write asked for so far is on disk.
    QFuture<void> flush();

    // Removes every value and writes the empty store, then leaves the files alone: later writes
    // change the values in memory only, until the store is opened again. The local data's reset
    // uses it, so that no writer still running brings the erased learner back.
    QFuture<void> clearAndClose();

    // The file text of a set of values (exposed for the store's tests and benchmarks).
    static QByteArray encode(const QHash<QString, PrefValue>& values);

    // Whether a key's value lives in a file of its own.
    static bool isBulkyKey(const QString& key);
    // The file that holds a bulky key's value.
    QString bulkyFilePath(const QString& key) const;

  private:
    struct Decoded {
        QHash<QString, PrefValue> values;
        QStringList problems;  // empty when the file was sound
    };
    static Decoded decode(const QByteArray& bytes);

    void report(const QString& event, const QString& detail) const;
    // Reads a bulky key's file into the values the first time the key is asked for.
    void loadBulky(const QString& key) const;
    // A bulky key's file that cannot be read: reported, and never written from now on.
    void keepUnreadable(const QString& key, const QString& why) const;
    // Writes the values as they stand; `bulkyKey`, a bulky key they changed, to its file too.
    QFuture<void> persist(const QString& bulkyKey = {});
    void drain();

    QString path_;
    Diagnostics diagnostics_;
    bool openedDamaged_ = false;
    bool openedUnreadable_ = false;             // set before the writer starts, read by it
    mutable QHash<QString, PrefValue> values_;  // bulky keys only once read
    mutable QSet<QString> reportedKeys_;
    QSet<QString> bulkyKeys_;            // every bulky key that has a file or a value
    mutable QSet<QString> bulkyUnread_;  // those whose file is not read yet

    mutable std::mutex mutex_;  // guards the members below, shared with the writer thread
    // The newest values not yet on disk: an implicitly shared copy, encoded by the writer, so
    // a setter costs the caller no serialisation and a burst of setters one encoding.
    std::optional<QHash<QString, PrefValue>> pending_;
    std::vector<std::shared_ptr<QPromise<void>>> waiters_;
    QSet<QString> bulkyChanged_;             // bulky keys to write (or remove) with the next file
    mutable QSet<QString> bulkyUnreadable_;  // bulky keys whose file could not be read: never written
    bool draining_ = false;
    bool closed_ = false;  // after clearAndClose: nothing more is written

    QThreadPool writer_;  // last: destroyed first, so it finishes while the rest still lives
};

}  // namespace tarvello::app
