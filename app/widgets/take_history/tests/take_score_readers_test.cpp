// A take read back by every reader of its number: stored by the real capture writer on a real
// database file with the App's own stored-take reader, then read as the stored score (what the
// workout measure, the motivation line, My Pitch and the export read), as its History row and
// Home's recent list read it, as its review, debrief and practice attempt read it, and on
// History's rail, under each tolerance. A word left out counts in it as the review scores it.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../../../engine/db/tests/db_test_support.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "widgets/take_history/stored_take_parser.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"
#include "widgets/take_summary/capture_row.hpp"

namespace tarvello::app {
namespace {

using testing::await;

PhonemeAlignment phone(int word, const char* ipa, int start, int end, int score) {
    PhonemeAlignment a;
    a.wordIndex = word;
    a.ipa = QString::fromUtf8(ipa);
    a.startMs = start;
    a.endMs = end;
    a.score = score;
    return a;
}

ReviewTimelineWord timed(int index, const char* text, int start, int end, const char* expected,
                         std::optional<QString> heard, std::optional<int> score,
                         std::optional<QString> reason = {}) {
    ReviewTimelineWord w;
    w.wordIndex = index;
    w.word = QString::fromUtf8(text);
    w.startMs = start;
    w.endMs = end;
    w.expectedIpa = QString::fromUtf8(expected);
    w.actualIpa = std::move(heard);
    w.score = score;
    w.reason = std::move(reason);
    return w;
}

// "the red cat" read as "the cat": the engine's utterance score is neither word's number, and
// "red", left out, has nothing heard.
StitchedResult droppedWordTake() {
    StitchedResult r;
    r.transcript = QStringLiteral("the cat");
    r.words = {QStringLiteral("the"), QStringLiteral("cat")};
    r.expectedWordIpas = {QStringLiteral("ðə"), QStringLiteral("kæt")};
    r.actualWordIpas = {QStringLiteral("ðə"), QStringLiteral("kɛt")};
    r.overallScore = 30;
    r.totalDurationMs = 1000;
    r.phonemeAlignments = {phone(0, "ð", 100, 160, 92), phone(0, "ə", 160, 220, 90),
                           phone(2, "k", 500, 580, 88), phone(2, "ɛ", 580, 700, 40),
                           phone(2, "t", 700, 780, 86)};
    ReviewTimeline t;
    t.source = QStringLiteral("engine_forced_alignment");
    t.durationMs = 1000;
    t.words = {timed(0, "the", 100, 220, "ðə", QStringLiteral("ðə"), 91),
               timed(1, "red", 220, 500, "ɹɛd", QString(), 50, QStringLiteral("absent")),
               timed(2, "cat", 500, 780, "kæt", QStringLiteral("kɛt"), 72)};
    for (const PhonemeAlignment& a : r.phonemeAlignments) {
        ReviewTimelinePhoneme p;
        p.wordIndex = a.wordIndex;
        p.word = t.words[a.wordIndex].word;
        p.ipa = a.ipa;
        p.startMs = a.startMs;
        p.endMs = a.endMs;
        p.score = a.score;
        t.phonemes.append(p);
    }
    r.reviewTimeline = t;
    return r;
}

class TakeScoreReaders : public ::testing::TestWithParam<FeedbackTolerance> {
  protected:
    void SetUp() override {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tv-readers-XXXXXX"));
        ASSERT_TRUE(dir_->isValid());
        db_ = await(AppDatabase::openAt(dir_->filePath(AppDatabase::fileName())));
    }
    void TearDown() override {
        db_.reset();
        await(AppDatabase::closeAllShared());
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<AppDatabase> db_;
};

TEST_P(TakeScoreReaders, EveryReaderShowsTheNumberTheReviewShows) {
    const FeedbackTolerance tolerance = GetParam();
    const DetailPayloadReader reader = storedTakePayloadReader();
    CaptureWriterEnvironment env;
    env.capturesDir = [this](bool create) {
        const QString folder = dir_->filePath(QStringLiteral("captures"));
        if (create) QDir().mkpath(folder);
        return QtFuture::makeReadyFuture(folder);
    };
    env.openLibrary = [this] { return ErrorLibrary::openOn(db_, {}); };
    env.payloadReader = reader;
    env.reviewTolerance = [tolerance] { return tolerance; };
    PersistedCaptureContext context;
    context.l2Code = "en-US";
    context.captureMode = CaptureMode::scriptReading;
    context.sourceMode = "en.red_cat";
    context.expectedText = "the red cat";
    const std::optional<Capture> written = await(CaptureWriter(env).persist(
        {QByteArray(32000, '\0')}, context, std::chrono::milliseconds(1000), droppedWordTake(),
        QDateTime::currentDateTimeUtc(), QStringLiteral("Red cat")));
    ASSERT_TRUE(written && written->id);
    const std::optional<Capture> take = await(db_->capturesDao().captureById(*written->id));
    ASSERT_TRUE(take && take->score);

    // The review: each word's number, the left-out word's 50 among them, and the take's.
    const DetailTranscript review = reviewedTakeTranscript(*take, reader, tolerance);
    ASSERT_EQ(review.wordScores.size(), 3u);
    EXPECT_EQ(review.wordScores[1], 50);
    const std::optional<int> shown = reviewedTakeScore(*take, reader, tolerance);
    ASSERT_TRUE(shown);
    EXPECT_NE(*shown, 30) << "the engine's utterance score is not the review's";

    EXPECT_EQ(*take->score, *shown) << "the stored score";
    EXPECT_EQ(captureRowSummary(*take, "en-US", tolerance, reader).score, shown) << "History row, Home";
    EXPECT_EQ(captureRowSummary(*take, "en-US", tolerance, {}).score, shown) << "a row without the reader";
    for (const bool given : {false, true}) {
        CaptureDetailRail::Config config{*take};
        if (given) config.reviewedScore = captureRowSummary(*take, "en-US", tolerance, reader).score;
        CaptureDetailRail rail(std::move(config));
        QWidget* chip = rail.findChild<QWidget*>("ScoreChip");
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->accessibleName(), QString::number(*shown)) << "History rail, given " << given;
    }
}

INSTANTIATE_TEST_SUITE_P(Tolerances, TakeScoreReaders,
                         ::testing::Values(FeedbackTolerance::strict, FeedbackTolerance::balanced,
                                           FeedbackTolerance::relaxed));

}  // namespace
}  // namespace tarvello::app
