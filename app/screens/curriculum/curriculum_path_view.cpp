/*
 * Builds and runs the curriculum path: a column of unit headers and winding segments of step
 * nodes, with one bubble for the selected step and one pulse on the current step. The view holds
 * the selection and the reserve, which is the vertical room kept for the bubble, and pushes both
 * into its segments. A tap on a node or on the bubble's close button goes to toggleStep(), which
 * passes the selection down and lays everything out again. A later turn of the event loop then
 * widens the reserve if the bubble needs more and scrolls it into sight. A segment forgets its
 * width when its selection or reserve changes, so setSelection() has to be followed by relayout().
 * The entrance animation drives the nodes by their index across the whole path, not within their
 * unit.
 */
#include "screens/curriculum/curriculum_path_view.hpp"

#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "l10n/app_localizations.hpp"
#include "screens/curriculum/curriculum_bits.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/lobed_halo.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

// The resolver is a temporary made for each call, so the returned function captures nothing and
// can be copied at will.
ResolveExercisePreview defaultExercisePreviews() {
    return [](const ExerciseSpec& spec, const QString& language) {
        return ExercisePreviewResolver{}.resolve(spec, language);
    };
}

// --- Trail layer

TrailLayer::TrailLayer(QWidget* parent) : QWidget(parent) {
    // The layer spans the whole segment, so without this it would take the pointer events of the
    // empty space between nodes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("curriculum-trail"));
}

// The comparison has to come before the move. An equal painter keeps the cached image, so the
// repeated calls from placeChildren() cost no redraw; a different one drops the cache, and the
// null image makes the next paintEvent() draw afresh.
void TrailLayer::setPainter(TrailPainter painter) {
    if (!painter.shouldRepaint(painter_)) return;
    painter_ = std::move(painter);
    cache_ = QImage();
    update();
}

void TrailLayer::paintEvent(QPaintEvent*) {
    // The trail is drawn once into an image of its own extent; a taller or moved box (an
    // open bubble, a scroll) only copies it.
    const double dpr = devicePixelRatioF();
    // The image reaches 12 px below the lowest point and no further. With the lowest point at y
    // 391.5 it is 392 + 12 = 404 px high even if an open bubble stretches the widget to 600; a
    // widget lower than that caps it instead.
    double bottom = 0;
    for (const QPointF& pt : painter_.points) bottom = std::max(bottom, pt.y());
    const QSize extent(width(), std::min(height(), static_cast<int>(std::ceil(bottom)) + 12));
    // The cache is stale when the painter changed (null image), when the window moved to a screen
    // of another pixel ratio, or when the extent changed. Both sides compute extent * dpr with the
    // same rounding, so a fractional ratio still matches: 321 × 404 at 1.5 gives 482 × 606 each
    // time.
    if (cache_.isNull() || cache_.devicePixelRatio() != dpr || cache_.size() != extent * dpr) {
        ++paints_;
        cache_ = QImage(extent * dpr, QImage::Format_ARGB32_Premultiplied);
        // The ratio is set before the painter opens, so the trail is drawn in logical coordinates
        // and lands on device pixels. The fill is needed because a new QImage holds uninitialised
        // memory.
        cache_.setDevicePixelRatio(dpr);
        cache_.fill(Qt::transparent);
        QPainter c(&cache_);
        painter_.paint(c, extent);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), cache_);
}

// --- Hover halo

StepHoverHalo::StepHoverHalo(QWidget* child, bool enabled, double outset, QWidget* parent)
    : QWidget(parent), child_(child), enabled_(enabled), outset_(outset) {
    setObjectName(QStringLiteral("step-hover-halo-host"));
    // The host takes the child over, so whoever made it must neither delete it nor place it
    // afterwards.
    child_->setParent(this);
    // The glow is made when the pointer first comes: a path of many steps builds fast.
    if (enabled_) child_->installEventFilter(this);
}

// Makes the glow once, on the first hover or press. The child's box is read first because the
// child is then handed to the halo; from there on resizeEvent() places the halo in the child's
// stead.
void StepHoverHalo::ensureHalo() {
    if (halo_ || !enabled_) return;
    const QRect box = child_->geometry();
    halo_ = new LobedHalo({.active = false,
                           .borderRadius = std::nullopt,
                           .outset = outset_,
                           .strength = 0.26,
                           .pulseMs = 3200,
                           .presenceMs = 220,
                           .paintKey = QStringLiteral("step-hover-halo")},
                          child_, this);
    halo_->setGeometry(box);
    halo_->show();
}

bool StepHoverHalo::lit() const {
    return halo_ && halo_->isActive();
}

// Hover and press are separate flags and either one lights the glow, so a touch that brings no
// Enter event still shows it. While neither is set, no halo is created.
void StepHoverHalo::sync() {
    if (hovered_ || pressed_) ensureHalo();
    if (halo_) halo_->setActive(hovered_ || pressed_);
}

