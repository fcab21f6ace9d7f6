#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../../db/tests/db_test_support.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "testsupport/volume/small_volume.hpp"
#include "util/core/disk_full.hpp"
#include "util/wav/wav_utils.hpp"

namespace tarvello::app::testing {
namespace {

using std::chrono::milliseconds;

const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1'765'000'000'123, Qt::UTC);

StitchedResult heardTwoWords() {
    StitchedResult r;
    r.transcript = QStringLiteral("hello world");
    r.words = {QStringLiteral("hello"), QStringLiteral("world")};
    r.expectedWordIpas = {QStringLiteral("həˈloʊ"), QStringLiteral("wɜːld")};
    r.actualWordIpas = {QStringLiteral("həˈloʊ"), QStringLiteral("wɔld")};
    r.accentMarkers = {AccentMarker{1, "world", "wɔld", "wɜːld", 2}};
    r.grammarErrors = {GrammarError{"world", "world", "the world", "med", "article"}};
    r.overallScore = 72;
    r.totalDurationMs = 1000;
    return r;
}

PersistedCaptureContext englishContext() {
    PersistedCaptureContext c;
    c.workspaceId = "en-us";
    c.l1Code = "de-DE";
    c.l2Code = "en-US";
    return c;
}

QList<QByteArray> pcm(int bytes) {
    QByteArray data(bytes, '\0');
    for (int i = 0; i < bytes; ++i) data[i] = char(i * 7);
    return {data.left(bytes / 2), data.mid(bytes / 2)};
}

class CaptureWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tv-writer-XXXXXX"));
        ASSERT_TRUE(dir_->isValid());
        db_ = await(AppDatabase::openAt(dir_->filePath(AppDatabase::fileName())));
        env_.capturesDir = [this](bool create) {
            const QString folder = capturesFolder();
            if (create) QDir().mkpath(folder);
            return QtFuture::makeReadyFuture(folder);
        };
        env_.openLibrary = [this] { return ErrorLibrary::openOn(db_, {}); };
        env_.now = [this] { return now_; };
        env_.currentNotationStamp = [](const std::optional<std::string>&) {
            return std::optional<std::string>("voice|learner-notation.v2");
        };
        env_.libraryChanged = [this] { ++revisions_; };
    }
    void TearDown() override {
        db_.reset();
        await(AppDatabase::closeAllShared());
    }

    QString capturesFolder() const { return dir_->filePath(QStringLiteral("captures")); }
    std::int64_t scalar(const std::string& sql) {
        return await(db_->run<std::int64_t>(
            [sql](Connection& c) { return std::get<std::int64_t>(c.select(sql).at(0).values().at(0)); }));
    }
    std::optional<Capture> persist(const QList<QByteArray>& chunks, const StitchedResult& result,
                                   const PersistedCaptureContext& context = englishContext(),
                                   milliseconds takeDuration = milliseconds(1500)) {
        return await(CaptureWriter(env_).persist(chunks, context, takeDuration, result, kStart,
                                                 QStringLiteral("Morning take")));
    }
    QStringList capturesFiles() const { return QDir(capturesFolder()).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<AppDatabase> db_;
    CaptureWriterEnvironment env_;
    QDateTime now_ = kStart.addSecs(10);
    int revisions_ = 0;
};

