/*
 * Stores completed step ids in app preference rows and turns those rows back into per-level
 * progress. Key names are worked out before the database work starts; one lookup then decides,
 * inside the transaction, which row answers for a level, and reading, marking and merging share
 * it. That lookup can itself queue a write, so even a plain read may record which level owns ids
 * stored without one. Results leave the transaction through shared objects that the continuations
 * read once it has finished. The reporter compares the learner's position with a stored signature,
 * records an event when they differ, then stores the new signature and asks for a sync.
 */
#include "services/curriculum/curriculum_progress.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

#include "data/cefr_levels.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/prefs_dao.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

using ProgressJson = nlohmann::ordered_json;
using Writes = std::map<std::string, ProgressJson>;
using ReadRow = std::function<std::optional<AppPreferenceRow>(const std::string& key)>;

const QString kProgressPrefix = QStringLiteral("curriculum_progress.");
const QString kAdoptedSuffix = QStringLiteral(".adopted_level");
const QString kLevelSettingPrefix = QStringLiteral("settings.targetProficiencyLevel.");

CurriculumProgressHooks& hooksSlot() {
    static CurriculumProgressHooks hooks;
    return hooks;
}

// Reads the rows `change` asks for and writes the rows it answers, in one transaction on the
// database worker: a read-modify-write of progress never overwrites a change made meanwhile.
QFuture<void> updateProgressRows(ErrorLibrary& library, std::function<Writes(const ReadRow&)> change) {
    return library.database().transaction<void>([change = std::move(change)](Connection& c) {
        // Reads go through the transaction's own connection, so `change` decides on the same state
        // its answer is written to.
        const Writes writes = change([&c](const std::string& key) { return PrefsDao::readOn(c, key); });
        // An empty answer leaves the database untouched, which is the usual outcome of reading
        // completed ids.
        if (writes.empty()) return;
        const std::int64_t at = QDateTime::currentMSecsSinceEpoch();
        for (const auto& [key, value] : writes) PrefsDao::writeOn(c, key, value, at);
    });
}

// A missing row, a row without a value and a value that is not a string all count as absent, so
// callers fall back to their defaults instead of meeting a type error.
std::optional<QString> textOf(const std::optional<AppPreferenceRow>& row) {
    if (!row || !row->value || !row->value->is_string()) return std::nullopt;
    return QString::fromStdString(row->value->get<std::string>());
}

QSet<QString> decodeIds(const std::optional<ProgressJson>& value) {
    QSet<QString> ids;
    if (!value || !value->is_array()) return ids;
    // Elements that are not strings are kept as their JSON text, so a stored 12 becomes the id
    // "12" rather than failing the whole row.
    for (const ProgressJson& element : *value)
        ids.insert(QString::fromStdString(element.is_string() ? element.get<std::string>() : element.dump()));
    return ids;
}

QSet<QString> decodeIds(const std::optional<AppPreferenceRow>& row) {
    return row ? decodeIds(row->value) : QSet<QString>{};
}

// Ascending in UTF-16 code-unit order, as the rows are always stored.
ProgressJson encodeIds(const QSet<QString>& ids) {
    // A QSet has no stable iteration order; sorting makes equal sets produce the same stored
    // array. The order is textual: "s10" comes before "s2".
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    ProgressJson list = ProgressJson::array();
    for (const QString& id : sorted) list.push_back(id.toStdString());
    return list;
}

// The rows one language and scenario keeps, worked out on the UI thread (where the catalogue
// is read) and handed to the worker.
struct ProgressRows {
    QString language;  // segment
    QString scenario;  // segment
    // For "fr-CA" and scenario "s1" these are "curriculum_progress.fr.s1",
    // "curriculum_progress.fr", "curriculum_progress.fr.s1.adopted_level" and
    // "settings.targetProficiencyLevel.fr".
    std::string unleveled, legacy, adopted, levelSetting;
    // Whether ids under the language-only key may count for this scenario; without this check a
    // second scenario of the language would inherit steps completed on the default one.
    bool legacyMayBelong = false;
    std::string levelled(const QString& level) const { return unleveled + "." + level.toStdString(); }
};