// Watches the child without consuming anything: the event goes on to the base filter, so the child
// still gets its clicks.
bool StepHoverHalo::eventFilter(QObject* watched, QEvent* e) {
    if (enabled_ && watched == child_) {
        switch (e->type()) {
            case QEvent::Enter:
                hovered_ = true;
                sync();
                break;
            // Leaving drops the press as well, so the halo cannot stay lit by a press whose
            // pointer has gone.
            case QEvent::Leave:
                hovered_ = false;
                pressed_ = false;
                sync();
                break;
            case QEvent::MouseButtonPress:
                pressed_ = true;
                sync();
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::TouchCancel:
                pressed_ = false;
                sync();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Centres the child by its size hint, or by its present size if it has no valid hint. A 64 px
// circle in a 96 px host sits at (96 − 64) / 2 = 16 on both axes. Once the halo exists it gets
// this box, since it then carries the child.
void StepHoverHalo::resizeEvent(QResizeEvent*) {
    const QSize c = child_->sizeHint().isValid() ? child_->sizeHint() : child_->size();
    const QRect box((width() - c.width()) / 2, (height() - c.height()) / 2, c.width(), c.height());
    if (halo_)
        halo_->setGeometry(box);
    else
        child_->setGeometry(box);
}

// --- Current pulse

CurrentPulse::CurrentPulse(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("curriculum-current-pulse"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(1800);
    // The loop is endless and is not started here; placePulse() starts it when there is a current
    // step and stops it when there is none.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The widget is larger than the glow's box: 30 px more on each side for a wide label, and 37
    // px above for the floating pill.
    resize(kBox + 60, kBox + 37);
}

void CurrentPulse::setLabel(std::optional<QString> label) {
    if (label == label_) return;
    label_ = std::move(label);
    update();
}

// Moves the widget so that the middle of its glow box, 37 + kBox / 2 below its top, falls on the
// given point. paintEvent() draws around that same spot, so the 37 has to stay equal in both and
// in the constructor.
void CurrentPulse::placeAt(QPointF centre) {
    const int w = width();
    move(static_cast<int>(std::lround(centre.x() - w / 2.0)),
         static_cast<int>(std::lround(centre.y() - kBox / 2.0)) - 37);
}

// Draws one frame from the animation's value alone. The glow makes one slow swell per 1800 ms
// loop, while the label bobs twice in the same time.
void CurrentPulse::paintEvent(QPaintEvent*) {
    const double v = animation_->currentValue().toDouble();
    const double t = easeInOut(v);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, 37 + kBox / 2.0);
    // The glow grows from 64 to 82 across while it fades; the disc covers its middle.
    const double r = (64 + 18 * t) / 2;
    QColor glow = QColor::fromRgba(pathcolors::mint);
    glow.setAlphaF((1 - t) * 0.24);
    QPainterPath ring;
    ring.addEllipse(centre, r, r);
    QPainterPath disc;
    disc.addEllipse(centre, 32, 32);
    // Cutting out the 32 px disc keeps the glow from tinting the node beneath. At t = 0 the radius
    // is 32 too, so nothing shows; at t = 0.5 the radius is 36.5 and the opacity 0.12; at t = 1 it
    // has reached 41 and faded out.
    p.fillPath(ring.subtracted(disc), glow);
    if (!label_) return;
    const tokens::TvTheme& theme = tokens::tvThemeOf(this);
    QFont font = tokens::TvTextStyle{tokens::kFamilyInter, 13, 800, 0.4, 1.2, {}}.font();
    const QFontMetrics fm(font);
    // Doubling the value and taking the remainder gives two bobs per loop, and the next line folds
    // each into a rise and fall from 0 to 1 and back. At v = 0.25 the remainder is 0.5, so a = 1,
    // the top of the bob.
    const double u = easeInOut(std::fmod(2 * v, 1.0));
    const double a = u < 0.5 ? 2 * u : 2 - 2 * u;
    const double w = fm.horizontalAdvance(*label_) + 20;
    // The pill's top runs from y 6 (a = 0) to y 0 (a = 1). Being 24 high it ends at 30 at the
    // lowest, so it stays inside the widget and clear of the glow box that starts at 37.
    const QRectF pill(centre.x() - w / 2, 37 - 34 + (3 - 6 * a) + 3 - 3, w, 24);
    QPainterPath shape;
    shape.addRoundedRect(pill, 12, 12);
    p.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 28));
    p.fillPath(shape, QColor::fromRgba(theme.scheme.inverseSurface));
    p.setFont(font);
    p.setPen(QColor::fromRgba(theme.scheme.onInverseSurface));
    p.drawText(pill, Qt::AlignCenter, *label_);
}

// --- Step node

namespace {

struct DiscStyle {
    QRgb fill, icon;
    std::optional<QRgb> border;
    double borderWidth;
    DiscShadow shadow;
};

// Locked leaves the switch and takes the return below it, so a value outside the listed states
// would also get the muted look.
DiscStyle discStyleOf(CurriculumStepState state, const tokens::TvTheme& theme) {
    const auto& s = theme.scheme;
    switch (state) {
        case CurriculumStepState::completed:
            return {pathcolors::mint, pathcolors::darkInk, std::nullopt, 0, DiscShadow::small};
        case CurriculumStepState::current:
            return {pathcolors::deepGreen, 0xFFFFFFFF, std::nullopt, 0, DiscShadow::raised};
        case CurriculumStepState::unlocked:
            return {s.surface, pathcolors::deepGreen, pathcolors::deepGreen, 2, DiscShadow::small};
        case CurriculumStepState::locked:
            break;
    }
    QColor muted = QColor::fromRgba(s.onSurfaceVariant);
    muted.setAlphaF(0.55);
    return {s.surfaceContainerHighest, muted.rgba(), s.outline, 1, DiscShadow::none};
}

// Completed and locked override the exercise's own icon; the other states show what kind of step
// it is.
PathIcon discIconOf(const CurriculumStep& step) {
    if (step.state == CurriculumStepState::completed) return TvIcon::check;
    if (step.state == CurriculumStepState::locked) return PathGlyph::lock;
    return curriculumStepIcon(step);
}

// The 64 circle with the state's colours and icon; scaled by the node's entrance.
class StepCircle final : public QWidget {
  public:
    StepCircle(const CurriculumStep& step, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), step_(step), onTap_(std::move(onTap)) {
        setFixedSize(64, 64);
        // An empty callback marks a step that can't be tapped, which then keeps the ordinary
        // cursor.
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }
    // StepHoverHalo::resizeEvent() reads this hint to centre the circle, so it has to match the
    // fixed size.
    QSize sizeHint() const override { return {64, 64}; }
    // Written from outside by setEntrance(), which also asks for the repaint; setting it alone
    // changes nothing on screen.
    double scale = 1;

  protected:
    void paintEvent(QPaintEvent*) override {
        // At the very start of the entrance there is nothing to see, and a scale of zero would
        // give the painter a transform that can't be inverted.
        if (scale <= 0.001) return;
        const DiscStyle style = discStyleOf(step_.state, tokens::tvThemeOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre, scaling and moving back makes the circle grow from its
        // middle instead of from the top left corner.
        p.translate(32, 32);
        p.scale(scale, scale);
        p.translate(-32, -32);
        const QRectF circle = QRectF(0, 0, 64, 64).adjusted(2, 2, -2, -2);
        paintDiscShadow(p, circle, style.shadow);
        p.setBrush(QColor::fromRgba(style.fill));
        p.setPen(style.border ? QPen(QColor::fromRgba(*style.border), style.borderWidth) : QPen(Qt::NoPen));
        p.drawEllipse(circle);
        paintPathIcon(p, discIconOf(step_), QRectF(18, 18, 28, 28), QColor::fromRgba(style.icon));
    }
    // A tap counts on release and only inside the widget, so pressing and then sliding off before
    // letting go cancels it.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
    }

  private:
    CurriculumStep step_;
    std::function<void()> onTap_;
};

// The disc's box: the session ring under the circle (in its halo) and the number badge over it.
class StepDisc final : public QWidget {
  public:
    // The host is handed back through the reference, which lets the node keep a pointer to a halo
    // built in here. A step that can't be reached gets a host whose glow is switched off.
    StepDisc(const CurriculumStep& step, QWidget* circle, StepHoverHalo*& halo, QWidget* parent)
        : QWidget(parent), step_(step) {
        setFixedSize(96, 96);
        halo = new StepHoverHalo(circle, curriculumStepReachable(step), 12, this);
        halo->setGeometry(rect());
        halo_ = halo;
    }
    double scale = 1;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!curriculumStepShowsSessionRing(step_) || scale <= 0.001) return;
        QPainter p(this);
        // The 84 px ring is centred in the 96 px box and scaled about that centre: at full scale
        // it runs from 48 − 42 = 6 to 90. It is painted by the disc itself, so the circle, a child
        // widget, lies over it.
        p.translate(48, 48);
        p.scale(scale, scale);
        p.translate(-42, -42);
        QColor track = QColor::fromRgba(pathcolors::deepGreen);
        track.setAlphaF(0.24);
        SessionRingPainter{static_cast<int>(step_.sessions.size()), step_.completedSessions,
                           pathcolors::deepGreen, track.rgba(), 4}
            .paint(p, QSizeF(84, 84));
    }
    // Qt holds back the resize event of a hidden widget until it is shown, so the setFixedSize()
    // in the constructor does not lead here before halo_ is set.
    void resizeEvent(QResizeEvent*) override { halo_->setGeometry(rect()); }

  private:
    CurriculumStep step_;
    StepHoverHalo* halo_;
};

