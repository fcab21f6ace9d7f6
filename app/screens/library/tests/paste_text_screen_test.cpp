#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>

#include "l10n/localization.hpp"
#include "screens/library/paste_text_screen.hpp"
#include "screens/library/tests/shelf_fixture.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace tarvello::app {
namespace {

using namespace shelf_test;

QStringList itemIds(const TrainingSet& set) {
    QStringList ids;
    for (const TrainingSetItem& item : set.items) ids << item.id;
    return ids;
}

QStringList shownWords(QWidget& root) {
    QStringList words;
    for (QLabel* l : root.findChildren<QLabel*>("paste-word"))
        if (l->isVisibleTo(&root)) words << l->text() + (l->property("marked").toBool() ? "*" : "");
    return words;
}

TEST(PasteTextScreenTest, AnalysesFocusesRestoresAndSavesBeforePractising) {
    ShelfAccount world;
    QList<std::pair<TrainingSet, int>> practised;
    ShelfWindow window({1280, 900});
    PasteTextScreen::Env env{world.ownTexts.get(), ready(shippedInput("en-US")),
                             [&](const TrainingSet& set, int item) {
                                 practised << std::pair{set, item};
                             }};
    auto* screen = window.hold(new PasteTextScreen(env, &window));
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QLabel*>("paste-text-no-recent") != nullptr; }));
    ASSERT_TRUE(screen->isReady());

    // An empty text only says so.
    screen->setTexts("", "   ");
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-text-analyze"), Qt::LeftButton);
    EXPECT_EQ(TvSnackBar::shownIn(screen)->text(), "Paste text first.");
    EXPECT_FALSE(screen->analysis());

    // thin and shop: s ranks first, so it is the focus and only shop shows, marked.
    screen->setTexts("", "thin shop");
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-text-analyze"), Qt::LeftButton);
    ASSERT_TRUE(screen->analysis());
    EXPECT_EQ(screen->focusSound(), "s");
    EXPECT_EQ(shownWords(window), QStringList({"shop*"}));
    saveGallery(window, "paste-text-light-1280");
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-sound-all"), Qt::LeftButton);
    EXPECT_EQ(shownWords(window), QStringList({"thin*", "shop*"}));

    // Practising saves first and starts the set at the text; the text comes back in the recent
    // list and restores as a new text.
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-text-practise"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return practised.size() == 1; }));
    const auto stored = awaitShelf(world.ownTexts->load());
    ASSERT_EQ(stored.size(), 1);
    const TrainingSet& set = practised.first().first;
    EXPECT_EQ(practised.first().second, 0);
    ASSERT_FALSE(set.items.isEmpty());
    EXPECT_EQ(set.items.first().id, "paste-" + stored.first().id);
    EXPECT_EQ(set.items.first().kind, TrainingSetItemKind::pastedText);
    EXPECT_EQ(set.items.first().subtitle, "Your text · 2 words");
    EXPECT_EQ(set.targetSounds, screen->analysis()->rankedSounds.mid(0, 3)) << "no focus: the top three";
    EXPECT_LE(set.items.size(), 8);
    EXPECT_GT(set.items.size(), 1) << "English ships drills, pairs or scripts for these sounds";
    const QStringList ids = itemIds(set);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << "no item twice";

    // The preview lists the same set; one of its items starts the set there.
    const QString second = set.items[1].id;
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-set-item-" + second), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return practised.size() == 2; }));
    EXPECT_EQ(practised.last().second, 1);
    EXPECT_EQ(practised.last().first.items[1].id, second);
    ASSERT_TRUE(
        spinUntil([&] { return window.findChild<QAbstractButton*>("paste-recent-" + stored.first().id); }));
    window.findChild<QPlainTextEdit*>("paste-text-text")->clear();
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-recent-" + stored.first().id),
                      Qt::LeftButton);
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("paste-text-text")->toPlainText(), "thin shop");
    EXPECT_NE(screen->analysis()->passage.id, stored.first().id);
}

