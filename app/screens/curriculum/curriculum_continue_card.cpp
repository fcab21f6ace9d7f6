#include "screens/curriculum/curriculum_continue_card.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "l10n/app_localizations.hpp"
#include "screens/curriculum/curriculum_bits.hpp"
#include "screens/home/routed_shell.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

constexpr int kCardPadding = 20;

// The unit holding the step of that id; none when no unit does.
const CurriculumUnit* unitOf(const CurriculumPath& path, const QString& stepId) {
    for (const CurriculumUnit& unit : path.units)
        for (const CurriculumStep& step : unit.steps)
            if (step.id == stepId) return &unit;
    return nullptr;
}

// A trail node's label in at most two lines broken between words, the second cut after a whole
// word; a word wider than the node is written smaller rather than cut inside itself. Scripts
// written without spaces break where the language allows a line break (Japanese between its
// phrases), each piece standing for a word.
struct TrailLabel {
    QFont font;
    QStringList lines;
};

// `text` in the pieces a line may break between, by the language's rules.
QStringList unbreakablePieces(const QString& text, const QString& localeName) {
    QStringList pieces;
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype start = TvText::lineBreakAtOrBefore(text, end - 1, localeName);
        pieces.prepend(text.mid(start, end - start));
        end = start;
    }
    return pieces;
}

TrailLabel layTrailLabel(QFont font, const QString& text, int width, const QString& localeName) {
    const QChar::Script script = text.isEmpty() ? QChar::Script_Common : text.front().script();
    const bool spaceless =
        script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
    const QStringList words =
        spaceless ? unbreakablePieces(text, localeName) : text.split(u' ', Qt::SkipEmptyParts);
    const QString space = spaceless ? QString() : QStringLiteral(" ");
    int longest = 0;
    for (const QString& word : words) longest = std::max(longest, QFontMetrics(font).horizontalAdvance(word));
    if (longest > width && font.pixelSize() > 0)
        font.setPixelSize(std::max(9, font.pixelSize() * width / longest));
    const QFontMetrics fm(font);
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString longer = line.isEmpty() ? words[i] : line + space + words[i];
        if (line.isEmpty() || fm.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        lines << line;
        line = TvText::elidedAtWord(fm, words.mid(i).join(space), width, localeName);
        break;
    }
    if (!line.isEmpty()) lines << line;
    return {font, lines};
}

