#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "engine/client/async.hpp"
#include "screens/sounds/sound_card_panels.hpp"
#include "screens/sounds/sound_card_screen.hpp"
#include "sounds_fixture.hpp"
#include "widgets/library/library_look.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

using namespace sounds_testing;

DrillSentence sentence(const QString& text, const QString& target) {
    return {target + "-" + text.left(3), text, QStringLiteral("ðə"), {target}, std::nullopt};
}

DrillCatalog catalogWith(const QString& symbol, int count) {
    DrillCatalog c{QStringLiteral("en-US"), {}};
    DrillPhoneme p{symbol, QStringLiteral("dental"), {}};
    for (int i = 0; i < count; ++i)
        p.sentences << sentence(QStringLiteral("Sentence %1 of the sound.").arg(i), symbol);
    c.phonemes << p;
    return c;
}

struct CardTest : ::testing::Test {
    SoundsRig rig;
    SoundsWindow window{{1000, 900}};

    SoundCardScreen* open(SoundCardScreen::Config c) {
        if (!c.services) c.services = rig.services();
        auto* card = window.add(new SoundCardScreen(std::move(c), &window));
        EXPECT_TRUE(spinUntil([&] { return card->stats().has_value(); }));
        QApplication::processEvents();
        return card;
    }
    SoundCardScreen::Config config(const QString& phoneme, DrillCatalog catalog = {}) {
        SoundCardScreen::Config c;
        c.phoneme = phoneme;
        c.catalog = std::move(catalog);
        c.languageCode = QStringLiteral("en-US");
        c.sourceLanguageCode = QStringLiteral("en");
        c.accentCode = QStringLiteral("ga");
        return c;
    }
    template <typename W>
    W* find(QWidget* root, const QString& name) {
        return dynamic_cast<W*>(root->findChild<QWidget*>(name));
    }
};

TEST_F(CardTest, SlipsOfTheWeekScaleToThePeakAndTheWordsCountTheirSlips) {
    const std::int64_t days[] = {0, 2, 0, 5, 1, 5, 0};  // oldest first
    for (int i = 0; i < 7; ++i) rig.addSlips(i % 2 ? "think" : "thank", "θɪŋk", 6 - i, days[i]);
    rig.addSlips("thin", "θɪn", 20, 4);  // in the 30 days, before the seven
    auto* card = open(config(QStringLiteral("θ")));
    auto* slips = find<SoundSlipsCard>(card, "sound-card-slips");
    ASSERT_NE(slips, nullptr);
    EXPECT_EQ(slips->headerText(), "SLIPS · 7 DAYS");
    EXPECT_EQ(slips->totalText(), "17");
    const std::vector<double> heights{2, 22.8, 2, 54, 12.4, 54, 2};
    ASSERT_EQ(slips->bars().size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(slips->bars()[i].height, heights[i], 1e-9) << i;
        EXPECT_EQ(slips->bars()[i].red, i == 5) << i;
    }
    QStringList words;
    for (QLabel* l : card->findChildren<QLabel*>("sound-card-word")) words << l->text();
    EXPECT_EQ(words, (QStringList{"think", "thin", "thank"}));
}

TEST_F(CardTest, BeforeAndWithoutSlipsTheCardShowsItsEmptyStates) {
    SoundCardScreen::Config c = config(QStringLiteral("ʒ"));
    auto services = rig.services();
    // The library waits until the empty state has been read, so the check never races the load.
    Completer<std::shared_ptr<ErrorLibrary>> held;
    services->openLibrary = [held] { return held.future(); };
    c.services = services;
    auto* card = window.add(new SoundCardScreen(c, &window));
    // Before the statistics arrive: no days yet.
    auto* before = find<SoundSlipsCard>(card, "sound-card-slips");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->headerText(), "SLIPS · 0 DAYS");
    EXPECT_EQ(before->totalText(), "—");
    thenOn(rig.opener()(), QCoreApplication::instance(),
           [held](std::shared_ptr<ErrorLibrary> library) { held.complete(std::move(library)); });
    ASSERT_TRUE(spinUntil([&] { return card->stats().has_value(); }));
    QApplication::processEvents();
    auto* after = find<SoundSlipsCard>(card, "sound-card-slips");
    EXPECT_EQ(after->headerText(), "SLIPS · 7 DAYS");
    EXPECT_TRUE(after->bars().empty());
    EXPECT_EQ(find<QLabel>(card, "sound-card-no-slips")->text(), "No slips yet for this sound.");
    EXPECT_EQ(find<QLabel>(card, "sound-card-no-words")->text(),
              "No slips yet — pick a starter drill below.");
}

