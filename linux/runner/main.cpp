// The host program: the main window, the channels to the App, and the App library.
#include "channels/local_messenger.hpp"
#include "channels/plugin_registrar.hpp"
#include "host/engine/child_process.hpp"
#include "host/system/app_identity.hpp"
#include "host/system/deep_links_plugin.hpp"
#include "host/system/process_end.hpp"
#include "host/window/app_library.hpp"
#include "host/window/main_window.hpp"

#include <QApplication>
#include <QSettings>

namespace {

int runHost(int argc, char** argv) {
    QApplication app(argc, argv);
    tarvello::host::applyApplicationIdentity();
    // Started with a link while an instance runs: the link is that instance's, not a new window's.
    const QStringList links = tarvello::host::tarvelloLinksIn(QApplication::arguments());
    if (!links.isEmpty() && tarvello::host::handLinksToRunningInstance(links)) return 0;
    QApplication::setQuitOnLastWindowClosed(true);

    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarvello"),
                       QStringLiteral("tarvello"));
    tarvello::channels::LocalMessengerPair messengers;
    tarvello::channels::PluginRegistry registry(messengers.host());
    tarvello::host::MainWindow window(settings, registry);
    window.show();
    window.loadApp(tarvello::host::locateAppLibrary(tarvello::host::HostLayout::current()), messengers.app());
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    tarvello::host::ignoreSigpipe();
    // The window, the plug-ins and the application object are gone before the process ends.
    tarvello::host::endHostProcess(runHost(argc, argv));
}
