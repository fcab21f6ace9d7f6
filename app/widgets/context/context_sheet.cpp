#include "widgets/context/context_sheet.hpp"
#include "widgets/context/context_accent.hpp"

#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/overlay_tether.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>

namespace tarvello::app {

namespace {

QRgb blend(QRgb over, double alpha, QRgb under) {
    auto mix = [&](int a, int b) { return int(a * alpha + b * (1 - alpha) + 0.5); };
    return qRgba(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                 mix(qBlue(over), qBlue(under)), 255);
}
}  // namespace

QRgb selectedLanguageSurface(const tokens::TvColorScheme& scheme) {
    return blend(kContextAccent, scheme.isDark() ? 0.16 : 0.12, scheme.surfaceContainerHigh);
}

QRect contextSheetGeometry(QSize window, int contentHeight, const ContextSheetPlacement& placement) {
    const int width = std::min(window.width(), placement.maxWidth);
    const int height = std::min({int(window.height() * placement.heightShare), placement.maxHeight,
                                 std::max(200, contentHeight + 2 * placement.verticalPadding + 4)});
    const bool centred = placement.centredFrom >= 0 && window.width() >= placement.centredFrom;
    const int top = centred ? (window.height() - height) / 2 : window.height() - height;
    return {(window.width() - width) / 2, top, width, height};
}

ContextSheet::ContextSheet(QWidget* opener, const QString& key, ContextSheetPlacement placement)
    : QWidget(opener->window()), placement_(placement) {
    QWidget* window = parentWidget();
    setObjectName(key);
    setAttribute(Qt::WA_DeleteOnClose);
    panel_ = new QWidget(this);
    panel_->setObjectName(key + QStringLiteral("-panel"));
    auto* outer = new QVBoxLayout(panel_);
    outer->setContentsMargins(0, placement_.verticalPadding, 0, placement_.verticalPadding);
    auto* scroll = new QScrollArea(panel_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(2);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    content_ = content;
    content->installEventFilter(this);
    window->installEventFilter(this);
    place();
    show();
    raise();
    new OverlayTether(this, opener, [this] { finish(std::nullopt); });
    // The content is added after construction: fit the panel to it once it is there.
    QMetaObject::invokeMethod(
        this, [this] { place(); }, Qt::QueuedConnection);
}

ContextSheet::~ContextSheet() {
    if (!finished_) {
        finished_ = true;
        if (onClosed) onClosed(std::nullopt);
    }
}

void ContextSheet::finish(std::optional<QString> choice) {
    if (finished_) return;
    finished_ = true;
    auto callback = std::move(onClosed);
    hide();
    deleteLater();
    if (callback) callback(choice);
}

void ContextSheet::place() {
    QWidget* w = parentWidget();
    setGeometry(w->rect());
    panel_->setGeometry(contextSheetGeometry(w->size(), content_->sizeHint().height(), placement_));
}

bool ContextSheet::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == parentWidget() && event->type() == QEvent::Resize) ||
        (watched == content_ && event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

void ContextSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 82));
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    const QRectF r = panel_->geometry();
    const bool atBottom = r.bottom() >= height() - 1;
    QPainterPath path;
    path.addRoundedRect(atBottom ? r.adjusted(0, 0, 0, placement_.radius) : r, placement_.radius,
                        placement_.radius);
    p.fillPath(path, QColor::fromRgba(placement_.surfaceFill ? scheme.surface : scheme.surfaceContainerLow));
    if (placement_.handle)
        p.fillRect(QRectF(r.center().x() - 16, r.top() + 6, 32, 4), QColor::fromRgba(scheme.outlineVariant));
}

void ContextSheet::mousePressEvent(QMouseEvent* event) {
    if (!panel_->geometry().contains(event->position().toPoint())) finish(std::nullopt);
}

ContextSheetRow::ContextSheetRow(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(config_.key);
    setAccessibleName(config_.title);
    setMinimumHeight(48);
    if (!config_.muted) setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(52, 8, 16, 8);
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new TvText({.text = config_.title,
                                  .style = tokens::TvTextStyle{}.withSize(15),
                                  .color = config_.muted ? onSurfaceVariant() : onSurface(),
                                  .wrap = config_.titleLines > 1,
                                  .maxLines = config_.titleLines,
                                  .elide = true}));
    if (!config_.subtitle.isEmpty())
        column->addWidget(new TvText({.text = config_.subtitle,
                                      .style = tokens::TvTextStyle{}.withSize(14),
                                      .color = onSurfaceVariant()}));
    row->addWidget(body_, 1);
}

void ContextSheetRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& scheme = tokens::tvThemeOf(this).scheme;
    if (config_.selected) p.fillRect(rect(), QColor::fromRgba(selectedLanguageSurface(scheme)));
    if (config_.muted) return;
    const QRgb c = config_.glyphColor ? config_.glyphColor : scheme.onSurfaceVariant;
    paintContextGlyph(p, config_.glyph, QRectF(18, height() / 2.0 - 10, 20, 20), QColor::fromRgba(c));
}

void ContextSheetRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!config_.muted && rect().contains(event->position().toPoint()) && config_.onTap) config_.onTap();
}

ContextDivider::ContextDivider(int height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
}

void ContextDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() / 2, width(), 1),
               QColor::fromRgba(tokens::tvThemeOf(this).scheme.outlineVariant));
}

QWidget* sheetTitle(const QString& text) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(20, 4, 20, 8);
    l->addWidget(new TvText({.text = text, .style = tokens::TvTextStyle{}.withSize(18).withWeight(700)}));
    return box;
}

}  // namespace tarvello::app
