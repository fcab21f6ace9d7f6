// The application as the README starts it: build/linux/runner/tarvello from the checkout's root,
// as scripts/run starts it, with nothing in its environment that names an engine file, a model
// or a folder of the App's (no QUINDLE_*, PHONEMIZER_*, TARVELLO_* or XDG_* variable): only a
// private HOME, an Xvfb display and a private PulseAudio whose microphone hears espeak-ng speech.
// The host's own lookup has to find engined, asrd, phonemed and ONNX Runtime in the build tree.
// The same walk runs from an installed layout: this build installed into a temporary prefix,
// its bin/tarvello started from the learner's home, so everything comes from the prefix.
// Small models the test generates lie where the App keeps downloaded ones, under the manifest's
// file names and sizes (see placeModels), so the App passes its provisioning gate without a
// network. A Qt input plugin of this test, named to the program through Qt's own
// QT_QPA_GENERIC_PLUGINS, plays the learner: Home, the capture destination, a free-speech take of
// seven seconds, Stop, the take's review. The test then reads the capture log and the learner's
// database the App left in HOME.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <signal.h>
#include <sys/prctl.h>

#include "engine/db/app_database.hpp"
#include "host/engine/child_process.hpp"
#include "services/models/model_distribution.hpp"
#include "services/models/model_source.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "tests/readme_start/readme_launch.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "testsupport/e2e/speech_wav.hpp"

namespace {

using namespace tarvello::app;
namespace e2e = tarvello::app::e2e;
namespace readme = tarvello::host::readme;

QString python() {
    const QString configured = qEnvironmentVariable("TARVELLO_PYTHON");
    return configured.isEmpty() ? QStringLiteral("/usr/bin/python3") : configured;
}

bool runScript(const QString& script, const QStringList& args, QString* why) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(python(), QStringList{e2e::sourcePath(script)} + args);
    const bool ok = p.waitForFinished(120'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) *why = script + QStringLiteral(": ") + QString::fromUtf8(p.readAll());
    return ok;
}

// Grows the file to `bytes` with a hole (nothing written, nothing stored): the sizes the
// manifest names are those of the real models, hundreds of megabytes.
bool growSparse(const QString& path, qint64 bytes) {
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.size() <= bytes && f.resize(bytes);
}

// An ONNX model of exactly `bytes`: the generated graph followed by a doc_string field (field 6,
// length-delimited) whose text is the hole of growSparse. ONNX Runtime parses it like any model
// of that size.
bool padOnnx(const QString& path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const qint64 small = f.size();
    const qint64 length = bytes - small - 1 - 5;  // tag byte, five-byte varint
    if (length < (qint64(1) << 28) || length >= (qint64(1) << 35)) return false;
    QByteArray field(1, char(0x32));
    for (int i = 0; i < 5; ++i) field.append(char(((length >> (7 * i)) & 0x7f) | (i < 4 ? 0x80 : 0)));
    if (!f.seek(small) || f.write(field) != field.size()) return false;
    f.close();
    return growSparse(path, bytes);
}

// The default pack of the shipped manifest, generated: the phoneme recogniser's model.onnx (the
// phoneme test models' shape of the espeak export, 392 tokens) and its vocab.json, padded to the
// manifest's sizes; the speech recogniser's folder with the tiny whisper model as ggml-model.bin,
// which asrd loads first from a model folder, beside a file of the manifest's name and size (a
// hole): a real ggml model of that size costs as much memory and, with any layout whisper.cpp
// accepts, seconds of decoding per chunk.
bool placeModels(const QString& home, QString* why) {
    QFile shipped(e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")));
    if (!shipped.open(QIODevice::ReadOnly)) {
        *why = "no shipped manifest";
        return false;
    }
    const auto config = ModelDistributionConfig::parse(shipped.readAll());
    const DownloadedModelSource source({{QStringLiteral("HOME"), home}});
    int placed = 0;
    for (const RuntimeModelArtifact& a : config.artifacts) {
        const bool phoneme = a.kind == RuntimeModelKind::phoneme;
        const bool asr = a.kind == RuntimeModelKind::asr && a.variant == u"large-v3-626mb";
        if (!phoneme && !asr) continue;
        const QDir dir(source.artifactDir(a));
        if (!QDir().mkpath(dir.path())) return false;
        if (phoneme) {
            if (!runScript("/native/phonemed/tests/make_phoneme_models.py", {dir.path(), "espeak_fp16"}, why))
                return false;
            QFile::rename(dir.filePath("espeak_fp16.onnx"), dir.filePath("model.onnx"));
        } else if (!runScript("/native/asrd/engine/tests/make_tiny_whisper_model.py",
                              {dir.filePath("ggml-model.bin")}, why)) {
            return false;
        }
        for (const RuntimeModelFile& f : a.files) {
            const QString path = dir.filePath(f.path);
            bool ok = false;
            if (f.path == u"model.onnx") {
                ok = padOnnx(path, f.bytes);
            } else if (f.path == u"vocab.json") {
                // "<pad>" the blank, "|" between words, then IPA-like pieces; white space pads it.
                QJsonArray vocab{"<pad>", "<s>", "</s>", "<unk>", "|"};
                const QStringList pieces{"a", "e", "i", "o", "u", "p", "t", "k",
                                         "s", "n", "m", "l", "ɹ", "ə", "ɪ", "ʊ"};
                for (int i = vocab.size(); i < 392; ++i)
                    vocab.append(pieces.at(i % pieces.size()) + QString::number(i));
                QFile out(path);
                ok = out.open(QIODevice::WriteOnly) &&
                     out.write(QJsonDocument(QJsonObject{{"vocab", vocab},
                                                         {"blank_token_id", 0},
                                                         {"word_delimiter_token", "|"}})
                                   .toJson(QJsonDocument::Compact)) > 0;
                out.close();
                ok = ok && f.bytes > QFileInfo(path).size() && out.open(QIODevice::Append) &&
                     out.write(QByteArray(f.bytes - QFileInfo(path).size(), ' ')) > 0;
            } else {
                QFile out(path);
                ok = out.open(QIODevice::WriteOnly) && (out.close(), growSparse(path, f.bytes));
            }
            if (!ok || QFileInfo(path).size() != f.bytes) {
                *why = QStringLiteral("could not write %1 at %2 bytes").arg(path).arg(f.bytes);
                return false;
            }
        }
        ++placed;
    }
    if (placed != 2) *why = "the manifest has no default phoneme and speech recogniser";
    return placed == 2;
}

// Installs this build into `prefix` as a package would lay it out; a developer build installs only
// when asked to, and its installed files then win over the build tree's.
bool installInto(const QString& prefix, QString* why) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVELLO_INSTALL_DEVELOPER_BUILD", "1");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TV_CMAKE_COMMAND), {"--install", e2e::buildPath(QString()), "--prefix", prefix});
    const bool ok = p.waitForFinished(120'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) *why = QStringLiteral("cmake --install: ") + QString::fromUtf8(p.readAll());
    return ok;
}

class ReadmeStart : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadmeStart, TheProgramFindsItsEngineAndAFirstTakeIsAnalysedAndStored) {
    TV_REQUIRE_PULSE();
    const bool installed = QLatin1String(GetParam()) == QLatin1String("installed");
    tarvello::app::wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-readme-start-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const auto [home, runtime] = readme::learnerFolders(root.path());
    ASSERT_FALSE(home.isEmpty());

