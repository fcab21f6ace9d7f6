// The pieces of chrome one by one: header, top bar, phone bar and rail with the
// more-sheet, sidebar and strip.
#include "screens/home/desktop_header.hpp"
#include "screens/home/phone_nav.hpp"
#include "screens/home/sidebar.hpp"
#include "shell_fixture.hpp"
#include "widgets/tv_button.hpp"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMenu>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// The label doubles as the key, and the header tests find each button again by that name with
// findChild. The button starts without a parent; the lookups through the header work because the
// header takes its actions in as descendants.
QWidget* action(const char* label) {
    return new TvButton({.onPressed = [] {}, .label = label, .key = label});
}

// Pins both width limits from each side. With actions the header stacks at 879 and not at 880;
// without actions it stays on one line even at 300. The compact set replaces the full one at 599
// and not at 600.
TEST_F(ShellTest, HeaderStacksBelowItsWidthAndUsesCompactActionsBelowTheirs) {
    ShellWindow window({1400, 900});
    struct Case {
        int width;
        bool withActions;
        int compactWidth;
        bool stacked;
        bool compact;
    };
    // Columns: width, whether actions are given, the compact limit (0 for none), then the expected
    // stacked and compact states. In the last two rows the header is stacked at both widths, so
    // only the compact choice changes between them.
    const Case cases[] = {
        {879, true, 0, true, false},  {880, true, 0, false, false},  {300, false, 0, false, false},
        {599, true, 600, true, true}, {600, true, 600, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        DesktopHeader::Config config{.eyebrow = "Today", .title = "Practice"};
        if (c.withActions) config.actions = {action("a1"), action("a2")};
        // A limit of 0 leaves the compact fields of the config untouched, so those cases also
        // cover a header that has no compact set at all.
        if (c.compactWidth) {
            config.compactActions = QList<QWidget*>{action("c1")};
            config.compactActionsWidth = c.compactWidth;
        }
        auto* header = window.hold(new DesktopHeader(config, &window));
        header->setGeometry(0, 0, c.width, 200);
        settle();
        EXPECT_EQ(header->isStacked(), c.stacked);
        EXPECT_EQ(header->usesCompactActions(), c.compact);
        if (c.compactWidth) {
            // Both sets stay in the header and swap visibility: at 599 "c1" shows and "a1" is
            // hidden, at 600 the other way round. A header that dropped the unused set would make
            // one of these lookups return null.
            EXPECT_EQ(header->findChild<QWidget*>("c1")->isVisible(), c.compact);
            EXPECT_EQ(header->findChild<QWidget*>("a1")->isVisible(), !c.compact);
        }
        delete header;
    }
}

// At 600, below the 880 that one line needs, the header is stacked, so stretchActions can take
// effect. One action fills the row; with two, neither may be stretched over it.
TEST_F(ShellTest, StackedHeaderStretchesALoneActionOnly) {
    ShellWindow window({1400, 900});
    for (int count : {1, 2}) {
        DesktopHeader::Config config{.title = "Practice", .stretchActions = true};
        for (int i = 0; i < count; ++i) config.actions.append(action(i ? "s2" : "s1"));
        auto* header = window.hold(new DesktopHeader(config, &window));
        header->setGeometry(0, 0, 600, 240);
        settle();
        ASSERT_TRUE(header->isStacked());
        const int width = header->findChild<QWidget*>("s1")->width();
        // A lone action gets the header's width less 80, here 600 - 80 = 520. Of two actions the
        // first has to stay below 300, half the header's width.
        if (count == 1)
            EXPECT_EQ(width, 600 - 80);
        else
            EXPECT_LT(width, 300);
        delete header;
    }
}

// Covers the bar in both states: with no settings store it has the same fixed height but no child
// widgets and a null chip; with a store it has the language chip. Code that uses chip() must
// therefore allow for null.
TEST_F(ShellTest, TopBarIsAnEmpty36HighStripWithoutAStore) {
    ShellWindow window({1200, 800});
    auto* bar = window.hold(new AppTopBar(share(), {}, {}, true, &window));
    EXPECT_EQ(bar->height(), 36);
    EXPECT_EQ(bar->chip(), nullptr);
    EXPECT_TRUE(bar->findChildren<QWidget*>().isEmpty());

    StoreAccount account;
    // The store goes into env before share() is called for the second bar. The first bar was built
    // from an environment without one.
    env.settings = account.store.get();
    int manage = 0, changed = 0;
    auto* withStore = window.hold(new AppTopBar(
        share(), [&] { ++manage; }, [&] { ++changed; }, true, &window));
    ASSERT_NE(withStore->chip(), nullptr);
    // The menu holds the current pair and the way to the language settings.
    QMenu* menu = withStore->chip()->buildMenu();
    EXPECT_NE(menu->findChild<QAction*>("topbar-language-pair-fr-fr"), nullptr);
    // The two counters tell the callbacks apart. "manage" runs the first callback alone, giving
    // (1, 0); the key of a pair runs the second alone, giving (1, 1). Choosing the pair that is
    // already current still reports a change.
    withStore->chip()->choose("manage");
    EXPECT_EQ(std::make_pair(manage, changed), std::make_pair(1, 0));
    withStore->chip()->choose("fr-fr");
    EXPECT_EQ(std::make_pair(manage, changed), std::make_pair(1, 1));
}

// As the rail gets lower it gives up captions first and centring second: at 404 it has five
// captions and is centred, at 350 one caption and is still centred, at 300 one caption and is laid
// out from the top.
TEST_F(ShellTest, RailShowsCaptionsByItsHeight) {
    ShellWindow window({700, 900});
    struct Case {
        int height;
        int captions;
        bool centred;
    };
    for (const Case& c : {Case{404, 5, true}, Case{350, 1, true}, Case{300, 1, false}}) {
        SCOPED_TRACE(c.height);
        auto* rail = window.hold(new PhoneNavigationRail(share(), NavItem::drills, {}, &window));
        rail->setGeometry(0, 0, 84, c.height);
        settle();
        int shown = 0;
        // captionShown() is a bool, so adding it counts the entries whose caption shows.
        for (PhoneNavEntry* e : rail->entries()) shown += e->captionShown();
        EXPECT_EQ(shown, c.captions);
        // Index 2 is the drills entry, selected when the rail was built. Together with the count
        // of 1 this proves that the one caption left on a low rail is the selected one.
        EXPECT_TRUE(rail->entries()[2]->captionShown()) << "the selected caption always shows";
        EXPECT_EQ(rail->entriesCentred(), c.centred);
        const int firstTop = rail->entries()[0]->y();
        // 12 is the top inset of an uncentred rail. Centred at 350, the first entry must lie below
        // that inset; at 300 it must sit exactly on it.
        if (c.height == 350) {
            EXPECT_GT(firstTop, 12);
        }
        if (!c.centred) {
            EXPECT_EQ(firstTop, 12);
        }
        delete rail;
    }
}

// History has no cell of its own in the bar, so More stands in for it as the selected cell, and
// the sheet behind More marks the real destination.
TEST_F(ShellTest, BarHighlightsMoreForAnOverflowItemAndTheSheetMarksIt) {
    ShellWindow window({390, 844});
    NavItem selected = NavItem::home;
    // Starts at home and is written by the callback alone, so the value errors at the end proves
    // that the tap on the row reached selectNav.
    ShellCallbacks callbacks{.selectNav = [&](NavItem i) { selected = i; }};
    auto* bar = window.hold(new PhoneNavigationBar(share(), NavItem::history, callbacks, &window));
    ASSERT_EQ(bar->entries().size(), 5);
    EXPECT_TRUE(bar->findChild<PhoneNavEntry*>("nav-more")->selected());
    EXPECT_FALSE(bar->findChild<PhoneNavEntry*>("nav-home")->selected());
    EXPECT_EQ(bar->findChild<PhoneNavEntry*>("nav-more")->caption(), "More");

    // The bar opens the sheet itself on this click. The test then finds it among the window's
    // descendants, since the click hands nothing back.
    QTest::mouseClick(bar->findChild<PhoneNavEntry*>("nav-more"), Qt::LeftButton);
    auto* sheet = window.findChild<PhoneMoreSheet*>();
    ASSERT_NE(sheet, nullptr);
    // Without a store: the six destinations, the divider and the speech models only.
    const auto rows = sheet->findChildren<MoreSheetRow*>();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_TRUE(sheet->findChild<MoreSheetRow*>("nav-history")->config().selected);
    EXPECT_FALSE(sheet->findChild<MoreSheetRow*>("nav-errors")->config().selected);
    EXPECT_EQ(sheet->findChild<MoreSheetRow*>("nav-curriculum"), nullptr);
    EXPECT_EQ(sheet->findChild<MoreSheetRow*>("nav-settings-audio"), nullptr);
    EXPECT_EQ(sheet->findChild<MoreSheetRow*>("nav-settings-engine")->config().subtitle, "Ready");
    QTest::mouseClick(sheet->findChild<MoreSheetRow*>("nav-errors"), Qt::LeftButton);
    // findChild also finds hidden widgets, so the null check below needs the sheet to be
    // destroyed, not merely hidden; the pending events have to run first.
    settle();
    EXPECT_EQ(selected, NavItem::errors);
    EXPECT_EQ(window.findChild<PhoneMoreSheet*>(), nullptr) << "a choice closes the sheet";
}

// A caption the bar would cut with an ellipsis is no name a learner can read: in each of the
// thirteen interface languages every entry's caption, selected or not, fits its box whole.
TEST_F(ShellTest, BarCaptionsFitWholeInEveryInterfaceLanguage) {
    ShellWindow window({390, 844});
    for (const QString& locale : supportedLocaleCodes()) {
        // The locale is set before the bar is built, so the captions are laid out in that language
        // from the start. The temporary byte array lives until the call returns, which keeps the
        // pointer valid for its duration.
        window.setLocale(locale.toLatin1().constData());
        // Two selections put the selected caption font on different cells: with history it is More
        // that is drawn as selected, so its caption has to fit in that font too.
        for (const NavItem current : {NavItem::home, NavItem::history}) {
            auto* bar = window.hold(new PhoneNavigationBar(share(), current, {}, &window));
            for (PhoneNavEntry* e : bar->entries())
                EXPECT_TRUE(e->captionFits())
                    << locale.toStdString() << ": \"" << e->caption().toStdString() << "\" is "
                    << QFontMetrics(phoneNavCaptionFont(e, e->selected())).horizontalAdvance(e->caption())
                    << " px wide" << (e->selected() ? ", selected" : "");
            delete bar;
        }
    }
}

// A screen reader names each control of the compact navigation as it reads: the bar's cells
// and the rail's entries by their captions (also where a short rail hides them), the More
// sheet's rows by their titles, and each follows a change of the interface language.
TEST_F(ShellTest, CompactNavigationIsNamedInTheInterfaceLanguage) {
    // Bar and rail are built once, before the loop over the languages. From the second language
    // on, the checks therefore prove that existing entries are renamed, not just that new ones are
    // named correctly.
    ShellWindow window({390, 844});
    auto* bar = window.hold(new PhoneNavigationBar(share(), NavItem::home, {}, &window));
    auto* rail = new PhoneNavigationRail(share(), NavItem::home, {}, &window);
    rail->setGeometry(0, 0, 84, 300);  // short: only the selected caption shows
    // The rail is created without hold(), so the test shows it here and deletes it at the end.
    rail->show();
    for (const char* locale : {"en", "de", "ja"}) {
        SCOPED_TRACE(locale);
        window.setLocale(locale);
        const AppLocalizations& t = AppLocalizations::of(&window);
        // The casts give both elements one type, which a braced list in a range-for needs; the bar
        // and the rail then share the checks through their common base.
        for (PhoneNavBase* nav : {static_cast<PhoneNavBase*>(bar), static_cast<PhoneNavBase*>(rail)})
            for (PhoneNavEntry* e : nav->entries()) {
                EXPECT_FALSE(e->accessibleName().isEmpty()) << e->objectName().toStdString();
                // On the rail this also covers entries whose caption is hidden at height 300:
                // caption() still returns the text, and the accessible name has to match it.
                EXPECT_EQ(e->accessibleName(), e->caption()) << e->objectName().toStdString();
            }
        EXPECT_EQ(bar->findChild<PhoneNavEntry*>("nav-more")->accessibleName(), t.navMore());
        EXPECT_EQ(bar->findChild<PhoneNavEntry*>("nav-home")->accessibleName(), t.navHome());
        // Unlike the bar and the rail, the sheet is opened anew in each language and closed again,
        // so its names are checked as first built.
        auto* sheet = showPhoneMoreSheet(NavItem::home, bar, share(), {});
        const auto rows = sheet->findChildren<MoreSheetRow*>();
        // Without this the loop below would pass on a sheet that has no rows.
        ASSERT_FALSE(rows.isEmpty());
        for (MoreSheetRow* row : rows) EXPECT_EQ(row->accessibleName(), row->config().title);
        EXPECT_EQ(sheet->findChild<MoreSheetRow*>("nav-history")->accessibleName(), t.navHistory());
        // The engine row keeps its title as its name and carries the status as its description, so
        // the two are read as separate pieces of information.
        EXPECT_EQ(sheet->findChild<MoreSheetRow*>("nav-settings-engine")->accessibleDescription(),
                  t.engineStatusReady());
        sheet->close();
        settle();
    }
    delete rail;
}

// Shows the order of the remedies. "Sprechen Sie frei" breaks into "Sprechen" and "Sie frei" at
// full size; "Entrenamiento" has no place to break and is set smaller on one line; the last word
// is shrunk as well and still reported as not fitting.
TEST_F(ShellTest, ALongCaptionBreaksOntoTwoLinesOrShrinksBeforeItIsCut) {
    ShellWindow window({390, 844});
    const struct {
        const char16_t* caption;
        QStringList lines;  // empty: not checked
        bool smaller, fits;
    } cases[] = {
        {u"Home", {"Home"}, false, true},
        {u"Sprechen Sie frei", {"Sprechen", "Sie frei"}, false, true},
        {u"自由に話してください", {}, false, true},
        {u"Entrenamiento", {"Entrenamiento"}, true, true},
        {u"Donaudampfschifffahrtsgesellschaft", {}, true, false},
    };
    // The font for the selected state is the starting size that each result is compared with.
    const QFont font = phoneNavCaptionFont(&window, true);
    for (const auto& c : cases) {
        const QString caption = QString::fromUtf16(c.caption);
        const PhoneNavCaption set = phoneNavCaption(caption, font);
        SCOPED_TRACE(caption.toStdString());
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(set.lines, c.lines);
        }
        // Spaces are removed on both sides because a line break swallows one: "Sprechen" and "Sie
        // frei" join to "SprechenSiefrei", the caption without its spaces. This proves that no
        // letter is lost and no ellipsis added, even where the caption does not fit.
        EXPECT_EQ(set.lines.join(QString()).remove(' '), QString(caption).remove(' '));
        EXPECT_LE(set.lines.size(), 2);
        EXPECT_EQ(set.font.pixelSize() < font.pixelSize(), c.smaller);
        // 9 pixels is the floor for shrinking. A caption still too wide there is reported through
        // fits instead of being made smaller.
        EXPECT_GE(set.font.pixelSize(), 9);
        EXPECT_EQ(set.fits, c.fits);
    }
}

