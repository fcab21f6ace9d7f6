#include "widgets/tv_dialog.hpp"

#include "widgets/blurred_fill.hpp"

#include "l10n/localization.hpp"
#include "util/core/typed_children.hpp"

#include "widgets/tv_text.hpp"
#include "widgets/ui_thread.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tarvello::app {

using tokens::color;

DialogLimits dialogLimits(QSize screen, int width, std::optional<int> maxHeight, int verticalInsets) {
    DialogLimits limits;
    limits.sideMargin = screen.width() >= 600 ? 32 : 16;
    limits.verticalMargin = 32;
    limits.maxWidth = std::max(0, std::min(width, screen.width() - 2 * limits.sideMargin));
    const int available = screen.height() - 64 - verticalInsets;
    if (available > 0) {
        limits.maxHeight = maxHeight ? std::min(*maxHeight, available) : available;
    } else {
        limits.maxHeight = maxHeight;
    }
    return limits;
}

// ---- TvDialog

TvDialog::TvDialog(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    requireUiThread(this, "constructed", "TvDialog");
    setObjectName(QStringLiteral("bv-dialog-card"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    if (config_.scrollable) {
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
        layout_->addWidget(scroll_);
    }
    syncFieldFill();
}

void TvDialog::setChild(QWidget* child) {
    delete child_;
    child_ = child;
    if (!child_) return;
    auto* padded = child_;
    if (!config_.padding.isNull()) {
        padded = new QWidget;
        padded->setAttribute(Qt::WA_TranslucentBackground);
        auto* l = new QVBoxLayout(padded);
        l->setContentsMargins(config_.padding);
        // The wrapper goes with the child.
        l->addWidget(child_);
        connect(child_, &QObject::destroyed, padded, [padded] { padded->deleteLater(); });
    }
    if (scroll_) {
        scroll_->setWidget(padded);
        padded->setAutoFillBackground(false);  // setWidget turns it on
    } else {
        layout_->addWidget(padded);
    }
    syncFieldFill();
}

QRgb TvDialog::cardColor() const {
    const auto& scheme = tokens::schemeOf(this);
    return scheme.isDark() ? scheme.surfaceContainerHigh : kLightCard;
}

int TvDialog::preferredHeight(int width) const {
    QLayout* l = layout();
    if (l->hasHeightForWidth()) return l->totalHeightForWidth(width);
    if (scroll_ && scroll_->widget()) {
        QWidget* w = scroll_->widget();
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    }
    return l->totalSizeHint().height();
}

void TvDialog::syncFieldFill() {
    // Fields inside the dialog are filled with the card colour so they blend in.
    const QColor fill = color(cardColor());
    if (palette().color(QPalette::Base) == fill) return;
    QPalette p = palette();
    p.setColor(QPalette::Base, fill);
    setPalette(p);
}

void TvDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) syncFieldFill();
    if (event->type() == QEvent::LanguageChange && isVisible()) nameForReaders();
    QWidget::changeEvent(event);
}

void TvDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    nameForReaders();
}

void TvDialog::nameForReaders() {
    // A screen reader announces the card by its header's title; a card without one says what it
    // is, in the interface language. The window around it is announced alike.
    const TvDialogHeader* header = childOfType<TvDialogHeader>(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString name = header && !header->config().title.trimmed().isEmpty() ? header->config().title
                         : config_.readerName                                  ? config_.readerName(texts)
                                                                               : texts.dialogA11yName();
    setAccessibleName(name);
    if (auto* host = dynamic_cast<TvDialogHost*>(parentWidget())) host->setAccessibleName(name);
}

void TvDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 128), 1));
    p.setBrush(color(cardColor()));
    const double r = std::min(config_.radius, std::min(width(), height()) / 2.0);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// ---- TvDialogHost

namespace {

// Escape closes a toolkit dialog; a dialog that a tap outside may not close keeps it too.
class EscapeKeeper final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        event->accept();
        return event->type() == QEvent::KeyPress;
    }
};