TEST(PasteTextScreenTest, StacksBelow980AndSizesTheAnalysisPanelFromTheColumn) {
    ShelfAccount world;
    TrainingSetPlannerInput input;
    input.languageCode = "en-US";
    struct Case {
        int width;
        bool wide;
        int panel;
    };
    for (const Case c :
         {Case{979, false, 0}, Case{980, true, 454}, Case{1000, true, 474}, Case{1400, true, 674}}) {
        ShelfWindow window({c.width, 900});
        auto* screen = window.hold(new PasteTextScreen({world.ownTexts.get(), ready(input)}, &window));
        QApplication::processEvents();
        EXPECT_EQ(screen->isWide(), c.wide) << c.width;
        if (c.wide) {
            EXPECT_EQ(screen->analysisPanelWidth(), c.panel) << c.width;
        }
        if (c.width == 979) saveGallery(window, "paste-text-light-979");
    }
}

TEST(PasteTextFocusTest, FocusOrTopThreeAndTheirHitsOrAll) {
    PasteAnalysis a;
    a.rankedSounds = {"s", "θ", "ʃ", "r"};
    a.passage.phonemeHits = {{"θ", 2}, {"s", 3}, {"r", 1}};
    EXPECT_EQ(pasteTextFocus(a, "r").sounds, QStringList({"r"}));
    EXPECT_EQ(pasteTextFocus(a, "r").hits, PhonemeHits({{"r", 1}}));
    EXPECT_EQ(pasteTextFocus(a, std::nullopt).sounds, QStringList({"s", "θ", "ʃ"}));
    EXPECT_EQ(pasteTextFocus(a, std::nullopt).hits, PhonemeHits({{"θ", 2}, {"s", 3}}));
    EXPECT_EQ(pasteTextFocus(a, "ʒ").hits, a.passage.phonemeHits) << "none of the chosen: every hit";
}

TEST(PasteTextScreenTest, PanelTitlesTakeTheThemesInk) {
    ShelfAccount world;
    for (const auto brightness : {tokens::Brightness::light, tokens::Brightness::dark}) {
        ShelfWindow window({1280, 900}, brightness);
        window.hold(new PasteTextScreen({world.ownTexts.get(), ready({})}, &window));
        const QString ink = libraryCss(LibraryPalette::of(&window).ink);
        const auto titles = window.findChildren<QLabel*>("paste-panel-title");
        ASSERT_EQ(titles.size(), 2);
        for (QLabel* title : titles)
            EXPECT_TRUE(title->styleSheet().contains("color:" + ink))
                << title->text().toStdString() << " " << title->styleSheet().toStdString();
    }
}

TEST(PasteTextScreenTest, WithoutPracticeMaterialSaysSoAndOffersNoPractice) {
    ShelfAccount world;
    const std::pair<const char*, std::function<QFuture<TrainingSetPlannerInput>(const ActiveWorkspace&)>>
        cases[] = {{"failed",
                    [](const ActiveWorkspace&) {
                        return QtFuture::makeExceptionalFuture<TrainingSetPlannerInput>(
                            std::make_exception_ptr(std::runtime_error("no pairs")));
                    }},
                   {"no language", ready({})},
                   {"no loader", nullptr}};
    for (const auto& [name, load] : cases) {
        ShelfWindow window({1280, 900});
        auto* screen = window.hold(new PasteTextScreen({world.ownTexts.get(), load}, &window));
        ASSERT_TRUE(spinUntil([&] {
            auto* l = window.findChild<QLabel*>("paste-text-unavailable");
            return l && l->isVisibleTo(&window);
        })) << name;
        EXPECT_EQ(window.findChild<QLabel*>("paste-text-unavailable")->text(),
                  "Practice material is unavailable for this language.");
        screen->setTexts("", "thin shop");
        screen->analyze();
        EXPECT_FALSE(screen->analysis()) << name;
        EXPECT_FALSE(window.findChild<QAbstractButton*>("paste-text-practise-header")->isEnabled()) << name;
    }
}

