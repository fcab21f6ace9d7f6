#pragma once
// One planned session of one exercise kind, the planning of a curriculum step into sessions
// with content seeds derived from their ids (so a planned session always picks the same
// content), and the preview of a exercise: up to three sample items shown before it starts.

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "services/exercises/exercise_kind.hpp"

namespace tarvello::app {

struct ExerciseSpec {
    QString id;      // base id + "-s" + session number, or "standalone-" + kind id
    QString kindId;  // may be a legacy id or one the table does not know
    QStringList targetPhonemes;
    std::optional<QString> levelBand;
    int itemCount = 0;  // 0: the launcher's default count
    int itemOffset = 0;
    int sessionIndex = 0;
    int sessionCount = 1;
    std::optional<qint64> contentSeed;  // none for standalone exercises

    // A kind picked on its own: no targets, no level, the default count and no seed.
    static ExerciseSpec standalone(const ExerciseKind& kind);
    // The dispatcher asks for a plan dialog by default exactly for such exercises.
    bool isStandalone() const;
    // "ExerciseSpec(<id>, <n> items, session <i>/<count>)".
    QString toString() const;

    bool operator==(const ExerciseSpec& other) const { return id == other.id; }
};

// A stored session of a curriculum step: "id", "itemCount", "itemOffset", "sessionIndex" and
// "sessionCount"; the kind, targets and level belong to the step, and the seed is not stored
// but derived from the id again on reading.
nlohmann::ordered_json exerciseSpecToJson(const ExerciseSpec& exercise);
// Throws nlohmann's type error for a member of the wrong type; a missing "id" is an error too.
ExerciseSpec exerciseSpecFromJson(const nlohmann::json& json, const QString& kindId,
                                  const QStringList& targetPhonemes, const std::optional<QString>& levelBand);

// 32-bit FNV-1a over the UTF-16 code units with the top bit cleared; the empty text keeps the
// offset basis 2166136261.
qint64 contentSeedFor(const QString& text);

// The sessions of one curriculum step of `kind`.
QList<ExerciseSpec> planSessions(const ExerciseKind& kind, const std::optional<QString>& levelBand,
                                 const QString& baseId, const QStringList& targetPhonemes);
// The same for a step whose kind id may be unknown: such a step gets one exercise "-s1", no seed.
QList<ExerciseSpec> planSessionsForKindId(const QString& kindId, const std::optional<QString>& levelBand,
                                          const QString& baseId, const QStringList& targetPhonemes);

enum class ExercisePreviewShape { items, sounds, none };

struct ExercisePreview {
    ExercisePreviewShape shape = ExercisePreviewShape::none;
    QStringList items;  // at most three
    int moreCount = 0;  // further items of the session beyond those shown
    bool operator==(const ExercisePreview&) const = default;

    static ExercisePreview empty() { return {}; }
    // The first three texts, the rest counted; empty for no texts.
    static ExercisePreview fromTexts(const QStringList& texts);
};

// A perception item's line: its answer choices without blanks and repeats, joined by " · ";
// empty for an item without choices.
QString perceptionPreviewText(const QStringList& choices);

// What each kind's preview draws from: its content bank's set for the exercise and language, as
// display texts (or, for perception, the answer choices of each item). The bank's own issue
// supplies its source; a kind without one previews as empty.
struct ExercisePreviewSources {
    using Texts = std::function<QFuture<QStringList>(const ExerciseSpec&, const QString& language)>;
    using Choices = std::function<QFuture<QList<QStringList>>(const ExerciseSpec&, const QString& language)>;
    Texts phraseSet;        // "phrase.chunk": 8 items by default
    Texts starterSet;       // "sound.starter": 9
    Texts syllableSet;      // "syllable.grid": 8
    Choices perceptionSet;  // "sound.perception": 10
};

// Holds no state of its own: the preview of a exercise for a target language. Never fails; any
// error of loading or building gives the empty preview.
class ExercisePreviewResolver {
  public:
    explicit ExercisePreviewResolver(ExercisePreviewSources sources = {}) : sources_(std::move(sources)) {}
    QFuture<ExercisePreview> resolve(const ExerciseSpec& exercise, const QString& language) const;

  private:
    ExercisePreviewSources sources_;
};

}  // namespace tarvello::app