// The barrier covers the window it opens over, also when that window is resized or moved
// while the dialog is open: the card then takes the limits of the new size.
class ParentFollower final : public QObject {
  public:
    explicit ParentFollower(TvDialogHost* host) : QObject(host), host_(host) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
            watched == host_->parentWidget()) {
            host_->setGeometry(host_->parentWidget()->geometry());
            host_->layoutCard();
        }
        return false;
    }

  private:
    TvDialogHost* host_;
};

}  // namespace

TvDialogHost::TvDialogHost(QWidget* parentWindow, TvDialog* card, bool barrierDismissible)
    : QDialog(parentWindow ? parentWindow->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog),
      card_(card),
      dismissible_(barrierDismissible) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A window does not take its parent's palette and font by itself: the theme's palette
    // lives on the window the dialog opens over.
    setAttribute(Qt::WA_WindowPropagation);
    setModal(true);
    if (!dismissible_) installEventFilter(new EscapeKeeper(this));
    card_->setParent(this);
    if (parentWidget()) {
        setGeometry(parentWidget()->geometry());
        parentWidget()->installEventFilter(new ParentFollower(this));
    }
    layoutCard();
}

void TvDialogHost::layoutCard() {
    const DialogLimits limits = dialogLimits(size(), card_->config().width, card_->config().maxHeight);
    const int w = limits.maxWidth;
    int h = card_->preferredHeight(w);
    if (limits.maxHeight) h = std::min(h, *limits.maxHeight);
    h = std::max(h, 0);
    card_->setGeometry((width() - w) / 2, std::max(limits.verticalMargin, (height() - h) / 2), w, h);
}

void TvDialogHost::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutCard();
}

void TvDialogHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(tokens::tvThemeOf(card_).dialog.barrier));
    // Two soft shadows of 0xFF141310 under the card: alpha 102 at (0, 32) blur 80, and
    // alpha 56 at (0, 8) blur 24.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = card_->geometry();
    const double radius = card_->config().radius;
    const struct {
        QRgb color;
        QPointF offset;
        double blur;
    } shadows[] = {{0x66141310, {0, 32}, 80}, {0x38141310, {0, 8}, 24}};
    for (const auto& s : shadows) {
        QPainterPath shape;
        shape.addRoundedRect(card.translated(s.offset), radius, radius);
        fillBlurred(p, shape, QColor::fromRgba(s.color), blurSigmaOf(s.blur));
    }
}

