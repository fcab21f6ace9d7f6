#pragma once

// A saved take reviewed in place right after it: its score card, the scored transcript and
// its waveforms, docked under the transcript when the review is tall enough.

#include "engine/review/live_review_transcript.hpp"
#include "engine/takes/take_records.hpp"

#include <QWidget>

namespace tarvello::app {

class SettingsStore;
class WaveformDock;

// The take's score as its review shows it: the pronunciation score of its scored words, or the
// stored score when no word is scored or the analysis cannot be read. The one number of a take
// on every screen after it.
std::optional<int> reviewedTakeScore(const Capture& capture, const DetailPayloadReader& read,
                                     SettingsStore* settings);

class CaptureReview final : public QWidget {
  public:
    struct Config {
        Capture capture;
        SettingsStore* settings = nullptr;
        bool fullWordCoach = true;
        // Reads the stored analysis (the take history's reader); absent: an empty transcript.
        DetailPayloadReader readPayload;
        std::function<void(int wordIndex, bool compact)> openWordCoach;
    };
    explicit CaptureReview(Config config, QWidget* parent = nullptr);

    // The take's languages: the capture's codes, else the settings', else "en".
    QString nativeLanguage() const;
    QString targetLanguage() const;
    std::int64_t durationMs() const;
    bool docked() const { return docked_; }
    const DetailTranscript& transcript() const { return transcript_; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void relayout();
    Config config_;
    DetailTranscript transcript_;
    bool docked_ = false;
    bool built_ = false;
    QWidget* content_ = nullptr;
};

}  // namespace tarvello::app
