/*
 * Builds the row of buttons that belongs to the current phase of a take, together with the glyphs,
 * the take button and the microphone-starting line it uses. PracticeRecordControls keeps the
 * caller's config and throws its whole row away when something visible changes; a config that
 * differs only in its callbacks is just stored. That works because the buttons look their callback
 * up in the stored config at the moment of the press. The row needs a scope for its texts, so
 * building is put off until a parent or show event finds one.
 */
#include "widgets/practice/practice_record_controls.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/tv_button.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tarvello::app {

const char* practiceRecordPhaseName(PracticeRecordPhase phase) {
    switch (phase) {
        case PracticeRecordPhase::prompt:
            return "prompt";
        case PracticeRecordPhase::starting:
            return "starting";
        case PracticeRecordPhase::recording:
            return "recording";
        case PracticeRecordPhase::analyzing:
            return "analyzing";
        case PracticeRecordPhase::result:
            return "result";
        case PracticeRecordPhase::error:
            return "error";
    }
    // Reached only by a value outside the enum, as every case above returns.
    return "";
}

// The glyph is centred in the box and scaled by its shorter side, so a box that is not square does
// not distort it. The painter's state is saved and restored, which lets callers set pen and font
// before or after.
void paintPracticeGlyph(QPainter& p, PracticeGlyph glyph, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    const double u = s / 24.0;  // drawn on a 24-unit grid
    // The floor keeps small glyphs legible: in a box of 12 the unit is 0.5 and the stroke would be
    // 1.0, so 1.2 is used; in a box of 24 it is 2.0.
    QPen pen(color, std::max(1.2, 2.0 * u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
        case PracticeGlyph::mic: {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(c.x() - 3.5 * u, c.y() - 10 * u, 7 * u, 13 * u), 3.5 * u, 3.5 * u);
            p.setBrush(Qt::NoBrush);
            p.setPen(pen);
            QPainterPath cup;
            cup.moveTo(c.x() - 6.5 * u, c.y() - 2 * u);
            cup.cubicTo(c.x() - 6.5 * u, c.y() + 6 * u, c.x() + 6.5 * u, c.y() + 6 * u, c.x() + 6.5 * u,
                        c.y() - 2 * u);
            p.drawPath(cup);
            p.drawLine(QPointF(c.x(), c.y() + 4.5 * u), QPointF(c.x(), c.y() + 9 * u));
            p.drawLine(QPointF(c.x() - 3.5 * u, c.y() + 9.5 * u), QPointF(c.x() + 3.5 * u, c.y() + 9.5 * u));
            break;
        }
        case PracticeGlyph::stop:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(c.x() - 6 * u, c.y() - 6 * u, 12 * u, 12 * u), 2 * u, 2 * u);
            break;
        case PracticeGlyph::headphones: {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock, so this
            // is the upper half circle: the headband.
            p.drawArc(QRectF(c.x() - 8 * u, c.y() - 8 * u, 16 * u, 16 * u), 0, 180 * 16);
            p.drawLine(QPointF(c.x() - 8 * u, c.y()), QPointF(c.x() - 8 * u, c.y() + 4 * u));
            p.drawLine(QPointF(c.x() + 8 * u, c.y()), QPointF(c.x() + 8 * u, c.y() + 4 * u));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(c.x() - 10 * u, c.y() + 1 * u, 5 * u, 8 * u), 1.5 * u, 1.5 * u);
            p.drawRoundedRect(QRectF(c.x() + 5 * u, c.y() + 1 * u, 5 * u, 8 * u), 1.5 * u, 1.5 * u);
            break;
        }
    }
    p.restore();
}

// --- record and stop buttons ------------------------------------------------------------

namespace {
QFont takeButtonFont() {
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    return f;
}
}  // namespace

PracticeTakeButton::PracticeTakeButton(PracticeGlyph glyph, Config config, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The callback is copied before the call, since it may lead to setConfig(), which would
        // replace the function while it is still running.
        if (const auto press = config_.onPressed) press();
    });
    setConfig(std::move(config));
}

