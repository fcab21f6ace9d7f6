#pragma once

// What the context pickers share: the modal bottom sheet over the window, its list rows
// and divider, and the tint of a selected language row or card.

#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/context/context_glyphs.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tarvello::app {

// The accent green at 0.16 (dark) or 0.12 (light) over the high surface container.
QRgb selectedLanguageSurface(const tokens::TvColorScheme& scheme);

// Where a sheet sits in its window and how it looks there.
struct ContextSheetPlacement {
    int maxWidth = 640;
    int centredFrom = -1;  // window widths from this one centre the sheet; -1: always at the bottom
    double heightShare = 0.9;
    int maxHeight = 1 << 20;
    double radius = 20;
    bool surfaceFill = false;  // the surface colour; otherwise the low surface container
    bool handle = true;        // the drag handle at the top
    int verticalPadding = 16;
};
// The panel's rectangle in a window of `window` size for content of `contentHeight`.
QRect contextSheetGeometry(QSize window, int contentHeight, const ContextSheetPlacement& placement);

// A modal sheet at the bottom of the window of `opener` with a scrim above it. It closes on a
// tap on the scrim, on Escape and when `opener` goes (with no choice), or through `finish`
// (with one); `onClosed` hears either once, and the sheet then deletes itself.
class ContextSheet final : public QWidget {
    Q_OBJECT
  public:
    ContextSheet(QWidget* opener, const QString& key, ContextSheetPlacement placement = {});
    ~ContextSheet() override;
    QVBoxLayout* column() const { return column_; }
    QWidget* panel() const { return panel_; }
    void finish(std::optional<QString> choice);
    std::function<void(const std::optional<QString>&)> onClosed;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    ContextSheetPlacement placement_;
    QWidget* panel_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_;
    bool finished_ = false;
};

// A list row of a sheet: a leading glyph, the title on up to `titleLines` lines, an optional
// muted subtitle, tinted when selected.
class ContextSheetRow final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        ContextGlyph glyph = ContextGlyph::mic;
        QRgb glyphColor = 0;  // 0: the muted on-surface colour
        QString title;
        QString subtitle;
        int titleLines = 2;
        bool selected = false;
        bool muted = false;  // a disabled, informational row
        QString key;
        std::function<void()> onTap;
    };
    explicit ContextSheetRow(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QWidget* body() const { return body_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    Config config_;
    QWidget* body_;
};

// A horizontal rule of the given height with the line in its middle.
class ContextDivider final : public QWidget {
  public:
    explicit ContextDivider(int height = 16, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

// The sheet's bold 18-point title with its margins.
QWidget* sheetTitle(const QString& text);

}  // namespace tarvello::app