// One node of the card's trail: its circle in a 65-high box over its label of up to two lines.
class TrailNode final : public QWidget {
  public:
    TrailNode(const CurriculumStep& step, bool current, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), step_(step), current_(current), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("curriculum-trail-") + step.id);
        const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
        label_ = curriculumStepLabel(texts, step);
        const bool tappable = onTap_ && (step.state == CurriculumStepState::current ||
                                         step.state == CurriculumStepState::completed);
        if (!tappable) onTap_ = nullptr;
        if (onTap_) {
            tap_ = new QWidget(this);
            tap_->setObjectName(QStringLiteral("curriculum-trail-tap-") + step.id);
            tap_->setCursor(Qt::PointingHandCursor);
            tap_->setAccessibleName(label_);
            tap_->setAccessibleDescription(texts.accessibleRoleButton());
            tap_->installEventFilter(this);
            tap_->setToolTip(step.state == CurriculumStepState::completed
                                 ? texts.curriculumPracticeAgain(label_)
                                 : label_);
        } else {
            setToolTip(step.state == CurriculumStepState::locked ? texts.curriculumLocked() : label_);
        }
    }
    bool tappable() const { return static_cast<bool>(onTap_); }
    QString tooltipText() const { return tap_ ? tap_->toolTip() : toolTip(); }

  protected:
    void resizeEvent(QResizeEvent*) override {
        if (tap_) tap_->setGeometry(rect());
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == tap_ && e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton && tap_->rect().contains(m->position().toPoint()) && onTap_)
                onTap_();
        }
        return QWidget::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent*) override {
        const tokens::TvTheme& theme = tokens::tvThemeOf(this);
        const auto& s = theme.scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double d = current_ ? 52 : 44;
        const double icon = current_ ? 24 : 20;
        const QPointF c(width() / 2.0, 32.5);
        const QRectF circle(c.x() - d / 2, c.y() - d / 2, d, d);
        p.save();
        p.setClipRect(QRectF(0, 0, width(), 65));
        if (curriculumStepShowsSessionRing(step_)) {
            QColor track = QColor::fromRgba(pathcolors::deepGreen);
            track.setAlphaF(0.24);
            const double side = d + 13;
            p.save();
            p.translate(c.x() - side / 2, c.y() - side / 2);
            SessionRingPainter{static_cast<int>(step_.sessions.size()), step_.completedSessions,
                               pathcolors::deepGreen, track.rgba(), 3}
                .paint(p, QSizeF(side, side));
            p.restore();
        }
        QRgb fill = s.surface, ink = pathcolors::darkInk;
        std::optional<QRgb> border;
        double borderWidth = 0;
        switch (step_.state) {
            case CurriculumStepState::completed:
                fill = pathcolors::mint;
                ink = pathcolors::darkInk;
                break;
            case CurriculumStepState::current:
                fill = pathcolors::deepGreen;
                ink = 0xFFFFFFFF;
                break;
            case CurriculumStepState::locked: {
                fill = s.surfaceContainerHighest;
                QColor muted = QColor::fromRgba(s.onSurfaceVariant);
                muted.setAlphaF(0.55);
                ink = muted.rgba();
                border = s.outline;
                borderWidth = 1;
                break;
            }
            case CurriculumStepState::unlocked:
                // Mint ink: dark on the light theme, the brand mint on the dark one.
                fill = s.surface;
                ink = theme.isDark() ? pathcolors::mint : pathcolors::darkInk;
                border = ink;
                borderWidth = 2;
                break;
        }
        if (current_) paintDiscShadow(p, circle, DiscShadow::raised);
        p.setBrush(QColor::fromRgba(fill));
        p.setPen(border ? QPen(QColor::fromRgba(*border), borderWidth) : QPen(Qt::NoPen));
        p.drawEllipse(circle.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));
        const PathIcon glyph = step_.state == CurriculumStepState::completed ? PathIcon(TvIcon::check)
                               : step_.state == CurriculumStepState::locked  ? PathIcon(PathGlyph::lock)
                                                                             : curriculumStepIcon(step_);
        paintPathIcon(p, glyph, QRectF(c.x() - icon / 2, c.y() - icon / 2, icon, icon),
                      QColor::fromRgba(ink));
        p.restore();
        const TrailLabel laid =
            layTrailLabel(tokens::tvTheme().text.labelMedium.withWeight(current_ ? 800 : 600).font(), label_,
                          width() - 8, textLocaleOf(this).bcp47Name());
        p.setFont(laid.font);
        p.setPen(QColor::fromRgba(current_ ? s.onSurface : s.onSurfaceVariant));
        const int line = QFontMetrics(laid.font).height();
        for (int i = 0; i < laid.lines.size(); ++i)
            p.drawText(QRectF(4, 65 + 4 + i * line, width() - 8, line), Qt::AlignHCenter | Qt::AlignVCenter,
                       laid.lines[i]);
    }

  private:
    CurriculumStep step_;
    bool current_;
    std::function<void()> onTap_;
    QString label_;
    QWidget* tap_ = nullptr;
};

}  // namespace

QList<CurriculumStep> continueCardWindow(const CurriculumPath& path) {
    const auto position = path.currentStep();
    if (!position) return {};
    QList<CurriculumStep> all;
    int index = -1;
    for (const CurriculumUnit& unit : path.units)
        for (const CurriculumStep& step : unit.steps) {
            if (step.id == position->step->id && index < 0) index = static_cast<int>(all.size());
            all.append(step);
        }
    const TrailWindow window = visibleTrailWindow(static_cast<int>(all.size()), index);
    return all.mid(window.start, window.end - window.start);
}

