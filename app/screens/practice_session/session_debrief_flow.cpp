/*
 * Shows a session's debrief as a row of pages and reports the action the learner ends on.
 * showSessionDebrief composes the pages from the facts, pushes a SessionDebriefFlow on the shell
 * and turns the popped result into an optional action, which performDebriefAction can carry out.
 * Inside the flow, advance steps index_ and showPage builds a new DebriefPage for each step, while
 * finish reports once, guarded by finished_. A page drives its graphic, sitting track, confetti
 * and companion from a single progress value between 0 and 1, started when the page is first
 * shown.
 */
#include "screens/practice_session/session_debrief_flow.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "l10n/localization.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/practice_session/debrief_copy.hpp"
#include "screens/practice_session/debrief_graphics.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/motion/reduced_motion.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

std::int64_t debriefSum(const SessionDebriefFacts& f, const char* asset) {
    // Adds up the lines of one asset; lines of 10 and 5 give 15, and no matching line gives 0.
    std::int64_t sum = 0;
    for (const auto& line : f.rewardLines)
        if (line.asset == asset) sum += line.amount;
    return sum;
}

TvText* debriefText(const QString& text, const tokens::TvTextStyle& style, ColorRole color,
                    const QString& key, bool wrap, bool upper = false, bool elide = false) {
    TvText::Config c;
    c.text = text;
    c.style = style;
    c.color = std::move(color);
    c.wrap = wrap;
    c.upperCase = upper;
    c.elide = elide;
    c.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    auto* t = new TvText(std::move(c));
    if (!key.isEmpty()) t->setObjectName(key);
    // The accessible name is the text as passed in, even when the label is drawn in upper case or
    // cut short.
    t->setAccessibleName(text);
    return t;
}

// The hero: the page graphic or the large companion, with the confetti over the whole of it.
class DebriefHero final : public QWidget {
  public:
    explicit DebriefHero(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("debrief-hero")); }
    // Sits outside the hero's layout, so resizeEvent has to size it and keep it on top. It must be
    // set to null before the widget is deleted, or the next resize would use a dangling pointer.
    QWidget* overlay = nullptr;

  protected:
    void resizeEvent(QResizeEvent*) override {
        if (overlay) {
            overlay->setGeometry(rect());
            overlay->raise();
        }
    }
};

// The graphic of a page with no large companion.
DebriefGraphicView* debriefGraphicFor(const DebriefScreen& s, const SessionDebriefFacts& f, QWidget* parent) {
    // An unscored session has no numbers to draw, so the verdict and breakdown pages show a grey
    // badge instead of a ring or a tally.
    const bool unscored = s.band == DebriefBand::unscored;
    switch (s.kind) {
        case DebriefScreenKind::verdict: {
            if (unscored)
                return new DebriefBadge({DebriefGlyph::micOff, kDebriefGrey, std::nullopt, 128}, parent);
            DebriefScoreRing::Config ring;
            if (f.averageScore) {
                ring.value = *f.averageScore;
            } else {
                // Without an average the ring shows the share of passed items: 7 of 9 gives 77.8,
                // rounded to 78, with the caption "7/9". The test on `scored` avoids a division by
                // zero, and 100.0 keeps the division out of integers.
                ring.value = f.scored > 0 ? static_cast<int>(std::lround(100.0 * f.passed / f.scored)) : 0;
                ring.caption = QString::number(f.passed) + QStringLiteral("/") + QString::number(f.scored);
            }
            ring.color = debriefBandColor(s.band);
            return new DebriefScoreRing(ring, parent);
        }
        case DebriefScreenKind::breakdown:
            if (unscored)
                return new DebriefBadge({DebriefGlyph::hearingOff, kDebriefGrey, std::nullopt, 128}, parent);
            return new DebriefTally(
                {.passed = f.passed, .close = f.close, .scored = f.scored, .credited = f.credited}, parent);
        case DebriefScreenKind::reward:
            return new DebriefXpBurst(
                {static_cast<int>(debriefSum(f, "path_xp")), static_cast<int>(debriefSum(f, "crystal")),
                 AppLocalizations::of(parent).practiceRewardXp()},
                parent);
        case DebriefScreenKind::streak:
            return new DebriefStreakFlame(f.streakDays, parent);
        default:
            // Kinds not listed above have no graphic of their own, so the caller must check for
            // null.
            return nullptr;
    }
}

