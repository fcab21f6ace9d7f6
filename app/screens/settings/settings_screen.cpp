/*
 * Builds the settings destination: a filterable list of panels beside the chosen panel, or list
 * and panel one at a time when the screen is narrow. Platform rules give the panel list, a query
 * matched against each panel's texts narrows it, and a table of factories creates the view.
 * Typing, choosing, resizing and language changes alter the query, active panel or open flag, then
 * usually end in one rebuild that recreates header and body. The search field survives each
 * rebuild and the panel view survives while it still applies, so both must be moved out before the
 * old body is retired.
 */
#include "screens/settings/settings_screen.hpp"

#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/settings/settings_panels.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "widgets/tv_icons.hpp"
#include "widgets/tv_search_field.hpp"
#include "widgets/tv_text.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvello::app {

namespace SettingsPanelMeta {

// The switch has no default, so a compiler can warn when a new panel lacks a label. A value
// outside the enum falls through to an empty string. The label serves the header, the navigation
// row, the placeholder view and the first search term alike.
QString localizedLabel(SettingsPanel panel, const AppLocalizations& t) {
    switch (panel) {
        case SettingsPanel::audio:
            return t.settingsPanelAudio();
        case SettingsPanel::engine:
            return t.settingsPanelEngine();
        case SettingsPanel::coach:
            return t.settingsPanelCoach();
        case SettingsPanel::review:
            return t.settingsPanelReview();
        case SettingsPanel::language:
            return t.navLanguage();
        case SettingsPanel::appearance:
            return t.appearanceTitle();
        case SettingsPanel::account:
            return t.settingsPanelAccount();
        case SettingsPanel::privacy:
            return t.settingsPanelPrivacy();
        case SettingsPanel::overlay:
            return t.settingsPanelOverlay();
        case SettingsPanel::notifications:
            return t.settingsPanelNotifications();
        case SettingsPanel::shortcuts:
            return t.settingsPanelShortcuts();
        case SettingsPanel::updates:
            return t.settingsPanelUpdates();
        case SettingsPanel::about:
            return t.settingsPanelAbout();
    }
    return {};
}

// Decides only whether a row carries the badge: a panel that answers false is still listed,
// clickable and searchable like the others.
bool isWorking(SettingsPanel panel) {
    return panel != SettingsPanel::overlay;
}

}  // namespace SettingsPanelMeta

// Starts from the full panel order and skips what the platform lacks, so display order is kept.
// With an unknown keyboard, iOS loses updates, shortcuts and overlay, Android loses updates and
// overlay, Linux loses only overlay, and macOS and Windows keep the whole list.
QList<SettingsPanel> settingsPanelsForPlatform(std::optional<bool> keyboard, SettingsPlatform platform) {
    QList<SettingsPanel> out;
    const bool mobile = platform == SettingsPlatform::iOS || platform == SettingsPlatform::android;
    for (SettingsPanel p : allSettingsPanels()) {
        if (p == SettingsPanel::updates && mobile) continue;
        // An unknown keyboard counts as none here: an empty optional compares unequal to true, so
        // shortcuts appear on iOS only once a keyboard is confirmed.
        if (p == SettingsPanel::shortcuts && platform == SettingsPlatform::iOS && keyboard != true) continue;
        if (p == SettingsPanel::overlay && platform != SettingsPlatform::macOS &&
            platform != SettingsPlatform::windows)
            continue;
        out.append(p);
    }
    return out;
}

// Checks the request against the same filtered list the screen shows, so the result cannot be a
// panel that the platform hides. Audio can be the fallback because none of the filters drops it.
SettingsPanel settingsPanelForPlatform(std::optional<SettingsPanel> panel, std::optional<bool> keyboard,
                                       SettingsPlatform platform) {
    if (panel && settingsPanelsForPlatform(keyboard, platform).contains(*panel)) return *panel;
    return SettingsPanel::audio;
}

