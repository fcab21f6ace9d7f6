#pragma once

// Chrome above content: the page header most desktop screens carry (eyebrow, large
// title, actions, optional back button; one row from its stacking width, stacked
// below it) and the shell's thin top bar with the language-pair chip.

#include "screens/home/shell_env.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace tarvello::app {

class TvText;

class DesktopHeader final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        QString eyebrow;
        QString title;
        QList<QWidget*> actions;  // owned by the header
        std::optional<QList<QWidget*>> compactActions;
        int compactActionsWidth = 0;
        bool stretchActions = false;
        int stackedBelowWidth = 880;
        std::function<void()> back;
        // The title wraps where it does not fit, rather than being cut short.
        bool wrapTitle = false;
    };
    explicit DesktopHeader(Config config, QWidget* parent = nullptr);

    bool isStacked() const { return built_ && built_->stacked; }
    bool usesCompactActions() const { return built_ && built_->compact; }
    bool isFocusLayout() const { return built_ && built_->focus; }
    TvText* titleText() const { return title_; }
    // Lays the header out for `width` now (resizing does it too).
    void relayout(int width);

  protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

  private:
    struct Mode {
        bool focus, compact, stacked;
        bool operator==(const Mode&) const = default;
    };
    // Whether `actions` leave the title its room on one row `width` wide.
    bool rowFits(const QList<QWidget*>& actions, int width, bool focus) const;
    Config config_;
    TvText* eyebrow_ = nullptr;
    TvText* title_ = nullptr;
    QWidget* titleColumn_ = nullptr;
    QWidget* backButton_ = nullptr;
    QWidget* actionBox_ = nullptr;
    std::optional<Mode> built_;
};

// The pill with the language pair; tapping opens the pair menu.
class TopBarLanguageChip final : public QWidget {
    Q_OBJECT
  public:
    using MenuOpener = std::function<QFuture<void>(QWidget* anchor, std::function<void()> onChanged,
                                                   std::function<void()> onManage)>;
    TopBarLanguageChip(SettingsStore& store, std::function<void()> manageLanguages,
                       std::function<void()> languagePairChanged, QWidget* parent = nullptr);
    ~TopBarLanguageChip() override;
    // The menu of every pair with its summary; without one the pill's own menu holds the
    // current pair alone.
    void setMenuOpener(MenuOpener open) { openMenu_ = std::move(open); }
    // The pair as the pill paints it, by the badges' short labels: "EN → FR", "Andere → EN".
    QString badges() const;
    QSize sizeHint() const override;
    // The menu as it would open now (tests choose from it).
    QMenu* buildMenu();
    void choose(const QString& value);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    // The name and the painted label follow the pair and the interface language.
    void rename();
    SettingsStore& store_;
    std::function<void()> manage_, changed_;
    MenuOpener openMenu_;
    bool menuOpen_ = false;
    std::vector<Subscription> subscriptions_;
};

// 36 high with a line along its bottom; empty without a settings store.
class AppTopBar final : public QWidget {
    Q_OBJECT
  public:
    AppTopBar(ShellEnvPtr env, std::function<void()> openLanguageSettings,
              std::function<void()> languagePairChanged, bool besideSidebar, QWidget* parent = nullptr);
    TopBarLanguageChip* chip() const { return chip_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    TopBarLanguageChip* chip_ = nullptr;
};

}  // namespace tarvello::app
