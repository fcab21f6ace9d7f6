/*
 * Shows a short mascot message over the practice screen, at most once per host, and takes it away
 * again after a timed hold. The host keeps a picked interjection pending until the screen is not
 * busy and no audio is playing, then makes it visible and asks the environment to rebuild. That
 * rebuild is expected to call interjectionToast(), which creates the toast on first use. From
 * there the toast runs on its own clock through slide in, hold and slide out, and its onDone
 * clears the host's state and triggers another rebuild.
 */
#include "screens/practice_session/practice_interjections.hpp"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/localization.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/motion/reduced_motion.hpp"

namespace tarvello::app {

// ---- InterjectionToast

InterjectionToast::InterjectionToast(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), clock_(config_.clock ? config_.clock : &Clock::system()) {
    setObjectName(QStringLiteral("practice-interjection"));
    setAccessibleName(config_.text);
    // The controls under it stay usable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    says_ = new MascotSays({.mood = config_.mood,
                            .message = config_.text,
                            .size = 56,
                            .style = tokens::TvTextStyle{tokens::kFamilyInter, 16, 700, 0, 1.3, {}},
                            .character = config_.character},
                           this, *clock_);
    layout->addWidget(says_);
    // Opacity starts at 0, so nothing shows before the first frame of the entrance.
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(0);
    setGraphicsEffect(fade_);
}

// The 16 and the 8 mirror the layout margins: a width of 300 leaves 284 for the mascot row, and
// the bottom margin is added to its height. The floor of 1 keeps narrow widths from going to zero
// or below.
int InterjectionToast::heightForWidth(int width) const {
    const int inner = std::max(1, width - 16);
    const int says = says_->hasHeightForWidth() ? says_->heightForWidth(inner) : says_->sizeHint().height();
    return std::max(says, says_->minimumSizeHint().height()) + 8;
}

void InterjectionToast::setAnchor(const QRect& rest) {
    rest_ = rest;
    applyFrame();
}

// Only the first show starts the sequence; hiding and showing again later does not replay it.
void InterjectionToast::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (phase_ == Phase::waiting) start();
}

// With reduced motion the toast appears at full opacity, skips both slides and vanishes at the end
// of the hold.
void InterjectionToast::start() {
    reduced_ = reducedMotionAt(this);
    if (reduced_) {
        setShown(1);
        enter(Phase::held);
        return;
    }
    enter(Phase::slidingIn);
}

// The phase and its start time are set first because applyFrame() measures slide progress from
// them. Dropping the frame timer stops the ticks of the previous slide, so the hold runs without
// any.
void InterjectionToast::enter(Phase phase) {
    phase_ = phase;
    phaseStartMs_ = clock_->monotonicMs();
    frameTimer_.reset();
    // Timers end with the toast, so one that goes away early never calls `onDone`.
    switch (phase) {
        case Phase::slidingIn:
        case Phase::slidingOut:
            frameTimer_ = clock_->startTimer(
                16, [this] { applyFrame(); }, true);
            phaseTimer_ = clock_->startTimer(kSlideMs, [this, phase] {
                setShown(phase == Phase::slidingIn ? 1 : 0);
                enter(phase == Phase::slidingIn ? Phase::held : Phase::done);
            });
            break;
        case Phase::held:
            phaseTimer_ = clock_->startTimer(kHoldMs, [this] {
                if (reduced_) {
                    setShown(0);
                    enter(Phase::done);
                } else {
                    enter(Phase::slidingOut);
                }
            });
            break;
        case Phase::done: {
            applyFrame();
            // Last: the host usually drops the toast from here.
            const auto done = config_.onDone;
            // Runs a copy, because the callback may destroy the toast and config_ with it.
            if (done) done();
            // Leaves before the applyFrame() below, which would touch a toast that may be gone.
            return;
        }
        case Phase::waiting:
            break;
    }
    applyFrame();
}

void InterjectionToast::applyFrame() {
    if (phase_ == Phase::slidingIn || phase_ == Phase::slidingOut) {
        const double t = std::clamp(double(clock_->monotonicMs() - phaseStartMs_) / kSlideMs, 0.0, 1.0);
        const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        shown_ = phase_ == Phase::slidingIn ? eased : 1 - eased;
    }
    fade_->setOpacity(shown_);
    // The toast rises into place from a quarter of its height: at height 80 it sits 20 pixels low
    // when shown_ is 0 and exactly on the anchor at 1. Until a valid anchor is set, only the
    // opacity changes.
    if (rest_.isValid())
        setGeometry(rest_.translated(0, static_cast<int>(std::lround((1 - shown_) * rest_.height() / 4.0))));
}

