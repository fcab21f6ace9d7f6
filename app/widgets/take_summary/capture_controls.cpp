#include "widgets/take_summary/capture_controls.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/take_summary/summary_support.hpp"
#include "widgets/tv_icons.hpp"

namespace tarvello::app {

using namespace take_summary;

double steppedTextScale(double scale) {
    if (!std::isfinite(scale)) return 1.0;
    return std::round(std::clamp(scale, 0.6, 1.8) * 10.0) / 10.0;
}

namespace {

class SizeButton final : public QToolButton {
  public:
    SizeButton(TvIcon icon, const QString& key, const QString& tooltip, std::function<void()> onTap)
        : icon_(icon) {
        setObjectName(key);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFixedSize(40, 40);
        setAutoRaise(true);
        setEnabled(static_cast<bool>(onTap));
        connect(this, &QToolButton::clicked, this, [f = std::move(onTap)] {
            if (f) f();
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ink = QColor::fromRgba(tokens::schemeOf(this).onSurface);
        if (!isEnabled()) ink.setAlphaF(0.38);
        paintIcon(p, icon_, QRectF(11, 11, 18, 18), ink);
    }

  private:
    TvIcon icon_;
};

}  // namespace

ReadingTextSizeControl::ReadingTextSizeControl(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(config_.keyPrefix);
    const auto t = textsOf(parent);
    const double s = steppedTextScale(config_.scale);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new SegmentedFrame;
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(SegmentedFrame::kInset, SegmentedFrame::kInset, SegmentedFrame::kInset,
                            SegmentedFrame::kInset);
    row->setSpacing(0);
    if (config_.caption) {
        row->addSpacing(12);
        row->addWidget(mono(*config_.caption, 10, 700, onSurfaceVariant()));
    }
    const auto propose = [this](double v) {
        return [this, v] {
            if (config_.onChanged) config_.onChanged(v);
        };
    };
    row->addWidget(new SizeButton(TvIcon::minus, config_.keyPrefix + QStringLiteral("-decrease"),
                                  t->readingTextSmaller(),
                                  s > 0.6 + 1e-9 ? propose(s - 0.1) : std::function<void()>{}));
    if (config_.showPercent) {
        auto* pct = mono(QString::number(std::lround(100 * s)) + QLatin1Char('%'), 11, 700);
        pct->setObjectName(config_.keyPrefix + QStringLiteral("-scale"));
        auto c = pct->config();
        c.alignment = Qt::AlignCenter;
        pct->setConfig(c);
        pct->setFixedWidth(48);
        row->addWidget(pct);
    }
    row->addWidget(new SizeButton(TvIcon::plus, config_.keyPrefix + QStringLiteral("-increase"),
                                  t->readingTextLarger(),
                                  s < 1.8 - 1e-9 ? propose(s + 0.1) : std::function<void()>{}));
}

SubScoreBar::SubScoreBar(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setToolTip(config_.tooltip);
    setAccessibleDescription(config_.tooltip);
    setFixedHeight(sizeHint().height());
}

double SubScoreBar::fillFraction() const {
    return config_.score ? std::clamp(*config_.score, 0, 100) / 100.0 : 0.0;
}

QRgb SubScoreBar::kindColour() const {
    return inkOf(FeedbackKindThreshold::forScore(config_.score));
}

void SubScoreBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = tokens::schemeOf(this);
    const QColor muted = QColor::fromRgba(s.onSurfaceVariant);
    const QFont labelFont = tokens::TvTextStyle{}.withSize(14).font();
    const QFont valueFont =
        tokens::TvTextStyle{}.withFamily(tokens::kFamilyMono).withSize(12).withWeight(700).font();
    const QFont unitFont = tokens::TvTextStyle{}.withFamily(tokens::kFamilyMono).withSize(10).font();
    const double baseline = 4 + QFontMetricsF(labelFont).ascent();
    double right = width();
    if (config_.score) {
        p.setFont(unitFont);
        p.setPen(muted);
        right -= QFontMetricsF(unitFont).horizontalAdvance(config_.unit);
        p.drawText(QPointF(right, baseline), config_.unit);
        right -= 2;
    }
    const QString value = config_.score ? QString::number(*config_.score) : QStringLiteral("—");
    p.setFont(valueFont);
    p.setPen(config_.score ? QColor::fromRgba(kindColour()) : muted);
    right -= QFontMetricsF(valueFont).horizontalAdvance(value);
    p.drawText(QPointF(right, baseline), value);
    p.setFont(labelFont);
    p.setPen(muted);
    p.drawText(QRectF(0, 4, std::max(0.0, right - 8), QFontMetricsF(labelFont).height()),
               Qt::AlignLeft | Qt::AlignTop,
               TvText::elidedAtWord(QFontMetrics(labelFont), config_.label, std::max(0, int(right) - 8)));
    const QRectF track(0, height() - 4 - 6, width(), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(s.surfaceContainerLow));
    p.drawRoundedRect(track, 4, 4);
    if (fillFraction() > 0) {
        p.setBrush(QColor::fromRgba(kindColour()));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double w = track.width() * fillFraction();
        p.drawRoundedRect(QRectF(rtl ? track.right() - w : track.left(), track.top(), w, track.height()), 4,
                          4);
    }
}

namespace {

// A 44-high pill button of the live take's bottom row.
class TransportAction final : public QAbstractButton {
  public:
    enum class Glyph { timer, timerOff, play, pause, stop };
    struct Style {
        QRgb fill, ink, border;
    };
    TransportAction(const QString& key, Glyph glyph, QString label, Style style,
                    std::function<void()> onPress, bool compactLabel)
        : glyph_(glyph), style_(style), compact_(compactLabel) {
        setObjectName(key);
        setText(std::move(label));
        setAccessibleName(text());
        setFixedHeight(44);
        setEnabled(static_cast<bool>(onPress));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [f = std::move(onPress)] {
            if (f) f();
        });
    }
    QSize sizeHint() const override { return {80, 44}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = QColor::fromRgba(style_.fill), ink = QColor::fromRgba(style_.ink);
        if (!isEnabled()) {
            fill.setAlphaF(fill.alphaF() * 0.45);
            ink.setAlphaF(ink.alphaF() * 0.65);
        }
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor::fromRgba(style_.border), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const double icon = compact_ ? 14 : 18;
        const QFont f = tokens::TvTextStyle{}
                            .withSize(compact_ ? 11 : 16)
                            .withWeight(compact_ ? 600 : 800)
                            .withHeight(1.1)
                            .font();
        const QFontMetricsF fm(f);
        const QStringList lines = text().split(QLatin1Char('\n'));
        double textW = 0;
        for (const auto& l : lines) textW = std::max(textW, fm.horizontalAdvance(l));
        const double total = icon + 6 + textW;
        const double avail = width() - 16;
        const double scale = total > avail && total > 0 ? avail / total : 1.0;
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        const double x0 = -total / 2;
        paintGlyph(p, QRectF(x0, -icon / 2, icon, icon), ink);
        p.setPen(ink);
        p.setFont(f);
        const double lh = fm.height();
        const double y0 = -lh * lines.size() / 2;
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QRectF(x0 + icon + 6, y0 + i * lh, textW, lh), Qt::AlignLeft | Qt::AlignVCenter,
                       lines[i]);
    }

