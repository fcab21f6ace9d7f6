/*
 * Checks slip sums and cell colours, the two pair views, and the home screen that opens them. The
 * view tests build a screen straight from a config, then read its accessors and look up children
 * by object name. The home tests follow a whole load: the fixture opens a database in a temporary
 * folder, the screen asks for summaries, and the test answers through promises it holds, in an
 * order it picks. Answers can need the event loop, so these tests wait with spinUntil before they
 * read state, and often assert the awaited condition again because the wait can run out.
 */
#include "screens/workspace/workspace_views.hpp"
#include "screens/workspace/workspace_home.hpp"
#include "testsupport/wait/rest_wait.hpp"

#include "data/language_registry.hpp"
#include "data/phoneme_contrast.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QApplication>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

// The language registry is loaded before the first test of the suite, since the screens are built
// from language tags alone. Blocking on the future here means no test has to wait for it.
class WorkspaceViews : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
};

// Gives null both when no descendant has the name and when the one found is not a T, so
// EXPECT_FALSE on named<QWidget> tests for absence, while a narrower T also checks the widget's
// type.
template <typename T>
T* named(QWidget& root, const QString& name) {
    return dynamic_cast<T*>(root.findChild<QWidget*>(name));
}

// A window with the App's scopes, as the root view has them: the screens build once in it.
struct ScopedWindow : QWidget {
    // The scopes hang on the window, so a screen parented to it finds texts in English by walking
    // up its parents. A screen without such an ancestor puts off building its content.
    AppScopes scopes{this, AppLocale::fromTag(u"en"), {}};
    ScopedWindow() {
        // Set before show(), so the window counts as shown and its children get their show events,
        // yet nothing appears on the desktop.
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
    }
};

// Waits for the screen's step; the guard only ends a stalled run.
void spinUntil(const std::function<bool()>& done) {
    (void)QTest::qWaitFor(done, 30'000);
}

// The pairs 0/1 and 4/5 sit on both sides of each threshold, and 40 shows that the top colour has
// no upper limit nearby. The surface is an arbitrary colour, so the zero case proves that the
// argument itself comes back.
TEST(SlipFill, FiveOrMoreIsLightRedOneToFourLightAmberNoneTheSurface) {
    const struct {
        int slips;
        QRgb fill;
    } cases[] = {
        {0, 0xFF123456}, {1, kSlipsSomeFill}, {4, kSlipsSomeFill}, {5, kSlipsManyFill}, {40, kSlipsManyFill}};
    for (const auto& c : cases) EXPECT_EQ(phonemeSlipFill(c.slips, 0xFF123456), c.fill) << c.slips;
}

// θ is counted 2 in one family and 3 in another, giving 5, while ð keeps its single 1. The size of
// 2 shows that the repeated symbol shares one entry.
TEST(SlipsFromFamilies, APhonemeInSeveralFamiliesGetsTheSum) {
    PhonemeFamilyMap byFamily;
    byFamily[PhonemeFamily::dentalFricatives] = {{.phoneme = "θ", .count = 2}, {.phoneme = "ð", .count = 1}};
    byFamily[PhonemeFamily::other] = {{.phoneme = "θ", .count = 3}};
    const SlipsByPhoneme slips = slipsFromFamilies(byFamily);
    EXPECT_EQ(slips.value("θ"), 5);
    EXPECT_EQ(slips.value("ð"), 1);
    EXPECT_EQ(slips.size(), 2);
}

TEST_F(WorkspaceViews, TheMapMarksTheMissingSoundsAndColoursEachCellBySlips) {
    // Russian lacks θ and ɹ of American English; p is shared.
    PhonemeMapScreen map({.firstLanguage = "ru",
                          .targetLanguage = "en-US",
                          .accent = QStringLiteral("ga"),
                          .slips = {{"θ", 5}, {"p", 4}, {"ɹ", 1}},
                          .drill = [](const QString&) {}});
    ASSERT_TRUE(map.missingSounds().contains("θ"));
    // Missing and slips vary independently here: p is shared by both languages but still gets a
    // fill for its 4 slips, and ɹ is missing with just 1. Fill follows the count, the border
    // follows missing.
    const struct {
        const char* symbol;
        bool missing;
        QRgb fill;
    } cells[] = {{"θ", true, kSlipsManyFill}, {"p", false, kSlipsSomeFill}, {"ɹ", true, kSlipsSomeFill}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.symbol);
        PhonemeCell* cell = map.cell(QString::fromUtf8(c.symbol));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->missing(), c.missing);
        EXPECT_EQ(cell->fillColor(), c.fill);
        // Compares two booleans, so it also fails when a shared sound is drawn with the red
        // border.
        EXPECT_EQ(cell->borderColor() == kMissingRed, c.missing);
        EXPECT_TRUE(cell->tappable());
    }
    // Vowel sections never sit among the consonant sections.
    for (const QString& title : map.sectionTitles())
        EXPECT_FALSE(title.contains("owel") || title == "Diphthongs") << title.toStdString();
    EXPECT_FALSE(map.sectionTitles().isEmpty());
    EXPECT_TRUE(named<QWidget>(map, "phoneme-map-drill-missing"));
    EXPECT_TRUE(named<QWidget>(map, "phoneme-map-card-θ"));
    EXPECT_FALSE(named<QWidget>(map, "phoneme-map-no-contamination"));
}

