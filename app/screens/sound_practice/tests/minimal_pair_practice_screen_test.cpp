// The minimal-pair screen: its texts, which hear-it buttons a side offers, which one shows the
// playback, and the drill it opens on the contrast.
#include "screens/sound_practice/minimal_pair_practice_screen.hpp"

#include "data/language_registry.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/sound_practice/tests/sound_practice_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace sound_practice_test;

MinimalPairSet shipSheep() {
    MinimalPairSet set;
    set.id = "en-i-ih";
    set.language = "en-US";
    set.axis = "Long /i/ against short /ɪ/";
    set.contrast = {"i", "ɪ"};
    set.level = "A2";
    set.pairs = {{"sheep", "ship", "ʃip", "ʃɪp"}, {"eat", "it", "it", "ɪt"}};
    MinimalPairGroup group;
    group.members = {{"a", "ə"}, {"uh", "ʌ"}};
    set.groups = {group};
    return set;
}

struct DrillCall {
    QString target;
    QStringList queue;
    DrillCatalog catalogue;
};

class MinimalPairScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { settled(LanguageRegistry::ensureLoaded()); }
    MinimalPairPracticeEnv env(std::vector<DrillCall>& drills) {
        MinimalPairPracticeEnv e;
        e.synthesizer = [this] { return tone.synth; };
        e.makePlayer = [this] { return player; };
        e.assets = [this](const QString& path) {
            asked << path;
            return QByteArray();
        };
        e.openDrill = [&drills](QWidget*, const QString& target, const QStringList& queue,
                                const DrillCatalog& c) {
            drills.push_back({target, queue, c});
            return QtFuture::makeReadyFuture();
        };
        return e;
    }
    ToneSynth tone;
    std::shared_ptr<testing::FakeHistoryPlayer> player = std::make_shared<testing::FakeHistoryPlayer>();
    QStringList asked;
};

HearItButton* button(QWidget* screen, const QString& key) {
    for (QWidget* w : screen->findChildren<QWidget*>(key))
        if (auto* b = dynamic_cast<HearItButton*>(w)) return b;
    return nullptr;
}

TEST_F(MinimalPairScreenTest, ShowsEveryPairWithItsButtonsTitleAndTargets) {
    for (const auto brightness : {tokens::Brightness::light, tokens::Brightness::dark}) {
        for (const QSize size : {QSize(1280, 900), QSize(620, 900)}) {
            std::vector<DrillCall> drills;
            PracticeWindow window(nullptr, size, brightness);
            auto* screen = new MinimalPairPracticeScreen(shipSheep(), "en-US", env(drills));
            (void)window.nav->push(screen);
            window.top();
            test_wait::waitForRest();  // the reference waves render
            window.saveGallery(QString("minimal-pair-%1-%2")
                                   .arg(brightness == tokens::Brightness::dark ? "dark" : "light")
                                   .arg(size.width()));
        }
    }
    std::vector<DrillCall> drills;
    PracticeWindow window(nullptr, {1280, 900});
    auto* screen = new MinimalPairPracticeScreen(shipSheep(), "en-US", env(drills));
    (void)window.nav->push(screen);
    window.top();
    auto* header = screen->findChild<DesktopHeader*>("minimal-pair-header");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleText()->config().text, "Practice · minimal pair · A2");
    EXPECT_EQ(dynamic_cast<TvText*>(screen->findChild<QWidget*>("minimal-pair-axis"))->config().text,
              "Long /i/ against short /ɪ/");
    EXPECT_EQ(dynamic_cast<TvText*>(screen->findChild<QWidget*>("minimal-pair-footer"))->config().text,
              "Targets /i/ vs /ɪ/");
    // Rows in everyPair order: the pairs, then the group's pair; a single-sound IPA plays only the word.
    const struct {
        const char* side;
        bool each;
    } sides[] = {{"minimal-pair:en-i-ih:0:left", true},
                 {"minimal-pair:en-i-ih:1:right", true},
                 {"minimal-pair:en-i-ih:2:left", false},
                 {"minimal-pair:en-i-ih:2:right", false}};
    for (const auto& s : sides) {
        HearItButton* word = button(screen, QString(s.side) + ":word");
        ASSERT_TRUE(word) << s.side;
        EXPECT_EQ(word->config().label, "Play word");
        HearItButton* each = button(screen, QString(s.side) + ":each");
        EXPECT_EQ(each != nullptr, s.each) << s.side;
        if (each) {
            EXPECT_EQ(each->config().label, "Play each sound");
        }
    }
    EXPECT_FALSE(button(screen, "minimal-pair:en-i-ih:3:left:word")) << "three rows";
    // In German the header and the targets are German too.
    PracticeWindow german(nullptr, {1280, 900});
    german.scopes().texts().setLocale(AppLocale::fromTag(u"de"));
    // Built inside the window, as the launcher builds it, where its texts are found.
    auto* inGerman = new MinimalPairPracticeScreen(shipSheep(), "en-US", env(drills), &german);
    (void)german.nav->push(inGerman);
    german.top();
    EXPECT_EQ(inGerman->findChild<DesktopHeader*>("minimal-pair-header")->titleText()->config().text,
              QString::fromUtf8("Üben · Minimalpaar · A2"));
    EXPECT_EQ(dynamic_cast<TvText*>(inGerman->findChild<QWidget*>("minimal-pair-footer"))->config().text,
              QString::fromUtf8("Ziellaute: /i/ oder /ɪ/"));
}