// Search knows a panel only through this list, not through its widgets: a row text added to a
// panel must be added here too before a query can find it. Terms come from the current
// localization, so matching follows the interface language.
QStringList settingsPanelSearchTerms(SettingsPanel panel, const AppLocalizations& t) {
    QStringList terms{SettingsPanelMeta::localizedLabel(panel, t)};
    switch (panel) {
        case SettingsPanel::audio:
            terms << t.audioPanelTitle() << t.audioPanelSubtitle() << t.audioPanelMicLabel()
                  << t.audioPanelMicCheckLabel() << t.audioPanelMicCheckHint() << t.audioPanelLevelLabel()
                  << t.audioPanelLevelHint() << t.audioPanelTestLabel() << t.audioPanelTestHint()
                  << t.denoiseTitle() << t.captureCountInTitle() << t.captureCountInSubtitle()
                  << t.captureCountInLabel() << t.captureCountInHint() << t.storageTitle()
                  << t.storageSubtitle() << t.storageKeepLabel() << t.audioCleanupRemoveOlderLabel()
                  << t.audioCleanupHint();
            break;
        case SettingsPanel::engine:
            terms << t.engineStatusTitle() << t.engineStatusSubtitle() << t.engineStatusLabel()
                  << t.engineRuntimeLabel() << t.engineRuntimeHint() << t.engineDebugMetricsLabel()
                  << t.engineDebugMetricsHint() << t.engineModelTitle() << t.engineModelSubtitle()
                  << t.enginePhonemeSelectLabel() << t.engineAsrSelectHint() << t.engineAsrSelectLabel()
                  << t.engineAsrSelectHint() << t.engineVoice() << t.engineVoiceHint()
                  << t.engineAdvancedTitle() << t.engineAdvancedSubtitle();
            break;
        case SettingsPanel::coach:
            // The model families keep their own names in every language.
            terms << t.settingsPanelCoach() << t.wordCoachCoach() << QStringLiteral("Qwen")
                  << QStringLiteral("Gemma");
            break;
        case SettingsPanel::review:
            terms << t.reviewDisplayTitle() << t.reviewDisplaySubtitle() << t.reviewReadingViewLabel()
                  << t.reviewReadingViewHint() << t.reviewLiveHighlightLabel() << t.reviewLiveHighlightHint()
                  << t.reviewSoundsLine() << t.reviewSoundsLineHint() << t.reviewSoundsNotation()
                  << t.reviewSoundsNotationHint() << t.reviewStress() << t.reviewStressHint()
                  << t.reviewIntonationDisplayLabel() << t.reviewIntonationDisplayHint() << t.reviewWaveZoom()
                  << t.reviewWaveZoomHint() << t.reviewWordCoach() << t.reviewWordCoachHint()
                  << t.reviewLoopTitle() << t.reviewLoopSubtitle() << t.reviewDailyTarget()
                  << t.reviewDailyHint() << t.feedbackSensitivityTitle() << t.feedbackSensitivitySubtitle()
                  << t.feedbackSensitivityTitle() << t.settingsAutoStopLabel() << t.settingsAutoStopHint()
                  << t.settingsDrillFilterLabel() << t.settingsDrillFilterHint() << t.reviewTranscript();
            break;
        case SettingsPanel::language:
            terms << t.languagePanelInterfaceTitle() << t.languagePanelUiLanguage() << t.languagePanelUiHint()
                  << t.languagePanelPracticeTitle() << t.languagePanelPracticeSubtitle()
                  << t.languagePanelActiveL2() << t.languagePanelActiveHint() << t.languagePanelNativeL1()
                  << t.languagePanelNativeHint() << t.languagePanelAccent() << t.languagePanelAccentHint();
            break;
        case SettingsPanel::appearance:
            terms << t.appearanceTitle() << t.appearanceSubtitle() << t.appearanceThemeLabel()
                  << t.appearanceThemeHint() << t.readingTextSizeLabel() << t.readingTextSizeHint()
                  << t.reviewTextSizeLabel() << t.reviewTextSizeHint() << t.appearanceDensityLabel()
                  << t.appearanceComingSoon();
            break;
        case SettingsPanel::account:
            terms << t.accountPanelSignedOutTitle() << t.accountPanelExportData()
                  << t.accountPanelDeleteAccount() << t.settingsFactoryReset() << t.settingsFactoryResetDesc()
                  << t.settingsResetAllPreferences() << t.settingsResetAllPreferencesDesc()
                  << t.settingsReplayIntro() << t.settingsReplayIntroDesc() << t.settingsRestartOnboarding()
                  << t.settingsRestartOnboardingDesc();
            break;
        case SettingsPanel::privacy:
            terms << t.privacyPrecisionTitle() << t.privacyPrecisionSubtitle() << t.privacyShareRecordings()
                  << t.privacyShareRecordingsHint() << t.privacyUsageTitle() << t.privacyUsageSubtitle()
                  << t.privacyShareUsage() << t.privacyShareUsageHint();
            break;
        case SettingsPanel::notifications:
            terms << t.onboardingRemindersTitle() << t.notificationsRemindersHint()
                  << t.notificationsPanelSubtitle() << t.notificationsStreakLabel()
                  << t.notificationsStreakHint() << t.notificationsNewsLabel() << t.notificationsNewsHint()
                  << t.notificationsTestLabel() << t.notificationsTestHint() << t.notificationsTestButton();
            break;
        case SettingsPanel::updates:
            terms << t.updatesTitle() << t.updatesSubtitle() << t.updatesCurrentVersion() << t.updatesCheck()
                  << t.updatesWebsite() << t.updatesVisitSite();
            break;
        case SettingsPanel::about:
            terms << t.aboutTitle() << t.aboutSubtitle() << t.aboutVersionLabel()
                  << t.aboutBuildNumberLabel();
            break;
        // These two add no row texts, so only their label can match a query.
        case SettingsPanel::overlay:
        case SettingsPanel::shortcuts:
            break;
    }
    return terms;
}