// --- Mini trail

CurriculumMiniTrail::CurriculumMiniTrail(QList<CurriculumStep> points,
                                         std::function<void(const CurriculumStep&)> onTap, QWidget* parent)
    : QWidget(parent), points_(std::move(points)) {
    setObjectName(QStringLiteral("curriculum-mini-trail"));
    setAccessibleName(AppLocalizations::of(parent ? parent : this).curriculumContinueTitle());
    setFixedHeight(points_.isEmpty() ? 0 : kHeight);
    layer_ = new TrailLayer(this);
    const int current = currentIndex();
    for (int i = 0; i < points_.size(); ++i) {
        const CurriculumStep step = points_[i];
        std::function<void()> tap;
        if (onTap) tap = [onTap, step] { onTap(step); };
        nodes_.append(new TrailNode(step, i == current, tap, this));
    }
}

int CurriculumMiniTrail::currentIndex() const {
    for (int i = 0; i < points_.size(); ++i)
        if (points_[i].state == CurriculumStepState::current) return i;
    return static_cast<int>(points_.size()) - 1;
}

void CurriculumMiniTrail::resizeEvent(QResizeEvent*) {
    const QList<QPointF> centres = miniTrailCentres(static_cast<int>(points_.size()), width());
    layer_->setGeometry(rect());
    layer_->setPainter(TrailPainter::mini(centres, currentIndex(), tokens::schemeOf(this).outline));
    if (centres.isEmpty()) return;
    const double slot = static_cast<double>(width()) / points_.size();
    for (int i = 0; i < nodes_.size(); ++i)
        nodes_[i]->setGeometry(static_cast<int>(std::lround(i * slot)),
                               static_cast<int>(std::lround(centres[i].y() - 32.5)),
                               static_cast<int>(std::lround(slot)), 65 + 4 + 2 * 18);
}

// --- Up next

