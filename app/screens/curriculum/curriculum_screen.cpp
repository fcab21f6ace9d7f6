/*
 * Shows the curriculum for the current language and level under a header, with a switch between
 * the path, training and challenges, or a notice when the track has no path. Settings changes and
 * finished library reads meet in refresh(), which picks the path for the track; header and body
 * then rebuild only when their state strings differ. Completed steps are read asynchronously and
 * cached per track, so a track's first build draws from an empty set and is refreshed later.
 * Completing a step re-reads that set and bumps the library revision, which makes the cached
 * tracks reload.
 */
#include "screens/curriculum/curriculum_screen.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "data/cefr_levels.hpp"
#include "data/language_display.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/curriculum/curriculum_bits.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/routed_shell.hpp"
#include "services/curriculum/curriculum_plan.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/exercises/exercise_catalog_section.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

constexpr int kBodyMaxWidth = 560;

// Identifiers, not the translated labels: they end up in the buttons' object names, such as
// "curriculum-segment-training", and in the state string that rebuildBody() compares.
QString segmentName(CurriculumSegment s) {
    switch (s) {
        case CurriculumSegment::path:
            return QStringLiteral("path");
        case CurriculumSegment::training:
            return QStringLiteral("training");
        case CurriculumSegment::challenges:
            return QStringLiteral("challenges");
    }
    return {};
}

// One of the switch's three equal buttons; the selected one fills over 160 ms.
class SegmentButton final : public QWidget {
  public:
    SegmentButton(QString label, bool selected, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), label_(std::move(label)), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label_);
        // Start and end both take the initial state, so a button created as selected is drawn
        // filled at once. setSelected() is what gives the animation a distance to cover.
        fill_ = new QVariantAnimation(this);
        fill_->setDuration(160);
        fill_->setStartValue(selected ? 1.0 : 0.0);
        fill_->setEndValue(selected ? 1.0 : 0.0);
        connect(fill_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        value_ = selected ? 1 : 0;
        setMinimumHeight(36);
    }
    void setSelected(bool selected) {
        const double to = selected ? 1 : 0;
        fill_->stop();
        fill_->setStartValue(value());
        fill_->setEndValue(to);
        fill_->start();
        // Takes over once the animation has ended: value() then no longer reads fill_ but returns
        // this target, so the painting rests at exactly 0 or 1.
        value_ = to;
    }
    double value() const {
        return fill_->state() == QAbstractAnimation::Running ? fill_->currentValue().toDouble() : value_;
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(label_) + 28, 36}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One fraction drives the pill's opacity and the label's blend from onSurfaceVariant to
        // surface, so the text stays readable as the fill darkens behind it. At 0.5 the pill is
        // half transparent and the label midway between both colours; at 0 no pill is drawn.
        const double v = value();
        if (v > 0) {
            QColor fill = QColor::fromRgba(s.onSurface);
            fill.setAlphaF(v);
            QPainterPath shape;
            // Half the height as radius gives fully round ends. In a button 36 high, the 3 px
            // inset leaves a box 30 high with a radius of 15.
            const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
            shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
            p.fillPath(shape, fill);
        }
        p.setFont(tokens::tvTheme().text.labelLarge.withWeight(600).font());
        p.setPen(QColor::fromRgba(tokens::lerpRgb(s.onSurfaceVariant, s.surface, v)));
        p.drawText(rect(), Qt::AlignCenter, label_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release has to land inside the button, so pressing and then dragging off it cancels
        // the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

  private:
    QString label_;
    std::function<void()> onTap_;
    QVariantAnimation* fill_;
    double value_ = 0;
};

// Wrapping is on for these texts, so a long translation grows downwards instead of forcing the
// card wider.
TvText* text(const QString& value, const tokens::TvTextStyle& style, ColorRole color, QWidget* parent,
             Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    return new TvText(
        {.text = value, .style = style, .color = std::move(color), .wrap = true, .alignment = align}, parent);
}

