#pragma once

// The real engine as the App's integration tests run it: the built `engined` (named by
// TV_ENGINED_PROGRAM) behind the host's engine plug-in on a local channel pair, with the
// engine's scripted recogniser stand-ins (from TV_FAKE_SIDECARS_DIR). Test-only code.

#include <QHash>
#include <QString>

#include "channels/local_messenger.hpp"
#include "channels/plugin_registrar.hpp"

namespace tarvello::app::e2e {

class EnginedProcess {
  public:
    // The engine program and the stand-ins' folder from the test's environment; empty
    // when the test was started without them.
    static QString program();
    static QString standInsDir();
    // What an engine start sends so that it runs the stand-ins under a test pack id.
    static QHash<QString, QString> standInEnvironment();

    // Points the host's engine plug-in at `program` for the object's life and registers
    // the plug-in on the host end of a fresh channel pair.
    explicit EnginedProcess(const QString& program = EnginedProcess::program());
    ~EnginedProcess();
    EnginedProcess(const EnginedProcess&) = delete;
    EnginedProcess& operator=(const EnginedProcess&) = delete;

    // The App's end of the channels, as the App library gets it.
    channels::LocalMessengerEnd& app() { return pair_.app(); }

  private:
    channels::LocalMessengerPair pair_;
    channels::PluginRegistry registry_;
};

}  // namespace tarvello::app::e2e
