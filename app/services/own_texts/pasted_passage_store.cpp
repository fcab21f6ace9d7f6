#include "services/own_texts/pasted_passage_store.hpp"

#include <QSet>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "engine/client/async.hpp"
#include "engine/dao/sync_ids.hpp"
#include "services/prefs/preference_store.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

using Json = nlohmann::ordered_json;

namespace {

QString dumped(const Json& value) {
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<Json> parsed(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    Json value = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Sorted by UTF-16 code units.
void sortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a < b; });
}

bool sameIgnoringCase(const QString& a, const QString& b) {
    return a.toLower() == b.toLower();
}

// One write of an operation. Steps read the preferences when they run, after the earlier
// steps' writes.
using Step = std::function<QFuture<void>()>;

// Runs the steps one after another; the first failure ends the run with that failure.
QFuture<void> runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t at = 0) {
    for (; at < steps->size(); ++at) {
        QFuture<void> done;
        try {
            done = (*steps)[at]();
        } catch (...) {
            return failedFuture<void>(std::current_exception());
        }
        if (done.isFinished()) {
            if (auto failure = failureOf(done)) return failedFuture<void>(failure);
            continue;
        }
        Completer<void> out;
        thenOn(done, processContext(), [steps, at, out](QFuture<void> finished) {
            if (auto failure = failureOf(finished)) return out.fail(failure);
            thenOn(runSteps(steps, at + 1), processContext(), [out](QFuture<void> rest) {
                if (auto failure = failureOf(rest)) return out.fail(failure);
                out.complete();
            });
        });
        return out.future();
    }
    return doneFuture();
}

// The one queue of every store's writes: the screens' store and the sync's stores change
// the same values over several awaited steps, so their operations must never interleave.
class WriteQueue {
  public:
    static WriteQueue& instance() {
        static auto* queue = new WriteQueue;  // lives until the process ends
        return *queue;
    }

    template <typename T>
    QFuture<T> enqueue(std::function<QFuture<T>()> operation) {
        Completer<T> out;
        jobs_.push_back([this, operation = std::move(operation), out] {
            QFuture<T> done;
            try {
                done = operation();
            } catch (...) {
                out.fail(std::current_exception());
                next();
                return;
            }
            thenOn(done, processContext(), [this, out](QFuture<T> finished) {
                if (auto failure = failureOf(finished)) {
                    out.fail(failure);
                } else if constexpr (std::is_void_v<T>) {
                    out.complete();
                } else {
                    out.complete(finished.result());
                }
                next();
            });
        });
        if (!running_) next();
        return out.future();
    }

  private:
    void next() {
        if (jobs_.empty()) {
            running_ = false;
            return;
        }
        running_ = true;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
    }

    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
};

// A stored JSON value as read: none when missing or blank.
struct Stored {
    std::optional<QString> raw;
    std::optional<Json> value;  // none: missing, blank or not JSON
    bool blank() const { return !raw || raw->trimmed().isEmpty(); }
};

}  // namespace

// The store's bodies over a copy of the store, so that queued steps keep what they use.
struct PastedPassageStore::Impl : std::enable_shared_from_this<PastedPassageStore::Impl> {
    explicit Impl(const PastedPassageStore& s) : store(s) {}
    PastedPassageStore store;

    QString key(const char* name) const { return store.prefix_() + QLatin1String(name); }

    Stored read(const char* name) const {
        Stored s;
        s.raw = store.prefs_->getString(key(name));
        if (!s.blank()) s.value = parsed(*s.raw);
        return s;
    }

    QFuture<void> write(const char* name, const Json& value) const {
        return store.prefs_->setString(key(name), dumped(value));
    }

    // The stored passage array. Lenient: a value that does not read gives an empty array.
    // Strict (the sync): missing gives an empty array, a value that is not an array fails.
    Json passagesArray(bool strict) const {
        const Stored s = read(kPassagesKey);
        if (s.blank()) return Json::array();
        if (!s.value || !s.value->is_array()) {
            if (strict) throw OwnTextsDecodeError(std::string(kPassagesKey) + " does not hold a JSON array");
            return Json::array();
        }
        return *s.value;
    }