TEST(PasteTextScreenTest, ANewLanguagePairDropsTheAnalysisAndLoadsItsMaterial) {
    ShelfAccount world;
    QStringList asked;
    const auto load = [&asked](const ActiveWorkspace& w) {
        asked << w.l2Code;
        TrainingSetPlannerInput in;
        in.languageCode = w.l2Code;
        return QtFuture::makeReadyFuture(in);
    };
    ShelfWindow window({1280, 900});
    PasteTextScreen::Env env{world.ownTexts.get(), load};
    env.settings = world.settings.get();
    auto* screen = window.hold(new PasteTextScreen(env, &window));
    ASSERT_TRUE(spinUntil([&] { return screen->isReady(); }));
    EXPECT_EQ(asked, QStringList({"en-US"})) << "the learner's pair at once, not the default first";
    screen->setTexts("", "thin shop");
    screen->analyze();
    ASSERT_TRUE(screen->analysis());
    EXPECT_EQ(screen->analysis()->passage.languageCode, "en-US");

    world.settings->l2Language.set("fr-FR");
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 2 && screen->isReady(); }));
    EXPECT_EQ(asked.last(), "fr-FR");
    EXPECT_FALSE(screen->analysis());
    EXPECT_FALSE(screen->focusSound());
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("paste-text-text")->toPlainText(), "thin shop")
        << "the fields stay";
    screen->analyze();
    EXPECT_EQ(screen->analysis()->passage.languageCode, "fr-FR");
}

TEST(PasteTextTrainingSetTest, TextFirstThenEachSoundsPlannedItemsOnceAtMostEight) {
    // θ (missed 6 times) and s share a pair set; the text is itself the script richest in both,
    // so the planner ranks it first, and it is not listed twice.
    TrainingSetPlannerInput in;
    in.languageCode = "en-US";
    in.drills.phonemes = {{"θ", "dental", {{"d1", "Thin things", "", {"θ"}, {}}}},
                          {"s", "alveolar", {{"d2", "Six cents", "", {"s"}, {}}}},
                          {"ʃ", "postalveolar", {{"d3", "She shops", "", {"ʃ"}, {}}}}};
    MinimalPairSet both;
    both.id = "th-s";
    both.axis = "θ vs s";
    both.contrast = {"θ", "s"};
    in.pairs.sets = {both};
    PhonemeAggregate missed;
    missed.phoneme = "θ";
    missed.count = 6;
    in.topErrorSounds = {missed};
    for (int i = 0; i < 6; ++i) {
        BundledScript script(Script(QString("s%1").arg(i), "Text", QString("Script %1").arg(i)), "en-US");
        script.phonemeHits = {{"θ", 2 + i}, {"s", 1}};
        in.scripts << script;
    }
    PasteAnalysis a;
    a.passage.id = "paste-1";
    a.passage.title = "My talk";
    a.passage.text = "thin things cost six cents";
    a.passage.phonemeHits = {{"θ", 9}, {"s", 3}, {"ʃ", 1}};
    a.markedWords = {{"thin", {"θ"}}, {"things", {"θ"}}, {"cost", {"s"}}, {"six", {"s"}}, {"cents", {"s"}}};
    a.rankedSounds = {"s", "θ", "ʃ"};
    const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const AppLocalizations& texts = *catalogue;

    const TrainingSet focused = pasteTextTrainingSet(in, a, QString("θ"), texts);
    EXPECT_EQ(focused.title, "Your /θ/ kit");
    EXPECT_EQ(focused.targetSounds, QStringList({"θ"}));
    EXPECT_EQ(focused.language, "en-US");
    EXPECT_EQ(itemIds(focused),
              QStringList({"paste-paste-1", "script-s5", "drill-θ", "minimal-th-s", "script-s4"}))
        << "the planner's five for θ less the text's own script";
    EXPECT_EQ(focused.items.first().hits, PhonemeHits({{"θ", 9}}));
    EXPECT_EQ(focused.items.first().subtitle, "Your text · 5 words");

    const TrainingSet topThree = pasteTextTrainingSet(in, a, std::nullopt, texts);
    EXPECT_EQ(topThree.title, "Your /s/ + /θ/ + /ʃ/ kit");
    EXPECT_EQ(itemIds(topThree), QStringList({"paste-paste-1", "drill-s", "minimal-th-s", "script-s0",
                                              "script-s1", "script-s5", "drill-θ", "script-s4"}))
        << "s's items, then θ's not yet listed; ʃ's drill is past the eighth";

    a.rankedSounds.clear();
    a.passage.phonemeHits.clear();
    const TrainingSet plain = pasteTextTrainingSet(in, a, std::nullopt, texts);
    EXPECT_EQ(plain.title, "Your your text kit");
    EXPECT_TRUE(plain.targetSounds.isEmpty());
    EXPECT_EQ(itemIds(plain), QStringList({"paste-paste-1"})) << "no sound: the planner is not asked";
}

}  // namespace
}  // namespace tarvello::app
