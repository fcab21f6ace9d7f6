/*
 * Builds the shell's wide sidebar and its narrow icon strip, with the rows, status cards and
 * wordmark they show. Each bar lays out its fixed parts once in its constructor, then refills its
 * destinations whenever the target language changes. The wide one also rewrites its engine and
 * coach cards on health, voice and coaching signals. Both take their destinations from
 * currentlyVisibleNavItems, which can also move the shared ShellState off a curriculum that is no
 * longer available. Clicks leave through the callbacks handed in, except on the coach card, which
 * requests its settings panel itself.
 */
#include "screens/home/sidebar.hpp"

#include "l10n/app_localizations.hpp"
#include "screens/home/routed_shell.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvello::app {

using tokens::color;
using tokens::schemeOf;
using tokens::tvThemeOf;

namespace {

// Fixed colours, not taken from the theme's scheme, so they are the same in light and dark. The
// green also marks the selected destination's icon.
constexpr QRgb kGreen = 0xFF16D488;
constexpr QRgb kAmber = 0xFFF0B429;
constexpr QRgb kRed = 0xFFFF5B5B;

// shellEngineStatusLabel joins with this string and splitEngineLabel cuts at it, so both have to
// keep using the same one.
const QString kSeparator = QStringLiteral(" · ");

}  // namespace

// Puts the translated health word before the tier, as in "Ready · Fast". An empty tier still
// leaves the separator at the end, which splitEngineLabel turns into an empty detail.
QString shellEngineStatusLabel(const AppLocalizations& texts, AppHealth health, const QString& tierLabel) {
    QString status;
    switch (health) {
        case AppHealth::ready:
            status = texts.engineStatusReady();
            break;
        case AppHealth::warming:
            status = texts.engineStatusWarming();
            break;
        case AppHealth::error:
            status = texts.engineStatusError();
            break;
    }
    return status + kSeparator + tierLabel;
}

// Cuts at the first separator only: "A · B · C" gives main "A" and detail "B · C". A label without
// a separator becomes the main part whole, with an empty detail.
EngineLabelParts splitEngineLabel(const QString& label) {
    const QStringList parts = label.split(kSeparator);
    if (parts.size() < 2) return {label.trimmed(), {}};
    return {parts.first().trimmed(), parts.mid(1).join(kSeparator).trimmed()};
}

// The user's setting is tested before availability, so with coaching switched off the card shows
// the built-in tips even while availability is still unknown.
CoachSidebarInfo coachSidebarInfo(const AppLocalizations& texts, bool onDeviceSetting,
                                  std::optional<bool> available) {
    const CoachSidebarInfo builtIn{texts.sidebarCoachBuiltInTips(), texts.sidebarCoachTemplates(), false};
    if (!onDeviceSetting) return builtIn;
    // No value means the check has not finished; the last field stays false, so the dot remains
    // amber until there is an answer.
    if (!available) return {texts.sidebarCoachChecking(), texts.sidebarCoachOnDevice(), false};
    // The setting alone does not make the model exist: a machine without it gets the
    // built-in tips, shown as not available.
    if (!*available) return builtIn;
    return {texts.sidebarCoachOnDevice(), QStringLiteral("Apple Intelligence"), true};
}

