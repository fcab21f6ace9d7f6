/*
 * Draws the hear-it buttons and runs their callbacks. A config enters through the constructor or
 * setConfig, refresh turns it into Qt state such as enabled, checked and accessible name, and
 * paintEvent works out colours and positions when it draws. In the two callback variants a tap
 * goes to HearItRun, whose busy flag comes back through its onBusy hook and makes the button
 * rebuild its state. The checked mark follows the playing state and is not toggled by clicks.
 */
#include "widgets/practice/hear_it_buttons.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "util/capture_log/capture_log.hpp"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tarvello::app {

namespace {

// The playing colours are fixed and not taken from the theme, so a playing button looks the same
// in light and dark.
constexpr QRgb kPlayingFill = 0xFFD8FBE8;
constexpr QRgb kPlayingInk = 0xFF0A3A2A;
constexpr QRgb kPlayingOutline = 0xFF0E8A5A;

QString playingLabel(const QWidget* w, const QString& label) {
    return AppLocalizations::of(w).hearItPlaying(label);
}

// Rethrowing is how the content of an exception_ptr is reached. Anything not derived from
// std::exception has no message to read and gets a fixed text.
QString failureText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A small ring that turns while shown.
class HearItSpinner final : public QWidget {
  public:
    explicit HearItSpinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("practice-example-spinner"));
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        turn_->setStartValue(0);
        turn_->setEndValue(360);
        turn_->setDuration(900);
        // A loop count of -1 repeats without end; showEvent and hideEvent start and stop the
        // turning, so a hidden spinner causes no repaints.
        turn_->setLoopCount(-1);
        connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    void setColor(QRgb c) {
        // The button's paintEvent calls this on each paint. Without the early return, every paint
        // would ask for another one.
        if (c == color_) return;
        color_ = c;
        update();
    }

  protected:
    void showEvent(QShowEvent*) override { turn_->start(); }
    void hideEvent(QHideEvent*) override { turn_->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(color_), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree and counter-clockwise, so the minus sign makes
        // the ring turn clockwise: at 90 degrees it starts at -1440. The span of 270 degrees
        // leaves a quarter open, which makes the turning visible.
        p.drawArc(QRectF(4, 4, 14, 14), -turn_->currentValue().toInt() * 16, 270 * 16);
    }

  private:
    QVariantAnimation* turn_;
    QRgb color_ = 0xFF000000;
};

}  // namespace

// --- speaking halo --------------------------------------------------------------------------

LobedHalo::Config SpeakingHalo::config(bool active, std::optional<double> borderRadius, double outset) {
    LobedHalo::Config c;
    c.active = active;
    c.borderRadius = borderRadius;
    c.outset = outset;
    c.strength = 1;
    c.pulseMs = 1600;
    c.presenceMs = 0;
    c.paintKey = QStringLiteral("speaking-halo");
    return c;
}

LobedHalo* SpeakingHalo::wrap(QWidget* child, bool active, std::optional<double> borderRadius,
                              QWidget* parent) {
    return new LobedHalo(config(active, borderRadius), child, parent);
}

// --- hear-it button -----------------------------------------------------------------------------

namespace {
// Measuring and painting both use this font, so the computed widths match the text that is drawn.
QFont hearItFont() {
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(15);
    f.setWeight(QFont::Bold);
    return f;
}
}  // namespace

HearItButton::HearItButton(Config config, QWidget* parent) : QAbstractButton(parent) {
    // nextCheckState does nothing in this class, so a click does not toggle the mark; refresh sets
    // it from the playing state.
    setCheckable(true);  // "selected" while playing
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* spinner = new HearItSpinner(this);
    spinner->hide();
    spinner_ = spinner;
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(180);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the callback is run only when there is one and
        // the button is not loading.
        if (isTappable()) config_.onPressed();
    });
    // Comes last because refresh uses the spinner and the fade created above.
    setConfig(std::move(config));
}

void HearItButton::setConfig(Config config) {
    // Compared before the move, while both configs are intact. An unchanged listenable with a live
    // subscription keeps it; otherwise the old one is dropped first, so a former notifier can no
    // longer refresh this button.
    const bool sameListenable = config.playingListenable == config_.playingListenable && playingSub_.active();
    config_ = std::move(config);
    if (!sameListenable) {
        playingSub_.reset();
        if (config_.playingListenable)
            playingSub_ = config_.playingListenable->listen([this](const bool&) { refresh(); });
    }
    // The button owns its avatar. A different one, or none, deletes the former through the event
    // loop, while passing the same pointer again leaves it in place.
    if (avatar_ != config_.speakerAvatar) {
        if (avatar_) avatar_->deleteLater();
        avatar_ = config_.speakerAvatar;
        if (avatar_) {
            avatar_->setParent(this);
            // Taps on the avatar fall through to the button beneath it.
            avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
            avatar_->show();
        }
    }
    setObjectName(config_.key);
    refresh();
}

LobedHalo* HearItButton::withHalo(HearItButton* button, QWidget* parent) {
    // 24 is half the button's height of 48, so the halo follows the round ends. Later changes of
    // the playing state reach it through refresh.
    button->halo_ = SpeakingHalo::wrap(button, button->isPlaying(), 24.0, parent);
    return button->halo_;
}

