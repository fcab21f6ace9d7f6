#include "screens/capture/screen/diagnostic_result_screen.hpp"

#include "../../../../engine/db/tests/db_test_support.hpp"
#include "data/language_registry.hpp"
#include "data/phoneme_inventory.hpp"
#include "engine/db/app_database.hpp"
#include "engine/scoring/mastery/sound_mastery_store.hpp"
#include "l10n/localization.hpp"
#include "themed_window.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace take_testing;

DiagnosticSoundResult sound(const char* ipa, int score, int samples, SoundMasteryLevel level) {
    return {QString::fromUtf8(ipa), score, samples, level};
}

struct DiagnosticWindow final : ThemedWindow {
    explicit DiagnosticWindow(tokens::Brightness b = tokens::Brightness::light)
        : ThemedWindow(QSize{900, 640}, b) {}
};

// The fill a chip is painted with, read off its left edge.
QRgb chipFillAt(QWidget* chip) {
    const QImage image = chip->grab().toImage();
    return image.pixel(3, image.height() / 2) | 0xFF000000u;
}

TEST(DiagnosticChips, FillFollowsTheLanguagesThresholdsForTheTolerance) {
    const QRgb ok = FeedbackPalette::fill(FeedbackKind::ok), near = FeedbackPalette::fill(FeedbackKind::near),
               off = FeedbackPalette::fill(FeedbackKind::off);
    struct Case {
        int score, samples;
        const char* language;
        FeedbackTolerance tolerance;
        std::optional<QRgb> fill;
    };
    const Case cases[] = {
        {80, 3, "en-US", FeedbackTolerance::balanced, ok},
        {60, 3, "en-US", FeedbackTolerance::balanced, near},
        {45, 3, "en-US", FeedbackTolerance::balanced, off},
        {80, 3, "en-US", FeedbackTolerance::strict, near},    // strict asks 85 for good
        {45, 3, "en-US", FeedbackTolerance::relaxed, near},   // relaxed is near from 40
        {30, 2, "ru-RU", FeedbackTolerance::balanced, near},  // Russian's own lower bar
        {30, 2, "en-US", FeedbackTolerance::balanced, off},
        {0, 0, "en-US", FeedbackTolerance::balanced, std::nullopt},  // no samples: the surface colour
    };
    for (const Case& c : cases) {
        const auto s = sound("θ", c.score, c.samples, SoundMasteryLevel::focus);
        EXPECT_EQ(diagnosticChipFill(s, QString::fromLatin1(c.language), c.tolerance), c.fill)
            << c.score << " " << c.language << " " << int(c.tolerance);
    }
    EXPECT_EQ(diagnosticChipLabel(sound("θ", 62, 1, SoundMasteryLevel::focus)),
              QString::fromUtf8("/θ/ · 62"));
    EXPECT_EQ(diagnosticThresholdsFor("en-US", FeedbackTolerance::strict).goodMin, 85);
    EXPECT_EQ(diagnosticThresholdsFor("en-US", FeedbackTolerance::balanced).improvingMin, 50);
    EXPECT_EQ(diagnosticThresholdsFor("en-US", FeedbackTolerance::balanced).minSamples, 1);
}

