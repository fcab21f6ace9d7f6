#pragma once

// The drilled sound beside the sound a fixed table pairs it with: the right word and the word
// heard instead, each playable whole or sound by sound, or both in turn. "Train the pair" goes
// back to the screen below.

#include "screens/sound_drill/drill_screen.hpp"

#include <QWidget>

namespace tarvello::app {

class AppLocalizations;
class DesktopHeader;
class HistoryAudioPlayer;

struct DrillMinimalPair {
    QString word, wordIpa, contrastWord, contrastIpa, contrastSound;
    bool operator==(const DrillMinimalPair&) const = default;
};
// The pair of a phoneme by exact match; "target" vs. "contrast" with "?" for any other.
DrillMinimalPair drillMinimalPairFor(const QString& phoneme);
// “word” vs. “contrast word”, with curly quotes.
QString drillMinimalPairTitle(const AppLocalizations& t, const DrillMinimalPair& pair);

class MinimalPairScreen final : public QWidget {
  public:
    struct Config {
        DrillRunResult result;
        std::shared_ptr<NativeSynthesizer> synthesizer;
        std::function<void(QWidget* from)> pop;
    };
    explicit MinimalPairScreen(Config config, QWidget* parent = nullptr);
    ~MinimalPairScreen() override;

    const DrillMinimalPair& pair() const { return pair_; }
    DesktopHeader* header() const { return header_; }
    QString semanticKey() const;
    std::optional<QString> playingKey() const { return playingKey_; }
    void playReference(const QString& key);

  protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void build();
    void popSelf();

    Config config_;
    DrillMinimalPair pair_;
    std::unique_ptr<DrillTts> reader_;
    std::shared_ptr<HistoryAudioPlayer> leftPlayer_, rightPlayer_;
    std::optional<QString> playingKey_;
    DesktopHeader* header_ = nullptr;
    QWidget* body_ = nullptr;
    class QBoxLayout* cards_ = nullptr;  // side by side from 720 wide, stacked below
    bool shown_ = false;
};

}  // namespace tarvello::app
