/*
 * Tests the widgets that show and choose languages, from the painted flag up to the searchable
 * picker and the practice level badge. Flags are checked by single pixels, the other widgets by
 * their texts, object names, colours and sizes. Several tests share a fixture whose root widget
 * carries an English locale and a theme, which the widgets beneath it pick up. The interface
 * language and the practice level live in notifiers: the widgets read them, follow their changes,
 * and a menu choice goes back through a callback.
 */
#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/language/language_badges.hpp"
#include "widgets/language/language_flags.hpp"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

// The ground stays transparent, so a corner cut off by the clipping shows up as low alpha.
QImage flagImage(const QString& country, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintFlag(p, country, QSizeF(size), 0xFF808080);
    return image;
}

// With the language registry loaded, as the App always has it: "cmn" is Mandarin of China.
TEST(LanguageFlags, RegionOfALanguageCode) {
    // Blocks until the registry is loaded; the lookups below give their answer at once and would
    // otherwise race the loading.
    LanguageRegistry::ensureLoaded().waitForFinished();
    // A region in the code wins, with hyphen or underscore, in either case and with blanks around
    // it: " pt-br " gives BR. A bare language falls back to a region of its own, as fr gives FR. A
    // script is not taken for a region, so en-Latn gives US. An unknown or empty code gives an
    // empty string.
    const std::pair<const char*, const char*> rows[] = {
        {"ja", "JP"},    {"en-US", "US"}, {"en-GB", "GB"},   {"pt_BR", "BR"}, {" pt-br ", "BR"},
        {"zh-TW", "TW"}, {"fr", "FR"},    {"ar", "SA"},      {"ko", "KR"},    {"uk", "UA"},
        {"xx", ""},      {"", ""},        {"en-Latn", "US"}, {"cmn", "CN"},
    };
    for (const auto& [code, region] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(countryCodeForLanguageCode(QString::fromUtf8(code)), QString::fromLatin1(region));
    }
}

TEST(LanguageFlags, SampledPixelsAreTheFlagsColours) {
    struct Sample {
        const char* country;
        QSize size;
        QPoint at;
        QRgb colour;
    };
    // The points lie where wrong proportions would show. FR is 66 wide, so its thirds are 22 and
    // the samples sit in their centres. ES is 40 high with bands ending at 10 and 30; with equal
    // thirds, 12 and 28 would both turn red. The JP disc has a radius of 0.3 x 44 = 13.2, so 12
    // below the centre is red and 15 is white. PT changes colour at 50 x 2 / 5 = 20, between 18
    // and 22.
    const Sample samples[] = {
        // FR: vertical thirds.
        {"FR", {66, 44}, {11, 22}, 0xFF1B4FA3},
        {"FR", {66, 44}, {33, 22}, 0xFFFFFFFF},
        {"FR", {66, 44}, {55, 22}, 0xFFE33A3A},
        // ES: 1 : 2 : 1, the yellow band is half the height.
        {"ES", {44, 40}, {22, 5}, 0xFFC62828},
        {"ES", {44, 40}, {22, 12}, 0xFFFFD54F},
        {"ES", {44, 40}, {22, 28}, 0xFFFFD54F},
        {"ES", {44, 40}, {22, 35}, 0xFFC62828},
        // JP: a red disc of 0.3 × the shorter side on white.
        {"JP", {66, 44}, {33, 22}, 0xFFBC002D},
        {"JP", {66, 44}, {33, 22 + 12}, 0xFFBC002D},
        {"JP", {66, 44}, {33, 22 + 15}, 0xFFFFFFFF},
        {"JP", {66, 44}, {10, 22}, 0xFFFFFFFF},
        // PT: 2 : 3 along the width.
        {"PT", {50, 30}, {18, 15}, 0xFF2E7D32},
        {"PT", {50, 30}, {22, 15}, 0xFFC62828},
        // Lower case never matches: the placeholder.
        {"fr", {44, 30}, {22, 15}, 0xFFEFF3F0},
        {"", {44, 30}, {22, 15}, 0xFFEFF3F0},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::string(s.country) + " at " + std::to_string(s.at.x()) + "," +
                     std::to_string(s.at.y()));
        EXPECT_EQ(flagImage(QString::fromLatin1(s.country), s.size).pixel(s.at), s.colour);
    }
}