TEST(DiagnosticResultScreen, GroupsOrderAndThePracticeButton) {
    struct Case {
        const char* name;
        DiagnosticResult result;
        QString overall;
        QStringList focus, good;
        std::optional<QStringList> practised;  // none: the button is disabled
    };
    DiagnosticResult mixed{
        "en-US",
        {sound("p", 90, 2, SoundMasteryLevel::good), sound("θ", 60, 3, SoundMasteryLevel::improving),
         sound("ð", 0, 0, SoundMasteryLevel::unknown), sound("r", 40, 1, SoundMasteryLevel::focus),
         sound("ɪ", 80, 1, SoundMasteryLevel::good)},
        68};
    DiagnosticResult allGood{
        "en-US",
        {sound("p", 90, 2, SoundMasteryLevel::good), sound("t", 88, 1, SoundMasteryLevel::good)},
        89};
    DiagnosticResult unscored{"en-US", {sound("p", 0, 0, SoundMasteryLevel::unknown)}, std::nullopt};
    const Case cases[] = {
        {"improving and focus sounds together, in inventory order; unknown sounds nowhere",
         mixed,
         "Overall 68/100",
         {QString::fromUtf8("/θ/ · 60"), "/r/ · 40"},
         {"/p/ · 90", QString::fromUtf8("/ɪ/ · 80")},
         QStringList{QString::fromUtf8("θ"), "r"}},
        {"all good: an empty focus card",
         allGood,
         "Overall 89/100",
         {},
         {"/p/ · 90", "/t/ · 88"},
         std::nullopt},
        {"nothing scored", unscored, "No scored phonemes were returned by the engine.", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        DiagnosticWindow window;
        std::vector<QStringList> practised;
        auto* screen = window.hold(new DiagnosticResultScreen(
            {.result = c.result, .onPracticeFocus = [&](const QStringList& s) { practised.push_back(s); }},
            &window));
        EXPECT_EQ(childOfType<TvText>(screen, "diagnostic-overall")->shownText(), c.overall) << c.name;
        EXPECT_EQ(screen->focusChipLabels(), c.focus) << c.name;
        EXPECT_EQ(screen->goodChipLabels(), c.good) << c.name;
        EXPECT_TRUE(screen->findChild<QWidget*>("diagnostic-focus-sounds")) << c.name;
        EXPECT_TRUE(screen->findChild<QWidget*>("diagnostic-good-sounds")) << c.name;
        TvButton* button = screen->practiceButton();
        EXPECT_EQ(button->isEnabled(), c.practised.has_value()) << c.name;
        QTest::mouseClick(button, Qt::LeftButton);
        spin();
        if (c.practised) {
            ASSERT_EQ(practised.size(), 1u) << c.name;
            EXPECT_EQ(practised[0], *c.practised) << c.name;
        } else {
            EXPECT_TRUE(practised.empty()) << c.name;
        }
    }
}

TEST(DiagnosticResultScreen, ChipsFollowTheStoredTolerance) {
    TestSettings settings;
    testing_support::await(settings.store->setFeedbackTolerance(FeedbackTolerance::balanced));
    DiagnosticWindow window;
    DiagnosticResult result{"en-US", {sound("θ", 80, 3, SoundMasteryLevel::good)}, 80};
    auto* screen = window.hold(
        new DiagnosticResultScreen({.result = result, .settings = settings.store.get()}, &window));
    auto chip = [&] { return screen->findChild<QWidget*>("diagnostic-sound-chip"); };
    ASSERT_TRUE(chip());
    EXPECT_EQ(chipFillAt(chip()), FeedbackPalette::fill(FeedbackKind::ok));
    (void)settings.store->setFeedbackTolerance(FeedbackTolerance::strict);
    spin();
    EXPECT_EQ(chipFillAt(chip()), FeedbackPalette::fill(FeedbackKind::near));
}

// The diagnostic take's sounds saved into a real learner database, then the page shown.
class DiagnosticRoutingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = testing::await(AppDatabase::openAt(dir.filePath(AppDatabase::fileName())));
        inventory = canonicalPhonemeInventoryFor(QStringLiteral("en-US"));
        ASSERT_GE(inventory.entries.size(), 2);
    }
    void TearDown() override {
        db.reset();
        testing::await(AppDatabase::closeAllShared());
    }
    DiagnosticRouting routing(QWidget* context) {
        DiagnosticRouting r;
        r.openLibrary = [this] {
            ++opens;
            return QtFuture::makeReadyFuture(std::make_shared<ErrorLibrary>(db));
        };
        r.settings = settings.store.get();
        r.context = context;
        r.show = [this](QWidget* page) {
            shown = dynamic_cast<DiagnosticResultScreen*>(page);
            return true;
        };
        r.practice = [this](const QStringList& sounds, const QString& language) {
            practised = sounds;
            practisedIn = language;
        };
        return r;
    }
    PhonemeAlignment aligned(int i, int score) const {
        return {0, inventory.entries.at(i).symbol, 0, 10, score, true, std::nullopt, std::nullopt};
    }
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    PhonemeInventory inventory;
    TestSettings settings;
    int opens = 0;
    QPointer<DiagnosticResultScreen> shown;
    QStringList practised;
    QString practisedIn;
};

