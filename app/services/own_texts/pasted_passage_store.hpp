#pragma once
// The learner's own texts, kept as JSON texts in the preferences under the account's key
// prefix: the passages, the folder names, a sync record per folder and the tombstones of
// deleted passages, with the rows and compare-and-set applies of the learner-data sync.

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "services/own_texts/pasted_passage.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class ActiveAccount;
class PreferenceStore;

// A stored tombstone list, folder sync record or (for the sync) passage list is not the
// JSON shape it must have; the operation that read it stops there.
class OwnTextsDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PastedPassageStore {
  public:
    static constexpr const char* kPassagesKey = "library.pastedPassages.v1";
    static constexpr const char* kFoldersKey = "library.pastedPassageFolders.v1";
    static constexpr const char* kFolderSyncKey = "library.folderSync.v1";
    static constexpr const char* kTombstonesKey = "library.passageTombstones.v1";
    // Where the raw text of a passage or folder list that did not read is kept before the
    // store writes over it: the key followed by this, then ".2", ".3", … for later ones.
    static constexpr const char* kUnreadableSuffix = ".unreadable";

    // Told when a value that did not read is kept aside: an event name and a detail text.
    using Diagnostics = std::function<void(const QString& event, const QString& detail)>;

    // The shared store of the screens: the active account's prefix, read at every access,
    // so it follows account switches.
    PastedPassageStore(PreferenceStore& prefs, const ActiveAccount& account, Clock& clock = Clock::system(),
                       Diagnostics diagnostics = {});
    // A store of one account (the learner-data sync builds one per account it syncs).
    PastedPassageStore(PreferenceStore& prefs, QString prefix, Clock& clock = Clock::system(),
                       Diagnostics diagnostics = {});

    // Raised by one after every local write; the sync's applies leave it alone.
    static Notifier<std::int64_t>& changes();

    QString prefix() const { return prefix_(); }

    // Reads: the preferences as they are now, nothing cached.
    QFuture<QList<PastedPassage>> load() const;
    QFuture<QStringList> loadFolders() const;
    QFuture<QList<nlohmann::ordered_json>> syncRows() const;

    // Writes: every write of every store instance runs in one queue, one after another,
    // each preference write awaited before the next; a failure ends the operation.
    QFuture<void> save(const PastedPassage& passage);
    QFuture<void> saveFolder(const QString& name);
    QFuture<void> moveToFolder(const QString& id, const std::optional<QString>& folder);
    QFuture<void> renameFolder(const QString& from, const QString& to);
    QFuture<void> deleteFolder(const QString& name);
    QFuture<void> deletePassage(const QString& id);
    // Compare-and-set: applied only when the JSON text of the local row (or "null" when
    // there is none) equals `expected`; false otherwise, with nothing written.
    QFuture<bool> applySynced(const QString& id, const nlohmann::ordered_json& payload, bool deleted,
                              const QString& expected);
    QFuture<bool> applySyncedFolder(const QString& id, const nlohmann::ordered_json& payload, bool deleted,
                                    const QString& expected);

    // When guest data is adopted into a newly signed-in account: the guest's passages and
    // folder names are copied to the account's keys it has no value under (folder sync
    // records and tombstones stay with the guest).
    static QFuture<void> adoptGuestTexts(PreferenceStore& prefs, const QString& accountPrefix);

    // The synchronous bodies, for the benchmarks.
    QList<PastedPassage> loadNow() const;
    QStringList loadFoldersNow() const;

    // The operations' bodies (in the source).
    struct Impl;

  private:
    PastedPassageStore(PreferenceStore& prefs, std::function<QString()> prefix, Clock& clock,
                       Diagnostics diagnostics);

    PreferenceStore* prefs_;
    std::function<QString()> prefix_;
    Clock* clock_;
    Diagnostics diagnostics_;
};

}  // namespace tarvello::app
