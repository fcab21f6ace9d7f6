#pragma once

// The parts every modal dialog of the App is composed of: the card (TvDialog) with
// its host window, the header with an icon badge, the action row, the dialog
// buttons and the labelled dropdown. Texts arrive localised from the caller.

#include "util/core/clock.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QFuture>
#include <QMargins>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;
class QMenu;

namespace tarvello::app {

class AppLocalizations;

// Where a dialog card may go on a screen: its outer side margin, widest width and
// height limit (none: unbounded).
struct DialogLimits {
    int sideMargin = 32;
    int verticalMargin = 32;
    int maxWidth = 0;
    std::optional<int> maxHeight;
};
// `verticalInsets`: the keyboard and safe-area insets above and below (none on a
// desktop, kept for the rule's sake).
DialogLimits dialogLimits(QSize screen, int width, std::optional<int> maxHeight, int verticalInsets = 0);

class TvDialog final : public QWidget {
  public:
    // Widgets belong to the UI thread; showing one elsewhere is caught (widgets/ui_thread.hpp).
    void setVisible(bool visible) override;
    struct Config {
        int width = 480;  // the widest the card may be
        std::optional<int> maxHeight;
        double radius = 28;
        QMargins padding{28, 28, 28, 28};
        bool scrollable = false;
        // What a screen reader announces for a card whose title is not a header of its own
        // (a title line in its content); none: the header's title, else the word for a dialog.
        std::function<QString(const AppLocalizations&)> readerName;
    };
    static constexpr QRgb kLightCard = 0xFFE8E4D8;

    explicit TvDialog(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    // The card's content (owned by the card).
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    QRgb cardColor() const;
    // The height the card asks for at `width`, before the screen's limit.
    int preferredHeight(int width) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void syncFieldFill();
    void nameForReaders();
    Config config_;
    QVBoxLayout* layout_;
    QScrollArea* scroll_ = nullptr;
    QWidget* child_ = nullptr;
};

// The toolkit dialog around a card: a window over the whole parent window that
// dims it with the barrier colour, draws the card's shadows and keeps the card
// inside the dialog limits. A tap outside the card closes it when dismissible.
class TvDialogHost final : public QDialog {
  public:
    TvDialogHost(QWidget* parentWindow, TvDialog* card, bool barrierDismissible = true);
    TvDialog* card() const { return card_; }
    // Places the card for the host's current size.
    void layoutCard();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    TvDialog* card_;
    bool dismissible_;
};

struct TvDialogTone {
    QRgb background;
    QRgb foreground;
    static const TvDialogTone accent;
    static const TvDialogTone warning;
    static const TvDialogTone danger;
    bool operator==(const TvDialogTone&) const = default;
};

class TvDialogHeader final : public QWidget {
  public:
    struct Config {
        QString title;
        std::optional<QString> subtitle;
        std::optional<TvIcon> icon;
        TvDialogTone tone = TvDialogTone::accent;
        std::function<void()> onClose;  // empty: no close button
        double titleSize = 28;
    };
    explicit TvDialogHeader(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    TvText* title() const { return title_; }
    QWidget* badge() const { return badge_; }
    QAbstractButton* closeButton() const { return close_; }
    // Space left below the header: 18, or 22 with a subtitle.
    int bottomGap() const;

  private:
    Config config_;
    TvText* title_ = nullptr;
    QWidget* badge_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

// The dialog's buttons in a row at the end, or one under another across the width when the row
// would not hold them whole (a long label in another language): a label is never cut.
class TvDialogActions final : public QWidget {
  public:
    explicit TvDialogActions(const std::vector<QWidget*>& children, QWidget* parent = nullptr);
    bool stacked() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    bool fitsInRow(int width) const;
    int rowWidth() const;
    // The buttons' box, filling this one: with no layout of its own, this widget's height for a
    // width is its own answer, row or stack.
    QWidget* body_;
    class QBoxLayout* row_;
    std::vector<QWidget*> children_;
    std::vector<QSizePolicy::Policy> rowPolicies_;
};

enum class TvDialogButtonKind { text, primary, accent, danger, soft };
const char* toString(TvDialogButtonKind kind);

class TvDialogButton final : public QAbstractButton {
  public:
    struct Config {
        QString label;
        std::function<void()> onPressed;  // empty: disabled
        TvDialogButtonKind kind = TvDialogButtonKind::primary;
        std::optional<TvIcon> icon;
        bool expand = false;
        bool busy = false;  // disabled and showing progress
        QString key;
        Clock* clock = nullptr;  // drives the progress spinner; the system clock when null
    };
    explicit TvDialogButton(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

    QRgb fillColor() const;     // 0 for the text kind
    QRgb contentColor() const;  // before the disabled fade
    bool interactive() const { return isEnabled(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    bool pill() const { return config_.kind != TvDialogButtonKind::text; }
    void syncSpinner();
    Config config_;
    Subscription spin_;
};

struct TvDropdownItem {
    QString text;
    QVariant value;
};

class TvDialogDropdown final : public QWidget {
  public:
    struct Config {
        QVariant value;
        std::vector<TvDropdownItem> items;
        std::function<void(const QVariant&)> onChanged;
        QString label;
        std::optional<int> width;
        QString key;
    };
    explicit TvDialogDropdown(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    QMenu* menu() const { return menu_; }
    bool openMenu();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    QString selectedText() const;
    Config config_;
    QMenu* menu_ = nullptr;
};

// A question with two answers on a card of its own over the window of `over`: the stay
// button answers false, the confirm button true; Escape, a tap beside the card or the window
// going away count as false.
struct TvConfirmDialog {
    QString title;
    std::optional<QString> body;
    QString stayLabel;
    QString confirmLabel;
    TvDialogButtonKind confirmKind = TvDialogButtonKind::danger;
    TvDialogTone tone = TvDialogTone::danger;
    int width = 420;
    QString key;  // the host's name; its buttons are key + "-stay" and key + "-confirm"
};
QFuture<bool> confirmWithTvDialog(QWidget* over, const TvConfirmDialog& dialog);

// A compact round icon button (close, clear) drawn in a colour role of the theme.
QAbstractButton* makeIconButton(TvIcon icon, int iconSize, ColorRole role, QWidget* parent);
// Qt's own localised word for closing.
QString toolkitCloseText();

}  // namespace tarvello::app
