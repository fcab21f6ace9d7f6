#pragma once

// What a live take shows besides its transcript: the full-width warning strip under the
// header ("engine-failure-banner") and the buttons of a paused take (abandon, redo, resume,
// stop) in a wrapping wide arrangement and a one-row compact one. Both hold no state.

#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace tarvello::app {

class AppLocalizations;
class TvButton;
class TvPopupButton;

// One message in the error container, rounded 8, full width.
class EngineFailureBanner final : public QWidget {
  public:
    explicit EngineFailureBanner(const QString& message, QWidget* parent = nullptr);
    QString message() const { return message_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }
    QSize minimumSizeHint() const override { return {120, heightForWidth(120)}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString message_;
};

// The text the capture screen shows while the engine still warms up long into a take.
QString engineWarmupSlowText(const AppLocalizations& l10n);
// Whether that text is due: the engine still warming after 15 s of recording or pause.
bool engineWarmupSlow(bool warming, qint64 takeElapsedMs);

class PausedCaptureActions final : public QWidget {
  public:
    struct Config {
        QString abandonLabel;
        QString resumeLabel;
        QString stopLabel;
        bool compact = false;
        bool stopping = false;
        std::function<void()> onAbandon;
        std::function<void()> onRedo;
        std::function<void()> onResume;
        std::function<void()> onStop;
    };
    explicit PausedCaptureActions(Config config, QWidget* parent = nullptr);

    // The compact arrangement's "more" button; null in the wide one.
    TvPopupButton* moreButton() const { return more_; }
    // Opens the compact menu when closed and closes it when open; its actions are named
    // "capture-paused-abandon" and "capture-redo-take".
    void toggleMore();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Config config_;
    TvPopupButton* more_ = nullptr;
};

}  // namespace tarvello::app