// With no symbol set for "xx" there is nothing to compare against, and the views must then report
// no missing sounds instead of reporting the whole inventory. The 2 slips on θ do not make it a
// problem sound either.
TEST_F(WorkspaceViews, AFirstLanguageWithoutASymbolSetLacksNothing) {
    // The second pass supplies a drill callback. It changes whether a cell can be tapped, and
    // nothing about which sounds are missing.
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded);
        PhonemeMapScreen map(
            {.firstLanguage = "xx",
             .targetLanguage = "en-US",
             .slips = {{"θ", 2}},
             .drill = loaded ? PhonemeDrillCallback([](const QString&) {}) : PhonemeDrillCallback()});
        EXPECT_TRUE(map.missingSounds().isEmpty());
        ASSERT_TRUE(map.cell("θ"));
        EXPECT_FALSE(map.cell("θ")->missing());
        EXPECT_EQ(map.cell("θ")->tappable(), loaded);
        EXPECT_FALSE(named<QWidget>(map, "phoneme-map-drill-missing"));
        auto* none = named<TvText>(map, "phoneme-map-no-contamination");
        ASSERT_TRUE(none);
        EXPECT_EQ(none->shownText(), "Your L1 already has every sound in English (US).");

        ProblemSoundsScreen problems({.firstLanguage = "xx", .targetLanguage = "en-US", .slips = {{"θ", 2}}});
        EXPECT_TRUE(problems.sounds().isEmpty());
        EXPECT_TRUE(problems.heroText().isEmpty());
        EXPECT_FALSE(named<QWidget>(problems, "problem-sounds-hero"));
        EXPECT_FALSE(named<QWidget>(problems, "problem-sounds-drill-high"));
        EXPECT_TRUE(named<QWidget>(problems, "problem-sounds-none"));
    }
}

