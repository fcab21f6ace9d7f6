#pragma once

// The word coach: one word of a take, or a queue of words, with its header and score, the
// reference waveform, the phoneme chips, the coach and history sections and a footer that moves
// through the queue and turns the body into a practice page. Everything it shows is rebuilt
// from its state and the space it is given, so resizing moves the sections between the main
// column and the right rail.

#include "data/display_modes/display_modes.hpp"
#include "engine/coaching/records/coaching_records.hpp"
#include "engine/takes/take_records.hpp"
#include "engine/takes/word_repair.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "screens/word_coach/repair_queue_plan.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "util/core/subscription.hpp"
#include "widgets/word_coach/coaching_upgrade.hpp"
#include "widgets/word_repair/single_word_repair_panel.hpp"
#include "widgets/word_repair/word_repair_queue.hpp"

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <compare>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QShortcut;
class QTimer;
class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;
class AuthController;
class PreferenceStore;
class DualWordWaveform;
class HistoryAudioPlayer;
class NativeSynthesizer;
class SettingsStore;
class ShortcutScheme;
class SoundBank;

// A word of a queue: its take and its place in it. Words of different takes never collide.
struct WordCoachWordKey {
    std::optional<std::int64_t> captureId;
    int wordIndex = 0;
    auto operator<=>(const WordCoachWordKey&) const = default;
};
WordCoachWordKey wordCoachWordKey(const WordCoachData& word);

// The first item that is the same word of the same take; else the first with the same text; -1.
int wordCoachIndexForData(const QList<WordCoachDataPtr>& items, const WordCoachData& word);
// The queue a dialog walks: the word alone for an empty list, else the list with the word in
// front when it is not in it. Never empty.
QList<WordCoachDataPtr> normalizeWordCoachReviewItems(const WordCoachDataPtr& word,
                                                      const QList<WordCoachDataPtr>& items);

enum class WordCoachComposition { compact, standard, wide };
WordCoachComposition wordCoachComposition(int width, bool heightBounded, bool compactInput,
                                          bool showHistoryRail, bool showHistory);
// In the compact composition a long word's score chip goes under its chips when they fill the row.
bool wordCoachScoreRowStacks(bool compactComposition, int phonemeCount, int width);
inline bool wordCoachHeaderIsNarrow(int width) {
    return width < 600;
}

// "from {title}" (generic without a title), with " · " and the date suffix when there is one.
QString wordCoachSourceLinkText(const AppLocalizations& t, const std::optional<QString>& title,
                                const std::optional<QString>& dateSuffix);
// "take {n} · {date}": n counts the earlier occurrences before the source take's date.
std::optional<QString> wordCoachSourceTakeDateSuffix(const AppLocalizations& t,
                                                     const std::optional<QDateTime>& sourceDate,
                                                     const std::vector<WordOccurrenceRow>& occurrences);
// The practice page's skip: "Next: {word} →", "Skip" in a longer queue, "Close" for one word.
QString wordCoachSkipLabel(const AppLocalizations& t, const QList<WordCoachDataPtr>& queue, int index);
// The sound card's language (the word's own, "en-US" when blank) and the sound bank's ("en").
QString wordCoachSoundCardLanguage(const WordCoachData& word);
QString wordCoachTargetLanguage(const WordCoachData& word);
// Every slipped sound of the word is one the recogniser could not judge.
bool wordCoachNeedsInspection(const WordCoachData& word);
// The tooltip of the word's score chips: the breakdown's short explanation, else the score, or
// for a word without one the reason its phones give.
QString wordCoachTotalScoreTooltip(const AppLocalizations& t, const WordCoachData& word);
// "Added “word” to My words" and its opposite, in the interface language.
QString wordCoachPersonalTrainingMessage(const AppLocalizations& t, const QString& word, bool added);

struct WordCoachDialogInputs;