void InterjectionToast::setShown(double shown) {
    shown_ = shown;
    applyFrame();
}

QString practiceInterjectionTitle(const QWidget* context, const PracticeInterjection& interjection) {
    return practiceInterjectionText(AppLocalizations::of(context), interjection);
}

// ---- PracticeInterjectionHost

PracticeInterjectionHost::PracticeInterjectionHost(Env env) : env_(std::move(env)) {}

PracticeInterjectionHost::~PracticeInterjectionHost() {
    *alive_ = false;
    disposeInterjectionHost();
}

// A pick that is still pending is kept, so later outcomes do not replace it.
void PracticeInterjectionHost::considerInterjection(const QList<bool>& outcomes, bool busy, int total) {
    if (shownOnce_) return;
    if (!pending_)
        pending_ = env_.pick ? env_.pick(shownOnce_, outcomes, total)
                             : pickInterjection(shownOnce_, outcomes, total);
    if (pending_) tryPresent(busy);
}

void PracticeInterjectionHost::retryPendingInterjection(bool busy) {
    if (pending_ && !shownOnce_) tryPresent(busy);
}

// When busy, the pick stays pending for a later retryPendingInterjection(). Otherwise any earlier
// wait is dropped first, so there is one listener at most.
void PracticeInterjectionHost::tryPresent(bool busy) {
    if (!pending_ || shownOnce_ || busy) return;
    wait_.reset();
    Notifier<bool>* playing = env_.playing ? env_.playing() : nullptr;
    if (playing && playing->value()) {
        std::weak_ptr<bool> alive = alive_;
        wait_ = playing->listen([this, alive](const bool& nowPlaying) {
            if (nowPlaying || !alive.lock()) return;
            // Stops listening from inside the notification: the notifier works on a copy.
            wait_.reset();
            // If the screen is hidden when playback stops, the pick stays pending, but the
            // listener is gone; another consider or retry call has to present it.
            if (screenShown() && pending_ && !shownOnce_) showPending();
        });
        return;
    }
    showPending();
}

// State changes before the rebuild, so an interjectionToast() call made from inside it already
// finds visible_ set.
void PracticeInterjectionHost::showPending() {
    if (!pending_ || shownOnce_) return;
    visible_ = pending_;
    pending_.reset();
    shownOnce_ = true;
    if (env_.rebuild) env_.rebuild();
}

// shownOnce_ is left alone: dropping a pick that was never shown still allows another, while
// dropping a visible one does not.
void PracticeInterjectionHost::dropPendingInterjection() {
    wait_.reset();
    pending_.reset();
    if (visible_) {
        visible_.reset();
        toast_ = nullptr;
        rebuildIfShown();
    }
}

void PracticeInterjectionHost::rebuildIfShown() {
    if (screenShown() && env_.rebuild) env_.rebuild();
}

// Repeated rebuilds get the same toast back, so its animation is not restarted. A new one is
// parented to the context widget.
InterjectionToast* PracticeInterjectionHost::interjectionToast(QWidget* context, Clock* clock) {
    if (!visible_) return nullptr;
    if (toast_) return toast_;
    std::weak_ptr<bool> alive = alive_;
    toast_ = new InterjectionToast({.mood = visible_->mood,
                                    .character = &MascotCharacter::defaultCharacter(),
                                    .text = practiceInterjectionTitle(context, *visible_),
                                    .onDone =
                                        [this, alive] {
                                            // The toast can outlive the host or finish after its
                                            // interjection was dropped; in both cases there is
                                            // nothing left to clear.
                                            if (!alive.lock() || !visible_) return;
                                            visible_.reset();
                                            toast_ = nullptr;
                                            rebuildIfShown();
                                        },
                                    .clock = clock},
                                   context);
    return toast_;
}

void PracticeInterjectionHost::disposeInterjectionHost() {
    wait_.reset();
}

}  // namespace tarvello::app
