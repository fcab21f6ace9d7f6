#include "widgets/states/states.hpp"

#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

using tokens::color;

namespace {

class IconView final : public QWidget {
  public:
    IconView(TvIcon icon, int size, QWidget* parent) : QWidget(parent), icon_(icon) {
        setFixedSize(size, size);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintIcon(p, icon_, QRectF(rect()), color(tokens::schemeOf(this).onSurfaceVariant));
    }

  private:
    TvIcon icon_;
};

QScrollArea* transparentScroll(QWidget* parent, Qt::Orientation orientation = Qt::Vertical) {
    auto* s = new QScrollArea(parent);
    s->setFrameShape(QFrame::NoFrame);
    s->setWidgetResizable(true);
    s->viewport()->setAutoFillBackground(false);
    s->setAutoFillBackground(false);
    if (orientation == Qt::Vertical) s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return s;
}

}  // namespace

EmptyState::EmptyState(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(config.key);
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Aligning the column itself would size it at its own width hint and give its texts the
    // lines they need at that width, not at the card's: a text that needs one more line in a
    // narrow card would lose it. Only the icon keeps to the left; a stretch keeps the rest on top.
    if (config.icon) {
        col->addWidget(new IconView(*config.icon, 28, column), 0, Qt::AlignLeft);
        col->addSpacing(12);
    }
    const auto& text = tokens::tvTheme().text;
    auto* title = new TvText(
        {.text = config.title, .style = text.headlineMedium, .color = onSurface(), .wrap = true}, column);
    title->setObjectName(QStringLiteral("empty-state-title"));
    col->addWidget(title);
    col->addSpacing(8);
    auto* message = new TvText(
        {.text = config.message, .style = text.bodyMedium, .color = onSurfaceVariant(), .wrap = true},
        column);
    message->setObjectName(QStringLiteral("empty-state-message"));
    col->addWidget(message);
    col->addStretch(1);

    card_ = new TvCard({.padding = {32, 32, 32, 32},
                        .color = [](const tokens::TvTheme& t) { return t.scheme.surfaceContainer; },
                        .borderRadius = 16.0,
                        .plain = true},
                       column);
    scroll_ = transparentScroll(this);
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(card_);
    scroll_->setWidget(holder);
    holder->setAutoFillBackground(false);  // setWidget turns it on
}