// The step number's pill at the top right of the disc's 76 × 72 stack.
class NumberBadge final : public QWidget {
  public:
    NumberBadge(int number, bool locked, QWidget* parent)
        : QWidget(parent), number_(number), locked_(locked) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The pill grows with its digits, 5 px of room on each side, but is at least 20 wide so
        // that a single digit does not look pinched.
        resize(std::max(20, QFontMetrics(badgeFont()).horizontalAdvance(QString::number(number)) + 10), 18);
    }
    static QFont badgeFont() { return tokens::tvMonoStyle().withSize(11).withWeight(600).font(); }
    double scale = 1;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (scale <= 0.001) return;
        const auto& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The badge fades in where the disc grows. The entrance overshoots 1 on its way, while an
        // opacity must stay within 0 to 1, hence the clamp.
        p.setOpacity(std::clamp(scale, 0.0, 1.0));
        // Half a pixel inwards, the 1 px outline falls on whole pixels and is not cut off at the
        // widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
        p.fillPath(shape, QColor::fromRgba(locked_ ? s.surfaceContainerHighest : s.surface));
        p.strokePath(shape, QPen(QColor::fromRgba(s.outline), 1));
        p.setFont(badgeFont());
        p.setPen(QColor::fromRgba(locked_ ? s.onSurfaceVariant : s.onSurface));
        p.drawText(box, Qt::AlignCenter, QString::number(number_));
    }

  private:
    int number_;
    bool locked_;
};

}  // namespace

// Assembles the node from back to front: the disc first, then the badge over it, then the label
// below. The circle is made without a parent because StepDisc passes it on to the halo host, which
// adopts it. The node's height depends on whether the label wraps to a second line.
CurriculumStepNode::CurriculumStepNode(CurriculumStep step, int number, bool selected,
                                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      step_(std::move(step)),
      number_(number),
      selected_(selected),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("curriculum-node-") + step_.id);
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    const QString label = curriculumStepLabel(texts, step_);
    std::function<void()> tap;
    // The callback is left empty for a step that is not tappable, and StepCircle takes that as its
    // sign to ignore clicks.
    if (tappable()) tap = [this] { onTap_(); };
    circle_ = new StepCircle(step_, tap, nullptr);
    circle_->setObjectName(QStringLiteral("curriculum-node-tap-") + step_.id);
    circle_->setToolTip(label);
    circle_->setToolTipDuration(-1);
    disc_ = new StepDisc(step_, circle_, halo_, this);
    // At x 4 the middle of the 96 px disc is 52 px from the node's left edge, the same 52 that
    // UnitSegment::placeChildren() subtracts from a centre.
    disc_->move(4, 0);
    auto* badge = new NumberBadge(number_, step_.state == CurriculumStepState::locked, this);
    badge_ = badge;
    // The right edge is pinned at x 90 and a longer number grows to the left: a 20 px badge starts
    // at 70, a 30 px one at 60.
    badge->move(4 + 86 - badge->width(), kTopInset - 2);
    badge->setObjectName(QStringLiteral("curriculum-node-number-") + step_.id);
    label_ =
        new TvText({.text = label,
                    .style = tokens::tvTheme().text.labelMedium.withWeight(600),
                    .color = step_.state == CurriculumStepState::locked ? onSurfaceVariant() : onSurface(),
                    .wrap = true,
                    .maxLines = 2,
                    .elide = true,
                    .alignment = Qt::AlignHCenter | Qt::AlignTop},
                   this);
    label_->setObjectName(QStringLiteral("curriculum-node-label-") + step_.id);
    // The label starts 8 px under the 72 px high stack. Its height for the fixed width has to be
    // asked for before the node's own size can be set.
    const int labelTop = kTopInset + 72 + 8;
    label_->setGeometry(0, labelTop, kWidth, label_->heightForWidth(kWidth));
    setFixedSize(kWidth, labelTop + label_->height());
    setAccessibleName(announcement());
    circle_->setAccessibleName(announcement());
    if (tappable()) circle_->setAccessibleDescription(AppLocalizations::of(this).accessibleRoleButton());
    circle_->setEnabled(true);
}

bool CurriculumStepNode::tappable() const {
    return curriculumStepReachable(step_) && static_cast<bool>(onTap_);
}

// What a screen reader says: the label, a dash and the number, such as "Greetings — 3", with the
// localised word for locked in brackets behind it for a locked step. The state is thus not told by
// colour alone.
QString CurriculumStepNode::announcement() const {
    const AppLocalizations& texts = AppLocalizations::of(this);
    QString s = curriculumStepLabel(texts, step_) + QStringLiteral(" — ") + QString::number(number_);
    if (step_.state == CurriculumStepState::locked)
        s += QStringLiteral(" (") + texts.curriculumLocked() + ')';
    return s;
}

// Runs for each node on each animation frame, so an unchanged scale returns before causing three
// repaints. The casts rely on the constructor having made exactly these classes; a change of type
// there has to be followed here.
void CurriculumStepNode::setEntrance(double scale) {
    if (scale == entrance_) return;
    entrance_ = scale;
    static_cast<StepCircle*>(circle_)->scale = scale;
    static_cast<StepDisc*>(disc_)->scale = scale;
    static_cast<NumberBadge*>(badge_)->scale = scale;
    badge_->update();
    circle_->update();
    disc_->update();
    // The label is text in a widget of its own and does not scale, so it appears at once when the
    // disc is past 5 % instead of growing with it.
    label_->setVisible(scale > 0.05);
}