QRgb healthDotColor(AppHealth health) {
    switch (health) {
        case AppHealth::ready:
            return kGreen;
        case AppHealth::warming:
            return kAmber;
        case AppHealth::error:
            return kRed;
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return kAmber;
}

// --- SidebarStatusRow

SidebarStatusRow::SidebarStatusRow(Config config, QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth only when the policy has this flag; without it, a value moved
    // to a second line would not get its extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setConfig(std::move(config));
}

// Replaces the whole configuration, so a field the caller leaves out falls back to its default,
// the key and tap handler included. The geometry update follows the assignment because a longer
// value can make the row taller.
void SidebarStatusRow::setConfig(Config config) {
    config_ = std::move(config);
    setObjectName(config_.key);
    setAccessibleName(config_.accessibleLabel);
    updateGeometry();
    update();
}

namespace {
QFont statusLabelFont() {
    return tokens::tvMonoStyle().withSize(10).withWeight(600).withLetterSpacing(0.6).font();
}
QFont statusValueFont() {
    return tokens::tvTheme().text.labelLarge.withSize(13).withWeight(600).font();
}
constexpr int kStatusPad = 12;
// The dot covers x from 12 to 20, which leaves 6 pixels before the label at 26.
constexpr int kStatusLabelX = kStatusPad + 14;
constexpr int kStatusLine = 18;

// Whether the value needs a line of its own under the label at `width`.
bool valueStacked(const SidebarStatusRow::Config& c, const QString& upperLabel, int width) {
    // An empty value needs no second line, however narrow the row is.
    if (c.value.isEmpty()) return false;
    const int room = std::max(0, width - kStatusPad - kStatusLabelX);
    const int labelW = std::min(QFontMetrics(statusLabelFont()).horizontalAdvance(upperLabel) + 2, room);
    // Space left beside the label. In a row 200 wide with a label of 52 and no reserve, it is 200
    // - 12 - (26 + 52 + 8) = 102, so a value 103 wide is stacked.
    const int beside = width - kStatusPad - c.trailingReserve - (kStatusLabelX + labelW + 8);
    return QFontMetrics(statusValueFont()).horizontalAdvance(c.value) > beside;
}
}  // namespace

// Measuring and painting both go through this text, since capitals are wider than the configured
// label and can depend on the language.
QString SidebarStatusRow::upperLabel() const {
    return localeUpperCase(textLocaleOf(this).bcp47Name(), config_.label);
}

// Takes the height at the current width, and at 200 while the width is still zero.
QSize SidebarStatusRow::sizeHint() const {
    return {200, heightForWidth(width() > 0 ? width() : 200)};
}

// One line takes 44 pixels and a detail line makes it 62; a stacked value adds 20, giving 64 or
// 82.
int SidebarStatusRow::heightForWidth(int width) const {
    return (config_.detail.isEmpty() ? 44 : 62) +
           (valueStacked(config_, upperLabel(), width) ? kStatusLine + 2 : 0);
}

// Places label and value by the same test heightForWidth uses, so the lines fit the height asked
// for. A lone line is centred, at y = 13 in a 44-pixel row; otherwise the first line starts at 10.
SidebarStatusRow::Boxes SidebarStatusRow::boxesAt(int width) const {
    const bool stacked = valueStacked(config_, upperLabel(), width);
    const int top = config_.detail.isEmpty() && !stacked ? (height() - kStatusLine) / 2 : 10;
    // The label names the card and stays whole; the value goes under it when it cannot stand
    // whole beside it.
    const int room = std::max(0, width - kStatusPad - kStatusLabelX);
    // Has to be computed as in valueStacked, or a value judged to fit beside the label could be
    // cut off.
    const int labelW = std::min(QFontMetrics(statusLabelFont()).horizontalAdvance(upperLabel()) + 2, room);
    const QRect label(kStatusLabelX, top, labelW, kStatusLine);
    // A stacked value starts under the label, and still gives up the trailing reserve at the
    // right.
    if (stacked)
        return {label, QRect(kStatusLabelX, top + kStatusLine + 2,
                             std::max(0, width - kStatusPad - config_.trailingReserve - kStatusLabelX),
                             kStatusLine)};
    const int valueLeft = kStatusLabelX + labelW + 8;
    return {label, QRect(valueLeft, top,
                         std::max(0, width - kStatusPad - config_.trailingReserve - valueLeft), kStatusLine)};
}

void SidebarStatusRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& theme = tvThemeOf(this);
    const auto& scheme = theme.scheme;
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color(config_.border.value_or(scheme.outlineVariant)), 1));
    p.setBrush(color(scheme.surfaceContainerLow));
    p.drawRoundedRect(box, 12, 12);

    const int pad = 12;
    const Boxes at = boxes();
    // Dot, label in small capitals, value at the right.
    p.setPen(Qt::NoPen);
    p.setBrush(color(config_.dot));
    p.drawEllipse(QPointF(pad + 4, at.label.top() + 9), 4, 4);
    const QFont label = statusLabelFont();
    p.setFont(label);
    p.setPen(color(scheme.onSurfaceVariant));
    p.drawText(at.label, Qt::AlignLeft | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(label), upperLabel(), at.label.width()));
    const QFont value = statusValueFont();
    p.setFont(value);
    p.setPen(color(scheme.onSurface));
    // Read from the boxes and not measured again, so the alignment cannot disagree with the
    // placement.
    const bool stacked = at.value.top() > at.label.top();
    p.drawText(at.value, (stacked ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(value), config_.value, at.value.width()));
    const int top = at.value.top();
    if (!config_.detail.isEmpty()) {
        QFont detail = tokens::tvMonoStyle().withSize(10).font();
        p.setFont(detail);
        p.setPen(color(scheme.onSurfaceVariant));
        // Hangs from the value's line, not the label's, so it moves down with a stacked value: y =
        // 34 in a 62-pixel row and 54 in an 82-pixel one, with 12 pixels below it either way.
        const QRect detailBox(pad, top + 24, width() - 2 * pad, 16);
        p.drawText(detailBox, Qt::AlignLeft | Qt::AlignVCenter,
                   TvText::elidedAtWord(QFontMetrics(detail), config_.detail, detailBox.width()));
    }
}

