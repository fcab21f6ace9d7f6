#include "services/prefs/preference_store.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "util/core/atomic_file.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

constexpr int kFormatVersion = 1;

const char* typeName(const PrefValue& v) {
    switch (v.index()) {
        case 0:
            return "bool";
        case 1:
            return "int";
        case 2:
            return "double";
        case 3:
            return "string";
        default:
            return "stringList";
    }
}

std::optional<PrefValue> readValue(const std::string& type, const json& value) {
    if (type == "bool" && value.is_boolean()) return PrefValue{value.get<bool>()};
    if (type == "int" && value.is_number_integer()) return PrefValue{value.get<std::int64_t>()};
    if (type == "double" && value.is_number()) return PrefValue{value.get<double>()};
    if (type == "string" && value.is_string())
        return PrefValue{QString::fromStdString(value.get<std::string>())};
    if (type == "stringList" && value.is_array()) {
        QStringList list;
        for (const json& item : value) {
            if (!item.is_string()) return std::nullopt;
            list.push_back(QString::fromStdString(item.get<std::string>()));
        }
        return PrefValue{list};
    }
    return std::nullopt;
}

// Keeps the damaged file for inspection; an older .bad is never replaced.
QString keepDamaged(const QString& path) {
    QString target = path + QStringLiteral(".bad");
    if (QFileInfo::exists(target))
        target = path + QStringLiteral(".bad-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    return QFile::copy(path, target) ? target : QString();
}

}  // namespace

nlohmann::ordered_json prefValueJson(const PrefValue& v) {
    return std::visit(
        [](const auto& x) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, QString>) {
                return x.toStdString();
            } else if constexpr (std::is_same_v<T, QStringList>) {
                nlohmann::ordered_json list = nlohmann::ordered_json::array();
                for (const QString& s : x) list.push_back(s.toStdString());
                return list;
            } else {
                return x;
            }
        },
        v);
}

PreferenceStore::PreferenceStore(QString path, Diagnostics diagnostics)
    : path_(std::move(path)), diagnostics_(std::move(diagnostics)) {
    writer_.setMaxThreadCount(1);
    try {
        makePrivateDirs(QFileInfo(path_).absolutePath());
        removeStaleTemporaries(path_);
    } catch (const AtomicFileError& e) {
        report(QStringLiteral("prefs.folder.failed"), QString::fromUtf8(e.what()));
        return;
    }
    // The bulky keys by their files' names, unread; a file that cannot be opened is known now,
    // before anything could write over it.
    const QDir bulky(path_ + QStringLiteral(".d"));
    for (const QString& name : bulky.entryList(
             {QStringLiteral("*.json")}, QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        const QString key = QUrl::fromPercentEncoding(name.chopped(5).toLatin1());
        if (!isBulkyKey(key) || bulkyFilePath(key) != bulky.filePath(name)) continue;
        QFile file(bulky.filePath(name));
        if (!QFileInfo(file).isFile()) {
            keepUnreadable(key, QStringLiteral("not a file"));
        } else if (!file.open(QIODevice::ReadOnly)) {
            keepUnreadable(key, file.errorString());
        } else {
            bulkyKeys_.insert(key);
            bulkyUnread_.insert(key);
        }
    }
    QFile file(path_);
    if (!file.exists()) return;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        // Another user's file, no permission, a folder in its place: what it holds may be whole,
        // so it is never written over, and its settings come back from the database's copy.
        openedDamaged_ = true;
        openedUnreadable_ = true;
        report(QStringLiteral("prefs.file.unreadable"),
               file.errorString() + QStringLiteral(" (left in place; nothing is written over it)"));
        return;
    }
    file.close();
    Decoded decoded = decode(bytes);
    values_ = std::move(decoded.values);
    // Bulky values still inside the settings file move to files of their own; a file of
    // its own that exists already is the newer copy.
    QSet<QString> moving;
    for (auto it = values_.begin(); it != values_.end();) {
        if (!isBulkyKey(it.key())) {
            ++it;
        } else if (bulkyKeys_.contains(it.key()) || bulkyUnreadable_.contains(it.key())) {
            moving.insert(it.key());  // rewritten without it
            it = values_.erase(it);
        } else {
            moving.insert(it.key());
            bulkyKeys_.insert(it.key());
            bulkyChanged_.insert(it.key());
            ++it;
        }
    }
    if (!moving.isEmpty()) (void)persist();
    if (!decoded.problems.isEmpty()) {
        openedDamaged_ = true;
        const QString kept = keepDamaged(path_);
        report(QStringLiteral("prefs.file.damaged"),
               decoded.problems.join(QStringLiteral("; ")) +
                   (kept.isEmpty() ? QStringLiteral(" (the damaged file could not be kept)")
                                   : QStringLiteral(" (kept as ") + kept + QLatin1Char(')')));
    }
}

PreferenceStore::~PreferenceStore() {
    writer_.waitForDone();
}