  private:
    void paintGlyph(QPainter& p, const QRectF& b, const QColor& ink) const {
        p.save();
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        switch (glyph_) {
            case Glyph::play:
                paintIcon(p, TvIcon::play, b, ink);
                break;
            case Glyph::pause:
                paintIcon(p, TvIcon::pause, b, ink);
                break;
            case Glyph::stop:
                p.setPen(Qt::NoPen);
                p.setBrush(ink);
                p.drawRoundedRect(
                    b.adjusted(b.width() * 0.2, b.height() * 0.2, -b.width() * 0.2, -b.height() * 0.2), 2, 2);
                break;
            case Glyph::timer:
            case Glyph::timerOff:
                p.drawEllipse(b.adjusted(1, 2.5, -1, 0.5));
                p.drawLine(QPointF(b.center().x(), b.center().y() + 1.5),
                           QPointF(b.center().x(), b.top() + b.height() * 0.4));
                p.drawLine(QPointF(b.center().x() - 2, b.top() + 1),
                           QPointF(b.center().x() + 2, b.top() + 1));
                if (glyph_ == Glyph::timerOff) p.drawLine(b.topLeft(), b.bottomRight());
                break;
        }
        p.restore();
    }
    Glyph glyph_;
    Style style_;
    bool compact_;
};

}  // namespace

