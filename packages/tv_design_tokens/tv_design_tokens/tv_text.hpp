#pragma once

// A painted line or paragraph of text in one style of the type scale. Its colour is
// a role of the current theme, read at paint time, so the text follows the animated
// theme switch without being rebuilt.

#include "tv_design_tokens/theme_scope.hpp"

#include <QLocale>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>

// The design kit keeps the App's namespace, where the App's headers declare and call these names.
namespace tarvello::app {

using ColorRole = std::function<QRgb(const tokens::TvTheme&)>;

// Shorthands for the roles the controls use most.
ColorRole onSurface();
ColorRole onSurfaceVariant();
ColorRole fixedColor(QRgb argb);

// The language `widget`'s texts are written in: the nearest locale set on it or a widget it sits in
// (the interface language on the window's root, a practised language on a prompt), windows
// included; the process's where none is.
QLocale textLocaleOf(const QWidget* widget);

class TvText final : public QWidget {
  public:
    // Widgets belong to the UI thread; showing one elsewhere is caught (ui_thread.hpp).
    void setVisible(bool visible) override;
    struct Config {
        QString text;
        tokens::TvTextStyle style;
        ColorRole color;  // on-surface when empty
        double opacity = 1.0;
        bool wrap = false;
        int maxLines = 0;  // 0: any number (wrapped text only)
        bool elide = false;
        bool upperCase = false;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        // Equal in everything but the colour role (which is repainted anyway).
        bool operator==(const Config& o) const {
            return text == o.text && style == o.style && opacity == o.opacity && wrap == o.wrap &&
                   maxLines == o.maxLines && elide == o.elide && upperCase == o.upperCase &&
                   alignment == o.alignment;
        }
    };

    explicit TvText(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    void setText(const QString& text);
    const Config& config() const { return config_; }
    QString shownText() const;
    QColor currentColor() const;
    // `text` cut to `width` with an ellipsis where the language of `localeName` may break a line
    // (ICU's line breaking): after its last whole word that fits ("Today's…", not "Today's trai…"),
    // between CJK characters, never inside a number ("あと…", not "あと1…"); inside a word only
    // where no word fits whole.
    static QString elidedAtWord(const QFontMetrics& metrics, const QString& text, int width,
                                const QString& localeName = {});
    // The last place at or before `at` where `text` may break a line in `localeName`'s rules.
    static qsizetype lineBreakAtOrBefore(const QString& text, qsizetype at, const QString& localeName);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return config_.wrap; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    // Capitals follow the language the text sits in: a new parent or language measures again.
    void changeEvent(QEvent* event) override;

  private:
    int lineHeight() const;
    int measuredHeightForWidth(int width) const;
    Config config_;
    QFont font_;
    // Each text is laid out once per width: layouts ask the same hints many times as a page
    // settles. Cleared when what decides the size changes.
    struct Measures {
        std::optional<QSize> hint;
        int lineHeight = -1;
        std::array<std::pair<int, int>, 4> heights{};  // width → height, the last four widths asked
        int next = 0;
        int filled = 0;
    };
    mutable Measures measured_;
};

}  // namespace tarvello::app
