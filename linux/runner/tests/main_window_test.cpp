#include "host/window/main_window.hpp"
#include "channels/local_messenger.hpp"
#include "host/window/app_library.hpp"
#include "host/window/plugin_registrant.hpp"
#include "testsupport/build_tree.hpp"

#include <gtest/gtest.h>
#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

using namespace tarvello;
using namespace tarvello::host;

namespace {

struct WindowFixture {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("tarvello.ini"), QSettings::IniFormat};
    channels::LocalMessengerPair pair;
    channels::PluginRegistry registry{pair.host()};
};

}  // namespace

TEST(MainWindow, DefaultFrameFromTheVisibleArea) {
    struct Case {
        QSizeF visible;
        QSizeF expected;
    };
    const Case cases[] = {
        {{1440, 875}, {1408, 843}},
        {{1600, 1000}, {1560, 960}},
        {{2560, 1415}, {2406.4, 1330.1}},
        {{380, 700}, {390, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible.width());
        const QRectF visible(QPointF(10, 20), c.visible);
        const QRectF frame = MainWindow::defaultInitialFrame(visible, QSizeF(390, 720));
        EXPECT_NEAR(frame.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(frame.height(), c.expected.height(), 1e-9);
        EXPECT_NEAR(frame.center().x(), visible.center().x(), 1e-9);
        EXPECT_NEAR(frame.center().y(), visible.center().y(), 1e-9);
    }
}

TEST(MainWindow, FirstLaunchUsesTheDefaultFrameOnTheScreen) {
    WindowFixture f;
    MainWindow window(f.settings, f.registry);
    EXPECT_EQ(window.minimumSize(), QSize(390, 720));
    const QRect expected =
        MainWindow::defaultInitialFrame(QRectF(QGuiApplication::primaryScreen()->availableGeometry()),
                                        QSizeF(390, 720))
            .toRect();
    EXPECT_EQ(window.geometry().size(), expected.size());
}

TEST(MainWindow, SavedFrameIsRestoredAndClosingQuits) {
    WindowFixture f;
    QRect closedAt;
    {
        MainWindow window(f.settings, f.registry);
        window.show();
        window.setGeometry(40, 50, 500, 760);
        QCoreApplication::processEvents();
        closedAt = window.geometry();
        EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
        // Closing the only window must end the event loop by itself.
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        QTimer::singleShot(50, &window, [&window] { window.close(); });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_EQ(lastClosed.count(), 1);
    }
    EXPECT_TRUE(f.settings.contains("TarvelloMainWindowFrame"));
    channels::LocalMessengerPair pair2;
    channels::PluginRegistry registry2(pair2.host());
    MainWindow again(f.settings, registry2);
    EXPECT_EQ(again.geometry().size(), closedAt.size());
}

TEST(MainWindow, RegistersTheHostPluginsInOrder) {
    WindowFixture f;
    MainWindow window(f.settings, f.registry);
    QStringList expected;
    for (const HostPluginRegistration& r : hostPluginRegistrations()) expected.append(r.name);
    EXPECT_EQ(f.registry.registeredPlugins(), expected);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(expected.first(), "QuindleEnginePlugin");
}

TEST(MainWindow, StaysEmptyWithoutTheAppLibrary) {
    WindowFixture f;
    MainWindow window(f.settings, f.registry);
    EXPECT_FALSE(window.loadApp(f.dir.filePath("libmissing.so"), f.pair.app()));
}

#ifdef TARVELLO_DEVELOPER_BUILD
// The built App starts for the life of its process on the channels it is given, so this
// runs as a test process of its own (ctest's host_app_library_test), never beside the
// other tests, and keeps its channels until the process ends.
TEST(MainWindow, LoadsTheBuiltAppLibrary) {
    if (!qEnvironmentVariableIsSet("TARVELLO_TEST_REAL_APP"))
        GTEST_SKIP() << "runs as host_app_library_test, in a process of its own";
    static auto* f = new WindowFixture;    // the App's channels outlive the test
    std::atexit([] { f->dir.remove(); });  // its folder does not
    auto* window = new MainWindow(f->settings, f->registry);
    HostLayout layout;
    layout.prefix = f->dir.path();
    layout.developerBuild = true;
    layout.buildRoot = QString::fromStdString(tarvello::testing::buildPath(""));
    EXPECT_TRUE(window->loadApp(locateAppLibrary(layout), f->pair.app()));
}
#endif