// A stored name made of blanks counts as no name, so the row falls back to the system default and
// never shows an empty subtitle.
TEST_F(ShellTest, SheetNamesTheStoredMicrophoneOrTheSystemDefault) {
    StoreAccount account;
    env.settings = account.store.get();
    ShellWindow window({390, 844});
    auto* bar = window.hold(new PhoneNavigationBar(share(), NavItem::home, {}, &window));
    // The first element spells out the pair type; the second can then be a plain braced list that
    // converts to it.
    for (const auto& [name, shown] :
         {std::pair<QString, QString>{"   ", "System default"}, {"USB Mic", "USB Mic"}}) {
        // The write is awaited before the sheet is opened, so the row is built from the name just
        // stored.
        await(account.store->setMicDevice(QStringLiteral("dev"), name));
        auto* sheet = showPhoneMoreSheet(NavItem::home, bar, share(), {});
        EXPECT_EQ(sheet->findChild<MoreSheetRow*>("nav-settings-audio")->config().subtitle, shown);
        sheet->close();
        settle();
    }
}

// Runs the sheet first for a learner with one pair, where the language row must be missing, then
// for one with several, where the row shows the badges, follows the store and opens the pair
// sheet. The microphone row is tried at the end.
TEST_F(ShellTest, SheetOffersThePracticeLanguageToALearnerOfSeveralPairsAndTheAudioRowPicksTheMic) {
    StoreAccount account;
    env.settings = account.store.get();
    std::vector<QWidget*> micPickers;
    std::vector<std::pair<QWidget*, int>> sheetsOpened;
    env.openMicPicker = [&](QWidget* context) { micPickers.push_back(context); };
    int changed = 0;
    ShellCallbacks callbacks{.languagePairChanged = [&] { ++changed; }};
    ShellWindow window({390, 844});
    auto* bar = window.hold(new PhoneNavigationBar(share(), NavItem::home, callbacks, &window));
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several pairs" : "one pair");
        // Replaced in each round before the sheet is opened. `several` is captured by value
        // because env keeps the function beyond the round: the sheet opened after the loop still
        // has it, when the loop variable is gone.
        env.languagePairs.load = [&, several] {
            LanguagePairChoices c;
            c.several = several;
            // Acts as a learner who picks a pair at once: it records the context widget, reports
            // the change and returns a finished future.
            c.openSheet = [&](QWidget* context, std::function<void()> onChanged, std::function<void()>) {
                sheetsOpened.emplace_back(context, 0);
                if (onChanged) onChanged();
                return QtFuture::makeReadyFuture();
            };
            return QtFuture::makeReadyFuture(c);
        };
        env.languagePairs.badges = [](QWidget* parent) -> QWidget* {
            auto* w = new QWidget(parent);
            w->setObjectName("pair-badges");
            return w;
        };
        auto* sheet = showPhoneMoreSheet(NavItem::home, bar, share(), callbacks);
        // The choices arrive through a future, so the row is looked up only after the pending
        // events have run.
        settle();
        auto* row = sheet->findChild<MoreSheetRow*>("nav-practice-language");
        EXPECT_EQ(row != nullptr, several);
        // With one pair there is no row to test. The sheet is closed before the next round so that
        // its findChild checks do not meet this one.
        if (!row) {
            sheet->close();
            settle();
            continue;
        }
        // A QPointer turns null when its widget is destroyed, so the later comparison with nullptr
        // shows that the old badges were deleted and not just covered by new ones.
        QPointer<QWidget> badges = row->findChild<QWidget*>("pair-badges");
        EXPECT_NE(badges, nullptr) << "the pair's badges are its subtitle";
        // The row follows a pair changed while the sheet stays open.
        await(account.store->setLanguagePair("en", "de-DE"));
        settle();
        EXPECT_EQ(badges, nullptr) << "the old badges are gone";
        EXPECT_NE(row->findChild<QWidget*>("pair-badges"), nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        ASSERT_EQ(sheetsOpened.size(), 1u);
        // The pair sheet is opened with the bar as its context, not the row or the More sheet,
        // which is gone by the end of this click.
        EXPECT_EQ(sheetsOpened[0].first, bar);
        // The total is 1 although the pair was also written to the store above: the callback comes
        // from the choice in the pair sheet, not from the store's own change.
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(window.findChild<PhoneMoreSheet*>(), nullptr);
    }
    auto* sheet = showPhoneMoreSheet(NavItem::home, bar, share(), callbacks);
    // This click takes the same route as the language row: the picker must receive the bar as its
    // context, and must be called once.
    QTest::mouseClick(sheet->findChild<MoreSheetRow*>("nav-settings-audio"), Qt::LeftButton);
    settle();
    EXPECT_EQ(micPickers, std::vector<QWidget*>{bar}) << "Audio opens the microphone picker";
}

