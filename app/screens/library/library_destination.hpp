#pragma once

// The Library destination's frame: its sections under one row of tabs, the shelf of texts
// first and the catalogue of all exercises beside it. A section's screen is made the first
// time it is chosen and kept while the destination shows.

#include <QWidget>

#include <functional>

class QStackedWidget;

namespace tarvello::app {

class TvButton;

class LibraryDestination final : public QWidget {
  public:
    enum class Section { shelf, exercises };
    struct Env {
        std::function<QWidget*(QWidget* parent)> shelf;
        std::function<QWidget*(QWidget* parent)> exercises;  // none: no tab for it
    };
    explicit LibraryDestination(Env env, QWidget* parent = nullptr);

    void showSection(Section section);
    Section section() const { return section_; }
    // The section's screen once it has been made.
    QWidget* sectionScreen(Section section) const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void syncTabs();

    Env env_;
    Section section_ = Section::shelf;
    QStackedWidget* stack_;
    QWidget* screens_[2] = {nullptr, nullptr};
    TvButton* tabs_[2] = {nullptr, nullptr};
};

}  // namespace tarvello::app