bool HearItButton::isPlaying() const {
    return config_.playingListenable ? config_.playingListenable->value() : config_.playing;
}

QString HearItButton::labelText() const {
    return isPlaying() ? playingLabel(this, config_.label) : config_.label;
}

HearItColors HearItButton::colors() const {
    const auto& s = tokens::schemeOf(this);
    // Playing wins over the emphasis. Otherwise a modifier uses the plain surface colours, and a
    // primary button swaps them, with the text colour as its fill.
    if (isPlaying()) return {kPlayingFill, kPlayingInk, kPlayingOutline};
    if (config_.emphasis == HearItEmphasis::modifier) return {s.surface, s.onSurface, s.outlineVariant};
    return {s.onSurface, s.surface, s.onSurface};
}

QWidget* HearItButton::spinner() const {
    return spinner_;
}

HearItColors HearItButton::shownColors() const {
    const HearItColors to = colors();
    if (fade_->state() != QAbstractAnimation::Running) return to;
    // The value is already eased: 90 ms into the 180 ms fade, OutCubic gives 1 - 0.5³ = 0.875, so
    // the colours are seven eighths of the way to the target.
    const double t = fade_->currentValue().toDouble();
    return {tokens::lerpRgb(from_.fill, to.fill, t), tokens::lerpRgb(from_.ink, to.ink, t),
            tokens::lerpRgb(from_.outline, to.outline, t)};
}

void HearItButton::refresh() {
    const bool playing = isPlaying();
    // The button shows its label in both states (the colours say it plays) and so keeps its
    // width; a screen reader hears the playing form.
    setText(config_.label);
    setAccessibleName(labelText());
    setEnabled(isTappable());
    setChecked(playing);
    const HearItColors to = colors();
    // Before the first paint there is no painted colour to fade from, and a hidden button has
    // nobody to show a fade to, so both take the new colours at once.
    if (!painted_ || !isVisible()) {
        fade_->stop();
    } else if (!(to == lastTarget_)) {
        // Starting from the colours last painted lets a change in the middle of a fade go on from
        // the blend on screen without a jump.
        from_ = lastPainted_;
        fade_->stop();
        fade_->start();
    }
    lastTarget_ = to;
    spinner_->setVisible(config_.loading);
    static_cast<HearItSpinner*>(spinner_)->setColor(to.ink);
    if (halo_) halo_->setActive(playing);
    // A new label, avatar or loading state can move the glyph box while the size stays the same,
    // and then Qt sends no resize. The handler does not use its event, so null will do.
    resizeEvent(nullptr);
    updateGeometry();
    update();
}

QSize HearItButton::sizeHint() const {
    const int avatar = avatar_ ? avatar_->sizeHint().width() + 6 : 0;
    // A label 60 wide without an avatar gives 18 + 22 + 8 + 60 + 20 = 128. An avatar 32 wide adds
    // 38, its width and a gap of 6.
    return {18 + avatar + 22 + 8 + QFontMetrics(hearItFont()).horizontalAdvance(text()) + 20, 48};
}

// The 22 × 22 glyph box, after the avatar, the whole row centred.
QRect HearItButton::glyphBox() const {
    const int avatar = avatar_ ? avatar_->sizeHint().width() + 6 : 0;
    const int textWidth = QFontMetrics(hearItFont()).horizontalAdvance(text());
    // The text counts only up to the room left after two margins of 18, the avatar and 30 for
    // glyph and gap. At width 128 a label of 60 fits, the content is 90 and the box starts at 19.
    // At width 80 only 14 remain, the content is 44 and the box starts at the margin, 18.
    const int content = avatar + 22 + 8 + std::min(textWidth, std::max(0, width() - 36 - avatar - 30));
    const int left = std::max(18, (width() - content) / 2) + avatar;
    return {left, (height() - 22) / 2, 22, 22};
}

void HearItButton::resizeEvent(QResizeEvent*) {
    const QRect box = glyphBox();
    spinner_->move(box.topLeft());
    if (avatar_) {
        const QSize s = avatar_->sizeHint();
        // Mirrors glyphBox, which reserved the avatar's width plus 6 to the left of the box: with
        // a box at 56 and an avatar 32 wide, the avatar starts at 18.
        avatar_->setGeometry(box.left() - 6 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
    }
}

void HearItButton::paintEvent(QPaintEvent*) {
    // From now on refresh may fade, since lastPainted_ is filled in by this paint.
    painted_ = true;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(contentOpacity());
    const HearItColors c = shownColors();
    lastPainted_ = c;
    // Keeps the spinner in step with the blended ink during a fade; refresh gave it the final
    // colour.
    static_cast<HearItSpinner*>(spinner_)->setColor(c.ink);
    p.setPen(QPen(QColor::fromRgba(c.outline), 2));
    p.setBrush(QColor::fromRgba(c.fill));
    // The outline is 2 wide and centred on its path, so the inset of 1 keeps it inside the widget;
    // the radius shrinks with it from 24 to 23.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 23, 23);
    const QRect box = glyphBox();
    if (!config_.loading)
        paintIcon(p, config_.icon, QRectF(box.left() + 1, box.top() + 1, 20, 20), QColor::fromRgba(c.ink));
    const QFont f = hearItFont();
    p.setFont(f);
    p.setPen(QColor::fromRgba(c.ink));
    // QRect::right() is the last pixel inside the box, so 1 is added to reach its edge before the
    // gap of 8. A box at 19 puts the text at 49.
    const int x = box.right() + 1 + 8;
    const int room = std::max(0, width() - x - 18);
    p.drawText(QRect(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(f), text(), room));
}

void HearItButton::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    // The accessible name of a playing button holds translated words and must be built again in
    // the new language.
    if (e->type() == QEvent::LanguageChange) refresh();
}