// The card of a sound says how to make it in the learner's language, with the words the drill of
// the same sound shows; a German learner never reads the English family texts here.
TEST_F(CardTest, HowToMakeTheSoundReadsInTheInterfaceLanguageAsInTheDrill) {
    struct Case {
        const char* locale;
        const char* title;
        const char* howTo;
        const char* confusions;
    };
    const Case cases[] = {
        {"en", "Tongue between the teeth", "Tongue tip lightly between the teeth. Blow without voicing.",
         "not /s/ · not /f/"},
        {"de", "Zunge zwischen den Zähnen", "Zungenspitze locker zwischen die Zähne. Ohne Stimme ausatmen.",
         "nicht /s/ · nicht /f/"},
        // The sound stands where the language puts what it is not.
        {"ja", nullptr, nullptr, "/s/ではなく · /f/ではなく"},
        {"tr", nullptr, nullptr, "/s/ değil · /f/ değil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        SoundsWindow localized({1000, 900}, tokens::ThemeMode::light,
                               AppLocale::fromTag(QString::fromLatin1(c.locale)));
        SoundCardScreen::Config cfg = config(QStringLiteral("θ"));
        cfg.services = rig.services();
        auto* card = localized.add(new SoundCardScreen(cfg, &localized));
        ASSERT_TRUE(spinUntil([&] { return card->stats().has_value(); }));
        QApplication::processEvents();
        QStringList shown;
        for (const QLabel* label : card->findChildren<QLabel*>()) shown << label->text();
        ASSERT_NE(find<QLabel>(card, "sound-card-how-to"), nullptr);
        if (c.title) {
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.title))) << shown.join(" | ").toStdString();
            EXPECT_EQ(find<QLabel>(card, "sound-card-how-to")->text(), QString::fromUtf8(c.howTo));
        }
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.confusions))) << shown.join(" | ").toStdString();
    }
}

