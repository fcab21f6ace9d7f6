#pragma once
// The learner's progress on a curriculum path: the completed step and session ids per language,
// scenario and practice level, kept in app preference rows of the learner's database
// ("curriculum_progress.<language>.<scenario>.<LEVEL>"), with the adoption of rows written
// before levels existed; and the reporter that records the learner's position as the usage
// event "path_progress" whenever it changes.

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/db/db_row_types.hpp"

namespace tarvello::app {

class ErrorLibrary;
struct CurriculumPath;

// The scenario segment of paths that have no authored scenario.
inline const QString kGeneratedScenarioSegment = QStringLiteral("generated-base-v1");

struct CurriculumProgressSnapshot {
    QString language;    // a language segment ("fr")
    QString scenarioId;  // a scenario segment
    QString level;       // a practice level
    QSet<QString> completedStepIds;

    // language NUL scenario NUL level: the order and identity of snapshots.
    QString identityKey() const;
    bool operator==(const CurriculumProgressSnapshot&) const = default;
};

// The process-wide callbacks of the path-progress sync: installed by whoever starts that sync,
// absent until then and again after the application is torn down. UI thread only.
struct CurriculumProgressHooks {
    // Told of every new completion with the full id set of its row; never awaited.
    std::function<void(const CurriculumProgressSnapshot&)> onLocalProgressChanged;
    // Asked to sync after a changed position was reported.
    std::function<void()> requestSync;

    static void install(CurriculumProgressHooks hooks);
    static void remove();
    static const CurriculumProgressHooks& current();
};

// Holds only the caller's library, which must outlive the calls.
class CurriculumProgressStore {
  public:
    explicit CurriculumProgressStore(ErrorLibrary& library) : library_(&library) {}

    // Key segments: "en-US" → "en"; the scenario given, else the default scenario of the
    // loaded catalogue for the language, else "generated-base-v1".
    static QString languageSegment(const QString& language);
    static QString scenarioSegment(const QString& language, const std::optional<QString>& scenarioId);
    static QString keyForLanguage(const QString& language, const QString& level,
                                  const std::optional<QString>& scenarioId = std::nullopt);
    static QString unleveledKeyForLanguage(const QString& language,
                                           const std::optional<QString>& scenarioId = std::nullopt);
    static QString legacyKeyForLanguage(const QString& language);
    static QString adoptedLevelKeyForLanguage(const QString& language,
                                              const std::optional<QString>& scenarioId = std::nullopt);

    // The learner's practice level for the language ("B1" without a stored one).
    QFuture<QString> resolvedLevelFor(const QString& language);
    // The completed ids of the level (the learner's own when none is given). Unlevelled ids of
    // an older release belong to the first level that asks for them, which is then recorded.
    QFuture<QSet<QString>> completedStepIds(const QString& language,
                                            const std::optional<QString>& proficiencyLevel = std::nullopt,
                                            const std::optional<QString>& scenarioId = std::nullopt);
    // True when the id was new. The read and the write share one transaction, so a completion
    // and a merge of one row never lose each other's ids.
    QFuture<bool> markStepCompleted(const QString& language, const QString& stepId,
                                    const std::optional<QString>& scenarioId = std::nullopt);
    // True when the snapshot brought ids the row lacked; the sync hook is not told.
    QFuture<bool> mergeSnapshot(const CurriculumProgressSnapshot& snapshot);
    // Every stored progress, sorted by identity key.
    QFuture<QList<CurriculumProgressSnapshot>> snapshots();

  private:
    ErrorLibrary* library_;
};

// The snapshots a set of app preference rows holds (what `snapshots` reads).
QList<CurriculumProgressSnapshot> curriculumProgressSnapshotsFrom(
    const std::map<std::string, AppPreferenceRow>& rows);

// Stores one usage event of the learner; the App's composition root supplies it.
using RecordUsageEvent =
    std::function<QFuture<void>(const QString& kind, const nlohmann::ordered_json& payload)>;

class PathProgressReporter {
  public:
    PathProgressReporter(ErrorLibrary& library, RecordUsageEvent recordEvent)
        : library_(&library), recordEvent_(std::move(recordEvent)) {}

    static QString signatureKey(const QString& language, const QString& level,
                                const std::optional<QString>& scenarioId = std::nullopt);
    // "<completed>/<total>@<current step number, 0 for none>".
    static QString signatureOf(const CurriculumPath& path);
    // Records "path_progress" when the position differs from the last one reported for this
    // language, level and scenario. Never fails.
    QFuture<void> report(const QString& language, const QString& level,
                         const std::optional<CurriculumPath>& path);

  private:
    ErrorLibrary* library_;
    RecordUsageEvent recordEvent_;
};

}  // namespace tarvello::app
