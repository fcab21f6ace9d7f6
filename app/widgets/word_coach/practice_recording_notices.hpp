#pragma once

// What a practice take's recording quality tells the learner: a pale amber pill for a take that
// was too loud or too quiet, and for a silent take a notice that names the microphone it was
// recorded from and opens the microphone picker.

#include <QWidget>

#include "engine/scoring/recording_quality.hpp"
#include "util/core/subscription.hpp"
#include "widgets/context/mic_picker.hpp"

class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;
class TvText;

// "ok", "clipped", "tooQuiet", "silent", "unreadable".
QString recordingQualityName(RecordingQuality quality);

// Nothing (and no space) for `ok`.
class RecordingIssueChip final : public QWidget {
  public:
    explicit RecordingIssueChip(RecordingQuality quality, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    RecordingQuality quality_;
    QString text_;
};

class NoSoundNotice final : public QWidget {
  public:
    struct Config {
        SettingsStore* settings = nullptr;  // none: the picker button is disabled
        MicDevicesEnv devices;
    };
    explicit NoSoundNotice(Config config, QWidget* parent = nullptr);
    // The device line, or null when the status names no microphone.
    TvText* deviceLine() const { return device_; }
    QWidget* pickerButton() const { return button_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void rebuildDevice();
    Config config_;
    TvText* device_ = nullptr;
    QWidget* button_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    Subscription status_;
};

}  // namespace tarvello::app
