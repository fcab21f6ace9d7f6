#pragma once

// One practice session of spoken items, one at a time: hear the example, record a take, see
// its score and move on; after the last item a summary lists every practised item and
// reopens any of them. The screen knows only its items and the launcher's callbacks.

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/review/transcript_word_data.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "screens/practice_session/practice_session_summary.hpp"
#include "services/exercises/sentence_drill_set.hpp"
#include "services/models/enhanced_voice.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "widgets/practice/phrase_take_controller.hpp"

namespace tarvello::app {

class HistoryAudioPlayer;
class NativeSynthesizer;
class PracticeSessionScaffold;
class PracticeInterjectionHost;
class PracticeRecordControls;
class SequentialReferencePlayer;
class SettingsStore;

// The karaoke state of each of `wordCount` words for the live cursor: none while not
// recording; the word before the cursor and the one at it are current, the seven after them
// the window.
QList<std::optional<TranscriptKaraokeState>> phraseKaraokeStates(int wordCount, int cursor, bool recording);

// The karaoke words of a phrase: its script words with their states.
QList<TranscriptWordData> phraseKaraokeWords(const SentenceDrillItem& item, int cursor, bool recording);

// The clip a take is drawn over: the timeline's duration, else the score's, else 1200 ms.
int phraseTakeClipMs(const SentenceScore& score);

// The take's waveform segments, coloured by the verdicts of their words: one per timeline
// phoneme that lasts (passed ok, near near, failed off, anything else muted), the word's first
// phoneme marked; without timeline phonemes one segment over the clip by the take's status.
std::vector<viz::PhoSeg> phraseTakeSegments(const SentenceScore& score);

// The passes of the answered items from the first up to the first item without an answer.
QList<bool> phrasePassList(const std::map<int, std::optional<SentenceScore>>& scores);

struct PhrasePracticeScreenConfig {
    SentenceDrillSet set;  // never empty
    QString language;
    std::optional<QString> micDeviceId, micDeviceName;
    std::optional<QString> eyebrow;  // none: "Phrase practice"
    std::vector<PracticeReward> rewards;
    SettingsStore* settings = nullptr;
    std::function<QFuture<void>(const SentenceDrillItem&, const SentenceScore&)> onScored;
    std::function<void(const SentenceDrillItem&)> onAnalysisFailed;
    std::function<void(int passed, int total)> onFinished;
    // The take pipeline's recorder (tests hand in their own) and the engine's warm-up gate.
    PhraseTakeOptions takeOptions;
    std::function<QFuture<bool>(QWidget* host)> awaitEngine;  // none: ready
    std::shared_ptr<NativeSynthesizer> synthesizer;           // none: no example audio
    std::function<void(const WordCoachDataPtr&)> onOpenWordCoach;
    // Opens the voice settings from the example voice's menu; none: the menu's link does nothing.
    std::function<void(QWidget* screen)> openVoiceSettings;
    // The players of recorded prompts and of the learner's takes; the platform's when none.
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;
};

class PhrasePracticeScreen final : public QWidget {
  public:
    explicit PhrasePracticeScreen(PhrasePracticeScreenConfig config, QWidget* parent = nullptr);
    ~PhrasePracticeScreen() override;

    PhraseTakeController& controller() { return *controller_; }
    PracticeSessionScaffold* scaffold() const { return scaffold_; }
    int currentIndex() const { return index_; }
    bool summaryShown() const { return summary_; }
    bool reviewing() const { return reviewing_; }
    // Per answered index: the score, or none for a skipped analysis failure.
    const std::map<int, std::optional<SentenceScore>>& scores() const { return scores_; }
    int highestCursor() const { return highestCursor_; }

    // The actions of the screen's controls (the buttons call them).
    void startTake(bool retry = false);
    void next();
    void continueAfterError();
    void reopen(int index);
    void backToSummary();
    void setRewards(std::vector<PracticeReward> rewards);

  private:
    void rebuild();
    QWidget* buildPrompt();
    QWidget* buildResult();
    QWidget* buildSummary();
    QWidget* buildDock();
    QWidget* buildExampleControls(QWidget* parent);
    QFuture<void> playExample(std::optional<double> rate);
    void prepareOpened();
    void onTakeScored(const SentenceDrillItem& item, const SentenceScore& score);
    bool recordBusy() const;
    bool isLast() const;
    int passed() const;
    std::function<void()> finishOnClose();
    SequentialReferencePlayer& referencePlayer();
    HistoryAudioPlayer& player(std::unique_ptr<HistoryAudioPlayer>& slot);
    QFuture<void> stopPrompt();
    void playYours(const SentenceScore& score);
    // A new reading voice, or the enhanced voice arrived or failed: the player is made again with
    // it and the voice shown waits for the next example.
    void clearExampleVoice();
    std::function<void()> voiceSettings();

    PhrasePracticeScreenConfig config_;
    std::unique_ptr<PhraseTakeController> controller_;
    std::unique_ptr<SequentialReferencePlayer> reference_;
    std::unique_ptr<HistoryAudioPlayer> promptPlayer_, takePlayer_;
    std::unique_ptr<PracticeInterjectionHost> interjections_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    PracticeRecordControls* controls_ = nullptr;
    int index_ = 0;
    std::map<int, std::optional<SentenceScore>> scores_;
    bool summary_ = false;
    bool reviewing_ = false;
    int exampleGeneration_ = 0;
    // The voice of the last synthesised example that played, or none.
    std::optional<EffectiveVoice> exampleVoice_;
    ReadingVoiceNow voiceNow_;
    std::vector<Subscription> voiceListening_;
    int highestCursor_ = 0;
    PracticeRecordPhase shownPhase_ = PracticeRecordPhase::prompt;
    int shownCursor_ = -1;
    Subscription listening_;
    Subscription tolerance_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
