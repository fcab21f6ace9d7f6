// One whole-app take on the real recognisers: build/linux/runner/tarvello started as the README
// starts it (no variable naming an engine file, a model or a library), with openai/whisper-tiny in
// ggml and facebook/wav2vec2-base-960h in ONNX fp16 (scripts/models/fetch-real-models) where the
// App keeps downloaded models. The App is told of them as a deployment tells it of its own
// models: a manifest and a catalogue of its own (TARVELLO_MODEL_DISTRIBUTION, TARVELLO_MODEL_CATALOG)
// whose default pack names these files with their real sizes and digests, so the App's own check
// of the downloaded files passes on the real ones. The App's speech variants are the large-v3
// ones only, so the tiny model lies in that variant's folder under asrd's plain model name.
// The README-start test's input plugin plays the learner: a free-speech take of espeak-ng speech
// through a private PulseAudio, its review shot at two widths. wav2vec2-base-960h writes letters,
// not phones: the take gets its words, not scores. Where the hub cannot be reached the program
// says so on one line and ends with 77, which CTest reports as skipped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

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

constexpr int kSkipped = 77;

// What scripts/models/fetch-real-models made: "whisper" {"model"}, "phoneme" {"fp16", ...}.
QJsonObject& fetched() {
    static QJsonObject models;
    return models;
}

// The fetch, as the real-model test runs it: the user's build cache, which a fresh build folder
// shares. 3 is its exit when the hub cannot be reached.
int fetchModels(QString* said) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value("TARVELLO_BUILD_CACHE").isEmpty())
        env.insert("TARVELLO_BUILD_CACHE", QDir::homePath() + QStringLiteral("/.cache/tarvello-build"));
    p.setProcessEnvironment(env);
    p.start(e2e::sourcePath(QStringLiteral("/scripts/models/fetch-real-models")), {});
    // The first run makes the conversions' environment and converts: minutes, not hours.
    if (!p.waitForFinished(1'200'000) || p.exitStatus() != QProcess::NormalExit) {
        *said = QStringLiteral("fetch-real-models did not end");
        return -1;
    }
    const QStringList err = QString::fromUtf8(p.readAllStandardError()).trimmed().split('\n');
    *said = err.isEmpty() ? QString() : err.last();
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n');
    if (p.exitCode() == 0) fetched() = QJsonDocument::fromJson(out.last().toUtf8()).object();
    return p.exitCode();
}

QJsonObject realFile(const QString& source, const QString& path) {
    QFile f(source);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !sha.addData(&f)) return {};
    return {{"path", path}, {"bytes", f.size()}, {"sha256", QString::fromLatin1(sha.result().toHex())}};
}

// A hard link where the file system allows one (the models are hundreds of megabytes), else a copy.
bool placeFile(const QString& source, const QString& target) {
    if (!QDir().mkpath(QFileInfo(target).path())) return false;
    return ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0 ||
           QFile::copy(source, target);
}