ProgressRows progressRowsFor(const QString& language, const std::optional<QString>& scenarioId) {
    ProgressRows rows;
    rows.language = CurriculumProgressStore::languageSegment(language);
    rows.scenario = CurriculumProgressStore::scenarioSegment(language, scenarioId);
    rows.unleveled = CurriculumProgressStore::unleveledKeyForLanguage(language, scenarioId).toStdString();
    rows.legacy = CurriculumProgressStore::legacyKeyForLanguage(language).toStdString();
    rows.adopted = rows.unleveled + kAdoptedSuffix.toStdString();
    rows.levelSetting = (kLevelSettingPrefix + rows.language).toStdString();
    // The oldest rows had no scenario: they belong to the language's default path only.
    const auto catalog = CurriculumScenarioRepository::loaded();
    const CurriculumScenario* fallback = catalog ? catalog->forLanguage(language) : nullptr;
    // If the language's default scenario is "s1", then no scenario and "s1" both qualify, while
    // "s2" and the generated segment do not. The generated segment qualifies when the language has
    // no default scenario.
    rows.legacyMayBelong = !scenarioId || (*scenarioId == kGeneratedScenarioSegment && !fallback) ||
                           (fallback && *scenarioId == fallback->scenarioId);
    return rows;
}

// Read through the transaction's reader, so the level and the ids chosen by it belong to the same
// state. A missing setting goes through normalization too and yields the default level.
QString levelIn(const ReadRow& read, const ProgressRows& rows) {
    return normalizePracticeLevel(textOf(read(rows.levelSetting)));
}

// The completed ids of one level, as `completedStepIds` defines them; the adoption of the
// unlevelled ids goes into `writes`.
QSet<QString> completedIn(const ReadRow& read, Writes& writes, const ProgressRows& rows,
                          const QString& level) {
    // An existing levelled row settles the lookup even when its list is empty; the older rows are
    // not consulted after that. `level` must already be normalized, because it is used in the key
    // and compared with the owner below.
    if (const auto levelled = read(rows.levelled(level))) return decodeIds(levelled);
    const auto adopted = read(rows.adopted);
    // Ids without a level count for one level: with "A2" recorded as owner, a request for "B1"
    // gets an empty set and a request for "A2" goes on to the ids.
    if (const auto owner = textOf(adopted); owner && normalizePracticeLevel(owner) != level) return {};
    auto unleveled = read(rows.unleveled);
    // The language-only row is a fallback for a missing row, not for an empty one.
    if (!unleveled && rows.legacyMayBelong) unleveled = read(rows.legacy);
    QSet<QString> ids = decodeIds(unleveled);
    // An empty set claims nothing, so the level that first finds actual ids becomes the owner.
    if (ids.isEmpty()) return ids;
    // Records the owner once and leaves the old row in place. The ids reach a levelled row when a
    // later completion or merge writes the full set.
    if (!adopted) writes[rows.adopted] = level.toStdString();
    return ids;
}

// The match is exact and case-sensitive. A level used in keys but absent from this list would be
// read back as part of the scenario name.
std::optional<QString> levelOfKeyPart(const QString& part) {
    static const QStringList levels{"A1", "A2", "B1", "B2", "C1"};
    if (levels.contains(part)) return part;
    return std::nullopt;
}

}  // namespace

QString CurriculumProgressSnapshot::identityKey() const {
    // Without separators "a" + "bc" and "ab" + "c" would be the same identity. NUL also sorts
    // before other characters, so comparing keys compares language first, then scenario, then
    // level.
    return language + QChar(u'\0') + scenarioId + QChar(u'\0') + level;
}

void CurriculumProgressHooks::install(CurriculumProgressHooks hooks) {
    hooksSlot() = std::move(hooks);
}

void CurriculumProgressHooks::remove() {
    // Leaves both callbacks empty, a state the callers test for before calling.
    hooksSlot() = {};
}

const CurriculumProgressHooks& CurriculumProgressHooks::current() {
    return hooksSlot();
}

QString CurriculumProgressStore::languageSegment(const QString& language) {
    // Case, surrounding spaces, the underscore form and the region are dropped, so " pt_BR " and
    // "pt" share their rows.
    QString segment = language.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    const qsizetype dash = segment.indexOf(QLatin1Char('-'));
    return dash < 0 ? segment : segment.left(dash);
}