DebriefBadge::Config debriefCloseBadge(const DebriefScreen& s) {
    // The action is tested before the band, so a rough session whose advice is to check the
    // microphone gets the microphone badge and not the clock. debriefCompanionMood tests in the
    // same order, which keeps badge and mood in agreement.
    if (s.primaryAction == DebriefAction::checkMic)
        return {DebriefGlyph::voiceSettings, kDebriefBlue, std::nullopt, 128};
    if (s.primaryAction == DebriefAction::tryAgain)
        return {DebriefGlyph::replay, kDebriefAmber, kDebriefDarkAmber, 128};
    if (s.band == DebriefBand::rough || s.band == DebriefBand::struggled)
        return {DebriefGlyph::clock, kDebriefAmber, kDebriefDarkAmber, 128};
    return {DebriefGlyph::trendingUp, kDebriefGreen, kDebriefDarkGreen, 128};
}

}  // namespace

QString debriefActionLabel(const AppLocalizations& t, DebriefAction action) {
    switch (action) {
        case DebriefAction::done:
            return t.commonDone();
        case DebriefAction::review:
            return t.debriefActionReviewTakes();
        case DebriefAction::tryAgain:
            return t.debriefActionTryAgain();
        case DebriefAction::checkMic:
            // The last enumerator leaves the switch for the return below, so each path returns a
            // label. With no default case, compilers can warn when a new action has no label yet;
            // debriefStatLabel is built the same way.
            break;
    }
    return t.debriefActionCheckMicrophone();
}

QString debriefStatLabel(const AppLocalizations& t, DebriefStatKind kind) {
    switch (kind) {
        case DebriefStatKind::accuracy:
            return t.debriefStatMastery();
        case DebriefStatKind::averageScore:
            return t.debriefStatAverage();
        case DebriefStatKind::bestItem:
            return t.debriefStatBestTake();
        case DebriefStatKind::spokenTime:
            return t.debriefStatSpeaking();
        case DebriefStatKind::attempts:
            return t.debriefStatAttempts();
        case DebriefStatKind::sittings:
            return t.debriefStatSittings();
        case DebriefStatKind::streak:
            return t.debriefStatStreak();
        case DebriefStatKind::minutesToday:
            break;
    }
    return t.debriefStatToday();
}

std::optional<MascotMood> debriefCompanionMood(const DebriefScreen& s) {
    switch (s.kind) {
        case DebriefScreenKind::verdict:
        case DebriefScreenKind::breakdown:
            // No mood means no companion: the page constructor then adds no small mascot under the
            // graphic.
            return std::nullopt;
        case DebriefScreenKind::reward:
            return s.band == DebriefBand::flawless || s.band == DebriefBand::excellent ? MascotMood::cheer
                                                                                       : MascotMood::happy;
        case DebriefScreenKind::sitting:
            return MascotMood::happy;
        case DebriefScreenKind::streak: {
            // The streak length is read from the page's own stats. A value of 7 or more cheers; 6,
            // or no streak stat at all, gives the proud mood.
            const auto streak = std::find_if(s.stats.begin(), s.stats.end(), [](const DebriefStat& st) {
                return st.kind == DebriefStatKind::streak;
            });
            return streak != s.stats.end() && streak->value >= 7 ? MascotMood::cheer : MascotMood::proud;
        }
        case DebriefScreenKind::milestone:
            return MascotMood::cheer;
        case DebriefScreenKind::close:
            break;
    }
    // Reached for the close page, whose mood follows the advised action first and the band second.
    if (s.primaryAction == DebriefAction::checkMic) return MascotMood::curious;
    if (s.primaryAction == DebriefAction::tryAgain) return MascotMood::determined;
    if (s.band == DebriefBand::rough || s.band == DebriefBand::struggled) return MascotMood::gentle;
    return MascotMood::happy;
}

const MascotCharacter& debriefClosePersona(std::int64_t seed) {
    static const char* const kPersonas[] = {"female-1", "female-2", "male-1", "male-2"};
    // The same seed always picks the same persona. Seed 5 gives 5 ^ 0 = 5 and index 1, "female-2";
    // seed 1024 gives 1024 ^ 1 = 1025, also index 1. The 4 is the length of the list, so adding a
    // persona means changing it here as well.
    const std::int64_t at = ((seed ^ (seed >> 10)) % 4 + 4) % 4;
    return MascotCharacter::forPersonaId(QString::fromLatin1(kPersonas[at]));
}

