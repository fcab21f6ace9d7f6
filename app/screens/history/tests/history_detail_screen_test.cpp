#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/history/history_detail_screen.hpp"
#include "services/account/active_account.hpp"
#include "services/library_events/library_events.hpp"
#include "services/settings/settings_store.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

template <class Done>
bool spinUntil(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
template <class T>
T awaited(QFuture<T> f) {
    spinUntil([&] { return f.isFinished(); });
    return f.result();
}
void waitFor(QFuture<void> f) {
    spinUntil([&] { return f.isFinished(); });
}
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(HistoryDetailTexts, DateEyebrowExpectedTextPaceAndPrettyJson) {
    Capture c;
    c.startedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(historyDetailDate(c.startedAt), QStringLiteral("2026-03-04 · 09:05"));
    c.captureMode = CaptureMode::freeSpeech;
    EXPECT_EQ(historyDetailEyebrow(c, false), QStringLiteral("REVIEW · 2026-03-04 · 09:05"));
    c.captureMode = CaptureMode::scriptReading;
    EXPECT_EQ(historyDetailEyebrow(c, true),
              QStringLiteral("POST-CALL DEBRIEF · 2026-03-04 · 09:05 · REFINED"));

    const struct {
        const char* json;
        std::optional<QString> expected;
    } texts[] = {
        {R"({"original_expected_text":" Bonjour ","expected_text":"x"})", QStringLiteral("Bonjour")},
        {R"({"expected_text":"Salut tout le monde"})", QStringLiteral("Salut tout le monde")},
        {R"({"expected_text":"   "})", std::nullopt},
        {R"({"expected_text":12})", std::nullopt},
        {R"(["expected_text"])", std::nullopt},
        {"{not json", std::nullopt},
    };
    for (const auto& t : texts) EXPECT_EQ(storedExpectedText(t.json), t.expected) << t.json;

    const struct {
        int words;
        double seconds;
        std::optional<int> wpm, pace;
    } paces[] = {{10, 5.0, 120, 92},
                 {10, 0.0, std::nullopt, std::nullopt},
                 {0, 5.0, std::nullopt, std::nullopt},
                 {5, 5.0, 60, 40},
                 {9, 5.0, 108, 70},
                 {14, 5.0, 168, 70},
                 {20, 5.0, 240, 45}};
    for (const auto& p : paces) {
        EXPECT_EQ(takeWordsPerMinute(p.words, p.seconds), p.wpm) << p.words << " in " << p.seconds;
        EXPECT_EQ(paceScoreFor(takeWordsPerMinute(p.words, p.seconds)), p.pace) << p.words;
    }

    // Top-level markers win over the words' own lists; without them the lists are read in order.
    const struct {
        const char* json;
        std::vector<std::string> words;
    } markers[] = {
        {R"({"accent_markers":[{"word":"a","word_index":2.9},7],"words":[{"accent_markers":[{"word":"b"}]}]})",
         {"a"}},
        {R"({"words":[{"accent_markers":[{"word":"b"}]},"x",{"accent_markers":[{"word":"c"},{"word":"d"}]}]})",
         {"b", "c", "d"}},
        {R"({"accent_markers":{},"words":"none"})", {}},
        {"[1]", {}},
        {"{", {}},
    };
    for (const auto& m : markers) {
        std::vector<std::string> got;
        for (const auto& a : storedAccentMarkers(m.json)) got.push_back(a.word);
        EXPECT_EQ(got, m.words) << m.json;
    }
    EXPECT_EQ(storedAccentMarkers(markers[0].json)[0].wordIndex, 2) << "truncated";

    EXPECT_EQ(prettyStoredAnalysis(R"({"a":[1]})"), QStringLiteral("{\n  \"a\": [\n    1\n  ]\n}"));
    EXPECT_EQ(prettyStoredAnalysis("not json {"), QStringLiteral("not json {")) << "copied unchanged";
}

// A real account: its database holds the take, its settings the display values.
class HistoryDetailScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
        account_.setKey("acct_history_detail");
        prefs_ = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store_ = awaited(SettingsStore::load(
            *prefs_, account_, [this] { return ErrorLibrary::open(account_, NotationServices{}); }, log_));
    }
    void TearDown() override {
        waitFor(store_->mirrorIdle());
        store_.reset();
        waitFor(AppDatabase::closeAllShared());
    }
    // Stores the take and reads it back, as the history list hands it over.
    Capture storedTake(const std::string& json, double seconds) {
        auto library = awaited(ErrorLibrary::open(account_, NotationServices{}));
        Capture c;
        c.title = "Au marché";
        c.startedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
        c.durationS = seconds;
        c.l2Code = std::string("fr-FR");
        c.captureMode = CaptureMode::scriptReading;
        c.transcriptJson = json;
        const Capture added = awaited(library->addCapture(c));
        const std::optional<Capture> back = awaited(library->captureById(added.id.value_or(-1)));
        waitFor(library->close());
        EXPECT_TRUE(back.has_value());
        return back.value_or(c);
    }
    HistoryDetailEnv env(bool withStore = true) {
        HistoryDetailEnv e;
        e.settings = withStore ? store_.get() : nullptr;
        e.copyJson = true;
        e.notify = [this](const QString& m) { notices_ << m; };
        e.savePath = [this](QWidget*, const QString& name, const QString& ext) {
            asked_ << name + "|" + ext;
            return answer_.isEmpty() ? QString() : dir_.filePath(answer_);
        };
        return e;
    }
    static QString labelText(QWidget& w, const char* name) {
        auto* l = w.findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    void saveGallery(QWidget& w, const QString& name) {
        const QString gallery = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
        if (gallery.isEmpty()) return;
        QDir().mkpath(gallery + "/history");
        w.grab().save(gallery + "/history/" + name);
    }

    QTemporaryDir dir_;
    ActiveAccount account_;
    std::unique_ptr<PreferenceStore> prefs_;
    CaptureLog log_;
    std::shared_ptr<SettingsStore> store_;
    QStringList notices_, asked_;
    QString answer_;
};

