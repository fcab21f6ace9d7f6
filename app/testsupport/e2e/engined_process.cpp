/*
 * Puts the engine plug-in on the host end of a channel pair and names the programs it runs through
 * environment settings. QUINDLE_ENGINED belongs to the whole process and is unset on destruction,
 * so these objects are meant to live one at a time.
 */
#include "testsupport/e2e/engined_process.hpp"

#include "host/engine/quindle_engine_plugin.hpp"

namespace tarvello::app::e2e {

QString EnginedProcess::program() {
    return qEnvironmentVariable("TV_ENGINED_PROGRAM");
}

QString EnginedProcess::standInsDir() {
    return qEnvironmentVariable("TV_FAKE_SIDECARS_DIR");
}

QHash<QString, QString> EnginedProcess::standInEnvironment() {
    const QString fakes = standInsDir();
    return {{"QUINDLE_MODEL_PACK_ID", "e2e-pack"},
            {"QUINDLE_LISNOR_BINARY", fakes + "/fake_asrd.py"},
            {"QUINDLE_PHONEMED_BINARY", fakes + "/fake_phonemed.py"}};
}

EnginedProcess::EnginedProcess(const QString& program) : registry_(pair_.host()) {
    // The plug-in looks the program up each time it starts an engine.
    qputenv("QUINDLE_ENGINED", program.toUtf8());
    host::QuindleEnginePlugin::registerWith(registry_.registrarForPlugin("QuindleEnginePlugin"));
}

EnginedProcess::~EnginedProcess() {
    qunsetenv("QUINDLE_ENGINED");
}

}  // namespace tarvello::app::e2e