// A panel matches when the whole query is a substring of a single term; words are not split, so
// two words found in different terms do not match. Spaces around the query are dropped, and a
// query of spaces alone returns the full list. For example, " QWE " becomes "qwe" and finds the
// coach panel through its literal term "Qwen".
QList<SettingsPanel> visibleSettingsPanels(const QList<SettingsPanel>& panels, const QString& query,
                                           const AppLocalizations& texts) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return panels;
    QList<SettingsPanel> out;
    for (SettingsPanel p : panels) {
        const QStringList terms = settingsPanelSearchTerms(p, texts);
        if (std::any_of(terms.begin(), terms.end(),
                        [&q](const QString& t) { return t.toLower().contains(q); }))
            out.append(p);
    }
    return out;
}

// The three hooks capture the raw pointer, not the client's ownership, so a client that is passed
// in must outlive each copy of the returned struct. Without a client they return futures that are
// already finished, notDetermined for the status and false for the other two, so callers need no
// separate null path.
SettingsNotifications SettingsNotifications::over(const NativeNotifications* client) {
    SettingsNotifications n;
    n.permissionStatus = [client] {
        return client ? client->permissionStatus()
                      : QtFuture::makeReadyFuture(NotificationPermission::notDetermined);
    };
    n.requestPermission = [client] {
        return client ? client->requestPermission() : QtFuture::makeReadyFuture(false);
    };
    n.show = [client](const QString& id, const QString& title, const QString& body) {
        return client ? client->show(id, title, body) : QtFuture::makeReadyFuture(false);
    };
    return n;
}

// Tests the hook before calling it, since calling an empty std::function throws.
QFuture<bool> SettingsScreenEnv::open(const QString& url) const {
    return openUrl ? openUrl(url) : openExternalUrl(url);
}

// The table is filled with the built-in views on the first call and lives until the program ends.
// It is returned by mutable reference so that callers can replace entries; a replacement affects
// views created afterwards, not one already on screen.
std::map<SettingsPanel, SettingsPanelFactory>& settingsPanelViews() {
    static std::map<SettingsPanel, SettingsPanelFactory> views = builtInSettingsPanelViews();
    return views;
}

