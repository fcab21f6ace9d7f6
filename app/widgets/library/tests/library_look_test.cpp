#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/library/library_look.hpp"

namespace tarvello::app {
namespace {

TEST(LibraryChromeMetricsTest, BreakpointsOfTheHeader) {
    struct Case {
        double available, window;
        bool wide;
        int side, top, bottom, title;
    };
    const Case cases[] = {
        {980, 1200, true, 40, 24, 16, 32}, {979.9, 1200, false, 40, 12, 8, 32},
        {760, 760, false, 40, 12, 8, 32},  {759.9, 1200, false, 24, 12, 8, 32},
        {500, 759, false, 24, 12, 8, 28},  {1200, 1600, true, 40, 24, 16, 32},
    };
    for (const Case& c : cases) {
        const auto m = LibraryChromeMetrics::forWidths(c.available, c.window);
        SCOPED_TRACE(c.available);
        EXPECT_EQ(m.wide, c.wide);
        EXPECT_EQ(m.sidePadding, c.side);
        EXPECT_EQ(m.topPadding, c.top);
        EXPECT_EQ(m.bottomPadding, c.bottom);
        EXPECT_EQ(m.titleSize, c.title);
    }
}

TEST(LibraryPaletteTest, FollowsTheThemeOfTheWidgetAndOnlyDarkIsDark) {
    QWidget root;
    auto* scope = tokens::TvThemeScope::install(&root, tokens::tvTheme(tokens::Brightness::light));
    auto* child = new QWidget(&root);
    EXPECT_EQ(&LibraryPalette::of(child), &LibraryPalette::light());
    EXPECT_FALSE(LibraryPalette::of(child).isDark());
    scope->setTheme(tokens::tvTheme(tokens::Brightness::dark));
    EXPECT_EQ(&LibraryPalette::of(child), &LibraryPalette::dark());
    EXPECT_TRUE(LibraryPalette::of(child).isDark());
    EXPECT_EQ(LibraryPalette::dark().line.alpha(), 20);
    EXPECT_EQ(LibraryPalette::light().track.rgba(), 0x12141310u);
}

TEST(LibraryChromeTest, ShowsOnlyTheActionsAndBackItIsGivenAndSwitchesHeaderAtTheBreakpoint) {
    QWidget window;
    window.resize(1200, 800);
    LibraryChrome bare({.eyebrow = "Library · your text", .title = "Short"}, new QWidget, &window);
    bare.resize(1200, 800);
    EXPECT_EQ(bare.backButton(), nullptr);
    EXPECT_EQ(bare.actionArea(), nullptr);
    EXPECT_EQ(bare.findChild<QLabel*>("library-chrome-eyebrow")->text(), "LIBRARY · YOUR TEXT");

    bool backed = false;
    LibraryChrome full(
        {.eyebrow = "e", .title = "t", .actions = {new QPushButton("Go")}, .onBack = [&] { backed = true; }},
        new QWidget, &window);
    window.show();
    full.resize(980, 800);
    EXPECT_TRUE(full.metrics().wide);
    full.resize(979, 800);
    EXPECT_FALSE(full.metrics().wide);
    full.resize(1400, 800);
    EXPECT_EQ(full.columnWidth(), 1200) << "the column is capped";
    ASSERT_NE(full.backButton(), nullptr);
    full.backButton()->click();
    EXPECT_TRUE(backed);
}

TEST(LibraryChromeTest, ALongTitleIsCutToTwoLinesWithAnEllipsis) {
    QWidget window;
    window.resize(500, 800);
    LibraryChrome chrome({.title = QString("A very long title that goes on ").repeated(8)}, new QWidget,
                         &window);
    chrome.resize(500, 800);
    window.show();
    chrome.titleLabel()->resize(400, 100);
    chrome.setTitle(QString("A very long title that goes on ").repeated(8));
    const QString shown = chrome.titleLabel()->text();
    EXPECT_EQ(shown.count('\n'), 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
}

TEST(LocalizedDisplayFamilyTest, MapsEveryFamilyKeyAndKeepsUnknownOnes) {
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const std::pair<QString, QString> cases[] = {
        {"dentalFricatives", "Dental fricatives"}, {"voicedDentalFricatives", "Dental fricatives"},
        {"nearCloseVowels", "Rounded vowels"},     {"backVowels", "Vowels"},
        {"postalveolars", "Fricatives"},           {"liquids", "Laterals"},
        {"rhoticVowels", "Rhotic vowels"},         {"finalVoicing", "Final consonants"},
        {"DentalFricatives", "DentalFricatives"},  {"nasals", "Nasals"},
        {"roundedVowels", "Rounded vowels"},       {"other", "Other"},
    };
    for (const auto& [key, label] : cases)
        EXPECT_EQ(localizedDisplayFamily(*texts, key), label) << key.toStdString();
    // Every family the phoneme inventory sorts a sound into has its shown name: none reads as
    // its key in any language.
    for (const char* key :
         {"tones", "diphthongs", "rhoticVowels", "roundedVowels", "vowels", "affricates", "fricatives",
          "plosives", "nasals", "trills", "laterals", "approximants", "other"})
        for (const char* tag : {"en", "de", "tr"}) {
            const auto shown = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(tag)));
            EXPECT_NE(localizedDisplayFamily(*shown, QString::fromLatin1(key)), QString::fromLatin1(key))
                << key << " " << tag;
        }
}

}  // namespace
}  // namespace tarvello::app