int debriefConfettiCount(const DebriefScreen& s) {
    // Zero means that the page creates no confetti widget. Apart from milestones, confetti is kept
    // for the verdict page of the two best bands.
    if (s.kind == DebriefScreenKind::milestone) return 24;
    if (s.kind != DebriefScreenKind::verdict) return 0;
    if (s.band == DebriefBand::flawless) return 40;
    if (s.band == DebriefBand::excellent) return 14;
    return 0;
}

// --- Stat tile

DebriefStatTile::DebriefStatTile(const DebriefStat& stat, QWidget* parent) : QWidget(parent) {
    // Gives each kind its own object name, such as "debrief-stat-accuracy", independent of the
    // translated label.
    setObjectName(QStringLiteral("debrief-stat-") + [&] {
        switch (stat.kind) {
            case DebriefStatKind::accuracy:
                return QStringLiteral("accuracy");
            case DebriefStatKind::averageScore:
                return QStringLiteral("averageScore");
            case DebriefStatKind::bestItem:
                return QStringLiteral("bestItem");
            case DebriefStatKind::spokenTime:
                return QStringLiteral("spokenTime");
            case DebriefStatKind::attempts:
                return QStringLiteral("attempts");
            case DebriefStatKind::sittings:
                return QStringLiteral("sittings");
            case DebriefStatKind::streak:
                return QStringLiteral("streak");
            case DebriefStatKind::minutesToday:
                break;
        }
        return QStringLiteral("minutesToday");
    }());
    setMinimumWidth(112);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    tokens::TvTextStyle label = tokens::tvMonoStyle();
    label.size = 11;
    const QString name = debriefStatLabel(AppLocalizations::of(parent ? parent : this), stat.kind);
    column->addWidget(debriefText(name, label, onSurfaceVariant(), {}, false, true), 0, Qt::AlignHCenter);
    tokens::TvTextStyle value;
    value.size = 26;
    value.weight = 700;
    value.height = 1.2;
    const QString shown = debriefStatValue(stat);
    column->addWidget(debriefText(shown, value, onSurface(), {}, false), 0, Qt::AlignHCenter);
    const auto detail = debriefStatDetail(AppLocalizations::of(parent ? parent : this), stat);
    if (detail) {
        tokens::TvTextStyle small;
        small.size = 12;
        auto* d = debriefText(*detail, small, onSurfaceVariant(), {}, false, false, true);
        // A longer detail is cut off with an ellipsis on screen; the accessible name set below
        // still carries it in full.
        d->setMaximumWidth(160);
        column->addWidget(d, 0, Qt::AlignHCenter);
    }
    setAccessibleName(name + QStringLiteral(" ") + shown +
                      (detail ? QStringLiteral(" ") + *detail : QString()));
}

// --- Progress segments