TEST(LanguageFlags, CornersAreClippedAndOutlined) {
    // The corner pixel is only required to be faint, not empty, since a smoothed edge may leave a
    // little alpha there.
    const QImage image = flagImage(QStringLiteral("DE"), {44, 30});
    // Outside the radius-3 corner nothing is painted.
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 64);
    // The 1 px outline lies on the edge, half inside.
    EXPECT_NE(image.pixel(22, 0), 0xFF111111u);
    // Three pixels down is clear of the outline, so the top band shows its unmixed colour.
    EXPECT_EQ(image.pixel(22, 3), 0xFF111111u);
}

TEST(LanguageFlagIcon, AccessibleNameIsTheRegion) {
    LanguageFlagIcon ja({.languageCode = "ja", .width = 22, .height = 15});
    EXPECT_EQ(ja.countryCode(), "JP");
    EXPECT_EQ(ja.accessibleName(), "JP");
    EXPECT_EQ(ja.size(), QSize(22, 15));
    // A new config replaces the whole state: region, accessible name and size change together. An
    // unknown language empties the name but still takes the new size.
    ja.setConfig({.languageCode = "xx", .width = 18, .height = 12});
    EXPECT_EQ(ja.countryCode(), "");
    EXPECT_EQ(ja.accessibleName(), "");
    EXPECT_EQ(ja.size(), QSize(18, 12));
    // The grabbed icon shows the painted flag.
    LanguageFlagIcon fr({.languageCode = "fr-FR", .width = 66, .height = 44});
    // The same size and point as the first FR sample above, this time through the widget.
    EXPECT_EQ(fr.grab().toImage().pixel(11, 22), 0xFF1B4FA3u);
}

// Gives each test a fresh root with an English locale and the default theme installed. The root
// starts hidden; a test adds its widgets first and then shows it, and widgets still parented to it
// are deleted with it.
class Localised : public ::testing::Test {
  protected:
    Localised() : scope(&root, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(&root, tokens::tvTheme());
    }
    // Must stay declared before scope: members are built in this order and destroyed in reverse,
    // and scope is handed the address of root.
    QWidget root;
    LocalizationScope scope;
};

TEST_F(Localised, StageBadgeForEachStage) {
    struct Row {
        const char* stage;
        const char* label;  // nullptr: no badge
        const char* key;
    };
    // The stage is trimmed and lower-cased before use, so " Early " yields both the label and the
    // key of early. An unknown stage still goes into the key but has no label, and an empty one
    // leaves the key ending in its hyphen.
    const Row rows[] = {
        {"supported", "Full support", "language-stage-badge-supported"},
        {" Early ", "Early support", "language-stage-badge-early"},
        {"LIMITED", "Limited support", "language-stage-badge-limited"},
        {"planned", "Planned", "language-stage-badge-planned"},
        {"beta", nullptr, "language-stage-badge-beta"},
        {"", nullptr, "language-stage-badge-"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stage);
        // A child created under a visible parent stays hidden until it is shown itself. Hiding the
        // root first and showing it afterwards shows every child that was not explicitly hidden,
        // so a badge without a label has to hide itself to pass.
        root.hide();
        auto* badge = new LanguageStageBadge({.stage = r.stage}, &root);
        root.show();
        EXPECT_EQ(badge->objectName(), r.key);
        EXPECT_EQ(badge->hasLabel(), r.label != nullptr);
        EXPECT_EQ(badge->isVisibleTo(&root), r.label != nullptr);
        const std::optional<QString> label = languageStageLabel(scope.catalogue(), r.stage);
        EXPECT_EQ(label.has_value(), r.label != nullptr);
        if (r.label) {
            EXPECT_EQ(*label, r.label);
            EXPECT_EQ(badge->text()->shownText(), r.label);
        }
        // The root would otherwise keep the badge until the end of the test, next to those of the
        // later rows.
        delete badge;
    }
}

