#pragma once

// The ways into the word coach. `showWordCoachWithHistory` loads what the dialog shows beside a
// word (its earlier takes and repair attempts, the take's repaired words, the personal-training
// marks, the learner's error patterns, the source takes' titles and dates), decides on a repair
// recorder and coaching, orders a queue by error pattern and opens the dialog. The openers start
// from a stored take, repair attempt, occurrence, aggregate or bare word and end there.
// Everything runs on the UI thread; a failed load gives its fallback and never stops the coach.
// When the calling view goes away during a wait, the launch stops silently.

#include "data/prosody/scripts/script.hpp"
#include "engine/coaching/pattern_prioritization.hpp"
#include "engine/dao/error_aggregates.hpp"
#include "engine/takes/take_records.hpp"
#include "screens/word_coach/repair_queue_plan.hpp"
#include "screens/word_coach/word_coach_dialog.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace channels {
class BinaryMessenger;
}

namespace tarvello::app {

class CaptureLog;
class SettingsStore;

// What the ways in reach of the App; the composition root fills the process-wide one.
struct WordCoachEntryEnv {
    // The learner's database; every load opens and closes a handle of its own.
    ErrorLibraryHandleOpener openLibrary;
    // The services one opening shares (players, synthesiser, sound card, warm-up gate). The
    // launcher replaces its recorder and database callbacks.
    std::function<std::shared_ptr<WordCoachLaunch>(const QString& targetLocale)> makeLaunch;
    // A repair recorder of the language on the chosen microphone; none when the engine cannot
    // repair words.
    std::function<std::shared_ptr<WordRepairTakeRecorder>(const QString& targetLocale)> makeRecorder;
    // Shows the dialog above `context` and answers it; null when nothing was shown.
    std::function<QWidget*(QWidget* context, WordCoachDialogInputs inputs)> show;
    // Pushes the capture screen on a script above `context`.
    std::function<void(QWidget* context, const Script& script)> practiseScript;
    // Pushes the detail of a stored take above `context`.
    std::function<void(QWidget* context, const Capture& take)> openTake;
    SettingsStore* settings = nullptr;
    // The host's channels the on-device coaching asks; none: no on-device upgrade.
    channels::BinaryMessenger* messenger = nullptr;
    CaptureLog* log = nullptr;  // the process's one when null
};
WordCoachEntryEnv& wordCoachEntryEnv();

// The language values of one launch.
struct WordCoachLanguages {
    QString nativeLanguage;              // "en"
    QString l2Code;                      // the code the learner's rows are stored under
    QString targetLocale;                // the tag repair takes are recorded and analysed with
    std::optional<QString> workspaceId;  // none or blank: every workspace
};

struct WordCoachHistoryOptions {
    bool compact = false;
    TranscriptPhoneticType initialPhoneticType = TranscriptPhoneticType::ipa;
    ErrorLibraryHandleOpener openLibrary;  // none: the environment's
    std::optional<std::int64_t> openedFromCaptureId;
    QList<WordCoachDataPtr> reviewItems;
};

// The dialog about `data` with its history; finishes when it has closed (at once when it
// never opens).
QFuture<void> showWordCoachWithHistory(QWidget* context, WordCoachDataPtr data, WordCoachLanguages languages,
                                       WordCoachHistoryOptions options = {});

// A flagged or proposed word, else a queue holding a flagged word, can be repaired.
bool wordCoachNeedsRepairRecorder(const WordCoachData& data, const QList<WordCoachDataPtr>& reviewItems);
// Compact and medium windows (narrower than 840) use the compact composition; not a number: expanded.
bool usesWordCoachCompactComposition(double width);
// The one-sentence script of a practised sentence ("coach-sentence-" and a stable hash of the
// trimmed text); none for a blank sentence.
std::optional<Script> coachSentenceScript(const QString& sentence);
// The capture screen on the script above `context`; nothing for a blank text.
void launchScriptPractice(QWidget* context, const Script& script);

// A word of a stored take: of its own or heard words with `showHeard`, else of the script.
// An index the take does not have writes "word-coach.open.no-data" and opens nothing.
QFuture<void> openWordCoachForCapture(QWidget* context, const Capture& capture, bool showHeard, int wordIndex,
                                      bool compact = false,
                                      std::optional<TranscriptPhoneticType> phoneticType = std::nullopt);
QFuture<void> openWordCoachForAttempt(
    QWidget* context, const WordRepairAttempt& attempt, const QString& nativeLanguage,
    ErrorLibraryHandleOpener openLibrary, const QString& targetLocale,
    TranscriptPhoneticType initialPhoneticType = TranscriptPhoneticType::ipa);
// True when the dialog was opened (answered after it closed).
QFuture<bool> openWordCoachForOccurrence(
    QWidget* context, const WordOccurrenceRow& occurrence, const QString& nativeLanguage,
    ErrorLibraryHandleOpener openLibrary, const QString& targetLocale,
    TranscriptPhoneticType initialPhoneticType = TranscriptPhoneticType::ipa);
// The aggregate's newest occurrence, else the word as a proposed word.
QFuture<void> openWordPracticeForAggregate(QWidget* context, const WordAggregate& aggregate,
                                           const QString& nativeLanguage, const QString& l2Code,
                                           const std::optional<QString>& workspaceId,
                                           ErrorLibraryHandleOpener openLibrary = {});
// A drill word of the coaching card.
QFuture<void> openCoachWordCard(QWidget* context, const QString& nativeLanguage, const QString& l2Code,
                                ErrorLibraryHandleOpener openLibrary, const QString& word,
                                const std::optional<QString>& workspaceId);
// The newest occurrence of the aggregate's pronunciation, else of the token in any
// pronunciation; none also on any failure.
QFuture<std::optional<WordOccurrenceRow>> latestOccurrenceForAggregate(
    const WordAggregate& aggregate, const QString& l2Code, ErrorLibraryHandleOpener openLibrary,
    const std::optional<QString>& workspaceId);
// The coach on the pattern's example takes, the first whose words it can read; false when none.
QFuture<bool> openPatternRepairQueue(QWidget* context, const QString& nativeLanguage,
                                     const QString& targetLanguage, const PronunciationPattern& pattern,
                                     const std::optional<QString>& workspaceId,
                                     ErrorLibraryHandleOpener openLibrary = {});

}  // namespace tarvello::app