TEST_F(CardTest, StartersFollowTheFlagAndTheCatalogueAndTrainOpensTheDrill) {
    rig.addDrill("θ", "Sentence 1 of the sound.", 60, 30);
    rig.addDrill("θ", "Sentence 1 of the sound.", 91, 5);            // the newest
    rig.addDrill("θ", "Sentence 2 of the sound.", std::nullopt, 1);  // no score: skipped
    rig.flags.insert(kStarterDrillsFlag);
    auto* card = open(config(QStringLiteral("θ"), catalogWith(QStringLiteral("θ"), 3)));
    EXPECT_EQ(card->starterCount(), 3);
    EXPECT_EQ(card->lastScores(), (QMap<QString, int>{{"Sentence 1 of the sound.", 91}}));
    auto* row1 = find<SoundStarterRow>(card, "starter-row-1");
    auto* row2 = find<SoundStarterRow>(card, "starter-row-2");
    auto* row3 = find<SoundStarterRow>(card, "starter-row-3");
    ASSERT_TRUE(row1 && row2 && row3);
    EXPECT_EQ(find<SoundStarterRow>(card, "starter-row-4"), nullptr);
    EXPECT_EQ(row2->scoreText(), "91");
    EXPECT_EQ(row2->band(), PronunciationScoreBand::good);
    EXPECT_EQ(row1->scoreText(), "—");
    EXPECT_EQ(row1->band(), PronunciationScoreBand::unscored);
    auto* train = find<TvButton>(card, "sound-card-train");
    ASSERT_NE(train, nullptr);
    EXPECT_TRUE(train->isEnabled());
    QTest::mouseClick(train, Qt::LeftButton);
    QTest::mouseClick(find<TvButton>(card, "starter-train-3"), Qt::LeftButton);
    EXPECT_EQ(rig.events, (QStringList{"drill θ 0", "drill θ 2"}));

    // No sentences: the button stays but cannot start anything.
    auto* empty = open(config(QStringLiteral("ð")));
    EXPECT_FALSE(find<TvButton>(empty, "sound-card-train")->isEnabled());
    EXPECT_EQ(find<QWidget>(empty, "sound-card-starters"), nullptr);

    // Flag off: no button; the starters only where the words card, without slips, points at them.
    rig.flags.clear();
    auto* off = open(config(QStringLiteral("θ"), catalogWith(QStringLiteral("θ"), 3)));
    EXPECT_EQ(find<TvButton>(off, "sound-card-train"), nullptr);
    EXPECT_EQ(find<QLabel>(off, "sound-card-no-words")->text(), "No slips yet — pick a starter drill below.");
    ASSERT_NE(find<QWidget>(off, "sound-card-starters"), nullptr);
    QTest::mouseClick(find<TvButton>(off, "starter-train-1"), Qt::LeftButton);
    EXPECT_EQ(rig.events.last(), "drill θ 0");
    rig.addSlips("think", "θɪŋk", 0, 2);
    auto* slipped = open(config(QStringLiteral("θ"), catalogWith(QStringLiteral("θ"), 3)));
    EXPECT_EQ(find<QWidget>(slipped, "sound-card-starters"), nullptr);
}

TEST_F(CardTest, StarterRowBandsAndPips) {
    const PronunciationScoreThresholds t;  // good 85, near 70
    struct Case {
        std::optional<int> score;
        PronunciationScoreBand band;
        QString shown;
        bool secondTrack, thirdTrack;
    };
    const Case cases[] = {
        {85, PronunciationScoreBand::good, "85", false, false},
        {84, PronunciationScoreBand::near, "84", false, true},
        {69, PronunciationScoreBand::off, "69", true, true},
        {120, PronunciationScoreBand::good, "100", false, false},
        {std::nullopt, PronunciationScoreBand::unscored, "—", true, true},
    };
    for (const Case& c : cases) {
        SoundStarterRow row(
            1, sentence("A line.", "θ"), c.score, t, [] {}, &window);
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(row.band(), c.band);
        EXPECT_EQ(row.scoreText(), c.shown);
        const QColor track = LibraryPalette::of(&window).track;
        EXPECT_EQ(row.pipColors()[1] == track, c.secondTrack);
        EXPECT_EQ(row.pipColors()[2] == track, c.thirdTrack);
    }
}

TEST_F(CardTest, SameInputsDoNotReloadAndOthersDo) {
    auto* card = open(config(QStringLiteral("θ")));
    EXPECT_EQ(card->statsLoads(), 1);
    card->setConfig(card->config());
    EXPECT_EQ(card->statsLoads(), 1);
    SoundCardScreen::Config other = card->config();
    other.workspaceId = QStringLiteral("fr-fr");
    card->setConfig(other);
    EXPECT_EQ(card->statsLoads(), 2);
}

TEST_F(CardTest, HearTargetPlaysTheBanksClipAndBackPopsThenReturns) {
    auto* card = open(config(QStringLiteral("p")));
    ASSERT_TRUE(spinUntil([&] { return card->bank().has_value(); }));
    ASSERT_FALSE(card->targetClips().isEmpty());
    auto* hear = find<HearItButton>(card, "sound-card-hear");
    ASSERT_TRUE(hear && hear->isTappable());
    QTest::mouseClick(hear, Qt::LeftButton);
    EXPECT_EQ(rig.played, QStringList{"asset " + card->targetClips().front()});
    // The voicing partner of /p/ is /b/.
    EXPECT_NE(find<QWidget>(card, "family-voicing-pair-card"), nullptr);

    bool returned = false;
    SoundCardScreen::Config c = config(QStringLiteral("p"));
    c.returnTo = [&] { returned = true; };
    auto* second = open(c);
    second->back();
    EXPECT_TRUE(returned);
    EXPECT_EQ(rig.events.last(), "pop");
}