const char* kTenWords =
    R"({"expected_text":"Je voudrais un kilo de pommes et deux belles poires","words":["Je","voudrais","un","kilo","de","pommes","et","deux","belles","poires"],"accent_markers":[{"word_index":5,"word":"pommes","actual_ipa":"ʁaʃ","expected_ipa":"pɔm","edit_distance":3}]})";

TEST_F(HistoryDetailScreenTest, BodySizePicksTheLayoutAndTheMetricsComeFromTheStoredTake) {
    const Capture take = storedTake(kTenWords, 5.0);
    ASSERT_TRUE(take.id.has_value());
    HistoryDetailScreen screen(take, env());
    screen.resize(1280, 860);
    screen.show();
    settle();
    ASSERT_FALSE(screen.usesFocusBody());
    EXPECT_NE(screen.findChild<QWidget*>("history-detail-rail"), nullptr);
    EXPECT_EQ(labelText(screen, "history-detail-eyebrow"),
              QStringLiteral("POST-CALL DEBRIEF · 2026-03-04 · 09:05"));
    EXPECT_EQ(labelText(screen, "history-metric-pace"), QStringLiteral("120 wpm"));
    EXPECT_EQ(labelText(screen, "history-metric-errors"), QStringLiteral("1"));
    EXPECT_EQ(screen.summary().words.size(), 10);
    saveGallery(screen, "history-detail-wide-1280.png");

    // Where the body falls below 720 × 600 the column with the compact metrics takes over.
    screen.resize(700, 860);
    settle();
    EXPECT_TRUE(screen.usesFocusBody());
    EXPECT_EQ(screen.findChild<QWidget*>("history-detail-rail"), nullptr);
    ASSERT_NE(screen.findChild<QWidget*>("history-compact-metrics"), nullptr);
    EXPECT_EQ(labelText(screen, "history-metric-pace"), QStringLiteral("120 wpm"));
    // Its view menu offers the same stored choices but no word scores.
    auto* view = screen.findChild<QToolButton*>("compact-review-view");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(screen.findChild<QCheckBox*>("review-view-word-scores-control"), nullptr);
    QStringList choices;
    for (QAction* a : view->menu()->actions())
        if (!a->isSeparator()) choices << a->text();
    EXPECT_FALSE(choices.contains(QStringLiteral("Show word scores"))) << choices.join('|').toStdString();
    for (QAction* a : view->menu()->actions())
        if (a->text() == QStringLiteral("Compare target sounds")) a->trigger();
    settle();
    EXPECT_FALSE(store_->waveformComparisonLabels.value());
    saveGallery(screen, "history-detail-focus-700.png");
    screen.resize(1280, 860);
    settle();
    EXPECT_FALSE(screen.usesFocusBody());
}