// The pill paints the pair's badges and names the pair by the languages' names, in the interface
// language, and follows a change of the pair and of the language.
TEST_F(ShellTest, ThePillShowsThePairsBadgesAndNamesItsLanguages) {
    StoreAccount account;
    env.settings = account.store.get();
    await(account.store->setL1Language("other"));
    await(account.store->setL2Language("en-US"));
    ShellWindow window({1600, 900});
    auto* top = window.hold(new AppTopBar(share(), {}, {}, true, &window));
    window.show();
    settle();
    struct Case {
        const char* locale;
        const char* l1;
        const char* l2;
        const char* name;
        const char* badges;
    };
    // The name uses full language names and the badges short codes, both by the interface
    // language: English is "EN" in German and "АН" in Russian. "other" has no code, so its badge
    // is the whole word, as in "Andere → EN".
    const Case cases[] = {
        {"en", "other", "en-US", "Other → English", "Other → EN"},
        {"de", "other", "en-US", "Andere → Englisch", "Andere → EN"},
        {"ru", "other", "en-US", "Другой → Английский", "Другой → АН"},
        {"de", "fr-FR", "de-DE", "Französisch → Deutsch", "FR → DE"},
        {"en", "en-US", "fr-FR", "English → French", "EN → FR"},
        {"ja", "ru", "en-US", "ロシア語 → 英語", "RU → EN"},
    };
    // One pill serves all the cases, so each round after the first checks an update. The two
    // languages are stored by separate writes; the pill is read after both, never with half of the
    // new pair.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        window.setLocale(c.locale);
        await(account.store->setL1Language(c.l1));
        await(account.store->setL2Language(c.l2));
        settle();
        EXPECT_EQ(top->chip()->accessibleName(), QString::fromUtf8(c.name));
        EXPECT_EQ(top->chip()->badges(), QString::fromUtf8(c.badges));
        QMenu* menu = top->chip()->buildMenu();
        // The menu's first entry bears the same text as the pill's accessible name, so the two
        // must change together.
        EXPECT_EQ(menu->actions().value(0)->text(), QString::fromUtf8(c.name));
        delete menu;
    }
}

