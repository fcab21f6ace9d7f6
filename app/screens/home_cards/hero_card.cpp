/*
 * Builds the workout card from a fixed Config and keeps it in step with three changing inputs: the
 * day's activity, the width and the language. Activity comes from the watcher or a direct
 * setActivity() call and flows through the card to the rings, and it also decides the gold look.
 * Width reaches CoachVisual::resizeEvent, which picks an arrangement, remakes the route chips and
 * buttons at the right size, then positions them. Language changes are handled by each widget for
 * its own texts. Route and buttons are deleted and remade, so pointers to them must not be kept.
 */
#include "screens/home_cards/hero_card.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/library_events/library_events.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/home_cards/coach_rings.hpp"
#include "screens/home_cards/home_card_atoms.hpp"
#include "screens/home_cards/workout_copy.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

// A fixed ink and not a scheme colour, because the disc beneath it is painted in kRingColors[0] in
// both themes.
constexpr QRgb kDiscInk = 0xFF0A3A2A;

QRgb mintInk(const tokens::TvColorScheme& s) {
    return s.isDark() ? 0xFF16D488 : 0xFF0E8A5A;
}
QRgb mintWash(const tokens::TvColorScheme& s) {
    // The dark wash is translucent, alpha 41 of 255 or about 16 percent, so the card shows through
    // it; the light one is opaque.
    return s.isDark() ? qRgba(0x16, 0xD4, 0x88, 41) : 0xFFD8FBE8;
}

}  // namespace

// ---- actions

HeroActions::HeroActions(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("workout-hero-actions"));
    rebuild();
}

// CoachVisual calls this on every resize. Without the early return, dragging a window edge would
// delete and remake both buttons at each step, although the flags change only at a breakpoint.
void HeroActions::setLayoutFlags(bool compact, bool stacked) {
    if (compact == config_.compact && stacked == config_.stacked) return;
    config_.compact = compact;
    config_.stacked = stacked;
    rebuild();
}

// Remakes the buttons and their layout from config_. The old layout has to go first, since a
// widget accepts no second layout while one is installed, and deleting a layout leaves its widgets
// alive, so the buttons are deleted separately. On the first call all three pointers are null and
// the deletes do nothing.
void HeroActions::rebuild() {
    delete layout();
    delete start_;
    delete why_;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const TvButtonSize size = config_.compact ? TvButtonSize::sm : TvButtonSize::md;
    // Complete wins over started: a finished workout normally has done blocks too, and must offer
    // "more" and not "continue".
    const QString startText = config_.complete  ? texts.workoutHeroMore()
                              : config_.started ? texts.workoutHeroContinue()
                                                : texts.workoutHeroStart();
    // A missing callback is replaced by an empty one, so the button always has something to call
    // and a press does nothing.
    start_ = new TvButton({.onPressed = config_.onStart ? config_.onStart : [] {},
                           .label = startText,
                           .kind = TvButtonKind::primary,
                           .size = size,
                           .shrinkWrap = !config_.stacked,
                           .key = QStringLiteral("workout-hero-cta")},
                          this);
    why_ = new TvButton({.onPressed = config_.onWhy ? config_.onWhy : [] {},
                         .label = texts.workoutHeroWhy(),
                         .kind = TvButtonKind::ghost,
                         .size = size,
                         .shrinkWrap = true,
                         .key = QStringLiteral("workout-hero-why")},
                        this);
    // Labels stay on one line: the buttons are held to the label's widest.
    const int widest = (config_.compact ? 180 : 360) + 48;
    // The limit is 180 + 48 = 228 pixels when compact and 360 + 48 = 408 otherwise.
    for (TvButton* b : {start_, why_}) b->setMaximumWidth(widest);
    if (config_.stacked) {
        // Stacked, the start button fills the column, so the limit just set is lifted for it; the
        // "why" button keeps its own.
        start_->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(start_);
        column->addWidget(why_, 0, Qt::AlignLeft);
    } else {
        auto* flow = new FlowLayout(this, 8, 8, false);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(start_);
        flow->addWidget(why_);
    }
    // Qt does not show a child added to a parent that is already visible, so a rebuild after the
    // first display needs these calls.
    start_->show();
    why_->show();
    updateGeometry();
}

