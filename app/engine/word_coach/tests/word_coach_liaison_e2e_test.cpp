// A French take with a required liaison, coached as the learner would open it: espeak-ng says
// "Les amis arrivent.", the real engined with recogniser stand-ins that hear exactly the phones
// spoken analyses it, the real capture writer stores it in a real learner database file, and
// the coach builds its words from the stored row and from the analysis itself.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "engine/capture/capture_writer.hpp"
#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/live/stitching.hpp"
#include "engine/word_coach/word_coach_builders.hpp"
#include "testsupport/e2e/engine_bridge.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "testsupport/e2e/spin.hpp"

namespace tarvello::app {
namespace {

// The learner says "amis" with a wrong last vowel: the plan the stand-ins hear is changed so.
bool sayAmisWithAnE(const QString& planPath) {
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QJsonObject plan = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray words = plan.value("words").toArray();
    for (qsizetype i = 0; i < words.size(); ++i) {
        QJsonObject w = words[i].toObject();
        if (w.value("word").toString() == QLatin1String("amis")) {
            w.insert("ipa", w.value("ipa").toString().replace(QStringLiteral("i"), QStringLiteral("e")));
            words[i] = w;
        }
    }
    plan.insert("words", words);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(plan).toJson()) > 0;
}

TEST(WordCoachLiaisonEndToEnd, AStoredFrenchTakeCoachesItsLiaisonAsOneSpan) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(qEnvironmentVariable("TV_PHONE_EXACT_STAND_INS_DIR").isEmpty());
    QTemporaryDir dir;
    const QString sentence = QStringLiteral("Les amis arrivent.");
    const e2e::PhoneExactTake take =
        e2e::buildPhoneExactTake(e2e::EnginedProcess::program(), dir.path(), sentence, 130, 3'000, "fr-FR");
    ASSERT_FALSE(take.pcm.isEmpty()) << "espeak-ng or engined --espeak-jsonl failed";
    ASSERT_TRUE(sayAmisWithAnE(take.planPath));
    for (const e2e::PhoneExactWord& w : take.words)
        std::printf("take word %s /%s/\n", qPrintable(w.word), qPrintable(w.ipa));

    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine, e2e::phoneExactEnvironment(take.planPath));
    AnalyzeOptions options;
    options.languageCode = "fr-FR";
    options.targetText = sentence;
    const AnalyzeResponse analysis = e2e::settledResult(bridge.client->analyze(take.wavPath, options));
    const StitchedResult result = stitchedResultFromAnalyzeResponse(analysis, take.durationMs(), "fr-FR");
    ASSERT_EQ(result.words.size(), 3) << result.transcript.toStdString();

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
    PersistedCaptureContext context;
    context.l2Code = "fr-FR";
    context.expectedText = sentence.toStdString();
    const std::optional<Capture> stored = e2e::settledResult(
        writer.persist({take.pcm}, context, std::chrono::milliseconds(take.durationMs()), result,
                       QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC), "liaison"));
    ASSERT_TRUE(stored && stored->id);
    const std::optional<Capture> row = e2e::settledResult(db->capturesDao().captureById(*stored->id));
    ASSERT_TRUE(row);

    // The stored take: the span is listed once, at its first word, whichever word opens it.
    const QList<WordCoachDataPtr> items = wordCoachReviewItemsForCapture(*row, "en", "fr-FR");
    int spans = 0;
    for (const WordCoachDataPtr& item : items) {
        std::printf("review item %d %s /%s/ heard /%s/\n", item->wordIndex, qPrintable(item->word),
                    qPrintable(item->expectedIpa), qPrintable(item->heardIpa));
        if (item->word == QLatin1String("Les amis")) ++spans;
    }
    EXPECT_EQ(spans, 1) << row->transcriptJson;
    const WordCoachDataPtr opened = wordCoachDataForCapture(*row, "en", "fr-FR", 1);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->word, "Les amis");
    EXPECT_EQ(opened->wordIndex, 0);
    EXPECT_EQ(opened->captureId, stored->id);
    EXPECT_FALSE(opened->accentMarker);
    const QStringList target = opened->expectedIpa.split(' ');
    ASSERT_TRUE(target.contains("z")) << opened->expectedIpa.toStdString();
    // The linking sound stands between the words' phones, once.
    EXPECT_EQ(target.count("z"), 1) << opened->expectedIpa.toStdString();
    EXPECT_TRUE(target.last().startsWith('e') || target.last() == "i") << opened->expectedIpa.toStdString();

    // The analysis as the live take holds it gives the same words and IPA.
    const WordCoachDataPtr live = wordCoachDataForStitched("en", result, "fr-FR", {}, take.wavPath,
                                                           std::chrono::milliseconds(take.durationMs()), 1);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->word, opened->word);
    EXPECT_EQ(live->wordIndex, opened->wordIndex);
    EXPECT_EQ(live->expectedIpa, opened->expectedIpa);
    EXPECT_EQ(live->heardIpa, opened->heardIpa);

    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    ASSERT_TRUE(e2e::settle(closing, 60'000));
}

}  // namespace
}  // namespace tarvello::app