DebriefProgressSegments::DebriefProgressSegments(int count, int index, QWidget* parent)
    : QWidget(parent), count_(count), index_(index) {
    setObjectName(QStringLiteral("debrief-progress"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DebriefProgressSegments::setIndex(int index) {
    // Rebuilding the same page after a size change passes the same index, which must not start the
    // animation again.
    if (index == index_) return;
    index_ = index;
    // Stopping the old animation runs its stateChanged handler, which sets blend_ to 1. That is
    // why blend_ is set to 0 further down, after this call.
    if (animation_) animation_->stop();
    if (reducedMotionAt(this)) {
        blend_ = 1;
        update();
        return;
    }
    auto* a = new QVariantAnimation(this);
    a->setDuration(220);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        blend_ = v.toDouble();
        update();
    });
    // Stopped early, the bar stands lit.
    connect(a, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        // The change to running also arrives here and must be ignored, or the bar would be lit at
        // once.
        if (state != QAbstractAnimation::Stopped) return;
        blend_ = 1;
        update();
    });
    animation_ = a;
    blend_ = 0;
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void DebriefProgressSegments::paintEvent(QPaintEvent*) {
    // Also keeps the division by count_ below from dividing by zero.
    if (count_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double gap = 6;
    // The gaps come off first, then the rest is shared: 5 bars in 560 pixels leave 560 - 24 = 536,
    // or 107.2 each.
    const double w = (width() - gap * (count_ - 1)) / count_;
    const QColor lit = QColor::fromRgba(kDebriefGreen);
    const QColor muted = QColor::fromRgba(tokens::schemeOf(this).outlineVariant);
    for (int i = 0; i < count_; ++i) {
        // Bars up to the current one are lit and later ones muted. While the animation runs, the
        // current bar is mixed between the two: a blend_ of 0.25 is a quarter of the way from
        // muted to lit.
        QColor c = i <= index_ ? lit : muted;
        if (i == index_ && blend_ < 1) {
            c = QColor::fromRgbF(muted.redF() + (lit.redF() - muted.redF()) * blend_,
                                 muted.greenF() + (lit.greenF() - muted.greenF()) * blend_,
                                 muted.blueF() + (lit.blueF() - muted.blueF()) * blend_);
        }
        p.setBrush(c);
        p.drawRoundedRect(QRectF(i * (w + gap), 0, w, height()), 3, 3);
    }
}

// --- One page

DebriefPage::DebriefPage(DebriefScreen screen, const SessionDebriefFacts& facts, bool focusLayout,
                         QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)) {
    setObjectName(QStringLiteral("debrief-page"));
    // Reads screen_, because the `screen` parameter has already been moved from.
    const DebriefCopy copy = debriefCopyFor(AppLocalizations::of(parent ? parent : this), screen_, facts);
    std::vector<DebriefStat> stats;
    for (const DebriefStat& s : screen_.stats) {
        // With an average score the ring shows that average, so accuracy keeps its tile. Without
        // one the ring shows the passed share and the accuracy tile would repeat it.
        if (screen_.kind == DebriefScreenKind::verdict &&
            (s.kind == DebriefStatKind::averageScore ||
             (s.kind == DebriefStatKind::accuracy && !facts.averageScore)))
            continue;  // the verdict's graphic shows those numbers
        stats.push_back(s);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // On these kinds the mascot takes the place of the main graphic. On the others it is small,
    // stands below the hero and appears if debriefCompanionMood gives a mood.
    const bool largeCompanion = screen_.kind == DebriefScreenKind::close ||
                                screen_.kind == DebriefScreenKind::sitting ||
                                screen_.kind == DebriefScreenKind::milestone;
    const std::optional<MascotMood> mood = debriefCompanionMood(screen_);
    auto* hero = new DebriefHero(this);
    hero_ = hero;
    hero->setMinimumHeight(focusLayout ? 200 : 236);
    auto* heroLayout = new QVBoxLayout(hero);
    heroLayout->setContentsMargins(0, 0, 0, 0);
    // Runs at most once per page, either for the large companion or for the small one, so
    // companion_ and companionFade_ refer to a single mascot.
    const auto makeCompanion = [&](double size) {
        Mascot::Config m;
        m.mood = mood.value_or(MascotMood::happy);
        m.character = screen_.kind == DebriefScreenKind::close ? &debriefClosePersona(screen_.seed)
                                                               : &MascotCharacter::defaultCharacter();
        m.size = size;
        companion_ = new Mascot(m, hero);
        companion_->setObjectName(QStringLiteral("debrief-companion"));
        companionFade_ = new QGraphicsOpacityEffect(companion_);
        // Starts invisible; setProgress fades it in, so a page needs a setProgress call even when
        // nothing is animated.
        companionFade_->setOpacity(0);
        companion_->setGraphicsEffect(companionFade_);
        return companion_;
    };
    if (largeCompanion) {
        heroLayout->addWidget(makeCompanion(focusLayout ? 156 : 192), 0, Qt::AlignCenter);
    } else {
        graphic_ = debriefGraphicFor(screen_, facts, hero);
        if (graphic_) heroLayout->addWidget(graphic_, 0, Qt::AlignCenter);
    }
    if (screen_.kind == DebriefScreenKind::close || screen_.kind == DebriefScreenKind::milestone) {
        // The closing badge sits beside the large companion.
        DebriefBadge::Config badge =
            screen_.kind == DebriefScreenKind::milestone
                ? DebriefBadge::Config{DebriefGlyph::check, kDebriefGreen, std::nullopt, 64}
                : debriefCloseBadge(screen_);
        // debriefCloseBadge returns badges of diameter 128, too big beside the companion, so the
        // size is overridden for both kinds.
        badge.diameter = 64;
        graphic_ = new DebriefBadge(badge, hero);
        heroLayout->addWidget(graphic_, 0, Qt::AlignHCenter);
    }
    if (const int pieces = debriefConfettiCount(screen_); pieces > 0) {
        // Kept out of the hero's layout so that it can cover the other content; DebriefHero
        // resizes it through `overlay`.
        confetti_ = new DebriefConfetti(static_cast<int>(screen_.seed), pieces, hero);
        hero->overlay = confetti_;
    }
    column->addWidget(hero);
    if (screen_.kind == DebriefScreenKind::sitting) {
        // Without sitting facts the track is drawn as 1 of 1.
        const DebriefSitting sitting = facts.sitting.value_or(DebriefSitting{0, 1});
        sittingTrack_ = new DebriefSittingTrack(
            {facts.sitting ? sitting.done() : 1, facts.sitting ? sitting.count : 1}, this);
        column->addWidget(sittingTrack_);
    }
    // The lambda creates the mascot as a child of the hero; adding it to the column moves it to
    // the page itself.
    if (!largeCompanion && mood) column->addWidget(makeCompanion(focusLayout ? 64 : 80), 0, Qt::AlignHCenter);

    tokens::TvTextStyle headline;
    headline.size = focusLayout ? 26 : 30;
    headline.weight = 700;
    headline.height = 1.2;
    auto* h = debriefText(copy.headline, headline, onSurface(), QStringLiteral("debrief-headline"), true);
    h->setAccessibleDescription(AppLocalizations::of(this).accessibleRoleHeading());
    column->addWidget(h);
    if (!copy.body.isEmpty()) {
        tokens::TvTextStyle body;
        body.size = 16;
        body.height = 1.45;
        column->addWidget(
            debriefText(copy.body, body, onSurfaceVariant(), QStringLiteral("debrief-body"), true));
    }
    if (!stats.empty()) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("debrief-stats"));
        auto* flow = new FlowLayout(row, 12, 12, true);
        for (const DebriefStat& s : stats) flow->addWidget(new DebriefStatTile(s, row));
        column->addWidget(row, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height, so the content stays together at the top.
    column->addStretch(1);
}

void DebriefPage::setProgress(double t) {
    progress_ = std::clamp(t, 0.0, 1.0);
    if (graphic_) graphic_->setProgress(progress_);
    if (sittingTrack_) sittingTrack_->setProgress(progress_);
    if (confetti_) confetti_->setProgress(progress_);
    // The companion comes in later than the rest: its fade is 0 up to a progress of 0.35, half way
    // at 0.55 and complete at 0.75, before easing is applied.
    if (companionFade_)
        companionFade_->setOpacity(debriefEaseOut(std::clamp((progress_ - 0.35) / 0.4, 0.0, 1.0)));
}

void DebriefPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Hiding and showing the same page does not replay its entrance. A page rebuilt by the flow is
    // a new object and plays it again.
    if (started_) return;
    started_ = true;
    if (reducedMotionAt(this)) {
        // Still: no confetti, and the page at its final state.
        if (confetti_) {
            // Cleared before the delete, because the hero's resizeEvent would otherwise reach the
            // deleted widget.
            static_cast<DebriefHero*>(hero_)->overlay = nullptr;
            delete confetti_;
            confetti_ = nullptr;
        }
        setProgress(1);
        return;
    }
    setProgress(0);
    // A child of the page, so an entrance still running ends with the page when the flow replaces
    // it.
    auto* entrance = new QVariantAnimation(this);
    entrance->setDuration(kEntranceMs);
    entrance->setStartValue(0.0);
    entrance->setEndValue(1.0);
    entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(entrance, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setProgress(v.toDouble()); });
    entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- The flow

SessionDebriefFlow::SessionDebriefFlow(SessionDebriefFacts facts, std::vector<DebriefScreen> pages,
                                       std::function<void(DebriefAction)> onAction, QWidget* parent)
    : QWidget(parent), facts_(std::move(facts)), pages_(std::move(pages)), onAction_(std::move(onAction)) {
    setObjectName(QStringLiteral("session-debrief"));
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 20);
    auto* column = new QWidget(this);
    column->setMaximumWidth(560);
    outer->addStretch(1);
    // The column's large stretch lets it take nearly all the width until it reaches its maximum of
    // 560; after that the two outer stretches share the rest and centre it.
    outer->addWidget(column, 100);
    outer->addStretch(1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* top = new QHBoxLayout;
    segments_ = new DebriefProgressSegments(pageCount(), 0, column);
    top->addWidget(segments_, 1, Qt::AlignVCenter);
    TvButton::Config close;
    close.label = {};
    close.prefixIcon = TvIcon::close;
    close.kind = TvButtonKind::ghost;
    close.size = TvButtonSize::sm;
    close.shrinkWrap = true;
    close.key = QStringLiteral("debrief-close");
    close.onPressed = [this] { finish(DebriefAction::done); };
    close_ = new TvButton(std::move(close), column);
    // None of the three buttons takes focus, so Enter, Space and Escape go to the flow's
    // keyPressEvent instead of pressing a button.
    close_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(close_);
    layout->addLayout(top);

    pageSlot_ = new QVBoxLayout;
    pageSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(pageSlot_, 1);

    TvButton::Config primary;
    primary.kind = TvButtonKind::primary;
    primary.size = TvButtonSize::lg;
    primary.key = QStringLiteral("debrief-primary");
    primary.onPressed = [this] { advance(); };
    primary_ = new TvButton(std::move(primary), column);
    primary_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(primary_);
    TvButton::Config secondary;
    secondary.kind = TvButtonKind::ghost;
    secondary.key = QStringLiteral("debrief-secondary");
    secondary.onPressed = [this] {
        // The button is shown on the last page alone, so its action is read from pages_.back().
        if (!pages_.empty() && pages_.back().secondaryAction) finish(*pages_.back().secondaryAction);
    };
    secondary_ = new TvButton(std::move(secondary), column);
    secondary_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(secondary_);
    // Must come last: showPage uses the segments, the page slot and all three buttons.
    showPage(false);
}

bool SessionDebriefFlow::focusLayout() const {
    const QWidget* w = window();
    // Until the flow is placed in a window, window() is the flow itself and its size says nothing
    // yet. A fixed size stands in, and showEvent checks again.
    return usesFocusLayout(w && w != this ? w->size() : QSize(1280, 860));
}

void SessionDebriefFlow::showPage(bool animate) {
    if (pages_.empty()) return;
    const DebriefScreen& screen = pages_[static_cast<size_t>(index_)];
    // The old page is hidden at once, so the two are never seen together, and is deleted once
    // control is back in the event loop.
    if (page_) {
        pageSlot_->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    // Remembers the layout this page was built for; showEvent and resizeEvent compare against it
    // to decide on a rebuild.
    pageFocusLayout_ = focusLayout();
    page_ = new DebriefPage(screen, facts_, pageFocusLayout_, this);
    page_->setObjectName(QStringLiteral("debrief-page-") + QString::number(index_));
    pageSlot_->addWidget(page_);
    segments_->setIndex(index_);
    // Earlier pages always offer to continue. Just the last page uses its own primary and
    // secondary actions, with done as the fallback for the primary.
    const bool last = index_ == pageCount() - 1;
    // Starts from the button's current config, so the key, the kind and the press handler stay as
    // they were and just the label changes.
    TvButton::Config p = primary_->config();
    // Named here, not when built: the flow finds the window's catalogue once it is shown in it.
    const AppLocalizations& t = AppLocalizations::of(this);
    close_->setToolTip(t.commonClose());
    close_->setAccessibleName(t.commonClose());
    p.label = last ? debriefActionLabel(t, screen.primaryAction.value_or(DebriefAction::done))
                   : t.debriefContinue();
    primary_->setConfig(p);
    primary_->setAccessibleName(p.label);
    const bool hasSecondary = last && screen.secondaryAction.has_value();
    if (hasSecondary) {
        TvButton::Config s = secondary_->config();
        s.label = debriefActionLabel(t, *screen.secondaryAction);
        secondary_->setConfig(s);
        secondary_->setAccessibleName(s.label);
    }
    secondary_->setVisible(hasSecondary);
    if (!animate || reducedMotionAt(this)) return;
    // The new page fades in over the old one's place, sliding up from 4 % of its height.
    auto* fade = new QGraphicsOpacityEffect(page_);
    fade->setOpacity(0);
    page_->setGraphicsEffect(fade);
    auto* a = new QVariantAnimation(page_);
    a->setDuration(kCrossFadeMs);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setEasingCurve(QEasingCurve::OutCubic);
    // Guards the callbacks against a page that has already been destroyed.
    QPointer<DebriefPage> page(page_);
    connect(a, &QVariantAnimation::valueChanged, page_, [page, fade](const QVariant& v) {
        if (!page) return;
        const double t = v.toDouble();
        fade->setOpacity(t);
        // The top margin shrinks as the page fades in: for a page 500 high it is 20 pixels at t 0,
        // 10 at 0.5 and 0 at the end.
        page->setContentsMargins(0, static_cast<int>(std::lround((1 - t) * 0.04 * page->height())), 0, 0);
    });
    connect(a, &QVariantAnimation::finished, page_, [page] {
        if (!page) return;
        // Removing the effect deletes `fade`, and the page is painted directly again. No value
        // change follows `finished`, so the raw pointer above is not used after this.
        page->setGraphicsEffect(nullptr);
        page->setContentsMargins(0, 0, 0, 0);
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void SessionDebriefFlow::advance() {
    if (finished_ || pages_.empty()) return;
    // With three pages, index 0 and 1 step forward and index 2 falls through to finish. With no
    // pages advance has already returned, but the close button and Escape can still finish the
    // flow.
    if (index_ < pageCount() - 1) {
        ++index_;
        showPage(true);
        return;
    }
    finish(pages_.back().primaryAction.value_or(DebriefAction::done));
}

void SessionDebriefFlow::finish(DebriefAction action) {
    if (finished_) return;
    // Set before the callback runs, so a second key press or click while the page is closing
    // reports nothing more.
    finished_ = true;
    if (onAction_) onAction_(action);
}

void SessionDebriefFlow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            advance();
            return;
        case Qt::Key_Escape:
            finish(DebriefAction::done);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void SessionDebriefFlow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Built before the flow had a window: the page follows the window's size class.
    if (page_ && focusLayout() != pageFocusLayout_) showPage(false);
    // Key events reach keyPressEvent only while the flow has the focus, and its buttons refuse it.
    setFocus(Qt::OtherFocusReason);
}

void SessionDebriefFlow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Rebuilds when the size class changes, not on every resize. A hidden flow is skipped, because
    // showEvent makes the same check when it appears.
    if (page_ && isVisible() && focusLayout() != pageFocusLayout_) showPage(false);
}

QFuture<std::optional<DebriefAction>> showSessionDebrief(QWidget* context, const SessionDebriefFacts& facts,
                                                         NavItem item) {
    // Built without an action handler, because the handler needs a pointer to the flow, which
    // exists only after this line.
    auto* flow = new SessionDebriefFlow(facts, composeDebrief(facts), {});
    QPointer<SessionDebriefFlow> guard(flow);
    flow->setOnAction([guard](DebriefAction action) {
        // The guard is null once the flow has been destroyed, and then there is no page to pop.
        ShellNavigator* nav = guard ? ShellNavigator::of(guard) : nullptr;
        // Only while the debrief is the page on top; otherwise it is already leaving.
        if (!nav || !nav->topPage() || !nav->topPage()->isAncestorOf(guard)) return;
        nav->pop(QVariant(static_cast<int>(action)));
    });
    return pushShellScreen(context, item, flow).then([](PageResult result) -> std::optional<DebriefAction> {
        // A page that closes without a result, or with one that is not a number, gives no action.
        // The cast back to DebriefAction relies on the pop above having stored the enumerator as
        // an int.
        if (!result || !result->canConvert<int>()) return std::nullopt;
        return static_cast<DebriefAction>(result->toInt());
    });
}

QFuture<void> performDebriefAction(QWidget* sessionPage, DebriefAction action) {
    switch (action) {
        case DebriefAction::done:
        case DebriefAction::tryAgain: {
            ShellNavigator* nav = ShellNavigator::of(sessionPage);
            // Pops only while the session page is inside the top page, so that a page opened over
            // it is not closed by mistake. For tryAgain too, this function does no more than close
            // the page.
            if (nav && nav->topPage() && nav->topPage()->isAncestorOf(sessionPage)) nav->pop();
            return QtFuture::makeReadyFuture();
        }
        case DebriefAction::review:
            // The session page stays open, so nothing is popped and the future is ready at once.
            return QtFuture::makeReadyFuture();
        case DebriefAction::checkMic:
            break;
    }
    // The session page is not popped here either. The empty continuation drops the bool, so
    // callers get a plain QFuture<void>.
    return requestShellSettingsPanel(sessionPage, SettingsPanel::audio).then([](bool) {});
}

}  // namespace tarvello::app
