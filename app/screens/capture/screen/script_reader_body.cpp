#include "screens/capture/screen/capture_views.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/script_card/script_practice_card.hpp"
#include "widgets/tv_text.hpp"

#include <QPainter>

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace tarvello::app {

// The script's words laid out in wrapped lines, each drawn by its karaoke state; the word
// boxes are what the reading scroll measures.
class KaraokeText final : public QWidget {
  public:
    KaraokeText(QStringList words, QWidget* parent) : QWidget(parent), words_(std::move(words)) {
        setObjectName(QStringLiteral("script-reader-words"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        font_ = QFont(QStringLiteral("Geist"));
        font_.setPixelSize(30);
        font_.setWeight(QFont::DemiBold);
    }
    void setStates(QList<TranscriptKaraokeState> states) {
        if (states == states_) return;
        states_ = std::move(states);
        update();
    }
    const QList<QRectF>& boxes() const { return boxes_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return static_cast<int>(layoutFor(w, nullptr)); }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const int h = static_cast<int>(std::ceil(layoutFor(width(), &boxes_)));
        // The scroll area sizes its content by the minimum height, not by height-for-width.
        if (minimumHeight() != h) setMinimumHeight(h);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font_);
        const auto& scheme = tokens::schemeOf(this);
        const tokens::TvBrand brand = tokens::TvBrand::of(this);
        for (int i = 0; i < words_.size() && i < boxes_.size(); ++i) {
            const auto state = i < states_.size() ? std::optional(states_[i]) : std::nullopt;
            QColor ink = QColor::fromRgba(scheme.onSurface);
            if (state == TranscriptKaraokeState::current) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(brand.accentSoft));
                p.drawRoundedRect(boxes_[i].adjusted(-4, 2, 4, -2), 6, 6);
                ink = QColor::fromRgba(brand.accentStrong);
            } else if (state == TranscriptKaraokeState::window) {
                ink.setAlphaF(0.8);
            } else if (state == TranscriptKaraokeState::upcoming) {
                ink = QColor::fromRgba(scheme.onSurfaceVariant);
                ink.setAlphaF(0.5);
            }
            p.setPen(ink);
            p.drawText(boxes_[i], Qt::AlignLeft | Qt::AlignVCenter, words_[i]);
        }
    }

  private:
    double layoutFor(int width, QList<QRectF>* out) const {
        const QFontMetricsF fm(font_);
        const double lineH = fm.height() * 1.45, space = fm.horizontalAdvance(QLatin1Char(' '));
        double x = 0, y = 0;
        if (out) out->clear();
        for (const QString& w : words_) {
            const double ww = fm.horizontalAdvance(w);
            if (x > 0 && x + ww > width) {
                x = 0;
                y += lineH;
            }
            if (out) out->push_back(QRectF(x, y, ww, lineH));
            x += ww + space;
        }
        return words_.isEmpty() ? 0 : y + lineH;
    }
    QStringList words_;
    QList<TranscriptKaraokeState> states_;
    QList<QRectF> boxes_;
    QFont font_;
};

// A 4-pixel bar filled green to the read share.
class ProgressLine final : public QWidget {
  public:
    explicit ProgressLine(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("script-reader-progress-bar"));
        setFixedHeight(4);
    }
    void setFraction(double f) {
        f = std::clamp(f, 0.0, 1.0);
        if (f == fraction_) return;
        fraction_ = f;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(tokens::schemeOf(this).surfaceContainerHigh));
        p.fillRect(QRectF(0, 0, width() * fraction_, height()), QColor(0xFF16D488));
    }

  private:
    double fraction_ = 0;
};