// The shipped catalogue and manifest with the default pack's recognisers made the fetched ones,
// written to "<root>/model_catalog.json" and "<root>/model_distribution.json", and their files on
// disk under `home` where the App keeps them; nothing is downloaded (the manifest's origin refuses
// every connection).
bool placeRealModels(const QString& root, const QString& home, QString* why) {
    const QString whisper = fetched().value("whisper").toObject().value("model").toString();
    const QDir phoneme(fetched().value("phoneme").toObject().value("fp16").toString());
    const QString bundle = phoneme.dirName();  // wav2vec2-base-960h.onnx.fp16
    QFile catalogFile(e2e::sourcePath(QStringLiteral("/assets/model_catalog.json")));
    QFile manifestFile(e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")));
    if (!catalogFile.open(QIODevice::ReadOnly) || !manifestFile.open(QIODevice::ReadOnly)) {
        *why = "no shipped catalogue or manifest";
        return false;
    }
    QJsonObject catalog = QJsonDocument::fromJson(catalogFile.readAll()).object();
    QJsonArray packs = catalog.value("packs").toArray();
    QString precision, variant;
    for (qsizetype i = 0; i < packs.size(); ++i) {
        QJsonObject pack = packs.at(i).toObject();
        if (pack.value("id") != catalog.value("defaultPackId")) continue;
        QJsonObject ph = pack.value("phoneme").toObject();
        ph.insert("coremlBundleName", bundle);
        precision = ph.value("precision").toString();
        variant = pack.value("asr").toObject().value("variant").toString();
        pack.insert("phoneme", ph);
        packs.replace(i, pack);
    }
    catalog.insert("packs", packs);

    const QList<std::pair<QString, QString>> phonemeFiles{{phoneme.filePath("model.onnx"), "model.onnx"},
                                                          {phoneme.filePath("vocab.json"), "vocab.json"}};
    QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    manifest.insert("baseUrl", "http://127.0.0.1:9/models");
    QJsonArray artifacts = manifest.value("artifacts").toArray();
    QList<std::pair<QString, QString>> sources;  // (file, where its artefact's folder names it)
    int placed = 0;
    for (qsizetype i = 0; i < artifacts.size(); ++i) {
        QJsonObject a = artifacts.at(i).toObject();
        const bool isPhoneme =
            a.value("kind").toString() == u"phoneme" && a.value("variant").toString() == precision;
        const bool isAsr = a.value("kind").toString() == u"asr" && a.value("variant").toString() == variant;
        if (!isPhoneme && !isAsr) continue;
        QJsonArray files;
        QList<std::pair<QString, QString>> mine;
        if (isPhoneme) {
            a.insert("cacheBundleDir", bundle);
            mine = phonemeFiles;
        } else {
            mine = {{whisper, "ggml-model.bin"}};  // asrd's plain model name, loaded first
        }
        for (const auto& [source, path] : mine) {
            const QJsonObject f = realFile(source, path);
            if (f.isEmpty()) {
                *why = "cannot read " + source;
                return false;
            }
            files.append(f);
        }
        a.insert("files", files);
        a.remove("totalBytes");
        a.remove("hfRepo");
        artifacts.replace(i, a);
        const auto config =
            ModelDistributionConfig::parse(QJsonDocument(QJsonObject{{"artifacts", QJsonArray{a}}}).toJson());
        const QDir dir(
            DownloadedModelSource({{QStringLiteral("HOME"), home}}).artifactDir(config.artifacts.front()));
        for (const auto& [source, path] : mine)
            if (!placeFile(source, dir.filePath(path))) {
                *why = "cannot place " + dir.filePath(path);
                return false;
            }
        ++placed;
    }
    manifest.insert("artifacts", artifacts);
    for (const auto& [name, doc] :
         {std::pair{"model_catalog.json", catalog}, {"model_distribution.json", manifest}}) {
        QFile out(QDir(root).filePath(QString::fromLatin1(name)));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(doc).toJson()) < 0) {
            *why = QStringLiteral("cannot write ") + QString::fromLatin1(name);
            return false;
        }
    }
    if (placed != 2) *why = "the manifest has no default phoneme and speech recogniser";
    return placed == 2;
}

// What scripts/run's start leaves the program, and the deployment's two files.
QProcessEnvironment appEnvironment(const QString& root, const QString& home, const QString& runtime,
                                   const QString& display) {
    QProcessEnvironment env = readme::readmeEnvironment(home, runtime, display);
    env.insert("TARVELLO_MODEL_DISTRIBUTION", QDir(root).filePath("model_distribution.json"));
    env.insert("TARVELLO_MODEL_CATALOG", QDir(root).filePath("model_catalog.json"));
    return env;
}

// The words of `text` in lower case without their accents: "cómo" and "como" are one word heard.
QStringList wordsOf(const QString& text) {
    QString plain = text.toLower().normalized(QString::NormalizationForm_D);
    plain.remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
    return plain.split(QRegularExpression(QStringLiteral("[^\\w']+")), Qt::SkipEmptyParts);
}