void EmptyState::resizeEvent(QResizeEvent*) {
    // At most 460 wide, centred in the space given; scrolls when too tall.
    const int w = std::min(width(), kMaxWidth);
    const int fit =
        card_->heightForWidth(w) > 0 ? card_->heightForWidth(w) : card_->layout()->totalHeightForWidth(w);
    const int h = std::min(height(), fit);
    // A card that fits shows no bar: one shown for a moment while the state is laid out narrows
    // the card, which then needs the bar and keeps it.
    scroll_->setVerticalScrollBarPolicy(h >= fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scroll_->setGeometry((width() - w) / 2, std::max(0, (height() - h) / 2), w, std::max(h, 0));
}

LoadingState::LoadingState(Config config, QWidget* parent) : QWidget(parent) {
    setObjectName(config.key);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = transparentScroll(this);
    auto* body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(new IconView(TvIcon::more, 28, body), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto* message = new TvText({.text = config.message,
                                .style = tokens::tvTheme().text.bodySmall,
                                .color = onSurfaceVariant(),
                                .wrap = true,
                                .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                               body);
    message->setObjectName(QStringLiteral("loading-state-message"));
    col->addWidget(message);
    col->addStretch(1);
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

// ---- StickyActionScaffold

StickyActionScaffold::StickyActionScaffold(Config config, QWidget* body, QWidget* action, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), action_(action) {
    bodyBox_ = new QWidget;
    bodyBox_->setAttribute(Qt::WA_TranslucentBackground);
    auto* bl = new QVBoxLayout(bodyBox_);
    bl->setContentsMargins(config_.padding);
    bl->addWidget(body);
    if (config_.unboundedHeight) {
        bodyBox_->setParent(this);
    } else {
        scroll_ = transparentScroll(this);
        scroll_->setObjectName(config_.scrollKey);
        scroll_->setWidget(bodyBox_);
        bodyBox_->setAutoFillBackground(false);
    }
    action_->setParent(this);
    action_->setObjectName(config_.actionKey);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int StickyActionScaffold::bodyHeight(int width) const {
    QLayout* l = bodyBox_->layout();
    return l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
}

QSize StickyActionScaffold::sizeHint() const {
    const int w = std::max(bodyBox_->sizeHint().width(), action_->sizeHint().width());
    return {w, bodyHeight(w) + config_.gap + action_->sizeHint().height()};
}

QSize StickyActionScaffold::minimumSizeHint() const {
    if (config_.unboundedHeight) return sizeHint();
    return {0, config_.gap + action_->sizeHint().height()};
}

void StickyActionScaffold::resizeEvent(QResizeEvent*) {
    const int actionH =
        action_->hasHeightForWidth() ? action_->heightForWidth(width()) : action_->sizeHint().height();
    const int wanted = bodyHeight(width());
    // The body takes at most what is left above the action bar, and shrinks to its
    // content when shorter, so the bar stays visible while the body scrolls.
    const int bodyH =
        config_.unboundedHeight ? wanted : std::clamp(height() - config_.gap - actionH, 0, wanted);
    QWidget* bodyView = scroll_ ? static_cast<QWidget*>(scroll_) : bodyBox_;
    bodyView->setGeometry(0, 0, width(), bodyH);
    action_->setGeometry(0, bodyH + config_.gap, width(), actionH);
}

// ---- ShelfEdgeFade

namespace {

// Lies over the shelf and fades its edges into the background behind it: the same
// picture as masking the shelf's alpha with transparent-opaque-opaque-transparent.
class FadeOverlay final : public QWidget {
  public:
    explicit FadeOverlay(ShelfEdgeFade* shelf) : QWidget(shelf), shelf_(shelf) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("shelf-edge-fade-overlay"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!shelf_->fadeStart() && !shelf_->fadeEnd()) return;
        const auto [s1, s2] = shelf_->maskStops();
        QColor bg = tokens::color(tokens::tvThemeOf(this).scaffoldBackground);
        QColor clear = bg;
        clear.setAlpha(0);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, s1 > 0 ? bg : clear);
        g.setColorAt(std::max(s1, 0.0), clear);
        g.setColorAt(std::min(s2, 1.0), clear);
        g.setColorAt(1, s2 < 1 ? bg : clear);
        QPainter p(this);
        p.fillRect(rect(), g);
    }

  private:
    ShelfEdgeFade* shelf_;
};

}  // namespace

ShelfEdgeFade::ShelfEdgeFade(Config config, QScrollArea* list, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), list_(list) {
    setObjectName(config_.key);
    list_->setParent(this);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->horizontalScrollBar()->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    if (list_->widget()) list_->widget()->installEventFilter(this);
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { sync(); });
    connect(list_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { sync(); });
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(list_);
    overlay_ = new FadeOverlay(this);
    overlay_->raise();
}

void ShelfEdgeFade::sync() {
    const QScrollBar* bar = list_->horizontalScrollBar();
    const double offset = bar->value();
    const bool start = std::max(0.0, offset - bar->minimum()) > 1;
    const bool end = std::max(0.0, bar->maximum() - offset) > 1;
    if (start == fadeStart_ && end == fadeEnd_) return;
    fadeStart_ = start;
    fadeEnd_ = end;
    ++rebuilds_;
    overlay_->update();
}

bool ShelfEdgeFade::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) sync();
    return false;
}

void ShelfEdgeFade::resizeEvent(QResizeEvent*) {
    overlay_->setGeometry(rect());
    overlay_->raise();
    sync();
}

std::pair<double, double> ShelfEdgeFade::maskStops() const {
    const double f = width() > 0 ? std::clamp(config_.fadeWidth / width(), 0.0, 0.4) : 0.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool leftFades = rtl ? fadeEnd_ : fadeStart_;
    const bool rightFades = rtl ? fadeStart_ : fadeEnd_;
    return {leftFades ? f : 0.0, rightFades ? 1.0 - f : 1.0};
}

void ShelfEdgeFade::paintEvent(QPaintEvent*) {}

}  // namespace tarvello::app