TEST_F(WorkspaceViews, ProblemSoundsRankBySlipsKeepInventoryOrderOnTiesAndCountOnlyTheirOwnSlips) {
    const QStringList missing = phonemesMissingInL1("ru", QStringLiteral("ga"), "en-US");
    // The slips below index the first three missing sounds, so a shorter list has to stop the test
    // here.
    ASSERT_GE(missing.size(), 3);
    // Two sounds tied at 2, one at 3, and slips on a shared sound that the hero must not count.
    const SlipsByPhoneme slips{{missing[2], 3}, {missing[0], 2}, {missing[1], 2}, {"p", 9}};
    QString drilled;
    ProblemSoundsScreen screen({.firstLanguage = "ru",
                                .targetLanguage = "en-US",
                                .accent = QStringLiteral("ga"),
                                .slips = slips,
                                .drill = [&](const QString& s) { drilled = s; }});
    // Sounds without slips are listed too, so the screen has as many rows as there are missing
    // sounds, not just the three given counts.
    ASSERT_EQ(screen.sounds().size(), missing.size());
    EXPECT_EQ(screen.sounds()[0].symbol, missing[2]);
    EXPECT_EQ(screen.sounds()[1].symbol, missing[0]);
    EXPECT_EQ(screen.sounds()[2].symbol, missing[1]);
    // 3 + 2 + 2 = 7; counting the shared p as well would give 16.
    EXPECT_EQ(totalProblemSlips(screen.sounds()), 7);
    EXPECT_TRUE(screen.heroText().endsWith("Slips on them so far: 7.")) << screen.heroText().toStdString();
    auto* high = named<TvButton>(screen, "problem-sounds-drill-high");
    ASSERT_TRUE(high);
    high->click();
    EXPECT_EQ(drilled, missing[2]);
}

// A hand-held answer per summary load, so a test decides the order they arrive in.
struct HeldSummaries {
    std::vector<std::shared_ptr<QPromise<WorkspaceSummaries>>> pending;
    QFuture<WorkspaceSummaries> next() {
        // The vector shares ownership of the promise. A QPromise destroyed before it finishes
        // cancels its future, so it has to outlive this call.
        auto p = std::make_shared<QPromise<WorkspaceSummaries>>();
        p->start();
        pending.push_back(p);
        return p->future();
    }
};

class WorkspaceHome : public WorkspaceViews {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        auto opening = AppDatabase::openAt(dir.filePath("learner.sqlite"));
        spinUntil([&] { return opening.isFinished(); });
        // If the wait ran out, result() would block on the unfinished future, so the fixture fails
        // first.
        ASSERT_TRUE(opening.isFinished());
        db = opening.result();
    }
    // Settings and account stay null, so the screen falls back to "en" and "en-US" and needs the
    // query given here. The lambdas capture the fixture, which outlives the screens local to a
    // test body.
    WorkspaceHomeEnv env() {
        WorkspaceHomeEnv e;
        e.openLibrary = [this] { return QtFuture::makeReadyFuture(std::make_shared<ErrorLibrary>(db)); };
        e.querySummaries = [this](const std::shared_ptr<ErrorLibrary>&) { return held.next(); };
        return e;
    }
    // Declared before db, so it is destroyed after it: the fixture lets go of the database before
    // the folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    HeldSummaries held;
};

WorkspaceSummary summary(const char* id) {
    return {.workspaceId = id, .l1Code = "en", .l2Code = "fr-FR", .captureCount = 3};
}

// The constructor starts load 1 and the two bumps start loads 2 and 3, which match pending[0] to
// pending[2]. The answers hold 2, 1 and 0 summaries for the newest, middle and oldest load, so the
// final size tells which one was kept.
TEST_F(WorkspaceHome, OnlyTheNewestOfTwoQuickRevisionsIsShown) {
    ScopedWindow window;
    WorkspaceHomeScreen home(env(), &window);
    spinUntil([&] { return held.pending.size() == 1; });
    EXPECT_TRUE(named<QWidget>(home, "workspace-home-loading"));
    LibraryEvents::instance().bumpLibraryRevision();
    LibraryEvents::instance().bumpLibraryRevision();
    spinUntil([&] { return held.pending.size() == 3; });
    ASSERT_EQ(held.pending.size(), 3u);
    // The newest answers first; the older ones arrive after it and are dropped.
    held.pending[2]->addResult(WorkspaceSummaries{summary("fr-fr"), summary("es-es")});
    held.pending[2]->finish();
    spinUntil([&] { return home.summaries().has_value(); });
    held.pending[1]->addResult(WorkspaceSummaries{summary("de-de")});
    held.pending[1]->finish();
    held.pending[0]->addResult(WorkspaceSummaries{});
    held.pending[0]->finish();
    spinUntil([&] { return home.summaries().has_value(); });
    ASSERT_TRUE(home.summaries());
    EXPECT_EQ(home.summaries()->size(), 2u);
    EXPECT_TRUE(named<QWidget>(home, "cross-language-overview"));
}