// The flow layout wraps and its height depends on the width. The stacked column may have no such
// dependence, and then its size hint gives the height.
int HeroActions::heightForWidth(int width) const {
    return layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height();
}

void HeroActions::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(event);
}

// ---- route

CoachRouteNode::CoachRouteNode(Config config, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("workout-chip-") + config_.block.id);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label());
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The handler receives a reference to this node's own block. One that needs the block
        // after the route has been rebuilt must copy it, because the node is deleted with the old
        // route.
        if (config_.onTap) config_.onTap(config_.block);
    });
}

QString CoachRouteNode::label() const {
    return workoutBlockDisplayLabel(AppLocalizations::of(this), config_.block);
}

// Both sizeHint() and paintEvent() take their font here, so text is measured at the size it is
// drawn. The pixel size replaces the theme's; the rest of the style stays.
static QFont routeFont(bool compact, int weight) {
    QFont f = tokens::tvTheme().text.labelLarge.withWeight(weight).font();
    f.setPixelSize(compact ? 12 : 13);
    return f;
}

// Measured at weight 800 whatever the state, so the width does not depend on whether the block is
// current and the lighter labels fit as well. A 100 pixel label in a regular chip gives 6 + 24 + 8
// + 100 + 12 = 150 by 36. Labels over 200 pixels, or 140 when compact, are capped here and
// shortened when painted.
QSize CoachRouteNode::sizeHint() const {
    const int disc = config_.compact ? 20 : 24;
    const QFontMetrics fm(routeFont(config_.compact, 800));
    const int text = std::min(fm.horizontalAdvance(label()), config_.compact ? 140 : 200);
    return {6 + disc + 8 + text + 12, disc + 12};
}

void CoachRouteNode::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = tokens::schemeOf(this);
    QRgb fill = s.surfaceContainerHighest, border = s.surfaceContainerHighest, ink = s.onSurfaceVariant;
    int weight = 600;
    // Done is tested before current, here and for the disc below, so a node given both flags is
    // drawn as done.
    if (config_.done) {
        fill = border = mintWash(s);
        ink = mintInk(s);
    } else if (config_.current) {
        fill = s.surface;
        border = kRingColors[0];
        ink = s.onSurface;
        weight = 800;
    }
    // The 2 pixel pen is centred on the outline, so an inset of 1 keeps its outer half inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor::fromRgba(border), 2));
    p.setBrush(QColor::fromRgba(fill));
    p.drawRoundedRect(box, 12, 12);
    const int disc = config_.compact ? 20 : 24;
    const QRectF discBox(6, (height() - disc) / 2.0, disc, disc);
    if (config_.done) {
        paintIcon(p, TvIcon::check, discBox.adjusted(3, 3, -3, -3), QColor::fromRgba(mintInk(s)));
    } else if (config_.current) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kRingColors[0]));
        p.drawEllipse(discBox);
        QFont f = routeFont(config_.compact, 900);
        p.setFont(f);
        p.setPen(QColor::fromRgba(kDiscInk));
        p.drawText(discBox, Qt::AlignCenter, QString::number(config_.number));
    } else {
        paintIcon(p, workoutBlockIcon(config_.block), discBox.adjusted(3, 3, -3, -3),
                  QColor::fromRgba(s.onSurfaceVariant));
    }
    const QFont f = routeFont(config_.compact, weight);
    p.setFont(f);
    p.setPen(QColor::fromRgba(ink));
    // Leaves 10 pixels at the right where sizeHint() reserved 12. For the 150 pixel chip the disc
    // ends at 30 and the box is 150 - 30 - 8 - 10 = 102 wide, 2 more than the label, so a chip at
    // its hinted width does not shorten a label that was under the cap.
    const QRectF textBox(discBox.right() + 8, 0, width() - discBox.right() - 8 - 10, height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(f), label(), static_cast<int>(textBox.width())));
}

