#include "screens/home/phone_nav.hpp"
#include "tv_design_tokens/tv_text.hpp"

#include "l10n/app_localizations.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/home/sidebar.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/overlay_tether.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvello::app {

using tokens::color;
using tokens::schemeOf;
using tokens::tvThemeOf;

int phoneNavSelectedIndex(NavItem current) {
    const int at = static_cast<int>(phonePrimaryNavItems().indexOf(current));
    return at < 0 ? 4 : at;
}

QFont phoneNavCaptionFont(const QWidget* within, bool selected) {
    return tvThemeOf(within)
        .text.labelSmall.withSize(11)
        .withLetterSpacing(-0.1)
        .withWeight(selected ? 600 : 500)
        .font();
}

PhoneNavCaption phoneNavCaption(const QString& caption, QFont font) {
    const auto widest = [](const QFont& f, const QStringList& lines) {
        int w = 0;
        for (const QString& l : lines) w = std::max(w, QFontMetrics(f).horizontalAdvance(l));
        return w;
    };
    PhoneNavCaption out{{caption}, font, true};
    if (widest(font, out.lines) > kPhoneNavCaptionWidth) {
        const bool spaced = caption.contains(QLatin1Char(' '));
        int best = widest(font, out.lines);
        for (int i = 1; i < caption.size(); ++i) {
            // Words break at their spaces; a script without spaces between any two characters.
            const bool breaks =
                spaced ? caption[i] == QLatin1Char(' ') : caption[i - 1].script() != QChar::Script_Latin;
            if (!breaks) continue;
            const QStringList two{caption.left(i).trimmed(), caption.mid(i).trimmed()};
            if (const int w = widest(font, two); w < best) best = w, out.lines = two;
        }
    }
    for (int px = font.pixelSize() - 1; px >= 9 && widest(out.font, out.lines) > kPhoneNavCaptionWidth; --px)
        out.font.setPixelSize(px);
    out.fits = widest(out.font, out.lines) <= kPhoneNavCaptionWidth;
    return out;
}

// --- PhoneNavEntry

PhoneNavEntry::PhoneNavEntry(std::variant<NavIcon, ShellGlyph> glyph, QString key, bool selected,
                             std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), glyph_(glyph), selected_(selected), onTap_(std::move(onTap)) {
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(56);
}

bool PhoneNavEntry::captionFits() const {
    return phoneNavCaption(caption_, phoneNavCaptionFont(this, selected_)).fits;
}

void PhoneNavEntry::setCaptionShown(bool shown) {
    captionShown_ = shown;
    update();
}

QSize PhoneNavEntry::sizeHint() const {
    return {76, captionShown_ ? 76 : 56};
}

void PhoneNavEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = tvThemeOf(this);
    const auto& scheme = theme.scheme;
    const PhoneNavCaption caption = phoneNavCaption(caption_, phoneNavCaptionFont(this, selected_));
    const int lineH = caption.lines.size() > 1 ? QFontMetrics(caption.font).height() : 16;
    const int captionH = captionShown_ ? lineH * int(caption.lines.size()) : 0;
    const int block = 32 + (captionShown_ ? 4 + captionH : 0);
    const int top = (height() - block) / 2;
    const QRectF pill((width() - 56) / 2.0, top, 56, 32);
    if (selected_) {
        QColor tint = color(0xFF16D488);
        tint.setAlphaF(scheme.isDark() ? 0.16 : 0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(pill, 16, 16);
    }
    const QRectF icon(pill.center().x() - 12, pill.center().y() - 12, 24, 24);
    paintGlyph(p, glyph_, icon, color(selected_ ? scheme.onSurface : scheme.onSurfaceVariant));
    if (captionShown_) {
        p.setFont(caption.font);
        p.setPen(color(selected_ ? scheme.onSurface : scheme.onSurfaceVariant));
        for (int i = 0; i < caption.lines.size(); ++i) {
            const QRect box((width() - kPhoneNavCaptionWidth) / 2, int(pill.bottom()) + 4 + i * lineH,
                            kPhoneNavCaptionWidth, lineH);
            p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter,
                       TvText::elidedAtWord(QFontMetrics(caption.font), caption.lines[i], box.width()));
        }
    }
}

void PhoneNavEntry::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// --- PhoneNavBase

