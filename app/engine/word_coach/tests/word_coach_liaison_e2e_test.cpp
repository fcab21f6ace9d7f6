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

#include <functional>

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

// The learner says `word` as `ipa`: the plan the stand-ins hear is changed so.
bool sayWordAs(const QString& planPath, const QString& word, const std::function<QString(QString)>& ipa) {
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QJsonObject plan = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray words = plan.value("words").toArray();
    for (qsizetype i = 0; i < words.size(); ++i) {
        QJsonObject w = words[i].toObject();
        if (w.value("word").toString() == word) {
            w.insert("ipa", ipa(w.value("ipa").toString()));
            words[i] = w;
        }
    }
    plan.insert("words", words);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(plan).toJson()) > 0;
}

// The take analysed by the real engined over the stand-ins and stored by the real capture writer in
// a learner database in `dir`: the stored row, and the analysis as the live take holds it.
struct StoredTake {
    std::optional<Capture> row;
    StitchedResult result;
};
StoredTake analyseAndStore(const QTemporaryDir& dir, const e2e::PhoneExactTake& take, const QString& sentence,
                           const QString& language) {
    e2e::EnginedProcess engine;
    e2e::EngineBridge bridge(engine, e2e::phoneExactEnvironment(take.planPath));
    AnalyzeOptions options;
    options.languageCode = language;
    options.targetText = sentence;
    const AnalyzeResponse analysis = e2e::settledResult(bridge.client->analyze(take.wavPath, options));
    StoredTake out;
    out.result = stitchedResultFromAnalyzeResponse(analysis, take.durationMs(), language);
    std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(dir.filePath(AppDatabase::fileName())));
    if (!db) return out;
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
    context.l2Code = language.toStdString();
    context.expectedText = sentence.toStdString();
    const std::optional<Capture> stored = e2e::settledResult(
        writer.persist({take.pcm}, context, std::chrono::milliseconds(take.durationMs()), out.result,
                       QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC), "take"));
    if (stored && stored->id) out.row = e2e::settledResult(db->capturesDao().captureById(*stored->id));
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

TEST(WordCoachLiaisonEndToEnd, AStoredFrenchTakeCoachesItsLiaisonAsOneSpan) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    ASSERT_FALSE(qEnvironmentVariable("TV_PHONE_EXACT_STAND_INS_DIR").isEmpty());
    QTemporaryDir dir;
    const QString sentence = QStringLiteral("Les amis arrivent.");
    const e2e::PhoneExactTake take =
        e2e::buildPhoneExactTake(e2e::EnginedProcess::program(), dir.path(), sentence, 130, 3'000, "fr-FR");
    ASSERT_FALSE(take.pcm.isEmpty()) << "espeak-ng or engined --espeak-jsonl failed";
    ASSERT_TRUE(sayWordAs(take.planPath, QStringLiteral("amis"),
                          [](QString ipa) { return ipa.replace(QStringLiteral("i"), QStringLiteral("e")); }));
    for (const e2e::PhoneExactWord& w : take.words)
        std::printf("take word %s /%s/\n", qPrintable(w.word), qPrintable(w.ipa));

    const StoredTake stored = analyseAndStore(dir, take, sentence, QStringLiteral("fr-FR"));
    const StitchedResult& result = stored.result;
    ASSERT_EQ(result.words.size(), 3) << result.transcript.toStdString();
    ASSERT_TRUE(stored.row);
    const std::optional<Capture>& row = stored.row;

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
    EXPECT_EQ(opened->captureId, row->id);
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
}

// "Cats" said with another vowel (/k ɛ t s/) and with another consonant (/k æ p s/): the coach opened
// on the stored take shows each sound's own number, the sound said as another low with what was
// heard, the sounds after it with their own scores.
TEST(WordCoachSoundChipsEndToEnd, EachChipShowsItsOwnSoundsScore) {
    ASSERT_FALSE(e2e::EnginedProcess::program().isEmpty());
    const struct {
        const char* said;
        int slip;  // the expected sound said as another
    } cases[] = {{"k ɛ t s", 1}, {"k æ p s", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        QTemporaryDir dir;
        const QString sentence = QStringLiteral("Cats.");
        const e2e::PhoneExactTake take =
            e2e::buildPhoneExactTake(e2e::EnginedProcess::program(), dir.path(), sentence, 100, 2'000);
        ASSERT_FALSE(take.pcm.isEmpty()) << "espeak-ng or engined --espeak-jsonl failed";
        ASSERT_EQ(take.words.size(), 1);
        const QStringList expected = take.words[0].ipa.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(expected, (QStringList{"k", "æ", "t", "s"})) << take.words[0].ipa.toStdString();
        ASSERT_TRUE(
            sayWordAs(take.planPath, take.words[0].word, [&](QString) { return QString::fromUtf8(c.said); }));
        const StoredTake stored = analyseAndStore(dir, take, sentence, QStringLiteral("en-US"));
        ASSERT_TRUE(stored.row);
        const WordCoachDataPtr coach = wordCoachDataForCapture(*stored.row, "de", "en-US", 0);
        ASSERT_TRUE(coach) << stored.row->transcriptJson;
        QStringList chips;
        for (const WordCoachPhoneme& p : coach->phonemes)
            chips << p.expected + QLatin1Char('|') + p.heard + QLatin1Char('@') +
                         (p.alignment && p.alignment->score ? QString::number(*p.alignment->score)
                                                            : QStringLiteral("-"));
        SCOPED_TRACE(chips.join(QLatin1Char(' ')).toStdString());
        ASSERT_EQ(coach->phonemes.size(), 4);
        const QStringList heard = QString::fromUtf8(c.said).split(QLatin1Char(' '));
        const PronunciationScoreThresholds thresholds;
        for (int i = 0; i < 4; ++i) {
            const WordCoachPhoneme& p = coach->phonemes[i];
            EXPECT_EQ(p.expected, expected[i]);
            ASSERT_TRUE(p.alignment && p.alignment->score) << "every sound has a score of its own";
            if (i == c.slip) {
                EXPECT_EQ(p.heard, heard[i]) << "what was heard in its place";
                EXPECT_LT(*p.alignment->score, thresholds.nearScore) << "low";
            } else {
                EXPECT_EQ(p.heard, expected[i]);
                EXPECT_GE(*p.alignment->score, thresholds.goodScore) << "said right: its own score";
            }
        }
    }
}

}  // namespace
}  // namespace tarvello::app
