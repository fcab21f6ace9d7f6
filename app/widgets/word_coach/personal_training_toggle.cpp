/*
 * Draws the button from two flags, the shown value and whether a change is being stored. A click
 * runs toggle(), which flips the shown value, marks it as being stored and calls the host; when
 * the returned future ends, the handler restores the old value or confirms the new one, then
 * clears the mark. refresh() has to follow each change of the flags or the config, since it
 * carries them into the checked and enabled states, the name and the layout. Painting reads the
 * same flags.
 */
#include "widgets/word_coach/personal_training_toggle.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QPainter>
#include <QPainterPath>

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_icons.hpp"

namespace tarvello::app {

namespace {

QFont myWordsLabelFont() {
    return tokens::TvTextStyle{tokens::kFamilyInter, 14, 600, 0, 1.2}.font();
}

// Qt counts arc angles in sixteenths of a degree: this one starts at twelve o'clock and runs
// clockwise to nine, leaving the upper left quarter open. The radius gives up half of the 2 wide
// pen, so a diameter of 16 yields 7 and the stroke ends at 8.
void paintMyWordsRing(QPainter& p, const QPointF& centre, double diameter, QRgb color) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(color), 2, Qt::SolidLine, Qt::RoundCap));
    const double r = (diameter - 2) / 2;
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 90 * 16, -270 * 16);
    p.restore();
}

// A bookmark: filled with a check when the word is in, outlined with a plus when it is not.
void paintMyWordsBookmark(QPainter& p, const QRectF& box, bool added, QRgb color) {
    p.save();
    const QColor c = QColor::fromRgba(color);
    const double w = box.width() * 0.7, h = box.height() * 0.9;
    const double x = box.center().x() - w / 2, y = box.center().y() - h / 2;
    QPainterPath mark;
    mark.moveTo(x, y);
    mark.lineTo(x + w, y);
    mark.lineTo(x + w, y + h);
    mark.lineTo(x + w / 2, y + h * 0.72);
    mark.lineTo(x, y + h);
    mark.closeSubpath();
    p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(added ? QBrush(c) : QBrush(Qt::NoBrush));
    p.drawPath(mark);
    const QColor glyph = added ? QColor(Qt::white) : c;
    // The glyph has to stay above the notch: in a 16 box the mark is 11.2 by 14.4, the glyph ends
    // about 10.1 down and the notch reaches up to about 10.4.
    paintIcon(p, added ? TvIcon::check : TvIcon::plus, QRectF(x + w * 0.1, y + h * 0.08, w * 0.8, w * 0.8),
              glyph);
    p.restore();
}

}  // namespace