TEST_F(Localised, StageBadgeColoursFollowTheBrightness) {
    auto* badge = new LanguageStageBadge({.stage = "early"}, &root);
    root.show();
    // Fill and border share one colour and differ in alpha: 0.14 x 255 rounds to 36 and 0.45 x 255
    // to 115. In the dark theme the fill rises to 0.18, which is 46, while the text takes a
    // lighter colour.
    EXPECT_EQ(badge->fillColor(), qRgba(0x2F, 0x6F, 0xBB, qRound(0.14 * 255)));
    EXPECT_EQ(badge->borderColor(), qRgba(0x2F, 0x6F, 0xBB, qRound(0.45 * 255)));
    EXPECT_EQ(badge->text()->currentColor().rgba(), 0xFF2F6FBBu);
    // Changes the theme under a badge that already exists; the colours are read straight
    // afterwards, without a turn of the event loop.
    tokens::TvThemeScope::of(&root)->setTheme(tokens::tvTheme(tokens::Brightness::dark));
    EXPECT_EQ(badge->fillColor(), qRgba(0x2F, 0x6F, 0xBB, qRound(0.18 * 255)));
    EXPECT_EQ(badge->text()->currentColor().rgba(), 0xFF5B8CFFu);
}

TEST_F(Localised, CardHeaderHoldsTheCodeBadgeInItsTile) {
    auto* trailing = new QWidget;
    trailing->setFixedSize(20, 20);
    auto* header = new LanguageCardNameHeader(
        {.code = "de", .codeLabel = "DE", .name = "Deutsch", .tileKey = "lang-tile-de", .tileHeight = 28},
        trailing, &root);
    root.resize(300, 100);
    root.show();
    // The test puts no layout on the root, so the header gets its size by hand, with the height it
    // asks for itself.
    header->resize(300, header->sizeHint().height());
    EXPECT_EQ(header->tile()->objectName(), "lang-tile-de");
    // Only the height of 28 comes from the config. It puts the pixel sampled at the end, (2, 14),
    // at half height close to the left edge, beside the badge.
    EXPECT_EQ(header->tile()->size(), QSize(54, 28));
    EXPECT_EQ(header->badge()->flag()->countryCode(), "DE");
    EXPECT_EQ(header->badge()->flag()->size(), QSize(18, 12));
    EXPECT_EQ(header->badge()->text()->currentColor().rgba(), 0xFF0A3A2Au);
    // The tile is the accent without a colour of its own.
    EXPECT_EQ(header->tile()->grab().toImage().pixel(2, 14), 0xFF16D488u);
}

}  // namespace
}  // namespace tarvello::app

#include "widgets/language/language_pickers.hpp"

#include <QMenu>
#include <QToolButton>

