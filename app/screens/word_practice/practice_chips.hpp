#pragma once

// The small chips of the word practice dialogs: a choice chip the dialog checks itself, and a
// flat pill that only shows a word or a note.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "widgets/tv_icons.hpp"

namespace tarvello::app {

// A quick choice: a rounded chip, filled in the accent when checked.
class PracticeChoiceChip final : public QAbstractButton {
  public:
    PracticeChoiceChip(const QString& label, const QString& key, std::function<void()> onSelected,
                       QWidget* parent, std::optional<TvIcon> icon = std::nullopt);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void nextCheckState() override {}  // the dialog decides what is selected
    void paintEvent(QPaintEvent*) override;

  private:
    std::optional<TvIcon> icon_;
};

// A compact pill with a label and an optional leading icon.
class PracticePill final : public QWidget {
  public:
    PracticePill(const QString& text, std::optional<TvIcon> icon, QWidget* parent);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    std::optional<TvIcon> icon_;
};

}  // namespace tarvello::app
