/*
 * Sizes a prompt to its window and rebuilds the view that shows it, and draws a toggle bound to a
 * stored setting. For the prompt, the window gives a height budget and a largest font size, a
 * trial layout steps down from that size until the text fits, and refit replaces the view when the
 * size changed or the config was set. The toggle keeps no value of its own: a click writes to the
 * store, and the store's change notice updates the button.
 */
#include "widgets/practice/spoken_prompt.hpp"

#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/tv_icons.hpp"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tarvello::app {

namespace {

// The height of `text` laid out centred at `width` in `font`.
double laidOutHeight(const QString& text, const QFont& font, double width) {
    // Owned here, so it is released on every return, also when laying out throws.
    auto layout = std::make_unique<QTextLayout>(text, font);
    // Matches how the default label shows the text, centred and wrapped; a word wider than the
    // line is broken inside instead of running past the width.
    QTextOption option(Qt::AlignHCenter);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double height = 0;
    // The width must be set before the next line is created, because it decides how much text this
    // line takes. An invalid line means the text is used up.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout->endLayout();
    return height;
}

}  // namespace

// From 64 the sizes tried are 64, 62, and so on down to 24; 22 is returned without measuring, so
// at that size the text may still be taller than the box. The result is unscaled: with a scale of
// 1.5, size 40 is measured at 60 pixels but returned as 40.
double fittedFontSize(const PromptStyleFor& styleFor, const QString& text, double textScale, double largest,
                      double largestTextHeight, double availableWidth) {
    if (!std::isfinite(availableWidth) || availableWidth <= 0 || text.trimmed().isEmpty()) return largest;
    const double scale = std::isfinite(textScale) && textScale > 0 ? textScale : 1.0;
    for (double size = largest;; size -= 2) {
        // Tested before measuring, so the loop ends even for a text that fits at no size.
        if (size <= SpokenPrompt::kMinFontSize) return SpokenPrompt::kMinFontSize;
        QFont font = styleFor ? styleFor(size) : QFont();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * scale))));
        if (laidOutHeight(text, font, availableWidth) <= largestTextHeight) return size;
    }
}

// A window of 1000 by 800 gives a minimum height of 256, a largest font of 64 and 200 for the
// text. At 400 high, 128 is raised to 160, leaving 104; at 1200 high, 384 is cut to 340, leaving
// 284.
SpokenPrompt::Metrics SpokenPrompt::metricsFor(QSizeF window) {
    const double width = window.width();
    const bool expanded = !std::isfinite(width) || width >= 840;
    Metrics m;
    m.minHeight = std::clamp(0.32 * window.height(), 160.0, 340.0);
    // A NaN height passes through the clamp unchanged and is caught here; an infinite one has
    // already become 340.
    if (!std::isfinite(m.minHeight)) m.minHeight = 160;
    m.largestFontSize = expanded ? 64 : 52;
    m.largestTextHeight = std::clamp(m.minHeight - 56, 48.0, m.minHeight);
    return m;
}

SpokenPrompt::Metrics SpokenPrompt::metricsFor(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    return metricsFor(window ? QSizeF(window->size()) : QSizeF(1024, 768));
}

SpokenPrompt::SpokenPrompt(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    refit(true);
}

void SpokenPrompt::setConfig(Config config) {
    config_ = std::move(config);
    refit(true);
}

void SpokenPrompt::resizeEvent(QResizeEvent*) {
    refit(false);
}

bool SpokenPrompt::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // The window may be a different one after either event, and its size sets the limits, so the
    // fit is worked out again even if the prompt's own width stayed the same.
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) refit(false);
    return handled;
}

void SpokenPrompt::refit(bool force) {
    // Whatever view shows it, the prompt is announced as the text to say.
    setAccessibleName(config_.text);
    const Metrics m = metricsFor(this);
    setMinimumHeight(static_cast<int>(std::ceil(m.minHeight)));
    // Before the first layout the width can be 0; infinity then makes the fit return the largest
    // size, and a later resize corrects it.
    const double available = width() > 0 ? width() : std::numeric_limits<double>::infinity();
    const double size = fittedFontSize(config_.styleFor, config_.text, config_.textScale, m.largestFontSize,
                                       m.largestTextHeight, available);
    // Most resizes end here with the view kept. The exact comparison works because equal fits come
    // from the same steps of 2.
    if (!force && size == fontSize_ && content_) return;
    fontSize_ = size;
    // Deletion waits for the event loop, so a view whose own handler led here is not destroyed
    // while it runs.
    if (content_) content_->deleteLater();
    QWidget* view = nullptr;
    if (config_.builder) {
        view = config_.builder(this, size);
    } else {
        auto* label = new QLabel(config_.text, this);
        QFont font = config_.styleFor ? config_.styleFor(size) : QFont();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * config_.textScale))));
        label->setFont(font);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        view = label;
    }
    // If the builder returns null, nothing is added and the next refit calls it again.
    content_ = view;
    if (view) layout_->addWidget(view, 0, Qt::AlignCenter);
}

// --- autoplay toggle ---------------------------------------------------------------------------

AutoplayMineToggle::AutoplayMineToggle(SettingsStore* settings, QWidget* parent)
    : QAbstractButton(parent), settings_(settings) {
    setObjectName(QStringLiteral("practice-autoplay-mine-inline"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    if (!settings_) {
        // Outside a settings scope the toggle takes no space.
        setFixedSize(0, 0);
        hide();
        return;
    }
    setFixedSize(32, 32);
    // Changes made elsewhere reach the button through this too, not just its own clicks.
    valueSub_ = settings_->practiceAutoplayMine.listen([this](const bool&) { refresh(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (settings_) (void)settings_->setPracticeAutoplayMine(!settings_->practiceAutoplayMine.value());
    });
    refresh();
}

bool AutoplayMineToggle::value() const {
    return settings_ && settings_->practiceAutoplayMine.value();
}

QSize AutoplayMineToggle::sizeHint() const {
    return settings_ ? QSize(32, 32) : QSize(0, 0);
}

void AutoplayMineToggle::refresh() {
    // Setting the checked state does not emit clicked, so following the store cannot write back to
    // it.
    setChecked(value());
    // Without a localization scope above the button the texts are left alone; being shown or given
    // a new parent runs this again.
    if (LocalizationScope::nearest(this)) {
        const AppLocalizations& t = AppLocalizations::of(this);
        setToolTip(t.practiceAutoplayMineLabel() + QStringLiteral(" — ") + t.reviewAutoplayMineHint());
        setAccessibleName(t.practiceAutoplayMineLabel());
    }
    update();
}

void AutoplayMineToggle::paintEvent(QPaintEvent*) {
    if (!settings_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = value();
    const QColor color =
        QColor::fromRgba(on ? tokens::TvBrand::of(this).accent : tokens::schemeOf(this).onSurfaceVariant);
    paintIcon(p, on ? TvIcon::toggleOn : TvIcon::toggleOff,
              QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22), color);
}

void AutoplayMineToggle::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) refresh();
}

bool AutoplayMineToggle::event(QEvent* e) {
    if (settings_ && (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)) refresh();
    return QAbstractButton::event(e);
}

}  // namespace tarvello::app