void TvDialogHost::mousePressEvent(QMouseEvent* event) {
    if (dismissible_ && !card_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

// ---- TvDialogHeader

const TvDialogTone TvDialogTone::accent{0xFFD8FBE8, 0xFF0E8A5A};
const TvDialogTone TvDialogTone::warning{0xFFFFF1C9, 0xFF8A5D00};
const TvDialogTone TvDialogTone::danger{0xFFFFE0DC, 0xFFA8221E};

namespace {

class IconBadge final : public QWidget {
  public:
    IconBadge(TvIcon icon, TvDialogTone tone, QWidget* parent) : QWidget(parent), icon_(icon), tone_(tone) {
        setFixedSize(40, 40);
        setObjectName(QStringLiteral("tv-dialog-badge"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color(tone_.background));
        p.drawRoundedRect(QRectF(rect()), 11, 11);
        paintIcon(p, icon_, QRectF(9, 9, 22, 22), color(tone_.foreground));
    }

  private:
    TvIcon icon_;
    TvDialogTone tone_;
};

// A compact icon button (close, clear) in a colour role of the theme.
class IconButton final : public QAbstractButton {
  public:
    IconButton(TvIcon icon, int iconSize, ColorRole role, QWidget* parent)
        : QAbstractButton(parent), icon_(icon), iconSize_(iconSize), role_(std::move(role)) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(iconSize + 8, iconSize + 8);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor c = color(role_(tokens::tvThemeOf(this)));
        if (underMouse()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            QColor hover = c;
            hover.setAlphaF(0.08f);
            p.setBrush(hover);
            p.drawEllipse(QRectF(rect()));
        }
        paintIcon(p, icon_,
                  QRectF((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_), c);
    }

  private:
    TvIcon icon_;
    int iconSize_;
    ColorRole role_;
};

}  // namespace

QAbstractButton* makeIconButton(TvIcon icon, int iconSize, ColorRole role, QWidget* parent) {
    return new IconButton(icon, iconSize, std::move(role), parent);
}

QString toolkitCloseText() {
    return QCoreApplication::translate("QPlatformTheme", "Close");
}

TvDialogHeader::TvDialogHeader(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, bottomGap());
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    if (config_.icon) {
        badge_ = new IconBadge(*config_.icon, config_.tone, this);
        row->addWidget(badge_, 0, Qt::AlignTop);
        row->addSpacing(13);
    }
    const double ts = config_.titleSize;
    title_ = new TvText({.text = config_.title,
                         .style = tokens::TvTextStyle{tokens::kFamilyGeist, ts, 800, -0.035 * ts, 1.04, {}},
                         .color = onSurface(),
                         .wrap = true},
                        this);
    title_->setObjectName(QStringLiteral("tv-dialog-title"));
    auto* titleBox = new QVBoxLayout;
    titleBox->setContentsMargins(0, badge_ ? 6 : 0, 0, 0);
    titleBox->addWidget(title_);
    row->addLayout(titleBox, 1);
    if (config_.onClose) {
        close_ = new IconButton(TvIcon::close, 22, onSurfaceVariant(), this);
        close_->setObjectName(QStringLiteral("tv-dialog-close"));
        close_->setToolTip(toolkitCloseText());
        close_->setAccessibleName(toolkitCloseText());
        connect(close_, &QAbstractButton::clicked, this, [this] { config_.onClose(); });
        row->addWidget(close_, 0, Qt::AlignTop);
    }
    column->addLayout(row);
    if (config_.subtitle) {
        column->addSpacing(10);
        auto* sub = new TvText({.text = *config_.subtitle,
                                .style = tokens::TvTextStyle{tokens::kFamilyInter, 15, 400, 0, 1.5, {}},
                                .color = onSurfaceVariant(),
                                .wrap = true},
                               this);
        sub->setObjectName(QStringLiteral("tv-dialog-subtitle"));
        column->addWidget(sub);
    }
}

int TvDialogHeader::bottomGap() const {
    return config_.subtitle ? 22 : 18;
}

// ---- TvDialogActions

namespace {
constexpr int kActionsTop = 26, kActionsGap = 14;
}  // namespace

TvDialogActions::TvDialogActions(const std::vector<QWidget*>& children, QWidget* parent)
    : QWidget(parent),
      body_(new QWidget(this)),
      row_(new QBoxLayout(QBoxLayout::LeftToRight, body_)),
      children_(children) {
    row_->setContentsMargins(0, kActionsTop, 0, 0);
    row_->setSpacing(kActionsGap);
    // The row's width is what its buttons need side by side; the box may be narrower and stack them.
    row_->setSizeConstraint(QLayout::SetNoConstraint);
    bool anyExpands = false;
    for (QWidget* child : children) {
        if (auto* b = dynamic_cast<TvDialogButton*>(child); b && b->config().expand) anyExpands = true;
    }
    if (!anyExpands) row_->addStretch(1);
    for (QWidget* child : children) {
        const auto* b = dynamic_cast<TvDialogButton*>(child);
        row_->addWidget(child, b && b->config().expand ? 1 : 0);
        rowPolicies_.push_back(child->sizePolicy().horizontalPolicy());
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int TvDialogActions::rowWidth() const {
    int needed = 0, shown = 0;
    for (const QWidget* child : children_) {
        if (!child->isVisibleTo(this)) continue;
        needed += child->sizeHint().width();
        ++shown;
    }
    return needed + kActionsGap * std::max(0, shown - 1);
}

bool TvDialogActions::fitsInRow(int width) const {
    return rowWidth() <= width;
}

QSize TvDialogActions::sizeHint() const {
    return {rowWidth(), heightForWidth(rowWidth())};
}

bool TvDialogActions::stacked() const {
    return row_->direction() == QBoxLayout::TopToBottom;
}

int TvDialogActions::heightForWidth(int width) const {
    const bool row = fitsInRow(width);
    int height = 0, shown = 0;
    for (const QWidget* child : children_) {
        if (!child->isVisibleTo(this)) continue;
        const int h = child->sizeHint().height();
        height = row ? std::max(height, h) : height + h;
        ++shown;
    }
    if (!row) height += kActionsGap * std::max(0, shown - 1);
    return kActionsTop + height;
}

QSize TvDialogActions::minimumSizeHint() const {
    int widest = 0;
    for (const QWidget* child : children_)
        if (child->isVisibleTo(this)) widest = std::max(widest, child->sizeHint().width());
    return {widest, heightForWidth(widest)};
}

void TvDialogActions::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const auto direction = fitsInRow(width()) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (row_->direction() != direction) {
        row_->setDirection(direction);
        // Stacked, each button spans the width; in the row it is as wide as its label again.
        for (std::size_t i = 0; i < children_.size(); ++i) {
            QSizePolicy policy = children_[i]->sizePolicy();
            policy.setHorizontalPolicy(direction == QBoxLayout::TopToBottom ? QSizePolicy::Expanding
                                                                            : rowPolicies_[i]);
            children_[i]->setSizePolicy(policy);
        }
    }
    body_->setGeometry(rect());
}

// ---- TvDialogButton

const char* toString(TvDialogButtonKind kind) {
    switch (kind) {
        case TvDialogButtonKind::text:
            return "TvDialogButtonKind.text";
        case TvDialogButtonKind::primary:
            return "TvDialogButtonKind.primary";
        case TvDialogButtonKind::accent:
            return "TvDialogButtonKind.accent";
        case TvDialogButtonKind::danger:
            return "TvDialogButtonKind.danger";
        case TvDialogButtonKind::soft:
            return "TvDialogButtonKind.soft";
    }
    return "TvDialogButtonKind.?";
}

namespace {

QFont dialogButtonFont(bool pill) {
    return (pill ? tokens::TvTextStyle{tokens::kFamilyInter, 15.5, 700, -0.1, 1.2, {}}
                 : tokens::TvTextStyle{tokens::kFamilyInter, 15, 600, 0, 1.2, {}})
        .font();
}

}  // namespace

TvDialogButton::TvDialogButton(Config config, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A busy button is disabled, so this only runs for an idle one.
        if (!config_.busy && config_.onPressed) config_.onPressed();
    });
    setConfig(std::move(config));
}

void TvDialogButton::setConfig(Config config) {
    config_ = std::move(config);
    setObjectName(config_.key);
    setText(config_.label);
    setAccessibleName(config_.label);
    setEnabled(config_.onPressed && !config_.busy);
    setFont(dialogButtonFont(pill()));
    setSizePolicy(config_.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    syncSpinner();
    updateGeometry();
    update();
}

QRgb TvDialogButton::fillColor() const {
    switch (config_.kind) {
        case TvDialogButtonKind::text:
            return 0;
        case TvDialogButtonKind::primary:
            return 0xFF0C1410;
        case TvDialogButtonKind::accent:
            return 0xFF16D488;
        case TvDialogButtonKind::danger:
            return 0xFFFF5B5B;
        case TvDialogButtonKind::soft:
            return 0xFFFFFFFF;
    }
    return 0;
}

QRgb TvDialogButton::contentColor() const {
    const auto& scheme = tokens::schemeOf(this);
    switch (config_.kind) {
        case TvDialogButtonKind::text:
            return scheme.onSurfaceVariant;
        case TvDialogButtonKind::primary:
            return 0xFFFBFAF6;
        case TvDialogButtonKind::accent:
            return 0xFF0A3A2A;
        case TvDialogButtonKind::danger:
            return 0xFFFFFFFF;
        case TvDialogButtonKind::soft:
            // The soft pill stays white in both themes; the dark scheme's on-surface is
            // near-white and would vanish on it, so dark mode keeps the light ink.
            return scheme.isDark() ? tokens::tvColorSchemeLight().onSurface : scheme.onSurface;
    }
    return scheme.onSurface;
}

QSize TvDialogButton::sizeHint() const {
    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(config_.label);
    if (!pill()) return {textW + 24, fm.height() + 24};
    int w = textW + 44;
    if (config_.icon || config_.busy) w += (config_.busy ? 17 : 19) + 8;
    return {w, std::max(fm.height(), 19) + 26};
}

void TvDialogButton::syncSpinner() {
    if (config_.busy && pill() && isVisible()) {
        if (!spin_.active()) {
            Clock& clock = config_.clock ? *config_.clock : Clock::system();
            spin_ = clock.startTimer(
                16, [this] { update(); }, true);
        }
    } else {
        spin_.reset();
    }
}

void TvDialogButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    syncSpinner();
}

void TvDialogButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    spin_.reset();
}

void TvDialogButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool disabled = !isEnabled();
    QColor content = color(contentColor());
    if (!pill()) {
        if (disabled) content.setAlphaF(0.38f);
        p.setPen(content);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, config_.label);
        return;
    }
    QColor fill = color(fillColor());
    if (disabled) {
        // A disabled pill keeps its colours, faded: fill at 40 %, content at 70 %.
        fill.setAlphaF(0.4f);
        content.setAlphaF(0.7f);
    } else if (underMouse()) {
        fill = fill.darker(isDown() ? 112 : 106);
    }
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const double r = box.height() / 2;
    if (config_.kind == TvDialogButtonKind::soft) {
        QColor border = color(0xFFD9D5C9);
        if (disabled) border.setAlphaF(0.4f);
        p.setPen(QPen(border, 1.5));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(fill);
    p.drawRoundedRect(box, r, r);

    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(config_.label);
    const bool lead = config_.busy || config_.icon;
    const int leadW = config_.busy ? 17 : 19;
    const int total = textW + (lead ? leadW + 8 : 0);
    double x = (width() - total) / 2.0;
    if (config_.busy) {
        const QRectF ring(x + 1.1, (height() - 17) / 2.0 + 1.1, 17 - 2.2, 17 - 2.2);
        p.setPen(QPen(content, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const Clock& clock = config_.clock ? *config_.clock : Clock::system();
        const int start = static_cast<int>((clock.monotonicMs() % 1000) * 360 / 1000);
        p.drawArc(ring, -start * 16, 270 * 16);
        x += leadW + 8;
    } else if (config_.icon) {
        paintIcon(p, *config_.icon, QRectF(x, (height() - 19) / 2.0, 19, 19), content);
        x += leadW + 8;
    }
    p.setPen(content);
    p.setFont(font());
    p.drawText(QRectF(x, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, config_.label);
}

// ---- TvDialogDropdown

TvDialogDropdown::TvDialogDropdown(Config config, QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setConfig(std::move(config));
}

void TvDialogDropdown::setConfig(Config config) {
    config_ = std::move(config);
    setObjectName(config_.key);
    setAccessibleName(config_.label);
    if (config_.width) {
        setFixedWidth(*config_.width);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    updateGeometry();
    update();
}

QString TvDialogDropdown::selectedText() const {
    for (const auto& item : config_.items) {
        if (item.value == config_.value) return item.text;
    }
    return {};
}

QSize TvDialogDropdown::sizeHint() const {
    // Label line (12) over the value line (Inter 16), inside 14 above and below.
    return {config_.width.value_or(240), 14 + 16 + 24 + 14};
}

bool TvDialogDropdown::openMenu() {
    if (config_.items.empty()) return false;
    delete menu_;
    menu_ = new QMenu(this);
    // A pop-up is a window of its own: it takes the theme's palette from the window it opens over.
    menu_->setAttribute(Qt::WA_WindowPropagation);
    menu_->setObjectName(QStringLiteral("tv-dialog-dropdown-menu"));
    menu_->setMinimumWidth(width());
    for (const auto& item : config_.items) {
        QAction* a = menu_->addAction(item.text);
        a->setCheckable(true);
        a->setChecked(item.value == config_.value);
        connect(a, &QAction::triggered, this, [this, value = item.value] {
            if (config_.onChanged) config_.onChanged(value);
        });
    }
    connect(menu_, &QMenu::aboutToHide, this, [this] {
        if (menu_) menu_->deleteLater();
        menu_ = nullptr;
    });
    menu_->popup(mapToGlobal(QPoint(0, height())));
    return true;
}

void TvDialogDropdown::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) openMenu();
}

void TvDialogDropdown::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = tokens::tvThemeOf(this);
    const QColor fill = palette().color(QPalette::Base);
    const bool focused = hasFocus();
    const double bw = focused ? theme.input.focusedBorderWidth : theme.input.borderWidth;
    p.setPen(QPen(color(focused ? theme.input.focusedBorder : theme.input.border), bw));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), theme.input.radius,
                      theme.input.radius);
    const int padH = theme.input.paddingH;
    // The label floats above the value.
    p.setFont(theme.text.bodySmall.withSize(12).font());
    p.setPen(color(theme.scheme.onSurfaceVariant));
    p.drawText(QRect(padH, 8, width() - 2 * padH, 16), Qt::AlignLeft | Qt::AlignVCenter, config_.label);
    p.setFont(tokens::TvTextStyle{tokens::kFamilyInter, 16, 600, 0, 1.4, {}}.font());
    p.setPen(color(theme.scheme.onSurface));
    p.drawText(QRect(padH, 26, width() - 2 * padH - 28, 28), Qt::AlignLeft | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(p.font()), selectedText(), width() - 2 * padH - 28));
    paintIcon(p, TvIcon::expandMore, QRectF(width() - padH - 22, (height() - 22) / 2.0, 22, 22),
              color(theme.scheme.onSurfaceVariant));
}