TEST_F(CardTest, TheVowelPreviewNamesMembershipAndOpensOtherCardsWithTheSameChart) {
    SoundCardScreen::Config c = config(QStringLiteral("ɪ"), catalogWith(QStringLiteral("ɪ"), 2));
    c.chartLanguageCode = QStringLiteral("en-US");
    c.chartAccentCode = QStringLiteral("ga");
    auto* card = open(c);
    ASSERT_TRUE(card->vowelPoint());
    ASSERT_NE(card->findChild<QWidget*>("sound-card-vowel-chart"), nullptr);

    // Its own vowel: "Current card", which only closes.
    IpaVowelChartPoint own = *card->vowelPoint();
    QFuture<void> done = card->previewChartSound(own);
    ASSERT_TRUE(card->previewDialog());
    auto* button = find<TvButton>(card->previewDialog(), "chart-sound-open-card");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->config().label, "Current card");
    QTest::mouseClick(button, Qt::LeftButton);
    await(done);
    EXPECT_TRUE(rig.pushed.empty());

    // A target-only vowel seeks only a target example, and its card keeps this chart.
    IpaVowelChartPoint other{QStringLiteral("ʊ"), QStringLiteral("near-close back rounded vowel"), 0.8, 0.2,
                             IpaVowelChartMembership::l2Only};
    EXPECT_TRUE(card->chartSoundExamples(other).isEmpty());  // the catalogue has no ʊ sentence
    const QList<ChartSoundExample> examples = card->chartSoundExamples(own);
    ASSERT_EQ(examples.size(), 1);
    EXPECT_EQ(examples.front().role, "Target");
    done = card->previewChartSound(other);
    EXPECT_EQ(find<QLabel>(card->previewDialog(), "chart-sound-membership")->text(), "Target only");
    button = find<TvButton>(card->previewDialog(), "chart-sound-open-card");
    EXPECT_EQ(button->config().label, "Open card");
    QTest::mouseClick(button, Qt::LeftButton);
    await(done);
    ASSERT_EQ(rig.pushed.size(), 1u);
    auto* opened = dynamic_cast<SoundCardScreen*>(rig.pushed.front().data());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->config().phoneme, "ʊ");
    EXPECT_EQ(opened->chartLanguage(), "en-US");
    EXPECT_EQ(opened->chartAccent(), QStringLiteral("ga"));
}

TEST_F(CardTest, OpenSoundCardLoadsTheLanguagesDrillsAndInventoryEntry) {
    QFuture<void> shown = openSoundCard(&window, QStringLiteral("en-US"), QStringLiteral("θ"),
                                        {.accentCode = QStringLiteral("ga"), .services = rig.services()});
    ASSERT_TRUE(spinUntil([&] { return !rig.pushed.empty(); }));
    auto* card = dynamic_cast<SoundCardScreen*>(rig.pushed.front().data());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->config().inventoryEntry);
    EXPECT_EQ(card->config().inventoryEntry->symbol, "θ");
    EXPECT_FALSE(card->config().catalog.drillSentencesFor(card->drillTarget()).isEmpty());
    EXPECT_FALSE(shown.isFinished());
    card->deleteLater();
    await(shown);

    // A language without drill content still opens its card, on an empty catalogue.
    shown =
        openSoundCard(&window, QStringLiteral("ja-JP"), QStringLiteral("a"), {.services = rig.services()});
    ASSERT_TRUE(spinUntil([&] { return rig.pushed.size() == 2; }));
    auto* ja = dynamic_cast<SoundCardScreen*>(rig.pushed.back().data());
    ASSERT_NE(ja, nullptr);
    EXPECT_TRUE(ja->config().catalog.phonemes.isEmpty());
    ja->deleteLater();
    await(shown);
}

}  // namespace
}  // namespace tarvello::app
