#include "widgets/take_review/waveform_compare.hpp"
#include "widgets/take_review/mini_spinner.hpp"

#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/example_voice_switcher.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tarvello::app {

using viz::Micros;
using viz::PhoSeg;
using viz::WaveformPresentation;

WaveformCompareMode effectiveCompareMode(WaveformCompareMode mode) {
    return mode == WaveformCompareMode::userOnly ? WaveformCompareMode::userOnly
                                                 : WaveformCompareMode::example;
}

std::optional<int> wordIndexAtCursor(const std::vector<PhoSeg>& segments, Micros position, Micros duration) {
    if (segments.empty() || duration <= Micros{0}) return std::nullopt;
    const double f = double(position.count()) / double(duration.count());
    std::size_t hit = segments.size();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].start <= f && f <= segments[i].end) {
            hit = i;
            break;
        }
    }
    if (hit == segments.size()) {
        double best = INFINITY;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const double d = std::abs((segments[i].start + segments[i].end) / 2 - f);
            if (d < best) {
                best = d;
                hit = i;
            }
        }
    }
    int starts = 0;
    for (std::size_t i = 0; i <= hit; ++i)
        if (segments[i].wordStart || i == 0) ++starts;
    return std::max(0, starts - 1);
}

std::optional<double> wordStartFracForIndex(const std::vector<PhoSeg>& segments, int index) {
    int word = -1;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].wordStart || i == 0) {
            ++word;
            if (word == index) return segments[i].start;
        }
    }
    return std::nullopt;
}

