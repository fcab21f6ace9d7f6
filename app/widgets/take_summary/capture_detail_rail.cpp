/*
 * Builds the side rail that shows one selected capture: its time, title, score, length, audio
 * notice, hesitation and caught errors. The whole widget tree is made once in the rail's
 * constructor from the moved-in config, and painting adds just the background. Values handed in
 * through the config win over those derived from the capture itself, and the resulting error list
 * is kept in the rail before the panel is built from it. A tap travels the other way: a card
 * passes its own marker to the callback that the rail handed down through the panel.
 */
#include "widgets/take_summary/capture_detail_rail.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "engine/scoring/feedback_profile.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/score_tooltip.hpp"
#include "widgets/take_summary/capture_row.hpp"
#include "widgets/take_summary/caught_errors.hpp"
#include "widgets/take_summary/summary_support.hpp"

namespace tarvello::app {

using namespace take_summary;

// The first two entries are lambdas that hold `t` by reference, so the result must not outlive the
// localisation object; the reason texts are fetched at once. Entries are matched by position, so
// their order must follow the target type.
ScoreTooltipTexts scoreTooltipTexts(const AppLocalizations& t) {
    return {[&t](int s) { return t.scoreChipScore(s); },
            [&t](const QString& r) { return t.scoreChipNoScore(r); },
            t.scoreReasonClipped(),
            t.scoreReasonNoisy(),
            t.scoreReasonUnstable(),
            t.scoreReasonEdge(),
            t.scoreReasonTooShort(),
            t.scoreReasonUnclear(),
            t.scoreReasonGeneric()};
}

// Gives the bare number, with halves rounded away from zero: 0.125 becomes 12.5 and then "13". The
// caller's localised text supplies the wording around it.
QString hesitationPercentText(double ratio) {
    return QString::number(std::llround(ratio * 100));
}

QString railDurationText(const QString& localeName, double seconds) {
    // The finite check comes first because rounding NaN or infinity to an integer has no defined
    // result. Those and negative lengths become 0; 59.5 becomes 60 and is passed on as seconds,
    // with no decimals.
    const double whole = double(std::llround(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0));
    return l10n::timeAmount(localeName, whole, l10n::TimeUnit::second, 0, l10n::UnitWidth::shortForm);
}

namespace {

// One caught error: the word, expected and heard sounds; a tap opens the word.
class CaughtErrorCard final : public QWidget {
  public:
    // The marker is copied, so the card does not depend on the list it was built from. The hand
    // cursor is set after testing the member, since the parameter has already been moved from.
    CaughtErrorCard(const AccentMarker& m, std::function<void(const AccentMarker&)> onTap)
        : marker_(m), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("history-detail-error"));
        if (onTap_) setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        row->addWidget(label(QString::fromStdString(m.word), 15, 600), 1);
        // Both sounds go in through one two-argument call, so a percent sequence inside the first
        // is not replaced by the second. Expected "θ" and heard "s" read "/θ/ → /s/".
        row->addWidget(
            mono(QStringLiteral("/%1/ → /%2/")
                     .arg(QString::fromStdString(m.expectedIpa), QString::fromStdString(m.actualIpa)),
                 12, 600, fixedColor(kOffInk)));
        setAccessibleName(QString::fromStdString(m.word));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(tokens::schemeOf(this).outlineVariant), 1));
        p.setBrush(QColor::fromRgba(tokens::schemeOf(this).surfaceContainerLow));
        // The half-pixel inset keeps the 1-wide outline, which is centred on its path, inside the
        // widget instead of clipped at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Dragging off the card before letting go cancels the tap, and a card without a callback
        // ignores it.
        if (onTap_ && rect().contains(e->position().toPoint())) onTap_(marker_);
    }

  private:
    AccentMarker marker_;
    std::function<void(const AccentMarker&)> onTap_;
};

// An outlined note whose text is a child label, while the frame and the speaker mark are painted
// by hand beneath it.
class AudioRemovedNotice final : public QWidget {
  public:
    explicit AudioRemovedNotice(const QString& text) {
        setObjectName(QStringLiteral("history-detail-audio-removed"));
        auto* row = new QHBoxLayout(this);
        // The left margin of 36 keeps the text clear of the painted mark, which reaches from x 10
        // to 24.
        row->setContentsMargins(36, 10, 12, 10);
        row->addWidget(label(text, 13, 400, onSurfaceVariant(), true));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = tokens::schemeOf(this);
        p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // A struck-out speaker: the hidden source.
        const QColor ink = QColor::fromRgba(s.onSurfaceVariant);
        p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The mark is placed around the vertical middle, so it stays centred when the text wraps
        // and the note grows. At height 40, y is 20 and the slash runs from 12 to 28.
        const double y = height() / 2.0;
        p.drawPolygon(QPolygonF({QPointF(12, y - 3), QPointF(15, y - 3), QPointF(19, y - 7),
                                 QPointF(19, y + 7), QPointF(15, y + 3), QPointF(12, y + 3)}));
        p.drawLine(QPointF(10, y - 8), QPointF(24, y + 8));
    }
};

}  // namespace

