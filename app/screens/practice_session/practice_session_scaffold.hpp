#pragma once
// The frame of every practice page: a header with the exercise's eyebrow, the title, the
// progress dots, the take-view menu and the close button; the screen's body; an optional dock
// and footer with the mascot's interjection floating over the footer. While shown it hides the
// shell's navigation and is registered with the leave guard, so the shell asks it before
// navigating away. Every way out (close, Escape, the shell) runs its leave callbacks.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "screens/home/nav_items.hpp"
#include "screens/practice_session/practice_interjections.hpp"
#include "screens/practice_session/session_leave_guard.hpp"
#include "util/core/subscription.hpp"
#include "widgets/take_summary/take_view_menu.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace tarvello::app {

class PracticeProgressDots;
class SettingsStore;
class TvText;

class PracticeSessionHeader final : public QWidget {
  public:
    struct Config {
        QString eyebrow;
        std::optional<QString> title;
        std::function<void()> onClose;
        int total = 0;
        int current = 0;
        bool showProgress = true;
        bool showViewMenu = false;
        bool showTolerance = false;
        bool showMicIndicator = false;
        TakeViewGroups viewGroups = TakeViewGroups::drillPractice;
        QString titleKey;
        SettingsStore* settings = nullptr;
    };
    explicit PracticeSessionHeader(Config config, QWidget* parent = nullptr);
    TvText* eyebrowText() const { return eyebrow_; }
    TvText* titleText() const { return title_; }
    PracticeProgressDots* dots() const { return dots_; }
    QAbstractButton* closeButton() const { return close_; }

  private:
    TvText* eyebrow_ = nullptr;
    TvText* title_ = nullptr;
    PracticeProgressDots* dots_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

class PracticeSessionScaffold final : public QWidget {
  public:
    struct Config {
        QString eyebrow;
        std::optional<QString> title;
        // The views are taken over by the scaffold; a later config's other views replace them.
        QWidget* body = nullptr;
        QWidget* dock = nullptr;
        QWidget* footer = nullptr;
        InterjectionToast* interjection = nullptr;
        int total = 0;
        int current = 0;
        bool showProgress = true;
        bool showViewMenu = false;
        std::optional<bool> showTolerance;  // none: as `showViewMenu`
        bool showMicIndicator = false;
        TakeViewGroups viewGroups = TakeViewGroups::drillPractice;
        bool hasWork = false;
        bool finished = false;
        // Set on the last item's result: leaving finishes the session instead of warning.
        std::function<void()> finishOnClose;
        std::optional<QString> leaveBody;
        std::function<void()> onLeave;
        double maxContentWidth = std::numeric_limits<double>::infinity();
        QString titleKey;
        bool scrollBody = false;
        bool centerBody = false;
        bool hidesHeaderInFocusLayout = false;
        SettingsStore* settings = nullptr;
    };

    explicit PracticeSessionScaffold(Config config, QWidget* parent = nullptr);
    ~PracticeSessionScaffold() override;

    void setConfig(Config config);
    const Config& config() const { return config_; }

    bool warnsOnLeave() const;
    // The close button and Escape: asks when work would be lost, then leaves.
    QFuture<bool> requestClose();

    PracticeSessionHeader* header() const { return header_; }
    bool headerShown() const;
    bool registered() const { return static_cast<bool>(registration_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void leave();
    void rebuildHeader();
    void rebuildContent(const Config& previous);
    void placeInterjection();
    void placeColumn();
    void syncFocusLayout();

    Config config_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    PracticeSessionHeader* header_ = nullptr;
    QWidget* bodySlot_ = nullptr;
    SessionLeaveGuard::Handle registration_;
    std::shared_ptr<ShellNavSuppression::Token> suppression_;
    Subscription toleranceSub_;
    QPointer<QWidget> watchedWindow_;
    bool focusLayout_ = false;
    bool left_ = false;
};

}  // namespace tarvello::app