CurriculumUpNextPanel::CurriculumUpNextPanel(QString language, CurriculumStep step,
                                             std::function<void()> onStart, ResolveExercisePreview previews,
                                             QWidget* parent)
    : QWidget(parent),
      language_(std::move(language)),
      step_(std::move(step)),
      onStart_(std::move(onStart)),
      previews_(previews ? std::move(previews) : defaultExercisePreviews()) {
    setObjectName(QStringLiteral("curriculum-up-next"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    load();
}

void CurriculumUpNextPanel::setStep(QString language, CurriculumStep step, std::function<void()> onStart) {
    const bool reload = step.id != step_.id || step.completedSessions != step_.completedSessions;
    language_ = std::move(language);
    step_ = std::move(step);
    onStart_ = std::move(onStart);
    if (reload)
        load();
    else
        build();
}

QString CurriculumUpNextPanel::metaLine() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    QStringList parts;
    if (const auto kind = curriculumStepExerciseKind(step_))
        parts << texts.curriculumAboutMinutes(kind->minutes);
    if (const auto sitting = curriculumStepSitting(step_))
        parts << texts.curriculumSittingOf(sitting->current, sitting->total);
    return parts.join(QStringLiteral(" · "));
}

void CurriculumUpNextPanel::load() {
    const int generation = ++generation_;
    const QList<ExerciseSpec> pending = step_.pendingSessions();
    if (pending.isEmpty()) {
        preview_ = ExercisePreview::empty();
        build();
        return;
    }
    preview_.reset();
    build();
    ++loads_;
    QPointer<CurriculumUpNextPanel> self(this);
    thenOn(previews_(pending.first(), language_), this, [self, generation](QFuture<ExercisePreview> f) {
        if (!self || generation != self->generation_) return;
        try {
            self->preview_ = f.isCanceled() ? ExercisePreview::empty() : f.result();
        } catch (...) {
            self->preview_ = ExercisePreview::empty();
        }
        self->build();
    });
}

void CurriculumUpNextPanel::build() {
    // Everything of the panel lives in one container, replaced whole on every build.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    QWidget* host = content_;
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    const AppLocalizations& texts = AppLocalizations::of(this);
    column->addWidget(
        new TvText({.text = texts.curriculumUpNext(),
                    .style = tokens::tvTheme().text.labelSmall.withWeight(700).withLetterSpacing(0.8),
                    .color = onSurfaceVariant(),
                    .upperCase = true},
                   host));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new PathIconDisc(curriculumStepIcon(step_), 36, 20, fixedRgb(pathcolors::deepGreen),
                                    fixedRgb(0xFFFFFFFF), {}, 0, host),
                   0, Qt::AlignTop);
    auto* titleBox = new QWidget(host);
    titleBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* titles = new QVBoxLayout(titleBox);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    auto* title = new TvText({.text = curriculumStepLabel(texts, step_),
                              .style = tokens::tvTheme().text.titleSmall.withWeight(700),
                              .elide = true},
                             host);
    title->setObjectName(QStringLiteral("curriculum-up-next-title"));
    titles->addWidget(title);
    if (const QString meta = metaLine(); !meta.isEmpty()) {
        auto* line = new TvText(
            {.text = meta, .style = tokens::tvTheme().text.bodySmall, .color = onSurfaceVariant()}, host);
        line->setObjectName(QStringLiteral("curriculum-up-next-meta"));
        titles->addWidget(line);
    }
    row->addWidget(titleBox, 1);
    column->addLayout(row);
    if (const auto blurb = curriculumStepBlurb(texts, step_)) {
        auto* b = new TvText({.text = *blurb,
                              .style = tokens::tvTheme().text.bodySmall,
                              .color = onSurfaceVariant(),
                              .wrap = true,
                              .maxLines = 2,
                              .elide = true},
                             host);
        b->setObjectName(QStringLiteral("curriculum-up-next-blurb"));
        column->addWidget(b);
    }
    // The chips: the next session's preview, else the step's sounds.
    QStringList chips;
    int more = 0;
    bool mono = false;
    const bool hasTexts =
        preview_ && preview_->shape != ExercisePreviewShape::none && !preview_->items.isEmpty();
    if (hasTexts) {
        chips = preview_->items;
        more = preview_->moreCount;
        mono = preview_->shape == ExercisePreviewShape::sounds;
    } else if (preview_ && curriculumStepShowsPhonemes(step_)) {
        for (const QString& ph : step_.targetPhonemes)
            chips << QStringLiteral("/") + ph + QStringLiteral("/");
        mono = true;
    }
    if (!chips.isEmpty()) {
        auto* box = new QWidget(host);
        box->setObjectName(QStringLiteral("curriculum-up-next-preview"));
        auto* flow = new FlowLayout(box, 8, 8);
        flow->setContentsMargins(0, 4, 0, 0);
        for (const QString& chip : chips)
            flow->addWidget(new PathPill(
                {.text = chip,
                 .style = mono ? tokens::tvMonoStyle().withSize(12) : tokens::tvTheme().text.bodySmall,
                 .fill = [](const tokens::TvTheme& t) { return t.scheme.surface; },
                 .border =
                     [](const tokens::TvTheme& t) {
                         return t.scheme.outlineVariant ? t.scheme.outlineVariant : t.scheme.onSurface;
                     },
                 .ink = [](const tokens::TvTheme& t) { return t.scheme.onSurface; },
                 .radius = 8,
                 .padding = {10, 4, 10, 4},
                 .maxWidth = 200},
                box));
        if (more > 0)
            flow->addWidget(new TvText({.text = QStringLiteral("+%1").arg(more),
                                        .style = tokens::tvTheme().text.bodySmall,
                                        .color = onSurfaceVariant()},
                                       box));
        column->addWidget(box);
    }
    column->addSpacing(4);
    const auto start = onStart_;
    auto* button = new TvButton(
        {.onPressed = start ? std::function<void()>([start] { start(); }) : std::function<void()>(),
         .label = texts.curriculumStart(),
         .kind = TvButtonKind::primary,
         .size = TvButtonSize::sm,
         .prefixIcon = TvIcon::play,
         .shrinkWrap = true,
         .key = QStringLiteral("curriculum-start-step")},
        host);
    button->setEnabled(static_cast<bool>(start));
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addStretch(1);
    // Shown at once, with all its parts, rather than on the layout's next turn: the start is
    // never missing between two builds.
    content_->show();
}