void SidebarStatusRow::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // the position test lets the user cancel by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && config_.onTap)
        config_.onTap();
}

// --- SidebarNavRow

SidebarNavRow::SidebarNavRow(NavItem item, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), item_(item), selected_(selected), onTap_(std::move(onTap)) {
    // The narrow strip gives its buttons the same "nav-" names, so a destination is found by one
    // object name in either bar.
    setObjectName(QStringLiteral("nav-") + NavItemMeta::name(item));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setAccessibleName(NavItemMeta::localizedLabel(item, shellTexts(this)));
}

void SidebarNavRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A destination the shell cannot go to now (a take records) is drawn faded.
    if (!isEnabled()) p.setOpacity(0.38);
    const auto& theme = tvThemeOf(this);
    const auto& scheme = theme.scheme;
    if (selected_) {
        p.setPen(QPen(color(scheme.outlineVariant), 1));
        p.setBrush(color(scheme.surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    const QRectF icon(12, (height() - 18) / 2.0, 18, 18);
    paintNavIcon(p, NavItemMeta::fallbackIcon(item_), icon,
                 color(selected_ ? kGreen : scheme.onSurfaceVariant));
    QFont font = theme.text.bodyMedium.withSize(14).withWeight(selected_ ? 600 : 400).font();
    p.setFont(font);
    p.setPen(color(selected_ ? scheme.onSurface : scheme.onSurfaceVariant));
    // The text starts 12 pixels after the icon (12 + 18 + 12 = 42) and stops 8 before the right
    // edge.
    const QRect textBox(42, 0, width() - 50, height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               TvText::elidedAtWord(QFontMetrics(font), NavItemMeta::localizedLabel(item_, shellTexts(this)),
                                    textBox.width()));
}

void SidebarNavRow::mouseReleaseEvent(QMouseEvent* event) {
    // A disabled row gets no mouse events from Qt, so the faded state needs no test here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void SidebarNavRow::changeEvent(QEvent* event) {
    // The painted label is looked up at each paint and needs only a repaint, while the accessible
    // name is a stored string and has to be set again.
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(NavItemMeta::localizedLabel(item_, shellTexts(this)));
        update();
    }
    QWidget::changeEvent(event);
}

// --- BrandWordmark

BrandWordmark::BrandWordmark(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("brand-wordmark"));
    setAccessibleName(QStringLiteral("Tarvello"));
    setFixedHeight(22);
    if (onTap_) setCursor(Qt::PointingHandCursor);
}

QSize BrandWordmark::sizeHint() const {
    const QFont font = tokens::TvTextStyle{tokens::kFamilyGeist, 19, 800, -0.4, 1.0, {}}.font();
    // The 20 extra pixels hold the dot and its gap, 18 in all, plus 2 to spare. The font has to
    // match the one in paintEvent, or the name could be clipped.
    return {QFontMetrics(font).horizontalAdvance(QStringLiteral("Tarvello")) + 20, 22};
}

void BrandWordmark::paintEvent(QPaintEvent*) {
    // Drawn rather than loaded: the mark is the product name beside a green dot, in
    // ink on a light theme and paper on a dark one.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = schemeOf(this);
    const auto brand = tvThemeOf(this).brandOrDefault();
    p.setPen(Qt::NoPen);
    p.setBrush(color(brand.accent));
    // A 12-pixel dot starting at y = 5 is centred at 11, half of the fixed height of 22.
    p.drawEllipse(QRectF(0, 5, 12, 12));
    const QFont font = tokens::TvTextStyle{tokens::kFamilyGeist, 19, 800, -0.4, 1.0, {}}.font();
    p.setFont(font);
    p.setPen(color(scheme.isDark() ? brand.paper : brand.ink));
    p.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tarvello"));
}

