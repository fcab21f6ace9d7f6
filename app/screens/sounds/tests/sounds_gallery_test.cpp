/*
 * Draws the sound screens into PNG files for people to look at; no pixels are compared, and a test
 * fails only when a screen does not load or the preview dialog does not appear. The first test
 * seeds one rig with slips and reuses it for every theme, width and language, with a new window
 * per picture so that no lens or layout carries over. The second needs no database, as its chart
 * gets all its data through the config. File names join the picture's name, theme and width, which
 * keeps the pictures from overwriting one another.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "screens/sounds/sound_card_screen.hpp"
#include "screens/sounds/sounds_catalogue_screen.hpp"
#include "sounds_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/sound_charts/pitch_accent_chart_view.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

using namespace sounds_testing;

// One catalogue picture: the language to open, the lens to switch to and the first part of the
// file name, which must be unique in the table. The lens has to be one that the language offers.
struct Shot {
    const char* language;
    SoundLensId lens;
    const char* name;
};

TEST(SoundsGalleryTest, CataloguesCardsPreviewAndChartsInBothThemesWideAndNarrow) {
    SoundsRig rig;
    // Different counts and days give the pictures varied data: words with θ add up to 12 + 9 = 21
    // slips, words with ɪ to 12 + 9 + 3 + 2 = 26. All rows are stored under en-US, the default
    // language of addSlips.
    rig.addSlips("think", "θɪŋk", 0, 12);
    rig.addSlips("thing", "θɪŋ", 2, 9);
    rig.addSlips("ship", "ʃɪp", 1, 3);
    rig.addSlips("red", "ɹɛd", 3, 24);
    rig.addSlips("bit", "bɪt", 5, 2);
    rig.flags.insert(kStarterDrillsFlag);
    const Shot shots[] = {
        {"en-US", SoundLensId::articulation, "catalogue-en-articulation"},
        {"en-US", SoundLensId::progress, "catalogue-en-progress"},
        {"zh-CN", SoundLensId::pinyinRole, "catalogue-zh-pinyin-roles"},
        {"zh-CN", SoundLensId::pinyinChart, "catalogue-zh-pinyin-chart"},
        {"zh-CN", SoundLensId::articulation, "catalogue-zh-articulation"},
        {"ja-JP", SoundLensId::articulation, "catalogue-ja-articulation"},
        {"ja-JP", SoundLensId::kanaChart, "catalogue-ja-kana-chart"},
        {"ja-JP", SoundLensId::pitchAccent, "catalogue-ja-pitch-accent"},
    };
    for (const auto mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark}) {
        const QString theme = mode == tokens::ThemeMode::light ? "light" : "dark";
        for (const int width : {1200, 420}) {
            const QString suffix = QStringLiteral("-%1-%2").arg(theme).arg(width);
            for (const Shot& shot : shots) {
                // Lives for one shot; its destructor deletes the screen, which is its child, while
                // the rig is still there for the callbacks.
                SoundsWindow window({width, 1000}, mode);
                SoundsCatalogueScreen::Config c;
                c.languageCode = shot.language;
                c.sourceLanguageCode = QStringLiteral("en");
                c.services = rig.services();
                auto* screen = window.add(new SoundsCatalogueScreen(c, &window));
                // A failed ASSERT leaves the whole test, so the remaining pictures are not drawn.
                ASSERT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
                test_wait::waitForRest();  // the slips, bank and progress reads
                screen->setLens(shot.lens);
                window.save(QString::fromUtf8(shot.name) + suffix);
            }
            // The cards in English, and in German and Turkish, whose texts run longest.
            for (const auto& [phoneme, name, tag] :
                 {std::tuple{"θ", "card-consonant", "en"}, std::tuple{"ɪ", "card-vowel", "en"},
                  std::tuple{"θ", "card-consonant-de", "de"}, std::tuple{"ɪ", "card-vowel-de", "de"},
                  std::tuple{"θ", "card-consonant-tr", "tr"}}) {
                // Only the interface language follows the tag; the card itself keeps en-US as the
                // language learned and fr as the source language.
                SoundsWindow window({width, 1400}, mode, AppLocale::fromTag(QString::fromLatin1(tag)));
                SoundCardScreen::Config c;
                c.phoneme = QString::fromUtf8(phoneme);
                c.catalog = await(loadSoundsDrillCatalog(QStringLiteral("en-US"), bundledAssetLoader()));
                c.languageCode = QStringLiteral("en-US");
                c.sourceLanguageCode = QStringLiteral("fr");
                c.accentCode = QStringLiteral("ga");
                // Reads languageCode, accentCode and phoneme from the same config, so those must
                // be set first.
                c.inventoryEntry = soundInventoryEntry(c.languageCode, c.accentCode, c.phoneme);
                c.services = rig.services();
                auto* card = window.add(new SoundCardScreen(c, &window));
                ASSERT_TRUE(spinUntil([&] { return card->stats().has_value(); }));
                test_wait::waitForRest();
                window.save(QString::fromUtf8(name) + suffix);
                // The prefix matches both "card-vowel" and "card-vowel-de", so each theme adds two
                // previews, at the wide size only. The consonant cards must stay out, because the
                // next line dereferences vowelPoint().
                if (QString(name).startsWith(QStringLiteral("card-vowel")) && width == 1200) {
                    (void)card->previewChartSound(*card->vowelPoint());
                    // Checked without spinning events, so the dialog must exist as soon as
                    // previewChartSound returns.
                    ASSERT_TRUE(card->previewDialog());
                    // The dialog is given the window's size and laid out by hand, so the grab
                    // shows the card placed for that size.
                    card->previewDialog()->resize(window.size());
                    card->previewDialog()->layoutCard();
                    QApplication::processEvents();
                    const QString folder = tokens::galleryDirFor(QStringLiteral("sounds"));
                    // Saving does not create folders; window.save has just made this one. The
                    // replace works on a temporary copy, turning "card-vowel-de" into
                    // "vowel-preview-de-dark-1200.png" once the suffix is added.
                    card->previewDialog()->grab().save(QDir(folder).filePath(
                        QString(name).replace(QStringLiteral("card-vowel"), QStringLiteral("vowel-preview")) +
                        suffix + ".png"));
                    card->previewDialog()->reject();
                }
            }
        }
    }
}

// The shipped catalogue has no verified words yet: the pattern cards drawn over a small fixture.
TEST(SoundsGalleryTest, PitchPatternsWithExampleWords) {
    // The accent number is the mora after which the pitch falls, with 0 for no fall, and must
    // agree with the pattern name. The particle が matters: 橋 (2) and 端 (0) differ only in whether
    // the pitch drops on it.
    const auto entry = [](const char* id, const char* word, const char* kana, const char* pattern, int accent,
                          const char* gloss) {
        return PitchAccentEntry{id,
                                word,
                                kana,
                                QStringLiteral("が"),
                                pattern,
                                accent,
                                gloss,
                                QStringLiteral("g"),
                                QStringLiteral("verified")};
    };
    PitchAccentChartView::Config c;
    c.catalog.groups = {
        {QStringLiteral("hashi"),
         {entry("h1", "箸", "はし", "atamadaka", 1, "chopsticks"),
          entry("h2", "橋", "はし", "odaka", 2, "bridge"), entry("h3", "端", "はし", "heiban", 0, "edge")}},
        {QStringLiteral("kokoro"),
         {entry("k1", "心", "こころ", "nakadaka", 2, "heart, mind"),
          entry("k2", "此処", "ここ", "heiban", 0, "here")}}};
    // Has to be the id of an entry above, so that one word is drawn as selected.
    c.selectedEntryId = QStringLiteral("h2");
    for (const auto mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark})
        for (const int width : {900, 420}) {
            SoundsWindow window({width, 900}, mode);
            window.add(new PitchAccentChartView(c, &window));
            window.save(QStringLiteral("pitch-patterns-%1-%2")
                            .arg(mode == tokens::ThemeMode::light ? "light" : "dark")
                            .arg(width));
        }
}

}  // namespace
}  // namespace tarvello::app