// The future returned by openMenu stands for the open menu. While it is unfinished a second click
// must not open another; once it has finished, the pill has to work again.
TEST_F(ShellTest, ThePillOpensThePairMenuOnceWhileItIsOpen) {
    StoreAccount account;
    env.settings = account.store.get();
    int opened = 0;
    auto pending = std::make_shared<QPromise<void>>();
    // Started but not finished, the promise keeps its future pending, which the pill has to treat
    // as a menu that is still open.
    pending->start();
    env.languagePairs.openMenu = [&](QWidget*, std::function<void()>, std::function<void()>) {
        ++opened;
        return pending->future();
    };
    ShellWindow window({1600, 900});
    auto* top = window.hold(new AppTopBar(share(), {}, {}, true, &window));
    window.show();
    settle();
    QTest::mouseClick(top->chip(), Qt::LeftButton);
    QTest::mouseClick(top->chip(), Qt::LeftButton);
    settle();
    EXPECT_EQ(opened, 1);
    // Because openMenu is set, the pill must use it in place of the menu it would build itself.
    EXPECT_EQ(window.findChild<QMenu*>(), nullptr) << "the pill's own one-pair menu stays closed";
    pending->finish();
    settle();
    QTest::mouseClick(top->chip(), Qt::LeftButton);
    settle();
    EXPECT_EQ(opened, 2);
}