    // An object's keys keep their stored order: a text's sound marks are ranked by it.
    QList<PastedPassage> load() const {
        QList<PastedPassage> out;
        const Json array = passagesArray(false);
        out.reserve(qsizetype(array.size()));
        for (const Json& element : array)
            if (element.is_object()) out.append(PastedPassage::fromJson(element));
        std::stable_sort(out.begin(), out.end(), [](const PastedPassage& a, const PastedPassage& b) {
            if (a.pinned != b.pinned) return a.pinned;
            return a.updatedAt > b.updatedAt;
        });
        return out;
    }

    QStringList storedFolderNames() const {
        const Stored s = read(kFoldersKey);
        QStringList names;
        if (!s.value || !s.value->is_array()) return names;
        QSet<QString> seen;
        for (const Json& element : *s.value) {
            if (!element.is_string()) continue;
            const QString name = QString::fromStdString(element.get<std::string>()).trimmed();
            if (name.isEmpty() || seen.contains(name.toLower())) continue;
            seen.insert(name.toLower());
            names.append(name);
        }
        return names;
    }

    QStringList loadFolders() const {
        QStringList names = storedFolderNames();
        for (const PastedPassage& p : load())
            if (p.folder && !names.contains(*p.folder)) names.append(*p.folder);
        sortNames(names);
        return names;
    }

    // An object value (tombstones, folder records); missing or blank: empty; otherwise a
    // value that is not an object fails the operation.
    Json objectValue(const char* name) const {
        const Stored s = read(name);
        if (s.blank()) return Json::object();
        if (!s.value || !s.value->is_object())
            throw OwnTextsDecodeError(std::string(name) + " does not hold a JSON object");
        return *s.value;
    }

    Json folderRecords() const {
        Json records = objectValue(kFolderSyncKey);
        for (const auto& [name, record] : records.items())
            if (!record.is_object())
                throw OwnTextsDecodeError(std::string(kFolderSyncKey) + " holds a record of \"" + name +
                                          "\" that is not a JSON object");
        return records;
    }

    // A passage or folder list that does not read (not JSON, not an array, or holding
    // elements the store cannot keep) would be lost by the write that follows: its raw text
    // is kept under a side key first.
    void keepUnreadable(const char* name, bool (*readsWhole)(const Json&)) const {
        const Stored s = read(name);
        if (s.blank() || (s.value && s.value->is_array() && readsWhole(*s.value))) return;
        const QString base = key(name) + QLatin1String(kUnreadableSuffix);
        QString side = base;
        for (int n = 2;; ++n) {
            const auto kept = store.prefs_->getString(side);
            if (!kept || *kept == *s.raw) break;
            side = base + QLatin1Char('.') + QString::number(n);
        }
        if (store.prefs_->getString(side) != s.raw) (void)store.prefs_->setString(side, *s.raw);
        const QString detail =
            QStringLiteral("key=%1 kept_as=%2 chars=%3").arg(key(name), side).arg(s.raw->size());
        if (store.diagnostics_)
            store.diagnostics_(QStringLiteral("own_texts.unreadable_kept"), detail);
        else
            CaptureLog::instance().log(QStringLiteral("own_texts.unreadable_kept"),
                                       {{"key", key(name)}, {"kept_as", side}, {"chars", s.raw->size()}});
    }

    static bool allObjects(const Json& array) {
        return std::all_of(array.begin(), array.end(), [](const Json& e) { return e.is_object(); });
    }
    static bool allTexts(const Json& array) {
        return std::all_of(array.begin(), array.end(), [](const Json& e) { return e.is_string(); });
    }

    QFuture<void> writePassageArray(const Json& array) const {
        keepUnreadable(kPassagesKey, allObjects);
        return write(kPassagesKey, array);
    }

