#pragma once

// A word practice session: the learner goes through a list of words one at a time, hears the
// example of each, records the word and sees the take scored against its expected
// pronunciation, then moves on; after the last word a summary with the session's rewards and
// the debrief follow. Every take is saved as a repair attempt and the run as one
// "word_practice" exercise session with one attempt per word. Everything runs on the UI event
// loop; every late answer is checked against a take counter and the screen's presence.

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/dao/error_aggregates.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/recording_quality.hpp"
#include "engine/scoring/word_repair_scorer.hpp"
#include "engine/takes/practice_records.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/exercises/practice_attempt.hpp"
#include "services/word_recording/silence_auto_stop.hpp"
#include "util/core/clock.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class CaptureLog;
class HistoryAudioPlayer;
class NativeSynthesizer;
class PracticeInterjectionHost;
class PracticeSessionScaffold;
class SettingsStore;
class SoundBank;
class WordExampleAudio;
class WordRepairTakeRecorder;

// A word that can be practised: its trimmed token is not blank, not a junk token and not a
// function word of the language.
bool isPracticeWordCandidate(const WordAggregate& word, const QString& targetLanguage);

struct WordPracticeItem {
    WordAggregate aggregate;
    // The expected phonemes the heard IPA did not match, in order, repeats kept; empty unless
    // both IPAs are given.
    QStringList focusPhonemes;
    static WordPracticeItem fromAggregate(const WordAggregate& aggregate);
    // The word without the punctuation around it.
    QString token() const;
};

enum class WordPracticePhase { prompt, starting, recording, analyzing, result, error, summary };
const char* wordPracticePhaseName(WordPracticePhase phase);

// What one scored take of a word left.
struct WordPracticeOutcome {
    WordRepairStatus status = WordRepairStatus::unscored;
    std::optional<int> score;  // none when unscored
    QString heardIpa;
    QString audioPath;
    bool recognized = false;
    RecordingQuality quality = RecordingQuality::ok;
    WordCoachDataPtr takeData;  // none when the analysis had no phonemes
    WordRepairAttempt attempt;  // without an id when it could not be stored
};

// One word that has an outcome, as the books and the summary read it.
struct WordPracticeStepResult {
    QString word;
    QString status;  // "passed", "failed", "skipped", "unscored"
    std::optional<int> score;
    std::optional<int> displayScore;  // under the current feedback profile
    bool near = false;                // failed, with a display score from the profile's near score
    QString expectedIpa;
    QString heardIpa;
    std::optional<std::int64_t> repairAttemptId;
    QString audioPath;
    bool operator==(const WordPracticeStepResult&) const = default;
};

// "word-practice:<target language>:<token>:<expected IPA>".
QString wordPracticeExampleKey(const QString& targetLanguage, const QString& token,
                               const QString& expectedIpa);
// The exercise attempt a step result is stored as; its payload names the repair attempt and
// the take's audio.
PracticeAttempt wordPracticeExerciseAttempt(const WordPracticeStepResult& result);
// The expected IPA the prompt shows: none when it looks degenerate (a word of more than two
// characters with fewer than two phonemes).
QString wordPracticeDisplayedExpectedIpa(const QString& token, const QString& expectedIpa);

struct WordPracticeSessionConfig {
    QList<WordPracticeItem> items;
    QString targetLanguage;
    QString nativeLanguage = QStringLiteral("en");
    std::optional<QString> workspaceId;
    std::shared_ptr<WordRepairTakeRecorder> recorder;  // none: recording is not available
    WordRepairScorer scorer;
    std::shared_ptr<NativeSynthesizer> synthesizer;  // none: examples are silent
    // Stores a take; answers the stored attempt (an unsaved one when storing failed).
    std::function<QFuture<WordRepairAttempt>(const WordRepairAttempt&)> saveAttempt;
    // A summary word: its take data, else its stored attempt, else its aggregate.
    // Both are called with the screen as the context.
    std::function<void(QWidget* screen, const WordPracticeItem&, const WordPracticeOutcome*)> openSummaryWord;
    std::function<void(QWidget* screen)> openVoiceSettings;
    // After the last word: the number of words with an outcome, whether every word has one and
    // the step results; answers the reward lines to show.
    std::function<QFuture<std::vector<PracticeReward>>(int done, bool allDone,
                                                       const std::vector<WordPracticeStepResult>&)>
        finish;
    // When the screen goes without having finished: the same values.
    std::function<void(int done, bool allDone, const std::vector<WordPracticeStepResult>&)> finalizeOnDispose;
    std::function<std::shared_ptr<HistoryAudioPlayer>()> makePlayer;  // none: no audio
    std::function<QFuture<SoundBank>()> loadSoundBank;                // none: the chips play no sounds
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;          // none: the engine is ready
    SilenceAutoStop autoStop = kOneWordAutoStop;
    std::set<std::string> personalKeys;
    std::function<QFuture<void>(const WordPracticeItem&, bool on)> togglePersonal;  // none: no toggle
    SettingsStore* settings = nullptr;
    bool autoplayExample = false;  // read when the session opens
    bool autoplayMine = false;     // only without settings
    Clock* clock = nullptr;        // the 4 s and 20 s limits and the auto-stop; the system's when none
    CaptureLog* log = nullptr;     // the process's when none
};

