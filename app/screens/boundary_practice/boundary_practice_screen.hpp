#pragma once

// One session of junction practice: each sentence through its planned trials (pick the correct
// written reading, pick the reading that sounds right, say the sentence and have the junction
// judged), a round that puts right the trials missed, and a summary of how many were right.
// The screen reports through the launcher's callbacks and never talks to the session host.

#include <QFuture>
#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/review/transcript_word_link.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "services/exercises/boundary_bank.hpp"
#include "services/exercises/practice_attempt.hpp"
#include "services/exercises/sentence_drill_item.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "widgets/practice/phrase_take_controller.hpp"

namespace tarvello::app {

class HistoryAudioPlayer;
class NativeSynthesizer;
class PracticeSessionScaffold;
class SequentialReferencePlayer;
class SettingsStore;

// The written form that makes the synthesiser and the aligner produce and expect the link:
// the word after the junction gains the consonant in front of it.
QString boundaryLinkedAnalysisText(const BoundaryItem& item);
// The reading the screen speaks as the model.
QString boundaryReferenceText(const BoundaryItem& item);
// The texts a take is aligned against, blank ones and repeats dropped.
QStringList boundaryAnalysisTargets(const BoundaryItem& item);
// The take controller's item of a say trial.
SentenceDrillItem boundaryDrillItem(const BoundaryItem& item);
// The phones of an IPA text, one blank between each, whether it was split at words or not.
QString boundaryPhoneSpaced(const QString& ipa);
// The heard IPA of each word of the take, trimmed, blank ones skipped, joined by single spaces.
QString boundaryHeardIpa(const SentenceScore& score);
BoundaryPairEvaluation boundaryPairEvaluationFor(const BoundaryItem& item, const SentenceScore& score);
// One link or none per word of the drilled item's sentence: the junction's mark at `afterWord`.
QList<std::optional<TranscriptWordLink>> boundaryLinksFor(const BoundarySession& session,
                                                          const SentenceDrillItem& drillItem,
                                                          const std::optional<SentenceScore>& score);

struct BoundaryPracticeScreenConfig {
    BoundarySession session;
    QString language;
    std::optional<QString> micDeviceId, micDeviceLabel;
    QString nativeLanguage = QStringLiteral("en");
    std::function<QFuture<void>(const BoundaryTrial&, bool correct)> onHeard;
    std::function<QFuture<void>(const BoundaryItem&, const SentenceScore&, const BoundaryPairEvaluation&)>
        onSpoken;
    std::function<void(int correct, int total)> onFinished;
    std::vector<PracticeReward> rewards;
    SettingsStore* settings = nullptr;
    // The take pipeline's recorder (tests hand in their own) and the engine's warm-up gate.
    PhraseTakeOptions takeOptions;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;  // none: ready
    std::shared_ptr<NativeSynthesizer> synthesizer;           // none: no reference audio
    // Replaces the reference player's output and the player of the learner's take (tests).
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;
};

class BoundaryPracticeScreen final : public QWidget {
  public:
    enum class Stage { main, correctionIntro, correction, summary };

    explicit BoundaryPracticeScreen(BoundaryPracticeScreenConfig config, QWidget* parent = nullptr);
    ~BoundaryPracticeScreen() override;

    PhraseTakeController& controller() { return *take_; }
    PracticeSessionScaffold* scaffold() const { return scaffold_; }
    Stage stage() const { return stage_; }
    int index() const { return index_; }
    const QList<BoundaryTrial>& queue() const { return queue_; }
    std::optional<int> answered() const { return answered_; }
    const QMap<QString, bool>& results() const { return results_; }
    int correctCount() const;
    QString titleText() const;
    // Texts spoken through the reference player, in order (what the learner heard).
    const QStringList& spokenReferences() const { return spoken_; }

    // The actions of the screen's controls (the buttons call them).
    void answer(int choice);
    void playChoice(int choice);
    void playBothChoices();
    void startTake(bool retry = false);
    void next();
    void startCorrection();
    void setRewards(std::vector<PracticeReward> rewards);

  private:
    const BoundaryTrial* current() const;
    bool isLast() const;
    bool trialDone() const;
    bool recordBusy() const;
    void prepare();
    void primeCurrentAndNext();
    void primeTrial(const BoundaryTrial& trial);
    void maybeAutoplayPrompt();
    QFuture<void> sayReference(std::optional<double> rate = std::nullopt);
    QFuture<void> playChoiceNow(int choice);
    void record(const BoundaryTrial& trial, bool correct);
    void onTakeScored(const SentenceScore& score);
    void playYours(const QString& path);
    void finish();
    void clearTrialState();
    SequentialReferencePlayer* referencePlayer();
    QString referenceKey() const;

    void rebuild();
    void rebuildOnce();
    QWidget* buildPerception(const BoundaryTrial& trial);
    QWidget* buildChoiceCard(const BoundaryTrial& trial, int index, QWidget* parent);
    QWidget* buildSayPrompt(const BoundaryTrial& trial);
    QWidget* buildSayResult(const BoundaryTrial& trial, const SentenceScore& score);
    QWidget* buildSay(const BoundaryTrial& trial);
    QWidget* buildActions(const BoundaryTrial& trial);
    QWidget* buildCorrectionIntro();
    QWidget* buildSummary();
    std::function<void()> finishOnClose();

    BoundaryPracticeScreenConfig config_;
    std::unique_ptr<PhraseTakeController> take_;
    std::unique_ptr<SequentialReferencePlayer> reference_;
    std::unique_ptr<HistoryAudioPlayer> takePlayer_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    MistakeLog mistakes_;
    Stage stage_ = Stage::main;
    int index_ = 0;
    std::optional<int> answered_, playingChoice_;
    QMap<QString, bool> results_;
    QStringList resultOrder_;
    QList<BoundaryTrial> queue_;
    std::optional<EffectiveVoice> referenceVoice_;
    int voiceEpoch_ = 0;
    QStringList spoken_;
    bool rebuilding_ = false, rebuildAgain_ = false;
    PracticeRecordPhase shownPhase_ = PracticeRecordPhase::prompt;
    Subscription listening_;
    std::vector<Subscription> voiceListening_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