// With no store the curriculum row and the coach card are missing, which leaves ten destinations
// and the engine card with its status.
TEST_F(ShellTest, SidebarWithoutAStoreShowsRowsEngineAndVersionOnly) {
    ShellWindow window({1200, 800});
    env.engineTierLabel = [] { return QString(); };
    env.recognitionModelName = [] { return QStringLiteral("Whisper small"); };
    env.voiceModelName = [] { return QStringLiteral("Piper"); };
    auto* sidebar = window.hold(new DesktopSidebar(share(), NavItem::errors, {}, {}, &window));
    EXPECT_EQ(sidebar->width(), 240);
    EXPECT_EQ(sidebar->findChildren<SidebarNavRow*>().size(), 10);
    EXPECT_TRUE(sidebar->findChild<SidebarNavRow*>("nav-errors")->selected());
    EXPECT_EQ(sidebar->coachCard(), nullptr);
    EXPECT_EQ(sidebar->engineCard()->config().value, "Ready");
    // The tooltip keeps its three lines when a part is unknown: with an empty tier label nothing
    // follows "Analysis: ", while the other two lines carry the names from env.
    EXPECT_EQ(sidebar->engineCard()->toolTip(), "Analysis: \nListening: Whisper small\nVoice: Piper");
    EXPECT_EQ(childOfType<TvText>(sidebar, "sidebar-version")->config().text, "v1.4.87");

    // No events are run between this change and the checks, so the card has to take up the new
    // health immediately.
    health.setNow(makeAppHealth(AppHealth::error, "boom"));
    EXPECT_EQ(sidebar->engineCard()->config().value, "Needs attention");
    EXPECT_EQ(sidebar->engineCard()->config().dot, 0xFFFF5B5Bu);
}