// How many of `said`'s words `heard` holds, each counted once.
int wordsHeard(const QStringList& said, QStringList heard) {
    int n = 0;
    for (const QString& w : said)
        if (heard.removeOne(w)) ++n;
    return n;
}

// `ms` of silence before the speech of espeak-ng's 16-bit mono WAV file at `path`: a learner pauses
// between pressing record and speaking, and the smallest Whisper mishears a first word that starts
// on the take's first sample ("Buenos días" as "que no se les").
bool pauseBefore(const QString& path, int ms) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray wav = f.readAll();
    const qsizetype data = wav.indexOf("data", 12);
    if (wav.size() < 44 || !wav.startsWith("RIFF") || data < 0 || data + 8 > wav.size()) return false;
    quint32 rate = 0;
    std::memcpy(&rate, wav.constData() + 24, 4);
    const qsizetype pause = qsizetype(rate) * ms / 1000 * 2;
    wav.insert(data + 8, QByteArray(pause, '\0'));
    const auto grow = [&wav, pause](qsizetype at) {
        quint32 size = 0;
        std::memcpy(&size, wav.constData() + at, 4);
        size += quint32(pause);
        std::memcpy(wav.data() + at, &size, 4);
    };
    grow(4);
    grow(data + 4);
    return f.seek(0) && f.write(wav) == wav.size();
}

struct Take {
    const char* name;
    const char* l1;
    const char* l2;
    const char* voice;
    const char* text;
};

class RealModelsTake : public ::testing::TestWithParam<Take> {};