void BrandWordmark::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
}

// --- visibility

QList<NavItem> currentlyVisibleNavItems(const ShellEnv& env, const QList<NavItem>& items) {
    if (!env.settings) return visibleNavItems(false, items);
    // Copies: the check after the turn may outlive the caller's frame.
    const auto available = [store = env.settings, has = env.curriculumAvailable] {
        return has && has(store->l2Language.value());
    };
    const bool enabled = available();
    if (!enabled && ShellState::instance().activeNavItem.value() == NavItem::curriculum) {
        // Callers are in the middle of rebuilding their rows, so the switch to home waits for the
        // next turn of the event loop. Both conditions are tested again there: if the user has
        // moved on, or the language is back to one with a curriculum, nothing changes. When both
        // bars queue a check, the second finds home already active.
        QTimer::singleShot(0, [available] {
            auto& active = ShellState::instance().activeNavItem;
            if (active.value() == NavItem::curriculum && !available()) active.set(NavItem::home);
        });
    }
    return visibleNavItems(enabled, items);
}

// The caller has to keep the returned subscriptions; both bars move them into a member. Only a
// change of target language calls back, so a curriculum hook that starts to answer differently for
// the same language shows at the next rebuild. Without settings the list is empty.
std::vector<Subscription> watchNavVisibility(const ShellEnv& env, std::function<void()> changed) {
    std::vector<Subscription> subs;
    if (env.settings)
        subs.push_back(env.settings->l2Language.listen([changed](const QString&) { changed(); }));
    return subs;
}

// --- DesktopSidebar

DesktopSidebar::DesktopSidebar(ShellEnvPtr env, NavItem item, ShellCallbacks callbacks,
                               std::function<void()> collapse, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), item_(item), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("desktop-sidebar"));
    setFixedWidth(240);
    auto* outer = new QVBoxLayout(this);
    // The one-pixel right margin keeps the content off the divider drawn in paintEvent.
    outer->setContentsMargins(0, 0, 1, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the column fills itself, so the background painted by the sidebar
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    scroll->setWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 20, 12, 20);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    // selectNav is called without a test here and in the rows, so the callbacks have to provide
    // it; an empty std::function would throw.
    mark_ = new BrandWordmark([this] { callbacks_.selectNav(NavItem::home); });
    mark_->setToolTip(shellTexts(parent ? parent : this).navHome());
    header->addWidget(mark_);
    header->addStretch(1);
    header->addWidget(
        new ShellIconButton({.glyph = ShellGlyph::chevronLeft,
                             .size = 32,
                             .iconSize = 18,
                             .tooltipText = [](const AppLocalizations& t) { return t.sidebarCollapse(); },
                             .key = QStringLiteral("sidebar-collapse"),
                             .onTap = std::move(collapse)}));
    layout->addLayout(header);
    layout->addSpacing(16);

    // The destinations have a layout of their own, so rebuildRows can empty it without touching
    // the header or the cards.
    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    layout->addLayout(rows_);
    layout->addStretch(1);
    layout->addSpacing(16);

    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(8);
    // Without a settings store the workspace chip, coach card and microphone chip are all left
    // out, and refreshStatus tests coachCard_ for that reason. The engine card is there in either
    // case.
    if (env_->settings && env_->workspaceChip) bottom->addWidget(env_->workspaceChip(column));
    engineCard_ = new SidebarStatusRow({.key = QStringLiteral("sidebar-engine")});
    bottom->addWidget(engineCard_);
    if (env_->settings) {
        coachCard_ = new SidebarStatusRow({.key = QStringLiteral("sidebar-coach")});
        bottom->addWidget(coachCard_);
        if (env_->micChip) bottom->addWidget(env_->micChip(column));
    }
    layout->addLayout(bottom);
    layout->addSpacing(12);
    auto* version = new TvText({.text = QStringLiteral("v") + env_->displayVersion,
                                .style = tokens::tvMonoStyle().withSize(11),
                                .color = onSurfaceVariant(),
                                .opacity = 0.7,
                                .alignment = Qt::AlignCenter});
    version->setObjectName(QStringLiteral("sidebar-version"));
    layout->addWidget(version);

    // The listeners capture this sidebar, so their subscriptions are kept in a member and not
    // beyond the sidebar's life.
    subscriptions_.push_back(
        env_->healthNotifier().listen([this](const AppHealthValue&) { refreshStatus(); }));
    if (env_->settings) {
        subscriptions_.push_back(
            env_->settings->ttsModelId.listen([this](const QString&) { refreshStatus(); }));
        subscriptions_.push_back(
            env_->settings->readingVoiceMode.listen([this](ReadingVoiceMode) { refreshStatus(); }));
        subscriptions_.push_back(
            env_->settings->appleIntelligenceCoaching.listen([this](const bool&) { refreshStatus(); }));
    }
    if (env_->listenVoiceModel) subscriptions_.push_back(env_->listenVoiceModel([this] { refreshStatus(); }));
    if (env_->onDeviceCoachingAvailable)
        subscriptions_.push_back(
            env_->onDeviceCoachingAvailable->listen([this](const std::optional<bool>&) { refreshStatus(); }));
    for (auto& s : watchNavVisibility(*env_, [this] { rebuildRows(); }))
        subscriptions_.push_back(std::move(s));
    // The first fill is done by hand and does not rely on a listener firing when it is registered.
    // A sidebar built without a parent gets its rows here, but its cards stay blank until a
    // refresh after it has been given one.
    rebuildRows();
    refreshStatus();
}