// An entry that holds an empty function is treated like a missing one and gets the placeholder.
// The placeholder's label is read through the parent, so the parent should already sit where the
// localization can be found.
QWidget* makeSettingsPanelView(SettingsPanel panel, const SettingsScreenEnv& env, QWidget* parent) {
    const auto& views = settingsPanelViews();
    const auto it = views.find(panel);
    if (it != views.end() && it->second) return it->second(env, parent);
    return new StubPanel(SettingsPanelMeta::localizedLabel(panel, AppLocalizations::of(parent)), parent);
}

// ---- the common panel body ---------------------------------------------------------------

SettingsPanelList::SettingsPanelList(const QList<QWidget*>& children, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("settings-panel-column"));
    auto* layout = new QVBoxLayout(column_);
    layout->setSpacing(0);
    for (QWidget* child : children) layout->addWidget(child);
    // Takes up the spare height, so short panels stay at the top instead of spreading their rows.
    layout->addStretch(1);
    setWidget(column_);
    viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which switches the widget's background filling on. Set earlier,
    // it would be undone and the column would paint over the surface behind it.
    column_->setAutoFillBackground(false);
    applyPadding();
}

// Padding depends on the top-level window, which can change when the list is shown or moved to
// another parent. A resize alone is no trigger; the screen's rebuild both moves and shows a panel
// it keeps, which brings the padding up to date.
bool SettingsPanelList::event(QEvent* e) {
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) applyPadding();
    return QScrollArea::event(e);
}

// Measures the window, not this widget, which is narrower when the navigation column stands beside
// it. A window 599 wide gives 16 and one 600 wide gives 24. Before the list has a parent, window()
// is the list itself, so the constructor's result is provisional.
void SettingsPanelList::applyPadding() {
    const QWidget* top = window();
    const int pad = top && top->width() < 600 ? 16 : 24;
    column_->layout()->setContentsMargins(pad, pad, pad, pad);
}

// ---- navigation rows ---------------------------------------------------------------------