CaptureBottomActions::CaptureBottomActions(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("capture-bottom-actions"));
    const auto& s = tokens::schemeOf(parent);
    const auto t = textsOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(config_.compactSpacing ? 8 : 12);
    const bool busy = config_.busy;
    if (config_.showAutoStop) {
        const bool on = config_.autoStopEnabled;
        std::function<void()> press;
        if (!busy && config_.onAutoStopChanged)
            press = [this] { config_.onAutoStopChanged(!config_.autoStopEnabled); };
        auto* a = new TransportAction(
            QStringLiteral("capture-bottom-auto-stop-toggle"),
            on ? TransportAction::Glyph::timer : TransportAction::Glyph::timerOff, t->captureAutoStopShort(),
            on ? TransportAction::Style{s.primaryContainer, s.onPrimaryContainer, s.primary}
               : TransportAction::Style{s.surfaceContainerHigh, s.onSurfaceVariant, s.outlineVariant},
            std::move(press), true);
        a->setCheckable(true);
        a->setChecked(on);
        a->setToolTip(t->settingsAutoStopLabel());
        a->setFixedWidth(80);
        row->addWidget(a);
    }
    if (config_.showPause) {
        auto* a =
            new TransportAction(QStringLiteral("capture-recording-bottom-pause"),
                                config_.paused ? TransportAction::Glyph::play : TransportAction::Glyph::pause,
                                config_.pauseLabel, {0x00000000, s.onSurface, s.outline},
                                busy ? std::function<void()>{} : config_.onPauseToggle, false);
        row->addWidget(a, 1);
    }
    auto* stop = new TransportAction(
        QStringLiteral("capture-recording-bottom-stop"), TransportAction::Glyph::stop, config_.stopLabel,
        {0xFFFF5B5B, 0xFFFFFFFF, 0xFFFF5B5B}, busy ? std::function<void()>{} : config_.onStop, false);
    row->addWidget(stop, 1);
}

QString micPillLabel(const MicInputStatusSnapshot& status, const std::optional<QString>& storedName,
                     const QString& systemDefault) {
    if (status.deviceLabel && !status.deviceLabel->isEmpty()) return *status.deviceLabel;
    if (status.openedDeviceLabel && !status.openedDeviceLabel->isEmpty()) return *status.openedDeviceLabel;
    if (storedName && !storedName->trimmed().isEmpty()) return *storedName;
    return systemDefault;
}

QRgb micPillDotColour(MicInputStatus status) {
    if (status == MicInputStatus::stale) return kNearInk;
    if (status == MicInputStatus::permissionDenied || status == MicInputStatus::openFailed) return kOffInk;
    return kOkInk;
}

MicRouteWatcher::MicRouteWatcher(MicPillServices services, QWidget* textContext)
    : QObject(textContext), services_(std::move(services)), textContext_(textContext) {}

QFuture<void> MicRouteWatcher::check(bool announceChanges) {
    if (busy_ || !services_.loadDevices) return QtFuture::makeReadyFuture();
    busy_ = true;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    const auto finish = [this, done] {
        busy_ = false;
        done->finish();
    };
    onFailedOn(
        thenOn(services_.loadDevices(), this,
               [this, announceChanges, finish, done](const std::optional<QList<AudioInputDevice>>& listing) {
                   // A failed or empty listing cannot tell a vanished microphone from a listing
                   // that did not answer: nothing is judged and nothing is learnt.
                   if (!listing || listing->isEmpty()) return finish();
                   QSet<QString> ids;
                   for (const auto& d : *listing) ids.insert(d.id);
                   const std::optional<QSet<QString>> previous = known_;
                   known_ = ids;
                   if (!announceChanges || !previous) return finish();
                   const std::optional<QString> chosen =
                       services_.storedId ? services_.storedId() : std::nullopt;
                   if (chosen && !chosen->isEmpty() && !ids.contains(*chosen)) {
                       const std::optional<QString> stored =
                           services_.storedName ? services_.storedName() : std::nullopt;
                       const QString name = stored && !stored->isEmpty() ? *stored : *chosen;
                       setMicInputStale(name);
                       auto cleared = services_.setMicDevice
                                          ? services_.setMicDevice(std::nullopt, std::nullopt)
                                          : QtFuture::makeReadyFuture();
                       onFailedOn(thenOn(cleared, this,
                                         [this, name, finish] {
                                             announce(textsOf(textContext_)->micRouteDisconnected(name));
                                             finish();
                                         }),
                                  this, [this, done] {
                                      busy_ = false;
                                      done->finish();
                                  });
                       return;
                   }
                   const AudioInputDevice* newest = nullptr;
                   for (const auto& d : *listing)
                       if (!previous->contains(d.id)) newest = &d;
                   if (newest) announce(textsOf(textContext_)->micRouteConnected(newest->label));
                   finish();
               }),
        this, [this, done] {
            busy_ = false;
            done->finish();
        });
    return result;
}