// --- Bubble

namespace {

class PreviewItems final : public QWidget {
  public:
    PreviewItems(const ExercisePreview& preview, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("curriculum-bubble-preview"));
        auto* flow = new FlowLayout(this, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& item : preview.items)
            flow->addWidget(new PathPill(
                {.text = item,
                 .style = tokens::tvTheme().text.bodySmall,
                 .fill = [](const tokens::TvTheme& t) { return t.scheme.surfaceContainerHighest; },
                 .ink = [](const tokens::TvTheme& t) { return t.scheme.onSurface; },
                 .radius = 8,
                 .padding = {10, 5, 10, 5},
                 .maxWidth = 220},
                this));
        // The count stands for examples that are not listed: 3 is shown as "+3", and with 0
        // nothing is added.
        if (preview.moreCount > 0)
            flow->addWidget(new TvText({.text = QStringLiteral("+%1").arg(preview.moreCount),
                                        .style = tokens::tvTheme().text.bodySmall,
                                        .color = onSurfaceVariant()},
                                       this));
    }
};

QWidget* phonemeTiles(const QStringList& phonemes, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("curriculum-bubble-phonemes"));
    auto* flow = new FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& ph : phonemes)
        flow->addWidget(
            new PathPill({.text = ph,
                          .style = tokens::tvIpaStyle().withSize(22),
                          .fill = [](const tokens::TvTheme& t) { return t.scheme.surface; },
                          .border = [](const tokens::TvTheme& t) { return t.scheme.outlineVariant; },
                          .ink = [](const tokens::TvTheme& t) { return t.scheme.onSurface; },
                          .radius = 10,
                          .padding = {10, 2, 10, 2}},
                         box));
    return box;
}

}  // namespace

// The bubble is complete without its preview: build() fills it at once, and loadPreview() may fill
// it a second time when the result comes in.
StepBubble::StepBubble(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    // The open bubble's key (there is one at a time); its step is named by its actions' keys.
    setObjectName(QStringLiteral("curriculum-selected-bubble"));
    setProperty("stepId", config_.step.id);
    enter_ = new QVariantAnimation(this);
    enter_->setStartValue(0.0);
    enter_->setEndValue(1.0);
    enter_->setDuration(160);
    enter_->setEasingCurve(QEasingCurve::OutBack);
    // Starts fully transparent so that the bubble does not flash at full strength before the first
    // animation step.
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    connect(enter_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // OutBack runs past 1 before it settles, hence the clamp. The cast gives null once the
        // effect is gone, so a late value does no harm.
        if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
            e->setOpacity(std::clamp(v.toDouble(), 0.0, 1.0));
    });
    // Setting null deletes the effect. From then on the bubble paints directly and no longer by
    // way of an offscreen pixmap at every repaint.
    connect(enter_, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    build();
    enter_->start();
    loadPreview();
}

// Asks for examples from the step's first launch session. With no language, no resolver or no
// session it does nothing, and the bubble keeps the content it was first built with.
void StepBubble::loadPreview() {
    if (config_.language.isEmpty() || !config_.previews) return;
    const QList<ExerciseSpec> sessions = config_.step.launchSessions();
    if (sessions.isEmpty()) return;
    // The bubble may be closed while the request is under way, so the callback holds a guarded
    // pointer instead of relying on this.
    QPointer<StepBubble> self(this);
    thenOn(config_.previews(sessions.first(), config_.language), this, [self](QFuture<ExercisePreview> f) {
        if (!self) return;
        ExercisePreview preview;
        try {
            // A failed future throws here. The preview is an extra, so a failure leaves the bubble
            // as it stands, with no message.
            preview = f.result();
        } catch (...) {
            return;
        }
        self->preview_ = preview;
        self->previewLoaded_ = true;
        self->build();
        // The owner is told on the next turn of the event loop, when the rebuilt panel has
        // settled. The segment then resizes the bubble, and the view checks whether the reserve
        // still suffices.
        QTimer::singleShot(0, self, [self] {
            if (self && self->config_.onLayoutChanged) self->config_.onLayoutChanged();
        });
    });
}

