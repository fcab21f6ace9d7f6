#include "widgets/type_ahead_dropdown.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "l10n/localization.hpp"

#include "widgets/tv_icons.hpp"
#include "widgets/tv_search_field.hpp"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tarvello::app {

using tokens::color;

namespace {

const QRegularExpression& wordSeparator() {
    static const QRegularExpression re(QStringLiteral("[^\\p{L}\\p{N}]+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool sameCharacterRepeated(const QString& q) {
    if (q.size() < 2) return false;
    for (const QChar c : q) {
        if (c != q.front()) return false;
    }
    return true;
}

constexpr int kRowHeight = 48;

// A control that only shows: the dropdown under it takes the taps.
QWidget* shownOnly(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

class EntryDelegate final : public QStyledItemDelegate {
  public:
    using Lookup = std::function<const TypeAheadEntryView*(int index)>;
    EntryDelegate(Lookup lookup, QObject* parent) : QStyledItemDelegate(parent), lookup_(std::move(lookup)) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        const QVariant bg = index.data(Qt::BackgroundRole);
        if (option.state & QStyle::State_Selected) {
            p->fillRect(option.rect, option.palette.highlight());
        } else if (bg.canConvert<QBrush>()) {
            p->fillRect(option.rect, bg.value<QBrush>());
        }
        if (option.state & QStyle::State_MouseOver) {
            QColor hover = option.palette.color(QPalette::Text);
            hover.setAlphaF(0.04f);
            p->fillRect(option.rect, hover);
        }
        p->setFont(index.data(Qt::FontRole).value<QFont>());
        p->setPen(option.palette.color(QPalette::Text));
        const QRect text = option.rect.adjusted(12, 0, -12, 0);
        // A row with a content control shows it over the background instead.
        const TypeAheadEntryView* entry = lookup_(index.data(Qt::UserRole).toInt());
        if (!entry || !entry->content)
            p->drawText(
                text, Qt::AlignLeft | Qt::AlignVCenter,
                TvText::elidedAtWord(p->fontMetrics(), index.data(Qt::DisplayRole).toString(), text.width()));
        p->restore();
    }

  private:
    Lookup lookup_;
};

}  // namespace

bool typeAheadMatchesPrefix(const QString& label, const QString& query) {
    const QString l = label.toLower();
    if (l.startsWith(query)) return true;
    for (const QString& word : l.split(wordSeparator(), Qt::SkipEmptyParts)) {
        if (word.startsWith(query)) return true;
    }
    return false;
}

TypeAheadDropdownView::TypeAheadDropdownView(Config config, QWidget* parent) : QWidget(parent) {
    setViewConfig(std::move(config));
    setAccessibleDescription(AppLocalizations::of(parent ? parent : this).accessibleRoleButton());
}

void TypeAheadDropdownView::changeEvent(QEvent* event) {
    // What a screen reader says the control is follows the interface language.
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleDescription(AppLocalizations::of(this).accessibleRoleButton());
        if (filter_)
            if (auto* field = dynamic_cast<TvSearchField*>(filter_->parentWidget()))
                field->setHint(AppLocalizations::of(this).typeAheadSearchHint());
    }
    QWidget::changeEvent(event);
}

TypeAheadDropdownView::~TypeAheadDropdownView() {
    queryTimer_.reset();
}

void TypeAheadDropdownView::setViewConfig(Config config) {
    config_ = std::move(config);
    contentWidth_.reset();
    setObjectName(config_.key);
    const bool enabled = !config_.entries.empty();
    setEnabled(enabled);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // As wide as its widest entry where there is room, narrower (the entry cut short) where not.
    setSizePolicy(config_.isExpanded ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    rebuildShownContent();
    if (isOpen()) fillList();
    updateGeometry();
    update();
}

QRect TypeAheadDropdownView::textRoom() const {
    return QRect(0, 0, std::max(0, width() - 24 - 4), kRowHeight);
}

void TypeAheadDropdownView::rebuildShownContent() {
    delete shownContent_;
    shownContent_ = nullptr;
    const int shown = shownIndex();
    if (shown < 0) return;
    const TypeAheadEntryView& entry = config_.entries[static_cast<size_t>(shown)];
    if (!entry.content) return;
    shownContent_ = shownOnly(entry.content(this));
    shownContent_->setGeometry(textRoom());
    shownContent_->show();
}

void TypeAheadDropdownView::resizeEvent(QResizeEvent*) {
    if (shownContent_) shownContent_->setGeometry(textRoom());
}

bool TypeAheadDropdownView::searchEnabled() const {
    return config_.searchEnabled.value_or(static_cast<int>(config_.entries.size()) >= kSearchFromEntries);
}

int TypeAheadDropdownView::shownIndex() const {
    if (config_.entries.empty()) return -1;
    return config_.selectedIndex >= 0 ? config_.selectedIndex : 0;
}

QSize TypeAheadDropdownView::sizeHint() const {
    // As wide as the widest entry, so the button does not jump between choices.
    const QFontMetrics fm(tokens::tvTheme().text.titleMedium.font());
    int w = 0;
    bool anyContent = false;
    for (const auto& e : config_.entries) {
        if (e.content) {
            anyContent = true;
        } else {
            w = std::max(w, fm.horizontalAdvance(e.text));
        }
    }
    if (anyContent && !contentWidth_) {
        // Measured in place, so the controls read this dropdown's theme and texts.
        int widest = 0;
        auto* self = const_cast<TypeAheadDropdownView*>(this);
        for (const auto& e : config_.entries) {
            if (!e.content) continue;
            std::unique_ptr<QWidget> probe(e.content(self));
            widest = std::max(widest, probe->sizeHint().width());
        }
        contentWidth_ = widest;
    }
    return {std::max(w, contentWidth_.value_or(0)) + 8 + 24, kRowHeight};
}

QSize TypeAheadDropdownView::minimumSizeHint() const {
    // The arrow and the start of the entry.
    return {kMinTextWidth + 8 + 24, kRowHeight};
}

void TypeAheadDropdownView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = tokens::tvThemeOf(this);
    const bool dark = theme.isDark();
    QColor text = color(theme.scheme.onSurface);
    QColor arrow = dark ? QColor::fromRgba(0xB3FFFFFF) : QColor::fromRgba(0xFF616161);
    if (!isEnabled()) {
        text.setAlphaF(0.38f);
        arrow = text;
    }
    if (hasFocus()) {
        QColor focus = color(theme.scheme.onSurface);
        focus.setAlphaF(0.06f);
        p.fillRect(rect(), focus);
    }
    const int shown = shownIndex();
    if (shown >= 0) {
        p.setFont(theme.text.titleMedium.font());
        p.setPen(text);
        const TypeAheadEntryView& entry = config_.entries[static_cast<size_t>(shown)];
        const QRect room = textRoom();
        if (!entry.content)
            p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                       TvText::elidedAtWord(QFontMetrics(p.font()), entry.text, room.width()));
    }
    paintIcon(p, TvIcon::arrowDropDown, QRectF(width() - 24, (kRowHeight - 24) / 2.0, 24, 24), arrow);
    // The underline 8 above the bottom edge.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, height() - 8 - 1, width(), 1), QColor::fromRgba(0xFFBDBDBD));
}

