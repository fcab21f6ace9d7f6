#pragma once

// The sidebar's "INPUT" row: the microphone the system records through, whether it works
// (format, route warning, disconnection, missing permission or failure), the live input
// quality as four bars, and a menu of input devices to switch to.

#include "l10n/app_localizations.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "services/audio/mic_input_status.hpp"
#include "widgets/context/mic_picker.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace tarvello::app {

class SettingsStore;
class SidebarStatusRow;

struct MicChipView {
    QRgb accent = 0;
    QString name;
    QString detail;
    bool warning = false;
    std::optional<QRgb> warningColor;
    std::optional<QRgb> border;
    bool operator==(const MicChipView&) const = default;
};

MicChipView resolveMicChipView(const AppLocalizations& texts, const MicInputStatusSnapshot& status,
                               const std::optional<QString>& storedLabel);
// "good · -23 dBFS · 19 dB SNR"; empty for an unknown quality. Fixed English.
QString micQualityLabel(const LiveMicQualitySnapshot& quality);
// The chip's detail line: the view's detail and, with a known quality, its label; empty
// when there is nothing beyond the plain stream format to say.
QString micChipDetailLine(const AppLocalizations& texts, const MicChipView& view,
                          const LiveMicQualitySnapshot& quality);

struct LitQualityBars {
    int count = 0;
    QRgb color = 0;  // 0: the scheme's outline colour
};
LitQualityBars litQualityBars(LiveMicQuality quality);

// Four bottom-aligned bars, 6 to 15 tall, the first `count` lit.
class InputQualityBars final : public QWidget {
    Q_OBJECT
  public:
    explicit InputQualityBars(QWidget* parent = nullptr);
    void setQuality(LiveMicQuality quality);
    LitQualityBars lit() const { return litQualityBars(quality_); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    LiveMicQuality quality_ = LiveMicQuality::unknown;
};

class InputMicChip final : public QWidget {
    Q_OBJECT
  public:
    InputMicChip(SettingsStore& store, MicDevicesEnv env, std::function<void()> onOpenAudioSettings,
                 QWidget* parent = nullptr);

    SidebarStatusRow* row() const { return row_; }
    const MicChipView& view() const { return view_; }
    QString detailLine() const { return detailLine_; }
    bool menuOpen() const { return menuOpen_; }
    QWidget* warningMark() const { return warning_; }
    InputQualityBars* qualityBars() const { return bars_; }
    // The menu while it shows (tests pick from it).
    QMenu* menu() const { return menu_; }

    void setOpenAudioSettings(std::function<void()> open) { onOpenAudioSettings_ = std::move(open); }
    // What a click does: loads the devices, then shows the menu and acts on the choice.
    void openMenu();

    static constexpr const char* kSystemDefaultValue = "__mic-chip-system-default__";
    static constexpr const char* kOpenSettingsValue = "__mic-chip-open-settings__";

  protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void refresh();
    void placeTrailing();
    void showMenu(const QList<AudioInputDevice>& devices);
    void act(const QString& value, const QList<AudioInputDevice>& devices);

    SettingsStore* store_;
    MicDevicesEnv env_;
    std::function<void()> onOpenAudioSettings_;
    SidebarStatusRow* row_;
    QWidget* trailing_;
    InputQualityBars* bars_;
    QWidget* warning_;
    MicChipView view_;
    QString detailLine_;
    bool menuOpen_ = false;
    bool textsPending_ = false;  // built before it was inside the window: its texts wait
    QMenu* menu_ = nullptr;
    Subscription statusSub_, labelSub_, qualitySub_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