TEST_F(HistoryDetailScreenTest, ANewStoredAnalysisReplacesTheShownOneAndEndsThePreview) {
    const Capture take = storedTake(kTenWords, 5.0);
    const std::int64_t id = *take.id;
    HistoryDetailEnv e = env();
    e.openLibrary = [this] { return ErrorLibrary::open(account_, NotationServices{}); };
    HistoryDetailScreen screen(take, std::move(e));
    screen.resize(1280, 860);
    screen.show();
    settle();
    LibraryEvents& events = LibraryEvents::instance();
    events.beginRefining(id);
    EXPECT_TRUE(screen.showsPreviewRibbon());

    // A renamed take keeps the page as it is.
    auto library = awaited(ErrorLibrary::open(account_, NotationServices{}));
    awaited(library->updateCaptureAnalysis(id, take.score, std::string("Renamed"), take.transcriptJson));
    events.bumpLibraryRevision();
    for (int i = 0; i < 20; ++i) settle();
    EXPECT_EQ(screen.capture().title, "Au marché");

    const std::string refined = R"({"refined":true,"words":["Je","voudrais"]})";
    awaited(library->updateCaptureAnalysis(id, 77, std::nullopt, refined));
    waitFor(library->close());
    events.bumpLibraryRevision();
    EXPECT_TRUE(spinUntil([&] { return screen.capture().transcriptJson == refined; }));
    EXPECT_EQ(screen.summary().words.size(), 2);
    EXPECT_FALSE(screen.showsPreviewRibbon()) << "a refined analysis is no preview";
    EXPECT_TRUE(labelText(screen, "history-detail-eyebrow").endsWith(QStringLiteral(" · REFINED")));
    events.endRefining(id);
}

TEST_F(HistoryDetailScreenTest, ReanalyseNeedsAudioAndShowsAFailureUntilTheNextPress) {
    Capture take = storedTake(kTenWords, 5.0);
    std::vector<std::unique_ptr<QPromise<std::optional<Capture>>>> keep;
    QList<int> denoise;
    HistoryDetailEnv e = env();
    e.reanalyse = [&](const Capture&, int level) {
        keep.push_back(std::make_unique<QPromise<std::optional<Capture>>>());
        keep.back()->start();
        denoise << level;
        return keep.back()->future();
    };
    {
        HistoryDetailScreen silent(take, e);
        EXPECT_EQ(silent.findChild<QPushButton*>("history-detail-reanalyze"), nullptr) << "no audio";
    }
    take.audioPath = dir_.filePath("take.wav").toStdString();
    store_->setDenoiseLevel(2);
    HistoryDetailScreen screen(take, e);
    screen.resize(1280, 860);
    screen.show();
    settle();
    const auto button = [&] { return screen.findChild<QPushButton*>("history-detail-reanalyze"); };
    ASSERT_NE(button(), nullptr);
    button()->click();
    settle();
    ASSERT_EQ(keep.size(), 1u);
    EXPECT_EQ(denoise, QList<int>{2});
    EXPECT_FALSE(button()->isEnabled()) << "one run at a time";
    keep[0]->addResult(std::nullopt);
    keep[0]->finish();
    settle();
    EXPECT_EQ(button()->text(), QStringLiteral("Re-analyze failed"));
    EXPECT_TRUE(button()->isEnabled());

    button()->click();
    settle();
    EXPECT_EQ(button()->text(), QStringLiteral("Re-analyze")) << "a new press clears the failure";
    keep[1]->addResult(take);
    keep[1]->finish();
    settle();
    EXPECT_EQ(button()->text(), QStringLiteral("Re-analyze"));
    EXPECT_FALSE(screen.reanalysing());
}