void TypeAheadDropdownView::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) return;
    (void)event;
    if (isOpen()) {
        close();
    } else {
        open();
    }
}

void TypeAheadDropdownView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down && isEnabled() && !isOpen()) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TypeAheadDropdownView::isOpen() const {
    return menu_ && menu_->isVisible();
}

void TypeAheadDropdownView::buildMenu() {
    // A child window, so the menu reads the same theme scope as the button.
    menu_ = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    menu_->setObjectName(QStringLiteral("TypeAheadDropdown menu"));
    menu_->setAttribute(Qt::WA_NoMouseReplay);  // a tap outside closes and is consumed
    menu_->setPalette(palette());
    menu_->setAutoFillBackground(true);
    menu_->setFrameShape(QFrame::StyledPanel);
    menu_->installEventFilter(this);
    auto* col = new QVBoxLayout(menu_);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    filterBox_ = new QWidget(menu_);
    auto* filterBox = filterBox_;
    auto* fl = new QVBoxLayout(filterBox);
    fl->setContentsMargins(12, 8, 12, 8);
    // Built on the first open, when the dropdown is shown in its scope.
    auto* search = new TvSearchField({.hint = AppLocalizations::of(this).typeAheadSearchHint(),
                                      .onChanged = [this](const QString& t) { onFilterChanged(t); },
                                      .onSubmitted = [this](const QString&) { selectHighlighted(); },
                                      .size = TvButtonSize::md},
                                     filterBox);
    fl->addWidget(search);
    filter_ = search->lineEdit();
    filter_->setObjectName(QStringLiteral("TypeAheadDropdown search"));
    // Arrow keys and Enter move and pick the highlight before the field sees them.
    filter_->installEventFilter(this);
    col->addWidget(filterBox);
    filterBox->setObjectName(QStringLiteral("TypeAheadDropdown search box"));
    list_ = new QListWidget(menu_);
    list_->setObjectName(QStringLiteral("TypeAheadDropdown list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setItemDelegate(new EntryDelegate(
        [this](int i) {
            return i >= 0 && i < static_cast<int>(config_.entries.size())
                       ? &config_.entries[static_cast<size_t>(i)]
                       : nullptr;
        },
        list_));
    list_->installEventFilter(this);
    col->addWidget(list_);
    // Without a filter field the entry under the pointer takes the focus, as in a menu.
    list_->setMouseTracking(true);
    connect(list_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        // A menu opening under a resting pointer gets a synthetic hover; only a real
        // move may take the focus from the selected entry.
        if (!searchEnabled() && QCursor::pos() != cursorAtOpen_) list_->setCurrentItem(item);
    });
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { select(item->data(Qt::UserRole).toInt()); });
}