PreferenceStore::Decoded PreferenceStore::decode(const QByteArray& bytes) {
    Decoded out;
    json doc = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (doc.is_discarded()) {
        out.problems << QStringLiteral("not valid JSON");
        return out;
    }
    if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_object()) {
        out.problems << QStringLiteral("not a preferences file");
        return out;
    }
    for (auto it = doc["entries"].begin(); it != doc["entries"].end(); ++it) {
        const json& entry = it.value();
        std::optional<PrefValue> value;
        if (entry.is_object() && entry.contains("type") && entry["type"].is_string() &&
            entry.contains("value"))
            value = readValue(entry["type"].get<std::string>(), entry["value"]);
        if (value)
            out.values.insert(QString::fromStdString(it.key()), std::move(*value));
        else
            out.problems << QStringLiteral("bad entry ") + QString::fromStdString(it.key());
    }
    return out;
}

QByteArray PreferenceStore::encode(const QHash<QString, PrefValue>& values) {
    json entries = json::object();
    for (auto it = values.begin(); it != values.end(); ++it)
        entries[it.key().toStdString()] =
            json{{"type", typeName(it.value())}, {"value", json(prefValueJson(it.value()))}};
    const json doc{{"version", kFormatVersion}, {"entries", std::move(entries)}};
    return QByteArray::fromStdString(doc.dump(1) + "\n");
}

bool PreferenceStore::isBulkyKey(const QString& key) {
    return key.endsWith(QLatin1String("library.pastedPassages.v1"));
}

QString PreferenceStore::bulkyFilePath(const QString& key) const {
    return path_ + QStringLiteral(".d/") + QString::fromLatin1(QUrl::toPercentEncoding(key)) +
           QStringLiteral(".json");
}

void PreferenceStore::keepUnreadable(const QString& key, const QString& why) const {
    {
        std::lock_guard lock(mutex_);
        bulkyUnreadable_.insert(key);
    }
    report(QStringLiteral("prefs.file.unreadable"),
           key + QStringLiteral(": ") + why + QStringLiteral(" (left in place; nothing is written over it)"));
}

QStringList PreferenceStore::unreadableValueFiles() const {
    QStringList files;
    std::lock_guard lock(mutex_);
    for (const QString& key : bulkyUnreadable_) files << bulkyFilePath(key);
    files.sort();
    return files;
}

void PreferenceStore::loadBulky(const QString& key) const {
    if (!bulkyUnread_.remove(key)) return;
    QFile file(bulkyFilePath(key));
    if (!file.open(QIODevice::ReadOnly)) return keepUnreadable(key, file.errorString());
    Decoded decoded = decode(file.readAll());
    file.close();
    if (auto it = decoded.values.constFind(key); it != decoded.values.constEnd()) values_.insert(key, *it);
    if (!decoded.problems.isEmpty() || !decoded.values.contains(key)) {
        const QString kept = keepDamaged(file.fileName());
        report(QStringLiteral("prefs.file.damaged"),
               key + QStringLiteral(": ") + decoded.problems.join(QStringLiteral("; ")) +
                   (kept.isEmpty() ? QString() : QStringLiteral(" (kept as ") + kept + QLatin1Char(')')));
    }
}

bool PreferenceStore::containsKey(const QString& key) const {
    if (bulkyUnread_.contains(key)) loadBulky(key);
    return values_.contains(key);
}

void PreferenceStore::report(const QString& event, const QString& detail) const {
    if (diagnostics_) diagnostics_(event, detail);
}

std::optional<PrefValue> PreferenceStore::get(const QString& key) const {
    if (bulkyUnread_.contains(key)) loadBulky(key);
    auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

namespace {
template <typename T>
std::optional<T> typed(const std::optional<PrefValue>& v) {
    if (!v) return std::nullopt;
    if (const T* x = std::get_if<T>(&*v)) return *x;
    return std::nullopt;
}
}  // namespace

#define TV_TYPED_GETTER(Name, Type)                                                \
    std::optional<Type> PreferenceStore::Name(const QString& key) const {          \
        const std::optional<PrefValue> v = get(key);                               \
        std::optional<Type> out = typed<Type>(v);                                  \
        if (v && !out && !reportedKeys_.contains(key)) {                           \
            reportedKeys_.insert(key);                                             \
            report(QStringLiteral("prefs.type.mismatch"),                          \
                   key + QStringLiteral(" holds ") + QLatin1String(typeName(*v))); \
        }                                                                          \
        return out;                                                                \
    }
TV_TYPED_GETTER(getString, QString)
TV_TYPED_GETTER(getBool, bool)
TV_TYPED_GETTER(getInt, std::int64_t)
TV_TYPED_GETTER(getStringList, QStringList)
#undef TV_TYPED_GETTER

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
    const std::optional<PrefValue> v = get(key);
    if (v && std::holds_alternative<std::int64_t>(*v)) return static_cast<double>(std::get<std::int64_t>(*v));
    if (v && !std::holds_alternative<double>(*v) && !reportedKeys_.contains(key)) {
        reportedKeys_.insert(key);
        report(QStringLiteral("prefs.type.mismatch"),
               key + QStringLiteral(" holds ") + QLatin1String(typeName(*v)));
    }
    return typed<double>(v);
}