void MicRouteWatcher::announce(const QString& message) {
    lastAnnouncement_ = message;
    if (!services_.showNotice) return;
    closeNotice();
    const int generation = ++noticeGeneration_;
    QPointer<MicRouteWatcher> self(this);
    closeNotice_ = services_.showNotice(
        message, textsOf(textContext_)->micRouteChangeAction(),
        [self] {
            if (self && self->services_.openSheet) self->services_.openSheet();
        },
        [self, generation] {
            // A notice that timed out or was dismissed is forgotten, unless a newer one replaced it.
            if (self && self->noticeGeneration_ == generation) self->closeNotice_ = {};
        });
}

void MicRouteWatcher::closeNotice() {
    if (auto close = std::exchange(closeNotice_, {})) close();
}

CaptureMicPill::CaptureMicPill(MicPillServices services, SettingsStore* settings, int pollIntervalMs,
                               QWidget* parent)
    : QWidget(parent),
      services_(services),
      settings_(settings),
      watcher_(new MicRouteWatcher(services, this)) {
    setObjectName(QStringLiteral("capture-mic-pill"));
    setCursor(Qt::PointingHandCursor);
    subscriptions_.push_back(micInputStatus().listen([this](const auto&) { refresh(); }));
    if (settings_)
        subscriptions_.push_back(settings_->micDeviceName.listen([this](const auto&) { refresh(); }));
    refresh();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) watcher_->check(true);
    });
    watcher_->check(false);
    poll_.setInterval(pollIntervalMs);
    connect(&poll_, &QTimer::timeout, this, [this] { watcher_->check(true); });
    poll_.start();
}

CaptureMicPill::~CaptureMicPill() {
    poll_.stop();
    watcher_->closeNotice();
}

void CaptureMicPill::refresh() {
    const auto t = textsOf(parentWidget());
    const std::optional<QString> stored = settings_ ? settings_->micDeviceName.value() : std::nullopt;
    label_ = micPillLabel(micInputStatus().value(), stored, t->audioPanelSystemDefaultItem());
    setToolTip(t->audioPanelMicLabel() + QLatin1Char('\n') + label_);
    setAccessibleName(label_);
    updateGeometry();
    update();
}

QRgb CaptureMicPill::dotColour() const {
    return micPillDotColour(micInputStatus().value().status);
}

namespace {
QFont pillFont() {
    return tokens::TvTextStyle{}.withSize(14).withWeight(500).font();
}
}  // namespace

QSize CaptureMicPill::sizeHint() const {
    const int text = std::min(220, QFontMetrics(pillFont()).horizontalAdvance(label_));
    // Two spare pixels: an exactly fitting width can still elide after rounding.
    return {14 + 6 + 8 + text + 2 + 4 + 14 + 14, 12 + QFontMetrics(pillFont()).height() + 12};
}

void CaptureMicPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = tokens::schemeOf(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(s.outlineVariant), 1));
    p.setBrush(QColor::fromRgba(s.surfaceContainerLow));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(dotColour()));
    p.drawEllipse(QRectF(14, height() / 2.0 - 3, 6, 6));
    p.setPen(QColor::fromRgba(s.onSurface));
    p.setFont(pillFont());
    const int textW = width() - (14 + 6 + 8) - (4 + 14 + 14);
    p.drawText(QRect(28, 0, std::max(0, textW), height()), Qt::AlignVCenter | Qt::AlignLeft,
               TvText::elidedAtWord(QFontMetrics(pillFont()), label_, std::max(0, textW)));
    // The unfold mark: two small chevrons.
    const QColor muted = QColor::fromRgba(s.onSurfaceVariant);
    p.setPen(QPen(muted, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double cx = width() - 14 - 7, cy = height() / 2.0;
    p.drawPolyline(QPolygonF({QPointF(cx - 3.5, cy - 2), QPointF(cx, cy - 5.5), QPointF(cx + 3.5, cy - 2)}));
    p.drawPolyline(QPolygonF({QPointF(cx - 3.5, cy + 2), QPointF(cx, cy + 5.5), QPointF(cx + 3.5, cy + 2)}));
}

void CaptureMicPill::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && services_.openSheet)
        services_.openSheet();
}

}  // namespace tarvello::app