DesktopSidebar::~DesktopSidebar() = default;

// Gathers the current state afresh at each call. A missing hook gives an empty name, so its line
// is still produced, with nothing filled in.
EngineStatus DesktopSidebar::engineStatus() const {
    const AppLocalizations& texts = shellTexts(this);
    const AppHealth health = env_->healthNotifier().value().health;
    const QString tier = env_->engineTierLabel ? env_->engineTierLabel() : QString();
    const QString asr = env_->recognitionModelName ? env_->recognitionModelName() : QString();
    const QString tts = env_->voiceModelName ? env_->voiceModelName() : QString();
    return {health, shellEngineStatusLabel(texts, health, tier), texts.engineRowRecognition(asr),
            texts.engineRowPronunciation(tts)};
}

void DesktopSidebar::rebuildRows() {
    // takeAt only detaches the layout item: the widget and the item are separate objects, and each
    // has to be disposed of.
    while (QLayoutItem* old = rows_->takeAt(0)) {
        retireWidget(old->widget());
        delete old;
    }
    // The selected row is the one matching the destination given at construction; if that one is
    // no longer listed, no row is highlighted.
    for (NavItem item : currentlyVisibleNavItems(*env_, allNavItems())) {
        rows_->addWidget(
            new SidebarNavRow(item, item == item_, [this, item] { callbacks_.selectNav(item); }));
    }
}

void DesktopSidebar::refreshStatus() {
    // A sidebar the frame has already replaced waits for its deletion unparented.
    if (!parentWidget()) return;
    const AppLocalizations& texts = shellTexts(this);
    const EngineStatus status = engineStatus();
    const EngineLabelParts parts = splitEngineLabel(status.label);
    // The key is passed again because setConfig replaces everything; without it the card would
    // lose its object name. No detail is set, so the tier appears only in the tooltip.
    engineCard_->setConfig({.label = texts.sidebarEngine(),
                            .value = parts.main,
                            .dot = healthDotColor(status.health),
                            .onTap = callbacks_.openEngineSettings,
                            .key = QStringLiteral("sidebar-engine"),
                            .accessibleLabel = texts.sidebarOpenEngine()});
    engineCard_->setToolTip(texts.engineRowAnalysis(parts.detail) + u'\n' + status.recognitionLine + u'\n' +
                            status.pronunciationLine);
    if (coachCard_) {
        // Without a notifier the availability counts as unknown, so the card shows the checking
        // text for as long as the setting is on.
        const auto available = env_->onDeviceCoachingAvailable ? env_->onDeviceCoachingAvailable->value()
                                                               : std::optional<bool>();
        const CoachSidebarInfo info =
            coachSidebarInfo(texts, env_->settings->appleIntelligenceCoaching.value(), available);
        coachCard_->setConfig({.label = texts.sidebarCoach(),
                               .value = info.label,
                               .dot = info.available ? kGreen : kAmber,
                               // In the shell, a page above the root (a practice session) is asked first.
                               .onTap =
                                   [this] {
                                       // Outside a ShellNavigator there is no page to ask, so the
                                       // request goes straight into the shared ShellState.
                                       if (ShellNavigator::of(this))
                                           (void)requestShellSettingsPanel(this, SettingsPanel::coach);
                                       else
                                           ShellState::instance().settingsPanelRequest.set(
                                               SettingsPanel::coach);
                                   },
                               .key = QStringLiteral("sidebar-coach"),
                               .accessibleLabel = texts.sidebarOpenCoach()});
        coachCard_->setToolTip(info.detail);
    }
}

