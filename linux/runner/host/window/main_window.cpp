/*
 * Builds the window, places it, registers the plug-ins and then, in a separate call, runs the App
 * library inside the content widget. Registration happens in the constructor, so the handlers are
 * in place before loadApp() lets the App use its messenger. The frame is saved on close under the
 * same settings key the constructor reads.
 */
#include "host/window/main_window.hpp"

#include "host/window/plugin_registrant.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <algorithm>

namespace tarvello::host {
namespace {

using AppEntry = int (*)(void* messenger, QWidget* content);

// Example for widths with minimum 390 and default minimum 1560: 1920 visible gives min(1888,
// 1804.8) = 1804.8; 1366 gives min(1334, 1560) = 1334, so a small screen caps the default minimum;
// 300 gives 390, wider than the screen.
double fitDimension(double visible, double minimum, double defaultMinimum) {
    const double margin = MainWindow::defaultInitialFrameMargin;
    const double fraction = MainWindow::defaultInitialFrameFraction;
    return std::max(
        minimum, std::min(std::max(minimum, visible - margin), std::max(defaultMinimum, visible * fraction)));
}

}  // namespace

MainWindow::MainWindow(QSettings& settings, channels::PluginRegistry& registry)
    : settings_(settings), content_(new QWidget(this)) {
    setWindowTitle(QStringLiteral("Tarvello"));
    content_->setObjectName(QStringLiteral("appContent"));
    setCentralWidget(content_);
    setMinimumSize(minimumWidth, minimumHeight);
    const QByteArray saved = settings_.value(QLatin1String(mainWindowFrameAutosaveName)).toByteArray();
    // Nothing saved, or bytes that Qt cannot restore, both lead to the default frame.
    if (saved.isEmpty() || !restoreGeometry(saved)) applyDefaultInitialFrame();
    registerHostPlugins(registry);
}

QRectF MainWindow::defaultInitialFrame(const QRectF& visible, const QSizeF& minimum) {
    const double w = fitDimension(visible.width(), minimum.width(), defaultInitialFrameMinWidth);
    const double h = fitDimension(visible.height(), minimum.height(), defaultInitialFrameMinHeight);
    const QPointF centre = visible.center();
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

void MainWindow::applyDefaultInitialFrame() {
    QScreen* screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(std::max(width(), 1440), std::max(height(), 900));
        return;
    }
    const QRectF frame = defaultInitialFrame(QRectF(screen->availableGeometry()), QSizeF(minimumSize()));
    setGeometry(frame.toRect());
}

bool MainWindow::loadApp(const QString& libraryPath, channels::BinaryMessenger& appMessenger) {
    auto* library = new QLibrary(libraryPath, this);
    auto entry = reinterpret_cast<AppEntry>(library->resolve("tarvello_app_main"));
    if (!entry) {
        qWarning("[tarvello] App library not loaded (%s); the window stays empty",
                 qPrintable(library->errorString()));
        // The error text belongs to this object, so it has to be logged before the delete.
        delete library;
        return false;
    }
    const int status = entry(&appMessenger, content_);
    if (status != 0) qWarning("[tarvello] App entry returned %d", status);
    return status == 0;
}

void MainWindow::saveFrame() {
    settings_.setValue(QLatin1String(mainWindowFrameAutosaveName), saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    // Writes the pending settings out now, while the window is still closing.
    settings_.sync();
    QMainWindow::closeEvent(event);
}

}  // namespace tarvello::host