    QFuture<void> writeFolderList(const QStringList& names) const {
        keepUnreadable(kFoldersKey, allTexts);
        Json list = Json::array();
        for (const QString& n : names) list.push_back(n.toStdString());
        return write(kFoldersKey, list);
    }

    QString nowUtcIso() const { return PassageTime::utcFrom(store.clock_->now()).toIso(); }
    PassageTime nowLocal() const { return PassageTime::localFrom(store.clock_->now()); }

    static Step bumpChanges() {
        return [] {
            changes().set(changes().value() + 1);
            return doneFuture();
        };
    }

    // The write of a whole passage list: tombstones of its ids cleared, the list, a change.
    void writeList(std::vector<Step>& steps, std::shared_ptr<QList<PastedPassage>> list) {
        steps.push_back([self = shared_from_this(), list] {
            Json tombstones = self->objectValue(kTombstonesKey);
            for (const PastedPassage& p : *list) tombstones.erase(p.id.toStdString());
            return self->write(kTombstonesKey, tombstones);
        });
        steps.push_back([self = shared_from_this(), list] {
            Json array = Json::array();
            for (const PastedPassage& p : *list) array.push_back(p.toJson());
            return self->writePassageArray(array);
        });
        steps.push_back(bumpChanges());
    }

    static void setFolderRecord(Json& records, const QString& name, const Json& updatedAt, bool deleted) {
        Json record = Json::object();
        record["updatedAt"] = updatedAt;
        record["deleted"] = deleted;
        records[name.toStdString()] = std::move(record);
    }

    // Folder sync records of `names` set to `deleted` at the current UTC time, in that order.
    void markFolders(std::vector<Step>& steps, QList<QPair<QString, bool>> names) {
        steps.push_back([self = shared_from_this(), names] {
            Json records = self->folderRecords();
            const std::string now = self->nowUtcIso().toStdString();
            for (const auto& [name, deleted] : names) setFolderRecord(records, name, now, deleted);
            return self->write(kFolderSyncKey, records);
        });
    }

    // The folder list of `loadFolders` without the names equal to `drop` ignoring case, with
    // `add` (exact equality), sorted; then a change.
    void rewriteFolderList(std::vector<Step>& steps, std::optional<QString> drop,
                           std::optional<QString> add) {
        steps.push_back([self = shared_from_this(), drop, add] {
            QStringList names;
            for (const QString& n : self->loadFolders())
                if (!drop || !sameIgnoringCase(n.trimmed(), *drop)) names.append(n);
            if (add && !names.contains(*add)) names.append(*add);
            sortNames(names);
            return self->writeFolderList(names);
        });
        steps.push_back(bumpChanges());
    }