// --- running a callback -------------------------------------------------------------------------

void HearItRun::run(const Callback& callback, const QString& what) {
    if (!callback || busy_) return;
    // Set before the callback is called, so a second tap that arrives while the callback is still
    // on the stack is already ignored.
    busy_ = true;
    if (onBusy_) onBusy_(true);
    QFuture<void> work;
    try {
        // A callback can throw before it returns a future. That ends the run in the same way as a
        // future that fails later, so the control does not stay busy.
        work = callback();
    } catch (...) {
        settle(std::current_exception(), what);
        return;
    }
    // Dropped with the owner: a callback that ends after the control went changes nothing.
    whenDone<void>(work, owner_, [this, what](QFuture<void> done) { settle(failureOf(done), what); });
}

void HearItRun::settle(std::exception_ptr failure, const QString& what) {
    // Cleared before the hook runs, because the buttons read busy() inside it to rebuild their
    // state.
    busy_ = false;
    if (onBusy_) onBusy_(false);
    // An exception that left a Qt slot would end the application: it is logged here instead.
    if (failure)
        CaptureLog::instance().log(QStringLiteral("practice.hear_it.failed"),
                                   {{"control", what}, {"error", failureText(failure)}});
}

// --- callback hear-it button ---------------------------------------------------------------------

CallbackHearItButton::CallbackHearItButton(Config config, QWidget* parent)
    : HearItButton({}, parent),
      callback_(std::move(config)),
      run_(this, [this](bool) { setConfig(buttonConfig()); }) {
    // The base was built with an empty config because callback_ and run_ did not exist yet; the
    // real one is applied once they do.
    setConfig(buttonConfig());
}

HearItButton::Config CallbackHearItButton::buttonConfig() {
    HearItButton::Config c;
    c.label = callback_.label;
    // The run's busy flag is the only source of the playing state here, so this config must be
    // rebuilt at each change of it, which the onBusy hook does.
    c.playing = run_.busy();
    c.loading = false;
    c.emphasis = callback_.emphasis;
    c.icon = callback_.icon;
    c.key = callback_.key;
    // Left empty without a callback, which disables the button. During a run the button stays
    // enabled and in full colour, and run drops the extra taps.
    if (callback_.onPressed) c.onPressed = [this] { run_.run(callback_.onPressed, callback_.key); };
    return c;
}

// --- icon button ----------------------------------------------------------------------------------

HearItIconButton::HearItIconButton(Config config, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)), run_(this, [this](bool) { refresh(); }) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(48, 48);
    connect(this, &QAbstractButton::clicked, this, [this] { run_.run(config_.onPressed, config_.key); });
    refresh();
}

void HearItIconButton::setConfig(Config config) {
    // The busy state lives in run_ and not in the config, so a config replaced during a run still
    // shows as playing until the callback ends.
    config_ = std::move(config);
    refresh();
}

LobedHalo* HearItIconButton::withHalo(HearItIconButton* button, QWidget* parent) {
    button->halo_ = SpeakingHalo::wrap(button, button->shownPlaying(), 24.0, parent);
    return button->halo_;
}

HearItColors HearItIconButton::colors() const {
    if (shownPlaying()) return {kPlayingFill, kPlayingInk, kPlayingOutline};
    const auto& s = tokens::schemeOf(this);
    // A scheme whose highest container colour is zero falls back to the plain surface.
    return {s.surfaceContainerHighest ? s.surfaceContainerHighest : s.surface, s.onSurface, s.outlineVariant};
}

void HearItIconButton::refresh() {
    setObjectName(config_.key);
    setToolTip(config_.label);
    setEnabled(static_cast<bool>(config_.onPressed));
    setChecked(shownPlaying());
    setAccessibleName(shownPlaying() ? playingLabel(this, config_.label) : config_.label);
    if (halo_) halo_->setActive(shownPlaying());
    update();
}

void HearItIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HearItColors c = colors();
    // Playing also doubles the outline, so the state does not rest on colour alone.
    p.setPen(QPen(QColor::fromRgba(c.outline), shownPlaying() ? 2 : 1));
    p.setBrush(QColor::fromRgba(c.fill));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 23, 23);
    paintIcon(p, config_.icon, QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22),
              QColor::fromRgba(c.ink));
}

}  // namespace tarvello::app
