#pragma once

// The one control that puts a word into the learner's "My words" or takes it out again. It
// stores nothing itself: a press flips what it shows at once, hands the new value to the host's
// callback and undoes the flip when that fails. A circular icon button, or a labelled one.

#include <QAbstractButton>
#include <QFuture>

#include <functional>
#include <optional>

class QPainter;

namespace tarvello::app {

class PersonalTrainingToggle final : public QAbstractButton {
  public:
    struct Config {
        bool enabled = false;
        std::function<QFuture<void>(bool)> onChanged;  // completes when stored, fails when not
        bool labelled = false;
        bool compact = false;
        std::optional<QString> word;  // named in the confirmation; none: no confirmation
        QString buttonKey;
    };
    // How long the confirmation shows.
    static constexpr int kConfirmationMs = 2000;

    explicit PersonalTrainingToggle(Config config, QWidget* parent = nullptr);
    ~PersonalTrainingToggle() override;
    // A new `enabled` from the host is followed unless a change is being stored.
    void setConfig(Config config);
    const Config& config() const { return config_; }

    bool shownEnabled() const { return enabled_; }
    bool storing() const { return busy_; }
    QString label() const;
    // Press handling (what a click runs).
    void toggle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override {}

  private:
    void refresh();
    void confirm(bool added);
    void paintIconForm(QPainter& p);
    void paintLabelledForm(QPainter& p);
    Config config_;
    bool enabled_;
    bool busy_ = false;
};

}  // namespace tarvello::app
