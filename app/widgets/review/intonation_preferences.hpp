#pragma once

// The learner's intonation, tone and sentence-melody switches as the take view menu shows
// them, bound to the settings store: the notation cards (or, for Mandarin, the tone overlay
// switch and its mode), the sentence melody and sentence-ending arrows switches and the
// pitch-on-waveform switch. Every change goes straight to the store; the store's notifiers
// rebuild the control.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "data/display_modes/display_modes.hpp"
#include "tone/pinyin_annotation.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class SettingsStore;

// A two-state switch: a rounded track with a sliding thumb, primary when on.
class PreferenceSwitch final : public QAbstractButton {
  public:
    explicit PreferenceSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 24); }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// One switch row. Compact: the label (16, semibold, one line) and, 12 further, the switch.
// Full: the title above its subtitle, then the switch. The switch carries the key.
class PreferenceToggleRow final : public QWidget {
  public:
    struct Config {
        QString key;
        QString title;
        QString subtitle;  // the full form only
        bool value = false;
        std::function<void(bool)> onChanged;
        bool compact = false;
    };
    explicit PreferenceToggleRow(Config config, QWidget* parent = nullptr);
    PreferenceSwitch* toggle() const { return switch_; }

  private:
    PreferenceSwitch* switch_ = nullptr;
};

// "review-view-tone-mode": compare, observed or target, shown from and written to the store.
QWidget* makeToneModeControl(ToneOverlayMode mode, std::function<void(ToneOverlayMode)> onChanged,
                             QWidget* parent = nullptr);

class IntonationDisplayPreferenceControl final : public QWidget {
  public:
    // Without a store the control is empty and takes no space.
    IntonationDisplayPreferenceControl(SettingsStore* store, bool compact, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    void scheduleRebuild();
    void rebuild();

    SettingsStore* store_;
    bool compact_;
    QWidget* body_ = nullptr;
    bool rebuildPending_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tarvello::app
