#pragma once

// The cosmetic frames of a language card: each frame's look, the decoration every language
// card paints itself with (its equipped frame or the plain border), and the shop's preview
// card of one frame.

#include "tv_design_tokens/tv_theme.hpp"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QPainter;

namespace tarvello::app {

struct LanguageCardFrameStyle {
    QColor border;
    QColor glow;  // the card's shadow
    QColor tint;  // where the card's gradient starts
    double borderWidth = 2;
    bool operator==(const LanguageCardFrameStyle&) const = default;
};

// The style of a catalogue frame id (exact, case-sensitive); none for any other id.
std::optional<LanguageCardFrameStyle> languageCardFrameStyle(const std::optional<std::string>& frameId);

struct LanguageCardDecoration {
    QColor fill;
    double radius = 8;
    std::optional<QColor> gradientStart;  // top-left to bottom-right, ending at `fill`
    QColor border;
    double borderWidth = 1;
    std::optional<QColor> shadow;  // blur 6, spread 0.25, no offset
    bool operator==(const LanguageCardDecoration&) const = default;
};

// `selected` only colours the plain border: a frame's border is the frame's.
LanguageCardDecoration languageCardDecoration(bool selected, const tokens::TvColorScheme& scheme,
                                              const QColor& base, const std::optional<std::string>& frameId);

// Paints the decoration inside `box` (the shadow spreads just outside it).
void paintLanguageCardDecoration(QPainter& painter, const QRectF& box,
                                 const LanguageCardDecoration& decoration);

// How a card of the shop's language looks in one frame: 112 high, at most 220 wide.
class LanguageCardFramePreview final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        std::string frameId;
        QString languageCode;
        QString displayName;
        QString shortLabel;
        bool equipped = false;
    };
    explicit LanguageCardFramePreview(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    LanguageCardDecoration decoration() const;
    // The check icon of an equipped preview, or nullptr.
    QWidget* equippedMark() const { return mark_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
    QWidget* mark_ = nullptr;
};

}  // namespace tarvello::app