void CoachRouteNode::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(label());
        updateGeometry();
    }
    QAbstractButton::changeEvent(event);
}

CoachRoute::CoachRoute(const TodayWorkout& workout, bool compact,
                       std::function<void(const WorkoutBlock&)> onOpenBlock, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("workout-route"));
    auto* flow = new FlowLayout(this, compact ? 4 : 8, compact ? 4 : 8, false);
    flow->setContentsMargins(0, 0, 0, 0);
    // The current block is the first one not done, in plan order. With blocks a, b, c and only a
    // done, b is current and shows 2, since done blocks are counted too. When all are done this
    // stays empty, equals no id, and no chip is current.
    std::optional<QString> currentId;
    for (const WorkoutBlock& block : workout.plan.blocks)
        if (!workout.doneBlockIds.contains(block.id)) {
            currentId = block.id;
            break;
        }
    int number = 0;
    for (const WorkoutBlock& block : workout.plan.blocks) {
        auto* node = new CoachRouteNode({.number = ++number,
                                         .block = block,
                                         .done = workout.doneBlockIds.contains(block.id),
                                         .current = currentId == block.id,
                                         .compact = compact,
                                         .onTap = onOpenBlock},
                                        this);
        flow->addWidget(node);
        nodes_.append(node);
    }
}

int CoachRoute::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

// ---- coach visual

CoachVisual::CoachVisual(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("coach-visual"));
    rings_ = new CoachRings(config_.activity, this);
    actions_ = new HeroActions(config_.actions, this);
    // Starts with regular chips to match the initial value of arrangement_, which is wide; the
    // first resize replaces them if the width calls for compact ones.
    rebuildRoute(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

CoachVisual::Arrangement CoachVisual::arrangementFor(int width) {
    if (width < 300) return Arrangement::stacked;
    if (width < 520) return Arrangement::compact;
    return Arrangement::wide;
}

// Only the compact arrangement shrinks the rings: 104 from 300 to 419 pixels, 116 from 420 to 519.
// Stacked and wide use the full side.
int CoachVisual::ringsSideFor(int width) {
    if (arrangementFor(width) == Arrangement::compact) return width >= 420 ? 116 : 104;
    return kCoachRingsSide;
}

void CoachVisual::setActivity(const DailyActivity& activity) {
    config_.activity = activity;
    rings_->setActivity(activity);
}

// Deletes the old route with all its nodes, so anything taken from route() or nodes() earlier is
// dangling afterwards. The new route must be shown explicitly, as the visual may already be on
// screen.
void CoachVisual::rebuildRoute(bool compact) {
    delete route_;
    route_ = new CoachRoute(config_.workout, compact, config_.onOpenBlock, this);
    route_->show();
}

QSize CoachVisual::sizeHint() const {
    // A width of 560 falls in the wide arrangement; place() supplies the height that goes with it.
    return {560, place(560, false)};
}

// One routine both measures and positions, so the height promised by heightForWidth() follows the
// same arithmetic as the geometry set on resize. With apply false it moves nothing and only
// returns the total height. It reads route_ and actions_, so both must exist before any size
// query.
int CoachVisual::place(int w, bool apply) const {
    const Arrangement a = arrangementFor(w);
    const int side = ringsSideFor(w);
    auto set = [apply](QWidget* widget, QRect r) {
        if (apply) widget->setGeometry(r);
    };
    switch (a) {
        case Arrangement::stacked: {
            int y = 0;
            set(rings_, QRect((w - side) / 2, y, side, side));
            y += side + 12;
            const int routeH = route_->heightForWidth(w);
            set(route_, QRect(0, y, w, routeH));
            y += routeH + 12;
            const int actionsH = actions_->heightForWidth(w);
            set(actions_, QRect(0, y, w, actionsH));
            return y + actionsH;
        }
        case Arrangement::compact: {
            // At a width of 400 the rings take 104 and the route gets 400 - 104 - 16 = 280. The
            // taller of the two sets the row height and the other is centred against it.
            const int routeW = std::max(0, w - side - 16);
            const int routeH = route_->heightForWidth(routeW);
            const int rowH = std::max(side, routeH);
            set(rings_, QRect(0, (rowH - side) / 2, side, side));
            set(route_, QRect(side + 16, (rowH - routeH) / 2, routeW, routeH));
            const int actionsH = actions_->heightForWidth(w);
            set(actions_, QRect(0, rowH + 12, w, actionsH));
            return rowH + 12 + actionsH;
        }
        case Arrangement::wide: {
            const int colW = std::max(0, w - side - 24);
            const int routeH = route_->heightForWidth(colW);
            const int actionsH = actions_->heightForWidth(colW);
            const int colH = routeH + 12 + actionsH;
            // Route and actions are centred as one column: with rings of 132 and a column of 100,
            // the row is 132 high and the column starts at 16.
            const int rowH = std::max(side, colH);
            set(rings_, QRect(0, (rowH - side) / 2, side, side));
            const int top = (rowH - colH) / 2;
            set(route_, QRect(side + 24, top, colW, routeH));
            set(actions_, QRect(side + 24, top + routeH + 12, colW, actionsH));
            return rowH;
        }
    }
    return 0;
}

void CoachVisual::resizeEvent(QResizeEvent*) {
    const Arrangement a = arrangementFor(width());
    const bool compact = a != Arrangement::wide;
    // The second test catches chips whose size does not match the arrangement even though the
    // arrangement is unchanged. value(0) gives null for a plan without blocks, which ends the test
    // before nodes()[0] is reached.
    if (a != arrangement_ || (route_->nodes().value(0) && route_->nodes()[0]->config().compact != compact)) {
        arrangement_ = a;
        rebuildRoute(compact);
    }
    // Both rebuilds come before place(), because it asks the route and the actions for their
    // heights; placing first would use those of the old chips and buttons.
    actions_->setLayoutFlags(compact, a == Arrangement::stacked);
    place(width(), true);
}

// ---- the card

WorkoutHeroCard::WorkoutHeroCard(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("workout-hero-card"));
    // Comes before the watcher is made, so the widgets exist by the time an activity arrives.
    build();
    if (config_.readActivity) {
        watcher_ = new DailyActivityWatcher(
            config_.readActivity,
            config_.libraryRevision ? *config_.libraryRevision : LibraryEvents::instance().libraryRevision,
            this);
        // Connected before dependenciesChanged() is called, so a signal sent during that call
        // still reaches the card and is counted.
        connect(watcher_, &DailyActivityWatcher::activityChanged, this, [this] {
            ++activityReads_;
            setActivity(watcher_->activity());
        });
        watcher_->dependenciesChanged(config_.ambitionMinutes);
    }
}

