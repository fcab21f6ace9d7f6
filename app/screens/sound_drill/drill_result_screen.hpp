#pragma once

// The result of one scored drill take: on creation it stores the take once (the drill attempt,
// the sound's mastery, the pinyin units of the sound and, outside a hosted session, a completed
// exercise session), then shows the scores beside the target and the take, and offers the ways
// on: back to the drill, the next prompt, a zoom into one word and the minimal pair.

#include "screens/sound_drill/drill_screen.hpp"

#include <QFuture>
#include <QWidget>

#include <optional>

namespace tarvello::app {

class AppLocalizations;
class DesktopHeader;
class ExerciseResultsPanel;
class HistoryAudioPlayer;
class HistoryToWaveformPlayer;

// "No /p/ to score", "s of n /p/(s) slipped", "Clean run · all /p/s landed"; a row slipped when
// its score is not in the good band.
QString drillResultTitle(const AppLocalizations& t, const QString& phoneme, const QList<DrillScoreRow>& rows,
                         const PronunciationScoreThresholds& thresholds);

// Stores one scored take; the library is closed in every case and a failing step ends it there.
QFuture<void> storeDrillTake(std::shared_ptr<ErrorLibrary> library, const DrillRunResult& result,
                             bool recordSession);

class DrillResultScreen final : public QWidget {
  public:
    struct Config {
        DrillRunResult result;
        std::function<void()> onNext;
        bool recordSession = false;  // no hosting session records the attempt
        bool store = true;           // false: the take was stored when its result first opened
        SettingsStore* settings = nullptr;
        std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
        std::shared_ptr<NativeSynthesizer> synthesizer;
        std::function<void(QWidget* from, QWidget* screen)> push;
        std::function<void(QWidget* from)> pop;
    };
    explicit DrillResultScreen(Config config, QWidget* parent = nullptr);
    ~DrillResultScreen() override;

    QString titleText() const;
    DesktopHeader* header() const { return header_; }
    ExerciseResultsPanel* results() const { return results_; }
    // Done once the store operation ended (at once when nothing is stored), stored or not.
    QFuture<void> stored() const { return stored_; }

    void openZoom(const DrillScoreRow& row);
    void openPair();

  protected:
    void showEvent(QShowEvent*) override;

  private:
    void build();
    void popSelf();
    void showOver(QWidget* screen);

    // Why the take could not be stored, told once the screen shows.
    enum class Unsaved { diskFull, other };
    void storeFailed(bool diskFull);
    void tellUnsaved();
    // Long enough to read a sentence of what to do.
    static constexpr int kUnsavedNoticeMs = 8000;

    Config config_;
    std::optional<Unsaved> unsaved_;
    bool unsavedShown_ = false;
    std::shared_ptr<HistoryAudioPlayer> player_;
    std::shared_ptr<HistoryAudioPlayer> targetHost_;
    std::unique_ptr<HistoryToWaveformPlayer> userPlayer_;
    DesktopHeader* header_ = nullptr;
    ExerciseResultsPanel* results_ = nullptr;
    QFuture<void> stored_;
    bool built_ = false;
};

}  // namespace tarvello::app