QWidget* trainingCard(const AppLocalizations& texts, std::function<void()> open, QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Top alignment keeps the disc beside the title when the body text wraps onto more lines.
    row->addWidget(new PathIconDisc(PathGlyph::fitness, 44, 24, fixedRgb(pathcolors::mintWash),
                                    fixedRgb(pathcolors::deepGreen), {}, 0, content),
                   0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(text(texts.curriculumTrainingTitle(),
                           tokens::tvTheme().text.titleMedium.withWeight(700), onSurface(), content));
    column->addWidget(
        text(texts.curriculumTrainingBody(), tokens::tvTheme().text.bodyMedium, onSurfaceVariant(), content));
    // Added to the column's own spacing, so the gap above the button is 6 + 6 = 12 rather than 6.
    column->addSpacing(6);
    column->addWidget(new TvButton({.onPressed = std::move(open),
                                    .label = texts.curriculumTrainingOpen(),
                                    .kind = TvButtonKind::primary,
                                    .size = TvButtonSize::sm,
                                    .key = QStringLiteral("curriculum-open-training")},
                                   content),
                      0, Qt::AlignLeft);
    row->addLayout(column, 1);
    auto* card = new TvCard({.key = QStringLiteral("curriculum-training-card")}, content, parent);
    return card;
}

QWidget* unavailableState(const AppLocalizations& texts, std::function<void()> open, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("curriculum-unavailable"));
    // The cap is narrower than the body, so the texts wrap into a compact block, which
    // rebuildBody() then centres.
    box->setMaximumWidth(420);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 48, 0, 24);
    column->setSpacing(10);
    column->addWidget(
        new PathIconDisc(
            TvIcon::route, 56, 30, [](const tokens::TvTheme& t) { return t.scheme.surfaceContainerHigh; },
            fixedRgb(pathcolors::deepGreen), {}, 0, box),
        0, Qt::AlignHCenter);
    auto* title = text(texts.curriculumUnavailableTitle(), tokens::tvTheme().text.titleLarge.withWeight(700),
                       onSurface(), box, Qt::AlignHCenter | Qt::AlignTop);
    title->setObjectName(QStringLiteral("curriculum-unavailable-title"));
    column->addWidget(title);
    column->addWidget(text(texts.curriculumUnavailableBody(), tokens::tvTheme().text.bodyMedium,
                           onSurfaceVariant(), box, Qt::AlignHCenter | Qt::AlignTop));
    column->addSpacing(6);
    column->addWidget(new TvButton({.onPressed = std::move(open),
                                    .label = texts.curriculumTrainingOpen(),
                                    .kind = TvButtonKind::outline,
                                    .size = TvButtonSize::sm,
                                    .key = QStringLiteral("curriculum-unavailable-open-training")},
                                   box),
                      0, Qt::AlignHCenter);
    return box;
}

QWidget* challengesTeaser(const AppLocalizations& texts, QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Left alignment keeps the badge at its own width; without it the column would stretch the
    // pill across the card. Its fill and ink are fixed values, not roles of the theme.
    column->addWidget(new PathPill({.text = texts.curriculumComingSoonBadge(),
                                    .style = tokens::tvTheme().text.labelSmall.withWeight(700),
                                    .fill = fixedRgb(0xFFFFF1C9),
                                    .ink = fixedRgb(0xFF8A5D00),
                                    .padding = {10, 3, 10, 3}},
                                   content),
                      0, Qt::AlignLeft);
    column->addWidget(text(texts.curriculumChallengesTeaserTitle(),
                           tokens::tvTheme().text.titleMedium.withWeight(700), onSurface(), content));
    column->addWidget(text(texts.curriculumChallengesTeaserBody(), tokens::tvTheme().text.bodyMedium,
                           onSurfaceVariant(), content));
    return new TvCard({.key = QStringLiteral("curriculum-challenges-teaser")}, content, parent);
}

}  // namespace

// --- Segment control