TEST_P(RealModelsTake, IsHeardStoredAndShownWithTheRealRecognisers) {
    TV_REQUIRE_PULSE();
    const Take& take = GetParam();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-real-models-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const auto [home, runtime] = readme::learnerFolders(root.path());
    ASSERT_FALSE(home.isEmpty());

    QString why;
    ASSERT_TRUE(placeRealModels(root.path(), home, &why)) << why.toStdString();
    PreferenceStore prefs(QDir(home).filePath(".local/share/tarvello/preferences.json"));
    prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
    prefs.setString(QStringLiteral("settings.l1Language"), QString::fromLatin1(take.l1)).waitForFinished();
    prefs.setString(QStringLiteral("settings.l2Language"), QString::fromLatin1(take.l2)).waitForFinished();

    const QString speech = root.filePath("speech.wav");
    ASSERT_EQ(e2e::writeSpeechWav(speech, QString::fromUtf8(take.text), 140, QString::fromLatin1(take.voice)),
              0);
    ASSERT_TRUE(pauseBefore(speech, 500));
    auto* pulse = tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse->addSinkMicrophone(QStringLiteral("tv_real_models_mic")));

    const QString shotsRoot = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QString shots = (shotsRoot.isEmpty() ? root.filePath("shots") : shotsRoot) + QLatin1Char('/') +
                          QLatin1String(take.name);
    const QString resultFile = root.filePath("result.json");
    ASSERT_TRUE(
        readme::writeDriverSpec(root.filePath("driver.json"), {{"result", resultFile},
                                                               {"shots", shots},
                                                               {"speech", speech},
                                                               {"reviewWidths", QJsonArray{1600, 390}}}));
    QProcessEnvironment env = appEnvironment(root.path(), home, runtime, display.display());
    env.insert("QT_PLUGIN_PATH", e2e::buildPath(QStringLiteral(TV_README_DRIVER_DIR)));
    env.insert("QT_QPA_GENERIC_PLUGINS", "tarvello-readme-driver:" + root.filePath("driver.json"));

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setWorkingDirectory(e2e::sourcePath(QString()));
    app.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    app.start(e2e::buildPath(QStringLiteral("/linux/runner/tarvello")), {});
    ASSERT_TRUE(app.waitForStarted(10'000));
    // No limit of the test's own: each step of the input plugin has one.
    const readme::DriverRun run = readme::finishedRun(app, resultFile, home, 0);
    ASSERT_TRUE(run.wroteResult) << "the driver wrote nothing; the program said:\n"
                                 << run.output.right(6000).toStdString();
    const QJsonObject& result = run.result;
    const QString& log = run.log;
    const std::string& context = run.context;
    EXPECT_EQ(result.value("steps").toVariant().toStringList().join(' ').toStdString(),
              "home ready recording stop analysed review-1600 review-390")
        << context;
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << context;
    EXPECT_TRUE(log.contains("engine.warmup.ready")) << context;
    for (const char* fault : {"engine.warmup.failed", "ENGINE_MISSING", "libonnxruntime not found",
                              "dependency-blocked", "provisioning-screen"})
        EXPECT_FALSE(log.contains(QLatin1String(fault)) ||
                     result.value("screensAtEnd").toVariant().toStringList().contains(QLatin1String(fault)))
            << fault << "\n"
            << context;

    const QStringList said = wordsOf(QString::fromUtf8(take.text));
    const readme::StoredTake stored = readme::storedTakes(home);
    ASSERT_EQ(stored.count, 1) << context;
    const QJsonObject analysis = QJsonDocument::fromJson(stored.transcript.toUtf8()).object();
    QStringList heardWords;
    for (const QJsonValue& w : analysis.value("words").toArray())
        heardWords << w.toObject().value("text").toString();
    const QString heard = heardWords.join(' ');
    // The words the learner sees on the review.
    const QString review = result.value("review").toVariant().toStringList().join(' ');
    std::printf("real_models_app_test: %s: heard \"%s\"\n", take.name, qPrintable(heard));
    EXPECT_GE(wordsHeard(said, wordsOf(heard)) * 10, int(said.size()) * 7)
        << stored.transcript.toStdString() << "\n"
        << context;
    EXPECT_GE(wordsHeard(said, wordsOf(review)) * 10, int(said.size()) * 7) << review.toStdString() << "\n"
                                                                            << context;
    // The phoneme recogniser ran on the whole stored take, a frame every 20 ms (a real wav2vec2
    // gives one or two frames fewer than the take's length in 20 ms steps: its convolutions'
    // reach), and the speech recogniser's words are the take's.
    const QJsonObject trace = analysis.value("analysis_traces").toArray().first().toObject();
    const double takeMs = analysis.value("audio_duration_ms").toDouble();
    const double frames = trace.value("phoneme").toObject().value("frame_count").toDouble();
    EXPECT_GT(takeMs, 2000) << stored.transcript.toStdString();
    EXPECT_NEAR(frames, takeMs / 20, 3) << stored.transcript.toStdString();
    EXPECT_NEAR(trace.value("phoneme").toObject().value("frame_rate_hz").toDouble(), 50, 0.5)
        << stored.transcript.toStdString();
    EXPECT_EQ(trace.value("asr").toObject().value("word_count").toInt(), heardWords.size())
        << stored.transcript.toStdString();
}

// Sentences whisper-tiny hears nearly whole from eSpeak NG.
const Take kTakes[] = {
    {"english", "de", "en-US", "en-us", "My name is Anna and I live in London."},
    {"spanish", "en", "es-ES", "es", "Buenos días. Quiero un café con leche, por favor."},
};

INSTANTIATE_TEST_SUITE_P(Languages, RealModelsTake, ::testing::ValuesIn(kTakes),
                         [](const ::testing::TestParamInfo<Take>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

int main(int argc, char** argv) {
    tarvello::host::ignoreSigpipe();
    QCoreApplication app(argc, argv);
    QString said;
    const int fetch = fetchModels(&said);
    if (fetch == 3) {
        std::printf("real_models_app_test: SKIPPED: %s\n",
                    qPrintable(said.remove(QStringLiteral("fetch-real-models: "))));
        return kSkipped;
    }
    if (fetch != 0 || fetched().isEmpty()) {
        std::printf("real_models_app_test: scripts/models/fetch-real-models failed (%d): %s\n", fetch,
                    qPrintable(said));
        return 1;
    }
    tarvello::host::testing::startPrivateServers(false);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    tarvello::host::testing::stopPrivateServers();
    return status;
}