// ---- confirmWithTvDialog

QFuture<bool> confirmWithTvDialog(QWidget* over, const TvConfirmDialog& d) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    if (!over || !over->window()) {
        promise->addResult(false);
        promise->finish();
        return promise->future();
    }
    auto* card = new TvDialog({.width = d.width});
    auto* host = new TvDialogHost(over->window(), card, true);
    host->setObjectName(d.key);
    QPointer<TvDialogHost> dialog(host);
    const auto answer = [dialog, promise](bool yes) {
        if (promise->future().isFinished()) return;
        promise->addResult(yes);
        promise->finish();
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    };
    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header =
        new TvDialogHeader({.title = d.title, .subtitle = d.body, .tone = d.tone, .titleSize = 22}, content);
    column->addWidget(header);  // its own gap below
    column->addWidget(new TvDialogActions({new TvDialogButton({.label = d.stayLabel,
                                                               .onPressed = [answer] { answer(false); },
                                                               .kind = TvDialogButtonKind::text,
                                                               .key = d.key + QStringLiteral("-stay")}),
                                           new TvDialogButton({.label = d.confirmLabel,
                                                               .onPressed = [answer] { answer(true); },
                                                               .kind = d.confirmKind,
                                                               .key = d.key + QStringLiteral("-confirm")})},
                                          content));
    card->setChild(content);
    QObject::connect(host, &QObject::destroyed, [promise] {
        if (promise->future().isFinished()) return;
        promise->addResult(false);
        promise->finish();
    });
    QObject::connect(host, &QDialog::finished, host, [answer](int) { answer(false); });
    host->setModal(true);
    host->show();
    return promise->future();
}

void TvDialog::setVisible(bool visible) {
    requireUiThread(this, visible ? "shown" : "hidden");
    QWidget::setVisible(visible);
}

}  // namespace tarvello::app