namespace {

// Values outside the enum get the info icon, the same one as the about panel.
TvIcon panelIcon(SettingsPanel panel) {
    switch (panel) {
        case SettingsPanel::audio:
            return TvIcon::graphicEq;
        case SettingsPanel::engine:
            return TvIcon::bolt;
        case SettingsPanel::coach:
            return TvIcon::autoAwesome;
        case SettingsPanel::review:
            return TvIcon::chatBubble;
        case SettingsPanel::language:
            return TvIcon::translate;
        case SettingsPanel::appearance:
            return TvIcon::sunny;
        case SettingsPanel::account:
            return TvIcon::stars;
        case SettingsPanel::privacy:
            return TvIcon::shieldOutlined;
        case SettingsPanel::overlay:
            return TvIcon::gridView;
        case SettingsPanel::notifications:
            return TvIcon::today;
        case SettingsPanel::shortcuts:
            return TvIcon::tableChart;
        case SettingsPanel::updates:
            return TvIcon::restart;
        case SettingsPanel::about:
            return TvIcon::info;
    }
    return TvIcon::info;
}

// One painted row of the navigation list. Selection, height, label and badge are fixed at
// construction, so a change of active panel, mode or language needs new rows; the screen makes
// them in addRows. Colours are looked up on each paint instead, so a repaint is enough for those.
class SubNavRow final : public QAbstractButton {
  public:
    SubNavRow(SettingsPanel panel, bool selected, int minHeight, QWidget* parent)
        : QAbstractButton(parent), panel_(panel), selected_(selected), minHeight_(minHeight) {
        // The panel's name makes each row's object name distinct, so a single row can be found in
        // the widget tree.
        setObjectName(QStringLiteral("settings-panel-row-") + settingsPanelName(panel));
        const auto& t = AppLocalizations::of(parent);
        label_ = SettingsPanelMeta::localizedLabel(panel, t);
        if (!SettingsPanelMeta::isWorking(panel)) badge_ = t.settingsP7Badge();
        // The row paints its label itself, so the button text and accessible name are set for code
        // and assistive tools that read them from the widget.
        setText(label_);
        setAccessibleName(label_);
        setCursor(Qt::PointingHandCursor);
        setCheckable(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    SettingsPanel panel() const { return panel_; }
    // The vertical policy is Fixed, so this height is the row's real height: 36 in the wide column
    // and 44 in the narrow list. The width is only a hint, since the row expands sideways.
    QSize sizeHint() const override { return {180, std::max(minHeight_, 36)}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const tokens::TvColorScheme& s = tokens::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Worked example for a row 176 by 36: the box runs from 4 to 172 across and 2 to 34 down,
        // the icon from 14 to 30 across and 10 to 26 down, and the label from 40 to 164.
        const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
        // Selection wins over hover: a selected row under the pointer keeps the selected colours.
        if (selected_ || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(selected_ ? s.secondaryContainer : s.surfaceContainerHigh));
            p.drawRoundedRect(box, 8, 8);
        }
        const QColor fg = QColor::fromRgba(selected_ ? s.onSecondaryContainer : s.onSurface);
        paintIcon(p, panelIcon(panel_), QRectF(box.left() + 10, box.center().y() - 8, 16, 16), fg);
        QFont f(tokens::kFamilyInter);
        f.setPixelSize(14);
        f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(fg);
        QRectF text = box.adjusted(36, 0, -8, 0);
        if (!badge_.isEmpty()) {
            QFont bf = f;
            bf.setPixelSize(11);
            bf.setWeight(QFont::Normal);
            // The badge is measured in its own smaller font and its width is taken from the
            // label's space. If the text measures 20, bw is 24; with a label area of 40 to 164 the
            // badge takes 140 to 164 and the label ends at 136, leaving a gap of 4.
            const int bw = QFontMetrics(bf).horizontalAdvance(badge_) + 4;
            p.save();
            p.setFont(bf);
            p.setPen(QColor::fromRgba(s.onSurfaceVariant));
            p.drawText(QRectF(text.right() - bw, text.top(), bw, text.height()),
                       Qt::AlignRight | Qt::AlignVCenter, badge_);
            // Brings back the label's font and colour, which the label drawn below still needs.
            p.restore();
            text.setRight(text.right() - bw - 4);
        }
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   TvText::elidedAtWord(QFontMetrics(f), label_, static_cast<int>(text.width())));
    }
    // Painting depends on underMouse(), so entering and leaving must each request a repaint;
    // otherwise the hover background would appear or vanish late.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

  private:
    SettingsPanel panel_;
    bool selected_;
    int minHeight_;
    QString label_, badge_;
};

// Takes the panel's place when a query matches nothing. Its text is read once from the parent's
// localization, so a language change needs a new instance, which a rebuild creates.
class NoSearchResults final : public QWidget {
  public:
    explicit NoSearchResults(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("settings-no-results"));
        auto* col = new QVBoxLayout(this);
        col->addStretch(1);
        auto* icon = new TvText({.text = QStringLiteral("⌕"),
                                 .style = {tokens::kFamilyInter, 32, 400},
                                 .color = onSurfaceVariant(),
                                 .alignment = Qt::AlignCenter},
                                this);
        col->addWidget(icon);
        auto* text = new TvText({.text = AppLocalizations::of(parent).settingsSearchNoResults(),
                                 .style = {tokens::kFamilyInter, 15, 400},
                                 .color = onSurfaceVariant(),
                                 .wrap = true,
                                 .alignment = Qt::AlignCenter},
                                this);
        text->setObjectName(QStringLiteral("settings-no-results-text"));
        col->addWidget(text);
        // One part of stretch above and two below put the message about a third of the way down
        // the spare height.
        col->addStretch(2);
    }
};

// The one-pixel rule between the column and the panel, in the outline colour.
class SubNavRule final : public QWidget {
  public:
    explicit SubNavRule(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(tokens::schemeOf(this).outlineVariant));
    }
};