// A take is stored with the number its review shows under the learner's tolerance at the time
// (its words' phoneme-weighted median, not the engine's utterance score), so no reader of the
// stored score sees another number before the take is refined; a review that scores no word, or
// a writer without the reader or the tolerance, stores the utterance score.
TEST_F(CaptureWriterTest, ATakeIsStoredWithTheNumberItsReviewShows) {
    const DetailPayloadReader reader = [](const nlohmann::ordered_json& payload, std::optional<int>,
                                          const QString& language, FeedbackTolerance tolerance) {
        DetailTranscript t;
        // The analysis the take is stored with, read in its own language.
        if (payload.value("words", nlohmann::json::array()).size() == 2 && language == "en-US")
            t.wordScores = tolerance == FeedbackTolerance::strict ? std::vector<std::optional<int>>{40, 60}
                                                                  : std::vector<std::optional<int>>{90, 95};
        return t;
    };
    const DetailPayloadReader none = [](const nlohmann::ordered_json&, std::optional<int>, const QString&,
                                        FeedbackTolerance) { return DetailTranscript{}; };
    const struct {
        const char* name;
        DetailPayloadReader reader;
        std::optional<FeedbackTolerance> tolerance;
        std::optional<std::int64_t> stored;
    } cases[] = {
        {"balanced", reader, FeedbackTolerance::balanced, 90},
        {"strict", reader, FeedbackTolerance::strict, 40},
        {"no word scored", none, FeedbackTolerance::balanced, 72},
        {"no tolerance", reader, std::nullopt, 72},
        {"no reader", {}, FeedbackTolerance::strict, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env_.payloadReader = c.reader;
        env_.reviewTolerance = {};
        if (c.tolerance) env_.reviewTolerance = [t = *c.tolerance] { return t; };
        const std::optional<Capture> stored = persist(pcm(3200), heardTwoWords());
        ASSERT_TRUE(stored && stored->id);
        EXPECT_EQ(stored->score, c.stored);
        EXPECT_EQ(await(db_->capturesDao().captureById(*stored->id))->score, c.stored);
    }
}

TEST_F(CaptureWriterTest, StoresTheWavTheRowItsEntriesAndWordRows) {
    const QList<QByteArray> chunks = pcm(32000);
    const std::optional<Capture> stored = persist(chunks, heardTwoWords());
    ASSERT_TRUE(stored && stored->id);

    // The file: "<start ms>.wav", the canonical 44-byte header, then the chunks unchanged.
    const QString path = QDir(capturesFolder()).filePath(QStringLiteral("1765000000123.wav"));
    EXPECT_EQ(stored->audioPath, path.toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 44 + 32000);
    const char* h = bytes.constData();
    EXPECT_EQ(QByteArray(h, 4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(h + 4), 32036u);
    EXPECT_EQ(QByteArray(h + 8, 8), "WAVEfmt ");
    const std::vector<std::pair<int, quint32>> fields32{{16, 16}, {24, 16000}, {28, 32000}, {40, 32000}};
    for (auto [at, value] : fields32) EXPECT_EQ(qFromLittleEndian<quint32>(h + at), value) << at;
    const std::vector<std::pair<int, quint16>> fields16{{20, 1}, {22, 1}, {32, 2}, {34, 16}};
    for (auto [at, value] : fields16) EXPECT_EQ(qFromLittleEndian<quint16>(h + at), value) << at;
    EXPECT_EQ(QByteArray(h + 36, 4), "data");
    EXPECT_EQ(bytes.mid(44), chunks[0] + chunks[1]);

    // The row, as stored and as returned.
    EXPECT_EQ(await(db_->capturesDao().captureById(*stored->id)), stored);
    EXPECT_EQ(stored->title, "Morning take");
    EXPECT_EQ(stored->startedAt, kStart);
    EXPECT_DOUBLE_EQ(stored->durationS, 1.0);  // the audio's, not the recorder's 1.5 s
    EXPECT_EQ(stored->score, 72);
    EXPECT_EQ(stored->workspaceId, "en-us");
    EXPECT_EQ(stored->l1Code, "de-DE");
    const auto analysis = nlohmann::json::parse(stored->transcriptJson);
    EXPECT_EQ(analysis["audio_duration_ms"], 1000);
    EXPECT_EQ(analysis["words"].size(), 2u);
    EXPECT_FALSE(analysis.contains("expected_text"));
    EXPECT_FALSE(analysis.value("refined", false));

    // One accent entry carrying the current notation stamp, one grammar entry, both of this take.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE capture_id = " + std::to_string(*stored->id)),
              2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM error_entries WHERE kind = 'accent' AND "
                     "target_notation_stamp = 'voice|learner-notation.v2'"),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM word_occurrences WHERE word_index >= 0"), 2);
    EXPECT_EQ(revisions_, 1);
}

// Audio without words: stored with its path and no word rows of its own. Words without audio:
// no path, no audio duration, the recorder's duration. Nothing at all: nothing written.
TEST_F(CaptureWriterTest, WhatIsStoredForPartialAndEmptyTakes) {
    const std::optional<Capture> silent = persist(pcm(3200), StitchedResult{});
    ASSERT_TRUE(silent);
    EXPECT_TRUE(silent->audioPath);
    EXPECT_DOUBLE_EQ(silent->durationS, 0.1);
    EXPECT_EQ(nlohmann::json::parse(silent->transcriptJson)["words"], nlohmann::json::array());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM word_occurrences WHERE word_index >= 0"), 0);

    const std::optional<Capture> mute = persist({}, heardTwoWords());
    ASSERT_TRUE(mute);
    EXPECT_FALSE(mute->audioPath);
    EXPECT_DOUBLE_EQ(mute->durationS, 1.5);
    EXPECT_FALSE(nlohmann::json::parse(mute->transcriptJson).contains("audio_duration_ms"));

    const int rows = int(scalar("SELECT COUNT(*) FROM captures"));
    const int before = revisions_;
    EXPECT_FALSE(persist({}, StitchedResult{}));
    EXPECT_FALSE(persist({QByteArray(), QByteArray()}, StitchedResult{}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures"), rows);
    EXPECT_EQ(capturesFiles().size(), 1);
    EXPECT_EQ(revisions_, before);
}

TEST_F(CaptureWriterTest, ASubMillisecondTakeStoresZeroDuration) {
    const std::optional<Capture> stored = persist({QByteArray(3, '\1')}, heardTwoWords());
    ASSERT_TRUE(stored);
    EXPECT_EQ(nlohmann::json::parse(stored->transcriptJson)["audio_duration_ms"], 0);
    EXPECT_DOUBLE_EQ(stored->durationS, 0.0);
}

TEST(CaptureWriterDuration, RoundsSamplesToTheNearestMicrosecond) {
    using std::chrono::microseconds;
    const std::vector<std::pair<int, std::optional<microseconds>>> cases{
        {0, std::nullopt},      {1, std::nullopt},      {3, microseconds(63)},
        {4, microseconds(125)}, {6, microseconds(188)}, {32000, microseconds(1'000'000)}};
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(CaptureWriter::pcm16MonoDuration({QByteArray(bytes, '\0')}), expected) << bytes;
    EXPECT_EQ(CaptureWriter::pcm16MonoDuration({QByteArray(1, '\0'), QByteArray(1, '\0')}), microseconds(63));
}

TEST_F(CaptureWriterTest, TwoTakesStartedInOneMillisecondKeepBothFiles) {
    const QList<QByteArray> first = {QByteArray(640, '\1')};
    const QList<QByteArray> second = {QByteArray(960, '\2')};
    const auto a = persist(first, heardTwoWords());
    const auto b = persist(second, heardTwoWords());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->audioPath, b->audioPath);
    EXPECT_EQ(capturesFiles(), (QStringList{"1765000000123-1.wav", "1765000000123.wav"}));
    QFile fa(QString::fromStdString(*a->audioPath));
    QFile fb(QString::fromStdString(*b->audioPath));
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll().mid(44), first[0]);
    EXPECT_EQ(fb.readAll().mid(44), second[0]);
}

// A database failure after the WAV was written leaves neither a row nor the file.
TEST_F(CaptureWriterTest, AFailedStoreLeavesNoHalfWrittenTake) {
    await(db_->run<void>([](Connection& c) {
        c.execute(
            "CREATE TRIGGER refuse_entries BEFORE INSERT ON error_entries "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    EXPECT_ANY_THROW(persist(pcm(3200), heardTwoWords()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM word_occurrences"), 0);
    EXPECT_TRUE(capturesFiles().isEmpty());
    EXPECT_EQ(revisions_, 0);

    // A WAV that cannot be written stops before the database.
    env_.capturesDir = [this](bool) { return QtFuture::makeReadyFuture(dir_->filePath("missing/captures")); };
    await(db_->run<void>([](Connection& c) { c.execute("DROP TRIGGER refuse_entries"); }));
    EXPECT_ANY_THROW(persist(pcm(3200), heardTwoWords()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures"), 0);
}

// A full disk, made real: the takes folder on a 64 KiB tmpfs (mounted by the test, which runs as
// root) and a take of 2.5 s (80 KB). The store fails as a full disk, leaves no partial WAV and no
// row, and the next take that fits is stored.
TEST_F(CaptureWriterTest, AFullDiskFailsAsAFullDiskAndLeavesNothing) {
    const testsupport::SmallVolume volume(dir_->filePath(QStringLiteral("small")), "64k");
    if (!volume.mounted()) GTEST_SKIP() << volume.whyNot();
    const QString small = volume.path();
    env_.capturesDir = [small](bool) { return QtFuture::makeReadyFuture(small); };

    std::exception_ptr failure;
    try {
        (void)persist(pcm(80'000), heardTwoWords(), englishContext(), milliseconds(2500));
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_TRUE(isDiskFullFailure(failure));
    EXPECT_TRUE(QDir(small).entryList(QDir::Files).isEmpty()) << "no partial WAV";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM captures"), 0);
    EXPECT_FALSE(isDiskFullFailure(std::make_exception_ptr(std::runtime_error("Cannot create x"))));

    ASSERT_TRUE(persist(pcm(3200), heardTwoWords()).has_value()) << "a take that fits is stored";
    EXPECT_EQ(QDir(small).entryList(QDir::Files).size(), 1);
}

TEST_F(CaptureWriterTest, AScriptTakeStoresItsTrimmedScriptText) {
    PersistedCaptureContext script = englishContext();
    script.captureMode = CaptureMode::scriptReading;
    script.sourceMode = "script-7";
    script.expectedText = "  Hello world.  ";
    const auto stored = persist(pcm(3200), heardTwoWords(), script);
    ASSERT_TRUE(stored);
    const auto analysis = nlohmann::json::parse(stored->transcriptJson);
    EXPECT_EQ(analysis["expected_text"], "Hello world.");
    EXPECT_EQ(analysis["original_expected_text"], "Hello world.");
    EXPECT_EQ(stored->sourceMode, "script-7");
    EXPECT_EQ(stored->captureMode, CaptureMode::scriptReading);
}

TEST_F(CaptureWriterTest, PreviewsAreWrittenDeletedAndSweptByAge) {
    CaptureWriter writer(env_);
    const QString preview = await(writer.writeTempWav(pcm(320)));
    EXPECT_EQ(QFileInfo(preview).fileName(), QStringLiteral("_preview-%1.wav").arg(now_.toMSecsSinceEpoch()));
    EXPECT_EQ(QFileInfo(preview).size(), 44 + 320);
    await(CaptureWriter::deletePreviewWav(preview));
    EXPECT_FALSE(QFileInfo::exists(preview));
    await(CaptureWriter::deletePreviewWav(preview));  // gone already: nothing happens
    await(CaptureWriter::deletePreviewWav(std::nullopt));

    const QDir folder(capturesFolder());
    auto touch = [&](const QString& name, int minutesAgo) {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.flush();  // a later flush would move the time again
        f.setFileTime(now_.addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    };
    touch("_preview-1.wav", 61);
    touch("_preview-2.wav", 59);
    touch("1765000000000.wav", 600);
    touch("_preview-3.txt", 600);
    folder.mkpath("_preview-4.wav");
    EXPECT_EQ(await(writer.sweepStale()), 1);
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"1765000000000.wav", "_preview-2.wav", "_preview-3.txt", "_preview-4.wav"}));

    env_.capturesDir = [this](bool) { return QtFuture::makeReadyFuture(dir_->filePath("none")); };
    EXPECT_EQ(await(CaptureWriter(env_).sweepStale()), 0);
}

// A take whose process died between its WAV and its row leaves a WAV no row names: the
// sweep removes it once it is older than a take takes to store, and nothing else.
TEST_F(CaptureWriterTest, TakeFilesNoRowNamesAreSweptOnceOldEnough) {
    CaptureWriter writer(env_);
    const std::optional<Capture> kept = persist(pcm(320), heardTwoWords());
    ASSERT_TRUE(kept && kept->audioPath);
    const QDir folder(capturesFolder());
    auto touch = [&](const QString& path, int minutesAgo) {
        QFile f(path);
        if (!f.exists()) {
            f.open(QIODevice::WriteOnly);
            f.write(path.endsWith(".wav") ? wrapPcmAsWav(pcm(320).join()) : QByteArray("x"));
            f.flush();
        } else {
            f.open(QIODevice::ReadWrite);
        }
        f.setFileTime(now_.addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    };
    touch(QString::fromStdString(*kept->audioPath), 600);  // named by its row: stays
    touch(folder.filePath("1700000000000.wav"), 61);       // no row, old: goes
    touch(folder.filePath("1700000000001.wav"), 59);       // no row, maybe still being stored: stays
    touch(folder.filePath("_preview-9.wav"), 600);         // a preview: the other sweep's
    touch(folder.filePath("notes.txt"), 600);
    EXPECT_EQ(await(writer.sweepOrphans()), 1);
    QStringList left{QFileInfo(QString::fromStdString(*kept->audioPath)).fileName(), "1700000000001.wav",
                     "_preview-9.wav", "notes.txt"};
    left.sort();
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), left);
    EXPECT_EQ(await(writer.sweepOrphans()), 0);

    // Without the rows nothing is removed.
    touch(folder.filePath("1700000000002.wav"), 600);
    env_.openLibrary = [] {
        QPromise<std::shared_ptr<ErrorLibrary>> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("database locked")));
        p.finish();
        return p.future();
    };
    EXPECT_THROW(await(CaptureWriter(env_).sweepOrphans()), std::runtime_error);
    EXPECT_TRUE(folder.exists("1700000000002.wav"));
}

// What a killed process leaves at the next start: files that are torn or were never named by
// their recording go whatever their age once no row names them, in the account's captures folder
// and in the practice folders; whole files and any file a row names stay.
TEST_F(CaptureWriterTest, TornAndUnnamedTakeFilesAreSweptAtAnyAgeUnlessARowNamesThem) {
    const QString drills = dir_->filePath(QStringLiteral("drills"));
    QDir().mkpath(drills);
    QDir().mkpath(capturesFolder());
    env_.practiceTakeFolders = [drills] { return QStringList{drills}; };
    const QByteArray whole = wrapPcmAsWav(pcm(3200).join());
    QByteArray cut = whole.left(1000);          // header counts 3200 bytes, 956 are there
    const QByteArray empty = wrapPcmAsWav({});  // killed before any audio
    const QByteArray garbage("not a wav at all, just some bytes long enough to have a header....");
    struct Case {
        const char* name;
        QString folder;
        QByteArray bytes;
        int minutesAgo;
        bool named;  // a row points at it
        bool stays;
    };
    const std::vector<Case> cases{
        {"1.wav", capturesFolder(), whole, 5, false, true},    // whole, may still be stored
        {"2.wav", capturesFolder(), cut, 5, false, false},     // torn
        {"3.wav", capturesFolder(), empty, 5, false, false},   // no data
        {"4.wav", capturesFolder(), cut, 5, true, true},       // torn, but a row holds it
        {"5.wav", capturesFolder(), cut, 0, false, true},      // being written right now
        {"6.wav", capturesFolder(), whole, 90, false, false},  // whole, no row, old
        {"drill-1.wav", drills, whole, 900, false, true},      // maybe another account's
        {"drill-2.wav", drills, empty, 5, false, false},
        {"drill-3.wav", drills, garbage, 5, false, false},
        {"drill-4.wav", drills, cut, 5, true, true},
        {"drill-5.wav.part", drills, whole, 5, false, false},  // a recording never finished
        {"drill-6.wav.part", drills, whole, 0, false, true},   // a recording going on
    };
    for (const Case& c : cases) {
        const QString path = QDir(c.folder).filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(now_.addSecs(-60 * c.minutesAgo), QFileDevice::FileModificationTime);
        f.close();
        if (!c.named) continue;
        const std::string stored = path.toStdString();
        await(db_->run<void>([stored](Connection& c) {
            c.execute(
                "INSERT INTO drill_attempts (sync_id, phoneme, started_at, sentence_text, audio_path, "
                "created_at, updated_at) VALUES (?, 'θ', 1, 'thin', ?, 1, 1)",
                {SqlValue(stored), SqlValue(stored)});
        }));
    }
    int gone = 0;
    for (const Case& c : cases) gone += !c.stays;
    EXPECT_EQ(await(CaptureWriter(env_).sweepOrphans()), gone);
    for (const Case& c : cases) EXPECT_EQ(QFile::exists(QDir(c.folder).filePath(c.name)), c.stays) << c.name;
}

// The drills folder is every account's: a whole take there goes once no account's rows name it
// (a process killed between the take and its row), and stays while any account's do or while
// one account's rows cannot be read.
TEST_F(CaptureWriterTest, WholeSharedTakesGoOnlyWhenNoAccountNamesThem) {
    const QString drills = dir_->filePath(QStringLiteral("drills"));
    QDir().mkpath(drills);
    const QString otherDb = dir_->filePath(QStringLiteral("users/acct_b/") + AppDatabase::fileName());
    QDir().mkpath(QFileInfo(otherDb).path());
    std::shared_ptr<AppDatabase> other = await(AppDatabase::openAt(otherDb));
    const auto name = [](AppDatabase& db, const QString& path) {
        const std::string stored = path.toStdString();
        await(db.run<void>([stored](Connection& c) {
            c.execute(
                "INSERT INTO drill_attempts (sync_id, phoneme, started_at, sentence_text, audio_path, "
                "created_at, updated_at) VALUES (?, 'θ', 1, 'thin', ?, 1, 1)",
                {SqlValue(stored), SqlValue(stored)});
        }));
    };
    struct Case {
        const char* name;
        AppDatabase* namedBy;
        int minutesAgo;
        bool stays;
    };
    const std::vector<Case> cases{
        {"drill-1.wav", db_.get(), 30, true},      // this account's
        {"drill-2.wav", other.get(), 30, true},    // the other account's
        {"drill-3.wav", nullptr, 30, false},       // nobody's: its row never came
        {"drill-4.wav", nullptr, 0, true},         // just finished, its row may be on its way
        {"drill-5.wav", nullptr, 60 * 24, false},  // nobody's, old
    };
    const QByteArray whole = wrapPcmAsWav(pcm(3200).join());
    const auto lay = [&] {
        for (const Case& c : cases) {
            const QString path = QDir(drills).filePath(c.name);
            if (QFile::exists(path)) continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(whole);
            f.close();
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(now_.addSecs(-60 * c.minutesAgo), QFileDevice::FileModificationTime);
        }
    };
    lay();
    for (const Case& c : cases)
        if (c.namedBy) name(*c.namedBy, QDir(drills).filePath(c.name));
    env_.practiceTakeFolders = [drills] { return QStringList{drills}; };
    const QString ownDb = dir_->filePath(AppDatabase::fileName());

    // One account's rows unreadable: every whole take stays.
    const QString broken = dir_->filePath(QStringLiteral("broken.sqlite"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    env_.accountDatabases = [=] { return QStringList{ownDb, otherDb, broken}; };
    EXPECT_EQ(await(CaptureWriter(env_).sweepOrphans()), 0);
    for (const Case& c : cases) EXPECT_TRUE(QFile::exists(QDir(drills).filePath(c.name))) << c.name;

    env_.accountDatabases = [=] { return QStringList{ownDb, otherDb}; };
    int gone = 0;
    for (const Case& c : cases) gone += !c.stays;
    EXPECT_EQ(await(CaptureWriter(env_).sweepOrphans()), gone);
    for (const Case& c : cases) EXPECT_EQ(QFile::exists(QDir(drills).filePath(c.name)), c.stays) << c.name;
    other.reset();
}

}  // namespace
}  // namespace tarvello::app::testing