PersonalTrainingToggle::PersonalTrainingToggle(Config config, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)), enabled_(config_.enabled) {
    setObjectName(config_.buttonKey.isEmpty() ? QStringLiteral("personal-training-toggle")
                                              : config_.buttonKey);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(config_.labelled ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // nextCheckState() does nothing, so a click leaves the checked state alone; refresh() sets it
    // from enabled_.
    connect(this, &QAbstractButton::clicked, this, [this] { toggle(); });
    refresh();
}

PersonalTrainingToggle::~PersonalTrainingToggle() = default;

// The new value is compared with the host's last one, not with what is shown. After a stored flip
// from off to on, a host that repeats "off" changes nothing.
void PersonalTrainingToggle::setConfig(Config config) {
    // While a change is stored the host may not have caught up: its value would undo the flip.
    if (!busy_ && config.enabled != config_.enabled) enabled_ = config.enabled;
    config_ = std::move(config);
    refresh();
}

QString PersonalTrainingToggle::label() const {
    const AppLocalizations& t = AppLocalizations::of(this);
    return enabled_ ? t.myWordsInLabel() : t.myWordsAddLabel();
}

void PersonalTrainingToggle::refresh() {
    setChecked(enabled_);
    setEnabled(!busy_);
    setAccessibleName(label());
    if (!config_.labelled) setToolTip(label());
    updateGeometry();
    update();
}

void PersonalTrainingToggle::toggle() {
    // toggle() is public, so the disabled button alone would not stop a second change while one is
    // being stored.
    if (busy_) return;
    const bool previous = enabled_;
    const bool next = !previous;
    // Both flags are set before the callback runs, so a setConfig() made from inside it finds the
    // change under way and leaves the flip alone.
    enabled_ = next;
    busy_ = true;
    refresh();
    QFuture<void> stored;
    // A throw from the callback becomes a failed future and meets the same handler as a later
    // failure; without this, busy_ would stay set and the button disabled. With no callback a
    // finished future stands in and the flip is kept.
    try {
        stored = config_.onChanged ? config_.onChanged(next) : doneFuture();
    } catch (...) {
        stored = failedFuture<void>(std::current_exception());
    }
    // Dropped with the control: a host that answers after it went changes nothing here.
    whenDone<void>(stored, this, [this, previous, next](QFuture<void> done) {
        if (const std::exception_ptr failure = failureOf(done)) {
            enabled_ = previous;
            CaptureLog::instance().log(QStringLiteral("my-words.toggle.failed"),
                                       {{"error", exceptionText(failure)}});
        } else {
            confirm(next);
        }
        busy_ = false;
        refresh();
    });
}

void PersonalTrainingToggle::confirm(bool added) {
    if (!config_.word) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    TvSnackBar::hideIn(this);
    const QString text = added ? t.myWordsAddedToast(*config_.word) : t.myWordsRemovedToast(*config_.word);
    // The bar keeps its own object name (one bar per window is found by it); the view key rides along.
    if (TvSnackBar* bar = TvSnackBar::show(this, text, kConfirmationMs))
        bar->setProperty("viewKey", QStringLiteral("my-words-toast"));
}

QSize PersonalTrainingToggle::sizeHint() const {
    if (!config_.labelled) return config_.compact ? QSize(44, 44) : QSize(48, 48);
    const int text = QFontMetrics(myWordsLabelFont()).horizontalAdvance(label());
    // 12 of padding, the 16 icon, 8, the label, 12; 36 high in a 48 tap target.
    return {12 + 16 + 8 + text + 12 + 2, 48};
}

void PersonalTrainingToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (config_.labelled)
        paintLabelledForm(p);
    else
        paintIconForm(p);
}

void PersonalTrainingToggle::paintIconForm(QPainter& p) {
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    const double d = config_.compact ? 36 : 40;
    const QPointF c = QRectF(rect()).center();
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.setBrush(QColor::fromRgba(enabled_ ? s.primaryContainer : s.surfaceContainerLow));
    p.drawEllipse(c, d / 2 - 0.5, d / 2 - 0.5);
    if (busy_) return paintMyWordsRing(p, c, 16, s.primary);
    const QRgb ink = enabled_ ? s.onPrimaryContainer : s.onSurfaceVariant;
    paintIcon(p, enabled_ ? TvIcon::check : TvIcon::plus, QRectF(c.x() - 9, c.y() - 9, 18, 18),
              QColor::fromRgba(ink));
}

void PersonalTrainingToggle::paintLabelledForm(QPainter& p) {
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    // In a 48 high widget the pill starts 6 from the top; the half-pixel inset keeps the 1 wide
    // outline inside it.
    const QRectF box = QRectF(0, (height() - 36) / 2.0, width(), 36).adjusted(0.5, 0.5, -0.5, -0.5);
    QRgb ink;
    if (enabled_) {
        // Tonal: filled in the secondary container.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(s.secondaryContainer));
        ink = s.onSecondaryContainer;
    } else {
        p.setPen(QPen(QColor::fromRgba(s.outline), 1));
        p.setBrush(Qt::NoBrush);
        ink = s.primary;
    }
    p.drawRoundedRect(box, 18, 18);
    const QRectF icon(box.left() + 12, box.center().y() - 8, 16, 16);
    if (busy_)
        paintMyWordsRing(p, icon.center(), 14, s.primary);
    else
        paintMyWordsBookmark(p, icon, enabled_, ink);
    p.setFont(myWordsLabelFont());
    p.setPen(QColor::fromRgba(ink));
    // At the width from sizeHint() this comes to one pixel more than the measured label, so the
    // text has room in full.
    const QRectF text(icon.right() + 8, box.top(), box.right() - 12 - icon.right() - 8, box.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               TvText::elidedAtWord(QFontMetrics(myWordsLabelFont()), label(), int(text.width())));
}

}  // namespace tarvello::app