CurriculumSegmentControl::CurriculumSegmentControl(CurriculumSegment selected,
                                                   std::function<void(CurriculumSegment)> onSelect,
                                                   QWidget* parent)
    : QWidget(parent), selected_(selected) {
    setObjectName(QStringLiteral("curriculum-segments"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(0);
    // The order has to match the numeric values of CurriculumSegment, because button() and the tap
    // handler index buttons_ by the enum cast to int. A tab added or moved here without the enum
    // would light up the wrong button.
    const std::pair<CurriculumSegment, QString> tabs[] = {
        {CurriculumSegment::path, texts.curriculumTabPath()},
        {CurriculumSegment::training, texts.curriculumTabTraining()},
        {CurriculumSegment::challenges, texts.curriculumTabChallenges()}};
    for (const auto& [segment, label] : tabs) {
        auto* button = new SegmentButton(
            label, segment == selected,
            [this, segment = segment, onSelect] {
                // A tap on the tab already selected leaves the buttons alone but still reaches
                // onSelect, so the receiver must tolerate repeats; selectSegment() returns early
                // on them.
                if (segment != selected_) {
                    for (int i = 0; i < buttons_.size(); ++i)
                        static_cast<SegmentButton*>(buttons_[i])->setSelected(i == static_cast<int>(segment));
                    selected_ = segment;
                }
                if (onSelect) onSelect(segment);
            },
            this);
        button->setObjectName(QStringLiteral("curriculum-segment-") + segmentName(segment));
        row->addWidget(button, 1);
        buttons_.append(button);
    }
}

// Answers null for a segment that has no button, since QList::value() falls back to a default
// value for an index out of range.
QWidget* CurriculumSegmentControl::button(CurriculumSegment segment) const {
    return buttons_.value(static_cast<int>(segment));
}

void CurriculumSegmentControl::paintEvent(QPaintEvent*) {
    const auto& s = tokens::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px outline on the pixel row inside the edge. At a width
    // of 300 the line runs along 0.5 and 299.5, covering the outermost pixels without being
    // clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(shape, QColor::fromRgba(s.surfaceContainerLow));
    p.strokePath(shape, QPen(QColor::fromRgba(s.outlineVariant), 1));
}

// --- Training segment

CurriculumTrainingSegment::CurriculumTrainingSegment(Env env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("curriculum-training"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    ExerciseAvailability declared;
    try {
        declared = declaredExerciseAvailability(env_.language);
    } catch (...) {
        // Without the language registry nothing is declared; the resolved answer may follow.
    }
    // Built at once from the declared availability and marked as unresolved, so the section has
    // something to show while the real answer is still being worked out.
    section_ = new ExerciseCatalogSection({.availability = declared,
                                           .languageCode = env_.language,
                                           .onStart = env_.onStartExercise,
                                           .resolved = false},
                                          this);
    column->addWidget(section_);
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    column->addWidget(trainingCard(texts, env_.openTraining, this));
    // With no resolver given, the declared availability remains for the life of the segment and
    // provisional_ is left untouched.
    if (!env_.resolveAvailability) return;
    QPointer<CurriculumTrainingSegment> self(this);
    thenOn(env_.resolveAvailability(env_.language), this, [self](QFuture<ExerciseAvailability> f) {
        if (!self) return;
        try {
            if (f.isCanceled()) return;
            const ExerciseAvailability resolved = f.result();
            // The configuration is copied, changed and set as a whole, which carries the language
            // code and the start callback over to the update.
            auto config = self->section_->config();
            config.availability = resolved;
            config.resolved = true;
            self->section_->setConfig(config);
            // Reached only after the section has taken the resolved answer; a cancelled or failed
            // resolution skips it, so the flag keeps telling the two cases apart.
            self->provisional_ = false;
        } catch (...) {
            // The declared availability stays.
        }
    });
}

// --- Screen

CurriculumScreen::CurriculumScreen(Env env, QWidget* parent)
    : QWidget(parent),
      LibraryRevisionListener(env.libraryRevision ? *env.libraryRevision
                                                  : LibraryEvents::instance().libraryRevision),
      env_(std::move(env)) {
    // The base classes are initialised before env_ is moved from env, so the listener above still
    // reads libraryRevision from an intact argument. Its choice of notifier has to match
    // revision().
    setObjectName(QStringLiteral("curriculum-screen"));
    if (!env_.previews) env_.previews = defaultExercisePreviews();
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("curriculum-scroll"));
    // The canvas follows the viewport's width, which is why the horizontal scroll bar can be off.
    // Its layout has to be in place before setWidget() is called below.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget(this);
    canvas->setObjectName(QStringLiteral("curriculum-canvas"));
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(20, 8, 20, 40);
    body_ = new QWidget(canvas);
    body_->setObjectName(QStringLiteral("curriculum-body"));
    body_->setMaximumWidth(kBodyMaxWidth);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(24);
    // The stretches of 1, 100 and 1 give the body nearly all the width until its maximum stops it,
    // after which the sides share the rest. On a canvas 1000 wide, the margins leave 960, the body
    // takes 560 and each side 200; on one 400 wide, the body gets about 353 of 360.
    centre->addStretch(1);
    centre->addWidget(body_, 100);
    centre->addStretch(1);
    scroll_->setWidget(canvas);
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which switches the canvas's background filling on; earlier,
    // this call would be undone and the canvas would paint over what lies behind it.
    canvas->setAutoFillBackground(false);
    layout_->addWidget(scroll_, 1);
    if (env_.settings) {
        // Language and level together make up the track, so a change of either one rebuilds from
        // track(). The new value is ignored here because refresh() reads the settings itself.
        subscriptions_.push_back(env_.settings->l2Language.listen([this](const QString&) { refresh(); }));
        subscriptions_.push_back(
            env_.settings->targetProficiencyLevel.listen([this](const QString&) { refresh(); }));
    }
    // The first build. It also starts the first library read, through completedForTrack().
    refresh();
}

CurriculumScreen::~CurriculumScreen() = default;

// The language and level that everything shown is keyed by. Without settings it is the fixed pair
// en-US and B1; otherwise the level is the one stored for that language, normalised before it
// becomes part of a cache key.
CurriculumScreen::Track CurriculumScreen::track() const {
    if (!env_.settings) return {QStringLiteral("en-US"), QStringLiteral("B1")};
    const QString language = env_.settings->l2Language.value();
    return {language, normalizePracticeLevel(env_.settings->practiceLevelForL2(language))};
}

void CurriculumScreen::selectSegment(CurriculumSegment segment) {
    if (segment == segment_) return;
    segment_ = segment;
    // An empty state matches none that rebuildBody() composes, so the body is built anew for the
    // segment.
    bodyState_.clear();
    refresh();
    // Comes after the rebuild, so the new segment opens at its top instead of at the offset
    // scrolled to in the previous one.
    scroll_->verticalScrollBar()->setValue(0);
}

// Answers without waiting: the cached set if there is one, otherwise an empty set while a read is
// under way. The refresh after that read then finds the cache filled.
QSet<QString> CurriculumScreen::completedForTrack(const Track& t) {
    const QString key = t.key();
    if (const auto it = completed_.constFind(key); it != completed_.constEnd()) return *it;
    if (!requested_.contains(key)) loadCompleted(t, true);
    return {};
}

// Reads the completed steps and the resolved path of one track into the caches, then refreshes.
// emptyOnError separates a first load, which must leave something in the cache, from a reload,
// which must not replace known progress with nothing.
void CurriculumScreen::loadCompleted(const Track& t, bool emptyOnError) {
    const QString key = t.key();
    // Marked before the read even starts, so refreshes that arrive in the meantime do not queue a
    // second read of the same track.
    requested_.insert(key);
    QPointer<CurriculumScreen> self(this);
    // On a later turn of the event loop, so a build never waits on storage.
    QTimer::singleShot(0, this, [self, t, key, emptyOnError] {
        if (!self) return;
        struct Loaded {
            QSet<QString> ids;
            std::optional<CurriculumPath> path;
        };
        const RecordUsageEvent record = self->env_.recordEvent;
        QFuture<Loaded> load =
            usingCurriculumLibrary<Loaded>(self->env_.openLibrary, [t, record](ErrorLibrary& library) {
                // The intermediate steps are given the application object and not the screen; only
                // the final step below is given the screen. They also use the library through a
                // bare pointer, so it has to stay open until the whole returned future has
                // finished.
                QObject* loop = QCoreApplication::instance();
                ErrorLibrary* lib = &library;
                return chainFuture(
                    CurriculumProgressStore(library).completedStepIds(t.language, t.level), loop,
                    [t, record, lib, loop](QSet<QString> ids) {
                        return chainFuture(
                            CurriculumPlanResolver(*lib).resolve(t.language, t.level, ids), loop,
                            [t, record, lib, loop, ids](ResolvedCurriculumPlan plan) {
                                const RecordUsageEvent rec =
                                    record
                                        ? record
                                        : RecordUsageEvent([](const QString&, const nlohmann::ordered_json&) {
                                              return QtFuture::makeReadyFuture();
                                          });
                                return chainFuture(
                                    PathProgressReporter(*lib, rec).report(t.language, t.level, plan.path),
                                    loop, [ids, plan] {
                                        // Ids and path are handed over together, and the plan was
                                        // resolved from these very ids, so both caches describe
                                        // the same progress. This happens only once the report has
                                        // finished.
                                        return QtFuture::makeReadyFuture(Loaded{ids, plan.path});
                                    });
                            });
                    });
            });
        thenOn(load, self, [self, key, emptyOnError](QFuture<Loaded> f) {
            if (!self) return;
            try {
                // Turned into an exception so that a cancelled load takes the same route as a
                // failed one.
                if (f.isCanceled()) throw std::runtime_error("cancelled");
                const Loaded loaded = f.result();
                self->completed_.insert(key, loaded.ids);
                self->resolved_.insert(key, loaded.path);
            } catch (...) {
                // A first load that fails shows the preview with nothing done; a reload keeps what was there.
                if (!emptyOnError) return;
                // The empty entry also counts as an answer in completedForTrack(), so later
                // refreshes do not repeat the failed read. The next library revision does, as it
                // reloads each cached track.
                self->completed_.insert(key, {});
            }
            self->refresh();
        });
    });
}

// Reloads the tracks already cached while their old sets stay in place, so the path does not drop
// back to nothing done in between. A track whose first read is still pending is not among them;
// clearing its mark lets a later refresh ask again.
void CurriculumScreen::onLibraryRevisionChanged() {
    requested_.clear();
    for (const QString& key : completed_.keys()) {
        // Undoes Track::key(): "en-US|B1" has its bar at 5, giving "en-US" and "B1". The split is
        // at the first bar, so a language code must not contain one.
        const qsizetype bar = key.indexOf('|');
        loadCompleted({key.left(bar), key.mid(bar + 1)}, false);
    }
}

void CurriculumScreen::refresh() {
    const Track t = track();
    const QSet<QString> completed = completedForTrack(t);
    std::optional<CurriculumPath> path;
    // Two things can be missing here: the track's entry, before its read has finished, and the
    // path inside the entry. In both cases the path is computed from the completed ids instead,
    // and if that gives none either, the body shows the unavailable notice.
    if (const auto it = resolved_.constFind(t.key()); it != resolved_.constEnd() && it->has_value())
        path = *it;
    if (!path) path = resolvedCurriculumFor(t.language, completed, t.level);
    // Kept so that startStep() launches from the same path the learner is looking at.
    shown_ = path;
    rebuildHeader(path, t);
    rebuildBody(path, t);
}

void CurriculumScreen::selectNav(NavItem item) {
    // A handler from the environment replaces the shell's navigation entirely; the two are not
    // both run.
    if (env_.selectNav) {
        env_.selectNav(item);
        return;
    }
    (void)selectShellNav(this, item);
}

void CurriculumScreen::rebuildHeader(const std::optional<CurriculumPath>& path, const Track& t) {
    // Holds what the header displays that can change: track, counts and title. With 3 of 40 steps
    // done it begins "en-US|B1|3|40|"; -1 stands for no path, which differs from a path with 0
    // steps done. A new value shown in the header has to be added here, or its changes will not
    // appear.
    const QString state = QStringLiteral("%1|%2|%3|%4")
                              .arg(t.key())
                              .arg(path ? path->completedSteps() : -1)
                              .arg(path ? path->totalSteps() : -1)
                              .arg(AppLocalizations::of(this).curriculumTitle());
    if (header_ && state == headerState_) return;
    headerState_ = state;
    const AppLocalizations& texts = AppLocalizations::of(this);
    QList<QWidget*> actions;
    auto* level = new PathPill({.text = t.level,
                                .style = tokens::tvMonoStyle().withSize(13).withWeight(700),
                                .fill = [](const tokens::TvTheme& th) { return th.scheme.surface; },
                                .border = [](const tokens::TvTheme& th) { return th.scheme.outline; },
                                .ink = [](const tokens::TvTheme& th) { return th.scheme.onSurface; },
                                .padding = {12, 7, 10, 7},
                                .icon = PathIcon(PathGlyph::school),
                                .iconColor = fixedRgb(pathcolors::deepGreen),
                                .trailingIcon = PathIcon(TvIcon::expandMore),
                                .onTap =
                                    [self = QPointer<CurriculumScreen>(this)] {
                                        if (!self) return;
                                        // As with navigation, the environment's handler has
                                        // precedence and the shell's language panel is the
                                        // fallback.
                                        if (self->env_.openLanguageSettings)
                                            self->env_.openLanguageSettings();
                                        else
                                            (void)requestShellSettingsPanel(self, SettingsPanel::language);
                                    }});
    level->setObjectName(QStringLiteral("curriculum-level-chip"));
    level->setToolTip(texts.curriculumLevelChipTooltip());
    actions.append(level);
    if (path) {
        auto* progress =
            new PathPill({.text = texts.curriculumCompletedOf(path->completedSteps(), path->totalSteps()),
                          .style = tokens::tvTheme().text.labelLarge.withWeight(600),
                          .fill = fixedRgb(pathcolors::mintWash),
                          .border = fixedRgb(pathcolors::mint),
                          .ink = fixedRgb(pathcolors::darkInk),
                          .padding = {12, 7, 12, 7},
                          .icon = PathIcon(TvIcon::route),
                          .iconColor = fixedRgb(pathcolors::deepGreen)});
        progress->setObjectName(QStringLiteral("curriculum-progress-chip"));
        actions.append(progress);
    }
    auto* header =
        new DesktopHeader({.eyebrow = texts.curriculumEyebrow() + QStringLiteral(" · ") +
                                      localizedLanguageShortLabel(texts.interfaceTexts(), t.language),
                           .title = texts.curriculumTitle(),
                           .actions = actions},
                          this);
    header->setObjectName(QStringLiteral("curriculum-header"));
    // The new header takes the old one's place in the layout. The old one is hidden at once but
    // deleted from the event loop, so a handler still running inside it does not lose its widget.
    if (header_) {
        layout_->replaceWidget(header_, header);
        header_->hide();
        header_->deleteLater();
    } else {
        // The scroll area is already in the layout by now, so the first header has to be inserted
        // at index 0 to come above it.
        layout_->insertWidget(0, header);
    }
    header_ = header;
    header_->show();
}

void CurriculumScreen::rebuildBody(const std::optional<CurriculumPath>& path, const Track& t) {
    const QString viewKey = path ? path->language + '|' + t.level : QString();
    // Identifies which body is built, for example "path|training|en|B1". Progress is left out on
    // purpose: it reaches the existing view through setPath() below, which can keep the opened
    // step, while a rebuild would close it.
    const QString state =
        QStringLiteral("%1|%2|%3")
            .arg(path ? QStringLiteral("path") : QStringLiteral("none"), segmentName(segment_), viewKey);
    if (state == bodyState_) {
        // Same track and segment: only the path's progress may have moved.
        if (path && pathView_) pathView_->setPath(*path, t.language);
        return;
    }
    bodyState_ = state;
    // Taking an item out of the layout deletes neither the item nor its widget, so both are
    // disposed of here. The widgets go through deleteLater() because one of them may still be
    // handling an event.
    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Both pointed at widgets now due for deletion. The path segment alone sets pathView_ again,
    // so the shortcut above leaves the other segments untouched.
    pathView_ = nullptr;
    segments_ = nullptr;
    const AppLocalizations& texts = AppLocalizations::of(this);
    QPointer<CurriculumScreen> self(this);
    const auto openTraining = [self] {
        if (self) self->selectNav(NavItem::drills);
    };
    // Without a path there is no switch either: the notice and its button to the drills are the
    // whole body.
    if (!path) {
        bodyLayout_->addWidget(unavailableState(texts, openTraining, body_), 0, Qt::AlignHCenter);
        bodyLayout_->addStretch(1);
        return;
    }
    segments_ = new CurriculumSegmentControl(
        segment_,
        [self](CurriculumSegment s) {
            if (self)
                QTimer::singleShot(0, self, [self, s] {
                    if (self) self->selectSegment(s);
                });
        },
        body_);
    bodyLayout_->addWidget(segments_);
    switch (segment_) {
        case CurriculumSegment::path: {
            pathView_ =
                new CurriculumPathView({.path = *path,
                                        .language = t.language,
                                        .onStart =
                                            [self](const CurriculumUnit& unit, const CurriculumStep& step) {
                                                if (self) self->startStep(unit, step);
                                            },
                                        .previews = env_.previews},
                                       body_);
            pathView_->setObjectName(QStringLiteral("curriculum-path-view"));
            pathViewKey_ = viewKey;
            bodyLayout_->addWidget(pathView_);
            break;
        }
        case CurriculumSegment::training: {
            // Copied out of env_, so the callback held by the segment does not refer to the screen
            // at all.
            const auto launch = env_.launchExercise;
            bodyLayout_->addWidget(
                new CurriculumTrainingSegment({.language = t.language,
                                               .resolveAvailability = env_.resolveAvailability,
                                               .onStartExercise =
                                                   [launch](const ExerciseKind& kind) {
                                                       if (launch) (void)launch(kind);
                                                   },
                                               .openTraining = openTraining},
                                              body_));
            break;
        }
        case CurriculumSegment::challenges:
            bodyLayout_->addWidget(challengesTeaser(texts, body_));
            break;
    }
    // Takes up the spare height, keeping a short body at the top instead of spreading it over the
    // viewport.
    bodyLayout_->addStretch(1);
}

void CurriculumScreen::startStep(const CurriculumUnit& unit, const CurriculumStep& step) {
    if (!env_.launchStep) return;
    // Fixed at the start: if the learner changes language or level while the lesson runs, its
    // progress is still stored under the track it belongs to.
    const Track t = track();
    QPointer<CurriculumScreen> self(this);
    // The step runs in the path shown, which it hands on along when it cannot run.
    CurriculumPath path;
    if (shown_) {
        path = *shown_;
    } else {
        path.units = {unit};
    }
    thenOn(env_.launchStep(path, step), this, [self, t](QFuture<bool> f) {
        if (!self) return;
        bool completed = false;
        try {
            // Only a future that finished with true counts. Cancelled, false and failed all leave
            // completed as false and end at the return below.
            completed = !f.isCanceled() && f.result();
        } catch (...) {
        }
        // An abandoned or unrecorded lesson changes nothing.
        if (!completed) return;
        thenOn(usingCurriculumLibrary<QSet<QString>>(
                   self->env_.openLibrary,
                   [t](ErrorLibrary& library) {
                       return CurriculumProgressStore(library).completedStepIds(t.language, t.level);
                   }),
               self, [self, t](QFuture<QSet<QString>> ids) {
                   if (!self) return;
                   try {
                       // Puts the new set in the cache before the revision changes, so this track
                       // is sure to be among those that onLibraryRevisionChanged() reloads. That
                       // reload also renews the resolved path, which is not touched here.
                       if (!ids.isCanceled()) self->completed_.insert(t.key(), ids.result());
                   } catch (...) {
                   }
                   // Runs even when the read above failed, since the step itself was completed and
                   // other listeners have to hear of it. The reload gives this screen another try
                   // at reading it.
                   self->revision().set(self->revision().value() + 1);
               });
    });
}

// Makes the same choice as the constructor does for the listener. If the two differed, a bump from
// startStep() would go to a notifier this screen does not listen to.
Notifier<std::int64_t>& CurriculumScreen::revision() const {
    return env_.libraryRevision ? *env_.libraryRevision : LibraryEvents::instance().libraryRevision;
}

void CurriculumScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        // The texts are fixed in the widgets when they are built, and the body's state string
        // holds none of them, so without clearing it the body would stay in the old language. The
        // path view is created anew as well, which closes an opened step.
        headerState_.clear();
        bodyState_.clear();
        refresh();
    }
    QWidget::changeEvent(e);
}

}  // namespace tarvello::app