TEST_F(DiagnosticRoutingTest, SavesTheMasteryUnderTheStoredToleranceAndShowsThePage) {
    testing_support::await(settings.store->setFeedbackTolerance(FeedbackTolerance::strict));
    DiagnosticWindow window;
    window.show();
    // 80 is good under balanced (75) but improving under strict (85).
    const bool opened = testing::await(
        openDiagnosticResult(routing(&window), QStringLiteral("en-US"), {aligned(0, 80), aligned(1, 95)}));
    EXPECT_TRUE(opened);
    ASSERT_TRUE(shown);
    const QString first = inventory.entries.at(0).symbol, second = inventory.entries.at(1).symbol;
    EXPECT_EQ(shown->focusChipLabels(), QStringList{"/" + first + "/ · 80"});
    EXPECT_EQ(shown->goodChipLabels(), QStringList{"/" + second + "/ · 95"});
    const auto stored =
        testing::await(SoundMasteryStore(std::make_shared<ErrorLibrary>(db)).load(inventory.languageCode));
    EXPECT_EQ(stored.at(first).level, SoundMasteryLevel::improving);
    EXPECT_EQ(stored.at(second).level, SoundMasteryLevel::good);
    QTest::mouseClick(shown->practiceButton(), Qt::LeftButton);
    EXPECT_EQ(practised, QStringList{first});
    EXPECT_EQ(practisedIn, "en-US");
    delete shown.data();
}

TEST_F(DiagnosticRoutingTest, NoAlignmentsOrAFailedSaveShowNothing) {
    DiagnosticWindow window;
    EXPECT_FALSE(testing::await(openDiagnosticResult(routing(&window), QStringLiteral("en-US"), {})));
    EXPECT_EQ(opens, 0);
    // A language without an inventory fails the save: the caller opens the take detail instead.
    EXPECT_ANY_THROW(
        testing::await(openDiagnosticResult(routing(&window), QStringLiteral("xx-QQ"), {aligned(0, 80)})));
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(shown);
}

TEST(DiagnosticResultGallery, LightAndDark) {
    DiagnosticResult result{
        "en-US",
        {sound("p", 92, 4, SoundMasteryLevel::good), sound("θ", 58, 3, SoundMasteryLevel::improving),
         sound("ð", 66, 2, SoundMasteryLevel::improving), sound("r", 38, 2, SoundMasteryLevel::focus),
         sound("ɪ", 81, 5, SoundMasteryLevel::good), sound("æ", 77, 3, SoundMasteryLevel::good),
         sound("ŋ", 0, 0, SoundMasteryLevel::unknown), sound("s", 96, 6, SoundMasteryLevel::good)},
        72};
    const QString dir = tokens::galleryDirFor(QStringLiteral("capture"));
    QDir().mkpath(dir);
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        DiagnosticWindow window(b);
        window.hold(new DiagnosticResultScreen(
            {.result = result, .onPracticeFocus = [](const QStringList&) {}}, &window));
        const QString name = b == tokens::Brightness::light ? "light" : "dark";
        EXPECT_TRUE(window.grab().save(dir + "/diagnostic-result-" + name + "-900.png"));
    }
}

}  // namespace
}  // namespace tarvello::app
