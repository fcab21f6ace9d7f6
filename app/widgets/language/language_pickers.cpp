#include "widgets/language/language_pickers.hpp"

#include "widgets/language/language_flags.hpp"

#include "data/language_display.hpp"
#include "l10n/localization.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/tv_icons.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace tarvello::app {

namespace {

std::shared_ptr<const AppLocalizations> textsFor(const QWidget* widget) {
    return sharedAppLocalizationsOf(widget);
}

// The selector's face: a globe, the code in upper case and a drop-down arrow.
QIcon selectorIcon(const QString& code, QRgb ink, const QFont& font) {
    QFontMetrics m(font);
    const int textWidth = m.horizontalAdvance(code);
    QPixmap pm(18 + 6 + textWidth + 18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = QColor::fromRgba(ink);
    p.setPen(QPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    const QRectF globe(2, 2, 14, 14);
    p.drawEllipse(globe);
    p.drawEllipse(globe.adjusted(4, 0, -4, 0));
    p.drawLine(QPointF(2, 9), QPointF(16, 9));
    p.setFont(font);
    p.setPen(c);
    p.drawText(QRectF(24, 0, textWidth, 18), Qt::AlignVCenter | Qt::AlignLeft, code);
    paintIcon(p, TvIcon::arrowDropDown, QRectF(24 + textWidth, 0, 18, 18), c);
    return QIcon(pm);
}

}  // namespace

TypeAheadContent languageEntryContent(const QString& languageCode, const QString& name,
                                      const QString& stage) {
    return [languageCode, name, stage](QWidget* parent) -> QWidget* {
        auto* row = new QWidget(parent);
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        auto* label = new LanguageFlagLabel({.languageCode = languageCode,
                                             .label = name,
                                             .style = tokens::tvThemeOf(parent).text.titleMedium},
                                            row);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        box->addWidget(label, 0, Qt::AlignVCenter);
        // An unknown stage's badge hides itself and takes no room; a known one keeps its width
        // and the name is cut short first.
        if (!stage.trimmed().isEmpty()) {
            auto* badge = new LanguageStageBadge({.stage = stage}, row);
            badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            box->addWidget(badge, 0, Qt::AlignVCenter);
        }
        box->addStretch(1);
        return row;
    };
}

std::vector<TypeAheadDropdownEntry<QString>> searchableLanguagePickerEntries(
    const AppLocalizations& texts, const QList<PracticeLanguageOption>& options, bool showStage) {
    std::vector<TypeAheadDropdownEntry<QString>> entries;
    entries.reserve(options.size());
    const QString other = QStringLiteral("other");
    for (const PracticeLanguageOption& o : options) {
        // The registry's label is English; the entry shows the language's name in the
        // interface language, and its code where one language has several variants.
        const QString name = o.code == other
                                 ? o.label
                                 : localizedPracticeLanguageDisplayName(texts.interfaceTexts(), o.code) +
                                       QStringLiteral(" · ") + o.code;
        // The English label stays searchable, so "French" finds Französisch too.
        QString label = name + QLatin1Char(' ') + o.code;
        if (o.label != name) label += QLatin1Char(' ') + o.label;
        if (showStage) label += QLatin1Char(' ') + languageStageLabel(texts, o.stage).value_or(QString());
        entries.push_back({o.code, label.trimmed(), name,
                           languageEntryContent(o.code, name, showStage ? o.stage : QString())});
    }
    return entries;
}

SearchableLanguagePicker::SearchableLanguagePicker(Config config, QWidget* parent) : QWidget(parent) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    const auto texts = textsFor(parent);
    dropdown_ = new TypeAheadDropdown<QString>(
        {.value = config.value,
         .entries = searchableLanguagePickerEntries(*texts, config.options, config.showStage),
         .onChanged = config.onChanged,
         .isExpanded = config.isExpanded,
         .searchEnabled = true},
        this);
    // At its own width it starts where the row starts, as the fields around it do.
    box->addWidget(dropdown_, 0, config.isExpanded ? Qt::Alignment() : Qt::AlignLeft);
}

QString currentUiLanguage(const QString& stored) {
    for (const UiLanguageOption& o : uiLanguageOptions()) {
        if (o.code == stored) return stored;
    }
    return QStringLiteral("en");
}

UiLanguageSelector::UiLanguageSelector(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (!config_.uiLanguage) {
        setFixedSize(0, 0);
        return;
    }
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("ui-language-selector"));
    button_->setAutoRaise(true);
    button_->setStyleSheet(
        QStringLiteral("QToolButton { padding: 6px 8px; } QToolButton::menu-indicator { image: none; }"));
    box->addWidget(button_);
    // Opened by the press itself, as a menu button does: a menu handed to the button while
    // it is pressed would only open on the next press.
    connect(button_, &QToolButton::pressed, this, [this] {
        QMenu* menu = buildMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu, &QMenu::aboutToHide, button_, [b = button_] { b->setDown(false); });
        menu->popup(button_->mapToGlobal(QPoint(0, button_->height())));
    });
    sub_ = config_.uiLanguage->listen([this](const QString&) { refresh(); });
    refresh();
}

QString UiLanguageSelector::shownCode() const {
    return config_.uiLanguage ? currentUiLanguage(config_.uiLanguage->value()).toUpper() : QString();
}

void UiLanguageSelector::refresh() {
    if (!button_) return;
    const QString code = shownCode();
    const QFont font = tokens::tvThemeOf(this).text.labelLarge.font();
    const QIcon icon = selectorIcon(code, tokens::schemeOf(this).onSurfaceVariant, font);
    button_->setIcon(icon);
    button_->setIconSize(icon.availableSizes().value(0, QSize(60, 18)));
    button_->setText(code);
    button_->setAccessibleName(code);
    button_->setToolTip(textsFor(this)->uiLanguageSelectorTooltip());
}

QMenu* UiLanguageSelector::buildMenu() {
    auto* menu = new QMenu(button_);
    // A pop-up is a window of its own: it takes the theme's palette from the window it opens over.
    menu->setAttribute(Qt::WA_WindowPropagation);
    // Rows of a touch target's height: the style's own are a line high.
    menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 0px 24px 0px 8px; min-height: %1px; }")
                            .arg(kUiLanguageMenuRowHeight));
    const QString current = currentUiLanguage(config_.uiLanguage->value());
    for (const UiLanguageOption& o : uiLanguageOptions()) {
        QAction* item = menu->addAction(uiLanguageNativeName(o.code));
        item->setCheckable(true);
        item->setChecked(o.code == current);
        item->setData(o.code);
        const QString code = o.code;
        connect(item, &QAction::triggered, this, [this, code] {
            if (config_.setUiLanguage) config_.setUiLanguage(code);
        });
    }
    return menu;
}

void UiLanguageSelector::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) refresh();
    QWidget::changeEvent(e);
}

}  // namespace tarvello::app
