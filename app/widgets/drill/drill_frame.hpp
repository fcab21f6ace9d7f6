#pragma once

// The frame of a drill screen: the page header over a scrolling main column with an optional
// collapsible preview rail, the outlined card each drill panel sits in and the small caption
// above a card's content. All stateless: the owner rebuilds them.

#include <QLabel>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

class QHBoxLayout;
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

// The card colour of the library palette, a hairline in its outline colour, radius 12.
class ExerciseCard final : public QWidget {
  public:
    explicit ExerciseCard(QWidget* content, QMargins padding = {20, 20, 20, 20}, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QWidget* content_;
};

// Upper case, 10-point bold monospace with 1.4 letter spacing, in the palette's caption colour.
class ExerciseEyebrow final : public QLabel {
  public:
    // `upperCase` false keeps IPA symbols as written ("θ" must not become "Θ").
    explicit ExerciseEyebrow(const QString& caption, QWidget* parent = nullptr, bool upperCase = true);

  protected:
    bool event(QEvent*) override;

  private:
    void restyle();
};

// The box standing in for a lane that has nothing to play: the label, " · " and "Target unavailable".
QLabel* drillLaneUnavailable(const QString& label, QWidget* parent);

}  // namespace tarvello::app
