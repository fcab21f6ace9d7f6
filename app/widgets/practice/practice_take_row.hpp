#pragma once

// The record controls of a take controller as a screen places them: the failure line above
// ("The microphone is not available right now." after a failed start, "That take could not
// be analyzed. Try again." after a failed analysis) and the record row for the take's phase,
// its buttons driving the controller. Rebuilt on every change of the controller.

#include "widgets/practice/phrase_take_controller.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/training_take_controller.hpp"

#include <QWidget>

#include <functional>
#include <optional>

namespace tarvello::app {

class TvText;

struct PracticeTakeRowConfig {
    std::function<void()> onNext;  // none hides the next and skip buttons
    std::optional<QString> nextLabel;
    bool isLast = false;
    QString keyPrefix = QStringLiteral("practice");
    Clock* clock = nullptr;  // the microphone-starting line's; the system clock when none
};

class PracticeTakeRow final : public QWidget {
  public:
    // `text` gives what the learner is to say for each take.
    PracticeTakeRow(TrainingTakeController& controller, std::function<QString()> text,
                    PracticeTakeRowConfig config = {}, QWidget* parent = nullptr);
    PracticeTakeRow(PhraseTakeController& controller, PracticeTakeRowConfig config = {},
                    QWidget* parent = nullptr);

    PracticeRecordControls* controls() const { return controls_; }
    // The failure line's text; empty while none shows.
    QString failureText() const;

  private:
    void build(PracticeTakeRowConfig config);
    void present(PracticeRecordPhase phase, const QString& failure);

    PracticeRecordControls* controls_ = nullptr;
    TvText* failure_ = nullptr;
    QString failureText_;
    Subscription listening_;
};

}  // namespace tarvello::app