std::vector<int> TypeAheadDropdownView::visibleIndexes() const {
    std::vector<int> out;
    for (size_t i = 0; i < config_.entries.size(); ++i) {
        const QString& label = config_.entries[i].label;
        if (filterText_.isEmpty() || typeAheadMatchesPrefix(label, filterText_) ||
            label.toLower().contains(filterText_)) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

void TypeAheadDropdownView::fillList() {
    const int keepFocus = focusedIndex();
    list_->clear();
    shown_ = visibleIndexes();
    const auto& theme = tokens::tvThemeOf(this);
    const QFont font = theme.text.titleMedium.font();
    // The highlight and the focused entry take the theme's focus colour, a light
    // tint of the text colour, not the strong selection colour.
    QPalette pal = menu_->palette();
    QColor focusTint = color(theme.scheme.onSurface);
    focusTint.setAlphaF(0.12f);
    pal.setColor(QPalette::Highlight, focusTint);
    pal.setColor(QPalette::HighlightedText, color(theme.scheme.onSurface));
    pal.setColor(QPalette::Base, color(theme.scheme.surfaceContainer));
    pal.setColor(QPalette::Window, color(theme.scheme.surfaceContainer));
    pal.setColor(QPalette::Text, color(theme.scheme.onSurface));
    menu_->setPalette(pal);
    list_->setPalette(pal);
    for (const int i : shown_) {
        auto* item = new QListWidgetItem(config_.entries[static_cast<size_t>(i)].text, list_);
        item->setData(Qt::UserRole, i);
        item->setSizeHint(QSize(0, kRowHeight));
        item->setFont(font);
        if (const TypeAheadContent& content = config_.entries[static_cast<size_t>(i)].content) {
            auto* row = new QWidget(list_->viewport());
            auto* inset = new QHBoxLayout(row);
            inset->setContentsMargins(12, 0, 12, 0);
            inset->addWidget(content(row));
            list_->setItemWidget(item, shownOnly(row));
        }
        // The selected entry is marked with the hover colour while the filter is shown.
        if (i == config_.selectedIndex && searchEnabled()) {
            QColor hover = color(theme.scheme.onSurface);
            hover.setAlphaF(0.04f);
            item->setBackground(hover);
        }
    }
    const int rows = static_cast<int>(shown_.size());
    list_->setFixedHeight(std::min(kMaxMenuHeight, std::max(1, rows) * kRowHeight + 2));
    if (menu_->isVisible()) fitMenu();
    if (searchEnabled()) {
        reveal(highlight_, true);
    } else if (keepFocus >= 0) {
        reveal(keepFocus, true);
    }
}

void TypeAheadDropdownView::open() {
    if (config_.entries.empty()) return;
    resetQuery();
    cursorAtOpen_ = QCursor::pos();
    if (!menu_) buildMenu();
    filter_->clear();
    buttonWidth_ = width();
    menuWidth_ = 0;
    filterText_.clear();
    highlight_ = searchEnabled() ? config_.selectedIndex : -1;
    filterBox_->setVisible(searchEnabled());
    list_->setCurrentRow(-1);
    fillList();
    menu_->setMinimumWidth(buttonWidth_);
    fitMenu();
    menu_->show();
    // After layout: measure, then bring the selected entry into view (with the focus
    // only when there is no filter field to type in).
    menuWidth_ = std::max(menuWidth_, menu_->width());
    menu_->setMinimumWidth(std::max(buttonWidth_, menuWidth_));
    if (searchEnabled()) {
        filter_->setFocus(Qt::PopupFocusReason);
        reveal(config_.selectedIndex, false);
    } else {
        list_->setFocus(Qt::PopupFocusReason);
        reveal(config_.selectedIndex, true);
    }
    update();
}

// The menu as tall as the rows it lists (a filter shrinks it), at the button where it fits on
// the button's screen, else moved up and in, and its list shortened where even that is too little.
void TypeAheadDropdownView::fitMenu() {
    const QScreen* where = screen();
    const QRect room = where ? where->availableGeometry() : QRect();
    menu_->layout()->activate();
    int height = menu_->sizeHint().height();
    if (room.isValid() && height > room.height()) {
        list_->setFixedHeight(std::max(kRowHeight, list_->height() - (height - room.height())));
        menu_->layout()->activate();
        height = menu_->sizeHint().height();
    }
    const QSize size(std::max(menu_->minimumWidth(), menu_->sizeHint().width()), height);
    QPoint at = mapToGlobal(QPoint(0, 0));
    if (room.isValid()) {
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height())));
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
    }
    menu_->setGeometry(QRect(at, size));
}

