#include "../../../home/tests/shell_fixture.hpp"
#include "../../logic/tests/take_fakes.hpp"
#include "data/language_registry.hpp"
#include "data/phoneme_inventory.hpp"
#include "engine/db/app_database.hpp"
#include "screens/capture/screen/capture_screen.hpp"
#include "screens/capture/screen/diagnostic_result_screen.hpp"
#include "screens/home/routed_shell.hpp"

#include <QTemporaryDir>

namespace tarvello::app {
namespace {

using ShellCaptureTest = testing::ShellTest;

TEST_F(ShellCaptureTest, TheCaptureDestinationOpensTheCaptureScreenAndKeepsItsTake) {
    FakeClock clock;
    CaptureLog log{[] { return std::int64_t{0}; }};
    auto mic = std::make_shared<take_testing::FakeMicrophone::Shared>();
    take_testing::FakeEngine engine;
    take_testing::TestSettings settings;
    take_testing::useShortChunks();
    testing_support::await(settings.store->setCountInSeconds(0));
    env.settings = settings.store.get();
    env.captureScreen = [&](QWidget* parent) -> QWidget* {
        CaptureServices services;
        services.clock = &clock;
        services.log = &log;
        services.settings = settings.store.get();
        auto session = std::make_unique<CaptureSession>(
            CaptureScreenMode::freeSpeech, std::nullopt, std::move(services),
            [&](LiveTakeController::FinishHook finish, LiveTakeController::EngineFailure failure) {
                LiveTakeController::Services s;
                s.clock = &clock;
                s.log = &log;
                s.microphone = std::make_unique<take_testing::FakeMicrophone>(mic);
                s.engine = engine.link(clock);
                return std::make_unique<LiveTakeController>(LiveTakeCopy::english(), std::nullopt,
                                                            settings.store.get(), std::move(s),
                                                            std::move(finish), std::move(failure));
            });
        return new CaptureScreen({.settings = settings.store.get(), .clock = &clock}, std::move(session),
                                 parent);
    };
    {
        testing::ShellWindow window({1280, 860});
        auto* shell = window.hold(new HomeShell(share(), &window));
        shell->selectNav(NavItem::capture, QStringLiteral("sidebar"));
        testing::settle();
        auto* screen = qobject_cast<QWidget*>(shell->rootContent());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->objectName(), "capture-screen");
        auto* record = screen->findChild<QAbstractButton*>("capture-ready-prompt-record");
        ASSERT_TRUE(record);
        QTest::mouseClick(record, Qt::LeftButton);
        take_testing::spin();
        auto* capture = static_cast<CaptureScreen*>(screen);
        EXPECT_EQ(capture->stage(), CaptureStage::recording);
        // Away and back: the same screen, still recording.
        shell->selectNav(NavItem::home, QStringLiteral("sidebar"));
        shell->selectNav(NavItem::capture, QStringLiteral("sidebar"));
        testing::settle();
        EXPECT_EQ(shell->rootContent(), screen);
        EXPECT_EQ(capture->stage(), CaptureStage::recording);
        (void)capture->session().abandonTake();
        take_testing::spin();
    }
    take_testing::spin();
    ModelConfig::setActive(std::nullopt);
}

TEST_F(ShellCaptureTest, ADiagnosticResultIsPushedAboveTheCaptureScreenUnderTheCaptureDestination) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    take_testing::TestSettings settings;
    QTemporaryDir dir;
    auto db = testing::await(AppDatabase::openAt(dir.filePath(AppDatabase::fileName())));
    const PhonemeInventory inventory = canonicalPhonemeInventoryFor(QStringLiteral("en-US"));
    ASSERT_GE(inventory.entries.size(), 2);
    env.settings = settings.store.get();
    QPointer<QWidget> captureScreen;
    env.captureScreen = [&](QWidget* parent) -> QWidget* {
        captureScreen = new QWidget(parent);
        captureScreen->setObjectName(QStringLiteral("capture-screen"));
        return captureScreen;
    };
    auto openLibrary = [db] { return QtFuture::makeReadyFuture(std::make_shared<ErrorLibrary>(db)); };
    StitchedResult take;
    take.phonemeAlignments = {
        {0, inventory.entries.at(0).symbol, 0, 10, 55, true, std::nullopt, std::nullopt},
        {0, inventory.entries.at(1).symbol, 10, 20, 97, true, std::nullopt, std::nullopt}};
    {
        testing::ShellWindow window({1280, 860});
        auto* shell = window.hold(new HomeShell(share(), &window));
        shell->selectNav(NavItem::capture, QStringLiteral("sidebar"));
        testing::settle();
        ASSERT_TRUE(captureScreen);
        const auto open = shellDiagnosticOpener(openLibrary, settings.store.get(),
                                                [&]() -> QWidget* { return captureScreen; }, {});
        ShellNavigator* navigator = shell->navigator();
        const int pagesBefore = navigator->pageCount();
        EXPECT_TRUE(testing::await(open(QStringLiteral("en-US"), take)));
        testing::settle();
        ASSERT_EQ(navigator->pageCount(), pagesBefore + 1);
        auto* page = navigator->topPage()->findChild<DiagnosticResultScreen*>("diagnostic-result-screen");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->focusChipLabels(), QStringList{"/" + inventory.entries.at(0).symbol + "/ · 55"});
        EXPECT_TRUE(page->isVisible());

        // A screen outside the shell's navigator has nowhere to show the page: the take detail opens instead.
        auto* loose = new QWidget(&window);
        const auto nowhere =
            shellDiagnosticOpener(openLibrary, settings.store.get(), [&]() -> QWidget* { return loose; }, {});
        EXPECT_FALSE(testing::await(nowhere(QStringLiteral("en-US"), take)));
        EXPECT_EQ(navigator->pageCount(), pagesBefore + 1);
    }
    testing::settle();
    db.reset();
    testing::await(AppDatabase::closeAllShared());
}

}  // namespace
}  // namespace tarvello::app