// Adds one card per marker in the given order, without merging duplicates, and each card gets its
// own copy of the callback. An empty list would still show the heading with "(0)", so the rail
// leaves the panel out in that case.
TakeErrorsCaughtPanel::TakeErrorsCaughtPanel(const std::vector<AccentMarker>& caught,
                                             std::function<void(const AccentMarker&)> onTap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("errors-caught-panel"));
    const auto t = textsOf(parent);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* heading = label(t->captureErrorsCaught() + QStringLiteral(" (%1)").arg(caught.size()), 12, 600,
                          onSurfaceVariant());
    heading->setObjectName(QStringLiteral("history-detail-errors-heading"));
    col->addWidget(heading);
    for (const AccentMarker& m : caught) col->addWidget(new CaughtErrorCard(m, onTap));
}

CaptureDetailRail::CaptureDetailRail(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("history-detail-rail"));
    setFixedWidth(config_.width);
    const auto t = textsOf(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Without a capture the rail holds just a centred hint, and the early return keeps the code
    // below free to dereference the capture.
    if (!config_.capture) {
        auto* empty = label(t->historySelectCapture(), 14, 400, onSurfaceVariant(), true);
        auto c = empty->config();
        c.alignment = Qt::AlignCenter;
        empty->setConfig(c);
        empty->setObjectName(QStringLiteral("history-detail-empty"));
        outer->addWidget(empty, 1);
        return;
    }
    const Capture& take = *config_.capture;
    // Language and tolerance are worked out once and feed both the chip's thresholds and the error
    // list, so the two are judged by the same settings.
    const std::string language = captureLanguage(take, config_.settings);
    const FeedbackTolerance tolerance = captureTolerance(config_.settings);
    const auto profile = FeedbackDisplayProfile::forLanguage(language, tolerance);
    // Precedence is a ready-made caught list, then the given markers, then markers parsed from the
    // transcript. A supplied but empty list counts as an answer and is not derived again.
    caught_ = config_.caught ? *config_.caught
                             : caughtErrorsOf(config_.markers ? *config_.markers
                                                              : accentMarkersFrom(take.transcriptJson),
                                              language, tolerance);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The body is resized to the viewport's width, so long text has to wrap or be cut; the rail
    // scrolls vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    // The button exists only when there is a callback, so the click handler calls it without a
    // test. Its text is a bare arrow, hence the spoken name and tooltip.
    if (config_.onHide) {
        auto* hide = new QToolButton;
        hide->setObjectName(QStringLiteral("history-detail-hide"));
        hide->setToolTip(t->historyDetailHideRail());
        hide->setAccessibleName(t->historyDetailHideRail());
        hide->setText(QStringLiteral("›"));
        hide->setAutoRaise(true);
        connect(hide, &QToolButton::clicked, this, [this] { config_.onHide(); });
        col->addWidget(hide, 0, Qt::AlignRight);
    }
    if (config_.header) {
        // Placing the header in this layout makes it a child of the body, so it is destroyed
        // together with the rail.
        col->addWidget(config_.header);
        col->addSpacing(8);  // with the column's spacing, 20 in all
    }
    auto* when = label(t->historySelected(historyClockTime(*t, take.startedAt)), 12, 600, onSurfaceVariant());
    auto wc = when->config();
    wc.style = wc.style.withLetterSpacing(1.0);
    when->setConfig(wc);
    when->setObjectName(QStringLiteral("history-detail-selected"));
    col->addWidget(when);
    auto* title = label(QString::fromStdString(take.title), 20, 800, {}, true);
    title->setObjectName(QStringLiteral("history-detail-title"));
    col->addWidget(title);
    auto* scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(12);
    // A reviewed score wins over the one stored with the take. The stored score is cut to an
    // integer, not rounded, so 79.9 would count as 79 against the thresholds; with neither, the
    // chip gets no score.
    const std::optional<int> score = config_.reviewedScore ? *config_.reviewedScore
                                     : take.score          ? std::optional<int>(static_cast<int>(*take.score))
                                                           : std::nullopt;
    viz::ScoreChipConfig chip{score, 48, profile.thresholds.goodScore, profile.thresholds.nearScore,
                              scoreChipTooltip(scoreTooltipTexts(*t), score)};
    scoreRow->addWidget(new viz::ScoreChip(chip));
    auto* length = mono(railDurationText(t->localeName(), take.durationS), 14, 600);
    length->setObjectName(QStringLiteral("history-detail-length"));
    scoreRow->addWidget(length, 1);
    col->addLayout(scoreRow);
    // A take from another device never had its audio here: the detail says what its row says.
    if (!take.audioPath)
        col->addWidget(new AudioRemovedNotice(take.fromAnotherDevice ? t->historyAudioOnRecordingDevice()
                                                                     : t->historyDetailAudioRemovedNotice()));
    // Tests for presence, not size: a ratio of 0 still gets its row, reading "0".
    if (config_.hesitationRatio) {
        auto* flow = new QHBoxLayout;
        flow->addWidget(label(t->historyFluency(), 14, 600), 1);
        auto* h = mono(t->historyHesitation(hesitationPercentText(*config_.hesitationRatio)), 12, 400,
                       onSurfaceVariant());
        h->setObjectName(QStringLiteral("history-detail-hesitation"));
        flow->addWidget(h);
        col->addLayout(flow);
    }
    if (!caught_.empty()) col->addWidget(new TakeErrorsCaughtPanel(caught_, config_.onMarkerTap, body));
    // Takes up the spare height so that a short capture stays at the top instead of spreading out.
    col->addStretch(1);
    // The body goes in after its layout is set and filled, as QScrollArea requires for the content
    // to show; the scroll area then owns it.
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

// The scheme is looked up at each paint, so a repaint after a theme change uses the new surface
// colour.
void CaptureDetailRail::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::schemeOf(this).surface));
}

}  // namespace tarvello::app
