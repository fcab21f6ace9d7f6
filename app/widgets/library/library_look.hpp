#pragma once

// The lighter look that the library screens share (warm paper, white cards with hairline
// borders, near-black ink): the two palettes, the frame of a full library screen and the
// bordered panel. Drills, charts and the sounds screens read the palette too.

#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QToolButton;

namespace tarvello::app {

class AppLocalizations;
class FlowLayout;

struct LibraryPalette {
    QColor background, surface, surfaceAlt, line, ink, inkSoft, inkMuted, sunken, track, inset;

    // Only the dark palette writes with paper-coloured ink.
    bool isDark() const { return ink.rgba() == 0xFFFBFAF6; }

    static const LibraryPalette& light();
    static const LibraryPalette& dark();
    // The palette of the theme `widget` is drawn with now; read at paint or build time, never kept.
    static const LibraryPalette& of(const QWidget* widget);
};

// A colour as a style-sheet value, alpha kept ("rgba(r,g,b,a)").
QString libraryCss(const QColor& color);

// The label of a sound family of the sound catalogue; a key outside the table comes back unchanged.
QString localizedDisplayFamily(const AppLocalizations& texts, const QString& familyKey);

// The frame's header decisions for the column's available width and the window's width.
struct LibraryChromeMetrics {
    bool wide = true;
    int sidePadding = 40;
    int topPadding = 24;
    int bottomPadding = 16;
    int titleSize = 32;
    bool operator==(const LibraryChromeMetrics&) const = default;

    static constexpr int kMaxColumnWidth = 1200;
    static LibraryChromeMetrics forWidths(double availableWidth, double windowWidth);
};

// A full library screen: the paper background, a centred column at most 1200 wide, the header
// (eyebrow, title of at most two lines, optional back button, actions) and the body below.
class LibraryChrome final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        QString eyebrow;
        QString title;
        QList<QWidget*> actions;       // owned by the frame
        std::function<void()> onBack;  // empty: no back button
    };
    LibraryChrome(Config config, QWidget* body, QWidget* parent = nullptr);

    const LibraryChromeMetrics& metrics() const { return metrics_; }
    QWidget* body() const { return body_; }
    QLabel* titleLabel() const { return title_; }
    QToolButton* backButton() const { return back_; }
    QWidget* actionArea() const { return actionBox_; }
    void setTitle(const QString& title);
    // The width the column has (the frame's width, capped at 1200).
    int columnWidth() const;

  protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void relayout();
    void restyle();
    QString elidedTitle() const;

    Config config_;
    QWidget* column_;
    QWidget* header_;
    QLabel* eyebrow_;
    QLabel* title_;
    QToolButton* back_ = nullptr;
    QWidget* actionBox_ = nullptr;
    FlowLayout* actionFlow_ = nullptr;
    QBoxLayout* headerRow_;
    QBoxLayout* headerColumn_;
    QWidget* body_;
    LibraryChromeMetrics metrics_;
};

// A bordered surface with a header row and a body, stretched to the full width.
class LibraryPanel : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        std::function<QWidget*(QWidget* panel)> header;
        QMargins padding{20, 20, 20, 20};
        double borderRadius = 16;
        double gap = 16;
    };
    LibraryPanel(Config config, QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
    QWidget* child_;
};

}  // namespace tarvello::app
