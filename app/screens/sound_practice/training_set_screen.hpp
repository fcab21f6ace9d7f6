#pragma once
// One planned mixed training set: a header with its title, its length and a start button, a card
// per item (a drill, a minimal-pair contrast, a script or a pasted text) and a footer with the
// item count and the set's target sounds. A card starts its item; the header starts the first.

#include <QWidget>

#include <functional>

#include "services/exercises/training_set_planner.hpp"

namespace tarvello::app {

class AppLocalizations;
class DesktopHeader;

// The estimated minutes the header shows: the seconds divided by 60, rounded up, within 1..99.
int trainingSetMinutes(int seconds);
// "Training · set · " + minutes + " min", in the catalogue's language.
QString trainingSetEyebrow(const AppLocalizations& texts, const TrainingSet& set);
// "3 items · targets /r/ /l/".
QString trainingSetFooter(const AppLocalizations& texts, const TrainingSet& set);
// "DRILL", "PAIR", "SCRIPT" or "PASTE".
QString trainingSetKindBadge(const AppLocalizations& texts, TrainingSetItemKind kind);

class TrainingSetScreen final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        TrainingSet set;
        // Opens the item (the practice launcher's item entry, with the set's language).
        std::function<void(const TrainingSetItem&)> start;
        std::function<void()> back;  // none: the navigator's pop
    };
    explicit TrainingSetScreen(Config config, QWidget* parent = nullptr);

    const TrainingSet& set() const { return config_.set; }
    DesktopHeader* header() const { return header_; }

  private:
    void startItem(int index);

    Config config_;
    DesktopHeader* header_ = nullptr;
};

}  // namespace tarvello::app
