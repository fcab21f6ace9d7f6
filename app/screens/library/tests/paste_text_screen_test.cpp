#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>

#include "screens/library/paste_text_screen.hpp"
#include "screens/library/tests/shelf_fixture.hpp"
#include "services/own_texts/own_text_entry.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace tarvello::app {
namespace {

using namespace shelf_test;

QStringList shownWords(QWidget& root) {
    QStringList words;
    for (QLabel* l : root.findChildren<QLabel*>("paste-word"))
        if (l->isVisibleTo(&root)) words << l->text() + (l->property("marked").toBool() ? "*" : "");
    return words;
}

TEST(PasteTextScreenTest, AnalysesFocusesRestoresAndSavesBeforePractising) {
    ShelfAccount world;
    QList<std::pair<QString, QStringList>> practised;
    ShelfWindow window({1280, 900});
    PasteTextScreen::Env env{
        world.ownTexts.get(), "en-US", {}, [&](const BundledScript& text, const PasteTextFocus& f) {
            practised << std::pair{text.script.id, f.sounds};
        }};
    auto* screen = window.hold(new PasteTextScreen(env, &window));
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QLabel*>("paste-text-no-recent") != nullptr; }));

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

    // Practising saves first; the text comes back in the recent list and restores as a new text.
    QTest::mouseClick(window.findChild<QAbstractButton*>("paste-text-practise"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return practised.size() == 1; }));
    const auto stored = awaitShelf(world.ownTexts->load());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(practised.first().first, stored.first().id);
    EXPECT_EQ(practised.first().second, screen->analysis()->rankedSounds.mid(0, 3))
        << "no focus: the top three";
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
    struct Case {
        int width;
        bool wide;
        int panel;
    };
    for (const Case c :
         {Case{979, false, 0}, Case{980, true, 454}, Case{1000, true, 474}, Case{1400, true, 674}}) {
        ShelfWindow window({c.width, 900});
        auto* screen = window.hold(new PasteTextScreen({world.ownTexts.get(), "en-US"}, &window));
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

}  // namespace
}  // namespace tarvello::app
