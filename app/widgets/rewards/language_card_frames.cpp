#include "widgets/rewards/language_card_frames.hpp"

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/rewards/reward_colors.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <array>

namespace tarvello::app {

namespace {

QColor withAlpha(QRgb rgb, double alpha) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

struct FrameStyleEntry {
    const char* id;
    LanguageCardFrameStyle style;
};

const std::array<FrameStyleEntry, 3>& frameStyleTable() {
    static const std::array<FrameStyleEntry, 3> table{{
        {"frame_aurora",
         {QColor::fromRgb(0x16D488), withAlpha(0x087B8C, 0.45), withAlpha(0xD8FBE8, 0.34), 2}},
        {"frame_ember", {QColor::fromRgb(0x8A5D00), withAlpha(0xA06400, 0.45), withAlpha(0xFFF4D6, 0.34), 2}},
        {"frame_obsidian",
         {QColor::fromRgb(0x0C1410), withAlpha(0xA06400, 0.4), withAlpha(0xEBE8DF, 0.5), 2}},
    }};
    return table;
}

// A small painted icon child, so a test can find it and read its colour.
class FramePreviewMark final : public QWidget {
  public:
    FramePreviewMark(std::optional<QColor> color, QWidget* parent) : QWidget(parent), color_(color) {
        setObjectName(QStringLiteral("frame-preview-equipped"));
        setFixedSize(15, 15);
    }
    QColor color() const {
        return color_.value_or(QColor::fromRgba(tokens::tvThemeOf(this).scheme.onSurfaceVariant));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintIcon(p, TvIcon::checkCircle, rect(), color());
    }

  private:
    std::optional<QColor> color_;
};
}  // namespace

std::optional<LanguageCardFrameStyle> languageCardFrameStyle(const std::optional<std::string>& frameId) {
    if (!frameId) return std::nullopt;
    for (const FrameStyleEntry& entry : frameStyleTable())
        if (*frameId == entry.id) return entry.style;
    return std::nullopt;
}

LanguageCardDecoration languageCardDecoration(bool selected, const tokens::TvColorScheme& scheme,
                                              const QColor& base, const std::optional<std::string>& frameId) {
    LanguageCardDecoration d;
    d.fill = base;
    if (const auto style = languageCardFrameStyle(frameId)) {
        d.gradientStart = style->tint;
        d.border = style->border;
        d.borderWidth = style->borderWidth;
        d.shadow = style->glow;
        return d;
    }
    d.border = selected ? QColor::fromRgba(kRewardMint) : QColor::fromRgba(scheme.outlineVariant);
    d.borderWidth = 1;
    return d;
}

void paintLanguageCardDecoration(QPainter& p, const QRectF& box, const LanguageCardDecoration& d) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = d.borderWidth / 2;
    const QRectF r = box.adjusted(inset, inset, -inset, -inset);
    if (d.shadow) {
        // A soft glow: rings fading outwards over the blur radius.
        QColor glow = *d.shadow;
        const double alpha = glow.alphaF();
        for (int i = 6; i >= 1; --i) {
            glow.setAlphaF(float(alpha * (1.0 - i / 7.0) / 3.0));
            QPainterPath ring;
            const double grow = 0.25 + i * 0.5;
            ring.addRoundedRect(r.adjusted(-grow, -grow, grow, grow), d.radius + grow, d.radius + grow);
            p.fillPath(ring, glow);
        }
    }
    QPainterPath path;
    path.addRoundedRect(r, d.radius, d.radius);
    p.fillPath(path, d.fill);
    if (d.gradientStart) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, *d.gradientStart);
        QColor end = d.fill;
        end.setAlpha(0);
        g.setColorAt(1, end);
        p.fillPath(path, g);
    }
    p.setPen(QPen(d.border, d.borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

LanguageCardFramePreview::LanguageCardFramePreview(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("frame-preview-") + QString::fromStdString(config_.frameId));
    setFixedHeight(112);
    setMaximumWidth(220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QWidget* scope = parent ? parent : this;
    const AppLocalizations& texts = AppLocalizations::of(scope);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    if (config_.equipped) {
        const auto style = languageCardFrameStyle(config_.frameId);
        mark_ = new FramePreviewMark(style ? std::optional<QColor>(style->border) : std::nullopt, nullptr);
    }
    column->addWidget(new LanguageCardNameHeader({.code = config_.languageCode,
                                                  .codeLabel = config_.shortLabel,
                                                  .name = config_.displayName,
                                                  .tileHeight = 28,
                                                  .tileRadius = 6},
                                                 mark_));
    column->addStretch(1);
    tokens::TvTextStyle caption;
    caption.family = tokens::kFamilyMono;
    caption.size = 10;
    column->addWidget(
        new TvText({.text = texts.homePathXp(), .style = caption, .color = onSurfaceVariant()}));
}

LanguageCardDecoration LanguageCardFramePreview::decoration() const {
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    LanguageCardDecoration d = languageCardDecoration(
        config_.equipped, scheme, QColor::fromRgba(scheme.surfaceContainerLow), config_.frameId);
    d.radius = 12;
    return d;
}

void LanguageCardFramePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintLanguageCardDecoration(p, QRectF(rect()).adjusted(3, 3, -3, -3), decoration());
}

}  // namespace tarvello::app