PhoneNavBase::PhoneNavBase(ShellEnvPtr env, NavItem current, ShellCallbacks callbacks, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), current_(current), callbacks_(std::move(callbacks)) {
    const int selected = phoneNavSelectedIndex(current_);
    for (int i = 0; i < 4; ++i) {
        const NavItem item = phonePrimaryNavItems()[i];
        entries_.append(new PhoneNavEntry(
            NavItemMeta::fallbackIcon(item), QStringLiteral("nav-") + NavItemMeta::name(item), i == selected,
            [this, item] { callbacks_.selectNav(item); }, this));
    }
    entries_.append(new PhoneNavEntry(
        ShellGlyph::moreDots, QStringLiteral("nav-more"), selected == 4,
        [this] { showPhoneMoreSheet(current_, this, env_, callbacks_); }, this));
    retranslate();
}

void PhoneNavBase::retranslate() {
    const AppLocalizations& texts = shellTexts(this);
    for (int i = 0; i < 4; ++i)
        entries_[i]->setCaption(NavItemMeta::localizedLabel(phonePrimaryNavItems()[i], texts));
    entries_[4]->setCaption(texts.navMore());
    // A screen reader names each entry by its caption, shown or not (a short rail hides them).
    for (PhoneNavEntry* e : entries_) e->setAccessibleName(e->caption());
}

void PhoneNavBase::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

PhoneNavigationBar::PhoneNavigationBar(ShellEnvPtr env, NavItem current, ShellCallbacks callbacks,
                                       QWidget* parent)
    : PhoneNavBase(std::move(env), current, std::move(callbacks), parent) {
    setObjectName(QStringLiteral("phone-navigation-bar"));
    setFixedHeight(72);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 5, 4, 4);
    row->setSpacing(0);
    for (PhoneNavEntry* e : entries_) row->addWidget(e, 1);
}

void PhoneNavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& scheme = schemeOf(this);
    p.fillRect(rect(), color(scheme.surfaceContainerLow));
    p.fillRect(QRect(0, 0, width(), 1), color(scheme.outlineVariant));
}

PhoneNavigationRail::PhoneNavigationRail(ShellEnvPtr env, NavItem current, ShellCallbacks callbacks,
                                         QWidget* parent)
    : PhoneNavBase(std::move(env), current, std::move(callbacks), parent) {
    setObjectName(QStringLiteral("phone-navigation-rail"));
    setMinimumWidth(84);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(4, 12, 5, 12);
    column_->setSpacing(0);
    // The height decides the captions: a short rail is not held at the tall one's height.
    column_->setSizeConstraint(QLayout::SetNoConstraint);
    layoutFor(parent ? parent->height() : 600);
}

void PhoneNavigationRail::layoutFor(int height) {
    const bool allCaptions = height >= 76 * 5 + 24;
    centred_ = height >= 56 * 5 + 24;
    while (QLayoutItem* old = column_->takeAt(0)) delete old;
    if (centred_) column_->addStretch(1);
    for (PhoneNavEntry* e : entries_) {
        e->setCaptionShown(allCaptions || e->selected());
        e->setFixedHeight(allCaptions ? 76 : 56);
        column_->addWidget(e);
    }
    column_->addStretch(1);
}

void PhoneNavigationRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFor(height());
}

void PhoneNavigationRail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& scheme = schemeOf(this);
    p.fillRect(rect(), color(scheme.surfaceContainerLow));
    p.fillRect(QRect(width() - 1, 0, 1, height()), color(scheme.outlineVariant));
}

// --- MoreSheetRow

MoreSheetRow::MoreSheetRow(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(config_.key);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(!hasSubtitle() ? 48 : (config_.subtitleLines > 1 ? 68 : 60));
    // Painted texts: a screen reader hears the title, and the subtitle as its description.
    setAccessibleName(config_.title);
    setAccessibleDescription(config_.subtitle);
    refreshSubtitle();
}

void MoreSheetRow::refreshSubtitle() {
    if (!config_.subtitleWidget) return;
    delete subtitle_;
    subtitle_ = config_.subtitleWidget(this);
    subtitle_->adjustSize();
    subtitle_->move(62, 30);
    subtitle_->show();
}

void MoreSheetRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = tvThemeOf(this);
    const auto& scheme = theme.scheme;
    if (config_.selected) {
        QColor tint = color(0xFF16D488);
        tint.setAlphaF(scheme.isDark() ? 0.16 : 0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 12, 12);
    }
    const QRectF icon(24, (height() - 22) / 2.0, 22, 22);
    paintGlyph(p, config_.glyph, icon, color(config_.iconColor.value_or(scheme.onSurfaceVariant)));
    const int left = 62;
    const int right = config_.chooser ? 48 : 16;
    const QFont title = theme.text.bodyLarge.withSize(15).withWeight(config_.selected ? 600 : 500).font();
    const QFont sub = theme.text.bodySmall.withSize(12).font();
    const int textW = width() - left - right;
    const int subH = !hasSubtitle() ? 0 : (config_.subtitleLines > 1 ? 32 : 16);
    const int top = (height() - 20 - subH) / 2;
    p.setFont(title);
    p.setPen(color(scheme.onSurface));
    p.drawText(QRect(left, top, textW, 20), Qt::AlignLeft | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(title), config_.title, textW));
    if (subH && !config_.subtitle.isEmpty()) {
        p.setFont(sub);
        p.setPen(color(scheme.onSurfaceVariant));
        QString text = config_.subtitle;
        if (config_.subtitleLines == 1) text = TvText::elidedAtWord(QFontMetrics(sub), text, textW);
        p.drawText(QRect(left, top + 20, textW, subH), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    if (config_.chooser)
        paintShellGlyph(p, ShellGlyph::unfold, QRectF(width() - 40, (height() - 18) / 2.0, 18, 18),
                        color(scheme.onSurfaceVariant));
}

void MoreSheetRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && config_.onTap)
        config_.onTap();
}

// --- PhoneMoreSheet

namespace {

// The line between the destinations and the status rows.
class SheetDivider final : public QWidget {
  public:
    SheetDivider() {
        setObjectName(QStringLiteral("phone-more-sheet-divider"));
        setFixedHeight(17);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(16, height() / 2, width() - 32, 1), color(schemeOf(this).outlineVariant));
    }
};

QString speechModelsSubtitle(const ShellEnv& env, const AppLocalizations& texts) {
    const AppHealthState& health = env.healthNotifier().value();
    QStringList parts{health.health == AppHealth::ready ? texts.engineStatusReady() : health.detail};
    for (const auto& f : {env.engineTierLabel, env.recognitionModelName, env.voiceModelName})
        if (f) parts << f();
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

}  // namespace

