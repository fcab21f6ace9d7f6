#pragma once

// The hear-it controls of every practice screen: the pill-shaped button with its label,
// icon and playing state; a variant that shows the playing state while its asynchronous
// callback runs and ignores taps meanwhile; an icon-only variant; and the pulsing halo
// that marks a control that is speaking. None owns a player: the caller's callback starts
// the playback.

#include "util/core/notifier.hpp"
#include "widgets/lobed_halo.hpp"
#include "widgets/tv_icons.hpp"

#include <QAbstractButton>
#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace tarvello::app {

enum class HearItEmphasis { primary, modifier };

// The lobed halo in the accent green, pulsing every 1600 ms, shown and hidden at once.
struct SpeakingHalo {
    static LobedHalo::Config config(bool active, std::optional<double> borderRadius = std::nullopt,
                                    double outset = 16);
    // A halo that owns `child`.
    static LobedHalo* wrap(QWidget* child, bool active, std::optional<double> borderRadius = std::nullopt,
                           QWidget* parent = nullptr);
};

struct HearItColors {
    QRgb fill, ink, outline;
    bool operator==(const HearItColors&) const = default;
};

// The pill: 48 high, a 22 × 22 glyph box (a spinner while loading) and a bold label, in
// a speaking halo while playing. Place `withHalo(button)` where the glow should show.
class HearItButton : public QAbstractButton {
  public:
    struct Config {
        QString label;
        std::function<void()> onPressed;  // none: disabled
        bool playing = false;
        Notifier<bool>* playingListenable = nullptr;  // replaces `playing` when given
        bool loading = false;                         // a spinner in place of the icon; disabled
        HearItEmphasis emphasis = HearItEmphasis::modifier;
        TvIcon icon = TvIcon::volume;
        QWidget* speakerAvatar = nullptr;  // shown first; the button takes it
        QString key;
    };
    explicit HearItButton(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    bool isPlaying() const;
    bool isTappable() const { return config_.onPressed && !config_.loading; }
    double contentOpacity() const { return isTappable() || isPlaying() ? 1.0 : 0.55; }
    // What a screen reader says: the label, or its ", playing" form while playing.
    QString labelText() const;
    HearItColors colors() const;
    QWidget* spinner() const;
    // The halo around this button, once wrapped.
    LobedHalo* halo() const { return halo_; }
    // Wraps the button in its halo (radius 24) and returns the halo, which the caller places.
    static LobedHalo* withHalo(HearItButton* button, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {48, 48}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* e) override;
    void nextCheckState() override {}

  private:
    void refresh();
    QRect glyphBox() const;
    HearItColors shownColors() const;
    Config config_;
    QWidget* spinner_;
    QVariantAnimation* fade_;
    QPointer<QWidget> avatar_;
    QPointer<LobedHalo> halo_;
    // The fade runs from what was last painted towards the current colours, which are read
    // from the theme at paint time, so a theme change repaints the button in the new theme.
    HearItColors from_{}, lastTarget_{}, lastPainted_{};
    bool painted_ = false;
    Subscription playingSub_;
};

// Runs an asynchronous callback once at a time and keeps the control running when it
// fails: the failure is logged and the busy state cleared. Shared by the callback
// hear-it button and the icon button.
class HearItRun {
  public:
    using Callback = std::function<QFuture<void>()>;
    HearItRun(QObject* owner, std::function<void(bool busy)> onBusy)
        : owner_(owner), onBusy_(std::move(onBusy)) {}
    // Nothing without a callback or while one still runs.
    void run(const Callback& callback, const QString& what);
    bool busy() const { return busy_; }

  private:
    void settle(std::exception_ptr failure, const QString& what);
    QObject* owner_;
    std::function<void(bool)> onBusy_;
    bool busy_ = false;
};

// A hear-it button that shows the playing state for as long as its callback runs.
class CallbackHearItButton final : public HearItButton {
  public:
    struct Config {
        QString label;
        HearItRun::Callback onPressed;  // none: disabled
        HearItEmphasis emphasis = HearItEmphasis::modifier;
        TvIcon icon = TvIcon::volume;
        QString key;
    };
    explicit CallbackHearItButton(Config config, QWidget* parent = nullptr);
    bool busy() const { return run_.busy(); }

  private:
    HearItButton::Config buttonConfig();
    Config callback_;
    HearItRun run_;
};

class HearItIconButton final : public QAbstractButton {
  public:
    struct Config {
        QString label;  // tooltip and accessible name
        HearItRun::Callback onPressed;
        bool playing = false;
        TvIcon icon = TvIcon::volume;
        QString key;
    };
    explicit HearItIconButton(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    bool busy() const { return run_.busy(); }
    bool shownPlaying() const { return config_.playing || run_.busy(); }
    HearItColors colors() const;
    QSize sizeHint() const override { return {48, 48}; }
    QSize minimumSizeHint() const override { return {48, 48}; }
    // The halo around this button, once it has a parent to live in.
    LobedHalo* halo() const { return halo_; }
    // Wraps the button in its halo and returns the halo (what the caller places).
    static LobedHalo* withHalo(HearItIconButton* button, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

  private:
    void refresh();
    Config config_;
    HearItRun run_;
    QPointer<LobedHalo> halo_;
};

}  // namespace tarvello::app
