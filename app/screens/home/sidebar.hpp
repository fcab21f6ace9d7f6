#pragma once

// The desktop navigation: the 240-wide sidebar (wordmark, one row per destination,
// workspace, speech models, coach, microphone and version at the bottom) and the
// 56-wide strip of icons it collapses to.

#include "screens/home/shell_controls.hpp"
#include "screens/home/shell_env.hpp"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tarvello::app {

class TvText;

// The status text by health, " · " and the loaded tier's label.
QString shellEngineStatusLabel(const AppLocalizations& texts, AppHealth health, const QString& tierLabel);

// The engine card's value and tooltip detail: split at " · " when the label has two or
// more parts, else the whole label with no detail.
struct EngineLabelParts {
    QString main;
    QString detail;
    bool operator==(const EngineLabelParts&) const = default;
};
EngineLabelParts splitEngineLabel(const QString& label);

struct EngineStatus {
    AppHealth health = AppHealth::warming;
    QString label;
    QString recognitionLine;
    QString pronunciationLine;
};

// What the coach card says, in the interface language.
struct CoachSidebarInfo {
    QString label;
    QString detail;
    bool available = false;
    bool operator==(const CoachSidebarInfo&) const = default;
};
// `available` is none while the on-device model is still being resolved.
CoachSidebarInfo coachSidebarInfo(const AppLocalizations& texts, bool onDeviceSetting,
                                  std::optional<bool> available);

QRgb healthDotColor(AppHealth health);

// A bordered card row: small-capitals label, right-aligned value, optional detail line.
class SidebarStatusRow final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        QString label;
        QString value;
        QString detail;
        QRgb dot = 0;
        std::optional<QRgb> border;
        std::function<void()> onTap;
        QString key;
        QString accessibleLabel;
        // Room kept free at the value's right for a control the owner places there.
        int trailingReserve = 0;
    };
    explicit SidebarStatusRow(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Where the label and the value are drawn at the row's width: the label whole, as far as
    // the row holds it; the value beside it where it fits whole, else on a line of its own
    // under it (ellipsised only where even that line is too short).
    struct Boxes {
        QRect label, value;
    };
    Boxes boxes() const { return boxesAt(width()); }
    Boxes boxesAt(int width) const;
    // The label in capitals by the language it is shown in.
    QString upperLabel() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    Config config_;
};

// One destination of the sidebar.
class SidebarNavRow final : public QWidget {
    Q_OBJECT
  public:
    SidebarNavRow(NavItem item, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    QSize sizeHint() const override { return {200, 40}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    NavItem item_;
    bool selected_;
    std::function<void()> onTap_;
};

// The brand's wordmark, 22 high; tapping it selects home.
class BrandWordmark final : public QWidget {
    Q_OBJECT
  public:
    explicit BrandWordmark(std::function<void()> onTap = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    std::function<void()> onTap_;
};

// The full sidebar with its live data (health, voice model, coach setting).
class DesktopSidebar final : public QWidget {
    Q_OBJECT
  public:
    DesktopSidebar(ShellEnvPtr env, NavItem item, ShellCallbacks callbacks, std::function<void()> collapse,
                   QWidget* parent = nullptr);
    ~DesktopSidebar() override;

    EngineStatus engineStatus() const;
    SidebarStatusRow* engineCard() const { return engineCard_; }
    SidebarStatusRow* coachCard() const { return coachCard_; }

  protected:
    void changeEvent(QEvent*) override;
    void paintEvent(QPaintEvent*) override;

  private:
    void rebuildRows();
    void refreshStatus();

    ShellEnvPtr env_;
    NavItem item_;
    ShellCallbacks callbacks_;
    QVBoxLayout* rows_ = nullptr;
    BrandWordmark* mark_ = nullptr;
    SidebarStatusRow* engineCard_ = nullptr;
    SidebarStatusRow* coachCard_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

// The 56-wide strip of destination icons; an expand button only when given an action.
class MinimalSidebarStrip final : public QWidget {
    Q_OBJECT
  public:
    MinimalSidebarStrip(ShellEnvPtr env, std::function<void(NavItem)> selectNav, std::function<void()> expand,
                        QWidget* parent = nullptr);
    ~MinimalSidebarStrip() override;
    bool hasExpandButton() const { return hasExpand_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    ShellEnvPtr env_;
    std::function<void(NavItem)> selectNav_;
    QVBoxLayout* icons_ = nullptr;
    bool hasExpand_ = false;
    std::vector<Subscription> subscriptions_;
};

// The items a navigation may show now: curriculum only where the target language has one.
// Without a store the curriculum is hidden. When it vanishes while selected, home is
// selected after the current turn.
QList<NavItem> currentlyVisibleNavItems(const ShellEnv& env, const QList<NavItem>& items);
// Calls `changed` whenever the answer may differ (the target language moved).
[[nodiscard]] std::vector<Subscription> watchNavVisibility(const ShellEnv& env,
                                                           std::function<void()> changed);

}  // namespace tarvello::app