void CurriculumUpNextPanel::paintEvent(QPaintEvent*) {
    const auto& s = tokens::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(shape, QColor::fromRgba(s.surfaceContainerLow));
    p.strokePath(shape, QPen(QColor::fromRgba(s.outlineVariant), 1));
}

// --- Card

CurriculumContinueCard::CurriculumContinueCard(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("curriculum-continue-card"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    build();
}

void CurriculumContinueCard::setPath(CurriculumPath path) {
    config_.path = std::move(path);
    // The up-next panel stays (with its preview) and is told the step; it reloads only for
    // another step or sitting.
    QPointer<CurriculumUpNextPanel> keep = upNext_;
    if (keep) keep->setParent(nullptr);
    build(keep);
    if (keep && keep != upNext_) keep->deleteLater();
}

void CurriculumContinueCard::openPath() {
    if (config_.openPath) {
        config_.openPath();
        return;
    }
    (void)selectShellNav(this, NavItem::curriculum);
}

void CurriculumContinueCard::continuePath() {
    const auto position = config_.path.currentStep();
    if (config_.onOpenStep && position) {
        config_.onOpenStep(*position->unit, *position->step);
        return;
    }
    openPath();
}

void CurriculumContinueCard::build(CurriculumUpNextPanel* reuse) {
    if (card_) {
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
    }
    trail_ = nullptr;
    upNext_ = nullptr;
    bodyLayout_ = nullptr;
    const auto position = config_.path.currentStep();
    empty_ = !position;
    if (empty_) {
        setFixedHeight(0);
        updateGeometry();
        return;
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    const AppLocalizations& texts = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    // Made under the card so that every part finds the window's catalogue while it is built.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new PathIconDisc(TvIcon::route, 40, 20, fixedRgb(pathcolors::mintWash),
                                       fixedRgb(pathcolors::darkInk), fixedRgb(pathcolors::mint), 2, content),
                      0, Qt::AlignTop);
    auto* titleBox = new QWidget(content);
    titleBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* titles = new QVBoxLayout(titleBox);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    titles->addWidget(new TvText(
        {.text = texts.curriculumContinueTitle(),
         .style = tokens::tvTheme().text.labelSmall.withWeight(800).withLetterSpacing(0.8),
         .color =
             [](const tokens::TvTheme& t) { return t.isDark() ? pathcolors::mint : pathcolors::darkInk; },
         // A long eyebrow ("ÖĞRENME YOLUNUZ") takes a second line on a phone rather than widen the card.
         .wrap = true,
         .upperCase = true},
        content));
    auto* unitTitle = new TvText({.text = curriculumUnitTitle(texts, position->unit->id),
                                  .style = tokens::tvTheme().text.titleMedium.withWeight(700),
                                  .wrap = true,
                                  .maxLines = 2,
                                  .elide = true},
                                 content);
    unitTitle->setObjectName(QStringLiteral("curriculum-continue-unit"));
    titles->addWidget(unitTitle);
    auto* stepLine = new TvText(
        {.text = texts.curriculumStepOf(position->number, config_.path.totalSteps()) + QStringLiteral(" · ") +
                 texts.curriculumCompletedOf(config_.path.completedSteps(), config_.path.totalSteps()),
         .style = tokens::tvTheme().text.bodySmall,
         .color = onSurfaceVariant(),
         .wrap = true},
        content);
    stepLine->setObjectName(QStringLiteral("curriculum-continue-step-line"));
    titles->addWidget(stepLine);
    headLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
    headLayout_->setSpacing(12);
    headLayout_->addWidget(titleBox, 1);
    header->addLayout(headLayout_, 1);
    QPointer<CurriculumContinueCard> self(this);
    auto* full = new PathPill({.text = texts.curriculumFullPath(),
                               .style = tokens::tvTheme().text.labelLarge.withWeight(600),
                               .fill = fixedRgb(pathcolors::mintWash),
                               .border = fixedRgb(0x6B0A3A2A),
                               .ink = fixedRgb(pathcolors::darkInk),
                               .padding = {14, 11, 12, 11},
                               .icon = PathIcon(PathGlyph::map),
                               .trailingIcon = PathIcon(PathGlyph::chevronRight),
                               .maxWidth = 160,
                               .onTap = config_.interactive ? std::function<void()>([self] {
                                   if (self) self->openPath();
                               })
                                                            : std::function<void()>()},
                              content);
    full->setObjectName(QStringLiteral("curriculum-continue-cta"));
    full->setEnabled(config_.interactive);
    headLayout_->addWidget(full, 0, Qt::AlignTop);
    cta_ = full;
    column->addLayout(header);
    std::function<void(const CurriculumStep&)> trailTap;
    if (config_.interactive && config_.onOpenStep) {
        trailTap = [self](const CurriculumStep& tapped) {
            if (!self) return;
            const auto pos = self->config_.path.currentStep();
            const CurriculumUnit* unit = unitOf(self->config_.path, tapped.id);
            if (!unit && pos) unit = pos->unit;
            if (unit) self->config_.onOpenStep(*unit, tapped);
        };
    }
    bodyLayout_ = new QBoxLayout(QBoxLayout::TopToBottom);
    trail_ = new CurriculumMiniTrail(continueCardWindow(config_.path), trailTap, content);
    std::function<void()> start;
    if (config_.interactive)
        start = [self] {
            if (self) self->continuePath();
        };
    if (reuse) {
        reuse->setParent(content);
        reuse->setStep(config_.path.language, *position->step, start);
        upNext_ = reuse;
        reuse->show();
    } else {
        upNext_ = new CurriculumUpNextPanel(config_.path.language, *position->step, start, config_.previews,
                                            content);
    }
    bodyLayout_->addWidget(trail_, 5);
    bodyLayout_->addWidget(upNext_, 4);
    column->addLayout(bodyLayout_);
    card_ = new TvCard({.padding = {kCardPadding, kCardPadding, kCardPadding, kCardPadding},
                        .key = QStringLiteral("curriculum-continue")},
                       content, this);
    layout()->addWidget(card_);
    card_->show();  // as the panel's content: the card is never missing between two builds
    sideBySide_ = false;
    applyWidth();
    updateGeometry();
}