TEST_F(MinimalPairScreenTest, OnlyTheNewestPlaybackShowsAsPlaying) {
    std::vector<DrillCall> drills;
    PracticeWindow window(nullptr, {1280, 900});
    auto* screen = new MinimalPairPracticeScreen(shipSheep(), "en-US", env(drills));
    (void)window.nav->push(screen);
    window.top();
    const QString left = "minimal-pair:en-i-ih:0:left:word";
    const QString right = "minimal-pair:en-i-ih:0:right:word";
    QTest::mouseClick(button(screen, left), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screen->showsPlaying(left); }));
    EXPECT_TRUE(button(screen, left)->config().playing);
    QTest::mouseClick(button(screen, right), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screen->showsPlaying(right); }));
    // The left playback ends (superseded); the right one keeps its mark.
    ASSERT_TRUE(
        spinUntil([&] { return !screen->showsPlaying(left) && !button(screen, left)->config().playing; }));
    EXPECT_EQ(screen->playingKey(), right);
    EXPECT_TRUE(button(screen, right)->config().playing);
    EXPECT_FALSE(button(screen, left)->config().playing);
    EXPECT_FALSE(screen->showsPlaying(left));
}

TEST_F(MinimalPairScreenTest, TrainContrastOpensTheDrillOnTheContrastInTheScreensOwnLanguage) {
    const struct {
        const char* language;
        const char* locale;
        bool catalogueAsked;
    } cases[] = {{"en-US", "en-US", true}, {"", "en-US", false}};
    for (const auto& c : cases) {
        std::vector<DrillCall> drills;
        asked.clear();
        PracticeWindow window(nullptr, {1280, 900});
        auto* screen = new MinimalPairPracticeScreen(shipSheep(), c.language, env(drills));
        (void)window.nav->push(screen);
        window.top();
        EXPECT_EQ(screen->locale(), c.locale);
        QTest::mouseClick(screen->findChild<QWidget*>("minimal-pair-train"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return drills.size() == 1; })) << c.language;
        EXPECT_EQ(drills[0].target, "i");
        EXPECT_EQ(drills[0].queue, QStringList({"i", "ɪ"}));
        // English reads its drill asset (empty here, so the catalogue is empty); no language reads none.
        EXPECT_EQ(!asked.isEmpty(), c.catalogueAsked) << c.language;
        EXPECT_TRUE(drills[0].catalogue.phonemes.isEmpty());
    }
}

}  // namespace
}  // namespace tarvello::app