// Replaces the whole panel instead of patching it, so it can be called again whenever preview_
// changes. The old panel lives until control returns to the event loop, but panel_ already points
// to the new one, so heightForWidth() measures the new content.
void StepBubble::build() {
    if (panel_) panel_->deleteLater();
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("curriculum-bubble-panel"));
    const AppLocalizations& texts = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const CurriculumStep& step = config_.step;
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(16, 14, 12, 16);
    column->setSpacing(10);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new PathIconDisc(curriculumStepIcon(step), 36, 20, fixedRgb(pathcolors::mintWash),
                                        fixedRgb(pathcolors::deepGreen), {}, 0, panel_),
                       0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* unitTitle = new TvText({.text = curriculumUnitTitle(texts, config_.unit.id),
                                  .style = tokens::tvTheme().text.labelSmall,
                                  .color = onSurfaceVariant(),
                                  .elide = true},
                                 panel_);
    titles->addWidget(unitTitle);
    auto* label = new TvText({.text = curriculumStepLabel(texts, step),
                              .style = tokens::tvTheme().text.titleSmall.withWeight(700),
                              .wrap = true,
                              .maxLines = 2,
                              .elide = true},
                             panel_);
    label->setObjectName(QStringLiteral("curriculum-bubble-title"));
    titles->addWidget(label);
    heading->addLayout(titles, 1);
    const QList<ExerciseSpec> sessions = step.launchSessions();
    // The band comes from the first session alone and is optional; a missing or empty one leaves
    // no blank pill in the heading.
    if (!sessions.isEmpty() && sessions.first().levelBand && !sessions.first().levelBand->isEmpty()) {
        auto* band = new PathPill({.text = *sessions.first().levelBand,
                                   .style = tokens::tvMonoStyle().withSize(11).withWeight(600),
                                   .fill = fixedRgb(pathcolors::mintWash),
                                   .border = fixedRgb(pathcolors::mint),
                                   .ink = fixedRgb(pathcolors::darkInk),
                                   .padding = {8, 2, 8, 2}},
                                  panel_);
        band->setObjectName(QStringLiteral("curriculum-bubble-band"));
        heading->addWidget(band, 0, Qt::AlignTop);
    }
    QAbstractButton* close = makeIconButton(TvIcon::close, 18, onSurfaceVariant(), panel_);
    close->setObjectName(QStringLiteral("curriculum-bubble-close-") + step.id);
    close->setToolTip(texts.commonClose());
    close->setAccessibleName(texts.commonClose());
    // onClose leads through the view to setSelection(), which disposes of this very bubble. That
    // works from inside the click because the deletion there is deferred.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (config_.onClose) config_.onClose();
    });
    heading->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(heading);

    // With a single session a count such as "0 of 1" would tell nothing, so the line starts at
    // two.
    if (step.sessions.size() >= 2) {
        auto* sessionsLine =
            new TvText({.text = texts.curriculumCompletedOf(step.completedSessions, step.sessions.size()),
                        .style = tokens::tvTheme().text.labelMedium,
                        .color = onSurfaceVariant()},
                       panel_);
        sessionsLine->setObjectName(QStringLiteral("curriculum-bubble-sessions"));
        column->addWidget(sessionsLine);
    }
    // Examples take precedence over phoneme tiles. A step that qualifies for both may therefore
    // show tiles at first and swap them for examples once the preview has arrived.
    if (preview_.shape == ExercisePreviewShape::items)
        column->addWidget(new PreviewItems(preview_, panel_));
    else if (curriculumStepShowsPhonemes(step))
        column->addWidget(phonemeTiles(step.targetPhonemes, panel_));
    if (const auto blurb = curriculumStepBlurb(texts, step)) {
        auto* b = new TvText({.text = *blurb,
                              .style = tokens::tvTheme().text.bodySmall,
                              .color = onSurfaceVariant(),
                              .wrap = true},
                             panel_);
        b->setObjectName(QStringLiteral("curriculum-bubble-blurb"));
        column->addWidget(b);
    }
    if (step.state == CurriculumStepState::current || step.state == CurriculumStepState::completed) {
        auto* start = new TvButton({.onPressed =
                                        [this] {
                                            if (config_.onStart) config_.onStart();
                                        },
                                    .label = texts.curriculumStart(),
                                    .kind = TvButtonKind::primary,
                                    .size = TvButtonSize::md,
                                    .key = QStringLiteral("curriculum-bubble-start-") + step.id},
                                   panel_);
        column->addWidget(start, 0, Qt::AlignLeft);
    } else {
        auto* locked =
            new PathPill({.text = texts.curriculumLocked(),
                          .style = tokens::tvTheme().text.labelLarge,
                          .ink = [](const tokens::TvTheme& t) { return t.scheme.onSurfaceVariant; },
                          .padding = {0, 4, 0, 4},
                          .icon = PathIcon(PathGlyph::lock)},
                         panel_);
        locked->setObjectName(QStringLiteral("curriculum-bubble-locked-") + step.id);
        column->addWidget(locked, 0, Qt::AlignLeft);
    }
    // The top 10 px belong to the arrow. On the first build the bubble has no proper size yet, so
    // the height is kept from going negative; resizeEvent() repeats the same sum later.
    panel_->setGeometry(0, 10, width(), std::max(0, height() - 10));
    // A child added to a widget that is already visible stays hidden until shown, which is the
    // case for a panel rebuilt after the preview.
    panel_->show();
    updateGeometry();
}

// The arrow's 10 px plus the panel's height at that width. placeChildren() sizes the bubble with
// it and revealSelectedStep() derives the reserve from it, so both agree on the same number.
int StepBubble::heightForWidth(int width) const {
    if (!panel_ || !panel_->layout()) return 10;
    return 10 + panel_->layout()->totalHeightForWidth(width);
}

void StepBubble::resizeEvent(QResizeEvent*) {
    if (panel_) panel_->setGeometry(0, 10, width(), std::max(0, height() - 10));
}

void StepBubble::paintEvent(QPaintEvent*) {
    const tokens::TvTheme& theme = tokens::tvThemeOf(this);
    const QRgb fill = theme.isDark() ? theme.scheme.surfaceContainerHigh : pathcolors::warmGrey;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The body is inset by 1 px, so its top edge lies at y 11 and its outline stays inside the
    // widget.
    const QRectF box = QRectF(0, 10, width(), height() - 10).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    p.fillPath(shape.translated(0, 3), QColor(0, 0, 0, 18));
    p.fillPath(shape, QColor::fromRgba(fill));
    p.strokePath(shape, QPen(QColor(255, 255, 255, 128), 1));
    p.save();
    // Shifted down by 1, the 10 px arrow ends at y 11, exactly on the body's top edge. It is drawn
    // last and with the same fill, so the two join into one shape; its edge colour is the
    // outline's white at alpha 128.
    p.translate(arrowLeft(), 1);
    BubbleArrowPainter{fill, 0x80FFFFFF}.paint(p, QSizeF(20, 10));
    p.restore();
}

// --- Unit header

UnitHeader::UnitHeader(int number, QString title, int completed, int total, QWidget* parent)
    : QWidget(parent), number_(number), title_(std::move(title)), completed_(completed), total_(total) {
    setObjectName(QStringLiteral("curriculum-unit-header-%1").arg(number));
    setAccessibleName(unitLabel() + QStringLiteral(" ") + title_);
}

// The locale name goes along because upper case differs between languages: a Turkish i becomes İ,
// not I.
QString UnitHeader::unitLabel() const {
    const AppLocalizations& t = AppLocalizations::of(this);
    return localeUpperCase(t.localeName(), t.curriculumUnitLabel(number_));
}

// The view reads only the height: 62 for a label over a title, 48 for the label alone. The width
// always comes from the view.
QSize UnitHeader::sizeHint() const {
    return {320, title_.isEmpty() ? 48 : 62};
}