void CurriculumContinueCard::applyWidth() {
    if (!bodyLayout_) return;
    // Beside the titles the pill would leave them too little room for their words on a phone
    // ("IL TUO PERCO / RSO"): there it goes under them.
    const bool pillBeside = width() - 2 * kCardPadding >= kPillBesideWidth;
    if (headLayout_ && cta_) {
        headLayout_->setDirection(pillBeside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        headLayout_->setAlignment(cta_, pillBeside ? Qt::AlignTop : Qt::AlignLeft);
    }
    const bool wide = width() - 2 * kCardPadding >= kSideBySideWidth;
    sideBySide_ = wide;
    bodyLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    bodyLayout_->setSpacing(wide ? 20 : 16);
    bodyLayout_->setStretch(0, wide ? 5 : 0);
    bodyLayout_->setStretch(1, wide ? 4 : 0);
}

QSize CurriculumContinueCard::sizeHint() const {
    if (empty_) return {0, 0};
    return QWidget::sizeHint();
}

QSize CurriculumContinueCard::minimumSizeHint() const {
    if (empty_) return {0, 0};
    return QWidget::minimumSizeHint();
}

void CurriculumContinueCard::resizeEvent(QResizeEvent* e) {
    const bool was = sideBySide_;
    applyWidth();
    if (was != sideBySide_) updateGeometry();
    QWidget::resizeEvent(e);
}

void CurriculumContinueCard::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) build();
    QWidget::changeEvent(e);
}

}  // namespace tarvello::app