void PracticeTakeButton::setConfig(Config config) {
    config_ = std::move(config);
    // A missing callback is how a caller disables the button; there is no separate flag for it.
    setEnabled(static_cast<bool>(config_.onPressed));
    setText(config_.label);
    // A compact button does not grow beyond its text, a full one takes the width on offer. A
    // caller that wants a compact button to stretch must set the policy again after this.
    setSizePolicy(config_.compact ? QSizePolicy::Maximum : QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize PracticeTakeButton::sizeHint() const {
    const int iconSize = config_.compact ? 18 : 20;
    const int textWidth = QFontMetrics(takeButtonFont()).horizontalAdvance(config_.label);
    // Padding 24 on both sides, glyph, gap 8 and text: a compact button with a text 60 wide asks
    // for 134 by 48. paintEvent() takes the same parts off the width again.
    return {24 + iconSize + 8 + textWidth + 24, config_.compact ? 48 : 52};
}

QSize PracticeTakeButton::minimumSizeHint() const {
    // Far narrower than the hint, so a tight row can squeeze the button; paintEvent() then
    // shortens the label.
    return {48, config_.compact ? 48 : 52};
}

void PracticeTakeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fillColor = QColor::fromRgba(fill());
    // Only the fill fades when disabled; glyph and label keep their full colour.
    if (!isEnabled()) fillColor.setAlphaF(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(tokens::kTvBrand.accentStrong), 2));
        p.setBrush(Qt::NoBrush);
        // Drawn one pixel further in, so that the stroke, 2 wide and centred on its path, stays
        // inside the pill.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2 - 1, r.height() / 2 - 1);
    }
    const QColor inkColor = QColor::fromRgba(ink());
    const int iconSize = config_.compact ? 18 : 20;
    const QFont font = takeButtonFont();
    const QFontMetrics fm(font);
    // 48 is the padding of both sides. At the hinted width of 134 with a glyph of 18 this gives
    // back exactly the 60 the text needs; below 0 it stops at 0.
    const int maxText = std::max(0, width() - 48 - iconSize - 8);
    const QString text = TvText::elidedAtWord(fm, config_.label, maxText);
    const int content = iconSize + 8 + fm.horizontalAdvance(text);
    // Glyph and shortened text are centred as one block, so a wide button does not leave the glyph
    // at its edge.
    const double x = (width() - content) / 2.0;
    paintPracticeGlyph(p, glyph_, QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), inkColor);
    p.setFont(font);
    p.setPen(inkColor);
    p.drawText(QRectF(x + iconSize + 8, 0, width() - x - iconSize - 8, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
}

QRgb PracticeRecordButton::fill() const {
    return tokens::TvBrand::of(this).accent;
}
QRgb PracticeRecordButton::ink() const {
    return tokens::schemeOf(this).onPrimary;
}
QRgb PracticeStopButton::fill() const {
    return tokens::TvBrand::of(this).danger;
}
QRgb PracticeStopButton::ink() const {
    return 0xFFFFFFFF;
}

// --- microphone-starting line -------------------------------------------------------------

MicStartingControl::MicStartingControl(Clock& clock, QWidget* parent) : QWidget(parent), clock_(&clock) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    delay_ = clock_->startTimer(kDelayMs, [this] {
        visible_ = true;
        if (LocalizationScope::nearest(this))
            setAccessibleName(AppLocalizations::of(this).practiceRecordStarting());
        ticker_ = clock_->startTimer(
            50,
            [this] {
                // Twelve ticks of 30 degrees make one turn, about 600 ms at 50 ms a tick; the
                // remainder keeps the angle from growing.
                spin_ = (spin_ + 30) % 360;
                update();
            },
            true);
        update();
    });
}

QSize MicStartingControl::sizeHint() const {
    return {240, 48};
}

