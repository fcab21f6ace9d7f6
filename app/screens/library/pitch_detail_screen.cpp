#include "screens/library/pitch_detail_screen.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "l10n/localization.hpp"
#include "screens/home/shell_controls.hpp"
#include "screens/library/pitch_cards.hpp"
#include "services/own_texts/paste_text_analyzer.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/tv_button.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tarvello::app {

namespace {

constexpr QRgb kDetailAccent = 0xFF0E8A5A;
constexpr QRgb kDetailBrand = 0xFF16D488;

// Tells its owner about every resize (the chrome's body decides the layout by its width).
class ResizeAware final : public QWidget {
  public:
    std::function<void()> onResize;

  protected:
    void resizeEvent(QResizeEvent*) override {
        if (onResize) onResize();
    }
};

QLabel* detailLabel(const QString& text, const QColor& color, int px, int weight, QWidget* parent,
                    double spacing = 0) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;letter-spacing:%4px;")
                             .arg(libraryCss(color))
                             .arg(px)
                             .arg(weight)
                             .arg(spacing));
    return label;
}

QFrame* detailBox(const LibraryPalette& p, int padding, QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:12px;}")
                             .arg(name, libraryCss(p.surface), libraryCss(p.line)));
    // The padding is the caller's layout's margin: a style sheet box ignores contents margins.
    (void)padding;
    return frame;
}

// A decorative strip of 28 bars, the same for every take.
void paintWaveStub(QPainter& painter, const QRectF& area) {
    const double slot = area.width() / 28.0;
    for (int i = 0; i < 28; ++i) {
        const double h = (7 * i % 17) + 5;
        const QRectF bar(area.left() + slot * i + (slot - 2) / 2, area.center().y() - h / 2, 2, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(i % 2 == 0 ? kDetailAccent : 0xFFD9D5C9));
        painter.drawRoundedRect(bar, 1, 1);
    }
}

// One take of the timeline, painted; a tap opens its review.
class TakeTile final : public QWidget {
  public:
    static constexpr int kHeight = 104;
    TakeTile(const Capture& take, QString badge, bool latest, PronunciationScoreThresholds thresholds,
             std::function<void()> onTap, QWidget* parent)
        : QWidget(parent),
          take_(take),
          badge_(std::move(badge)),
          latest_(latest),
          date_(pitchDateLabel(AppLocalizations::of(parent), take.startedAt)),
          thresholds_(thresholds),
          onTap_(std::move(onTap)) {
        setFixedHeight(kHeight);
        setCursor(Qt::PointingHandCursor);
        setProperty("badge", badge_);
        setProperty("dateLabel", date_);
        setProperty("durationLabel", durationLine());
        setAccessibleName(date_ + (badge_.isEmpty() ? QString() : QStringLiteral(" · ") + badge_));
    }
    QString durationLine() const {
        return AppLocalizations::of(this).myPitchTakeDuration(std::lround(take_.durationS));
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
    void paintEvent(QPaintEvent*) override {
        const LibraryPalette& p = LibraryPalette::of(this);
        QPainter painter(this);
        paintPitchSurface(painter, rect(), p.surface, latest_ ? QColor::fromRgba(kDetailBrand) : p.line);
        const std::optional<int> score =
            take_.score ? std::optional<int>(static_cast<int>(*take_.score)) : std::nullopt;
        PitchScoreRing::paintRing(painter, QRectF(16, (height() - 48) / 2.0, 48, 48), score, false,
                                  thresholds_, p.ink);
        const int left = 16 + 48 + 12;
        const int right = width() - 16 - 36 - 12;
        const QFont date = pitchFont(QStringLiteral("Inter"), 14, QFont::ExtraBold);
        painter.setFont(date);
        painter.setPen(p.ink);
        const QFontMetrics dm(date);
        int badgeWidth = 0;
        QSize badgeSize;
        if (!badge_.isEmpty()) {
            badgeSize = PitchChip::chipSize(PitchChipKind::folder, badge_);
            badgeWidth = badgeSize.width() + 6;
        }
        // The date row runs above the round badge, to the tile's edge, so the date stays whole.
        const int rowRight = width() - 16;
        const QString shownDate = TvText::elidedAtWord(dm, date_, std::max(20, rowRight - left - badgeWidth));
        painter.drawText(QRect(left, 10, rowRight - left, 22), Qt::AlignLeft | Qt::AlignVCenter, shownDate);
        if (!badge_.isEmpty())
            PitchChip::paintChip(
                painter, QRectF(left + dm.horizontalAdvance(shownDate) + 6, 10, badgeSize.width(), 22),
                PitchChipKind::folder, badge_, badge_);
        const QFont body = pitchFont(QStringLiteral("Inter"), 14, QFont::Normal);
        painter.setFont(body);
        painter.setPen(p.inkSoft);
        painter.drawText(QRect(left, 38, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         TvText::elidedAtWord(QFontMetrics(body), durationLine(), right - left));
        paintWaveStub(painter, QRectF(left, 66, right - left, 22));
        // The round badge: play when the take kept its audio, else an eye.
        const QRectF round(width() - 16 - 36, 42, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFF06150F));
        painter.drawEllipse(round);
        const QColor glyph = QColor::fromRgba(kDetailBrand);
        if (take_.audioPath) {
            paintIcon(painter, TvIcon::play, round.adjusted(9, 9, -9, -9), glyph);
        } else {
            painter.setPen(QPen(glyph, 1.6));
            painter.setBrush(Qt::NoBrush);
            const QRectF eye = round.adjusted(9, 13, -9, -13);
            QPainterPath lid;
            lid.moveTo(eye.left(), eye.center().y());
            lid.quadTo(eye.center().x(), eye.top() - 4, eye.right(), eye.center().y());
            lid.quadTo(eye.center().x(), eye.bottom() + 4, eye.left(), eye.center().y());
            painter.drawPath(lid);
            painter.setBrush(glyph);
            painter.drawEllipse(eye.center(), 2.4, 2.4);
        }
    }

  private:
    Capture take_;
    QString badge_;
    bool latest_ = false;
    QString date_;
    PronunciationScoreThresholds thresholds_;
    std::function<void()> onTap_;
};

// Three rising bars in the accent green.
class AnalyticsIcon final : public QWidget {
  public:
    explicit AnalyticsIcon(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kDetailAccent));
        for (int i = 0; i < 3; ++i)
            painter.drawRoundedRect(QRectF(3 + i * 6, 18 - (i + 1) * 5, 4, (i + 1) * 5), 1, 1);
    }
};

