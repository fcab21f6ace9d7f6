#pragma once

// A short sound drill made of the drill cards, until the sound drill screen of its own exists:
// for each sentence of the drilled sound the target card, the how-to-make card in the preview
// rail and the take card; a take records through the App's sentence recorder, its live view
// follows the microphone level and the target's pace and stops itself at the target length,
// the whole take is analysed by the engine and scored per occurrence of the sound, and the
// results panel shows it beside the target. Each scored take is one attempt of the session.

#include "data/content/drill_content.hpp"
#include "data/phoneme_families.hpp"
#include "engine/review/drill_scoring.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "services/word_recording/engine_sentence_recorder.hpp"
#include "widgets/drill/take_card.hpp"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace tarvello::app {

class ExerciseResultsPanel;
class HistoryAudioPlayer;
class HistoryToWaveformPlayer;
class NativeSynthesizer;
class PracticeSessionHost;
class PracticeSessionScaffold;
class SettingsStore;

struct DrillCardsSessionConfig {
    QString phoneme;
    QList<DrillSentence> sentences;
    PhonemeFamilyInfo family;
    QString language = QStringLiteral("en-US");
    SettingsStore* settings = nullptr;
    SentenceRecorderEnvironment recorder;            // `analyze` is wrapped to keep the engine's result
    std::shared_ptr<NativeSynthesizer> synthesizer;  // the reference readings
};

class DrillCardsPage final : public QWidget {
  public:
    DrillCardsPage(PracticeSessionHost& host, DrillCardsSessionConfig config, QWidget* parent = nullptr);
    ~DrillCardsPage() override;

    YourTakeState takeState() const { return state_; }
    const QList<double>& levels() const { return levels_; }
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    const std::optional<DrillScoreModel>& scoreModel() const { return model_; }
    int sentenceIndex() const { return index_; }
    ExerciseResultsPanel* resultsPanel() const { return results_; }

    void record();
    void stop();
    void restart();
    void next();

  protected:
    void keyPressEvent(QKeyEvent*) override;

  private:
    const DrillSentence& sentence() const { return config_.sentences[index_]; }
    std::chrono::milliseconds targetDuration() const;
    void rebuild();
    void refreshTake();
    void tick();
    void scored(const SentenceAttemptAnalysis& analysis, int generation);
    void failed(const QString& message, int generation);
    void playTarget();
    void playYours();

    PracticeSessionHost& host_;
    DrillCardsSessionConfig config_;
    std::unique_ptr<EngineSentenceRecorder> recorder_;
    std::shared_ptr<std::optional<AnalyzeResponse>> lastResponse_ =
        std::make_shared<std::optional<AnalyzeResponse>>();
    std::shared_ptr<HistoryAudioPlayer> player_;
    std::unique_ptr<HistoryToWaveformPlayer> takePlayer_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    YourTakeCard* takeCard_ = nullptr;
    ExerciseResultsPanel* results_ = nullptr;
    int index_ = 0;
    int done_ = 0;
    int generation_ = 0;
    YourTakeState state_ = YourTakeState::idle;
    QList<double> levels_;
    std::chrono::milliseconds elapsed_{0};
    QElapsedTimer clock_;
    QTimer ticker_;
    Subscription amplitude_;
    std::optional<QString> takePath_;
    std::optional<DrillScoreModel> model_;
    std::optional<QString> error_;
};

// The sound drill kind's launcher: the drill content of the workspace's target language (en-US
// content for English), the first of `targets` that has sentences (else the first drilled sound),
// at most `count` sentences, run as a practice session. `unavailable` without content.
OutcomeFuture launchDrillCardsSession(QWidget* context, channels::BinaryMessenger* messenger, int count,
                                      const QStringList& targets, const std::optional<ExerciseSpec>& spec);

}  // namespace tarvello::app