TEST_F(HistoryDetailScreenTest, AnEmptyOrUnreadableAnalysisShowsNoTranscriptAndDashes) {
    for (const char* json : {"{}", "{broken", R"({"words":[]})"}) {
        HistoryDetailScreen screen(storedTake(json, 0.0), env());
        screen.resize(700, 860);
        screen.show();
        settle();
        EXPECT_EQ(labelText(screen, "history-detail-no-transcript"),
                  QStringLiteral("No transcript captured."))
            << json;
        EXPECT_EQ(labelText(screen, "history-metric-pace"), QStringLiteral("—")) << json;
        EXPECT_EQ(screen.findChild<QToolButton*>("history-detail-heard"), nullptr)
            << "no heard stream: no Expected/Heard choice";
    }
}

TEST_F(HistoryDetailScreenTest, DisplayTogglesPersistInTheStoreOrLiveInTheScreen) {
    const Capture take = storedTake(kTenWords, 5.0);
    {
        HistoryDetailScreen screen(take, env());
        screen.resize(1280, 860);
        screen.show();
        settle();
        screen.findChild<QCheckBox*>("review-view-word-scores-control")->click();
        screen.findChild<QCheckBox*>("review-view-compare-control")->click();
        settle();
        EXPECT_TRUE(store_->showWordScores.value());
        EXPECT_FALSE(store_->waveformComparisonLabels.value());
        // The rebuilt toolbar shows the stored values.
        EXPECT_TRUE(screen.findChild<QCheckBox*>("review-view-word-scores-control")->isChecked());
        screen.setFeedbackTolerance(FeedbackTolerance::strict);
        EXPECT_EQ(store_->feedbackTolerance.value(), FeedbackTolerance::strict);
    }
    // A second screen over the same store starts from what the first one wrote.
    HistoryDetailScreen again(take, env());
    EXPECT_TRUE(again.displayValues().showWordScores);
    EXPECT_FALSE(again.displayValues().showComparisons);

    // Without a store the values stay in the screen and the tolerance does not move.
    HistoryDetailScreen loose(take, env(false));
    loose.setShowWordScores(true);
    loose.setShowAccents(false);
    loose.setFeedbackTolerance(FeedbackTolerance::relaxed);
    EXPECT_TRUE(loose.displayValues().showWordScores);
    EXPECT_FALSE(loose.displayValues().showAccents);
    EXPECT_EQ(store_->feedbackTolerance.value(), FeedbackTolerance::strict);
    HistoryDetailScreen fresh(take, env(false));
    EXPECT_FALSE(fresh.displayValues().showWordScores) << "the screen's own values go with it";
}

TEST_F(HistoryDetailScreenTest, ExportWritesTheChosenFileReportsFailuresAndCancelsQuietly) {
    const Capture take = storedTake(kTenWords, 5.0);
    HistoryDetailScreen screen(take, env());
    screen.resize(1280, 860);
    screen.show();
    settle();

    answer_.clear();
    screen.exportTake(TakeExportKind::transcriptData);
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_TRUE(asked_[0].endsWith(QStringLiteral(".json|json"))) << asked_[0].toStdString();
    EXPECT_TRUE(notices_.isEmpty()) << "a cancelled save says nothing";
    EXPECT_FALSE(screen.exporting());
    EXPECT_TRUE(screen.findChild<QToolButton*>("history-detail-download")->isEnabled());

    answer_ = QStringLiteral("take.json");
    screen.exportTake(TakeExportKind::transcriptData);
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_EQ(notices_[0], QStringLiteral("Saved ") + dir_.filePath("take.json"));
    QFile written(dir_.filePath("take.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("pommes"));

    answer_ = QStringLiteral(".");  // a folder: the write fails
    screen.exportTake(TakeExportKind::text);
    ASSERT_EQ(notices_.size(), 2);
    EXPECT_TRUE(notices_[1].startsWith(QStringLiteral("Export failed: "))) << notices_[1].toStdString();
    EXPECT_FALSE(screen.exporting());

    // Copy puts the indented analysis on the clipboard and says so on the pill.
    auto* copy = screen.findChild<QPushButton*>("history-detail-copy-json");
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("{\n  \"")));
    EXPECT_EQ(copy->text(), QStringLiteral("Copied!"));

    HistoryDetailEnv off = env();
    off.copyJson = false;
    HistoryDetailScreen plain(take, off);
    EXPECT_EQ(plain.findChild<QPushButton*>("history-detail-copy-json"), nullptr) << "the feature is off";
}

}  // namespace
}  // namespace tarvello::app