// Takes a widget out of the tree at once but deletes it later. Detaching removes it from its
// layout, so a replacement can be added straight away; hiding it first keeps it from lingering as
// a window of its own. Deletion waits for the event loop because a rebuild is often started by a
// click inside the very widget being replaced. Children go with it, so anything worth keeping must
// be moved elsewhere beforehand. Null is accepted, which the first rebuild relies on.
void retire(QWidget* w) {
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

}  // namespace

// ---- the screen --------------------------------------------------------------------------

SettingsScreen::SettingsScreen(SettingsScreenEnv env, std::optional<SettingsPanel> initial, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      platformPanels_(settingsPanelsForPlatform(std::nullopt, SettingsPlatform::macOS)),
      active_(settingsPanelForPlatform(initial, std::nullopt, SettingsPlatform::macOS)),
      compactOpen_(initial.has_value()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    search_ = static_cast<TvSearchField*>(buildSearch(this, false));
    search_->hide();
    rebuild(true);
}

SettingsScreen::~SettingsScreen() = default;

// The callbacks hold a guarded pointer, so a call arriving after the screen is gone does nothing.
// Escape and the clear button share one path, while typed text goes through setQuery. The result
// is a TvSearchField, which the constructor's cast depends on.
QWidget* SettingsScreen::buildSearch(QWidget* parent, bool autofocus) {
    QPointer<SettingsScreen> self(this);
    TvSearchField::Config c;
    c.hint = AppLocalizations::of(parent ? parent : this).settingsSearchPlaceholder();
    c.onChanged = [self](const QString& text) {
        if (self) self->setQuery(text);
    };
    c.onEscape = [self] {
        if (self) self->clearQuery();
    };
    c.onClear = [self] {
        if (self) self->clearQuery();
    };
    c.size = TvButtonSize::md;
    c.autofocus = autofocus;
    c.fieldKey = QStringLiteral("settings-search-field");
    c.clearKey = QStringLiteral("settings-search-clear");
    return new TvSearchField(std::move(c), parent);
}

// Computed afresh on each call from the current query and language, so callers that compare before
// and after must call it on both sides of the change.
QList<SettingsPanel> SettingsScreen::visiblePanels() const {
    return visibleSettingsPanels(platformPanels_, query_, AppLocalizations::of(this));
}

// Applies typed text with as little rebuilding as possible. When the active panel no longer
// matches, the first match becomes active: with audio active, a query that leaves only coach
// switches to coach. When nothing matches, the active panel is remembered, so it returns once the
// query matches it again.
void SettingsScreen::setQuery(const QString& text) {
    if (text == query_) return;
    // Must be taken before query_ changes; it tells whether the no-results view is currently
    // showing.
    const bool wasEmpty = visiblePanels().isEmpty();
    const SettingsPanel before = active_;
    query_ = text;
    const QList<SettingsPanel> visible = visiblePanels();
    if (!visible.isEmpty() && !visible.contains(active_)) active_ = visible.first();
    // Typing that keeps the panel only refills the column.
    if (navList_ && active_ == before && visible.isEmpty() == wasEmpty && modeFor(width()) == mode_) {
        refillNav(visible);
        // The short path skips rebuild, which otherwise updates this button.
        if (QAbstractButton* clear = search_->clearButton()) clear->setVisible(!query_.trimmed().isEmpty());
    } else
        rebuild();
}

// Empties the list in place, leaving the search field, its focus and the shown panel untouched.
// Deleting a layout item does not delete its widget, so rows are retired separately; the trailing
// stretch has no widget and only its item is deleted.
void SettingsScreen::refillNav(const QList<SettingsPanel>& visible) {
    auto* list = static_cast<QVBoxLayout*>(navList_->layout());
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget()) retire(w);
        delete item;
    }
    addRows(visible, list);
}

