#include "../../../home/tests/shell_fixture.hpp"
#include "../../logic/tests/take_fakes.hpp"
#include "screens/capture/screen/capture_screen.hpp"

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

}  // namespace
}  // namespace tarvello::app
