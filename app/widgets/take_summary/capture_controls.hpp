#pragma once
// The small controls of the capture screen and the live take: the microphone pill with its device
// watch, the bottom transport buttons, the text-size stepper and one labelled sub-score bar.

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "services/audio/audio_input_devices.hpp"
#include "services/audio/mic_input_status.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class SettingsStore;
class SegmentedFrame;

// A text scale as the stepper shows it: clamped to 0.6..1.8, one decimal, 1.0 when not finite.
double steppedTextScale(double scale);

// Minus, optional percentage and plus inside the segmented frame ("<prefix>-decrease",
// "<prefix>-scale", "<prefix>-increase"); proposes the scale ∓ 0.1 to its holder.
class ReadingTextSizeControl final : public QWidget {
  public:
    struct Config {
        double scale = 1.0;
        std::function<void(double)> onChanged;
        bool showPercent = true;
        std::optional<QString> caption;
        QString keyPrefix = QStringLiteral("reading-text");
    };
    explicit ReadingTextSizeControl(Config config, QWidget* parent = nullptr);

  private:
    Config config_;
};

// One score bar of the capture rail: label, value in its verdict colour and a 6-high track.
class SubScoreBar final : public QWidget {
  public:
    struct Config {
        QString label;
        std::optional<int> score;
        QString unit = QStringLiteral("%");
        QString tooltip;
    };
    explicit SubScoreBar(Config config, QWidget* parent = nullptr);
    // The filled share of the track: clamp(score, 0, 100) / 100, 0 without a score.
    double fillFraction() const;
    QRgb kindColour() const;
    QSize sizeHint() const override { return {240, 36}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

// The row of big buttons at the bottom of a live take: auto-stop, pause/resume and stop.
class CaptureBottomActions final : public QWidget {
  public:
    struct Config {
        bool compactSpacing = false;
        bool paused = false;
        bool busy = false;
        QString pauseLabel;
        QString stopLabel;
        bool showAutoStop = true;
        bool showPause = true;
        bool autoStopEnabled = false;
        std::function<void(bool)> onAutoStopChanged;
        std::function<void()> onPauseToggle;
        std::function<void()> onStop;
    };
    explicit CaptureBottomActions(Config config, QWidget* parent = nullptr);

  private:
    Config config_;
};

// What the pill needs from its surroundings: the device listing (none when it failed), the
// stored choice, the notice bar and the microphone sheet.
struct MicPillServices {
    std::function<QFuture<std::optional<QList<AudioInputDevice>>>()> loadDevices;
    std::function<std::optional<QString>()> storedId;
    std::function<std::optional<QString>()> storedName;
    std::function<QFuture<void>(const std::optional<QString>&, const std::optional<QString>&)> setMicDevice;
    // Shows a route notice (6 s, persistent) with a "Change" action and returns its closer;
    // `onClosed` is called when the notice goes by itself. Absent: nothing is shown.
    std::function<std::function<void()>(const QString& message, const QString& action,
                                        std::function<void()> onAction, std::function<void()> onClosed)>
        showNotice;
    std::function<void()> openSheet;
};

// The device watch of the pill: the first check only learns the devices; each later check
// announces a vanished chosen microphone (and falls back to the system default) or the last new
// device. A listing that failed or came back empty judges nothing: the choice and the known
// devices stand.
class MicRouteWatcher final : public QObject {
  public:
    // `textContext` is the widget whose localisation scope words the notices.
    explicit MicRouteWatcher(MicPillServices services, QWidget* textContext = nullptr);
    QFuture<void> check(bool announce);
    bool busy() const { return busy_; }
    const std::optional<QSet<QString>>& knownDeviceIds() const { return known_; }
    // The message of the last announcement (empty before any).
    const QString& lastAnnouncement() const { return lastAnnouncement_; }
    void closeNotice();

  private:
    void announce(const QString& message);
    MicPillServices services_;
    std::optional<QSet<QString>> known_;
    bool busy_ = false;
    QString lastAnnouncement_;
    std::function<void()> closeNotice_;
    int noticeGeneration_ = 0;  // which notice the closer belongs to
    QPointer<QWidget> textContext_;
};

// The microphone pill ("capture-mic-pill"): status dot, device label and unfold mark; a tap
// opens the microphone sheet. Checks the devices at start (silently), every poll interval and
// when the application comes back to the foreground.
class CaptureMicPill final : public QWidget {
  public:
    CaptureMicPill(MicPillServices services, SettingsStore* settings, int pollIntervalMs = 5000,
                   QWidget* parent = nullptr);
    ~CaptureMicPill() override;
    MicRouteWatcher& watcher() { return *watcher_; }
    QString labelText() const { return label_; }
    QRgb dotColour() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    void refresh();
    MicPillServices services_;
    SettingsStore* settings_;
    MicRouteWatcher* watcher_;
    QTimer poll_;
    QString label_;
    std::vector<Subscription> subscriptions_;
};

// The pill's label and dot for a status and the stored name.
QString micPillLabel(const MicInputStatusSnapshot& status, const std::optional<QString>& storedName,
                     const QString& systemDefault);
QRgb micPillDotColour(MicInputStatus status);

}  // namespace tarvello::app
