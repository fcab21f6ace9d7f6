// Takes as a learner stores them, read back the way the word coach reads them: the real engined
// with its scripted recogniser stand-ins analyses espeak-ng speech, the real capture writer
// stores each take in a real learner database file, and every word of each stored analysis is
// read with the coach's reader and turned into phoneme rows.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "engine/capture/capture_writer.hpp"
#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/live/stitching.hpp"
#include "engine/word_coach/stored_take_reading.hpp"
#include "engine/word_coach/word_coach_phoneme_rows.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "testsupport/e2e/spin.hpp"

namespace tarvello::app {
namespace {

struct TakeCase {
    const char* name;
    const char* language;
    std::optional<QString> targetText;  // sent to the engine and stored as the take's script
    bool projectOntoScript;
};

// The stored analysis's own word texts, or the heard words when `heard` is set.
QStringList storedWords(const nlohmann::json& analysis, bool heard) {
    QStringList out;
    const nlohmann::json& list = heard ? analysis["heard"]["words"] : analysis["words"];
    for (const auto& w : list)
        out << QString::fromStdString(w.is_string() ? w.get<std::string>() : w["text"].get<std::string>());
    return out;
}

TEST(WordCoachReadingEndToEnd, StoredTakesReadBackIntoWordsAndPhonemeRows) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(e2e::EnginedProcess::standInsDir().isEmpty());

    QTemporaryDir dir;
    const QString spoken = dir.filePath("speech.wav");
    ASSERT_EQ(e2e::writeSpeechWav(spoken, "Hello world"), 0);
    const QByteArray pcm = e2e::speechPcm16k(spoken);
    ASSERT_GT(pcm.size(), 16000);
    const QString wav = dir.filePath("take.wav");
    CaptureWriter::writeWavFile(wav, {pcm});
    const int durationMs = static_cast<int>(pcm.size() / 32);

    std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(dir.filePath(AppDatabase::fileName())));
    ASSERT_TRUE(db);
    CaptureWriterEnvironment writerEnv;
    writerEnv.capturesDir = [&](bool) {
        QDir().mkpath(dir.filePath("captures"));
        return QtFuture::makeReadyFuture(dir.filePath("captures"));
    };
    writerEnv.openLibrary = [&] { return ErrorLibrary::openOn(db, {}); };
    writerEnv.currentNotationStamp = [](const std::optional<std::string>&) {
        return std::optional<std::string>();
    };
    writerEnv.libraryChanged = [] {};
    const CaptureWriter writer(writerEnv);

    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine);

    const TakeCase takes[] = {
        {"plain take", "en-US", std::nullopt, true},
        {"take with a target script", "en-US", QStringLiteral("Hello big world."), true},
        {"French take with heard words", "fr-FR", QStringLiteral("Bonjour le monde."), false},
    };
    int stored = 0;
    for (const TakeCase& takeCase : takes) {
        SCOPED_TRACE(takeCase.name);
        AnalyzeOptions options;
        options.languageCode = QString::fromLatin1(takeCase.language);
        options.targetText = takeCase.targetText;
        const AnalyzeResponse analysis = e2e::settledResult(bridge.client->analyze(wav, options));
        const StitchedResult result =
            stitchedResultFromAnalyzeResponse(analysis, durationMs, options.languageCode);

        PersistedCaptureContext context;
        context.l2Code = takeCase.language;
        context.l1Code = "en";
        if (takeCase.targetText) context.expectedText = takeCase.targetText->toStdString();
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000 + stored * 60'000, Qt::UTC);
        const std::optional<Capture> take =
            e2e::settledResult(writer.persist({pcm}, context, std::chrono::milliseconds(durationMs), result,
                                              start, QString::fromLatin1(takeCase.name)));
        ASSERT_TRUE(take && take->id);
        ++stored;

        // What the file holds, read back as the word coach reads it.
        const std::optional<Capture> row = e2e::settledResult(db->capturesDao().captureById(*take->id));
        ASSERT_TRUE(row);
        const nlohmann::json json = nlohmann::json::parse(row->transcriptJson);
        ParsedTranscriptOptions readOptions;
        readOptions.language = options.languageCode;
        readOptions.projectOntoScript = takeCase.projectOntoScript;
        const ParsedTranscript reading = ParsedTranscript::fromJson(row->transcriptJson, readOptions);
        ASSERT_FALSE(reading.isEmpty()) << row->transcriptJson;

        QStringList expectedWords;
        if (takeCase.targetText) {
            expectedWords = takeCase.targetText->split(QLatin1Char(' '));
        }
        if (!takeCase.projectOntoScript) {
            ASSERT_TRUE(json.contains("heard")) << row->transcriptJson;
            expectedWords = storedWords(json, true);
        } else if (!takeCase.targetText) {
            expectedWords = storedWords(json, false);
        }
        EXPECT_EQ(reading.words, expectedWords) << row->transcriptJson;
        EXPECT_EQ(reading.expectedIpas.size(), reading.words.size());
        EXPECT_EQ(reading.actualIpas.size(), reading.words.size());
        for (const PhonemeAlignment& a : reading.alignments) {
            EXPECT_GE(a.wordIndex, 0);
            EXPECT_LT(a.wordIndex, reading.words.size()) << a.ipa.toStdString();
        }
        for (const AccentMarker& m : reading.accentMarkers) EXPECT_LT(m.wordIndex, reading.words.size());

        int wordsWithRows = 0;
        for (int i = 0; i < reading.words.size(); ++i) {
            QList<PhonemeAlignment> own;
            for (const PhonemeAlignment& a : reading.alignments)
                if (a.wordIndex == i) own.append(a);
            const QList<WordCoachPhoneme> rows =
                _phonemesFor(reading.actualIpas[i], own, reading.expectedIpas[i], options.languageCode);
            const bool hasExpected = !reading.expectedIpas[i].trimmed().isEmpty();
            if (hasExpected) {
                EXPECT_FALSE(rows.isEmpty()) << reading.words[i].toStdString();
                ++wordsWithRows;
            }
            for (const WordCoachPhoneme& r : rows)
                EXPECT_FALSE(r.expected.isEmpty() && r.heard.isEmpty()) << reading.words[i].toStdString();
        }
        EXPECT_GT(wordsWithRows, 0) << row->transcriptJson;
    }

    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    ASSERT_TRUE(e2e::settle(closing, 60'000));
}

}  // namespace
}  // namespace tarvello::app