// Reads mode_ and uses navList_ as the rows' parent, so both must be set before the call. Only the
// wide column marks the active panel, since the narrow list has no panel beside it.
void SettingsScreen::addRows(const QList<SettingsPanel>& visible, QVBoxLayout* into) {
    QPointer<SettingsScreen> self(this);
    const bool wide = mode_ == Mode::wide;
    for (SettingsPanel p : visible) {
        auto* row = new SubNavRow(p, wide && p == active_, wide ? 36 : 44, navList_);
        QObject::connect(row, &QAbstractButton::clicked, this, [self, p] {
            if (self) self->choose(p);
        });
        into->addWidget(row);
        // Needed when refilling: a child added to a parent that is already visible stays hidden
        // until it is shown.
        row->show();
    }
    into->addStretch(1);
}

// Resets the filter but keeps the active panel, including one that the search itself had switched
// to.
void SettingsScreen::clearQuery() {
    query_.clear();
    if (search_->lineEdit()->text() != QString()) {
        // Clearing the text would otherwise report a change and could run setQuery in the middle
        // of this reset. The single rebuild below updates the list and the clear button instead.
        const QSignalBlocker block(search_->lineEdit());
        search_->lineEdit()->clear();
    }
    rebuild();
    search_->lineEdit()->setFocus();
}

// The query stays, so the list remains filtered after a choice. In the wide layout, choosing the
// panel already shown keeps its view and state; from the narrow list the view is created anew,
// because the list mode retires it.
void SettingsScreen::choose(SettingsPanel panel) {
    active_ = panel;
    // Only the narrow list opens its panel: a choice in the wide column leaves a later
    // narrowing on the list.
    if (mode_ != Mode::wide) compactOpen_ = true;
    rebuild();
}

// At 600 or more the result is wide, whatever the open flag says. At 400 an open panel shows
// alone, unless the query matches nothing: then the list mode takes over, since it holds the
// search field needed to change the query. The flag itself is untouched, so the panel returns when
// something matches.
SettingsScreen::Mode SettingsScreen::modeFor(int width) const {
    if (width >= kWideWidth) return Mode::wide;
    return compactOpen_ && !visiblePanels().isEmpty() ? Mode::compactPanel : Mode::compactList;
}

// Rebuilds only when the width crosses into another mode; resizing within one mode is left to the
// layouts.
void SettingsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (modeFor(width()) != mode_) rebuild();
}

// The constructor's layout was chosen before the real width was known, so the mode is checked
// again here, ahead of the focus test that depends on it.
void SettingsScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (modeFor(width()) != mode_) rebuild();
    // The wide column's field takes the keyboard when the screen opens.
    if (!focusedOnce_ && mode_ == Mode::wide) {
        focusedOnce_ = true;
        search_->lineEdit()->setFocus();
    }
}

// Labels, rows and panel texts are read at construction, so a new language means creating them
// again.
void SettingsScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        // The field outlives every rebuild: its placeholder follows the language here.
        search_->setHint(AppLocalizations::of(this).settingsSearchPlaceholder());
        retire(panelView_);
        // Clearing the pointer makes rebuild create a fresh view. Left set, it would be taken for
        // a view worth keeping, since its panel is still the active one.
        panelView_ = nullptr;
        rebuild(true);
    }
}