// Either sign is enough: all the work done, or a plan whose status says completed. Without a
// workout the answer is false.
bool WorkoutHeroCard::complete() const {
    return config_.workout &&
           (config_.workout->isComplete() || config_.workout->status == WorkoutPlanStatus::completed);
}

void WorkoutHeroCard::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const auto& text = tokens::tvTheme().text;
    // A workout in hand wins over loadFailed. Without one, a failed load shows just the error
    // line, and otherwise the card hides at zero size. Both early returns leave visual_, details_
    // and titleRow_ null, which is why the other methods test them.
    if (!config_.workout) {
        if (!config_.loadFailed) {
            setFixedSize(0, 0);
            hide();
            return;
        }
        auto* content = new QWidget(this);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new HomeIcon(TvIcon::info, onSurfaceVariant(), 22, content), 0, Qt::AlignTop);
        error_ = new TvText({.style = text.bodyMedium, .color = onSurfaceVariant(), .wrap = true}, content);
        error_->setObjectName(QStringLiteral("workout-hero-error"));
        row->addWidget(error_, 1);
        outer->addWidget(
            new TvCard({.padding = {20, 20, 20, 20}, .borderRadius = 16, .plain = true}, content, this));
        syncTexts();
        return;
    }
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* eyebrowRow = new QHBoxLayout;
    eyebrowRow->setSpacing(6);
    eyebrowIcon_ = new HomeIcon(TvIcon::checkCircle, fixedColor(kDeepGreen), 16, content);
    eyebrowRow->addWidget(eyebrowIcon_);
    eyebrow_ = new TvText(
        {.style = text.labelMedium.withWeight(800).withLetterSpacing(0.8), .upperCase = true}, content);
    eyebrow_->setObjectName(QStringLiteral("workout-hero-eyebrow"));
    eyebrowRow->addWidget(eyebrow_);
    badge_ = new HomePill({.icon = TvIcon::stars,
                           .textColor = kGold,
                           .fillColor = qRgba(0xB5, 0x82, 0x00, 46),
                           .upperCase = true},
                          content);
    badge_->setObjectName(QStringLiteral("workout-hero-gold-badge"));
    eyebrowRow->addWidget(badge_);
    eyebrowRow->addStretch(1);
    column->addLayout(eyebrowRow);

    titleRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    // Also kept as a member, because resizeEvent() turns the row into a column on narrow cards.
    auto* titleRow = titleRow_;
    titleRow->setSpacing(10);
    title_ = new TvText({.style = text.titleLarge.withWeight(800), .wrap = true}, content);
    title_->setObjectName(QStringLiteral("workout-hero-title"));
    titleRow->addWidget(title_, 1);
    minutes_ = new TvText({.style = text.labelLarge,
                           .color = onSurfaceVariant(),
                           .alignment = Qt::AlignRight | Qt::AlignVCenter},
                          content);
    minutes_->setObjectName(QStringLiteral("workout-hero-minutes"));
    titleRow->addWidget(minutes_, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addLayout(titleRow);

    body_ = new TvText({.style = text.bodyMedium, .color = onSurfaceVariant(), .wrap = true}, content);
    body_->setObjectName(QStringLiteral("workout-hero-body"));
    column->addWidget(body_);
    column->addSpacing(10);

    const TodayWorkout& workout = *config_.workout;
    // The labels' complete and started flags are fixed here. That holds because config_.workout is
    // never changed after construction; a new workout needs a new card.
    visual_ = new CoachVisual({.activity = activity_,
                               .workout = workout,
                               .actions = {.complete = complete(),
                                           .started = !workout.doneBlockIds.isEmpty(),
                                           .onStart = config_.onStart,
                                           .onWhy = [this] { toggleWhy(); }},
                               .onOpenBlock = config_.onOpenBlock},
                              content);
    column->addWidget(visual_);

    details_ = new QWidget(content);
    details_->setObjectName(QStringLiteral("workout-hero-details"));
    new QVBoxLayout(details_);
    details_->layout()->setContentsMargins(0, 8, 0, 0);
    details_->layout()->setSpacing(6);
    details_->hide();
    column->addWidget(details_);
    // Beside a taller panel the card's extra height goes under its content.
    column->addStretch(1);

    auto* card = new TvCard({.padding = {20, 20, 20, 20}, .borderRadius = 16, .plain = true}, content, this);
    outer->addWidget(card);
    syncTexts();
}

