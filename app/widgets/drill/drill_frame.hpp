#pragma once

// The pieces of a drill screen's frame: the outlined card each drill panel sits in, the small
// caption above a card's content and the stand-in for a lane with nothing to play. All
// stateless: the owner rebuilds them.

#include <QLabel>
#include <QMargins>
#include <QWidget>

namespace tarvello::app {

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
    // The caption in capitals by the language of the tree it sits in, again on a new parent.
    void recase();
    QString caption_;
    bool upperCase_;
};

// The box standing in for a lane that has nothing to play: the label, " · " and "Target unavailable".
QLabel* drillLaneUnavailable(const QString& label, QWidget* parent);

}  // namespace tarvello::app