QString CurriculumProgressStore::scenarioSegment(const QString& language,
                                                 const std::optional<QString>& scenarioId) {
    // A given scenario is used as it stands. Without one the result depends on the catalogue
    // loaded at the time of the call.
    if (scenarioId) return *scenarioId;
    const auto catalog = CurriculumScenarioRepository::loaded();
    if (const CurriculumScenario* scenario = catalog ? catalog->forLanguage(language) : nullptr)
        return scenario->scenarioId;
    return kGeneratedScenarioSegment;
}

QString CurriculumProgressStore::keyForLanguage(const QString& language, const QString& level,
                                                const std::optional<QString>& scenarioId) {
    // The level is normalized here so that different spellings of one level reach one row;
    // "fr-CA", "B1" and "s1" give "curriculum_progress.fr.s1.B1".
    return unleveledKeyForLanguage(language, scenarioId) + QLatin1Char('.') + normalizePracticeLevel(level);
}

QString CurriculumProgressStore::unleveledKeyForLanguage(const QString& language,
                                                         const std::optional<QString>& scenarioId) {
    return legacyKeyForLanguage(language) + QLatin1Char('.') + scenarioSegment(language, scenarioId);
}

QString CurriculumProgressStore::legacyKeyForLanguage(const QString& language) {
    return kProgressPrefix + languageSegment(language);
}

QString CurriculumProgressStore::adoptedLevelKeyForLanguage(const QString& language,
                                                            const std::optional<QString>& scenarioId) {
    // Must stay the same string as the `adopted` key built in `progressRowsFor`, which is the one
    // the transactions read and write.
    return unleveledKeyForLanguage(language, scenarioId) + kAdoptedSuffix;
}

QFuture<QString> CurriculumProgressStore::resolvedLevelFor(const QString& language) {
    return library_->queryAppPreference((kLevelSettingPrefix + languageSegment(language)).toStdString())
        .then([](const std::optional<AppPreferenceRow>& row) { return normalizePracticeLevel(textOf(row)); });
}

QFuture<QSet<QString>> CurriculumProgressStore::completedStepIds(
    const QString& language, const std::optional<QString>& proficiencyLevel,
    const std::optional<QString>& scenarioId) {
    const ProgressRows rows = progressRowsFor(language, scenarioId);
    // An absent level stays absent here; normalizing it would turn "the learner's own level" into
    // the default level.
    const std::optional<QString> given =
        proficiencyLevel ? std::optional(normalizePracticeLevel(proficiencyLevel)) : std::nullopt;
    // The transaction returns no value, so the worker fills this shared set and the continuation
    // reads it after the transaction has ended.
    auto ids = std::make_shared<QSet<QString>>();
    return updateProgressRows(*library_,
                              [rows, given, ids](const ReadRow& read) {
                                  // The setting row is read even when a level was given, since the
                                  // argument of `value_or` is evaluated first.
                                  Writes writes;
                                  *ids = completedIn(read, writes, rows, given.value_or(levelIn(read, rows)));
                                  return writes;
                              })
        .then([ids] { return *ids; });
}

QFuture<bool> CurriculumProgressStore::markStepCompleted(const QString& language, const QString& stepId,
                                                         const std::optional<QString>& scenarioId) {
    const ProgressRows rows = progressRowsFor(language, scenarioId);
    struct Outcome {
        bool added = false;
        QString level;
        QSet<QString> ids;
    };
    auto outcome = std::make_shared<Outcome>();
    // The continuation runs on the application object's thread because the hooks may be touched
    // only there; it starts after the transaction, so a listener is told of progress already
    // written.
    return thenOn(updateProgressRows(*library_,
                                     [rows, stepId, outcome](const ReadRow& read) {
                                         Writes writes;
                                         const QString level = levelIn(read, rows);
                                         QSet<QString> ids = completedIn(read, writes, rows, level);
                                         // A repeated completion adds no id but still returns
                                         // `writes`, which may hold the adoption found by the
                                         // lookup. `added` stays false, so the hook is not called.
                                         if (ids.contains(stepId)) return writes;
                                         ids.insert(stepId);
                                         // Writes the whole set, including ids taken over from an
                                         // unlevelled row, because this row alone answers from now
                                         // on. It has to be encoded before `ids` is moved into the
                                         // outcome.
                                         writes[rows.levelled(level)] = encodeIds(ids);
                                         *outcome = {true, level, std::move(ids)};
                                         return writes;
                                     }),
                  QCoreApplication::instance(), [rows, outcome] {
                      if (!outcome->added) return false;
                      if (const auto& told = CurriculumProgressHooks::current().onLocalProgressChanged)
                          told({rows.language, rows.scenario, outcome->level, outcome->ids});
                      return true;
                  });
}