namespace tarvello::app {
namespace {

TEST(UiLanguageSelector, ShowsTheStoredInterfaceLanguageElseEnglish) {
    struct Row {
        const char* stored;
        const char* shown;
    };
    // A code that the menu does not offer falls back to English, and the match is exact:
    // lower-case codes are stored, so "DE" shows EN although it names a language.
    const Row rows[] = {{"ja", "JA"}, {"lt", "LT"}, {"xx", "EN"}, {"", "EN"}, {"pl", "EN"}, {"DE", "EN"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        Notifier<QString> ui(QString::fromLatin1(r.stored));
        UiLanguageSelector selector({.uiLanguage = &ui});
        EXPECT_EQ(selector.shownCode(), r.shown);
        // The menu is built without being opened, and the test deletes it itself.
        QMenu* menu = selector.buildMenu();
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 13);
        int checked = 0;
        for (QAction* a : items) {
            if (a->isChecked()) {
                ++checked;
                EXPECT_EQ(a->data().toString().toUpper(), r.shown);
            }
        }
        // Exactly one entry is checked, also when the stored code is not offered; then it is the
        // English one.
        EXPECT_EQ(checked, 1);
        delete menu;
    }
}

TEST(UiLanguageSelector, ChoosingStoresTheCodeAndTheButtonFollows) {
    Notifier<QString> ui(QStringLiteral("en"));
    std::vector<QString> stored;
    // The callback closes the circle: a triggered entry passes its code here, the code goes into
    // the notifier, and the button follows the notifier. Without ui.set() the button would have no
    // new value to follow.
    UiLanguageSelector selector({.uiLanguage = &ui, .setUiLanguage = [&](const QString& c) {
                                     stored.push_back(c);
                                     ui.set(c);
                                 }});
    QMenu* menu = selector.buildMenu();
    EXPECT_EQ(menu->actions().first()->text(), "English");
    EXPECT_EQ(menu->actions().at(8)->text(), "日本語");
    // Index 8 is the entry checked just above. Triggering it has to call the callback once, with
    // the lower-case code, while the button shows it in capitals.
    menu->actions().at(8)->trigger();
    EXPECT_EQ(stored, std::vector<QString>{"ja"});
    EXPECT_EQ(selector.button()->text(), "JA");
    EXPECT_FALSE(selector.button()->toolTip().isEmpty());
    delete menu;
    // Without a store there is nothing to show.
    UiLanguageSelector none({});
    // Without a notifier no button is created, so callers must expect null here.
    EXPECT_EQ(none.button(), nullptr);
}

// A press on the button opens the menu at once, the first time too, with the current code checked.
TEST_F(Localised, TheLanguageSelectorsPressOpensItsMenuTheFirstTime) {
    Notifier<QString> ui(QStringLiteral("fr"));
    // Qt treats the window as shown, with geometry and events, but puts nothing on the screen.
    root.setAttribute(Qt::WA_DontShowOnScreen);
    auto* selector = new UiLanguageSelector({.uiLanguage = &ui}, &root);
    root.show();
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        // Turns null if the menu is destroyed, so the check after the click never meets a dangling
        // pointer.
        QPointer<QMenu> opened;
        QString checked;
        int top = -1;
        // Has to be queued before the click. If opening the menu runs an event loop of its own,
        // the click does not return until the menu closes, and only a timer fired from inside that
        // loop can inspect and close it.
        QTimer::singleShot(0, [&] {
            opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Leaves checked empty and top at -1, so a missing menu fails the checks below and
            // does not crash here.
            if (!opened) return;
            top = opened->geometry().top();
            for (QAction* a : opened->actions())
                if (a->isChecked()) checked = a->data().toString();
            // Ends a menu loop that may be holding up the click, and clears the popup away for the
            // second press.
            opened->close();
        });
        QTest::mouseClick(selector->button(), Qt::LeftButton);
        // Gives the timer its turn if the click returned without running an event loop.
        QApplication::processEvents();
        EXPECT_TRUE(opened) << "no menu opened";
        EXPECT_EQ(checked, "fr");
        // Under the button.
        EXPECT_EQ(top, selector->button()->mapToGlobal(QPoint(0, selector->button()->height())).y());
    }
}

TEST(SearchableLanguagePicker, FilterMatchesCodeAndStageWord) {
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const QList<PracticeLanguageOption> options = {
        {"fr-FR", "French (France) · fr-FR", "supported"},
        {"lt", "Lithuanian · lt", " Limited "},
        {"eo", "Esperanto · eo", "beta"},
    };
    // The last argument decides whether the stage word joins the searchable text.
    const auto withStage = searchableLanguagePickerEntries(*en, options, true);
    ASSERT_EQ(withStage.size(), 3u);
    EXPECT_EQ(withStage[0].value, "fr-FR");
    // The searchable text strings together the shown name, the code, the option's own label and
    // the stage word. For Esperanto the shown name equals the option's label, which therefore
    // appears only once.
    EXPECT_EQ(withStage[0].label, "French (FR) · fr-FR fr-FR French (France) · fr-FR Full support");
    EXPECT_EQ(withStage[2].label, "Esperanto · eo eo");  // no stage word for an unknown stage
    std::vector<QString> limited;
    for (const auto& e : withStage) {
        // The prefix may start at a later word and case is ignored: "limited" finds lt through the
        // stage word at the end of its label.
        if (typeAheadMatchesPrefix(e.label, "limited")) limited.push_back(e.value);
    }
    EXPECT_EQ(limited, std::vector<QString>{"lt"});
    const auto plain = searchableLanguagePickerEntries(*en, options, false);
    EXPECT_FALSE(typeAheadMatchesPrefix(plain[1].label, "limited"));
    EXPECT_TRUE(typeAheadMatchesPrefix(plain[1].label, "lt"));
}

// In a German window the picker names each language, and hints its search, in German; the
// registry's English label only stays searchable.
TEST(SearchableLanguagePicker, NamesTheLanguagesInTheInterfaceLanguage) {
    // Builds its own root, since the shared fixture is fixed to English.
    QWidget root;
    LocalizationScope scope(&root, AppLocale::fromTag(u"de"));
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(420, 200);
    // The last option has no language behind its code, so its label is shown as given.
    const QList<PracticeLanguageOption> options = {{"fr-FR", "French (France) · fr-FR", "supported"},
                                                   {"es-ES", "Spanish (Spain) · es-ES", "supported"},
                                                   {"other", "Andere", ""}};
    auto* picker = new SearchableLanguagePicker({.value = "fr-FR", .options = options}, &root);
    picker->setGeometry(0, 0, 400, 48);
    root.show();
    TypeAheadDropdown<QString>* dropdown = picker->dropdown();
    EXPECT_EQ(childOfType<LanguageFlagLabel>(dropdown->shownContent())->text()->shownText(),
              "Französisch (FR) · fr-FR");
    dropdown->open();
    ASSERT_TRUE(dropdown->isOpen());
    QListWidget* list = dropdown->list();
    ASSERT_EQ(list->count(), 3);
    const char* shown[] = {"Französisch (FR) · fr-FR", "Spanisch (ES) · es-ES", "Andere"};
    for (int i = 0; i < 3; ++i) {
        // The rows are widgets set on the list items, so their text is read from the label inside
        // and not from the item.
        EXPECT_EQ(childOfType<LanguageFlagLabel>(list->itemWidget(list->item(i)))->text()->shownText(),
                  shown[i]);
    }
    auto* search = dropdown->findChild<QLineEdit*>("TypeAheadDropdown search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), "Suchen");
    dropdown->close();
    // The same options give a text with both names here: "franz" matches the German one, "french"
    // the registry's.
    const auto entries = searchableLanguagePickerEntries(AppLocalizations::of(&root), options, false);
    EXPECT_TRUE(typeAheadMatchesPrefix(entries[0].label, "franz"));
    EXPECT_TRUE(typeAheadMatchesPrefix(entries[0].label, "french"));
}

// The chosen language shows its flag label, then its stage badge, on the button and in every
// menu row; an unknown stage shows no badge.
TEST_F(Localised, PickerEntriesShowTheFlagLabelAndTheStageBadge) {
    const QList<PracticeLanguageOption> options = {{"fr-FR", "French (France) · fr-FR", "supported"},
                                                   {"eo", "Esperanto · eo", "beta"},
                                                   {"lt", "Lithuanian · lt", " Limited "}};
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(420, 200);
    auto* picker =
        new SearchableLanguagePicker({.value = "fr-FR", .options = options, .showStage = true}, &root);
    picker->setGeometry(0, 0, 400, 48);
    root.show();
    TypeAheadDropdown<QString>* dropdown = picker->dropdown();
    ASSERT_NE(dropdown->shownContent(), nullptr);
    auto* label = childOfType<LanguageFlagLabel>(dropdown->shownContent());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->icon()->countryCode(), "FR");
    EXPECT_EQ(label->icon()->size(), QSize(22, 15));
    EXPECT_EQ(label->text()->shownText(), "French (FR) · fr-FR");
    auto* badge = childOfType<LanguageStageBadge>(dropdown->shownContent());
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->objectName(), "language-stage-badge-supported");
    EXPECT_EQ(badge->text()->shownText(), "Full support");
    // The distance below starts from the label's right edge plus 1, because QRect::right() is x +
    // width - 1; the 8 after it is the gap.
    EXPECT_TRUE(badge->isVisible());
    // 8 after the name, not pushed to the end of the button.
    EXPECT_EQ(badge->x(), label->geometry().right() + 1 + 8);
    // The content only shows: a tap on it opens the menu.
    EXPECT_TRUE(dropdown->shownContent()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The flag's blue third at the very left, where the text alone would leave the background.
    const QImage shot = dropdown->grab().toImage();
    // Half way down the picker's height of 48. The flag's blue, 0x1B4FA3, has blue 163 against red
    // 27, a difference of 136, so a limit of 60 leaves space for blending at the edge.
    const QColor left = shot.pixelColor(3, 24);
    EXPECT_GT(left.blue(), left.red() + 60) << left.name().toStdString();

    dropdown->open();
    ASSERT_TRUE(dropdown->isOpen());
    QListWidget* list = dropdown->list();
    ASSERT_EQ(list->count(), 3);
    // One pair for each option, in their order: the region on the flag and the badge's key.
    // Esperanto has neither, as eo has no region and beta is an unknown stage.
    const std::pair<const char*, const char*> rows[] = {
        {"FR", "language-stage-badge-supported"}, {"", nullptr}, {"LT", "language-stage-badge-limited"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QWidget* row = list->itemWidget(list->item(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(childOfType<LanguageFlagLabel>(row)->icon()->countryCode(), rows[i].first);
        auto* rowBadge = childOfType<LanguageStageBadge>(row);
        if (rows[i].second) {
            ASSERT_NE(rowBadge, nullptr);
            EXPECT_EQ(rowBadge->objectName(), rows[i].second);
            EXPECT_TRUE(rowBadge->isVisibleTo(row));
        } else {
            // Both ways of showing nothing are accepted: no badge in the row, or one that is
            // hidden.
            EXPECT_TRUE(rowBadge == nullptr || !rowBadge->isVisibleTo(row));
        }
    }
    dropdown->close();

    // Without stages the entries hold the flag label alone, and the button is narrower by the badge.
    SearchableLanguagePicker plain({.value = "fr-FR", .options = options}, &root);
    // This picker lives on the stack although the root is its parent. It is destroyed when the
    // test body ends, before the root, and so leaves the root's children in time not to be deleted
    // twice.
    EXPECT_EQ(childOfType<LanguageStageBadge>(plain.dropdown()->shownContent()), nullptr);
    // Both pickers have the same options and differ only in showing stages, so the extra width is
    // the badge with its gap of 8.
    EXPECT_GT(dropdown->sizeHint().width(), plain.dropdown()->sizeHint().width() + 8);
    // Measured like the shown content: the widest entry's flag, gap and name.
    EXPECT_GE(plain.dropdown()->sizeHint().width(), 22 + 8 + 8 + 24);
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST(PracticeLevelBadge, ActiveLanguageFollowsTheLiveLevel) {
    // Declared ahead of the badges, so it outlives them; they hold its address, and the lambda
    // below refers to it.
    Notifier<QString> level(QStringLiteral("B1"));
    const QHash<QString, QString> stored = {{"de", "A2"}};
    // Only fr reads the live level; other codes use the stored table, with A1 for a code it lacks.
    // The A2 expected for " de " thus also shows that the badge trims its code, since the
    // untrimmed one would give A1.
    const auto levelFor = [&](const QString& code) {
        return code == QLatin1String("fr") ? level.value() : stored.value(code, QStringLiteral("A1"));
    };
    PracticeLevelBadge active(
        {.languageCode = "fr", .targetProficiencyLevel = &level, .practiceLevelForL2 = levelFor});
    PracticeLevelBadge other(
        {.languageCode = " de ", .targetProficiencyLevel = &level, .practiceLevelForL2 = levelFor});
    EXPECT_EQ(active.objectName(), "practice-level-badge-fr");
    EXPECT_EQ(active.shownLevel(), "B1");
    EXPECT_EQ(other.shownLevel(), "A2");
    // Both badges are given this notifier, but only the one for fr changes, because the level is
    // asked for anew by language code.
    level.set(QStringLiteral("C1"));
    EXPECT_EQ(active.shownLevel(), "C1");
    EXPECT_EQ(other.shownLevel(), "A2");
    // No store, or a blank code: nothing.
    PracticeLevelBadge noStore({.languageCode = "fr"});
    // The badge object still exists in these cases; it merely reports that it shows nothing.
    EXPECT_FALSE(noStore.isShowing());
    PracticeLevelBadge blank(
        {.languageCode = "  ", .targetProficiencyLevel = &level, .practiceLevelForL2 = levelFor});
    EXPECT_FALSE(blank.isShowing());
}

}  // namespace
}  // namespace tarvello::app