// Walks one screen through error, retry, empty list and a second error. The first failure has
// nothing to fall back on and shows the error, while the later one arrives when an empty list is
// already held.
TEST_F(WorkspaceHome, NoCapturesShowTheEmptyTextAndAFirstFailureOffersRetry) {
    ScopedWindow window;
    WorkspaceHomeScreen home(env(), &window);
    spinUntil([&] { return held.pending.size() == 1; });
    held.pending[0]->setException(std::make_exception_ptr(std::runtime_error("locked")));
    held.pending[0]->finish();
    spinUntil([&] { return home.loadFailed(); });
    ASSERT_TRUE(home.loadFailed());
    auto* error = named<QWidget>(home, "workspace-load-error");
    ASSERT_TRUE(error);
    home.retry();
    // retry() clears the flag before the new query is answered, so this holds without waiting.
    EXPECT_FALSE(home.loadFailed());
    spinUntil([&] { return held.pending.size() == 2; });
    held.pending[1]->addResult(WorkspaceSummaries{});
    held.pending[1]->finish();
    spinUntil([&] { return home.summaries().has_value(); });
    auto* empty = named<TvText>(home, "workspace-home-empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->shownText(), QString::fromUtf8("No captures yet — record a take to start a workspace."));
    // A later failing reload keeps what is shown.
    LibraryEvents::instance().bumpLibraryRevision();
    spinUntil([&] { return held.pending.size() == 3; });
    held.pending[2]->setException(std::make_exception_ptr(std::runtime_error("locked")));
    held.pending[2]->finish();
    // A failure that is ignored flips no flag that spinUntil could watch, so the test waits for
    // things to settle instead.
    test_wait::waitForRest();
    EXPECT_FALSE(home.loadFailed());
    EXPECT_TRUE(named<QWidget>(home, "workspace-home-empty"));
}

// Follows a button press through makeRoute and pushPage to a loaded map, and then a tap on a cell
// to openDrill. The summaries are left unanswered, as the header buttons do not depend on them.
TEST_F(WorkspaceHome, TheRoutesLoadTheSlipsFromTheDatabaseAndOpenTheDrill) {
    WorkspaceHomeEnv e = env();
    e.loadCatalog = [](const QString& language) {
        DrillCatalog c;
        c.language = language;
        return QtFuture::makeReadyFuture(c);
    };
    QStringList opened;
    e.openDrill = [&](QWidget*, const QString& phoneme, const DrillCatalog& c) {
        opened << phoneme + "@" + c.language;
    };
    QWidget* pushed = nullptr;
    e.pushPage = [&](QWidget*, QWidget* page) { pushed = page; };
    ScopedWindow window;
    WorkspaceHomeScreen home(std::move(e), &window);
    named<TvButton>(home, "workspace-open-phoneme-map")->click();
    ASSERT_TRUE(pushed);
    // Pushed into the window, as the page host does.
    pushed->setParent(&window);
    pushed->show();
    // Declared after the window, so the route is deleted first and takes itself off the window's
    // children; the window then does not delete it a second time.
    std::unique_ptr<QWidget> route(pushed);
    auto* host = dynamic_cast<PairViewRoute*>(pushed);
    ASSERT_TRUE(host);
    // At once the map without slips and without drills, then filled in.
    spinUntil([&] { return host->loaded(); });
    ASSERT_TRUE(host->loaded());
    // Read after loading, because the route replaces its view when the data arrives and the
    // earlier map is on its way to deletion.
    auto* map = dynamic_cast<PhonemeMapScreen*>(host->view());
    ASSERT_TRUE(map);
    PhonemeCell* cell = map->cell("p");
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(22, 22));
    // The language half comes from the catalogue: without settings the pair's target is "en-US",
    // which is passed to loadCatalog and returned in c.language.
    EXPECT_EQ(opened, QStringList{"p@en-US"});
}

}  // namespace
}  // namespace tarvello::app