    void saveFolder(std::vector<Step>& steps, const QString& raw) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) return;
        markFolders(steps, {{name, false}});
        rewriteFolderList(steps, std::nullopt, name);
    }

    // Every passage of `load` that `moves` picks is filed in `to` (none: no folder) at one
    // local time; the list is then written.
    void refile(std::vector<Step>& steps, std::function<bool(const PastedPassage&)> moves,
                const std::optional<QString>& to) {
        auto list = std::make_shared<QList<PastedPassage>>();
        steps.push_back([self = shared_from_this(), list, moves, to] {
            const PassageTime now = self->nowLocal();
            for (const PastedPassage& p : self->load())
                list->append(moves(p) ? p.copyWith({.clearFolder = !to, .folder = to, .updatedAt = now}) : p);
            return doneFuture();
        });
        writeList(steps, list);
    }

    // The passages whose folder equals `folder` ignoring case, refiled.
    void refileFolder(std::vector<Step>& steps, const QString& folder, const std::optional<QString>& to) {
        refile(
            steps,
            [folder](const PastedPassage& p) {
                return p.folder && sameIgnoringCase(p.folder->trimmed(), folder);
            },
            to);
    }

    // The local sync row of a passage id: the first stored object with that id, else its
    // tombstone, else none.
    static std::optional<Json> localPassageRow(const Json& objects, const Json& tombstones,
                                               const std::string& id) {
        for (const Json& object : objects) {
            const auto it = object.find("id");
            if (it != object.end() && it->is_string() && it->get<std::string>() == id) {
                Json row = Json::object();
                row["id"] = id;
                row["deleted"] = false;
                row["payload"] = object;
                return row;
            }
        }
        if (tombstones.contains(id)) {
            Json row = Json::object();
            row["id"] = id;
            row["deleted"] = true;
            row["payload"] = Json::object({{"updatedAt", tombstones[id]}});
            return row;
        }
        return std::nullopt;
    }

    QList<Json> syncRows() const {
        const Json passages = passagesArray(true);
        const Json tombstones = objectValue(kTombstonesKey);
        Json records = folderRecords();
        QList<Json> rows;
        for (const Json& element : passages) {
            if (!element.is_object()) continue;
            Json row = Json::object();
            row["id"] = element.contains("id") ? element["id"] : Json(nullptr);
            row["deleted"] = false;
            row["payload"] = element;
            rows.append(std::move(row));
        }
        for (const QString& name : loadFolders())
            if (!records.contains(name.toStdString()))
                setFolderRecord(records, name, "1970-01-01T00:00:00Z", false);
        for (const auto& [name, record] : records.items()) {
            const auto deleted = record.find("deleted");
            Json row = Json::object();
            row["kind"] = "passage_folder";
            row["id"] = stableSyncId("folder:" + name);
            row["deleted"] = deleted != record.end() && deleted->is_boolean() && deleted->get<bool>();
            row["payload"] = Json::object(
                {{"name", name},
                 {"updatedAt", record.contains("updatedAt") ? record["updatedAt"] : Json(nullptr)}});
            rows.append(std::move(row));
        }
        for (const auto& [id, value] : tombstones.items()) {
            Json row = Json::object();
            row["id"] = id;
            row["deleted"] = true;
            row["payload"] = Json::object({{"updatedAt", value}});
            rows.append(std::move(row));
        }
        return rows;
    }
};

Notifier<std::int64_t>& PastedPassageStore::changes() {
    static auto* notifier = new Notifier<std::int64_t>(0);
    return *notifier;
}

PastedPassageStore::PastedPassageStore(PreferenceStore& prefs, std::function<QString()> prefix, Clock& clock,
                                       Diagnostics diagnostics)
    : prefs_(&prefs), prefix_(std::move(prefix)), clock_(&clock), diagnostics_(std::move(diagnostics)) {}

PastedPassageStore::PastedPassageStore(PreferenceStore& prefs, const ActiveAccount& account, Clock& clock,
                                       Diagnostics diagnostics)
    : PastedPassageStore(prefs, std::function<QString()>([&account] { return account.prefsPrefix(); }), clock,
                         std::move(diagnostics)) {}

PastedPassageStore::PastedPassageStore(PreferenceStore& prefs, QString prefix, Clock& clock,
                                       Diagnostics diagnostics)
    : PastedPassageStore(prefs, std::function<QString()>([prefix] { return prefix; }), clock,
                         std::move(diagnostics)) {}

QList<PastedPassage> PastedPassageStore::loadNow() const {
    return Impl{*this}.load();
}

QStringList PastedPassageStore::loadFoldersNow() const {
    return Impl{*this}.loadFolders();
}

QFuture<QList<PastedPassage>> PastedPassageStore::load() const {
    return QtFuture::makeReadyFuture(loadNow());
}

QFuture<QStringList> PastedPassageStore::loadFolders() const {
    return QtFuture::makeReadyFuture(loadFoldersNow());
}

QFuture<QList<Json>> PastedPassageStore::syncRows() const {
    try {
        return QtFuture::makeReadyFuture(Impl(*this).syncRows());
    } catch (...) {
        return failedFuture<QList<Json>>(std::current_exception());
    }
}