void TypeAheadDropdownView::close() {
    resetQuery();
    if (menu_) menu_->hide();
    update();
}

int TypeAheadDropdownView::focusedIndex() const {
    if (!isOpen() || searchEnabled()) return -1;
    const int row = list_->currentRow();
    return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(row)] : -1;
}

void TypeAheadDropdownView::reveal(int index, bool focus) {
    if (index < 0 || index >= static_cast<int>(config_.entries.size()) || !list_) return;
    const auto it = std::find(shown_.begin(), shown_.end(), index);
    if (it == shown_.end()) return;
    const int row = static_cast<int>(it - shown_.begin());
    if (focus || searchEnabled()) list_->setCurrentRow(row);
    list_->scrollToItem(list_->item(row), QAbstractItemView::PositionAtCenter);
}

void TypeAheadDropdownView::onFilterChanged(const QString& text) {
    filterText_ = text.trimmed().toLower();
    const auto visible = visibleIndexes();
    const bool selectedVisible =
        std::find(visible.begin(), visible.end(), config_.selectedIndex) != visible.end() &&
        config_.selectedIndex >= 0;
    highlight_ = selectedVisible ? config_.selectedIndex : visible.empty() ? -1 : visible.front();
    fillList();
    if (highlight_ < 0) list_->setCurrentRow(-1);
    menuWidth_ = std::max(menuWidth_, menu_->width());
}

void TypeAheadDropdownView::moveHighlight(int delta) {
    const auto visible = visibleIndexes();
    if (visible.empty()) return;
    const auto it = std::find(visible.begin(), visible.end(), highlight_);
    const int n = static_cast<int>(visible.size());
    int pos;
    if (it == visible.end()) {
        pos = delta < 0 ? n - 1 : 0;
    } else {
        pos = ((static_cast<int>(it - visible.begin()) + delta) % n + n) % n;
    }
    highlight_ = visible[static_cast<size_t>(pos)];
    reveal(highlight_, false);
}

void TypeAheadDropdownView::selectHighlighted() {
    if (highlight_ >= 0 && highlight_ < static_cast<int>(config_.entries.size())) select(highlight_);
}

void TypeAheadDropdownView::select(int index) {
    resetQuery();
    close();
    if (config_.onPick) config_.onPick(index);
}

void TypeAheadDropdownView::pushQuery(const QString& text) {
    queryTimer_.reset();
    query_ += text;
    queryTimer_ = clock().startTimer(kQueryLifetimeMs, [this] {
        query_.clear();
        queryTimer_ = Subscription();
    });
}

void TypeAheadDropdownView::resetQuery() {
    queryTimer_.reset();
    query_.clear();
}

int TypeAheadDropdownView::matchIndex(const QString& rawQuery) const {
    const int n = static_cast<int>(config_.entries.size());
    if (n == 0) return -1;
    QString q = rawQuery.toLower();
    const bool cycling = sameCharacterRepeated(q);
    if (cycling) q = q.left(1);
    const int focused = focusedIndex();
    const int start = cycling ? focused + 1 : std::max(focused, 0);
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (typeAheadMatchesPrefix(config_.entries[static_cast<size_t>(i)].label, q)) return i;
    }
    return -1;
}

void TypeAheadDropdownView::jumpTo(const QString& q) {
    const int match = matchIndex(q);
    if (match >= 0) reveal(match, true);
}

bool TypeAheadDropdownView::handleMenuKey(QKeyEvent* event) {
    if (searchEnabled()) return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
    if (event->key() == Qt::Key_Backspace) {
        if (query_.isEmpty()) return false;
        const QString old = query_;
        resetQuery();
        if (old.size() == 1) return true;
        pushQuery(old.left(old.size() - 1));
        jumpTo(query_);
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty() || text.trimmed().isEmpty() || !text.front().isPrint()) return false;
    pushQuery(text.toLower());
    jumpTo(query_);
    return true;
}

bool TypeAheadDropdownView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == menu_) {
        resetQuery();
        update();
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == filter_) {
        switch (key->key()) {
            case Qt::Key_Down:
                moveHighlight(+1);
                return true;
            case Qt::Key_Up:
                moveHighlight(-1);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                selectHighlighted();
                return true;
            case Qt::Key_Escape:
                close();
                return true;
            default:
                return false;
        }
    }
    if (watched == list_ || watched == menu_) {
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                if (focusedIndex() >= 0) select(focusedIndex());
                return true;
            case Qt::Key_Escape:
                close();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                return false;  // the list moves its focus
            default:
                return handleMenuKey(key) || watched == list_;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvello::app