ScriptReaderBody::ScriptReaderBody(Script script, std::function<void()> onScriptComplete, QWidget* parent)
    : QWidget(parent),
      script_(std::move(script)),
      onComplete_(std::move(onScriptComplete)),
      tracker_(script_.words) {
    setObjectName(QStringLiteral("script-reader-") + script_.id);
    const auto& text = tokens::tvTheme().text;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 16, 40, 12);
    // The reading view sits in the text's card, whose badge tells recording from paused.
    auto* reading = new QWidget;
    auto* layout = new QVBoxLayout(reading);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* approx =
        new TvText({.text = AppLocalizations::of(parent ? parent : this).captureLiveNotesApproximate(),
                    .style = text.bodySmall,
                    .color = onSurfaceVariant(),
                    .wrap = true},
                   reading);
    approx->setObjectName(QStringLiteral("script-reader-approximate-note"));
    layout->addWidget(approx);
    text_ = new KaraokeText(script_.words, nullptr);
    scroll_ = new QScrollArea(reading);
    scroll_->setObjectName(QStringLiteral("script-reader-pane"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(text_);
    layout->addWidget(scroll_, 1);
    note_ = new TvText({.text = {}, .style = text.bodyMedium, .color = fixedColor(0xFF8A5D00), .wrap = true},
                       reading);
    note_->setObjectName(QStringLiteral("script-reader-status-note"));
    note_->hide();
    layout->addWidget(note_);
    bar_ = new ProgressLine(reading);
    layout->addWidget(bar_);
    progress_ = new TvText(
        {.text = {}, .style = tokens::tvMonoStyle().withSize(11), .color = onSurfaceVariant()}, reading);
    progress_->setObjectName(QStringLiteral("script-reader-progress"));
    layout->addWidget(progress_);
    card_ = new ScriptPracticeCard({.title = script_.title,
                                    .levelLabel = AppLocalizations::of(this).captureRecStage(),
                                    .readAloudSeconds = script_.readAloudSeconds(),
                                    .wordCount = script_.wordCount(),
                                    .child = reading},
                                   this);
    outer->addWidget(card_, 1);
    scrollAnim_ = new QVariantAnimation(this);
    scrollAnim_->setDuration(220);
    scrollAnim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scrollAnim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { scroll_->verticalScrollBar()->setValue(qRound(v.toDouble())); });
}

int ScriptReaderBody::cursor() const {
    return in_.stitched.scriptCursor.value_or(tracker_.cursor());
}
int ScriptReaderBody::furthest() const {
    return in_.stitched.scriptCursor.value_or(tracker_.maxCursor());
}

QList<TranscriptKaraokeState> ScriptReaderBody::states() const {
    return karaokeStates(static_cast<int>(script_.words.size()), cursor(), furthest(),
                         in_.liveHighlight && !in_.stitched.scriptTrackingLost);
}

std::optional<QString> ScriptReaderBody::statusNote() const {
    const auto& l10n = AppLocalizations::of(this);
    if (in_.audioDropNotice) return in_.audioDropNotice;
    if (done_) return l10n.readerDonePressStopLive();
    if (busy_.busy()) return l10n.readerEngineBusyLive();
    if (trouble_) return l10n.readerTroubleFollowingLive();
    return std::nullopt;
}

QString ScriptReaderBody::progressText() const {
    return AppLocalizations::of(this).captureReadProgress(cursor(), script_.words.size(), furthest());
}

double ScriptReaderBody::scrollOffset() const {
    return scroll_->verticalScrollBar()->value();
}

void ScriptReaderBody::setInputs(Inputs in) {
    in_ = std::move(in);
    const AppLocalizations& t = AppLocalizations::of(this);
    card_->setLevelLabel(in_.paused ? t.capturePausedStage() : t.captureRecStage());
    if (!started_) {
        started_ = true;
        lastAdvanceMs_ = lastUpdateMs_ = in_.elapsedMs;
    }
    drain();
    // The reading pane only follows forward.
    if (!script_.words.isEmpty() && !in_.stitched.scriptTrackingLost && cursor() > lastScrolledCursor_) {
        lastScrolledCursor_ = cursor();
        QTimer::singleShot(0, this, [this] { scrollToHead(true); });
    }
    recomputeHealth();
    text_->setStates(states());

    if (auto note = statusNote()) {
        note_->setText(*note);
        note_->show();
    } else {
        note_->hide();
    }
    const int n = static_cast<int>(script_.words.size());
    bar_->setFraction(n == 0 ? 0.0 : static_cast<double>(cursor()) / n);
    progress_->setText(progressText());
    // Completion is told once per script, by the local tracker only.
    if (!notified_ && !in_.paused && n > 0 && !in_.stitched.scriptCursor && cursor() >= n) {
        notified_ = true;
        QTimer::singleShot(0, this, [this] {
            if (onComplete_) onComplete_();
        });
    }
}