namespace {

// Queues an operation whose steps `build` lays out over a fresh body of `store`.
template <typename Build>
QFuture<void> queuedSteps(const PastedPassageStore& store, Build build) {
    return WriteQueue::instance().enqueue<void>([store, build] {
        auto impl = std::make_shared<PastedPassageStore::Impl>(store);
        auto steps = std::make_shared<std::vector<Step>>();
        build(*impl, *steps);
        return runSteps(steps);
    });
}

}  // namespace

QFuture<void> PastedPassageStore::save(const PastedPassage& passage) {
    return queuedSteps(*this, [passage](Impl& impl, std::vector<Step>& steps) {
        auto list = std::make_shared<QList<PastedPassage>>();
        steps.push_back([self = impl.shared_from_this(), list, passage] {
            list->append(passage);
            for (const PastedPassage& p : self->load())
                if (p.id != passage.id) list->append(p);
            return doneFuture();
        });
        impl.writeList(steps, list);
        if (passage.folder && !passage.folder->trimmed().isEmpty()) impl.saveFolder(steps, *passage.folder);
    });
}

QFuture<void> PastedPassageStore::saveFolder(const QString& name) {
    return queuedSteps(*this, [name](Impl& impl, std::vector<Step>& steps) { impl.saveFolder(steps, name); });
}

QFuture<void> PastedPassageStore::moveToFolder(const QString& id, const std::optional<QString>& folder) {
    std::optional<QString> target = folder ? std::optional(folder->trimmed()) : std::nullopt;
    if (target && target->isEmpty()) target.reset();
    return queuedSteps(*this, [id, target](Impl& impl, std::vector<Step>& steps) {
        impl.refile(
            steps, [id](const PastedPassage& p) { return p.id == id; }, target);
        if (target) impl.saveFolder(steps, *target);
    });
}

QFuture<void> PastedPassageStore::renameFolder(const QString& fromRaw, const QString& toRaw) {
    const QString from = fromRaw.trimmed(), to = toRaw.trimmed();
    if (from.isEmpty() || to.isEmpty() || sameIgnoringCase(from, to)) return doneFuture();
    return queuedSteps(*this, [from, to](Impl& impl, std::vector<Step>& steps) {
        impl.markFolders(steps, {{from, true}, {to, false}});
        impl.rewriteFolderList(steps, from, to);
        impl.refileFolder(steps, from, to);
    });
}

QFuture<void> PastedPassageStore::deleteFolder(const QString& raw) {
    const QString name = raw.trimmed();
    if (name.isEmpty()) return doneFuture();
    return queuedSteps(*this, [name](Impl& impl, std::vector<Step>& steps) {
        impl.markFolders(steps, {{name, true}});
        impl.rewriteFolderList(steps, name, std::nullopt);
        impl.refileFolder(steps, name, std::nullopt);
    });
}

QFuture<void> PastedPassageStore::deletePassage(const QString& id) {
    return queuedSteps(*this, [id](Impl& impl, std::vector<Step>& steps) {
        auto kept = std::make_shared<QList<PastedPassage>>();
        steps.push_back([self = impl.shared_from_this(), kept, id] {
            for (const PastedPassage& p : self->load())
                if (p.id != id) kept->append(p);
            Json tombstones = self->objectValue(kTombstonesKey);
            tombstones[id.toStdString()] = self->nowUtcIso().toStdString();
            return self->write(kTombstonesKey, tombstones);
        });
        steps.push_back([self = impl.shared_from_this(), kept] {
            Json array = Json::array();
            for (const PastedPassage& p : *kept) array.push_back(p.toJson());
            return self->writePassageArray(array);
        });
        steps.push_back(Impl::bumpChanges());
    });
}

