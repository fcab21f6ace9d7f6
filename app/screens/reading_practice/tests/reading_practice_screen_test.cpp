// The reading screen around a stand-in live take: the flags it follows, closing in each state,
// the saved takes it reports and the summary.
#include "screens/reading_practice/reading_practice_screen.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QVBoxLayout>

#include "tv_design_tokens/theme_scope.hpp"

#include "screens/practice_session/practice_session_scaffold.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_take_views.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

// Stands in for the live take: the test plays its stages through the callbacks it was given.
struct FakeTake {
    LiveScriptTake::Config config;
    QPointer<QWidget> widget;
};

struct ScreenRig {
    FakeTake take;
    QList<std::optional<int>> saved;
    int finishes = 0;
    std::unique_ptr<ReadingPracticeScreen> screen;

    explicit ScreenRig(std::optional<Script> script) {
        ReadingPracticeScreenConfig c;
        c.script = std::move(script);
        c.label = QStringLiteral("Read a passage");
        c.onSaved = [this](const std::optional<Capture>&, const StitchedResult& r) {
            saved << r.overallScore;
            return QtFuture::makeReadyFuture();
        };
        c.onFinish = [this] { ++finishes; };
        c.makeTake = [this](LiveScriptTake::Config config, QWidget* parent) {
            take.config = std::move(config);
            auto* w = new QWidget(parent);
            w->setMinimumHeight(200);
            take.widget = w;
            return w;
        };
        screen = std::make_unique<ReadingPracticeScreen>(std::move(c));
        screen->resize(800, 700);
        screen->show();
        spin();
    }
    static void spin() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void record() {
        take.config.onRecordingChanged(true);
        spin();
    }
    void score(std::optional<int> s) {
        take.config.onRecordingChanged(false);
        StitchedResult r;
        r.overallScore = s;
        take.config.onTakeScored(Capture{}, r);
        take.config.onReviewingChanged(true);
        spin();
    }
    void retake() {
        take.config.onReviewingChanged(false);
        spin();
    }
    template <class T>
    T* named(const QString& name) const {
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->objectName() == name && w->isVisible())
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
};

Script passage() {
    return Script(QStringLiteral("paris"), QStringLiteral("Paris est une grande ville. Elle a un fleuve."),
                  QStringLiteral("Paris"));
}

TEST(ReadingPracticeScreen, TwoTakesAreReportedAndTheSummaryShowsTheLast) {
    ScreenRig rig(passage());
    EXPECT_EQ(rig.take.config.script, passage());
    EXPECT_EQ(rig.take.config.readingModes,
              (QList<ReadingViewMode>{ReadingViewMode::overlay, ReadingViewMode::sideBySide}));
    EXPECT_EQ(rig.take.widget->objectName(), "reading-take");
    rig.record();
    EXPECT_TRUE(rig.screen->recording());
    rig.score(55);
    EXPECT_TRUE(rig.screen->reviewing());
    rig.retake();
    rig.record();
    rig.score(82);
    EXPECT_EQ(rig.saved, (QList<std::optional<int>>{55, 82}));
    EXPECT_EQ(rig.screen->lastScore(), 82);
    rig.take.config.onContinue();
    rig.spin();
    EXPECT_TRUE(rig.screen->finished());
    EXPECT_EQ(rig.finishes, 1);
    auto* row = rig.named<PracticeSummaryRow>("reading-summary-row");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->scoreText(), "82");
    auto* done = rig.named<QAbstractButton>("reading-summary-done");
    ASSERT_TRUE(done);
    EXPECT_FALSE(rig.screen->scaffold()->warnsOnLeave());
}

TEST(ReadingPracticeScreen, ClosingWhileRecordingAsksAndClosingInReviewFinishes) {
    ScreenRig rig(passage());
    // Before and during the take, leaving would lose the work: the scaffold asks.
    EXPECT_TRUE(rig.screen->scaffold()->warnsOnLeave());
    rig.record();
    EXPECT_TRUE(rig.screen->scaffold()->warnsOnLeave());
    EXPECT_FALSE(rig.screen->scaffold()->config().finishOnClose);
    EXPECT_TRUE(rig.screen->scaffold()->config().hidesHeaderInFocusLayout);
    rig.score(std::nullopt);
    ASSERT_TRUE(rig.screen->scaffold()->config().finishOnClose);
    (void)rig.screen->scaffold()->requestClose();
    rig.spin();
    EXPECT_TRUE(rig.screen->finished());
    EXPECT_EQ(rig.finishes, 1);
    // An unscored take shows no score.
    auto* row = rig.named<PracticeSummaryRow>("reading-summary-row");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->scoreText(), "—");
}

TEST(ReadingPracticeScreen, FreeSpeechIsTitledSpeakFreely) {
    ScreenRig rig(std::nullopt);
    EXPECT_FALSE(rig.take.config.script);
    auto* title = rig.named<TvText>("reading-title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->shownText(), "Speak freely");
    rig.score(64);
    rig.take.config.onContinue();
    rig.spin();
    auto* row = rig.named<PracticeSummaryRow>("reading-summary-row");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->scoreText(), "64");
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST(ReadingPracticeScreenGallery, TakeAndSummaryLightAndDarkWideAndNarrow) {
    const QString dir = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "no gallery folder";
    QDir().mkpath(dir + "/reading_practice");
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        const QString shade = b == tokens::Brightness::dark ? "dark" : "light";
        for (const int width : {1040, 390}) {
            QWidget root;
            tokens::TvThemeScope::install(&root, tokens::tvTheme(b));
            auto* layout = new QVBoxLayout(&root);
            layout->setContentsMargins(0, 0, 0, 0);
            ScreenRig rig(passage());
            rig.screen->setParent(&root);
            layout->addWidget(rig.screen.get());
            root.resize(width, 760);
            root.show();
            ScreenRig::spin();
            rig.score(82);
            rig.take.config.onContinue();
            rig.screen->setRewards(
                {{.icon = TvIcon::bolt, .label = "XP", .value = "+38", .colour = 0xFF16D488}});
            ScreenRig::spin();
            root.grab().save(dir +
                             QStringLiteral("/reading_practice/summary-%1-%2.png").arg(shade).arg(width));
            rig.screen->setParent(nullptr);
            rig.screen.reset();
        }
    }
}

}  // namespace
}  // namespace tarvello::app