QFuture<bool> CurriculumProgressStore::mergeSnapshot(const CurriculumProgressSnapshot& snapshot) {
    const ProgressRows rows = progressRowsFor(snapshot.language, snapshot.scenarioId);
    const QString level = normalizePracticeLevel(snapshot.level);
    // Copied because the work runs later, when the caller's snapshot may be gone.
    const QSet<QString> pulled = snapshot.completedStepIds;
    auto merged = std::make_shared<bool>(false);
    return updateProgressRows(*library_,
                              [rows, level, pulled, merged](const ReadRow& read) {
                                  Writes writes;
                                  const QSet<QString> stored = completedIn(read, writes, rows, level);
                                  const QSet<QString> all = QSet<QString>(stored).unite(pulled);
                                  // The union contains every stored id, so an equal size means
                                  // nothing new: stored {a, b} with pulled {b} stays at 2, with
                                  // {b, c} it grows to 3 and is written. Merging therefore adds
                                  // ids and removes none.
                                  if (all.size() <= stored.size()) return writes;
                                  writes[rows.levelled(level)] = encodeIds(all);
                                  *merged = true;
                                  return writes;
                              })
        .then([merged] { return *merged; });
}

QFuture<QList<CurriculumProgressSnapshot>> CurriculumProgressStore::snapshots() {
    return library_->queryAppPreferences().then(curriculumProgressSnapshotsFrom);
}

QList<CurriculumProgressSnapshot> curriculumProgressSnapshotsFrom(
    const std::map<std::string, AppPreferenceRow>& rows) {
    const auto textAt = [&rows](const QString& key) -> std::optional<QString> {
        const auto it = rows.find(key.toStdString());
        return it == rows.end() ? std::nullopt : textOf(it->second);
    };
    QList<CurriculumProgressSnapshot> found;
    for (const auto& [rawKey, row] : rows) {
        const QString key = QString::fromStdString(rawKey);
        // Adoption rows share the prefix but hold an owner, not progress.
        if (!key.startsWith(kProgressPrefix) || key.endsWith(kAdoptedSuffix)) continue;
        const QSet<QString> ids = decodeIds(row.value);
        // Also drops the reporter's signature rows, which share the prefix but hold text and so
        // decode to no ids.
        if (ids.isEmpty()) continue;
        QString rest = key.mid(kProgressPrefix.size());
        std::optional<QString> level = levelOfKeyPart(rest.section(QLatin1Char('.'), -1));
        // Removes the level and its dot: "fr.s1.B1" loses 3 characters and leaves "fr.s1".
        if (level) rest.chop(level->size() + 1);
        // Splits at the first dot, so a scenario id may itself contain dots. A rest without a dot,
        // such as "fr", is a language-only row and gets the generated scenario.
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        const QString language = dot < 0 ? rest : rest.left(dot);
        const QString scenario = dot < 0 ? kGeneratedScenarioSegment : rest.mid(dot + 1);
        if (language.isEmpty() || scenario.isEmpty()) continue;
        // A row without a level in its key takes its recorded owner, then the learner's level
        // setting, then the default that normalization gives. This reading records no adoption.
        if (!level) {
            std::optional<QString> owner = textAt(kProgressPrefix + rest + kAdoptedSuffix);
            if (!owner) owner = textAt(kLevelSettingPrefix + language);
            level = normalizePracticeLevel(owner);
        }
        CurriculumProgressSnapshot snapshot{language, scenario, *level, ids};
        // Two rows can describe one identity: "fr.s1" owned by "B1" and "fr.s1.B1" become one
        // snapshot holding the ids of both.
        const auto same =
            std::find_if(found.begin(), found.end(), [&snapshot](const CurriculumProgressSnapshot& s) {
                return s.identityKey() == snapshot.identityKey();
            });
        if (same == found.end())
            found.append(std::move(snapshot));
        else
            same->completedStepIds.unite(ids);
    }
    // The map is ordered by raw key, which differs from identity order because levels are split
    // off and filled in above.
    std::sort(found.begin(), found.end(),
              [](const CurriculumProgressSnapshot& a, const CurriculumProgressSnapshot& b) {
                  return a.identityKey() < b.identityKey();
              });
    return found;
}

