#pragma once

// One scored occurrence of the drilled sound up close: the word, its score and note, the target
// word's reference above the learner's take cut to that word, and what to do about it.

#include "screens/sound_drill/drill_screen.hpp"
#include "tv_viz/viz/waveform_source.hpp"

#include <QStringList>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tarvello::app {

class DesktopHeader;
class HistoryAudioPlayer;
class HistoryToWaveformPlayer;

// The segments of the word (letter case ignored); all of them when none belongs to it.
std::vector<viz::PhoSeg> zoomWordSegments(const std::vector<viz::PhoSeg>& segments, const QString& word);
// From the first to the last segment of the word; none when no segment belongs to it.
std::optional<viz::FractionRange> zoomWindowForWord(const std::vector<viz::PhoSeg>& segments,
                                                    const QString& word);
// The stretch of the take the zoom cuts for a row: the word's own where the take has times for it,
// else where the even layout of `segments` puts the word; none (the whole take) for a word left out.
std::optional<viz::FractionRange> zoomWindowForRow(const std::vector<viz::PhoSeg>& segments,
                                                   const DrillScoreRow& row);
// The word's segments laid over the window the zoom cuts: the even layout's stretch of the word
// moved onto the word's own; none for a word left out.
std::vector<viz::PhoSeg> zoomSegmentsForRow(const std::vector<viz::PhoSeg>& segments,
                                            const DrillScoreRow& row);
// The sentence's IPA word at the position of the word; the word itself when there is none.
QString zoomIpaForWord(const DrillSentence& sentence, const QString& word);
// A row below 55 is bad.
inline bool zoomRowIsBad(int score) {
    return score < 55;
}
// "WORD · 0.42S": the occurrence's score, written like a time.
QString zoomHeadlineEyebrow(const AppLocalizations& t, int score);
// The sound heard in the row's place where the take says and it is another: the row's heard sound,
// else the first heard sound that differs from what the word expected there, else the learner
// segment of the word that stood for the target.
std::optional<QString> zoomSoundSaid(const DrillScoreModel& score, const DrillScoreRow& row);

class ZoomDiffScreen final : public QWidget {
  public:
    struct Config {
        DrillRunResult result;
        DrillScoreRow row;
        std::shared_ptr<NativeSynthesizer> synthesizer;
        std::function<void(QWidget* from, QWidget* screen)> push;
        std::function<void(QWidget* from)> pop;
    };
    explicit ZoomDiffScreen(Config config, QWidget* parent = nullptr);
    ~ZoomDiffScreen() override;

    DesktopHeader* header() const { return header_; }
    QColor accent() const { return accent_; }
    std::optional<viz::FractionRange> window() const { return window_; }
    void openPair();

  protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void build();
    void fitTo(int width);
    void popSelf();

    Config config_;
    std::shared_ptr<HistoryAudioPlayer> player_;
    std::unique_ptr<HistoryToWaveformPlayer> userPlayer_;
    std::optional<viz::FractionRange> window_;
    QColor accent_;
    DesktopHeader* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QBoxLayout* headlineLayout_ = nullptr;
    QBoxLayout* fixLayout_ = nullptr;
    QLabel* wordLine_ = nullptr;
    QStringList wordLineTokens_;  // what the large line can break between
    int wordLinePx_ = 0;
    bool built_ = false;
};

}  // namespace tarvello::app