// Recreates header and body from the query, active panel and width. The order matters: settle the
// mode, rescue the search field and panel view, retire the old parts, then build the new ones
// around what was kept.
void SettingsScreen::rebuild(bool /*force*/) {
    const auto& t = AppLocalizations::of(this);
    // A width of zero says nothing about the final size yet, so it is treated as wide until a
    // resize or show event corrects it.
    const Mode mode = modeFor(width() > 0 ? width() : kWideWidth);
    const QList<SettingsPanel> visible = visiblePanels();
    const bool showsPanel = mode != Mode::compactList && !visible.isEmpty();
    mode_ = mode;

    // The search field and the shown panel outlive a rebuild: typing keeps its focus and the
    // panel keeps its state while the list filters.
    const bool hadFocus = search_->lineEdit()->hasFocus();
    search_->setParent(this);
    search_->hide();
    // The view is dropped when no panel will be visible or another one is active. Returning to the
    // narrow list therefore discards the panel's widget state.
    if (panelView_ && (!showsPanel || shownPanel_ != active_)) {
        retire(panelView_);
        panelView_ = nullptr;
    }
    if (panelView_) {
        panelView_->setParent(this);
        panelView_->hide();
    }
    retire(body_);
    retire(header_);
    // The old list goes away with the body. Modes without a list leave this null, and setQuery
    // takes that as a sign to rebuild.
    navList_ = nullptr;

    const QString label = SettingsPanelMeta::localizedLabel(active_, t);
    QPointer<SettingsScreen> self(this);
    DesktopHeader::Config hc;
    hc.eyebrow = t.settingsEyebrow(localeUpperCase(t.localeName(), label));
    hc.title = mode == Mode::compactPanel ? label : t.navSettings();
    hc.stackedBelowWidth = 880;
    if (mode == Mode::compactPanel)
        hc.back = [self] {
            if (!self) return;
            self->compactOpen_ = false;
            self->rebuild();
        };
    header_ = new DesktopHeader(std::move(hc), this);
    header_->setObjectName(QStringLiteral("settings-header"));
    layout()->addWidget(header_);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("settings-body"));
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);

    // Yields the widget for the panel area: the no-results view, the rescued view or a new one.
    // shownPanel_ is recorded only on creation, so the next rebuild can tell whether the view
    // still belongs to the active panel. The no-results view is not stored in panelView_, which
    // stays null meanwhile.
    const auto placePanel = [&](QWidget* parent) -> QWidget* {
        if (visible.isEmpty()) return new NoSearchResults(parent);
        if (!panelView_) {
            panelView_ = makeSettingsPanelView(active_, env_, parent);
            shownPanel_ = active_;
        }
        panelView_->setParent(parent);
        return panelView_;
    };

    if (mode == Mode::wide) {
        auto* row = new QHBoxLayout(body_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        nav_ = new QWidget(body_);
        nav_->setObjectName(QStringLiteral("settings-subnav"));
        nav_->setFixedWidth(kSubNavWidth);
        auto* col = new QVBoxLayout(nav_);
        col->setContentsMargins(12, 12, 12, 12);
        col->setSpacing(8);
        search_->setParent(nav_);
        col->addWidget(search_);
        auto* scroll = new QScrollArea(nav_);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Under the window from the start: its rows read their texts and theme there.
        navList_ = new QWidget(scroll);
        auto* list = new QVBoxLayout(navList_);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(2);
        addRows(visible, list);
        scroll->setWidget(navList_);
        col->addWidget(scroll, 1);
        row->addWidget(nav_);
        auto* rule = new SubNavRule(body_);
        rule->setObjectName(QStringLiteral("settings-subnav-rule"));
        row->addWidget(rule);
        row->addWidget(placePanel(body_), 1);
    } else if (mode == Mode::compactPanel) {
        auto* col = new QVBoxLayout(body_);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(placePanel(body_), 1);
    } else {
        auto* col = new QVBoxLayout(body_);
        col->setContentsMargins(16, 8, 16, 8);
        col->setSpacing(8);
        search_->setParent(body_);
        col->addWidget(search_);
        if (visible.isEmpty()) {
            col->addWidget(new NoSearchResults(body_), 1);
        } else {
            auto* scroll = new QScrollArea(body_);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            navList_ = new QWidget(scroll);
            auto* list = new QVBoxLayout(navList_);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(2);
            addRows(visible, list);
            scroll->setWidget(navList_);
            col->addWidget(scroll, 1);
        }
    }
    // The clear button only while there is something to clear.
    if (QAbstractButton* clear = search_->clearButton()) clear->setVisible(!query_.trimmed().isEmpty());
    // Still being a child of the screen means that no layout took the field, as when a narrow
    // window shows a panel; it then stays hidden. Elsewhere it was hidden explicitly above and
    // needs an explicit show before it can take focus back.
    if (search_->parentWidget() != this) {
        search_->show();
        if (hadFocus) search_->lineEdit()->setFocus();
    }
    // Moving a widget to a new parent hides it, so a kept view has to be shown again.
    if (panelView_) panelView_->show();
    body_->show();
    header_->show();
}

}  // namespace tarvello::app