QString PathProgressReporter::signatureKey(const QString& language, const QString& level,
                                           const std::optional<QString>& scenarioId) {
    return CurriculumProgressStore::keyForLanguage(language, level, scenarioId) + QStringLiteral(".reported");
}

QString PathProgressReporter::signatureOf(const CurriculumPath& path) {
    const auto current = path.currentStep();
    // With 3 of 12 steps completed and step 4 current this is "3/12@4"; with no current step left
    // it is "12/12@0".
    return QStringLiteral("%1/%2@%3")
        .arg(path.completedSteps())
        .arg(path.totalSteps())
        .arg(current ? current->number : 0);
}

QFuture<void> PathProgressReporter::report(const QString& language, const QString& level,
                                           const std::optional<CurriculumPath>& path) {
    // Without a path, a step or a recorder there is nothing to report, and the caller still gets a
    // finished future.
    if (!path || path->totalSteps() < 1 || !recordEvent_) return QtFuture::makeReadyFuture();
    const QString signature = signatureOf(*path);
    const std::string key = signatureKey(language, level, path->scenarioId).toStdString();
    ProgressJson payload;
    payload["l2_code"] = language.toStdString();
    payload["level"] = level.toStdString();
    if (path->scenarioId) payload["scenario_id"] = path->scenarioId->toStdString();
    payload["completed_steps"] = path->completedSteps();
    payload["total_steps"] = path->totalSteps();
    if (const auto current = path->currentStep()) {
        payload["step_number"] = current->number;
        payload["unit_id"] = current->unit->id.toStdString();
        payload["step_id"] = current->step->id.toStdString();
    }
    // The continuations capture these copies instead of `this`, so the reporter may be destroyed
    // while a report is running; the library must still outlive it.
    ErrorLibrary* library = library_;
    const RecordUsageEvent record = recordEvent_;
    QObject* loop = QCoreApplication::instance();
    QFuture<void> run;
    // Covers exceptions thrown while the chain is being set up; those raised later inside the
    // chain end in `onFailed` below. Both are needed for a report that never fails.
    try {
        run = thenOn(
            thenOn(thenOn(library->queryAppPreference(key), loop,
                          [record, payload, signature](const std::optional<AppPreferenceRow>& row) {
                              // A missing signature compares unequal, so the first position is
                              // recorded. False passes down the chain and skips both the store and
                              // the sync.
                              if (textOf(row) == signature) return QtFuture::makeReadyFuture(false);
                              return record(QStringLiteral("path_progress"), payload).then([] {
                                  return true;
                              });
                          })
                       .unwrap(),
                   loop,
                   [library, key, signature](bool recorded) {
                       // The signature is stored after the event was recorded, not before: if
                       // recording fails, the old signature remains and the next report of this
                       // position tries again.
                       if (!recorded) return QtFuture::makeReadyFuture(false);
                       return library->setAppPreference(key, ProgressJson(signature.toStdString())).then([] {
                           return true;
                       });
                   })
                .unwrap(),
            loop, [](bool stored) {
                if (!stored) return;
                // The hook is looked up when the chain gets here, so one removed in the meantime
                // is not called.
                if (const auto& sync = CurriculumProgressHooks::current().requestSync) sync();
            });
    } catch (...) {
        return QtFuture::makeReadyFuture();
    }
    return run.onFailed([] {});
}

}  // namespace tarvello::app