// At 1600 × 900 the sidebar scrolls and its scroll bar narrows the cards: the engine card's
// label stays whole in English and German, and its value takes what is left.
TEST_F(ShellTest, TheEngineCardGivesWayOnItsValueNeverItsLabel) {
    ShellWindow window({1600, 900});
    for (const auto& [tag, label] :
         std::vector<std::pair<const char*, const char*>>{{"en", "SPEECH MODELS"}, {"de", "SPRACHMODELLE"}}) {
        SCOPED_TRACE(tag);
        window.setLocale(tag);
        auto* sidebar = window.hold(new DesktopSidebar(share(), NavItem::home, {}, {}, &window));
        sidebar->setGeometry(0, 0, 240, 900);
        settle();
        SidebarStatusRow* card = sidebar->engineCard();
        ASSERT_EQ(card->config().label.toUpper(), QString::fromUtf8(label));
        // Has to match the font the row draws its label in, otherwise the width measured here says
        // nothing about the label being whole.
        const QFont font = tokens::tvMonoStyle().withSize(10).withWeight(600).withLetterSpacing(0.6).font();
        const SidebarStatusRow::Boxes boxes = card->boxes();
        EXPECT_GE(boxes.label.width(), QFontMetrics(font).horizontalAdvance(QString::fromUtf8(label)));
        EXPECT_GT(boxes.value.width(), 0);
        EXPECT_LE(boxes.value.right(), card->width() - 12);
        // The value starts to the right of the label, so in both languages the two still share one
        // line on the full sidebar.
        EXPECT_GT(boxes.value.left(), boxes.label.right());
        delete sidebar;
    }
    // A row too narrow for both keeps the label and puts the value whole on a line under it,
    // one line taller.
    SidebarStatusRow narrow({.label = "Speech models", .value = "Ready"}, &window);
    // No layout manages this row, so the test asks for its height at 120 and sets it. The row is a
    // local declared after its parent window: it is destroyed first and leaves the parent's child
    // list, so it is not deleted twice.
    narrow.setGeometry(0, 0, 120, narrow.heightForWidth(120));
    // On the narrow row the label gets 120 - 12 - 26 = 82 pixels, and the value moves below it.
    EXPECT_EQ(narrow.boxes().label.width(), 120 - 12 - 26);
    EXPECT_GT(narrow.boxes().value.top(), narrow.boxes().label.bottom());
    EXPECT_GE(narrow.boxes().value.width(),
              QFontMetrics(tokens::tvTheme().text.labelLarge.withSize(13).withWeight(600).font())
                  .horizontalAdvance(QStringLiteral("Ready")));
    // The second line adds 20, so the height is 64 at 120 wide. At 400 both texts fit side by side
    // and the row stays at 44.
    EXPECT_EQ(narrow.heightForWidth(120), 44 + 20);
    EXPECT_EQ(narrow.heightForWidth(400), 44);
}