// What one opening of the word coach shares with every dialog it opens, the one reopened after
// a sound card among them: the recorder and the callbacks live until the last of them closes.
struct WordCoachLaunch {
    std::shared_ptr<WordRepairTakeRecorder> repairRecorder;  // none: the word cannot be practised
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;
    std::function<QFuture<WordRepairAttempt>(const WordRepairAttempt&)> onSaveRepairAttempt;
    std::function<QFuture<std::vector<WordRepairAttempt>>(const QString& sessionId,
                                                          const WordRepairSeed& seed)>
        onLoadRepairAttempts;
    std::function<QFuture<std::vector<WordRepairAttempt>>(const WordCoachData&)> onReloadHistoryAttempts;
    struct History {
        std::vector<WordRepairAttempt> attempts;
        std::vector<WordOccurrenceRow> occurrences;
    };
    std::function<QFuture<History>(const WordCoachData&)> loadHistoryForWord;
    std::function<void(const WordOccurrenceRow&)> onOpenHistoryOccurrence;
    std::function<void(const WordRepairAttempt&)> onOpenHistoryAttempt;
    std::function<void(const WordCoachData&)> onOpenSourceRecording;
    std::function<std::optional<QString>(const WordCoachData&)> sourceRecordingTitleAt;
    std::function<std::optional<QDateTime>(const WordCoachData&)> sourceRecordingDateAt;
    std::optional<std::int64_t> openedFromCaptureId;
    // The workspace the launch's history reads; practice takes are stored under it.
    std::optional<QString> workspaceId;
    // The pattern a queued word was chosen for, its templated coaching and the on-device
    // upgrade of that coaching; none outside a launch that matched the learner's patterns. The
    // coaching is written in the reader language given (the interface language where it is shown).
    std::function<std::optional<QueuePatternContext>(const WordCoachData&)> queuePatternAt;
    std::function<std::optional<CoachingContent>(const WordCoachData&, const QString& readerLanguage)>
        coachingContentAt;
    CoachingUpgrade coachingUpgradeAt;
    bool coachingAiActive = false;
    // The coaching card's drill word and practice sentence; none: the card records them itself.
    std::function<void(const QString& word)> onOpenWord;
    std::function<void(const QString& sentence)> onPracticeSentence;
    // Opens the sound card of `symbol` in `language` above `context`; `returnTo` brings the learner back.
    std::function<QFuture<void>(QWidget* context, const QString& language, const QString& symbol,
                                std::function<void()> returnTo)>
        openSoundCard;
    // Shows a dialog above `context` (the reopening after a sound card).
    std::function<void(QWidget* context, WordCoachDialogInputs inputs)> show;
    std::function<void()> onOpenVoiceSettings;
    // Starts the sound drill of `sound` over `context`; set only where the configuration turns the
    // workbench on, and the footer offers its drill button only then.
    std::function<void(QWidget* context, const QString& sound)> drillSound;
    std::shared_ptr<NativeSynthesizer> synthesizer;
    // The dialog's three players; none: no waveform, no history playback, no phoneme sounds.
    std::function<std::shared_ptr<HistoryAudioPlayer>()> makePlayer;
    // The recorded sounds of the phonemes; none: the chips play none.
    std::function<QFuture<SoundBank>()> loadSoundBank;
    SettingsStore* settings = nullptr;
    // Where a report of a wrong verdict is queued and who uploads it; none: no report button.
    AuthController* auth = nullptr;
    PreferenceStore* feedbackPrefs = nullptr;
};

struct WordCoachDialogInputs {
    WordCoachDataPtr data;
    QList<WordCoachDataPtr> reviewItems;
    bool compact = false;
    bool showSoundCardLink = true;
    bool showHistoryRail = true;
    bool showPracticeRecording = true;
    std::set<WordCoachWordKey> practicedWords;
    std::function<bool(const WordCoachData&)> isPersonalTrainingWord;
    std::function<QFuture<void>(const WordCoachData&, bool)> onPersonalTrainingWordChanged;
    std::optional<std::vector<WordOccurrenceRow>> history;
    std::optional<std::vector<WordRepairAttempt>> historyAttempts;
    TranscriptPhoneticType initialPhoneticType = TranscriptPhoneticType::ipa;
    bool openOnPracticePage = false;
    // The learner asked to practise the word itself: one without a slipped sound can be practised too.
    bool practiceAnyWord = false;
    bool heightBounded = true;
    std::shared_ptr<const WordCoachLaunch> launch = std::make_shared<WordCoachLaunch>();
    // Goes back on the screen stack; none: the dialog hides itself.
    std::function<void()> onClose;
};

class WordCoachDialog final : public QWidget {
  public:
    explicit WordCoachDialog(WordCoachDialogInputs inputs, QWidget* parent = nullptr);
    ~WordCoachDialog() override;

