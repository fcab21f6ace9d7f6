/*
 * Draws a pill for a practised item, a row of session dots or a count, and bars that compare
 * durations. The pill and the dots compute their size from the same fonts and constants they paint
 * with, so a change to one side needs the same change in the other. For the bars, one scale is
 * taken over the whole set and handed to every row's track, which turns it into pixels through
 * lengthBarGeometry() at paint time. The geometry functions hold no state and can be called
 * without a widget.
 */
#include "widgets/practice/practice_progress_marks.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace tarvello::app {

namespace {

// The mark's word, in the interface language of the window it is in.
QString practicedText(const QWidget* w) {
    return AppLocalizations::of(w).practiceMarkPracticed();
}
constexpr QRgb kPracticedFill = 0xFFD8FBE8;
constexpr QRgb kPracticedInk = 0xFF0A3A2A;

// Measured in sizeHint() and drawn in paintEvent(); both must use this one font or the label no
// longer fits its pill.
QFont practicedFont() {
    return tokens::TvTextStyle{tokens::kFamilyInter, 12, 700}.font();
}

constexpr double kProgressDot = 8;
constexpr double kProgressDotGap = 4;

tokens::TvTextStyle progressMonoStyle() {
    return tokens::tvMonoStyle().withSize(12);
}

QColor progressAlpha(QRgb rgb, double alpha) {
    QColor c = QColor::fromRgba(rgb);
    // Replaces whatever alpha the colour value carried; it does not multiply it.
    c.setAlphaF(alpha);
    return c;
}

// The track of one bar: the whole track, the tolerance band, the bar.
class LengthBarTrack final : public QWidget {
  public:
    LengthBarTrack(LengthDurationBar bar, int toleranceMs, int scaleMs, QWidget* parent)
        : QWidget(parent), bar_(std::move(bar)), toleranceMs_(toleranceMs), scaleMs_(scaleMs) {
        setFixedHeight(16);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Worked out from the width of the moment, so a resized track needs no stored pixels updated.
    LengthBarGeometry geometry() const {
        return lengthBarGeometry(bar_.durationMs, toleranceMs_, scaleMs_, width());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
        const QRgb row = tokens::TvBrand::of(this).accent;
        const LengthBarGeometry g = geometry();
        const double h = height();
        p.setBrush(QColor::fromRgba(scheme.surfaceContainerHighest));
        p.drawRoundedRect(QRectF(0, 0, width(), h), 4, 4);
        // The band goes down before the bar. Both are translucent, so the band's left half shows
        // through the bar and its right half stands out beyond the bar's end.
        p.setBrush(progressAlpha(row, 0.18));
        p.drawRoundedRect(QRectF(g.bandStart, 0, g.bandWidth, h), 4, 4);
        p.setBrush(progressAlpha(row, bar_.isCurrent ? 0.85 : 0.5));
        p.drawRoundedRect(QRectF(0, 0, g.barEnd, h), 4, 4);
    }

  private:
    LengthDurationBar bar_;
    int toleranceMs_;
    int scaleMs_;
};

}  // namespace

// --- practised mark -------------------------------------------------------------------------------

PracticedMark::PracticedMark(bool showLabel, QWidget* parent) : QWidget(parent), showLabel_(showLabel) {
    setObjectName(QStringLiteral("practiced-mark"));
    setAccessibleName(practicedText(parent ? parent : this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PracticedMark::sizeHint() const {
    if (!showLabel_) return {22, 20};
    const int text = QFontMetrics(practicedFont()).horizontalAdvance(practicedText(this));
    // Inset 8, tick 12, gap 4, the text, then 10 at the end: a text 50 wide gives a pill 84 wide.
    // The text offset in paintEvent() relies on the same numbers.
    return {8 + 12 + 4 + text + 10, 20};
}

void PracticedMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kPracticedFill));
    const QRectF box = QRectF(rect());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // Without a label the tick is centred: (22 - 12) / 2 puts it at 5 when the pill has its hinted
    // width.
    const double iconX = showLabel_ ? 8 : (box.width() - 12) / 2;
    paintIcon(p, TvIcon::check, QRectF(iconX, (box.height() - 12) / 2, 12, 12),
              QColor::fromRgba(kPracticedInk));
    if (!showLabel_) return;
    p.setFont(practicedFont());
    p.setPen(QColor::fromRgba(kPracticedInk));
    p.drawText(QRectF(iconX + 16, 0, box.width() - iconX - 16, box.height()),
               Qt::AlignVCenter | Qt::AlignLeft, practicedText(this));
}

// --- progress dots --------------------------------------------------------------------------------

PracticeProgressDots::PracticeProgressDots(int count, int current, QWidget* parent)
    : QWidget(parent), count_(std::max(count, 0)), current_(current) {
    setObjectName(QStringLiteral("practice-progress-dots"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PracticeProgressDots::setProgress(int count, int current) {
    // A negative count becomes 0 and draws nothing. The current index is kept as given: -1 leaves
    // every dot in the colour of what lies ahead.
    count_ = std::max(count, 0);
    current_ = current;
    updateGeometry();
    update();
}

QString PracticeProgressDots::countText() const {
    if (count_ <= kMaxDots) return {};
    // The index counts from 0 and the text from 1, so index 2 of 15 reads "3/15".
    return QStringLiteral("%1/%2").arg(current_ + 1).arg(count_);
}

int PracticeProgressDots::dotCount() const {
    return count_ <= kMaxDots ? count_ : 0;
}

QSize PracticeProgressDots::sizeHint() const {
    if (count_ > kMaxDots) {
        const QFontMetrics m(progressMonoStyle().font());
        return {m.horizontalAdvance(countText()) + 2, m.height()};
    }
    // Without this case the formula below would give a negative width for no dots, as it counts
    // one gap fewer than dots.
    if (count_ == 0) return {0, 0};
    // Five dots take 5 * 8 + 4 * 4 = 56 by 8.
    return {qCeil(count_ * kProgressDot + (count_ - 1) * kProgressDotGap), int(kProgressDot)};
}

void PracticeProgressDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    if (count_ > kMaxDots) {
        p.setFont(progressMonoStyle().font());
        p.setPen(QColor::fromRgba(scheme.onSurfaceVariant));
        p.drawText(rect(), Qt::AlignCenter, countText());
        return;
    }
    const QRgb done = tokens::TvBrand::of(this).accent;
    // A scheme whose outlineVariant is 0 would give fully transparent dots, so onSurface takes its
    // place.
    const QRgb ahead = scheme.outlineVariant ? scheme.outlineVariant : scheme.onSurface;
    p.setPen(Qt::NoPen);
    const double y = (height() - kProgressDot) / 2;
    for (int i = 0; i < count_; ++i) {
        // The current item counts as reached: with index 2 of 5, the first three dots are in the
        // accent colour and two are still ahead.
        p.setBrush(QColor::fromRgba(i <= current_ ? done : ahead));
        p.drawEllipse(QRectF(i * (kProgressDot + kProgressDotGap), y, kProgressDot, kProgressDot));
    }
}

// --- length duration bars -------------------------------------------------------------------------

int lengthBarsScaleMs(const std::vector<LengthDurationBar>& bars, int edgeToleranceMs) {
    int longest = 0;
    for (const LengthDurationBar& b : bars) longest = std::max(longest, b.durationMs);
    // The tolerance is added so that the longest bar's band still fits on the track. Durations of
    // 200 and 320 with a tolerance of 80 give 400, so the longest bar ends at 80% and its band at
    // 100%. The floor of 1 covers an empty list without tolerance, as the result is used as a
    // divisor.
    return std::max(longest + edgeToleranceMs, 1);
}

// On a track 200 wide with scale 400 and tolerance 80, a duration of 320 ends at 160. The
// tolerance is 40 pixels, so the band starts at 120 and is 80 wide, reaching exactly the track's
// end.
LengthBarGeometry lengthBarGeometry(int durationMs, int edgeToleranceMs, int scaleMs, double trackWidth) {
    const double w = std::max(trackWidth, 0.0);
    const double s = std::max(scaleMs, 1);
    LengthBarGeometry g;
    // A bar of 0 ms still shows 2 pixels. The lower bound shrinks with a track narrower than that,
    // because std::clamp must not get a lower bound above the upper one.
    g.barEnd = std::clamp(durationMs * w / s, std::min(2.0, w), w);
    const double e = edgeToleranceMs * w / s;
    g.bandStart = std::max(g.barEnd - e, 0.0);
    g.bandWidth = std::max(std::min(2 * e, w - g.bandStart), 0.0);
    return g;
}

LengthDurationBars::LengthDurationBars(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("length-duration-bars"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (config_.bars.empty()) {
        // Without bars the widget takes no height in its parent's layout, and no rows are made.
        setFixedHeight(0);
        return;
    }
    // One scale for all rows, taken before the loop; a scale per row would make bars of different
    // durations look alike.
    const int scale = scaleMs();
    for (std::size_t i = 0; i < config_.bars.size(); ++i) {
        const LengthDurationBar& bar = config_.bars[i];
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("length-bar-%1").arg(i));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* label =
            new TvText({.text = bar.label,
                        .style = tokens::TvTextStyle{}.withSize(14).withWeight(bar.isCurrent ? 700 : 400),
                        .color = bar.isCurrent ? onSurface() : onSurfaceVariant(),
                        .wrap = true,
                        .maxLines = 2,
                        .elide = true},
                       row);
        // The fixed widths of the label and the value leave the same track width in every row.
        // Without them a long label would shorten its own track, and bar lengths could no longer
        // be compared between rows.
        label->setFixedWidth(104);
        h->addWidget(label);
        h->addWidget(new LengthBarTrack(bar, config_.edgeToleranceMs, scale, row), 1);
        const QString value =
            config_.format ? config_.format(bar.durationMs) : QString::number(bar.durationMs);
        auto* ms = new TvText({.text = value,
                               .style = progressMonoStyle(),
                               .color = onSurfaceVariant(),
                               .alignment = Qt::AlignRight | Qt::AlignVCenter},
                              row);
        ms->setFixedWidth(60);
        h->addWidget(ms);
        column->addWidget(row);
    }
}

}  // namespace tarvello::app