TEST_F(ShellTest, SidebarFollowsTheVoiceModelAndTheCoachSetting) {
    StoreAccount account;
    SettingsStore* store = account.store.get();
    env.settings = store;
    // The name is read from the store on each call, so the sidebar gets the new model when it asks
    // again after a change.
    env.voiceModelName = [store] { return store->ttsModelId.value(); };
    // Starts without a value, which the card shows as "Checking"; false and true are the two
    // resolved answers. It is declared before the window and so outlives the sidebar that listens
    // to it.
    Notifier<std::optional<bool>> coach;
    env.onDeviceCoachingAvailable = &coach;
    ShellWindow window({1200, 800});
    auto* sidebar = window.hold(new DesktopSidebar(share(), NavItem::home, {}, {}, &window));
    ASSERT_NE(sidebar->coachCard(), nullptr);
    EXPECT_EQ(sidebar->coachCard()->config().value, "Checking");
    // Each set() shows on the card at once, without running events in between. Both the text and
    // the dot depend on the answer.
    coach.set(false);
    EXPECT_EQ(sidebar->coachCard()->config().value, "Built-in tips");
    EXPECT_EQ(sidebar->coachCard()->config().dot, 0xFFF0B429u);
    coach.set(true);
    EXPECT_EQ(sidebar->coachCard()->config().dot, 0xFF16D488u);

    await(store->setTtsModelId("kokoro"));
    EXPECT_TRUE(sidebar->engineCard()->toolTip().endsWith("Voice: kokoro"));
    // The card opens nothing itself: it leaves a request for the coach panel in the shared
    // ShellState.
    QTest::mouseClick(sidebar->coachCard(), Qt::LeftButton);
    EXPECT_EQ(ShellState::instance().settingsPanelRequest.value(), SettingsPanel::coach);
}