QSet<QString> PreferenceStore::getKeys() const {
    QSet<QString> keys;
    keys.reserve(values_.size());
    for (auto it = values_.begin(); it != values_.end(); ++it) keys.insert(it.key());
    keys.unite(bulkyUnread_);
    return keys;
}

QFuture<void> PreferenceStore::set(const QString& key, PrefValue value) {
    values_.insert(key, std::move(value));
    reportedKeys_.remove(key);
    if (!isBulkyKey(key)) return persist();
    bulkyUnread_.remove(key);
    bulkyKeys_.insert(key);
    return persist(key);
}

QFuture<void> PreferenceStore::remove(const QString& key) {
    values_.remove(key);
    reportedKeys_.remove(key);
    if (!isBulkyKey(key)) return persist();
    bulkyUnread_.remove(key);
    bulkyKeys_.remove(key);
    return persist(key);
}

QFuture<void> PreferenceStore::flush() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    std::lock_guard lock(mutex_);
    if (!draining_) {
        promise->finish();
        return future;
    }
    // Rides with the write in progress or the next one (a closed store writes no more).
    if (!pending_ && !closed_) pending_ = values_;
    waiters_.push_back(std::move(promise));
    return future;
}

QFuture<void> PreferenceStore::clearAndClose() {
    {
        std::lock_guard lock(mutex_);
        bulkyChanged_.unite(bulkyKeys_).unite(bulkyUnread_);  // their files go too
    }
    values_.clear();
    reportedKeys_.clear();
    bulkyKeys_.clear();
    bulkyUnread_.clear();
    QFuture<void> cleared = persist();
    closed_ = true;
    return cleared;
}

QFuture<void> PreferenceStore::persist(const QString& bulkyKey) {
    if (closed_) return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QHash<QString, PrefValue> snapshot = values_;
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        // Marked with the values that hold it: a write taken up before these values are pending
        // must not take the mark and write the key's file from older values.
        if (!bulkyKey.isEmpty()) bulkyChanged_.insert(bulkyKey);
        pending_ =
            std::move(snapshot);  // later writes carry every earlier change: only the newest is written
        waiters_.push_back(std::move(promise));
        if (!draining_) draining_ = start = true;
    }
    if (start) writer_.start([this] { drain(); });
    return future;
}

void PreferenceStore::drain() {
    for (;;) {
        QHash<QString, PrefValue> values;
        QSet<QString> bulkyChanged, unreadable;
        std::vector<std::shared_ptr<QPromise<void>>> waiters;
        {
            std::lock_guard lock(mutex_);
            unreadable = bulkyUnreadable_;
            if (!pending_) {
                draining_ = false;
                // Waiters without pending bytes were promised the write that just finished.
                for (auto& w : waiters_) w->finish();
                waiters_.clear();
                return;
            }
            values = std::move(*pending_);
            pending_.reset();
            bulkyChanged.swap(bulkyChanged_);
            waiters.swap(waiters_);
        }
        std::exception_ptr error;
        // Bulky values first, each to its file; one that could not be written stays in the
        // settings file, so a failure never loses it.
        QHash<QString, PrefValue> settings;
        for (auto it = values.begin(); it != values.end(); ++it)
            if (!isBulkyKey(it.key())) settings.insert(it.key(), it.value());
        for (const QString& key : bulkyChanged) {
            if (unreadable.contains(key)) {
                // What the unreadable file holds may be the learner's whole texts: left alone.
                if (!error)
                    error = std::make_exception_ptr(AtomicFileError(
                        (bulkyFilePath(key) + QStringLiteral(" cannot be read, so it is not written over"))
                            .toStdString()));
                continue;
            }
            try {
                const QString file = bulkyFilePath(key);
                if (auto it = values.constFind(key); it != values.constEnd()) {
                    makePrivateDirs(QFileInfo(file).absolutePath());
                    writeFileAtomically(file, encode({{key, *it}}));
                } else if (QFile::exists(file) && !QFile::remove(file)) {
                    throw AtomicFileError(("could not remove " + file).toStdString());
                }
            } catch (...) {
                if (!error) error = std::current_exception();
                if (auto it = values.constFind(key); it != values.constEnd()) {
                    settings.insert(key, *it);
                    QFile::remove(bulkyFilePath(key));  // an older copy would win at the next open
                }
                std::lock_guard lock(mutex_);
                bulkyChanged_.insert(key);  // tried again with the next write
            }
        }
        try {
            if (!openedUnreadable_) writeFileAtomically(path_, encode(settings));
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        for (auto& w : waiters) {
            if (error) w->setException(error);
            w->finish();
        }
    }
}

}  // namespace tarvello::app