void UnitHeader::paintEvent(QPaintEvent*) {
    const tokens::TvTheme& theme = tokens::tvThemeOf(this);
    const auto& s = theme.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(box, 14, 14);
    p.fillPath(card, QColor::fromRgba(s.surfaceContainer));
    p.strokePath(card, QPen(QColor::fromRgba(s.outlineVariant), 1));
    const bool isDone = done();
    // The count pill on the right.
    const QFont mono = tokens::tvMonoStyle().withSize(12).withWeight(600).font();
    const QString count = QStringLiteral("%1/%2").arg(completed_).arg(total_);
    // The pill is sized from its text, 10 px of room each side, and placed from the right edge.
    // The text column beside it gets what remains, so "10/12" leaves less room for the title than
    // "1/3".
    const int pw = QFontMetrics(mono).horizontalAdvance(count) + 20;
    const QRectF pill(box.right() - 14 - pw, box.center().y() - 12, pw, 24);
    QPainterPath pillShape;
    pillShape.addRoundedRect(pill, 12, 12);
    p.fillPath(pillShape, QColor::fromRgba(isDone ? pathcolors::mintWash : s.surface));
    p.strokePath(pillShape, QPen(QColor::fromRgba(isDone ? pathcolors::mint : s.outline), 1));
    p.setFont(mono);
    p.setPen(QColor::fromRgba(isDone ? pathcolors::darkInk : s.onSurfaceVariant));
    p.drawText(pill, Qt::AlignCenter, count);
    // The unit label over its title.
    const QRectF text(box.left() + 16, box.top() + 8, pill.left() - box.left() - 28, box.height() - 16);
    const QFont labelFont = tokens::tvTheme().text.labelSmall.withWeight(700).withLetterSpacing(0.8).font();
    p.setFont(labelFont);
    p.setPen(QColor::fromRgba(isDone ? pathcolors::deepGreen : s.onSurfaceVariant));
    const int lh = QFontMetrics(labelFont).height();
    // Without a title the label moves to the card's vertical middle; with one it sits at the top
    // and the title follows 2 px under it.
    p.drawText(
        QRectF(text.left(), title_.isEmpty() ? box.center().y() - lh / 2.0 : text.top(), text.width(), lh),
        Qt::AlignLeft | Qt::AlignVCenter, unitLabel());
    if (!title_.isEmpty()) {
        const QFont titleFont = tokens::tvTheme().text.titleSmall.withWeight(700).font();
        p.setFont(titleFont);
        p.setPen(QColor::fromRgba(s.onSurface));
        // The title has to fit on one line beside the pill, so it is shortened to the column's
        // width; the accessible name keeps it in full.
        const QString shown =
            TvText::elidedAtWord(QFontMetrics(titleFont), title_, static_cast<int>(text.width()));
        p.drawText(QRectF(text.left(), text.top() + lh + 2, text.width(), QFontMetrics(titleFont).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

// --- Unit segment

UnitSegment::UnitSegment(CurriculumPathView* view, CurriculumUnit unit, int stepOffset, QWidget* parent)
    : QWidget(parent), view_(view), unit_(std::move(unit)), offset_(stepOffset) {
    setObjectName(QStringLiteral("curriculum-unit-") + unit_.id);
    trail_ = new TrailLayer(this);
    rebuildNodes();
}

// Numbers and entrance indices run on across units: with an offset of 5 the first node here shows
// 6 and takes entrance 5. Asking the view for the present entrance makes nodes built after the
// animation appear at full size at once.
void UnitSegment::rebuildNodes() {
    for (CurriculumStepNode* n : nodes_) n->deleteLater();
    nodes_.clear();
    for (int i = 0; i < unit_.steps.size(); ++i) {
        const CurriculumStep& step = unit_.steps[i];
        // The lambda holds its own copy of the step, so a tap does not depend on where the step
        // lies in unit_.
        auto* node = new CurriculumStepNode(
            step, offset_ + i + 1, selected_ == step.id, [this, step] { view_->toggleStep(step); }, this);
        node->setEntrance(view_->popInFor(offset_ + i));
        node->show();
        nodes_.append(node);
    }
}

// Each segment gets the view's selection, though at most the one that contains the step takes it;
// the others see no selection and keep their old reserve, so they usually return early without
// losing their layout. If only the reserve changed, for example from 200 to 260, the open bubble
// is kept and its preview is not fetched again.
void UnitSegment::setSelection(const std::optional<QString>& selectedId, double reserve) {
    const bool mine = selectedId && std::any_of(unit_.steps.begin(), unit_.steps.end(),
                                                [&](const CurriculumStep& s) { return s.id == *selectedId; });
    const std::optional<QString> next = mine ? selectedId : std::nullopt;
    const double nextReserve = mine ? reserve : reserve_;
    if (next == selected_ && nextReserve == reserve_) return;
    const bool selectionChanged = next != selected_;
    selected_ = next;
    reserve_ = nextReserve;
    if (selectionChanged) {
        for (int i = 0; i < nodes_.size(); ++i) nodes_[i]->setSelected(selected_ == unit_.steps[i].id);
        // The click that closes the bubble may come from a button inside it, so the object must
        // survive until that handler has returned. It is hidden at once so that it does not linger
        // on screen.
        if (bubble_) {
            bubble_->hide();
            bubble_->deleteLater();
            bubble_ = nullptr;
        }
        // Computed ahead of relayout() because the new bubble needs the selected index and the x
        // its arrow points at.
        layout_ = UnitSegmentLayout::compute(unit_, offset_, width_, selected_, reserve_);
        if (selected_ && layout_.selectedIndex >= 0) {
            const CurriculumStep step = unit_.steps[layout_.selectedIndex];
            // Both the segment and the view can be gone by the time the preview arrives or the
            // timer fires, so each of the two callbacks checks a guarded pointer. Placing the
            // children first gives the bubble its new height, which the view then measures.
            QPointer<UnitSegment> self(this);
            bubble_ = new StepBubble({.unit = unit_,
                                      .step = step,
                                      .arrowDx = layout_.centres[layout_.selectedIndex].x(),
                                      .language = view_->config().language,
                                      .onStart = [this, step] { view_->startStep(unit_, step); },
                                      .onClose = [this, step] { view_->toggleStep(step); },
                                      .onLayoutChanged =
                                          [self] {
                                              if (!self) return;
                                              self->placeChildren();
                                              QTimer::singleShot(
                                                  0, self->view_,
                                                  [view = QPointer<CurriculumPathView>(self->view_)] {
                                                      if (view) view->revealSelectedStep();
                                                  });
                                          },
                                      .previews = view_->previews()},
                                     this);
            bubble_->show();
        }
    }
    width_ = -1;  // relaid out by the view
}

// Returns the segment's height, rounded up to whole pixels so that the last row is not cut. The
// same width as last time reuses the stored layout; setSelection() sets the width to −1 to defeat
// that.
int UnitSegment::relayout(int width) {
    if (width == width_) return static_cast<int>(std::ceil(layout_.height));
    width_ = width;
    layout_ = UnitSegmentLayout::compute(unit_, offset_, width, selected_, reserve_);
    placeChildren();
    return static_cast<int>(std::ceil(layout_.height));
}

// Moves the widgets to where layout_ says and computes nothing itself, so it may also be run alone
// when just the bubble's content has changed.
void UnitSegment::placeChildren() {
    if (layout_.empty) {
        trail_->hide();
        for (auto* n : nodes_) n->hide();
        if (bubble_) bubble_->hide();
        return;
    }
    const int h = static_cast<int>(std::ceil(layout_.height));
    trail_->setGeometry(0, 0, width_, h);
    trail_->show();
    // The index of the last open step equals the number of trail segments leading up to it: index
    // 2 strokes the segments 0–1 and 1–2. The dots take the theme's outline colour, so a changed
    // theme makes the painter differ as well.
    trail_->setPainter(
        TrailPainter::path(layout_.centres, layout_.progressIndex, tokens::schemeOf(this).outline));
    for (int i = 0; i < nodes_.size(); ++i) {
        const QPointF c = layout_.centres[i];
        // Turns a centre into the node's top left corner: 52 is where the disc's middle lies
        // across the node, and 36 is half of the 72 px stack, which starts kTopInset below the
        // node's top. A centre at x 160 puts the node at x 108.
        nodes_[i]->move(static_cast<int>(std::lround(c.x() - 52)),
                        static_cast<int>(std::lround(c.y() - 36 - CurriculumStepNode::kTopInset)));
        nodes_[i]->show();
    }
    if (bubble_ && layout_.selectedIndex >= 0) {
        const int top = static_cast<int>(
            std::lround(layout_.centres[layout_.selectedIndex].y() + UnitSegmentLayout::kBubbleGap));
        // The bubble takes the height it needs, not the height reserved. Until the view has
        // widened the reserve it may overlap the next rows, which is why it is raised above the
        // nodes.
        bubble_->setGeometry(0, top, width_, bubble_->heightForWidth(width_));
        bubble_->raise();
        bubble_->show();
    }
}

// --- Path view

namespace {
// Room above a unit's first row for the current step's floating label.
constexpr int kHeaderGap = 26;
}  // namespace

// The order matters. New nodes ask popInFor(), which reads popIn_ and stagger_, and rebuild()
// raises and places the pulse, so all three have to be ready before rebuild() is called.
CurriculumPathView::CurriculumPathView(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("curriculum-path-view"));
    previews_ = config_.previews ? config_.previews : defaultExercisePreviews();
    popIn_ = new QVariantAnimation(this);
    popIn_->setStartValue(0.0);
    popIn_->setEndValue(1.0);
    connect(popIn_, &QVariantAnimation::valueChanged, this, [this] { applyPopIn(); });
    pulse_ = new CurrentPulse(this);
    stagger_ = PopInStagger::forSteps(config_.path.totalSteps());
    popIn_->setDuration(stagger_.durationMs);
    rebuild();
    restartPopIn();
}

// A path with the same number of steps in the same language counts as a progress update: the
// selection stays and nothing pops in again. Another language closes the bubble, and another
// number of steps also replays the entrance.
void CurriculumPathView::setPath(CurriculumPath path, QString language) {
    // Both comparisons need the old values, so they come before the moves below.
    const bool newLanguage = language != config_.language;
    const bool newCount = path.totalSteps() != config_.path.totalSteps();
    config_.path = std::move(path);
    config_.language = std::move(language);
    if (newLanguage || newCount) {
        selected_.reset();
        reserve_ = kDefaultReserve;
    }
    rebuild();
    if (newCount) {
        stagger_ = PopInStagger::forSteps(config_.path.totalSteps());
        restartPopIn();
    }
}

// Before the animation has started the progress is 0, while it runs it is the current value, and
// from the end onwards it is exactly 1. The last case gives nodes created long afterwards their
// final size.
double CurriculumPathView::popInFor(int globalIndex) const {
    const double t = popIn_->state() == QAbstractAnimation::Running || popIn_->currentTime() > 0
                         ? popIn_->currentValue().toDouble()
                         : 0.0;
    return stagger_.valueAt(globalIndex, popIn_->currentTime() >= popIn_->duration() ? 1.0 : t);
}

void CurriculumPathView::restartPopIn() {
    popIn_->stop();
    popIn_->setDuration(stagger_.durationMs);
    // Rewinding need not emit valueChanged, so applyPopIn() is called by hand to shrink the nodes
    // before the first tick; otherwise they could show at full size for a moment.
    popIn_->setCurrentTime(0);
    applyPopIn();
    popIn_->start();
}

void CurriculumPathView::applyPopIn() {
    for (UnitSegment* s : segments_)
        for (int i = 0; i < s->nodes().size(); ++i) s->nodes()[i]->setEntrance(popInFor(s->stepOffset() + i));
}

// Throws away all headers and segments and makes them anew, which also renews their texts. The two
// lists are filled in pairs, and relayout() and heightForWidth() rely on index i meaning the same
// unit in both.
void CurriculumPathView::rebuild() {
    for (auto* h : headers_) h->deleteLater();
    for (auto* s : segments_) s->deleteLater();
    headers_.clear();
    segments_.clear();
    const AppLocalizations& texts = AppLocalizations::of(this);
    int offset = 0;
    int number = 0;
    for (const CurriculumUnit& unit : config_.path.units) {
        // An empty unit gets no header and uses up no number: units of 3, 0 and 4 steps appear as
        // units 1 and 2, with offsets 0 and 3.
        if (unit.steps.isEmpty()) continue;
        ++number;
        // A title that is only a unit number says nothing the header's label does not.
        QString title = curriculumUnitTitle(texts, unit.id);
        // Any unit number up to 200 counts, not just this unit's own, because an id may be
        // numbered differently from its place in the path. Clearing the title also ends the loop.
        for (int k = 1; k <= 200 && !title.isEmpty(); ++k)
            if (title == texts.curriculumUnitLabel(k)) title.clear();
        auto* header =
            new UnitHeader(number, title, unit.completedCount(), static_cast<int>(unit.steps.size()), this);
        header->show();
        headers_.append(header);
        auto* segment = new UnitSegment(this, unit, offset, this);
        // Set before relayout() so that a selection that survived the rebuild reopens its bubble
        // and has its room counted in the height.
        segment->setSelection(selected_, reserve_);
        segment->show();
        segments_.append(segment);
        offset += static_cast<int>(unit.steps.size());
    }
    pulse_->raise();
    relayout();
}

// Stacks header, gap, segment and 12 px of space for each unit. A titled header at 0 is 62 high,
// so its segment starts at 88; if that is 300 high, the next header starts at 400.
void CurriculumPathView::relayout() {
    const int w = width();
    int y = 0;
    for (int i = 0; i < segments_.size(); ++i) {
        const int hh = headers_[i]->sizeHint().height();
        headers_[i]->setGeometry(0, y, w, hh);
        y += hh + kHeaderGap;
        const int h = segments_[i]->relayout(w);
        segments_[i]->setGeometry(0, y, w, h);
        y += h + 12;
    }
    // Changing the minimum height can resize the view and so lead back here. The second pass
    // arrives at the same height and stops, which keeps the two from calling each other without
    // end.
    if (y != laidOutHeight_) {
        laidOutHeight_ = y;
        setMinimumHeight(y);
        updateGeometry();
    }
    // Comes last because it reads the nodes' final positions.
    placePulse();
}

// Puts the pulse on the first current step found in a segment that has a layout. While that step
// is selected the label is dropped, as its bubble is already open.
void CurriculumPathView::placePulse() {
    for (UnitSegment* s : segments_)
        for (CurriculumStepNode* n : s->nodes())
            if (n->step().state == CurriculumStepState::current && !s->layout().empty) {
                const QPointF centre =
                    QPointF(n->mapTo(this, QPoint(0, 0))) + CurriculumStepNode::discCentre();
                pulse_->placeAt(centre);
                pulse_->setLabel(n->isSelected()
                                     ? std::nullopt
                                     : std::optional(AppLocalizations::of(this).curriculumStart()));
                pulse_->show();
                // The pulse goes above all segments, then a segment with an open bubble goes above
                // the pulse, so the glow does not shine over the bubble.
                pulse_->raise();
                if (s->bubble()) s->raise();
                if (pulse_->animation()->state() != QAbstractAnimation::Running) pulse_->animation()->start();
                return;
            }
    // With no current step the endless animation is stopped as well, or it would go on ticking for
    // a hidden widget.
    pulse_->hide();
    pulse_->animation()->stop();
}

// Gives null for an id that is no longer in the path, which can happen to a kept selection after
// setPath(); callers have to check.
CurriculumStepNode* CurriculumPathView::nodeFor(const QString& stepId) const {
    for (UnitSegment* s : segments_)
        for (CurriculumStepNode* n : s->nodes())
            if (n->step().id == stepId) return n;
    return nullptr;
}

// The two steps belong together: setSelection() marks the changed segments, and relayout() then
// moves them and all that lies below.
void CurriculumPathView::applySelection() {
    for (UnitSegment* s : segments_) s->setSelection(selected_, reserve_);
    relayout();
}

// Tapping the selected step again closes it, and the bubble's close button uses the same route.
// The reserve goes back to its default because the measured one belonged to the previous bubble.
void CurriculumPathView::toggleStep(const CurriculumStep& step) {
    if (selected_ == step.id)
        selected_.reset();
    else
        selected_ = step.id;
    reserve_ = kDefaultReserve;
    applySelection();
    // Scrolling waits for the next turn of the event loop, when the new bubble has its geometry.
    // After closing there is nothing to reveal.
    if (selected_)
        QTimer::singleShot(0, this, [self = QPointer<CurriculumPathView>(this)] {
            if (self) self->revealSelectedStep();
        });
}

// Closes the bubble before handing over. The references point into the segment and the bubble's
// own closure, and they stay valid for onStart because the bubble is deleted later, not by
// applySelection() itself.
void CurriculumPathView::startStep(const CurriculumUnit& unit, const CurriculumStep& step) {
    selected_.reset();
    reserve_ = kDefaultReserve;
    applySelection();
    if (config_.onStart) config_.onStart(unit, step);
}

// Works in two passes. If the bubble needs more room than is reserved, it raises the reserve, lays
// out and comes back on the next turn; with the room in place, it scrolls. A bubble of 240 px
// against a reserve of 200 raises it to 248, and the second pass then finds nothing to raise.
void CurriculumPathView::revealSelectedStep() {
    if (!selected_) return;
    CurriculumStepNode* node = nodeFor(*selected_);
    StepBubble* bubble = nullptr;
    for (UnitSegment* s : segments_)
        if (s->bubble()) bubble = s->bubble();
    if (!node || !bubble || bubble->width() <= 0) return;
    const double needed = bubble->heightForWidth(bubble->width()) + 8;
    if (needed > reserve_) {
        reserve_ = needed;
        applySelection();
        QTimer::singleShot(0, this, [self = QPointer<CurriculumPathView>(this)] {
            if (self) self->revealSelectedStep();
        });
        return;
    }
    QScrollArea* area = nullptr;
    // Climbs to the nearest enclosing scroll area. A view that is not inside one has the room made
    // for its bubble but is not scrolled.
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
    if (!area) return;
    const double margin = 12;
    // All three boxes are taken in global coordinates so that they can be compared.
    // QRect::bottom() is the last row inside, one less than the edge, hence the + 1 in the sums
    // below.
    const QRect v(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    const QRect b(bubble->mapToGlobal(QPoint(0, 0)), bubble->size());
    const QRect n(node->mapToGlobal(QPoint(0, CurriculumStepNode::kTopInset)), QSize(node->width(), 72));
    double delta = 0;
    // The bottom edge is looked at first. In a viewport from 0 to 600, a bubble ending at 650
    // gives 650 − 588 = 62 px of scrolling; a bubble cut off at the top gives a negative distance
    // instead.
    if (b.bottom() + 1 - (v.bottom() + 1 - margin) > 0)
        delta = b.bottom() + 1 - (v.bottom() + 1 - margin);
    else if (b.top() - (v.top() + margin) < 0)
        delta = b.top() - (v.top() + margin);
    // The node itself must not be pushed out of sight to show its bubble. With the node's top at
    // 40 the 62 px above are cut to 40 − 12 = 28, and a tall bubble then stays partly below the
    // edge. The next line does the same for scrolling up.
    if (delta > 0) delta = std::min(delta, std::max(n.top() - (v.top() + margin), 0.0));
    if (delta < 0) delta = std::max(delta, std::min(n.bottom() + 1 - (v.bottom() + 1 - margin), 0.0));
    QScrollBar* bar = area->verticalScrollBar();
    const int target =
        std::clamp(static_cast<int>(std::lround(bar->value() + delta)), bar->minimum(), bar->maximum());
    if (std::abs(target - bar->value()) >= 1) bar->setValue(target);
}

QSize CurriculumPathView::sizeHint() const {
    return {520, std::max(laidOutHeight_, heightForWidth(520))};
}

// Works out the height without moving any widget. It has to use the same parts as relayout(),
// namely header, gap, rounded segment height and 12, or the height asked for and the height laid
// out would drift apart.
int CurriculumPathView::heightForWidth(int width) const {
    int y = 0;
    for (int i = 0; i < segments_.size(); ++i) {
        y += headers_[i]->sizeHint().height() + kHeaderGap;
        const UnitSegment* s = segments_[i];
        y += static_cast<int>(std::ceil(
                 UnitSegmentLayout::compute(s->unit(), s->stepOffset(), width, selected_, reserve_).height)) +
             12;
    }
    return y;
}

void CurriculumPathView::resizeEvent(QResizeEvent*) {
    relayout();
}

void CurriculumPathView::changeEvent(QEvent* e) {
    // The texts are put into the widgets when they are made, so a repaint would not translate
    // them. The selection and the progress of the entrance are kept.
    if (e->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(e);
}

}  // namespace tarvello::app