QFuture<bool> PastedPassageStore::applySynced(const QString& idText, const Json& payload, bool deleted,
                                              const QString& expected) {
    const PastedPassageStore store = *this;
    return WriteQueue::instance().enqueue<bool>([store, idText, payload, deleted,
                                                 expected]() -> QFuture<bool> {
        auto self = std::make_shared<Impl>(store);
        const std::string id = idText.toStdString();
        Json objects = Json::array();
        for (const Json& element : self->passagesArray(true))
            if (element.is_object()) objects.push_back(element);
        Json tombstones = self->objectValue(kTombstonesKey);
        const auto local = Impl::localPassageRow(objects, tombstones, id);
        if ((local ? dumped(*local) : QStringLiteral("null")) != expected)
            return QtFuture::makeReadyFuture(false);

        Json kept = Json::array();
        for (const Json& object : objects) {
            const auto it = object.find("id");
            if (!(it != object.end() && it->is_string() && it->get<std::string>() == id))
                kept.push_back(object);
        }
        if (deleted) {
            const auto at = payload.is_object() ? payload.find("updatedAt") : payload.end();
            tombstones[id] =
                at != payload.end() && at->is_string() ? *at : Json(self->nowLocal().toIso().toStdString());
        } else {
            tombstones.erase(id);
            Json copy = payload.is_object() ? payload : Json::object();
            copy["id"] = id;
            kept.push_back(std::move(copy));
        }
        auto steps = std::make_shared<std::vector<Step>>();
        steps->push_back([self, kept] { return self->writePassageArray(kept); });
        steps->push_back([self, tombstones] { return self->write(kTombstonesKey, tombstones); });
        return thenOn(runSteps(steps), processContext(), [](QFuture<void> done) {
            done.waitForFinished();
            return true;
        });
    });
}

QFuture<bool> PastedPassageStore::applySyncedFolder(const QString& id, const Json& payload, bool deleted,
                                                    const QString& expected) {
    const PastedPassageStore store = *this;
    return WriteQueue::instance().enqueue<bool>([store, id, payload, deleted, expected]() -> QFuture<bool> {
        auto self = std::make_shared<Impl>(store);
        std::optional<Json> local;
        for (const Json& row : self->syncRows())
            if (row["id"].is_string() && QString::fromStdString(row["id"].get<std::string>()) == id) {
                local = row;
                break;
            }
        if ((local ? dumped(*local) : QStringLiteral("null")) != expected)
            return QtFuture::makeReadyFuture(false);
        const auto nameAt = payload.is_object() ? payload.find("name") : payload.end();
        if (nameAt == payload.end() || !nameAt->is_string())
            throw OwnTextsDecodeError("a pulled folder carries no text \"name\"");
        const QString name = QString::fromStdString(nameAt->get<std::string>());

        QStringList names = self->storedFolderNames();
        names.removeAll(name);
        if (!deleted) names.append(name);
        sortNames(names);
        const auto at = payload.find("updatedAt");
        const Json updatedAt = at != payload.end() ? *at : Json(nullptr);
        auto steps = std::make_shared<std::vector<Step>>();
        steps->push_back([self, names] { return self->writeFolderList(names); });
        steps->push_back([self, name, updatedAt, deleted] {
            Json records = self->folderRecords();
            Impl::setFolderRecord(records, name, updatedAt, deleted);
            return self->write(kFolderSyncKey, records);
        });
        return thenOn(runSteps(steps), processContext(), [](QFuture<void> done) {
            done.waitForFinished();
            return true;
        });
    });
}

QFuture<void> PastedPassageStore::adoptGuestTexts(PreferenceStore& prefs, const QString& accountPrefix) {
    if (accountPrefix.isEmpty()) return doneFuture();
    return WriteQueue::instance().enqueue<void>([&prefs, accountPrefix] {
        auto steps = std::make_shared<std::vector<Step>>();
        for (const char* key : {kPassagesKey, kFoldersKey}) {
            steps->push_back([&prefs, accountPrefix, key] {
                const QString own = accountPrefix + QLatin1String(key);
                const auto guest = prefs.getString(QLatin1String(key));
                if (!guest || prefs.containsKey(own)) return doneFuture();
                return prefs.setString(own, *guest);
            });
        }
        return runSteps(steps);
    });
}

}  // namespace tarvello::app