void ScriptReaderBody::drain() {
    bool fed = false;
    for (int i = consumed_; i < in_.stitched.words.size(); ++i) {
        tracker_.observe(in_.stitched.words[i]);
        fed = true;
    }
    consumed_ = static_cast<int>(in_.stitched.words.size());
    const int c = cursor();
    if (!fed && c == lastCursor_) return;
    lastUpdateMs_ = in_.elapsedMs;
    if (c > lastCursor_) lastAdvanceMs_ = in_.elapsedMs;
    lastCursor_ = c;
}

void ScriptReaderBody::recomputeHealth() {
    if (in_.paused) {
        busy_.reset();
        trouble_ = done_ = false;
        return;
    }
    const std::int64_t lag = in_.elapsedMs - in_.stitched.totalDurationMs;
    const std::int64_t sinceUpdate = in_.elapsedMs - lastUpdateMs_;
    const std::int64_t sinceAdvance = in_.elapsedMs - lastAdvanceMs_;
    const bool recent = sinceUpdate <= 3000;
    const bool busy = busy_.update(lag, recent);
    const int n = static_cast<int>(script_.words.size());
    const int c = cursor();
    trouble_ = !busy && c > 0 && c < n && sinceAdvance > 6000 && recent;
    done_ = !in_.autoStopWhenDone && !busy && n > 0 && furthest() >= n - 1 && sinceUpdate > 4000;
}

void ScriptReaderBody::settleScroll() {
    scrollToHead(false);
}

void ScriptReaderBody::scrollToHead(bool animate) {
    const auto& boxes = text_->boxes();
    const int n = static_cast<int>(script_.words.size());
    if (n == 0 || boxes.size() != n) return;
    const int index = std::clamp(cursor(), 0, n - 1);
    const QRectF head = boxes[index];
    ReadingScrollGeometry g;
    g.headTop = head.top();
    g.headHeight = head.height();
    const QRectF end = boxes[sentenceEndIndexFor(script_.words, index)];
    g.sentenceEndBottom = end.bottom();
    // The head's line: its first and last word, and the lines around it.
    int first = index, last = index;
    while (first > 0 && std::abs(boxes[first - 1].top() - head.top()) <= 0.5) --first;
    while (last < n - 1 && std::abs(boxes[last + 1].top() - head.top()) <= 0.5) ++last;
    const double span = boxes[last].left() - boxes[first].left();
    g.lineProgress = span <= 0.5 ? 0.0 : std::clamp((head.left() - boxes[first].left()) / span, 0.0, 1.0);
    g.lineAdvance = head.height();
    if (last + 1 < n && boxes[last + 1].top() - head.top() > 0.5)
        g.lineAdvance = boxes[last + 1].top() - head.top();
    else if (first > 0 && head.top() - boxes[first - 1].top() > 0.5)
        g.lineAdvance = head.top() - boxes[first - 1].top();
    QScrollBar* bar = scroll_->verticalScrollBar();
    g.viewportHeight = scroll_->viewport()->height();
    g.maxScrollExtent = bar->maximum();
    const double target = planReadingScroll(g);
    if (target <= bar->value() + 0.5) return;  // never backwards
    if (!animate) {
        // A glide still running would otherwise carry on from where it was and pull the pane back.
        scrollAnim_->stop();
        bar->setValue(qRound(target));
        return;
    }
    scrollAnim_->stop();
    scrollAnim_->setStartValue(static_cast<double>(bar->value()));
    scrollAnim_->setEndValue(target);
    scrollAnim_->start();
}

}  // namespace tarvello::app