    const WordCoachRepairQueue& queue() const { return *queue_; }
    const WordCoachData& current() const { return *queue_->current(); }
    WordCoachComposition composition() const { return composition_; }
    bool practicePageShown() const;
    bool isPracticed(const WordCoachData& word) const;
    const std::vector<WordOccurrenceRow>& historyOccurrences() const { return occurrences_; }
    const std::vector<WordRepairAttempt>& historyAttempts() const { return attempts_; }
    int selectedPhoneme() const { return selectedPhoneme_; }
    bool soundsOn() const;
    FeedbackTolerance tolerance() const;
    bool hasPhonemeSound(int index) const;
    QFuture<void> playPhonemeSound(int index);
    SingleWordRepairPanel* repairPanel() const { return repairPanel_; }
    QWidget* viewMenu() const { return menu_; }
    QString noticeMessage() const { return notice_; }
    // The voice the example-voice chip names: the one the waveform last reported under the same
    // key, else the reading voice the settings resolve to.
    EffectiveVoice voiceForTarget(const WordCoachData& word) const;
    QString targetVoiceKeyFor(const WordCoachData& word) const;
    void onTargetVoiceResolved(const WordCoachData& word, const EffectiveVoice& voice);

    void goToReviewOffset(int offset);
    void openPracticePage();
    void closePracticePage();
    void toggleCoach();
    void toggleHistory();
    QFuture<void> openSoundCard();
    // The footer's drill: the coach closes and the drill of the sound opens in the shell.
    void drillSound(const QString& sound);
    void openViewMenu();
    void closeDialog();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Where what the coach opens goes once the coach is closed: the shell's screen stack, else
    // what its route was opened over.
    QWidget* outlivingContext() const;
    WordCoachDataPtr displayed() const;
    bool showHistory() const;
    bool canRepair() const;
    bool pageMode() const;
    bool canCoach() const;
    QString repairSessionId() const;
    void onQueueChanged();
    void loadHistory();
    void reloadAttempts();
    void handleRepairResult(const WordRepairResult& result);
    void handleRepairPassed(bool passed);
    void syncNavSuppression(bool active);
    QFuture<void> stopPlayback();
    void bindSettings();
    void bindShortcuts();
    QFuture<void> setPersonalTraining(const WordCoachData& word, bool on);
    void showNotice(const QString& message, bool isError);
    void rebuild();
    QWidget* buildHeader(QWidget* parent, bool narrow);
    QWidget* buildViewMenuButton(QWidget* parent, bool narrow);
    QWidget* buildBody(QWidget* parent);
    QWidget* buildFooter(QWidget* parent);
    QWidget* buildPracticeHeader(QWidget* parent);
    QWidget* buildScoreRow(QWidget* parent, int width);
    QWidget* buildCoachSection(QWidget* parent);
    QWidget* buildHistorySection(QWidget* parent);
    QWidget* railDisclosure(QWidget* parent, const QString& key, const QString& buttonKey,
                            const QString& title, bool open, std::function<void()> toggle,
                            const std::function<QWidget*(QWidget*)>& child);
    SingleWordRepairPanel* repairPanelFor(QWidget* parent);
    bool coachOpen() const;
    bool historyOpen() const;
    std::function<void()> voiceSettingsOpener();

    WordCoachDialogInputs in_;
    std::unique_ptr<WordCoachRepairQueue> queue_;
    Subscription queueSub_;
    int lastQueueIndex_ = 0;
    std::vector<WordOccurrenceRow> occurrences_;
    std::vector<WordRepairAttempt> attempts_;
    int historyGeneration_ = 0;
    TranscriptPhoneticType phoneticType_;
    int selectedPhoneme_ = 0;
    bool coachOpen_ = false;
    bool historyOpen_ = false;
    bool coachRailExpanded_ = true;
    bool historyRailExpanded_ = true;
    bool localSoundsOn_ = true;
    bool localComparisonLabels_ = true;
    bool localShowPadding_ = true;
    QString notice_;
    bool noticeIsError_ = false;
    QTimer* noticeTimer_ = nullptr;
    bool practicePageOpen_ = false;
    std::set<WordCoachWordKey> practicedThisSession_;
    QString repairSessionPrefix_;
    bool navSuppressed_ = false;
    std::shared_ptr<HistoryAudioPlayer> userPlayer_, targetPlayer_, phonemePlayer_;
    std::shared_ptr<SoundBank> soundBank_;
    WordCoachComposition composition_ = WordCoachComposition::standard;
    bool builtNarrow_ = false;
    bool builtStacked_ = false;
    std::vector<Subscription> settingsSubs_;
    std::vector<QShortcut*> shortcuts_;
    QWidget* content_ = nullptr;
    QPointer<QWidget> menu_;
    QPointer<SingleWordRepairPanel> repairPanel_;
    QString repairPanelKey_;
    QPointer<DualWordWaveform> wave_;
    std::optional<EffectiveVoice> resolvedVoice_;
    QString resolvedVoiceKey_;
    bool rebuilding_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