namespace {

QRgb mintOf(const QWidget* w) {
    // The mint accent: the bright green on dark surfaces, the deep green on light ones.
    const tokens::TvBrand brand = tokens::TvBrand::of(w);
    return tokens::schemeOf(w).isDark() ? brand.accent : brand.accentStrong;
}

// The small outlined chip of the sync action, in the mint accent.
class SyncChip final : public QAbstractButton {
  public:
    SyncChip(const QString& text, const QString& tooltip, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setToolTip(tooltip);
        setObjectName(QStringLiteral("waveform-sync-target"));
        setCursor(Qt::PointingHandCursor);
        setFont(tokens::TvTextStyle{}.withSize(11).withWeight(600).font());
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 34, 24}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor mint = tokens::color(mintOf(this));
        QColor fill = mint;
        fill.setAlphaF(underMouse() ? 0.18 : 0.1);
        p.setPen(QPen(mint, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // Compare arrows: one right above, one left below.
        p.setPen(QPen(mint, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double x = 9, y = height() / 2.0;
        p.drawLine(QPointF(x, y - 3), QPointF(x + 10, y - 3));
        p.drawLine(QPointF(x + 7, y - 6), QPointF(x + 10, y - 3));
        p.drawLine(QPointF(x, y + 3), QPointF(x + 10, y + 3));
        p.drawLine(QPointF(x + 3, y + 6), QPointF(x, y + 3));
        p.setFont(font());
        p.drawText(QRectF(24, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// The tune glyph: three sliders.
QIcon tuneIcon(const QColor& color) {
    QPixmap pm(36, 36);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
    const double knobs[] = {11, 6, 13};
    for (int i = 0; i < 3; ++i) {
        const double y = 4.5 + i * 4.5;
        p.drawLine(QPointF(2, y), QPointF(16, y));
        p.setBrush(color);
        p.drawEllipse(QPointF(knobs[i], y), 1.6, 1.6);
    }
    return QIcon(pm);
}

}  // namespace

QToolButton* makeWaveformViewSettingsButton(const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("waveform-view-settings-button"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(tuneIcon(button->palette().color(QPalette::WindowText)));
    button->setMenu(new QMenu(button));
    return button;
}

void setWaveformViewEntries(QToolButton* button, const std::vector<WaveformViewEntry>& entries) {
    QMenu* menu = button->menu();
    menu->clear();
    for (const WaveformViewEntry& e : entries) {
        QAction* a = menu->addAction(e.text);
        a->setObjectName(e.key);
        a->setCheckable(true);
        a->setChecked(e.checked);
        // Queued: the choice may rebuild the view that owns this menu.
        QObject::connect(
            a, &QAction::triggered, button,
            [act = e.onSelected] {
                if (act) act();
            },
            Qt::QueuedConnection);
    }
}

std::vector<WaveformViewEntry> waveformViewEntries(const WaveformViewSettings& settings,
                                                   const AppLocalizations* texts) {
    const std::shared_ptr<const AppLocalizations> published = texts ? nullptr : publishedAppLocalizations();
    const AppLocalizations& t = texts ? *texts : *published;
    std::vector<WaveformViewEntry> entries;
    const auto add = [&entries](const std::optional<WaveformViewSetting>& setting, const char* key,
                                const QString& text) {
        if (!setting || !setting->onChanged) return;
        const bool on = setting->value.value_or(false);
        entries.push_back({QString::fromLatin1(key), text, on, [act = setting->onChanged, on] { act(!on); }});
    };
    add(settings.showExample, "waveform-settings-example", t.waveformPlusExample());
    add(settings.pitchOnWaveform, "waveform-pitch-toggle", t.intonationModeContour());
    add(settings.detailed, "waveform-settings-detailed", t.waveformDetailed());
    return entries;
}

QToolButton* makeWaveformViewSettingsButton(const WaveformViewSettings& settings,
                                            const AppLocalizations* texts, QWidget* parent) {
    const std::shared_ptr<const AppLocalizations> published = texts ? nullptr : publishedAppLocalizations();
    QToolButton* button =
        makeWaveformViewSettingsButton((texts ? *texts : *published).wordCoachView(), parent);
    setWaveformViewEntries(button, waveformViewEntries(settings, texts));
    return button;
}

// ---------------------------------------------------------------------------------------

WaveformCompare::WaveformCompare(WaveformCompareConfig config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      mode_(effectiveCompareMode(config_.initialMode)),
      presentation_(config_.presentation) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new QWidget(this);
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    viewButton_ = makeWaveformViewSettingsButton(texts().wordCoachView(), toolbar_);
    menu_ = viewButton_->menu();
    row->addWidget(viewButton_);
    column->addWidget(toolbar_);
    column->addSpacing(8);
    lanes_ = new QVBoxLayout();
    lanes_->setContentsMargins(0, 0, 0, 0);
    lanes_->setSpacing(12);
    column->addLayout(lanes_);
    rebuild();
}

WaveformCompare::~WaveformCompare() = default;

void WaveformCompare::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || config_.texts) return;
    viewButton_->setToolTip(texts().wordCoachView());
    viewButton_->setAccessibleName(texts().wordCoachView());
    rebuild();
}

const AppLocalizations& WaveformCompare::texts() const {
    if (config_.texts) return *config_.texts;
    return AppLocalizations::of(this);
}

QAbstractButton* WaveformCompare::syncButton() const {
    return sync_;
}

void WaveformCompare::setConfig(WaveformCompareConfig config) {
    if (config.presentation != config_.presentation) presentation_ = config.presentation;
    if (config.initialMode != config_.initialMode) mode_ = effectiveCompareMode(config.initialMode);
    config_ = std::move(config);
    rebuild();
}

void WaveformCompare::setMode(WaveformCompareMode mode) {
    mode_ = effectiveCompareMode(mode);
    if (config_.onModeChanged) config_.onModeChanged(mode_);
    rebuild();
}

void WaveformCompare::setDetailed(bool detailed) {
    presentation_ = detailed ? WaveformPresentation::detailed : WaveformPresentation::simple;
    if (config_.settings) (void)config_.settings->setWaveformDetailedView(detailed);
    rebuild();
}

void WaveformCompare::syncTargetToUserCursor() {
    if (!config_.userPlayer || !config_.examplePlayer) return;
    // The learner's cursor in clip time of the whole take; the segments are fractions of it.
    const auto word = wordIndexAtCursor(
        config_.userSegments, config_.userPlayer->position().value(),
        config_.userDuration > Micros{0} ? config_.userDuration : config_.userPlayer->duration());
    if (!word) return;
    const auto start = wordStartFracForIndex(config_.exampleSegments, *word);
    if (!start) return;
    config_.examplePlayer->seek(Micros(std::llround(double(config_.exampleDuration.count()) * *start)));
}

WaveformHostConfig WaveformCompare::userLaneConfig() const {
    WaveformHostConfig c;
    c.segments = config_.userSegments;
    c.duration = config_.userDuration;
    c.wavPath = config_.userWavPath;
    c.player = config_.userPlayer;
    c.density = viz::ChromeDensity::automatic;
    c.autofocus = true;
    c.segmentsInClipTime = config_.userSegmentsInClipTime && !config_.userSegments.empty();
    c.trimToSpeech = true;
    c.speechThreshold = 0.05;
    c.laneLabel = texts().waveformYou();
    c.pitch = config_.pitch.value_or(std::vector<std::optional<double>>{});
    c.showPitch = config_.showPitch;
    c.presentation = presentation_;
    c.shortcuts = config_.shortcuts;
    c.settings = config_.settings;
    c.labels = config_.labels;
    c.zoom = config_.zoom;
    c.onZoomChanged = config_.onZoomChanged;
    return c;
}

WaveformHostConfig WaveformCompare::exampleLaneConfig() {
    WaveformHostConfig c;
    c.segments = config_.exampleSegments;
    c.duration = config_.exampleDuration;
    c.wavPath = config_.exampleWavPath;
    c.player = config_.examplePlayer;
    c.density = viz::ChromeDensity::automatic;
    c.autofocus = false;
    c.segmentsInClipTime = config_.exampleSegmentsInClipTime && !config_.exampleSegments.empty();
    c.trimToSpeech = true;
    c.speechThreshold = 0.05;
    c.laneLabel = texts().wordCoachNative();
    c.showPitch = false;
    c.presentation = presentation_;
    c.shortcuts = config_.shortcuts;
    c.settings = config_.settings;
    c.labels = config_.labels;
    c.zoom = config_.zoom;
    c.onZoomChanged = config_.onZoomChanged;
    c.onPlaySlowly = config_.onPlayExampleSlowly;
    c.slowPlayBusy = config_.slowExamplePreparing;

    // The target engine banner: the rendering mark, then the voice chip.
    auto* banner = new QWidget();
    banner->setObjectName(QStringLiteral("waveform-target-banner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (config_.rendering) {
        row->addWidget(new MiniSpinner(banner));
        row->addWidget(new TvText({.text = texts().nativeExampleRenderingNeural(),
                                   .style = tokens::TvTextStyle{}.withSize(11),
                                   .elide = true},
                                  banner));
    }
    const QString voice = config_.exampleVoice.label(texts());
    const QString label =
        config_.exampleDetail.isEmpty() ? voice : voice + QStringLiteral(" · ") + config_.exampleDetail;
    auto* chip = new ExampleVoiceChip({.onOpenVoiceSettings = config_.onOpenEngineSettings,
                                       .locale = config_.exampleLocale,
                                       .voice = config_.exampleVoice,
                                       .label = label},
                                      banner);
    row->addWidget(chip);
    c.laneTrailing = banner;
    return c;
}

void WaveformCompare::rebuildToolbar() {
    delete sync_;
    sync_ = nullptr;
    const bool syncable = presentation_ == WaveformPresentation::detailed &&
                          mode_ == WaveformCompareMode::example && config_.userPlayer &&
                          !config_.userSegments.empty() && !config_.exampleSegments.empty();
    if (syncable) {
        sync_ = new SyncChip(texts().waveformSyncTarget(), texts().waveformSyncTargetTooltip(), toolbar_);
        connect(sync_, &QAbstractButton::clicked, this, [this] { syncTargetToUserCursor(); });
        static_cast<QHBoxLayout*>(toolbar_->layout())->insertWidget(1, sync_);
    }
    viewButton_->setIcon(tuneIcon(palette().color(QPalette::WindowText)));
    rebuildMenu();
}

void WaveformCompare::rebuildMenu() {
    WaveformViewSettings settings;
    if (config_.onModeChanged)
        settings.showExample = {
            mode_ == WaveformCompareMode::example,
            [this](bool on) { setMode(on ? WaveformCompareMode::example : WaveformCompareMode::userOnly); }};
    if (config_.pitch && config_.onTogglePitch)
        settings.pitchOnWaveform = {config_.showPitch, [this](bool on) { config_.onTogglePitch(on); }};
    settings.detailed = {presentation_ == WaveformPresentation::detailed,
                         [this](bool on) { setDetailed(on); }};
    setWaveformViewEntries(viewButton_, waveformViewEntries(settings, &texts()));
}

void WaveformCompare::rebuild() {
    rebuildToolbar();
    const bool example = mode_ == WaveformCompareMode::example;
    if (example) {
        WaveformHostConfig c = exampleLaneConfig();
        if (exampleLane_) {
            exampleLane_->setConfig(std::move(c));
        } else {
            exampleLane_ = new WaveformReviewWithEnvelope(std::move(c), this);
            exampleLane_->setObjectName(QStringLiteral("waveform-compare-example-lane"));
            lanes_->insertWidget(0, exampleLane_);
        }
    } else if (exampleLane_) {
        delete exampleLane_;
        exampleLane_ = nullptr;
    }
    if (userLane_) {
        userLane_->setConfig(userLaneConfig());
    } else {
        userLane_ = new WaveformReviewWithEnvelope(userLaneConfig(), this);
        userLane_->setObjectName(QStringLiteral("waveform-compare-user-lane"));
        lanes_->addWidget(userLane_);
    }
}

// ---------------------------------------------------------------------------------------
// Dock

WaveformDockToggleButton::WaveformDockToggleButton(std::function<void()> onPressed, bool collapsed,
                                                   QWidget* parent)
    : QAbstractButton(parent), collapsed_(collapsed) {
    setObjectName(QStringLiteral("debrief-waveform-dock-toggle"));
    const AppLocalizations& texts = AppLocalizations::of(parent ? parent : this);
    setToolTip(collapsed ? texts.captureExpand() : texts.captureCollapse());
    setAccessibleName(toolTip());
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}

void WaveformDockToggleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double c = width() / 2.0, m = height() / 2.0, s = collapsed_ ? -2.5 : 2.5;
    // Up when it expands the dock, down when it collapses it.
    p.drawPolyline(QPolygonF{QPointF(c - 5, m - s), QPointF(c, m + s), QPointF(c + 5, m - s)});
}

WaveformDock::WaveformDock(WaveformDockConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), expanded_(config_.expanded) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(config_.padding);
    column->setSpacing(0);

    collapsedRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(collapsedRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (config_.collapsedChild) row->addWidget(config_.collapsedChild, 1);
    collapsedToggle_ = new WaveformDockToggleButton([this] { toggle(); }, true, collapsedRow_);
    row->addWidget(collapsedToggle_);
    column->addWidget(collapsedRow_);

    expandedColumn_ = new QWidget(this);
    auto* inner = new QVBoxLayout(expandedColumn_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(
        new TvText({.text = config_.title,
                    .style = tokens::TvTextStyle{}.withSize(12).withWeight(600).withLetterSpacing(1.0),
                    .elide = true},
                   expandedColumn_),
        1);
    for (QWidget* action : config_.actions) header->addWidget(action);
    expandedToggle_ = new WaveformDockToggleButton([this] { toggle(); }, false, expandedColumn_);
    header->addWidget(expandedToggle_);
    inner->addLayout(header);
    if (config_.expandedChild) inner->addWidget(config_.expandedChild);
    column->addWidget(expandedColumn_);
    apply();
}

WaveformDockToggleButton* WaveformDock::toggleButton() const {
    return expanded_ ? expandedToggle_ : collapsedToggle_;
}

void WaveformDock::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    apply();
}

void WaveformDock::toggle() {
    expanded_ = !expanded_;
    apply();
    if (config_.onExpandedChanged) config_.onExpandedChanged(expanded_);
}

void WaveformDock::apply() {
    const int from = height();
    collapsedRow_->setVisible(!expanded_);
    expandedColumn_->setVisible(expanded_);
    if (!isVisible()) return;
    // A size change of 160 ms, easing out, anchored at the bottom edge of the screen.
    const int to = sizeHint().height();
    auto* grow = new QVariantAnimation(this);
    grow->setDuration(kAnimationMs);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    grow->setStartValue(from);
    grow->setEndValue(to);
    connect(grow, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedHeight(v.toInt()); });
    connect(grow, &QVariantAnimation::finished, this, [this] {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void WaveformDock::paintEvent(QPaintEvent*) {
    if (!config_.topBorder) return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), tokens::color(tokens::schemeOf(this).outlineVariant));
}

DockedWaveStrip::DockedWaveStrip(QWidget* strip, std::function<void()> onExpand, QWidget* parent)
    : QWidget(parent) {
    setObjectName("debrief-docked-wave-strip");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(4);
    if (strip) row->addWidget(strip, 1);
    auto* expand = new WaveformDockToggleButton(std::move(onExpand), true, this);
    expand->setObjectName("debrief-wave-strip-expand");
    row->addWidget(expand, 0, Qt::AlignVCenter);
}

}  // namespace tarvello::app
