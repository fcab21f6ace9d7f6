#pragma once

// The frame of an exercise player: the shell's page header over a scrolling main column with an
// optional collapsible preview rail. Stateless: the owner rebuilds it.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tarvello::app {

class CollapsibleRightRail;
class DesktopHeader;

// The rail's expanded width for the row's width: 320 when unbounded, else w × 5/12 in 280..360.
int exerciseSecondaryRailWidth(double availableWidth);

class ExercisePlayerScaffold final : public QWidget {
  public:
    static constexpr int kMainShare = 7;
    static constexpr int kSecondaryShare = 5;
    static constexpr int kWideBreakpoint = 980;

    struct Config {
        QString eyebrow;
        QString title;
        QList<QWidget*> actions;  // owned by the header
        std::function<void()> onBack;
        QWidget* main = nullptr;                             // taken over
        std::function<QWidget*(QWidget* parent)> secondary;  // none: no rail
    };
    explicit ExercisePlayerScaffold(Config config, QWidget* parent = nullptr);

    DesktopHeader* header() const { return header_; }
    CollapsibleRightRail* rail() const { return rail_; }
    QScrollArea* scrollArea() const { return scroll_; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void fitRail(int width);

    Config config_;
    DesktopHeader* header_ = nullptr;
    CollapsibleRightRail* rail_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    int railWidth_ = -1;
};

}  // namespace tarvello::app
