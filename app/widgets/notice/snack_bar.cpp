#include "widgets/notice/snack_bar.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include "util/core/typed_children.hpp"

namespace tarvello::app {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kBottomGap = 24;
const char* const kName = "tv-snack-bar";
}  // namespace

TvSnackBar::TvSnackBar(QWidget* window) : QWidget(window) {
    setObjectName(QString::fromLatin1(kName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("tv-snack-bar-text"));
    label_->setWordWrap(true);
    QFont f = label_->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    label_->setFont(f);
    row->addWidget(label_);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { hide(); });
    window->installEventFilter(this);
}

TvSnackBar* TvSnackBar::shownIn(QWidget* anchor) {
    if (!anchor || !anchor->window()) return nullptr;
    auto* bar =
        childOfType<TvSnackBar>(anchor->window(), QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
    return bar && bar->isVisible() ? bar : nullptr;
}

TvSnackBar* TvSnackBar::show(QWidget* anchor, const QString& text, int ms) {
    if (!anchor || !anchor->window()) return nullptr;
    QWidget* window = anchor->window();
    auto* bar = childOfType<TvSnackBar>(window, QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
    if (!bar) bar = new TvSnackBar(window);
    bar->present(text, ms);
    return bar;
}

void TvSnackBar::hideIn(QWidget* anchor) {
    if (TvSnackBar* bar = shownIn(anchor)) bar->hide();
}

QString TvSnackBar::text() const {
    return label_->text();
}

void TvSnackBar::present(const QString& text, int ms) {
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(tokens::schemeOf(this).onInverseSurface));
    label_->setPalette(pal);
    label_->setText(text);
    setAccessibleName(text);
    place();
    QWidget::show();
    raise();
    timer_->start(std::max(1, ms));
}

void TvSnackBar::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    const int width = std::min(kMaxWidth, window->width() - 32);
    label_->setFixedWidth(std::max(0, width - 40));
    const int height =
        layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - kBottomGap, width, height);
}

bool TvSnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

void TvSnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The inverse surface of the theme, as every bar of this kind.
    QColor fill = QColor::fromRgba(tokens::schemeOf(this).inverseSurface);
    fill.setAlphaF(0.96);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace tarvello::app