// Sets every text and colour that depends on the language, on completion or on gold, and can be
// run again at any time after build(). On the error card only error_ exists, so the return must
// come before the other pointers are used.
void WorkoutHeroCard::syncTexts() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (error_) error_->setText(texts.workoutHeroError());
    if (!config_.workout) return;
    const bool isComplete = complete();
    // Gold follows the activity rings and completion follows the workout, so either can hold
    // without the other.
    const bool isGold = gold();
    const QRgb accent = isGold ? kGold : kDeepGreen;
    eyebrowIcon_->setVisible(isComplete);
    // The member is a plain QWidget pointer, so this cast, like the HomePill one below, relies on
    // build() creating exactly that type.
    static_cast<HomeIcon*>(eyebrowIcon_)->setColor(fixedColor(accent));
    auto eyebrow = eyebrow_->config();
    eyebrow.text = texts.workoutHeroEyebrow();
    eyebrow.color = fixedColor(accent);
    eyebrow_->setConfig(eyebrow);
    static_cast<HomePill*>(badge_)->setText(texts.workoutHeroGoldBadge());
    badge_->setVisible(isGold);
    title_->setText(isComplete ? texts.workoutHeroDoneTitle() : texts.workoutHeroTitle());
    if (isComplete) {
        minutes_->setText(QString());
        minutes_->hide();
    } else {
        QString line = texts.workoutHeroMinutes(config_.workout->remainingMinutes());
        if (config_.minutesLabel) line += QStringLiteral(" · ") + *config_.minutesLabel;
        minutes_->setText(line);
        minutes_->show();
    }
    QString bodyText;
    if (isComplete)
        bodyText = isGold ? texts.workoutHeroGoldBody() : texts.workoutHeroDoneBody();
    else
        bodyText = workoutSituationLabel(texts, config_.workout->plan.situation).value_or(QString());
    // The config is copied, changed and set back as a whole, which keeps the wrapping chosen in
    // build().
    auto body = body_->config();
    body.text = bodyText;
    body.style =
        isGold ? tokens::tvTheme().text.bodyMedium.withWeight(700) : tokens::tvTheme().text.bodyMedium;
    body.color = isGold ? fixedColor(kGold) : onSurfaceVariant();
    body_->setConfig(body);
    // An unfinished workout whose situation has no label yields an empty text, and the line is
    // then hidden so it takes no space.
    body_->setVisible(!bodyText.isEmpty());
    rebuildDetails();
}

