#pragma once

// A synthesised reference of one word as one waveform lane titled with the word, its phonemes
// spread evenly over the clip (the drilled one marked), playable on a player the host lends or
// one the view makes. While the render runs, or when it failed, a small box stands in the lane's
// place. Drill, minimal-pair and practice-pair cards put it beside the learner's own take.

#include "services/reference_audio/reading_speech_service.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/take_review/waveform_host.hpp"

#include <QWidget>

#include <memory>
#include <optional>

namespace tarvello::app {

class SettingsStore;

struct ReferenceWordWaveConfig {
    QString word;
    std::optional<QString> ipa;
    QString locale = QStringLiteral("en-US");
    std::optional<QString> renderText;  // spoken instead of the word
    std::optional<QString> semanticKey;
    std::optional<QString> focusPhoneme;
    double height = 132;
    std::shared_ptr<NativeSynthesizer> synthesizer;
    std::shared_ptr<HistoryAudioPlayer> host;  // none: the view makes one
    SettingsStore* settings = nullptr;
    CaptureLog* log = nullptr;  // null: the process's log
};

// Phoneme i of n over i/n .. (i+1)/n, `near` where it is the focus; one muted segment of the
// word without phonemes.
std::vector<viz::PhoSeg> referenceWordSegs(const QString& word, const std::optional<QString>& ipa,
                                           const std::optional<QString>& focusPhoneme);

class ReferenceWordWave final : public QWidget {
  public:
    enum class Stage { rendering, ready, unavailable };

    explicit ReferenceWordWave(ReferenceWordWaveConfig config, QWidget* parent = nullptr);
    ~ReferenceWordWave() override;

    // A new word, text, key, locale, synthesizer or settings renders again; the rest only redraws.
    void setConfig(ReferenceWordWaveConfig config);
    Stage stage() const { return stage_; }
    const std::optional<SynthesizeResponse>& response() const { return response_; }
    WaveformReviewWithEnvelope* lane() const { return lane_; }
    QString statusText() const;

  private:
    void resetRender();
    void rebuild();

    ReferenceWordWaveConfig config_;
    std::shared_ptr<HistoryAudioPlayer> host_;
    std::unique_ptr<HistoryToWaveformPlayer> player_;
    Stage stage_ = Stage::rendering;
    std::optional<SynthesizeResponse> response_;
    int generation_ = 0;
    QWidget* content_ = nullptr;
    WaveformReviewWithEnvelope* lane_ = nullptr;
};

}  // namespace tarvello::app