void MicStartingControl::paintEvent(QPaintEvent*) {
    if (!visible_ || !LocalizationScope::nearest(this)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor muted = QColor::fromRgba(tokens::schemeOf(this).onSurfaceVariant);
    const QString text = AppLocalizations::of(this).practiceRecordStarting();
    QFont f(tokens::kFamilyInter);
    f.setPixelSize(14);
    const QFontMetrics fm(f);
    // Ring box 18, gap 12, then the text, which is why the text is drawn from x + 30.
    const int w = 18 + 12 + fm.horizontalAdvance(text);
    const double x = (width() - w) / 2.0;
    // Inset by 1 so that the ring of 16 and its stroke of 2 fill the box of 18 without being cut.
    const QRectF ring(x + 1, (height() - 18) / 2.0 + 1, 16, 16);
    p.setPen(QPen(muted, 2, Qt::SolidLine, Qt::RoundCap));
    // A falling start angle turns the ring clockwise, as Qt's angles run the other way. The arc
    // covers 270 degrees, and the open quarter makes the turning visible.
    p.drawArc(ring, -spin_ * 16, 270 * 16);
    p.setFont(f);
    p.drawText(QRectF(x + 30, 0, width() - x - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// --- the row -----------------------------------------------------------------------------

PracticeRecordControls::PracticeRecordControls(Config config, Clock& clock, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), clock_(&clock), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuild();
}

// Callbacks cannot be compared, only whether they are set, and that is what decides which buttons
// exist and which are enabled. A new config field that changes the look of the row has to be added
// here, or setConfig() will store it without showing it.
bool PracticeRecordControls::sameShape(const Config& o) const {
    const Config& c = config_;
    return c.phase == o.phase && c.nextLabel == o.nextLabel && c.isLast == o.isLast &&
           c.showRetry == o.showRetry && c.recordLabel == o.recordLabel && c.stopLabel == o.stopLabel &&
           c.keyPrefix == o.keyPrefix && c.semanticsPrefix == o.semanticsPrefix &&
           bool(c.onNext) == bool(o.onNext) && bool(c.onRecord) == bool(o.onRecord) &&
           bool(c.onStop) == bool(o.onStop) && bool(c.onRetry) == bool(o.onRetry);
}

void PracticeRecordControls::setConfig(Config config) {
    // Compared before the move: afterwards config_ would already hold the new values and the two
    // would not differ.
    const bool same = sameShape(config);
    config_ = std::move(config);
    if (!same) rebuild();
}

void PracticeRecordControls::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The texts were copied into the buttons when they were built, so a new language needs new
    // buttons.
    if (e->type() == QEvent::LanguageChange) rebuild();
}

bool PracticeRecordControls::event(QEvent* e) {
    // Once the row is built pending_ is false, and later show or parent events leave the buttons
    // alone.
    if (pending_ && (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)) rebuild();
    return QWidget::event(e);
}

QString PracticeRecordControls::nextText() const {
    const AppLocalizations& t = AppLocalizations::of(this);
    // A label given by the caller wins even on the last item; isLast matters only without one.
    if (config_.nextLabel) return *config_.nextLabel;
    return config_.isLast ? t.practiceSeeResults() : t.practiceNext();
}

void PracticeRecordControls::rebuild() {
    while (QLayoutItem* item = row_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A rebuild may be started from the click of one of these very buttons, so the widget
            // must not be deleted on the spot. It is hidden because it would otherwise stay on
            // screen beside the new row until the event loop deletes it.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting it does not delete its
        // widget. Stretches have no widget and end here too.
        delete item;
    }
    // Built before it was placed, the row waits for the scope of its texts.
    pending_ = !LocalizationScope::nearest(this);
    if (pending_) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const QString& prefix = config_.keyPrefix;
    // The buttons call through the current config, so new callbacks need no rebuild.
    const auto call = [this](std::function<void()> Config::*member) {
        return [this, member] {
            // Copied first for the same reason as in the take button: the callback may well call
            // setConfig() and replace the member it was read from.
            if (const auto f = config_.*member) f();
        };
    };
    const auto keyed = [&](QWidget* w, const char* suffix, const QString& accessible) {
        // The object name is made of the prefix and the role: prefix "take" with "-stop" gives
        // "take-stop".
        w->setObjectName(prefix + QLatin1String(suffix));
        w->setAccessibleName(accessible);
        return w;
    };
    const auto outlined = [&](const QString& label, std::function<void()> onPressed) {
        auto* b = new TvButton({.onPressed = std::move(onPressed),
                                .label = label,
                                .kind = TvButtonKind::outline,
                                .size = TvButtonSize::lg,
                                .shrinkWrap = true});
        b->setMinimumHeight(48);
        return b;
    };
    const QString recordText = config_.recordLabel.value_or(t.commonRecord());
    const QString stopText = config_.stopLabel.value_or(t.audioPanelMicCheckStop());
    // A control is announced by what it shows, so that a learner who speaks the visible label to
    // voice control reaches it; what it does goes in the description.
    const auto spoken = [&](QWidget* w, const QString& visible, const QString& action) {
        w->setAccessibleDescription(action);
        return config_.semanticsPrefix + visible;
    };
    switch (config_.phase) {
        case PracticeRecordPhase::prompt: {
            // With a skip button beside it the record button is built compact; alone it is full
            // size.
            const bool withNext = static_cast<bool>(config_.onNext);
            if (withNext) {
                const QString skip = config_.isLast ? t.practiceSeeResults() : t.wordCoachSkipWord();
                row_->addWidget(keyed(outlined(skip, call(&Config::onNext)), "-prompt-skip", skip));
            }
            auto* record = new PracticeRecordButton(
                {config_.onRecord ? call(&Config::onRecord) : std::function<void()>(), recordText, withNext});
            // Compact has just set a policy that will not grow, so it is overridden here to let
            // the button fill the rest of the row.
            if (withNext) record->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            row_->addWidget(keyed(record, "-record", spoken(record, recordText, t.commonRecord())), 1);
            break;
        }
        case PracticeRecordPhase::starting:
            // The control is new after each rebuild, so its delay starts afresh, for instance
            // after a language change during this phase.
            row_->addWidget(keyed(new MicStartingControl(*clock_), "-starting", t.practiceRecordStarting()),
                            1);
            break;
        case PracticeRecordPhase::recording: {
            auto* stop = new PracticeStopButton(
                {config_.onStop ? call(&Config::onStop) : std::function<void()>(), stopText, false});
            row_->addWidget(keyed(stop, "-stop", spoken(stop, stopText, t.practiceStopRecordingAction())), 1);
            break;
        }
        case PracticeRecordPhase::analyzing:
            break;  // no button: a take cannot be started twice
        case PracticeRecordPhase::result: {
            // Compact and without a stretch factor, so the next button gets the remaining width.
            row_->addWidget(keyed(new PracticeRecordButton(
                                      {config_.onRecord ? call(&Config::onRecord) : std::function<void()>(),
                                       t.commonRecord(), true}),
                                  "-record-again", t.commonRecord()));
            if (config_.onNext) {
                const QString next = nextText();
                auto* b = new TvButton({.onPressed = call(&Config::onNext),
                                        .label = next,
                                        .kind = TvButtonKind::primary,
                                        .size = TvButtonSize::lg});
                b->setMinimumHeight(48);
                b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                row_->addWidget(keyed(b, "-next", next), 1);
            } else {
                // Without a next button the empty space goes to the right, and the record button
                // keeps its place on the left.
                row_->addStretch(1);
            }
            break;
        }
        case PracticeRecordPhase::error: {
            // This stretch and the one after the buttons share the free space, which centres them.
            row_->addStretch(1);
            if (config_.onNext) {
                const QString next = nextText();
                row_->addWidget(keyed(outlined(next, call(&Config::onNext)), "-error-skip", next));
            }
            if (config_.showRetry) {
                std::function<void()> retry;
                // onRetry comes first, onRecord stands in for it, and with neither the button is
                // shown disabled. The choice holds until the next rebuild, which sameShape()
                // brings about as soon as either callback appears or disappears.
                if (config_.onRetry)
                    retry = call(&Config::onRetry);
                else if (config_.onRecord)
                    retry = call(&Config::onRecord);
                auto* again = new PracticeRecordButton({retry, recordText, true});
                row_->addWidget(keyed(again, "-error-retry",
                                      spoken(again, recordText, t.practiceTryRecordingAgainAction())));
            }
            row_->addStretch(1);
            break;
        }
    }
    // Shown at once, not at the layout's next turn: the row changes in one step.
    for (int i = 0; i < row_->count(); ++i)
        if (QWidget* w = row_->itemAt(i)->widget()) w->show();
    // An empty row keeps the height of a button, so the dock does not jump between phases.
    setMinimumHeight(config_.phase == PracticeRecordPhase::analyzing ? 0 : 52);
}

}  // namespace tarvello::app
