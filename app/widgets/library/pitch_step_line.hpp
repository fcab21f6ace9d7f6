#pragma once

// The high and low pitch of each mora of a Japanese word and its particle: a column per mora,
// the bar above a high mora and below a low one. Announced as the kana, the particle and the
// accent pattern's name; the drawing itself is left out of accessibility.

#include <QList>
#include <QString>
#include <QWidget>

#include "data/content/pitch_accent.hpp"

namespace tarvello::app {

class PitchStepLine final : public QWidget {
  public:
    struct Column {
        QString mora;
        bool high = false;
        bool particle = false;
        bool operator==(const Column&) const = default;
    };
    explicit PitchStepLine(const PitchAccentEntry& entry, int height = 26, QWidget* parent = nullptr);

    // One per mora while both the morae and the shape have one, the particle last.
    static QList<Column> columnsFor(const PitchAccentEntry& entry);
    const QList<Column>& columns() const { return columns_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QList<Column> columns_;
    int height_;
};

}  // namespace tarvello::app