    QString why;
    ASSERT_TRUE(placeModels(home, &why)) << why.toStdString();
    // The learner went through the onboarding on an earlier day.
    PreferenceStore prefs(QDir(home).filePath(".local/share/tarvello/preferences.json"));
    prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();

    const QString speech = root.filePath("speech.wav");
    ASSERT_EQ(
        e2e::writeSpeechWav(speech, "Good morning. I would like a cup of tea and a slice of bread, please."),
        0);
    auto* pulse = tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse->addSinkMicrophone(QStringLiteral("tv_readme_mic")));

    const QString shots = (qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR").isEmpty()
                               ? root.filePath("shots")
                               : qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR")) +
                          QLatin1Char('/') + QLatin1String(GetParam());
    const QString resultFile = root.filePath("result.json");
    ASSERT_TRUE(readme::writeDriverSpec(root.filePath("driver.json"),
                                        {{"result", resultFile}, {"shots", shots}, {"speech", speech}}));

    QProcessEnvironment env = readme::readmeEnvironment(home, runtime, display.display());
    // The learner's hands, through Qt's own plug-in variables; the program is started unchanged.
    env.insert("QT_PLUGIN_PATH", e2e::buildPath(QStringLiteral(TV_README_DRIVER_DIR)));
    env.insert("QT_QPA_GENERIC_PLUGINS", "tarvello-readme-driver:" + root.filePath("driver.json"));
    for (const QString& key : env.keys())
        for (const char* prefix : {"QUINDLE_", "PHONEMIZER_", "TARVELLO_"})
            ASSERT_FALSE(key.startsWith(QLatin1String(prefix))) << key.toStdString();

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    QString program = e2e::buildPath(QStringLiteral("/linux/runner/tarvello"));
    app.setWorkingDirectory(e2e::sourcePath(QString()));  // scripts/run starts it from the checkout
    if (installed) {
        const QString prefix = root.filePath("prefix");
        ASSERT_TRUE(installInto(prefix, &why)) << why.toStdString();
        program = prefix + QStringLiteral("/bin/tarvello");
        app.setWorkingDirectory(home);  // a desktop starts an installed program anywhere
    }
    app.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    app.start(program, {});
    ASSERT_TRUE(app.waitForStarted(10'000));
    const readme::DriverRun run = readme::finishedRun(app, resultFile, home, 540'000);
    ASSERT_TRUE(run.wroteResult) << "the driver wrote nothing; the program said:\n"
                                 << run.output.right(6000).toStdString();
    const QJsonObject& result = run.result;
    const QString& log = run.log;
    const std::string& context = run.context;
    EXPECT_EQ(result.value("failedAt").toString().toStdString(), "") << context;
    EXPECT_EQ(result.value("steps").toVariant().toStringList().join(' ').toStdString(),
              "home ready recording stop analysed")
        << context;
    EXPECT_TRUE(log.contains("engine.warmup.ready")) << context;
    EXPECT_FALSE(log.contains("ENGINE_MISSING")) << context;
    EXPECT_FALSE(log.contains("engine.warmup.failed")) << context;
    EXPECT_FALSE(log.contains("libonnxruntime not found")) << context;
    EXPECT_TRUE(log.contains("capture.refine.finish")) << context;
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << context;

    const readme::StoredTake take = readme::storedTakes(home);
    EXPECT_EQ(take.count, 1) << context;
    EXPECT_EQ(take.mode.toStdString(), "free_speech") << context;
    EXPECT_FALSE(take.transcript.isEmpty()) << context;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReadmeStart, ::testing::Values("checkout", "installed"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace

int main(int argc, char** argv) {
    tarvello::host::ignoreSigpipe();
    QCoreApplication app(argc, argv);
    tarvello::host::testing::startPrivateServers(false);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    tarvello::host::testing::stopPrivateServers();
    return status;
}
