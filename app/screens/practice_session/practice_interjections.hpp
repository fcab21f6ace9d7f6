#pragma once
// The mascot's one line at a telling moment of a practice session. A screen keeps a
// `PracticeInterjectionHost`: it holds the line the motivation logic picked until the screen
// is free to show it (no take running, no example playing) and never shows more than one.
// `InterjectionToast` is the bubble that slides in, stays 2.2 s and slides out. UI thread only.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "services/workout/motivation.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"
#include "widgets/mascot/mascot_figure.hpp"

class QGraphicsOpacityEffect;

namespace tarvello::app {

class MascotSays;

class InterjectionToast final : public QWidget {
  public:
    static constexpr int kSlideMs = 220;
    static constexpr int kHoldMs = 2200;
    enum class Phase { waiting, slidingIn, held, slidingOut, done };

    struct Config {
        MascotMood mood = MascotMood::happy;
        const MascotCharacter* character = &MascotCharacter::defaultCharacter();
        QString text;
        std::function<void()> onDone;
        Clock* clock = nullptr;  // the system clock when null
    };
    explicit InterjectionToast(Config config, QWidget* parent = nullptr);

    Phase phase() const { return phase_; }
    // How far in it stands: 0 out of sight, 1 fully shown.
    double shown() const { return shown_; }
    const QString& text() const { return config_.text; }
    // Where the toast stands once fully in; while sliding it sits lower by a quarter of its height.
    void setAnchor(const QRect& rest);
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void start();
    void enter(Phase phase);
    void applyFrame();
    void setShown(double shown);

    Config config_;
    Clock* clock_;
    MascotSays* says_;
    QGraphicsOpacityEffect* fade_;
    Phase phase_ = Phase::waiting;
    bool reduced_ = false;
    double shown_ = 0;
    std::int64_t phaseStartMs_ = 0;
    QRect rest_;
    Subscription phaseTimer_, frameTimer_;
};

// The title of an interjection (the same English in every interface language).
QString practiceInterjectionTitle(const QWidget* context, const PracticeInterjection& interjection);

class PracticeInterjectionHost {
  public:
    struct Env {
        // True while the screen's prompt or example audio plays; none without a player.
        std::function<Notifier<bool>*()> playing;
        std::function<void()> rebuild;
        // Whether the screen is still shown; none: it is.
        std::function<bool()> shown;
        // The motivation logic's choice; `pickInterjection` when none.
        std::function<std::optional<PracticeInterjection>(bool shown, const QList<bool>& outcomes, int total)>
            pick;
    };
    explicit PracticeInterjectionHost(Env env = {});
    ~PracticeInterjectionHost();
    PracticeInterjectionHost(const PracticeInterjectionHost&) = delete;
    PracticeInterjectionHost& operator=(const PracticeInterjectionHost&) = delete;

    // After each result: `outcomes` the session's passes so far, `busy` whether a take runs.
    void considerInterjection(const QList<bool>& outcomes, bool busy, int total);
    // On every change of the screen's take: a line held back by a take shows once it is over.
    void retryPendingInterjection(bool busy);
    // The learner moved on: a line not yet shown is lost.
    void dropPendingInterjection();
    // The toast of the line on show, or null; the caller hands it to the scaffold. The same
    // toast while the same line shows, so a rebuild does not start it over.
    InterjectionToast* interjectionToast(QWidget* context, Clock* clock = nullptr);
    void disposeInterjectionHost();

    bool interjectionShown() const { return shownOnce_; }
    const std::optional<PracticeInterjection>& pendingInterjection() const { return pending_; }
    const std::optional<PracticeInterjection>& visibleInterjection() const { return visible_; }
    bool waitingForAudio() const { return wait_.active(); }

  private:
    void tryPresent(bool busy);
    void showPending();
    bool screenShown() const { return !env_.shown || env_.shown(); }
    void rebuildIfShown();

    Env env_;
    bool shownOnce_ = false;
    std::optional<PracticeInterjection> pending_, visible_;
    Subscription wait_;
    QPointer<InterjectionToast> toast_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