class WordPracticeSessionScreen final : public QWidget {
  public:
    static constexpr std::int64_t kSlowScoringMs = 4'000;
    static constexpr std::int64_t kStopLimitMs = 20'000;

    explicit WordPracticeSessionScreen(WordPracticeSessionConfig config, QWidget* parent = nullptr);
    ~WordPracticeSessionScreen() override;

    // The session's operations (the screen's controls call them).
    void record();
    void stopAndScore();
    void cancelScoring();
    void retryAfterError();
    void next();
    QFuture<void> playExample(bool slow = false);
    // The recorded sound of phoneme `index` of the shown take.
    bool canPlayPhoneme(int index) const;
    QFuture<void> playPhoneme(int index);
    void openSummaryWord(int index);
    void setRewards(std::vector<PracticeReward> rewards);

    WordPracticePhase phase() const { return phase_; }
    int index() const { return index_; }
    bool scoringSlow() const { return slow_; }
    const std::optional<QString>& error() const { return error_; }
    const std::vector<std::optional<WordPracticeOutcome>>& outcomes() const { return outcomes_; }
    std::vector<WordPracticeStepResult> results() const;
    int doneCount() const;
    const QString& sessionId() const { return sessionId_; }
    const WordPracticeSessionConfig& config() const { return config_; }
    PracticeSessionScaffold* scaffold() const { return scaffold_; }
    FeedbackDisplayProfile profile() const;
    // How often the screen was rebuilt (a tolerance change rebuilds without a take).
    int rebuilds() const { return rebuilds_; }

  private:
    const WordPracticeItem& item() const { return config_.items[index_]; }
    bool isLast() const { return index_ + 1 >= config_.items.size(); }
    bool busy() const;
    void setPhase(WordPracticePhase phase);
    void prepareOpened();
    void prime(int index);
    QFuture<void> stopPlayers();
    void armAutoStop();
    void disarmAutoStop();
    void scored(int generation, const WordAttemptAnalysis& analysis, const WordRepairScore& score,
                const FeedbackDisplayProfile& profile);
    // The error row with `message` (by default: the take could not be scored), offering the word
    // again.
    void failScoring(int generation, const std::optional<QString>& message = std::nullopt);
    void logTake(const WordAttemptAnalysis& analysis);
    void autoplayTake(const QString& path);
    void finalizeOnce(bool finishing);
    std::function<void()> voiceSettings();

    void rebuild();
    QWidget* buildWordStep();
    QWidget* buildResult();
    QWidget* buildSummary();
    QWidget* buildFooter();
    QWidget* buildDock();
    QWidget* personalToggle(QWidget* parent);

    WordPracticeSessionConfig config_;
    Clock* clock_;
    QString sessionId_;
    int index_ = 0;
    WordPracticePhase phase_ = WordPracticePhase::prompt;
    std::optional<QString> error_;
    int generation_ = 0;
    bool slow_ = false;
    Subscription slowTimer_, stopLimit_, toleranceSub_;
    std::function<void()> disarm_;
    std::shared_ptr<HistoryAudioPlayer> examplePlayer_, takePlayer_, phonemePlayer_;
    std::shared_ptr<const SoundBank> soundBank_;
    std::unique_ptr<WordExampleAudio> example_;
    std::optional<int> autoplayedIndex_;
    QString autoplayedPath_;
    std::vector<std::optional<WordPracticeOutcome>> outcomes_;
    std::vector<PracticeReward> rewards_;
    std::unique_ptr<PracticeInterjectionHost> interjections_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    bool finalized_ = false;
    int rebuilds_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What the session is opened with beyond its words; the composition root's word coach
// services fill what is left empty.
struct WordPracticeSessionEnv {
    std::function<std::shared_ptr<WordRepairTakeRecorder>(const QString& targetLanguage)> makeRecorder;
    std::function<QFuture<std::set<std::string>>(const QString& language, const QString& workspaceId)>
        loadPersonalKeys;
};

// The session on `words` (those that can be practised) on a page of the shell: `unavailable`
// with no word to practise or without a shell; `completed` when every word was scored, else
// `abandoned`.
QFuture<ExerciseOutcome> showWordPracticeSessionForWords(QWidget* context,
                                                         const std::optional<QString>& nativeLanguage,
                                                         const QString& targetLanguage,
                                                         const QList<WordAggregate>& words,
                                                         const std::optional<QString>& workspaceId,
                                                         WordPracticeSessionEnv env = {});

}  // namespace tarvello::app