void WorkoutHeroCard::setActivity(const DailyActivity& activity) {
    // Stored before syncTexts() runs, because gold() reads activity_; the other order would paint
    // the previous state.
    activity_ = activity;
    if (visual_) visual_->setActivity(activity);
    syncTexts();
}

void WorkoutHeroCard::toggleWhy() {
    showWhy_ = !showWhy_;
    rebuildDetails();
}

void WorkoutHeroCard::rebuildDetails() {
    if (!details_) return;
    QLayoutItem* item;
    // takeAt() hands the layout item to the caller, and an item does not own its widget, so both
    // are deleted here.
    while ((item = details_->layout()->takeAt(0))) {
        delete item->widget();
        delete item;
    }
    details_->setVisible(showWhy_);
    // Closed details hold no rows; they are made anew on each opening, and also by syncTexts()
    // while open, so their texts follow the language.
    if (!showWhy_) return;
    const AppLocalizations& texts = AppLocalizations::of(this);
    int i = 0;
    for (const WorkoutBlock& block : config_.workout->plan.blocks) {
        auto* line = new QWidget(details_);
        line->setObjectName(QStringLiteral("workout-hero-why-%1").arg(i++));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new HomeIcon(workoutBlockIcon(block), onSurfaceVariant(), 16, line), 0, Qt::AlignTop);
        auto* t = new TvText({.text = workoutBlockDisplayLabel(texts, block) + QStringLiteral(" — ") +
                                      workoutBlockReasonLabel(texts, block.reason),
                              .style = tokens::tvTheme().text.bodySmall,
                              .color = onSurfaceVariant(),
                              .wrap = true},
                             line);
        t->setObjectName(QStringLiteral("workout-hero-why-text"));
        row->addWidget(t, 1);
        details_->layout()->addWidget(line);
    }
}

void WorkoutHeroCard::resizeEvent(QResizeEvent* event) {
    // Narrow cards put the minutes under the title, which then has the whole width.
    if (titleRow_) {
        // The card's own width is tested. Its padding of 20 on each side leaves about 520 of these
        // 560 pixels, the width at which CoachVisual turns wide, so title row and visual switch at
        // about the same point.
        const bool narrow = width() < 560;
        titleRow_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        titleRow_->setSpacing(narrow ? 2 : 10);
    }
    QWidget::resizeEvent(event);
}

void WorkoutHeroCard::changeEvent(QEvent* event) {
    // Only the card's own texts are renewed here: HeroActions and the route nodes receive the same
    // event and renew theirs.
    if (event->type() == QEvent::LanguageChange) syncTexts();
    QWidget::changeEvent(event);
}

}  // namespace tarvello::app