PhoneMoreSheet::PhoneMoreSheet(ShellEnvPtr env, NavItem current, ShellCallbacks callbacks, QWidget* context)
    : QWidget(context->window()) {
    QWidget* window = parentWidget();
    setObjectName(QStringLiteral("phone-more-sheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("phone-more-sheet-panel"));
    auto* outer = new QVBoxLayout(panel_);
    outer->setContentsMargins(0, 16, 0, 16);
    auto* scroll = new QScrollArea(panel_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    const AppLocalizations& texts = shellTexts(this);
    // The rows' callbacks reach the shell that opened the sheet: none acts once it is gone.
    QPointer<QWidget> anchor = context;
    for (NavItem item : currentlyVisibleNavItems(*env, phoneOverflowNavItems())) {
        column->addWidget(new MoreSheetRow({.glyph = NavItemMeta::fallbackIcon(item),
                                            .title = NavItemMeta::localizedLabel(item, texts),
                                            .selected = item == current,
                                            .key = QStringLiteral("nav-") + NavItemMeta::name(item),
                                            .onTap = [this, anchor, select = callbacks.selectNav, item] {
                                                close();
                                                if (anchor && select) select(item);
                                            }}));
    }
    column->addWidget(new SheetDivider);

    const bool ready = env->healthNotifier().value().health == AppHealth::ready;
    // The settings requests go through the shell that opened the sheet; the window above
    // it has no shell of its own.
    auto* models = new MoreSheetRow({.glyph = ShellGlyph::brain,
                                     .title = texts.settingsPanelEngine(),
                                     .subtitle = speechModelsSubtitle(*env, texts),
                                     .subtitleLines = 2,
                                     .iconColor = ready ? std::optional<QRgb>(0xFF16D488) : std::nullopt,
                                     .key = QStringLiteral("nav-settings-engine"),
                                     .onTap = [this, anchor] {
                                         close();
                                         if (anchor) requestShellSettingsPanel(anchor, SettingsPanel::engine);
                                     }});
    column->addWidget(models);
    // The practice-language row shows once the pairs have loaded, and only for a learner of
    // several; it sits above the speech models.
    if (env->settings && env->languagePairs.load) {
        QPointer<PhoneMoreSheet> self(this);
        const int at = column->indexOf(models);
        (void)thenOn(env->languagePairs.load(), this,
                     [self, column, at, env, anchor, callbacks](const QFuture<LanguagePairChoices>& done) {
                         if (!self || done.resultCount() == 0) return;
                         const LanguagePairChoices choices = QFuture<LanguagePairChoices>(done).result();
                         if (!choices.several || !choices.openSheet) return;
                         auto* row = static_cast<MoreSheetRow*>(
                             self->practiceLanguageRow(env, choices, anchor, callbacks));
                         column->insertWidget(at, row);
                         // The row follows the pair while the sheet stays open.
                         QPointer<MoreSheetRow> shown(row);
                         const auto refresh = [shown](const QString&) {
                             if (shown) shown->refreshSubtitle();
                         };
                         self->subscriptions_.push_back(env->settings->l1Language.listen(refresh));
                         self->subscriptions_.push_back(env->settings->l2Language.listen(refresh));
                     });
    }
    if (env->settings) {
        const std::optional<QString> name = env->settings->micDeviceName.value();
        const QString device =
            name && !name->trimmed().isEmpty() ? *name : texts.audioPanelSystemDefaultItem();
        column->addWidget(new MoreSheetRow({.glyph = NavIcon::mic,
                                            .title = texts.settingsPanelAudio(),
                                            .subtitle = device,
                                            .chooser = true,
                                            .key = QStringLiteral("nav-settings-audio"),
                                            .onTap = [this, anchor, env] {
                                                close();
                                                if (!anchor) return;
                                                if (env->openMicPicker) return env->openMicPicker(anchor);
                                                requestShellSettingsPanel(anchor, SettingsPanel::audio);
                                            }}));
    }
    column->addStretch(1);
    window->installEventFilter(this);
    place();
    show();
    raise();
    new OverlayTether(this, context, [this] { close(); });
}

PhoneMoreSheet::~PhoneMoreSheet() = default;

QWidget* PhoneMoreSheet::practiceLanguageRow(const ShellEnvPtr& env, const LanguagePairChoices& choices,
                                             QWidget* anchor, const ShellCallbacks& callbacks) {
    QPointer<QWidget> context(anchor);
    return new MoreSheetRow({.glyph = NavIcon::globe,
                             .title = shellTexts(this).languagePanelPracticeTitle(),
                             .chooser = true,
                             .key = QStringLiteral("nav-practice-language"),
                             .onTap =
                                 [this, context, choices, changed = callbacks.languagePairChanged] {
                                     close();
                                     if (!context) return;
                                     // The pair may change after the picker's shell has gone.
                                     const auto whileThere = [context, changed] {
                                         if (context && changed) changed();
                                     };
                                     (void)choices.openSheet(context, whileThere, [context] {
                                         if (context)
                                             requestShellSettingsPanel(context, SettingsPanel::language);
                                     });
                                 },
                             .subtitleWidget = env->languagePairs.badges});
}

void PhoneMoreSheet::close() {
    hide();
    deleteLater();
}

void PhoneMoreSheet::place() {
    QWidget* w = parentWidget();
    setGeometry(w->rect());
    const int h = std::min(w->height() - 48, 560);
    panel_->setGeometry(0, w->height() - h, w->width(), h);
}

bool PhoneMoreSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void PhoneMoreSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = tvThemeOf(this);
    p.fillRect(rect(), QColor::fromRgba(theme.dialog.barrier));
    p.setPen(Qt::NoPen);
    p.setBrush(color(theme.scheme.surfaceContainerLow));
    const QRectF r = panel_->geometry();
    p.drawRoundedRect(r.adjusted(0, 0, 0, 28), 28, 28);
    p.setBrush(color(theme.scheme.outlineVariant));
    p.drawRoundedRect(QRectF(r.center().x() - 16, r.top() + 6, 32, 4), 2, 2);
}

void PhoneMoreSheet::mousePressEvent(QMouseEvent* event) {
    if (!panel_->geometry().contains(event->position().toPoint())) close();
}

PhoneMoreSheet* showPhoneMoreSheet(NavItem current, QWidget* context, ShellEnvPtr env,
                                   ShellCallbacks callbacks) {
    return new PhoneMoreSheet(std::move(env), current, std::move(callbacks), context);
}

}  // namespace tarvello::app
