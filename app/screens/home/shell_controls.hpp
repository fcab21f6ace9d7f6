#pragma once

// Small pieces the shell's chrome shares: the callbacks a frame hands its navigation,
// a round glyph button, and a row that is one big click target.

#include "screens/home/nav_items.hpp"
#include "screens/home/shell_icons.hpp"

#include <QAbstractButton>
#include <QColor>

#include <optional>

#include <functional>
#include <variant>

namespace tarvello::app {

struct ShellCallbacks {
    std::function<void(NavItem)> selectNav;
    std::function<void()> openAudioSettings, openEngineSettings, openLanguageSettings;
    std::function<void()> languagePairChanged;
};

// A round touch target with one glyph (a destination's icon or a chrome glyph).
class ShellIconButton final : public QAbstractButton {
    Q_OBJECT
  public:
    struct Config {
        std::variant<NavIcon, ShellGlyph> glyph;
        int size = 40;
        int iconSize = 20;
        QString tooltip;
        // The tooltip and name read from the catalogue where the button is shown, and again after
        // each change of interface language; over `tooltip` when given.
        std::function<QString(const AppLocalizations&)> tooltipText;
        QString key;
        std::function<void()> onTap;
        // Colour of the glyph; the muted on-surface colour when none.
        std::optional<QRgb> color;
    };
    explicit ShellIconButton(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QSize sizeHint() const override { return {config_.size, config_.size}; }

  protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void rename();

    Config config_;
    bool hovered_ = false;
};

// Takes a widget out of its parent now and deletes it later: the shell rebuilds its
// chrome from inside the click handlers of the widgets it replaces.
void retireWidget(QWidget* widget);

void paintGlyph(QPainter& p, const std::variant<NavIcon, ShellGlyph>& glyph, const QRectF& box,
                const QColor& c);

// The catalogue of the nearest localisation scope.
const AppLocalizations& shellTexts(const QWidget* widget);

}  // namespace tarvello::app
