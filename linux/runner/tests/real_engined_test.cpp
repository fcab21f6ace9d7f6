// The built engined behind the engine channel, with scripted asrd/phonemed
// stand-ins named through the call's environment, as a model pack names them.
#include "channel_fixture.hpp"
#include "host/engine/quindle_engine_plugin.hpp"

#include <gtest/gtest.h>
#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

namespace {

// One second of a 200 Hz tone, 16 kHz mono 16-bit PCM.
bool writeToneWav(const QString& path) {
    constexpr quint32 rate = 16000;
    QByteArray pcm;
    QDataStream samples(&pcm, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, while WAV samples and header fields are
    // little-endian.
    samples.setByteOrder(QDataStream::LittleEndian);
    // One period is 16000 / 200 = 80 samples, and the peak is 0.3 * 32767, about 9830, well inside
    // the qint16 range. The loop leaves 16000 * 2 = 32000 bytes in pcm.
    for (quint32 i = 0; i < rate; ++i)
        samples << static_cast<qint16>(std::lround(0.3 * 32767 * std::sin(2 * M_PI * 200.0 * i / rate)));
    QByteArray wav;
    QDataStream header(&wav, QIODevice::WriteOnly);
    header.setByteOrder(QDataStream::LittleEndian);
    // Tags go through writeRawData because streaming a C string with << would put a length and a
    // terminating null into the header.
    header.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 36 remaining header bytes + 32000 of
    // samples = 32036, in a file of 32044 bytes.
    header << quint32(36 + pcm.size());
    header.writeRawData("WAVEfmt ", 8);
    header << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2)
           << quint16(16);
    header.writeRawData("data", 4);
    header << quint32(pcm.size());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav + pcm) == wav.size() + pcm.size();
}

}  // namespace

TEST(RealEngined, AnalyzeOverTheChannelReturnsTheResultJson) {
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    const QString fakes = qEnvironmentVariable("TV_FAKE_SIDECARS_DIR");
    ASSERT_FALSE(engined.isEmpty());
    ASSERT_FALSE(fakes.isEmpty());
    QTemporaryDir dir;
    const QString wav = dir.filePath("take.wav");
    ASSERT_TRUE(writeToneWav(wav));

    qputenv("QUINDLE_ENGINED", engined.toUtf8());
    AppSide app;
    // Declared after app, so it is destroyed before the channel pair it refers to.
    channels::PluginRegistry registry(app.pair.host());
    QuindleEnginePlugin::registerWith(registry.registrarForPlugin("QuindleEnginePlugin"));
    const QVariantMap environment{{"QUINDLE_LISNOR_BINARY", fakes + "/fake_asrd.py"},
                                  {"QUINDLE_PHONEMED_BINARY", fakes + "/fake_phonemed.py"}};
    const channels::MethodResponse r = app.call("com.orvandel.quindle.engine", "analyze",
                                                QVariantMap{{"audio_path", wav},
                                                            {"include_grammar", false},
                                                            {"target_text", "hello world"},
                                                            {"environment", environment}},
                                                30000);
    // Removed ahead of the assertions: a failing ASSERT returns from the test at once and would
    // leave the variable set for later tests in this process.
    qunsetenv("QUINDLE_ENGINED");

    ASSERT_TRUE(r.isSuccess()) << r.error.code.toStdString() << ": " << r.error.message.toStdString();
    QJsonParseError error;
    // The reply's value is JSON text, not a map, so it is parsed here.
    const QJsonDocument result = QJsonDocument::fromJson(r.value.toString().toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.value.toString().toStdString();
    EXPECT_EQ(result["transcript"].toString(), "hello world");
    // One entry for each word of the target text "hello world".
    EXPECT_EQ(result["expected_word_ipas"].toArray().size(), 2);
    EXPECT_TRUE(result["model_bundle"].isObject());
}
