#include "widgets/review/intonation_preferences.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/intonation_panels.hpp"
#include "widgets/review/review_texts.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

using tokens::TvTextStyle;

// ---- switch -----------------------------------------------------------------------------

PreferenceSwitch::PreferenceSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PreferenceSwitch::paintEvent(QPaintEvent*) {
    const tokens::TvColorScheme& s = tokens::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double r = track.height() / 2;
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(s.primary));
    } else {
        p.setPen(QPen(QColor::fromRgba(s.outline), 1.5));
        p.setBrush(QColor::fromRgba(s.surfaceContainerHighest ? s.surfaceContainerHighest : s.surface));
    }
    p.drawRoundedRect(track, r, r);
    const double d = isChecked() ? track.height() - 6 : track.height() - 10;
    const double cx = isChecked() ? track.right() - r : track.left() + r;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(isChecked() ? s.onPrimary : s.outline));
    p.drawEllipse(QPointF(cx, track.center().y()), d / 2, d / 2);
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(s.primary), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r + 1, r + 1);
    }
}

// ---- one switch row ---------------------------------------------------------------------

PreferenceToggleRow::PreferenceToggleRow(Config config, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const TvTextStyle titleStyle = TvTextStyle{}.withSize(16).withWeight(600);
    if (config.compact) {
        row->addWidget(new TvText({config.title, titleStyle, onSurface(), 1.0, false, 1, true}), 1);
    } else {
        auto* texts = new QWidget;
        auto* v = reviewColumn(texts);
        v->addWidget(new TvText({config.title, titleStyle, onSurface(), 1.0, true}));
        if (!config.subtitle.isEmpty())
            v->addWidget(
                new TvText({config.subtitle, TvTextStyle{}.withSize(14), onSurfaceVariant(), 1.0, true}));
        row->addWidget(texts, 1);
    }
    switch_ = new PreferenceSwitch;
    switch_->setObjectName(config.key);
    switch_->setAccessibleName(config.title);
    switch_->setChecked(config.value);
    QObject::connect(switch_, &QAbstractButton::clicked, this,
                     [on = std::move(config.onChanged)](bool value) {
                         if (on) on(value);
                     });
    row->addWidget(switch_, 0, Qt::AlignVCenter);
}

// ---- tone mode --------------------------------------------------------------------------

QWidget* makeToneModeControl(ToneOverlayMode mode, std::function<void(ToneOverlayMode)> onChanged,
                             QWidget* parent) {
    const auto t = reviewTextsOf(parent);
    Segmented<ToneOverlayMode>::Config c;
    c.options = {{ToneOverlayMode::compare, t->toneOverlayCompare(), std::nullopt, std::nullopt},
                 {ToneOverlayMode::observed, t->sentenceProsodyObserved(), std::nullopt, std::nullopt},
                 {ToneOverlayMode::target, t->sentenceProsodyExpected(), std::nullopt, std::nullopt}};
    c.value = mode;
    c.onChanged = std::move(onChanged);
    c.key = QStringLiteral("review-view-tone-mode");
    auto* control = new Segmented<ToneOverlayMode>(std::move(c), parent);
    control->setObjectName(QStringLiteral("review-view-tone-mode"));
    return control;
}

// ---- the whole group --------------------------------------------------------------------

namespace {

// A column whose height is asked at most at its cap: the widget is capped in width, but its
// parent layout asks for the height at the parent's width, where texts wrap less.
class CappedColumn final : public QVBoxLayout {
  public:
    CappedColumn(QWidget* w, int cap) : QVBoxLayout(w), cap_(cap) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    int heightForWidth(int width) const override {
        return QVBoxLayout::heightForWidth(std::min(width, cap_));
    }

  private:
    int cap_;
};

}  // namespace

IntonationDisplayPreferenceControl::IntonationDisplayPreferenceControl(SettingsStore* store, bool compact,
                                                                       QWidget* parent)
    : QWidget(parent), store_(store), compact_(compact) {
    setObjectName(QStringLiteral("review-view-intonation-preferences"));
    new CappedColumn(this, compact_ ? QWIDGETSIZE_MAX : 620);
    if (!store_) {
        hide();
        return;
    }
    if (!compact_) setMaximumWidth(620);
    auto again = [this](const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(store_->l2Language.listen(again));
    subscriptions_.push_back(store_->intonationDisplayMode.listen(again));
    subscriptions_.push_back(store_->toneOverlayEnabled.listen(again));
    subscriptions_.push_back(store_->toneOverlayMode.listen(again));
    subscriptions_.push_back(store_->prosodyRibbonEnabled.listen(again));
    subscriptions_.push_back(store_->sentenceProsodyArrowsEnabled.listen(again));
    subscriptions_.push_back(store_->waveformPitchEnabled.listen(again));
    rebuild();
}

void IntonationDisplayPreferenceControl::scheduleRebuild() {
    // The store tells its listeners inside the tap that changed the value: the tapped control
    // must outlive its own handler, so the group is rebuilt on the next turn of the loop.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildPending_ = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void IntonationDisplayPreferenceControl::rebuild() {
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    SettingsStore* s = store_;
    const auto t = reviewTextsOf(this);
    auto* v = reviewColumn(body_);
    auto toggle = [&](const char* key, const QString& title, const QString& subtitle, bool value,
                      QFuture<void> (SettingsStore::*setter)(bool)) {
        v->addWidget(new PreferenceToggleRow({QString::fromLatin1(key), title, subtitle, value,
                                              [s, setter](bool on) { (s->*setter)(on); }, compact_}));
    };
    const bool mandarin = isMandarinTargetLanguage(s->l2Language.value());
    if (mandarin) {
        toggle("review-view-tone-overlay-toggle", t->toneObserveTitle(), t->toneObserveIntro(),
               s->toneOverlayEnabled.value(), &SettingsStore::setToneOverlayEnabled);
        v->addSpacing(8);
        v->addWidget(makeToneModeControl(
            s->toneOverlayMode.value(), [s](ToneOverlayMode mode) { s->setToneOverlayMode(mode); }, body_));
    } else {
        v->addWidget(new IntonationDisplayCards(
            s->intonationDisplayMode.value(),
            [s](IntonationDisplayMode mode) { s->setIntonationDisplayMode(mode); }, true, body_));
        v->addSpacing(12);
        toggle("review-view-prosody-ribbon-toggle", t->sentenceProsodyTitle(), t->sentenceProsodyIntro(),
               s->prosodyRibbonEnabled.value(), &SettingsStore::setProsodyRibbonEnabled);
        v->addSpacing(8);
        toggle("review-view-sentence-prosody-arrows-toggle", t->sentenceProsodyArrowsTitle(),
               t->sentenceProsodyArrowsIntro(), s->sentenceProsodyArrowsEnabled.value(),
               &SettingsStore::setSentenceProsodyArrowsEnabled);
    }
    v->addSpacing(12);
    toggle("review-view-waveform-pitch-toggle", t->intonationModeContour(), t->intonationModeContourHint(),
           s->waveformPitchEnabled.value(), &SettingsStore::setWaveformPitchEnabled);
    body_->show();
    updateGeometry();
}

QSize IntonationDisplayPreferenceControl::sizeHint() const {
    if (!store_) return QSize(0, 0);
    const int w = compact_ ? 360 : 620;
    return QSize(w, layout()->totalHeightForWidth(w));
}

QSize IntonationDisplayPreferenceControl::minimumSizeHint() const {
    return store_ ? QWidget::minimumSizeHint() : QSize(0, 0);
}

}  // namespace tarvello::app
