#pragma once

// The practice header's microphone: the input in use as a small label with a microphone
// (or headphones) glyph, in the error colour when the microphone failed; a tap opens the
// microphone picker.

#include "services/audio/mic_input_status.hpp"
#include "widgets/context/mic_picker.hpp"

#include <QAbstractButton>

#include <optional>

namespace tarvello::app {

class AppLocalizations;
class SettingsStore;

struct PracticeMicIndicatorView {
    QString label;
    bool failed = false;      // drawn in the theme's error colour
    bool headphones = false;  // AirPods, Bluetooth or Beats in the label
    bool operator==(const PracticeMicIndicatorView&) const = default;
};

// The opened device; else the status's device; else the chosen microphone when not blank;
// else the system default's label.
PracticeMicIndicatorView practiceMicIndicatorView(const MicInputStatusSnapshot& status,
                                                  const std::optional<QString>& chosenName,
                                                  const QString& systemDefaultLabel);

class PracticeMicIndicator final : public QAbstractButton {
  public:
    static constexpr int kMaxLabelWidth = 160;
    PracticeMicIndicator(SettingsStore& settings, MicDevicesEnv devices = {}, QWidget* parent = nullptr);

    const PracticeMicIndicatorView& view() const { return view_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

  private:
    void refresh();
    QFont labelFont() const;

    SettingsStore* settings_;
    MicDevicesEnv devices_;
    PracticeMicIndicatorView view_;
    Subscription statusSub_, nameSub_;
};

}  // namespace tarvello::app