// Follows one change of the target language through both navigations and the shared selection. The
// account starts on a language that has a curriculum, hence eleven rows at first and ten after the
// switch to Japanese.
TEST_F(ShellTest, CurriculumShowsWhereTheTargetHasOneAndLeavesWhenItGoes) {
    StoreAccount account;
    SettingsStore* store = account.store.get();
    env.settings = store;
    env.curriculumAvailable = [](const QString& l2) { return l2 == u"fr-FR"; };
    ShellWindow window({1200, 800});
    auto* sidebar = window.hold(new DesktopSidebar(share(), NavItem::curriculum, {}, {}, &window));
    auto* strip = window.hold(new MinimalSidebarStrip(
        share(), [](NavItem) {}, {}, &window));
    EXPECT_EQ(sidebar->findChildren<SidebarNavRow*>().size(), 11);
    ShellState::instance().activeNavItem.set(NavItem::curriculum);
    await(store->setL2Language("ja-JP"));
    EXPECT_EQ(sidebar->findChildren<SidebarNavRow*>().size(), 10);
    // This strip was given no expand action, so its icon buttons are the destinations alone and
    // their number can be compared with the sidebar's rows.
    EXPECT_EQ(strip->findChildren<ShellIconButton*>().size(), 10);
    // The rows change at once, but the move to home waits until the current turn is over, so the
    // selection is checked only after the events have run.
    settle();
    EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::home);
    // Back to a language with one: the selection is not touched.
    ShellState::instance().activeNavItem.set(NavItem::curriculum);
    await(store->setL2Language("fr-FR"));
    // Gives a late move to home the chance to run; if one were still pending, the check below
    // would catch it.
    settle();
    EXPECT_EQ(ShellState::instance().activeNavItem.value(), NavItem::curriculum);
}

// Clicks on the strip go to the callbacks it was given: a destination passes its item to
// selectNav, the expand button calls its own action.
TEST_F(ShellTest, StripTooltipsAreTheFixedLabelsAndExpandIsOptional) {
    ShellWindow window({1200, 800});
    NavItem chosen = NavItem::home;
    bool expanded = false;
    auto* strip = window.hold(new MinimalSidebarStrip(
        share(), [&](NavItem i) { chosen = i; }, [&] { expanded = true; }, &window));
    EXPECT_EQ(strip->width(), 56);
    auto* pitch = strip->findChild<ShellIconButton*>("nav-myPitch");
    ASSERT_NE(pitch, nullptr);
    EXPECT_EQ(pitch->toolTip(), "My Pitch");
    QTest::mouseClick(pitch, Qt::LeftButton);
    EXPECT_EQ(chosen, NavItem::myPitch);
    QTest::mouseClick(strip->findChild<ShellIconButton*>("sidebar-expand"), Qt::LeftButton);
    EXPECT_TRUE(expanded);
    // An empty function as the expand action means that the button is not created at all, so
    // looking it up gives null and not a hidden widget.
    auto* bare = window.hold(new MinimalSidebarStrip(
        share(), [](NavItem) {}, {}, &window));
    EXPECT_FALSE(bare->hasExpandButton());
    EXPECT_EQ(bare->findChild<ShellIconButton*>("sidebar-expand"), nullptr);
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

using namespace testing;

// The launchers key their workspace by the same rule as the learner's data.
TEST_F(ShellTest, TheLauncherWorkspaceKeyKeepsARegionAsTheDataDoes) {
    StoreAccount account;
    // The key is trimmed and in lower case, with a hyphen for an underscore, and a region is kept:
    // "pt_BR" becomes "pt-br", " DE " becomes "de". Dropping the region would give "pt" and part
    // the workspace from the learner's data.
    for (const auto& [code, key] :
         {std::pair<QString, QString>{"pt_BR", "pt-br"}, {"fr-FR", "fr-fr"}, {" DE ", "de"}}) {
        await(account.store->setL2Language(code));
        EXPECT_EQ(LauncherWorkspace::fromSettings(account.store.get()).key, key) << code.toStdString();
    }
    // Without a store there is still a usable key, the fixed default "fr-fr".
    EXPECT_EQ(LauncherWorkspace::fromSettings(nullptr).key, "fr-fr");
}

}  // namespace
}  // namespace tarvello::app