QScrollArea* detailScroll(QWidget* child, const QMargins& padding, QWidget* parent, const QString& name) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget(scroll);
    holder->setAutoFillBackground(false);
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(padding);
    l->addWidget(child);
    l->addStretch(1);
    scroll->setWidget(holder);
    return scroll;
}

}  // namespace

PitchDetailScreen::PitchDetailScreen(PitchDetailEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("pitch-detail-screen"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    QList<QWidget*> actions{new TvButton({.onPressed =
                                              [this] {
                                                  if (env_.edit) env_.edit();
                                              },
                                          .label = t.myPitchEditText(),
                                          .kind = TvButtonKind::outline,
                                          .key = QStringLiteral("pitch-detail-edit")}),
                            new TvButton({.onPressed =
                                              [this] {
                                                  if (env_.practise) env_.practise(env_.pitch);
                                              },
                                          .label = t.myPitchPracticeAgain(),
                                          .kind = TvButtonKind::primary,
                                          .prefixIcon = TvIcon::mic,
                                          .key = QStringLiteral("pitch-detail-practice")})};
    auto* body = new ResizeAware;
    body->setObjectName(QStringLiteral("pitch-detail-body"));
    body_ = body;
    new QVBoxLayout(body_);
    body_->layout()->setContentsMargins(0, 0, 0, 0);
    QString eyebrow = t.navMyPitch();
    if (const auto folder = nonEmptyFolder(env_.pitch.folder)) eyebrow += QStringLiteral(" / ") + *folder;
    QPointer<PitchDetailScreen> self(this);
    chrome_ = new LibraryChrome({.eyebrow = eyebrow,
                                 .title = env_.pitch.title,
                                 .actions = actions,
                                 .onBack =
                                     [self] {
                                         if (self && self->env_.back) self->env_.back();
                                     }},
                                body_, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome_);
    body->onResize = [this] {
        const bool wide = body_->width() >= kWideWidth;
        if (!built_ || wide != wide_) rebuild();
    };
    rebuild();
    if (env_.data.isValid()) {
        const QString id = env_.pitch.id;
        onFailedOn(thenOn(env_.data, this,
                          [self, id](const PitchLibraryData& data) {
                              if (self) self->showTakes(data.takesOf(id));
                          }),
                   this, [](const std::exception&) {});
    }
}

void PitchDetailScreen::showTakes(QList<Capture> takes) {
    takes_ = std::move(takes);
    rebuild();
}

void PitchDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

void PitchDetailScreen::rebuild() {
    built_ = true;
    wide_ = body_->width() >= kWideWidth;
    if (content_) retireWidget(content_);
    content_ = new QWidget(body_);
    content_->setObjectName(QStringLiteral("pitch-detail-content"));
    body_->layout()->addWidget(content_);
    const LibraryPalette& p = LibraryPalette::of(this);
    QWidget* main = buildMain(content_);
    timeline_ = buildTimeline(content_);
    if (wide_) {
        auto* row = new QHBoxLayout(content_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(
            detailScroll(main, {40, 8, 40, 40}, content_, QStringLiteral("pitch-detail-main-scroll")), 1);
        auto* divider = new QFrame(content_);
        divider->setFixedWidth(1);
        divider->setStyleSheet(QStringLiteral("background:%1;").arg(libraryCss(p.line)));
        row->addWidget(divider);
        auto* side = detailScroll(timeline_, {24, 8, 24, 40}, content_,
                                  QStringLiteral("pitch-detail-timeline-scroll"));
        side->setFixedWidth(kTimelineWidth);
        row->addWidget(side);
    } else {
        auto* column = new QWidget(content_);
        auto* l = new QVBoxLayout(column);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(16);
        l->addWidget(main);
        l->addWidget(timeline_);
        auto* row = new QVBoxLayout(content_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(
            detailScroll(column, {24, 8, 24, 40}, content_, QStringLiteral("pitch-detail-scroll")));
    }
    content_->show();
}

QWidget* PitchDetailScreen::buildMain(QWidget* parent) {
    const LibraryPalette& p = LibraryPalette::of(this);
    const AppLocalizations& t = AppLocalizations::of(this);
    const PastedPassage& pitch = env_.pitch;
    auto* main = new QWidget(parent);
    main->setObjectName(QStringLiteral("pitch-detail-main"));
    auto* l = new QVBoxLayout(main);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto* meta = new QWidget(main);
    auto* metaFlow = new FlowLayout(meta, 8, 8, false);
    metaFlow->addWidget(
        new PitchChip(PitchChipKind::folder, nonEmptyFolder(pitch.folder).value_or(QString()), meta));
    for (const QString& tag : pitch.tags) metaFlow->addWidget(new PitchChip(PitchChipKind::tag, tag, meta));
    auto* length = detailLabel(t.myPitchLength(pitchWordCount(pitch), pitchDurationLabel(t, pitch)),
                               p.inkSoft, 14, 400, meta);
    length->setWordWrap(false);
    length->setObjectName(QStringLiteral("pitch-detail-length"));
    metaFlow->addWidget(length);
    l->addWidget(meta);
    l->addSpacing(16);

    // The summary strip.
    const std::optional<int> best = bestScore(takes_);
    const std::optional<int> latest = takes_.isEmpty() || !takes_.first().score
                                          ? std::nullopt
                                          : std::optional<int>(static_cast<int>(*takes_.first().score));
    auto* strip = detailBox(p, 16, main, QStringLiteral("pitch-detail-summary"));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 16, 16, 16);
    stripRow->setSpacing(24);
    const auto metric = [&](const QString& label, const QString& value, const QString& key) {
        auto* cell = new QWidget(strip);
        auto* cl = new QVBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(2);
        cl->addWidget(detailLabel(label, p.inkMuted, 12, 600, cell, 1));
        auto* v = detailLabel(value, p.ink, 18, 900, cell);
        v->setObjectName(key);
        cl->addWidget(v);
        stripRow->addWidget(cell);
    };
    const auto scoreText = [](std::optional<int> s) { return s ? QString::number(*s) : QStringLiteral("-"); };
    metric(t.myPitchMetricBest(), scoreText(best), QStringLiteral("pitch-detail-best"));
    metric(t.myPitchMetricLatest(), scoreText(latest), QStringLiteral("pitch-detail-latest"));
    metric(t.myPitchMetricAttempts(), QString::number(takes_.size()),
           QStringLiteral("pitch-detail-attempts"));
    stripRow->addStretch(1);
    auto* trend = detailLabel(trendText(t, best, latest), QColor::fromRgba(kDetailAccent), 14, 800, strip);
    trend->setWordWrap(false);
    trend->setObjectName(QStringLiteral("pitch-detail-trend"));
    stripRow->addWidget(trend);
    l->addWidget(strip);

    if (!takes_.isEmpty()) {
        l->addSpacing(12);
        auto* callout = new QFrame(main);
        callout->setObjectName(QStringLiteral("pitch-detail-callout"));
        callout->setStyleSheet(QStringLiteral(
            "#pitch-detail-callout{background:#EAF8EF;border:1px solid #16D488;border-radius:12px;}"));
        auto* row = new QHBoxLayout(callout);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        row->addWidget(new AnalyticsIcon(callout));
        row->addWidget(detailLabel(t.myPitchAnalysisReady(), QColor::fromRgba(0xFF14130F), 14, 700, callout),
                       1);
        const Capture newest = takes_.first();
        row->addWidget(new TvButton({.onPressed =
                                         [this, newest] {
                                             if (env_.openTake) env_.openTake(newest);
                                         },
                                     .label = t.myPitchSeeLatestAnalysis(),
                                     .kind = TvButtonKind::primary,
                                     .size = TvButtonSize::sm,
                                     .key = QStringLiteral("pitch-detail-see-latest")},
                                    callout));
        l->addWidget(callout);
    }

    l->addSpacing(20);
    auto* scriptRow = new QHBoxLayout;
    scriptRow->addWidget(detailLabel(t.myPitchScriptHeading(), p.ink, 18, 800, main), 1);
    auto* hint = detailLabel(t.myPitchScriptHint(), p.inkMuted, 14, 400, main);
    hint->setWordWrap(false);
    scriptRow->addWidget(hint);
    l->addLayout(scriptRow);
    l->addSpacing(8);
    auto* script = detailBox(p, 20, main, QStringLiteral("pitch-detail-script"));
    auto* words = new FlowLayout(script, 5, 5, false);
    words->setContentsMargins(20, 20, 20, 20);
    const auto analysis = PasteTextAnalyzer().analyze(pitch.languageCode, pitch.text, pitch.title);
    for (const MarkedWord& word : analysis.markedWords) {
        auto* w = new QLabel(word.word, script);
        const bool marked = !word.sounds.isEmpty();
        w->setProperty("marked", marked);
        w->setStyleSheet(
            marked ? QStringLiteral("background:#FFE9B0;border-bottom:2px solid #E7A100;color:#14130F;"
                                    "font-size:22px;padding:2px 3px;border-radius:4px;")
                   : QStringLiteral("color:%1;font-size:22px;padding:2px 3px;").arg(libraryCss(p.ink)));
        words->addWidget(w);
    }
    l->addWidget(script);
    l->addSpacing(20);
    l->addWidget(detailLabel(t.myPitchSlippingSounds(), p.inkMuted, 12, 600, main, 1));
    l->addSpacing(8);
    auto* sounds = new QWidget(main);
    sounds->setObjectName(QStringLiteral("pitch-detail-sounds"));
    auto* soundFlow = new FlowLayout(sounds, 8, 8, false);
    for (const QString& sound : topSounds(pitch))
        soundFlow->addWidget(new PitchChip(PitchChipKind::sound, sound, sounds));
    l->addWidget(sounds);
    return main;
}

QWidget* PitchDetailScreen::buildTimeline(QWidget* parent) {
    const LibraryPalette& p = LibraryPalette::of(this);
    auto* timeline = new QWidget(parent);
    timeline->setObjectName(QStringLiteral("pitch-detail-timeline"));
    auto* l = new QVBoxLayout(timeline);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(detailLabel(AppLocalizations::of(this).myPitchPastPractices(), p.ink, 18, 800, timeline),
                    1);
    auto* count =
        detailLabel(AppLocalizations::of(this).myPitchTakeCount(takes_.size()), p.inkSoft, 14, 400, timeline);
    count->setWordWrap(false);
    count->setObjectName(QStringLiteral("pitch-detail-take-count"));
    head->addWidget(count);
    l->addLayout(head);
    if (takes_.isEmpty()) {
        auto* empty = detailBox(p, 16, timeline, QStringLiteral("pitch-detail-no-takes"));
        auto* el = new QVBoxLayout(empty);
        el->setContentsMargins(16, 16, 16, 16);
        el->addWidget(
            detailLabel(AppLocalizations::of(this).myPitchNoTakesBody(), p.inkSoft, 14, 400, empty));
        l->addWidget(empty);
        return timeline;
    }
    const QStringList badges = takeBadges(AppLocalizations::of(this), takes_);
    const PronunciationScoreThresholds thresholds = pitchRingThresholds(env_.settings);
    for (qsizetype i = 0; i < takes_.size(); ++i) {
        const Capture take = takes_[i];
        auto* tile = new TakeTile(
            take, badges[i], i == 0, thresholds,
            [this, take] {
                if (env_.openTake) env_.openTake(take);
            },
            timeline);
        tile->setObjectName(QStringLiteral("pitch-detail-take-%1").arg(i));
        l->addWidget(tile);
    }
    return timeline;
}

}  // namespace tarvello::app