void DesktopSidebar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // The tooltip is a stored string and has to be replaced. The navigation rows handle the
        // language change themselves, and the collapse button reads its own text again.
        mark_->setToolTip(shellTexts(this).navHome());
        refreshStatus();
    }
    QWidget::changeEvent(event);
}

void DesktopSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& scheme = schemeOf(this);
    p.fillRect(rect(), color(scheme.surfaceContainerLow));
    p.fillRect(QRect(width() - 1, 0, 1, height()), color(scheme.outlineVariant));
}

// --- MinimalSidebarStrip

MinimalSidebarStrip::MinimalSidebarStrip(ShellEnvPtr env, std::function<void(NavItem)> selectNav,
                                         std::function<void()> expand, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), selectNav_(std::move(selectNav)), hasExpand_(bool(expand)) {
    // hasExpand_ is set in the initialiser list, before the body moves the callback into the
    // button and leaves `expand` unspecified.
    setObjectName(QStringLiteral("minimal-sidebar-strip"));
    setFixedWidth(56);
    auto* layout = new QVBoxLayout(this);
    // The right margin is one pixel wider than the left, for the divider.
    layout->setContentsMargins(8, 12, 9, 8);
    layout->setSpacing(0);
    if (expand) {
        auto* button =
            new ShellIconButton({.glyph = ShellGlyph::chevronRight,
                                 .size = 40,
                                 .iconSize = 18,
                                 .tooltipText = [](const AppLocalizations& t) { return t.sidebarExpand(); },
                                 .key = QStringLiteral("sidebar-expand"),
                                 .onTap = std::move(expand)});
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addSpacing(16);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    icons_ = new QVBoxLayout(column);
    icons_->setContentsMargins(0, 0, 0, 0);
    icons_->setSpacing(4);
    scroll->setWidget(column);
    // The stretch factor gives the icons all the remaining height; when they need more, the scroll
    // bar appears.
    layout->addWidget(scroll, 1);
    for (auto& s : watchNavVisibility(*env_, [this] { rebuild(); })) subscriptions_.push_back(std::move(s));
    rebuild();
}

MinimalSidebarStrip::~MinimalSidebarStrip() = default;

void MinimalSidebarStrip::rebuild() {
    // The last item taken is the stretch, which has no widget, so retireWidget has to accept null.
    while (QLayoutItem* old = icons_->takeAt(0)) {
        retireWidget(old->widget());
        delete old;
    }
    for (NavItem item : currentlyVisibleNavItems(*env_, allNavItems())) {
        // The tooltip is passed as fixed text and not as a catalogue lookup, so a change of
        // language reaches these buttons only through a rebuild.
        icons_->addWidget(new ShellIconButton({.glyph = NavItemMeta::fallbackIcon(item),
                                               .size = 40,
                                               .iconSize = 20,
                                               .tooltip = NavItemMeta::localizedLabel(item, shellTexts(this)),
                                               .key = QStringLiteral("nav-") + NavItemMeta::name(item),
                                               .onTap = [this, item] { selectNav_(item); }}),
                          0, Qt::AlignHCenter);
    }
    // Added again after each rebuild, since the loop above removes it too; without it the icons
    // would spread over the whole height.
    icons_->addStretch(1);
}

void MinimalSidebarStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The buttons are named in the new language on the next turn: the event is still on its way
    // to the ones a rebuild retires.
    if (event->type() == QEvent::LanguageChange) QTimer::singleShot(0, this, [this] { rebuild(); });
}

void MinimalSidebarStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& scheme = schemeOf(this);
    p.fillRect(rect(), color(scheme.surfaceContainerLow));
    p.fillRect(QRect(width() - 1, 0, 1, height()), color(scheme.outlineVariant));
}

}  // namespace tarvello::app
