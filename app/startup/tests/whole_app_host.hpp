#pragma once

// The launched side of the whole-application tests: the host's start as the `tarvello`
// program does it (main window, plug-ins, the built App library), with something of the
// test's own that watches or drives the window. Test-only code.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "channels/plugin_registrar.hpp"
#include "host/audio/native_audio_stream_handler.hpp"
#include "host/engine/child_process.hpp"
#include "host/system/app_identity.hpp"
#include "host/system/process_end.hpp"
#include "host/window/app_library.hpp"
#include "host/window/main_window.hpp"
#include "startup/tests/whole_app_steps.hpp"

namespace tarvello::app::wholeapp {

// The accessible names of the widgets shown under `root`, in tree order.
inline QStringList textsUnder(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isVisibleTo(root) && !w->accessibleName().isEmpty()) out.append(w->accessibleName());
    }
    return out;
}

// The first shown widget of that object name under `root`; null when none is.
inline QWidget* shownNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// The first shown widget of that object name under `root` that takes input; null when none
// does. A catalogue shows its kinds before it knows which have content, and a kind's start takes
// no click until then.
inline QWidget* enabledNamed(QWidget* root, const QString& name) {
    QWidget* w = shownNamed(root, name);
    return w && w->isEnabled() ? w : nullptr;
}

// The microphone's reads the host has sent the App since the App last started or stopped its
// stream (one event each). A driver speaks once two have gone, as a learner speaks once the meter
// moves: a take's first level sets its auto-stop's quiet floor, and a loaded machine opens the
// stream late, so speech played at once would be that floor.
inline std::atomic<int>& micReadsSinceStart() {
    static std::atomic<int> reads{0};
    return reads;
}
inline bool micFlows() {
    return micReadsSinceStart().load() >= 2;
}

// The step that says a take: once the practice screen's stop control shows under `window` and the
// microphone's reads flow, `speaker` plays "E2E_SPEECH_WAV" into the sound server's sink.
inline StepDriver::Step sayOnceRecording(const QString& name, QWidget* window, QProcess& speaker) {
    return {name, [window] { return shownNamed(window, QStringLiteral("practice-stop")) && micFlows(); },
            [&speaker] {
                speaker.start(QStringLiteral("paplay"),
                              {QStringLiteral("--device"), qEnvironmentVariable("E2E_SINK"),
                               qEnvironmentVariable("E2E_SPEECH_WAV")});
            },
            30'000, 0};
}

// The host's end of the channels as its plug-ins see it, counting the microphone's reads on their
// way to the App (micReadsSinceStart).
class MicCountingMessenger final : public channels::BinaryMessenger {
  public:
    explicit MicCountingMessenger(channels::BinaryMessenger& host) : host_(&host) {}
    void send(const QString& channel, const QByteArray& message,
              channels::BinaryReplyCallback onReply) override {
        if (channel == QLatin1String(host::NativeAudioStreamHandler::kEventsChannel)) ++micReadsSinceStart();
        host_->send(channel, message, std::move(onReply));
    }
    void setMessageHandler(const QString& channel, channels::BinaryMessageHandler handler) override {
        if (handler && channel == QLatin1String(host::NativeAudioStreamHandler::kControlChannel))
            handler = [handle = std::move(handler)](const QByteArray& message, channels::BinaryReply reply) {
                micReadsSinceStart() = 0;
                handle(message, std::move(reply));
            };
        host_->setMessageHandler(channel, std::move(handler));
    }

  private:
    channels::BinaryMessenger* host_;
};

// Runs the host with the App found in the build tree at `buildRoot` (nothing installed under
// the prefix named by "E2E_PREFIX"), or with the App library at `appLibrary` when given;
// `attach` is given the main window once the App is loaded and returns what follows it for
// the life of the event loop.
inline int runHost(int argc, char** argv, const QString& buildRoot,
                   const std::function<std::shared_ptr<QObject>(QWidget*)>& attach,
                   const QString& appLibrary = {}) {
    host::ignoreSigpipe();
    const auto run = [&] {
        QApplication app(argc, argv);
        host::applyApplicationIdentity();
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarvello"),
                           QStringLiteral("tarvello"));
        channels::LocalMessengerPair messengers;
        MicCountingMessenger pluginSide(messengers.host());
        channels::PluginRegistry registry(pluginSide);
        host::MainWindow window(settings, registry);
        // "E2E_NETWORK" stands in for the machine's network kind ("metered", "offline", ...):
        // the host's answer to the App's network question, which no test can set on the machine.
        if (const QString network = qEnvironmentVariable("E2E_NETWORK"); !network.isEmpty())
            channels::MethodChannel(messengers.host(), QStringLiteral("tarvello/voice_network/methods"))
                .setMethodCallHandler(
                    [network](const channels::MethodCall&, const channels::MethodResult& result) {
                        result.success(QVariantMap{{QStringLiteral("status"), network}});
                    });
        window.show();
        host::HostLayout layout;
        layout.prefix = qEnvironmentVariable("E2E_PREFIX");
        layout.developerBuild = true;
        layout.buildRoot = buildRoot;
        if (!window.loadApp(appLibrary.isEmpty() ? host::locateAppLibrary(layout) : appLibrary,
                            messengers.app()))
            return 2;
        const std::shared_ptr<QObject> follower = attach(&window);
        return app.exec();
    };
    // As the `tarvello` program ends.
    host::endHostProcess(run());
}

}  // namespace tarvello::app::wholeapp
