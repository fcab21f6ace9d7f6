#include <QAbstractButton>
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
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "widgets/review/sentence_prosody_builder.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"

#include <gtest/gtest.h>

#include "data/language_registry.hpp"
#include "data/prosody/pace/live_pace.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/library_events/library_events.hpp"
#include "l10n/localization.hpp"
#include "screens/history/history_detail_screen.hpp"
#include "screens/history/history_detail_waveforms.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "services/settings/settings_store.hpp"
#include "state/engine_state.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "util/core/typed_children.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/take_history/bench/five_minute_take.hpp"
#include "widgets/take_history/engine_debug_card.hpp"
#include "widgets/take_review/native_example_panel.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/waveform_compare.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/take_summary/analyzing_progress_card.hpp"
#include "widgets/take_summary/capture_detail_rail.hpp"
#include "widgets/take_summary/review_score_summary.hpp"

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

// The side-by-side parse must give what one whole parse gives, a refusal included.
TEST(StoredAnalysisParse, GivesWhatTheWholeParseGives) {
    // Long enough that its arrays are cut in runs and read on several threads.
    std::string longArray = "[";
    for (int i = 0; i < 60'000; ++i) longArray += (i ? ", " : "") + std::to_string(0.1 + (i % 20) * 0.01);
    longArray += "]";
    std::string longObjects = "[";
    for (int i = 0; i < 8'000; ++i)
        longObjects += std::string(i ? "," : "") + R"({"word": "a \"quoted\" {word} [x]", "i": )" +
                       std::to_string(i) + R"(, "ipa": ["ə", "\u00e6"]})";
    longObjects += "]";
    const std::string longText = R"({"rms_contour": )" + longArray + R"(, "words": )" + longObjects +
                                 R"(, "f0_contour": )" + longArray + R"(, "refined": true})";
    // A large object whose own members are long: it is cut in turn.
    const std::string nested = R"({"review_timeline": {"words": )" + longObjects +
                               R"(, "source": "x", "phonemes": )" + longObjects +
                               R"(, "words": [1]}, "f0": )" + longArray + "}";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"an empty object", "{}"},
        {"space around it", " \n\t{ } \r\n"},
        {"members of every kind",
         R"({"a": 1, "b": -2.5e3, "c": "x,}]", "d": [1, [2, {"e": null}]], "f": {"g": true}, "h": false})"},
        {"escapes in keys and texts", R"({"k\"ey": "va\\lue\"", "\u00e9": "\ud83d\ude00", "": ""})"},
        {"a repeated key", R"({"a": 1, "b": 2, "a": [3]})"},
        {"numbers ending at a space or a brace", R"({"a":1 ,"b":2})"},
        {"not an object", "[1, 2, 3]"},
        {"a bare text", R"("just text")"},
        {"empty", ""},
        {"text after the object", R"({"a": 1} x)"},
        {"two objects", R"({"a": 1}{"b": 2})"},
        {"a missing value", R"({"a": })"},
        {"a trailing comma", R"({"a": 1,})"},
        {"a missing colon", R"({"a" 1})"},
        {"a key that is no text", R"({1: 2})"},
        {"mismatched brackets", R"({"a": [1}, "b": 2]})"},
        {"an unclosed text", R"({"a": "b)"},
        {"an unclosed object", R"({"a": {"b": 1})"},
        {"a bad escape", R"({"a": "\q"})"},
        {"bad UTF-8", "{\"a\": \"\xff\xfe\"}"},
        {"a bad literal", R"({"a": tru})"},
        {"the long take", longText},
        {"the long take cut short", longText.substr(0, longText.size() / 2)},
        {"a broken element deep in a long array", R"({"f0": )" + longArray.substr(0, 300'000) + ",, 1]}"},
        {"a trailing comma in a long array",
         R"({"f0": )" + longArray.substr(0, longArray.size() - 1) + ",], \"b\": 1}"},
        {"a large object of long members, a key repeated in it", nested},
        {"a large object with a broken member",
         R"({"t": {"a": )" + longObjects + R"(, "b": [1}, "c": )" + longArray + "}}"},
        {"a large object left open", R"({"t": {"a": )" + longObjects + R"(, "c": )" + longArray + "}"},
        {"a long array with spaces inside",
         R"({"f0": [ )" + longArray.substr(1, longArray.size() - 2) + " ] }"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const nlohmann::json expected = nlohmann::json::parse(text, nullptr, false);
        const nlohmann::json got = parseStoredAnalysis(text);
        EXPECT_EQ(got.is_discarded(), expected.is_discarded());
        if (!expected.is_discarded()) EXPECT_EQ(got, expected);
    }
}

TEST(HistoryDetailTexts, DateEyebrowExpectedTextPaceAndPrettyJson) {
    Capture c;
    c.startedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
    // The day and time read in the interface's language.
    const struct {
        const char* locale;
        CaptureMode mode;
        bool refined;
        const char* eyebrow;
    } eyebrows[] = {
        {"en", CaptureMode::freeSpeech, false, "REVIEW · Mar 4, 2026 · 9:05 AM"},
        {"en", CaptureMode::scriptReading, true, "TAKE REVIEW · Mar 4, 2026 · 9:05 AM · REFINED"},
        {"de", CaptureMode::freeSpeech, true, "AUSWERTUNG · 4. März 2026 · 09:05 · VERFEINERT"},
    };
    for (const auto& e : eyebrows) {
        const auto l10n = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(e.locale)));
        c.captureMode = e.mode;
        EXPECT_EQ(historyDetailEyebrow(*l10n, c, e.refined).toStdString(), e.eyebrow) << e.locale;
    }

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
        EXPECT_EQ(paceScoreForWpm(takeWordsPerMinute(p.words, p.seconds)), p.pace) << p.words;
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
        for (const auto& a : accentMarkersFrom(std::string(m.json))) got.push_back(a.word);
        EXPECT_EQ(got, m.words) << m.json;
    }
    EXPECT_EQ(accentMarkersFrom(std::string(markers[0].json))[0].wordIndex, 2) << "truncated";

    EXPECT_EQ(prettyStoredAnalysis(R"({"a":[1]})"), QStringLiteral("{\n  \"a\": [\n    1\n  ]\n}"));
    EXPECT_EQ(prettyStoredAnalysis("not json {"), QStringLiteral("not json {")) << "copied unchanged";
}

// A real account: its database holds the take, its settings the display values.
class HistoryDetailScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
        e.makePlayer = [] { return std::make_unique<testing::FakeHistoryPlayer>(); };
        e.savePath = [this](QWidget*, const QString& name, const QString& ext) {
            asked_ << name + "|" + ext;
            return answer_.isEmpty() ? QString() : dir_.filePath(answer_);
        };
        return e;
    }
    // Four seconds of voiced bursts at 16 kHz, one per word, with pauses between them.
    std::string speechWav() {
        QByteArray pcm;
        const int rate = 16000;
        for (int i = 0; i < rate * 4; ++i) {
            const double t = double(i) / rate;
            const bool voiced = t > 0.3 && t < 3.7 && std::fmod(t, 0.35) < 0.25;
            const auto v = static_cast<qint16>(voiced ? 9000 * std::sin(2 * M_PI * 180 * t) : 0);
            pcm.append(reinterpret_cast<const char*>(&v), 2);
        }
        QFile f(dir_.filePath("take.wav"));
        f.open(QIODevice::WriteOnly);
        f.write(wrapPcmAsWav(pcm));
        return f.fileName().toStdString();
    }
    // The env of a screen that reads the take back from the account's library.
    HistoryDetailEnv libraryEnv() {
        HistoryDetailEnv e = env();
        e.openLibrary = [this] { return ErrorLibrary::open(account_, NotationServices{}); };
        return e;
    }
    // An example renderer whose engine is down: the panel shows the take's lane with its notice.
    struct FailingExample {
        CaptureLog log;
        ExampleRenderCache cache{QString()};
        std::shared_ptr<testing_support::FakeSynthesisTransport> transport =
            std::make_shared<testing_support::FakeSynthesisTransport>();
        int renders = 0;
    };
    HistoryDetailEnv envWithExample(FailingExample& example) {
        example.transport->autoReply = [&example](const SynthesizeRequest&) -> SynthesizeResponse {
            ++example.renders;
            throw SynthesisException("engine down");
        };
        HistoryDetailEnv e = env();
        e.exampleServices = [&example]() -> std::optional<NativeExampleServices> {
            NativeExampleServices s;
            s.synthesizer = std::make_shared<NativeSynthesizer>(example.transport, example.log);
            s.cache = &example.cache;
            s.log = &example.log;
            s.makeTargetHost = [] { return std::make_unique<testing::FakeHistoryPlayer>(); };
            return s;
        };
        return e;
    }
    static QString labelText(QWidget& w, const char* name) {
        auto* l = w.findChild<QLabel*>(name);
        // Read as plain text: a label may keep words together with no-break spaces.
        return l ? l->text().replace(QChar::Nbsp, QLatin1Char(' ')) : QStringLiteral("<none>");
    }
    void saveGallery(QWidget& w, const QString& name) {
        const QString gallery = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
        if (gallery.isEmpty()) return;
        QDir().mkpath(gallery + "/history");
        w.grab().save(gallery + "/history/" + name);
    }

    testsupport::ScopedDataHome dir_;
    ActiveAccount account_;
    std::unique_ptr<PreferenceStore> prefs_;
    CaptureLog log_;
    std::shared_ptr<SettingsStore> store_;
    QStringList notices_, asked_;
    QString answer_;
};

const char* kTenWords =
    R"({"expected_text":"Je voudrais un kilo de pommes et deux belles poires","words":["Je","voudrais","un","kilo","de","pommes","et","deux","belles","poires"],"accent_markers":[{"word_index":5,"word":"pommes","actual_ipa":"ʁaʃ","expected_ipa":"pɔm","edit_distance":3}]})";

const char* kLinkedTake =
    R"({"expected_text":"Les amis arrivent.","words":[{"text":"Les","expected_ipa":"l e z","actual_ipa":"l e z"},{"text":"amis","expected_ipa":"a m i","actual_ipa":"a m e"},{"text":"arrivent.","expected_ipa":"a ʁ i v","actual_ipa":"a ʁ i v"}]})";

TEST_F(HistoryDetailScreenTest, AStoredFrenchTakeMarksTheLiaisonBetweenTheLinkedWords) {
    const Capture take = storedTake(kLinkedTake, 2.0);
    for (const tokens::Brightness b : {tokens::Brightness::light, tokens::Brightness::dark})
        for (const QSize size : {QSize(1280, 860), QSize(390, 844)}) {
            QWidget window;
            AppScopes scopes(
                &window, AppLocale::fromTag(u"en"),
                {.mode = b == tokens::Brightness::dark ? tokens::ThemeMode::dark : tokens::ThemeMode::light});
            window.resize(size);
            auto* screen = new HistoryDetailScreen(take, env(), &window);
            screen->setGeometry(window.rect());
            window.show();
            settle();
            auto* block = childOfType<TranscriptBlock>(screen, "history-detail-transcript");
            ASSERT_NE(block, nullptr);
            const auto& words = block->config().words;
            ASSERT_EQ(words.size(), 3);
            EXPECT_EQ(words[0].linkAfter,
                      (TranscriptWordLink{TranscriptLinkVerdict::made, "z", TranscriptLinkTone::good}));
            EXPECT_EQ(words[1].linkAfter, std::nullopt);
            saveGallery(window, QStringLiteral("history-detail-liaison-%1-%2.png")
                                    .arg(b == tokens::Brightness::dark ? "dark" : "light")
                                    .arg(size.width()));
        }
}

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
              QStringLiteral("TAKE REVIEW · Mar 4, 2026 · 9:05 AM"));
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

TEST_F(HistoryDetailScreenTest, ARefinementThatRenamesTheTakeRetitlesTheHeaderAndIsWhatAnExportHolds) {
    const Capture take = storedTake(kTenWords, 5.0);
    const std::int64_t id = *take.id;
    HistoryDetailScreen screen(take, libraryEnv());
    screen.resize(1280, 860);
    screen.show();
    settle();
    ASSERT_EQ(labelText(screen, "history-detail-title"), QStringLiteral("Au marché"));

    const std::string refined = R"({"refined":true,"words":["Je","voudrais","refined-marker"]})";
    auto library = awaited(ErrorLibrary::open(account_, NotationServices{}));
    awaited(library->updateCaptureAnalysis(id, 81, std::string("Ordering at the market"), refined));
    waitFor(library->close());
    LibraryEvents::instance().bumpLibraryRevision();
    ASSERT_TRUE(spinUntil([&] { return screen.capture().transcriptJson == refined; }));
    EXPECT_EQ(labelText(screen, "history-detail-title"), QStringLiteral("Ordering at the market"));

    answer_ = QStringLiteral("refined.json");
    screen.exportTake(TakeExportKind::transcriptData);
    QFile written(dir_.filePath("refined.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.contains("refined-marker")) << "the analysis the screen shows";
    EXPECT_FALSE(bytes.contains("pommes")) << "not the one it opened with";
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

// Re-analyze of a take the refiner declines (over 3 minutes, the 595 s upload among them) says why
// on the press and starts nothing; a take of exactly the limit is re-analysed.
TEST_F(HistoryDetailScreenTest, ReanalyseOfATakeOverTheRefineLimitSaysWhy) {
    int runs = 0;
    HistoryDetailEnv e = env();
    e.reanalyse = [&](const Capture& c, int) {
        ++runs;
        return QtFuture::makeReadyFuture(std::optional<Capture>(c));
    };
    const struct {
        double seconds;
        bool refined;
    } cases[] = {{595.0, false}, {180.5, false}, {180.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Capture take = storedTake(kTenWords, c.seconds);
        take.audioPath = dir_.filePath("take.wav").toStdString();
        notices_.clear();
        const int before = runs;
        HistoryDetailScreen screen(take, e);
        screen.resize(1280, 860);
        screen.show();
        settle();
        auto* pill = screen.findChild<QPushButton*>("history-detail-reanalyze");
        ASSERT_NE(pill, nullptr);
        pill->click();
        settle();
        EXPECT_EQ(runs - before, c.refined ? 1 : 0);
        if (c.refined)
            EXPECT_TRUE(notices_.isEmpty());
        else
            EXPECT_EQ(notices_,
                      QStringList{"Only takes of up to 3 minutes can be re-analyzed; this one is longer."});
    }
}

TEST_F(HistoryDetailScreenTest, ReanalysisShowsItsProgressUntilTheResultOrUntilTheLearnerClosesIt) {
    Capture take = storedTake(kTenWords, 5.0);
    take.audioPath = dir_.filePath("take.wav").toStdString();
    std::vector<std::unique_ptr<QPromise<std::optional<Capture>>>> keep;
    HistoryDetailEnv e = env();
    e.reanalyse = [&](const Capture&, int) {
        keep.push_back(std::make_unique<QPromise<std::optional<Capture>>>());
        keep.back()->start();
        return keep.back()->future();
    };
    enum class End { refined, failed, escape, tapOutside, cancel };
    struct Case {
        const char* name;
        End end;
        QString pillAfter;
    };
    for (const Case& c :
         {Case{"refined", End::refined, "Re-analyze"}, Case{"failed", End::failed, "Re-analyze failed"},
          Case{"escape", End::escape, "Re-analyze"}, Case{"tap outside", End::tapOutside, "Re-analyze"},
          Case{"cancel", End::cancel, "Re-analyze"}}) {
        SCOPED_TRACE(c.name);
        keep.clear();
        HistoryDetailScreen screen(take, e);
        screen.resize(1280, 860);
        screen.show();
        settle();
        // A step of an earlier analysis is not shown for this one.
        EngineState::instance().engineAnalyzeProgress.set(
            {QStringLiteral("old"), EngineAnalyzeStage::scoring, 3});
        screen.findChild<QPushButton*>("history-detail-reanalyze")->click();
        settle();
        EXPECT_EQ(EngineState::instance().engineAnalyzeProgress.value(), EngineAnalyzeProgress{});
        QWidget* overlay = screen.reanalysisOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->isVisible());
        auto* card = childOfType<AnalyzingProgressCard>(overlay);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->title(), QStringLiteral("Re-analyzing your take"));
        EXPECT_EQ(card->eyebrow(), QStringLiteral("RE-ANALYZING TAKE"));
        EXPECT_EQ(card->note(), QStringLiteral("Rebuilding the transcript, timing, scores, and feedback."));
        EXPECT_TRUE(card->linearProgress());
        EXPECT_TRUE(card->steps().isEmpty());
        if (c.end == End::refined) {
            saveGallery(screen, "history-detail-reanalyzing-1280.png");
            screen.resize(390, 844);
            settle();
            EXPECT_EQ(overlay->size(), screen.size()) << "the progress covers the window it opened over";
            saveGallery(screen, "history-detail-reanalyzing-390.png");
        }
        switch (c.end) {
            case End::refined:
            case End::failed:
                keep[0]->addResult(c.end == End::refined ? std::optional<Capture>(take) : std::nullopt);
                keep[0]->finish();
                break;
            case End::escape:
                QTest::keyClick(overlay, Qt::Key_Escape);
                break;
            case End::tapOutside:
                QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
                break;
            case End::cancel: {
                // The card's Cancel pill sits at the right end of its first row.
                const int w = std::min(680, overlay->width() - 40);
                const QPoint pill((overlay->width() + w) / 2 - 20 - 43, (overlay->height() - 170) / 2 + 37);
                QTest::mouseClick(card, Qt::LeftButton, {}, pill);
                break;
            }
        }
        settle();
        EXPECT_EQ(screen.reanalysisOverlay(), nullptr) << "the progress is gone";
        EXPECT_FALSE(screen.reanalysing());
        auto* pill = screen.findChild<QPushButton*>("history-detail-reanalyze");
        EXPECT_EQ(pill->text(), c.pillAfter);
        EXPECT_TRUE(pill->isEnabled());
        if (c.end != End::refined && c.end != End::failed) {
            // Closed early, the re-analysis goes on; its late failure says nothing on the pill.
            keep[0]->addResult(std::nullopt);
            keep[0]->finish();
            settle();
            EXPECT_EQ(screen.findChild<QPushButton*>("history-detail-reanalyze")->text(),
                      QStringLiteral("Re-analyze"));
        }
    }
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

// The screen decodes the stored text once; a text with a stray Latin-1 byte is no JSON as it
// stands but still reads as it did through its UTF-16 form.
TEST_F(HistoryDetailScreenTest, AStoredAnalysisWithAStrayByteStillShowsItsWords) {
    const std::string json = "{\"words\":[\"caf\xE9\",\"au\",\"lait\"]}";
    HistoryDetailScreen screen(storedTake(json, 2.0), env());
    ASSERT_EQ(screen.summary().words.size(), 3);
    EXPECT_EQ(screen.summary().words,
              QStringList({QStringLiteral("caf\uFFFD"), QStringLiteral("au"), QStringLiteral("lait")}));
}

TEST_F(HistoryDetailScreenTest, DisplayTogglesPersistInTheStoreOrLiveInTheScreen) {
    const Capture take = storedTake(kTenWords, 5.0);
    {
        HistoryDetailScreen screen(take, env());
        screen.resize(1280, 860);
        screen.show();
        settle();
        // The two switches follow the take view menu's own controls in its drop-down.
        const auto menuToggle = [&](const char* key) -> LabeledToggle* {
            auto* button = screen.findChild<QAbstractButton*>("review-view-menu");
            if (!button) return nullptr;
            QWidget* content = nullptr;
            for (QWidget* w : QApplication::allWidgets())
                if (w->isVisible() && w->objectName() == "review-view-menu-content") content = w;
            if (!content) button->click();
            for (QWidget* w : QApplication::allWidgets())
                if (w->isVisible() && w->objectName() == "review-view-menu-content") content = w;
            if (!content) return nullptr;
            for (QWidget* w : content->findChildren<QWidget*>())
                if (w->objectName() == key) return dynamic_cast<LabeledToggle*>(w);
            return nullptr;
        };
        for (const char* key : {"review-view-word-scores-control", "review-view-compare-control"}) {
            LabeledToggle* toggle = menuToggle(key);
            ASSERT_NE(toggle, nullptr) << key;
            QTest::mouseClick(toggle->chrome(), Qt::LeftButton);
            settle();
        }
        EXPECT_TRUE(store_->showWordScores.value());
        EXPECT_FALSE(store_->waveformComparisonLabels.value());
        // The rebuilt menu shows the stored values.
        ASSERT_NE(menuToggle("review-view-word-scores-control"), nullptr);
        EXPECT_TRUE(menuToggle("review-view-word-scores-control")->config().value);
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
    EXPECT_TRUE(screen.findChild<QPushButton*>("history-detail-download")->isEnabled());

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
    // The learner reads the catalogue's sentence; the file system's own words go to the log.
    EXPECT_EQ(notices_[1], QStringLiteral("Export failed. Try again or choose another folder."));
    const CaptureLogEntry logged = CaptureLog::instance().snapshot().front();
    EXPECT_EQ(logged.event, QStringLiteral("history.export.failed"));
    EXPECT_FALSE(logged.data.value(0).second.toString().isEmpty());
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

TEST(HistoryDetailWaveformRules, SplitShareLaneHeightAndWhereTheIntonationPanelGoes) {
    const struct {
        double stored, shown;
    } splits[] = {{0.6, 0.6}, {0.1, 0.2}, {0.2, 0.2}, {0.9, 0.85}, {-3, 0.2}, {NAN, 0.6}};
    for (const auto& c : splits) EXPECT_DOUBLE_EQ(clampDebriefSplit(c.stored), c.shown) << c.stored;

    EXPECT_DOUBLE_EQ(debriefBottomHeight(700, 0.6), 272);
    EXPECT_DOUBLE_EQ(debriefBottomHeight(10, 0.6), 0) << "never below 0";
    EXPECT_EQ(debriefLaneHeight(272), 60);
    EXPECT_EQ(debriefLaneHeight(619), 60);
    EXPECT_EQ(debriefLaneHeight(620), std::nullopt) << "from 620 the lanes choose their height";

    using M = IntonationDisplayMode;
    const struct {
        M mode;
        bool anchored, waveform, shown;
    } surfaces[] = {
        {M::off, false, false, false},       {M::contour, false, true, false},
        {M::wave, false, true, false},       {M::contour, false, false, true},
        {M::dots, true, false, false},       {M::dots, false, true, true},
        {M::stylized, false, true, true},    {M::continuous, false, true, false},
        {M::continuous, false, false, true},
    };
    for (const auto& c : surfaces)
        EXPECT_EQ(showsProsodySurface(c.mode, c.anchored, c.waveform), c.shown)
            << wireName(c.mode).toStdString() << " anchored " << c.anchored << " waveform " << c.waveform;
}

TEST(HistoryDetailTexts, RetryScriptAndRefinedFlagReadTheStoredAnalysis) {
    Capture c;
    c.title = "Au marché";
    c.startedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    c.transcriptJson = R"({"expected_text":" Deux poires "})";
    auto script = retryScriptFor(c);
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->id, QStringLiteral("retry-capture-1700000000123")) << "never stored: its start";
    EXPECT_EQ(script->text, QStringLiteral("Deux poires"));
    EXPECT_EQ(script->title, QStringLiteral("Au marché"));
    c.id = 42;
    EXPECT_EQ(retryScriptFor(c)->id, QStringLiteral("retry-capture-42"));
    c.transcriptJson = R"({"words":["a"]})";
    EXPECT_FALSE(retryScriptFor(c).has_value()) << "no expected text, no retry";

    const struct {
        const char* json;
        bool refined;
    } flags[] = {{R"({"refined":true})", true},
                 {R"({"refined":"true"})", false},
                 {R"({"refined":1})", false},
                 {"{}", false},
                 {"[true]", false},
                 {"{oops", false}};
    for (const auto& f : flags) EXPECT_EQ(storedAnalysisRefined(f.json), f.refined) << f.json;
}

// The body's layout offset: what the screen's header and margins take above the body.
int bodyOffset(HistoryDetailScreen& screen) {
    return screen.height() - screen.findChild<QWidget*>("history-detail-body")->height();
}

TEST_F(HistoryDetailScreenTest, TheSplitDragsWithinItsBoundsAndFoldsIntoAStripAndBack) {
    Capture take = storedTake(kTenWords, 4.0);
    take.audioPath = speechWav();
    HistoryDetailScreen screen(take, env());
    screen.resize(1280, 860);
    screen.show();
    settle();
    auto* split = childOfType<DebriefSplit>(&screen, "debrief-split");
    ASSERT_NE(split, nullptr);
    EXPECT_DOUBLE_EQ(split->split(), 0.6);
    ASSERT_NE(split->bottom(), nullptr);
    // At least the panel's share; a transcript shorter than its own share gives the panel the rest.
    EXPECT_GE(split->bottom()->height(),
              static_cast<int>(std::lround(debriefBottomHeight(split->height(), 0.6))));
    auto* lane = childOfType<WaveformReviewWithEnvelope>(split->bottom(), "history-detail-waveform-panel");
    ASSERT_NE(lane, nullptr) << "without example services the take's own lane";
    EXPECT_EQ(lane->config().player, screen.wavePlayer()) << "the take's audio plays in it";
    EXPECT_EQ(lane->config().segments.size(), 10u);

    // Dragging far up stops at 0.2; the release stores the clamped share.
    SplitHandle* handle = split->handle();
    const QPoint mid = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, mid);
    QMouseEvent move(QEvent::MouseMove, QPointF(mid.x(), mid.y() - 2000),
                     handle->mapToGlobal(QPointF(mid.x(), mid.y() - 2000)), Qt::LeftButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(handle, &move);
    EXPECT_DOUBLE_EQ(split->split(), 0.2);
    EXPECT_DOUBLE_EQ(store_->debriefSplit.value(), 0.6) << "stored only when the drag ends";
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(mid.x(), mid.y() - 2000));
    EXPECT_DOUBLE_EQ(store_->debriefSplit.value(), 0.2);
    split->dragBy(5000);
    split->endDrag();
    EXPECT_DOUBLE_EQ(store_->debriefSplit.value(), 0.85);

    // The fold button stores the choice; the strip's button unfolds it again.
    screen.findChild<QAbstractButton*>("debrief-split-collapse")->click();
    settle();
    EXPECT_TRUE(store_->debriefWaveformCollapsed.value());
    EXPECT_EQ(childOfType<DebriefSplit>(&screen, "debrief-split"), nullptr);
    ASSERT_NE(childOfType<DockedWaveStrip>(&screen, "debrief-docked-wave-strip"), nullptr);
    auto* strip = childOfType<WaveformReviewWithEnvelope>(&screen, "history-detail-wave-strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->config().presentation, viz::WaveformPresentation::minimal);
    screen.findChild<QAbstractButton*>("debrief-wave-strip-expand")->click();
    settle();
    EXPECT_FALSE(store_->debriefWaveformCollapsed.value());
    ASSERT_NE(childOfType<DebriefSplit>(&screen, "debrief-split"), nullptr);
    EXPECT_DOUBLE_EQ(childOfType<DebriefSplit>(&screen, "debrief-split")->split(), 0.85)
        << "the stored share";

    // The rail folds into its strip the same way.
    screen.findChild<QToolButton*>("history-detail-hide")->click();
    settle();
    EXPECT_EQ(screen.findChild<QWidget*>("history-detail-rail"), nullptr);
    (void)store_->setDebriefWaveformCollapsed(true);
    settle();
    saveGallery(screen, "history-detail-wide-folded-1280.png");
    (void)store_->setDebriefWaveformCollapsed(false);
    settle();
    screen.findChild<QToolButton*>("debrief-rail-expand")->click();
    settle();
    EXPECT_FALSE(store_->debriefRailCollapsed.value());
    EXPECT_NE(screen.findChild<QWidget*>("history-detail-rail"), nullptr);

    // A screen opened now starts from the stored share.
    (void)store_->setDebriefSplit(0.6);
    HistoryDetailScreen fresh(take, env());
    fresh.resize(1280, 860);
    fresh.show();
    settle();
    EXPECT_DOUBLE_EQ(childOfType<DebriefSplit>(&fresh, "debrief-split")->split(), 0.6);
    saveGallery(fresh, "history-detail-wide-waveform-1280.png");
}

TEST_F(HistoryDetailScreenTest, OneSegmentShowsNoWaveformAreaAndTheFocusDockStartsAt360) {
    {
        // One word: one segment, nothing to draw in either layout.
        Capture single = storedTake(R"({"words":["Bonjour"]})", 1.0);
        HistoryDetailScreen screen(single, env());
        screen.resize(1280, 860);
        screen.show();
        settle();
        const auto noWaveform = [&] {
            for (const char* name :
                 {"debrief-split", "history-detail-waveform-panel", "history-detail-wave-strip",
                  "history-detail-wave-lane", "history-detail-waveform-dock"})
                EXPECT_EQ(screen.findChild<QWidget*>(name), nullptr) << name;
        };
        noWaveform();
        screen.resize(700, 860);
        settle();
        ASSERT_TRUE(screen.usesFocusBody());
        noWaveform();
    }
    Capture take = storedTake(kTenWords, 4.0);
    take.audioPath = speechWav();
    (void)store_->setDebriefDockExpanded(true);
    HistoryDetailScreen screen(take, env());
    screen.resize(700, 860);
    screen.show();
    settle();
    const int offset = bodyOffset(screen);
    screen.resize(700, 359 + offset);
    settle();
    ASSERT_TRUE(screen.usesFocusBody());
    EXPECT_EQ(screen.findChild<QWidget*>("history-detail-waveform-dock"), nullptr)
        << "a body 359 high lists the lanes inline";
    auto* inline_ = childOfType<WaveformReviewWithEnvelope>(&screen, "history-detail-wave-lane");
    ASSERT_NE(inline_, nullptr);
    EXPECT_EQ(inline_->config().laneLabel, QStringLiteral("YOU"));
    EXPECT_EQ(inline_->config().bandHeight, 72);

    screen.resize(700, 360 + offset);
    settle();
    auto* dock = childOfType<WaveformDock>(&screen, "history-detail-waveform-dock");
    ASSERT_NE(dock, nullptr) << "from 360 the lanes move into the dock";
    EXPECT_TRUE(dock->expanded()) << "the stored dock state";
    EXPECT_NE(childOfType<WaveformReviewWithEnvelope>(dock, "history-detail-wave-strip"), nullptr);
    EXPECT_NE(childOfType<WaveformReviewWithEnvelope>(dock, "history-detail-wave-lane"), nullptr);
    dock->toggle();
    EXPECT_FALSE(store_->debriefDockExpanded.value());

    // The lane header offers the pitch switch, which the lane follows.
    auto* view = dock->findChild<QToolButton*>("waveform-view-settings-button");
    ASSERT_NE(view, nullptr);
    QAction* pitch = nullptr;
    for (QAction* a : view->menu()->actions())
        if (a->objectName() == QStringLiteral("waveform-pitch-toggle")) pitch = a;
    ASSERT_NE(pitch, nullptr);
    pitch->trigger();
    settle();
    EXPECT_TRUE(store_->waveformPitchEnabled.value());
    EXPECT_TRUE(
        childOfType<WaveformReviewWithEnvelope>(&screen, "history-detail-wave-lane")->config().showPitch);
    screen.resize(700, 860);
    settle();
    dock = childOfType<WaveformDock>(&screen, "history-detail-waveform-dock");
    ASSERT_NE(dock, nullptr);
    dock->setExpanded(true);
    settle();
    saveGallery(screen, "history-detail-focus-waveform-700.png");
}

const char* kDebugTake =
    R"({"expected_text":"Je voudrais un kilo de pommes","words":["Je","voudrais","un","kilo","de","pommes"],"accent_markers":[{"word_index":5,"word":"pommes","actual_ipa":"ʁaʃ","expected_ipa":"pɔm","edit_distance":3}],"engine_debug":{"preprocessing_version":"v3","recording_quality":{"quality":"good","snr_db":31.25,"clipped":false}}})";

TEST_F(HistoryDetailScreenTest, EngineDebugCardFollowsItsSettingAndCaughtErrorsOpenTheWordCoach) {
    const Capture take = storedTake(kDebugTake, 3.0);
    QList<int> opened;
    HistoryDetailEnv e = env();
    e.openWordCoach = [&](const Capture&, int index, bool) { opened << index; };
    HistoryDetailScreen screen(take, e);
    screen.resize(1280, 860);
    screen.show();
    settle();
    EXPECT_EQ(screen.findChild<QWidget*>("history-detail-engine-debug"), nullptr)
        << "the setting is off by default";
    (void)store_->setDebugEngineMetrics(true);
    settle();
    auto* rail = screen.findChild<QWidget*>("history-detail-rail");
    ASSERT_NE(rail, nullptr);
    auto* card = childOfType<EngineDebugCard>(rail, "history-detail-engine-debug");
    ASSERT_NE(card, nullptr) << "in the rail below the metrics";
    QStringList lines;
    for (auto* l : card->findChildren<QLabel*>()) lines << l->text();
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("recording: good · snr 31.3 dB")))
        << lines.join('|').toStdString();

    screen.resize(700, 860);
    settle();
    ASSERT_TRUE(screen.usesFocusBody());
    auto* panel = childOfType<TakeErrorsCaughtPanel>(&screen, "errors-caught-panel");
    ASSERT_NE(panel, nullptr);
    auto cards = panel->findChildren<QWidget*>("history-detail-error");
    ASSERT_EQ(cards.size(), 1);
    QTest::mouseClick(cards[0], Qt::LeftButton);
    EXPECT_EQ(opened, QList<int>{5});
    EXPECT_NE(childOfType<EngineDebugCard>(&screen, "history-detail-engine-debug"), nullptr)
        << "the focus list ends with the card";

    // A take without engine data shows no card even with the setting on.
    HistoryDetailScreen plain(storedTake(kTenWords, 5.0), env());
    plain.resize(1280, 860);
    plain.show();
    settle();
    EXPECT_EQ(plain.findChild<QWidget*>("history-detail-engine-debug"), nullptr);
}

TEST_F(HistoryDetailScreenTest, RetryAndTrainWordsHandTheTakeOn) {
    const Capture take = storedTake(kTenWords, 5.0);
    std::vector<Script> retried;
    QStringList trained;
    HistoryDetailEnv e = env();
    e.retryTake = [&](const Script& s) { retried.push_back(s); };
    e.trainWords = [&](const ReviewTakePracticeWords& words, const QString& native, const QString& target) {
        trained << words.candidates.value(0).word + "|" + native + "|" + target;
    };
    HistoryDetailScreen screen(take, e);
    screen.resize(1280, 860);
    screen.show();
    settle();
    auto* retry = screen.findChild<QPushButton*>("history-detail-retry");
    ASSERT_NE(retry, nullptr);
    retry->click();
    settle();
    ASSERT_EQ(retried.size(), 1u);
    EXPECT_EQ(retried[0].id, QStringLiteral("retry-capture-%1").arg(*take.id));
    EXPECT_EQ(retried[0].text, QStringLiteral("Je voudrais un kilo de pommes et deux belles poires"));
    auto* train = screen.findChild<QPushButton*>("history-detail-train-words");
    ASSERT_NE(train, nullptr);
    train->click();
    settle();
    EXPECT_EQ(trained, QStringList{QStringLiteral("voudrais|en|fr")})
        << "the first word that is no function word";

    // A small window keeps practice as a pill and folds retry, copy and the downloads into one menu.
    screen.resize(700, 860);
    settle();
    EXPECT_EQ(screen.findChild<QPushButton*>("history-detail-retry"), nullptr);
    EXPECT_EQ(screen.findChild<QPushButton*>("history-detail-download"), nullptr);
    EXPECT_NE(screen.findChild<QPushButton*>("history-detail-train-words"), nullptr);
    auto* more = screen.findChild<QPushButton*>("compact-debrief-actions");
    ASSERT_NE(more, nullptr);
    QStringList items;
    for (QAction* a : more->menu()->actions()) items << a->text();
    EXPECT_EQ(items,
              (QStringList{"Retry take", "Copy JSON", "Download ↓ Everything zip", "Download ↓ Sound summary",
                           "Download ↓ Text", "Download ↓ Transcript data"}));
    more->menu()->actions()[0]->trigger();
    settle();
    EXPECT_EQ(retried.size(), 2u);
    more = screen.findChild<QPushButton*>("compact-debrief-actions");
    more->menu()->actions()[1]->trigger();
    EXPECT_EQ(notices_, QStringList{QStringLiteral("Copied!")});
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("\n  \"words\"")));
    answer_.clear();
    more->menu()->actions()[5]->trigger();
    settle();
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_TRUE(asked_[0].endsWith(QStringLiteral(".json|json"))) << asked_[0].toStdString();

    // No expected text: no retry; no words: nothing to train.
    HistoryDetailScreen bare(storedTake(R"({"transcript":""})", 2.0), e);
    EXPECT_EQ(bare.findChild<QPushButton*>("history-detail-retry"), nullptr);
    EXPECT_EQ(bare.findChild<QPushButton*>("history-detail-train-words"), nullptr);
}

// The header's actions are pills: outlined ones (Re-analyze with its refresh icon, the export
// menu behind its face) and "Train words" filled in the primary colour with its check list. A
// wide window whose header is narrower than 560 keeps Re-analyze and folds the rest into one
// menu, practice first; a wider header shows them all again.
TEST_F(HistoryDetailScreenTest, TheHeaderShowsPillsAndFoldsThemWhereItIsNarrow) {
    Capture take = storedTake(kTenWords, 5.0);
    take.audioPath = speechWav();
    int trained = 0;
    HistoryDetailEnv e = env();
    e.retryTake = [](const Script&) {};
    e.trainWords = [&](const ReviewTakePracticeWords&, const QString&, const QString&) { ++trained; };
    e.reanalyse = [](const Capture&, int) { return QtFuture::makeReadyFuture(std::optional<Capture>()); };
    // The screen beside other content of a wide window, at the width it is given.
    QWidget window;
    window.resize(1400, 860);
    auto* screen = new HistoryDetailScreen(take, e, &window);
    const auto place = [&](int width) {
        screen->setGeometry(1400 - width, 0, width, 860);
        settle();
    };
    window.show();
    place(1200);
    const auto pill = [&](const char* name) { return childOfType<HeaderActionPill>(screen, name); };
    const auto shownPills = [&] {
        QStringList names;
        for (HeaderActionPill* p :
             childrenOfType<HeaderActionPill>(screen->findChild<QWidget*>("history-detail-actions"),
                                              QString(), Qt::FindDirectChildrenOnly))
            names << p->objectName();
        return names;
    };
    EXPECT_EQ(shownPills(),
              (QStringList{"history-detail-retry", "history-detail-reanalyze", "history-detail-copy-json",
                           "history-detail-download", "history-detail-train-words"}));
    const struct {
        const char* name;
        bool primary;
        std::optional<TvIcon> icon;
    } faces[] = {{"history-detail-retry", false, TvIcon::mic},
                 {"history-detail-reanalyze", false, TvIcon::refresh},
                 {"history-detail-copy-json", false, std::nullopt},
                 {"history-detail-download", false, TvIcon::download},
                 {"history-detail-train-words", true, TvIcon::checklist}};
    const tokens::TvColorScheme& scheme = tokens::schemeOf(screen);
    for (const auto& face : faces) {
        HeaderActionPill* p = pill(face.name);
        ASSERT_TRUE(p) << face.name;
        EXPECT_EQ(p->config().primary, face.primary) << face.name;
        EXPECT_EQ(p->config().icon, face.icon) << face.name;
        EXPECT_GE(p->width(), p->sizeHint().width()) << face.name << ": its label is not cut";
        // Filled inside (above the label) in the primary colour, or showing what is under it as
        // its corner does.
        const QImage image = p->grab().toImage();
        const int r = image.height() / 2;
        if (face.primary) {
            EXPECT_EQ(image.pixel(r, 5) | 0xff000000, scheme.primary | 0xff000000) << face.name;
            EXPECT_NE(image.pixel(1, 1), image.pixel(r, 5)) << face.name << ": a rounded end";
        } else {
            EXPECT_EQ(image.pixel(r, 5), image.pixel(1, 1)) << face.name;
        }
    }
    ASSERT_TRUE(pill("history-detail-download")->menu());
    EXPECT_EQ(pill("history-detail-download")->menu()->actions().size(), 4);

    const auto underTitle = [&] {
        QWidget* actions = screen->findChild<QWidget*>("history-detail-actions");
        QWidget* title = screen->findChild<QWidget*>("history-detail-title");
        return actions->mapTo(screen, QPoint()).y() >= title->mapTo(screen, QPoint(0, title->height())).y();
    };
    EXPECT_FALSE(underTitle()) << "a wide header keeps them at the title's end";
    // Under 880 the whole list goes under the title, where it may wrap.
    place(800);
    EXPECT_EQ(shownPills().size(), 5);
    EXPECT_TRUE(underTitle());

    place(560);  // the header: 560 less the screen's margins
    EXPECT_EQ(shownPills(), (QStringList{"history-detail-reanalyze", "compact-debrief-actions"}));
    HeaderActionPill* more = pill("compact-debrief-actions");
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->config().round);
    EXPECT_EQ(more->size(), QSize(44, 44));
    QStringList items;
    for (QAction* a : more->menu()->actions()) {
        items << a->text();
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    }
    EXPECT_EQ(items,
              (QStringList{"Train words", "Retry take", "Copy JSON", "Download ↓ Everything zip",
                           "Download ↓ Sound summary", "Download ↓ Text", "Download ↓ Transcript data"}));
    more->menu()->actions()[0]->trigger();
    settle();
    EXPECT_EQ(trained, 1);

    place(1200);
    EXPECT_EQ(shownPills().size(), 5);

    // The window narrowed from the compact list into the focus layout and widened again: each
    // width shows its own list, practice as a pill in the focus layout.
    const QStringList focusPills{"history-detail-reanalyze", "history-detail-train-words",
                                 "compact-debrief-actions"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window.resize(1400, 860);
        place(560);
        EXPECT_EQ(shownPills(), (QStringList{"history-detail-reanalyze", "compact-debrief-actions"}));
        window.resize(700, 860);
        screen->setGeometry(0, 0, 620, 860);
        settle();
        EXPECT_EQ(shownPills(), focusPills);
        window.resize(1400, 860);
        place(1200);
        EXPECT_EQ(shownPills().size(), 5);
    }
    // At phone width the line under the title holds practice and the round menu; re-analysis
    // goes into the menu rather than the menu onto a line of its own.
    window.resize(390, 844);
    screen->setGeometry(0, 0, 390, 844);
    settle();
    EXPECT_EQ(shownPills(), (QStringList{"history-detail-train-words", "compact-debrief-actions"}));
    HeaderActionPill* round = pill("compact-debrief-actions");
    ASSERT_TRUE(round);
    HeaderActionPill* train = pill("history-detail-train-words");
    EXPECT_LT(round->y(), train->y() + train->height()) << "the round button wraps";
    ASSERT_FALSE(round->menu()->actions().isEmpty());
    EXPECT_EQ(round->menu()->actions()[0]->text(), "Re-analyze");
    saveGallery(*screen, "history-detail-header-actions-390.png");
    // Widened again, each width shows its own list.
    for (const auto& [width, pills] : {std::pair<int, qsizetype>{700, 3}, {1600, 5}}) {
        window.resize(width, 860);
        screen->setGeometry(0, 0, width, 860);
        settle();
        EXPECT_EQ(shownPills().size(), pills) << width;
        saveGallery(*screen, QStringLiteral("history-detail-header-actions-%1.png").arg(width));
    }
}

TEST_F(HistoryDetailScreenTest, AnUnrefinedTakeIsRefinedOnceAndUpdatesInPlace) {
    LibraryEvents& events = LibraryEvents::instance();
    Capture take = storedTake(kTenWords, 5.0);
    take.audioPath = speechWav();
    const std::int64_t id = *take.id;
    std::vector<std::pair<std::int64_t, int>> asked;
    std::unique_ptr<QPromise<std::optional<Capture>>> running;
    HistoryDetailEnv e = env();
    e.openLibrary = [this] { return ErrorLibrary::open(account_, NotationServices{}); };
    // As the refiner does: marked attempted, in the refining set while it runs.
    e.autoRefine = [&](const Capture& c, int denoise) {
        asked.emplace_back(*c.id, denoise);
        events.markRefineAttempted(*c.id);
        events.beginRefining(*c.id);
        running = std::make_unique<QPromise<std::optional<Capture>>>();
        running->start();
        return running->future();
    };
    (void)store_->setDenoiseLevel(7);
    {
        // Not refined again: a refined analysis, no audio, or a take being refined now.
        Capture refined = storedTake(R"({"refined":true,"words":["a","b"]})", 2.0);
        refined.audioPath = take.audioPath;
        Capture silent = storedTake(kTenWords, 5.0);
        Capture busy = storedTake(kTenWords, 5.0);
        busy.audioPath = take.audioPath;
        events.beginRefining(*busy.id);
        for (const Capture& c : {refined, silent, busy}) {
            HistoryDetailScreen s(c, e);
            s.show();
            settle();
        }
        events.endRefining(*busy.id);
        EXPECT_TRUE(asked.empty());
    }

    HistoryDetailScreen screen(take, e);
    screen.resize(1280, 860);
    screen.show();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(id, 2)) << "the denoise level clamped to 0..2";
    EXPECT_TRUE(screen.showsPreviewRibbon());
    EXPECT_TRUE(screen.findChild<QLabel*>("history-detail-preview-ribbon")->isVisible());

    // The refined analysis is stored and announced: the screen shows it in place.
    const std::string refined = R"({"refined":true,"words":["Je","voudrais","un"]})";
    auto library = awaited(ErrorLibrary::open(account_, NotationServices{}));
    awaited(library->updateCaptureAnalysis(id, 81, std::nullopt, refined));
    waitFor(library->close());
    events.bumpLibraryRevision();
    events.endRefining(id);
    running->addResult(std::nullopt);
    running->finish();
    EXPECT_TRUE(spinUntil([&] { return screen.capture().transcriptJson == refined; }));
    settle();
    EXPECT_FALSE(screen.findChild<QLabel*>("history-detail-preview-ribbon")->isVisible());
    EXPECT_TRUE(labelText(screen, "history-detail-eyebrow").endsWith(QStringLiteral(" · REFINED")));
    EXPECT_EQ(screen.summary().words.size(), 3);

    // Once per run of the application: the same take opened again is not sent again.
    HistoryDetailScreen again(take, e);
    again.show();
    settle();
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(HistoryDetailScreenTest, TheIntonationPanelShowsWhereNothingElseDrawsTheMelody) {
    // Drawn on the waveform: a take with a waveform needs no panel of its own, one without does.
    (void)store_->setIntonationDisplayMode(IntonationDisplayMode::contour);
    const struct {
        const char* json;
        bool panel;
    } takes[] = {{kTenWords, false}, {R"({"words":["Bonjour"]})", true}};
    for (const auto& t : takes) {
        for (const QSize size : {QSize(1280, 860), QSize(700, 860)}) {
            HistoryDetailScreen screen(storedTake(t.json, 2.0), env());
            screen.resize(size);
            screen.show();
            settle();
            EXPECT_EQ(screen.findChild<QWidget*>("history-detail-prosody-surface") != nullptr, t.panel)
                << t.json << " at " << size.width();
        }
    }
    (void)store_->setIntonationDisplayMode(IntonationDisplayMode::off);
    HistoryDetailScreen off(storedTake(R"({"words":["Bonjour"]})", 2.0), env());
    off.resize(1280, 860);
    off.show();
    settle();
    EXPECT_EQ(off.findChild<QWidget*>("history-detail-prosody-surface"), nullptr) << "intonation off";
}

TEST_F(HistoryDetailScreenTest, TheExampleIsRenderedBesideTheTakeAndTheFocusLaneSwitchesToIt) {
    Capture take = storedTake(kTenWords, 4.0);
    take.audioPath = speechWav();
    FailingExample example;
    int& renders = example.renders;
    HistoryDetailEnv e = envWithExample(example);
    (void)store_->setWaveformShowExample(false);
    HistoryDetailScreen screen(take, e);
    screen.resize(1280, 860);
    screen.show();
    settle();
    auto* panel = childOfType<NativeExampleWaveformPanel>(&screen, "history-detail-waveform-panel");
    ASSERT_NE(panel, nullptr) << "the split's panel holds the example beside the take";
    EXPECT_EQ(panel->expectedText(), QStringLiteral("Je voudrais un kilo de pommes et deux belles poires"));
    EXPECT_TRUE(spinUntil([&] { return panel->shown() == NativeExampleWaveformPanel::Shown::unavailable; }))
        << "a failed render leaves the take's lane with its notice";
    EXPECT_GE(renders, 1);

    // In the focus list the lane header switches the take's lane for the example panel and back.
    screen.resize(700, 860);
    settle();
    screen.resize(700, 359 + bodyOffset(screen));
    settle();
    ASSERT_TRUE(screen.usesFocusBody());
    const auto choose = [&](const char* key) {
        auto* view = screen.findChild<QToolButton*>("waveform-view-settings-button");
        ASSERT_NE(view, nullptr);
        for (QAction* a : view->menu()->actions())
            if (a->objectName() == QLatin1String(key)) a->trigger();
        settle();
    };
    choose("waveform-settings-example");
    EXPECT_TRUE(screen.showsExampleLane());
    EXPECT_TRUE(store_->waveformShowExample.value());
    EXPECT_NE(childOfType<NativeExampleWaveformPanel>(&screen, "history-detail-waveform-panel"), nullptr);
    EXPECT_EQ(screen.findChild<QWidget*>("history-detail-wave-lane"), nullptr);
    choose("waveform-settings-example");
    EXPECT_FALSE(screen.showsExampleLane());
    EXPECT_NE(screen.findChild<QWidget*>("history-detail-wave-lane"), nullptr);
}

// The ten words as one sentence read over 3 s, one aligned phoneme each, with a pitch that falls
// at the end.
std::string tenWordsWithMelody() {
    nlohmann::json take = nlohmann::json::parse(kTenWords);
    // One sentence, ended by its full stop.
    take["expected_text"] = "Je voudrais un kilo de pommes et deux belles poires.";
    take["words"][9] = "poires.";
    nlohmann::json alignments = nlohmann::json::array();
    for (int w = 0; w < 10; ++w)
        alignments.push_back(
            {{"word_index", w}, {"ipa", "a"}, {"start_ms", w * 300}, {"end_ms", w * 300 + 280}});
    take["phoneme_alignments"] = alignments;
    std::vector<double> f0, rms;
    for (int f = 0; f < 300; ++f) {
        f0.push_back(f < 240 ? 190.0 : 190.0 - (f - 240) * 1.5);
        rms.push_back(0.1);
    }
    take["f0_contour"] = f0;
    take["f0_hop_ms"] = 10;
    take["rms_contour"] = rms;
    take["rms_hop_ms"] = 10;
    return take.dump();
}

TEST_F(HistoryDetailScreenTest, ATakeWithAHeardStreamHasItsSentenceMelodyJudgedAndMarkedOnItsWords) {
    for (const QSize size : {QSize(1280, 860), QSize(700, 860)}) {
        HistoryDetailScreen screen(storedTake(tenWordsWithMelody(), 3.0), env());
        screen.resize(size);
        screen.show();
        settle();
        auto* builder =
            childOfType<SentenceProsodyAnalysisBuilder>(&screen, "history-detail-prosody-builder");
        ASSERT_NE(builder, nullptr) << size.width();
        EXPECT_TRUE(spinUntil([&] { return builder->analysis().has_value(); })) << size.width();
        ASSERT_TRUE(builder->analysis().has_value());
        EXPECT_TRUE(builder->analysis()->languageCode.startsWith(QStringLiteral("fr")));
        EXPECT_FALSE(builder->analysis()->sentences.isEmpty());
        settle();
        auto* block = childOfType<TranscriptBlock>(builder, "history-detail-transcript");
        ASSERT_NE(block, nullptr);
        int cues = 0;
        for (const auto& word : block->config().words) cues += word.prosodyCue.has_value() ? 1 : 0;
        EXPECT_GE(cues, 1) << "the sentence's cue sits on one of its words";
    }
}

TEST_F(HistoryDetailScreenTest, TheWideSplitLeavesNoBandUnderAShortTranscriptAndNeverCutsTheLanes) {
    Capture take = storedTake(kTenWords, 4.0);
    take.audioPath = speechWav();
    FailingExample example;
    const HistoryDetailEnv withExample = envWithExample(example);
    const struct {
        QSize size;
        bool example;
        const char* gallery;
    } cases[] = {{{1600, 1000}, true, "history-detail-wide-example-1600x1000.png"},
                 {{1600, 1000}, false, nullptr},
                 // What the body keeps of a 1600 × 1000 window under the shell's chrome, and less.
                 {{1600, 820}, true, "history-detail-wide-example-1600x820.png"}};
    for (const auto& c : cases) {
        (void)store_->setWaveformShowExample(c.example);
        HistoryDetailScreen screen(take, c.example ? withExample : env());
        screen.resize(c.size);
        screen.show();
        settle();
        auto* split = childOfType<DebriefSplit>(&screen, "debrief-split");
        ASSERT_NE(split, nullptr);
        ASSERT_NE(split->bottom(), nullptr);
        auto* transcript = screen.findChild<QWidget*>("history-detail-transcript");
        ASSERT_NE(transcript, nullptr);
        const QWidget* card = transcript->parentWidget();
        const int cardBottom = card->mapTo(split, QPoint(0, card->height())).y();
        const int handleTop = split->handle()->geometry().top();
        const QString what =
            QStringLiteral("%1x%2 example=%3").arg(c.size.width()).arg(c.size.height()).arg(c.example);
        // The short transcript ends just above the handle: no empty band between them.
        EXPECT_LE(handleTop - cardBottom, 32) << what.toStdString();
        // The lanes get all the height they ask for, inside the split.
        QWidget* bottom = split->bottom();
        const int need = bottom->hasHeightForWidth() ? bottom->heightForWidth(bottom->width())
                                                     : bottom->sizeHint().height();
        EXPECT_GE(bottom->height(), need) << what.toStdString();
        EXPECT_LE(bottom->geometry().bottom(), split->height() - 1) << what.toStdString();
        if (c.gallery) saveGallery(screen, c.gallery);
    }
}

// Calls back on every paint of the watched widget.
class PaintProbe final : public QObject {
  public:
    explicit PaintProbe(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) onPaint_();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> onPaint_;
};

// Until the screen's stored analysis is read and what it shows is made.
bool settledRead(const HistoryDetailScreen& screen) {
    const bool read = spinUntil([&] { return !screen.readingAnalysis(); });
    settle();
    return read;
}

// The sentence melody, the review score and the rail's caught errors are worked out beside the
// reading, off the UI thread: each view shows what it derives itself from the same take, in the
// wide layout and the narrow one, under either tolerance, and derives nothing on the UI thread.
TEST_F(HistoryDetailScreenTest, TheReviewWorkedOutBesideTheReadingIsWhatItsViewsDerive) {
    const std::string takes[] = {kTenWords, tenWordsWithMelody(), bench::fiveMinuteTake().toStdString()};
    for (const std::string& json : takes) {
        const Capture take = storedTake(json, 300);
        for (const QSize size : {QSize(1600, 900), QSize(390, 844)}) {
            HistoryDetailEnv e = env();
            const SettingsStore* settings = e.settings;
            HistoryDetailScreen screen(take, std::move(e));
            screen.resize(size);
            screen.show();
            for (const FeedbackTolerance tolerance :
                 {FeedbackTolerance::balanced, FeedbackTolerance::strict}) {
                SCOPED_TRACE(::testing::Message()
                             << json.size() << " " << size.width() << " " << int(tolerance));
                screen.setFeedbackTolerance(tolerance);
                ASSERT_TRUE(settledRead(screen));
                const DetailTranscript& s = screen.summary();
                // The sentence melody the card judged counts in the review score beside it.
                std::optional<SentenceProsodyAnalysis> judged;
                if (auto* melody = childOfType<SentenceProsodyAnalysisBuilder>(
                        &screen, "history-detail-prosody-builder")) {
                    SentenceProsodyAnalysisBuilder::Config c;
                    c.words = s.words;
                    c.alignments = s.phonemeAlignments;
                    c.f0Hz = QList<double>(s.f0Contour.begin(), s.f0Contour.end());
                    c.f0HopMs = s.f0HopMs;
                    c.rms = QList<double>(s.rmsContour.begin(), s.rmsContour.end());
                    c.rmsHopMs = s.rmsHopMs;
                    c.languageCode = QStringLiteral("fr");
                    c.family = LanguageRegistry::familyForCode(c.languageCode);
                    const SentenceProsodyAnalysisBuilder own(std::move(c));
                    ASSERT_TRUE(own.analysis().has_value());
                    EXPECT_EQ(melody->analysis(), own.analysis());
                    EXPECT_EQ(melody->analysisRuns(), 0);
                    judged = own.analysis();
                } else {
                    EXPECT_FALSE(s.heard.has_value());
                }
                const auto scores = childrenOfType<ReviewScoreBuilder>(&screen);
                ASSERT_FALSE(scores.isEmpty());
                for (const ReviewScoreBuilder* score : scores) {
                    const ReviewScoreBuilder own(
                        {std::make_shared<const DetailTranscript>(s), QStringLiteral("fr"), judged,
                         detailTranscriptPronunciationScore(
                             s, take.score ? std::optional<int>(int(*take.score)) : std::nullopt)},
                        {});
                    ASSERT_TRUE(own.result().has_value());
                    ASSERT_TRUE(score->result().has_value());
                    EXPECT_EQ(reviewScoreJsonBytes(*score->result()), reviewScoreJsonBytes(*own.result()));
                    EXPECT_EQ(score->derivations(), 0);
                }
                if (size.width() >= 1600) {
                    auto* rail = childOfType<CaptureDetailRail>(&screen, "history-detail-rail");
                    ASSERT_NE(rail, nullptr);
                    CaptureDetailRail::Config rc;
                    rc.capture = take;
                    rc.settings = settings;
                    // The markers the screen reads; the rail works out which it shows itself.
                    rc.markers = readStoredTake(take.transcriptJson, std::nullopt, QStringLiteral("fr"),
                                                tolerance, nullptr)
                                     ->markers;
                    const CaptureDetailRail own(std::move(rc));
                    EXPECT_EQ(rail->caughtErrors(), own.caughtErrors());
                    if (json == kTenWords) EXPECT_FALSE(own.caughtErrors().empty());
                }
            }
        }
    }
}

// A five-minute take in the product's layout: its first frame holds the header and the rail's
// room while the analysis is read off the UI thread; the transcript comes next, the parts made
// after it (the waveforms, the melody panel) on the turn after that, nothing moves on the way,
// and the last of its 750 words is drawn where it is once scrolled to.
TEST_F(HistoryDetailScreenTest, ALongTakeShowsItsTranscriptFirstAndEveryWordOnceScrolled) {
    const Capture take = storedTake(bench::fiveMinuteTake().toStdString(), 300);
    for (const QSize size : {QSize(1600, 900), QSize(390, 844)}) {
        QWidget window;
        AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
        window.resize(size);
        auto* screen = new HistoryDetailScreen(take, env(), &window);
        screen->setGeometry(window.rect());
        // What the screen holds at each of its frames.
        struct Frame {
            bool transcript;
            bool score;
            bool waves;
            bool eyebrow;
            QRect title;
            QRect body;
            int railRoom;
        };
        std::vector<Frame> frames;
        PaintProbe probe([&] {
            const auto* rail = screen->findChild<QWidget*>("history-detail-rail");
            const auto* placeholder = screen->findChild<QWidget*>("history-detail-placeholder");
            int railRoom = rail ? rail->width() : -1;
            if (!rail && placeholder && !placeholder->children().isEmpty())
                for (const QObject* o : placeholder->children())
                    if (const auto* w = qobject_cast<const QWidget*>(o)) railRoom = w->width();
            frames.push_back({screen->findChild<QWidget*>("history-detail-transcript") != nullptr,
                              screen->findChild<QWidget*>("history-metric-overall") != nullptr,
                              screen->findChild<QWidget*>("history-detail-waveform-panel") != nullptr,
                              screen->findChild<QLabel*>("history-detail-eyebrow")->isVisible(),
                              screen->findChild<QLabel*>("history-detail-title")->geometry(),
                              screen->findChild<QWidget*>("history-detail-body")->geometry(), railRoom});
        });
        screen->installEventFilter(&probe);
        window.show();
        settle();
        ASSERT_FALSE(frames.empty()) << "painted";
        EXPECT_FALSE(frames.front().transcript) << size.width();
        EXPECT_FALSE(frames.front().score) << "no score before the take is read";
        EXPECT_FALSE(frames.front().eyebrow) << "no eyebrow without its refined badge";
        ASSERT_TRUE(settledRead(*screen));
        auto* block = childOfType<TranscriptBlock>(screen, "history-detail-transcript");
        ASSERT_NE(block, nullptr) << size.width();
        ASSERT_EQ(block->wordCount(), 750);
        const auto content =
            std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.transcript; });
        ASSERT_NE(content, frames.end());
        EXPECT_TRUE(content->eyebrow);
        EXPECT_EQ(content->title, frames.front().title) << "the header does not move";
        EXPECT_EQ(content->body, frames.front().body);
        if (!screen->usesFocusBody()) {
            EXPECT_EQ(frames.front().railRoom, content->railRoom) << "the rail's room is kept for it";
            EXPECT_FALSE(content->waves) << "the waveforms wait for the transcript's first frame";
            auto* panel = screen->findChild<QWidget*>("history-detail-waveform-panel");
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->isVisibleTo(&window));
            EXPECT_GT(panel->height(), 100);
        }
        screen->removeEventFilter(&probe);

        auto* scroll = qobject_cast<QScrollArea*>(block->parentWidget());
        for (QWidget* up = block; !scroll && up; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(block->height(), block->heightForWidth(block->width())) << size.width();
        const QRect last = block->wordRect(749).toAlignedRect();
        ASSERT_GT(block->mapTo(scroll->widget(), last.topLeft()).y(), scroll->viewport()->height());
        const QPoint inContent = block->mapTo(scroll->widget(), last.center());
        scroll->ensureVisible(inContent.x(), inContent.y(), 0, last.height());
        settle();
        const QPoint shown = block->mapTo(scroll->viewport(), last.center());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << size.width();
        EXPECT_EQ(block->wordAt(QPointF(last.center())), 749);
        const QImage shot = scroll->viewport()->grab().toImage();
        const QRect onScreen(block->mapTo(scroll->viewport(), last.topLeft()), last.size());
        const QRgb paper = shot.pixel(onScreen.topLeft() - QPoint(2, 2));
        int inked = 0;
        for (int y = onScreen.top(); y <= onScreen.bottom(); ++y)
            for (int x = onScreen.left(); x <= onScreen.right(); ++x)
                if (shot.valid(x, y) && shot.pixel(x, y) != paper) ++inked;
        EXPECT_GT(inked, last.width() * last.height() / 30) << size.width();
        saveGallery(window, QStringLiteral("history-detail-long-take-end-%1.png").arg(size.width()));
    }
}

// What a settled screen shows and offers: its picture, and each named part with its accessible
// name and whether it shows, and the keyboard's order through it.
struct SettledLook {
    QImage picture;
    QStringList parts;
    QStringList focusOrder;
};
SettledLook lookOf(QWidget& window, HistoryDetailScreen& screen) {
    SettledLook look{window.grab().toImage(), {}, {}};
    for (const QWidget* w : screen.findChildren<QWidget*>())
        if (!w->objectName().isEmpty())
            look.parts << w->objectName() + '|' + w->accessibleName() + '|' +
                              (w->isVisibleTo(&screen) ? QStringLiteral("shown") : QStringLiteral("hidden"));
    for (QWidget* w = screen.nextInFocusChain(); w && w != &screen; w = w->nextInFocusChain())
        if (w->isVisibleTo(&screen) && (w->focusPolicy() & Qt::TabFocus)) look.focusOrder << w->objectName();
    return look;
}

// A take read on a pool thread settles into the very screen of one read at once: the same
// picture, parts, names and keyboard order, in the small window and the large one.
TEST_F(HistoryDetailScreenTest, ATakeReadOffTheUiThreadSettlesAsTheOneReadAtOnce) {
    const Capture take = storedTake(kLinkedTake, 2.0);
    for (const QSize size : {QSize(1600, 900), QSize(390, 844)}) {
        enum class Read { atOnce, offUiThread, endedBeforeTheScreenIsBuilt };
        const auto settledLook = [&](Read how) {
            QWidget window;
            AppScopes scopes(&window, AppLocale::fromTag(u"en"), {.mode = tokens::ThemeMode::dark});
            window.resize(size);
            HistoryDetailEnv e = env();
            if (how == Read::offUiThread)
                e.readAnalysis = [](StoredTakeRead read) { return runOffUiThread(std::move(read)); };
            // A busy UI thread finds a reader's work already done when it waits on it: the
            // screen is still being built then.
            if (how == Read::endedBeforeTheScreenIsBuilt)
                e.readAnalysis = [](StoredTakeRead read) { return QtFuture::makeReadyFuture(read()); };
            auto* screen = new HistoryDetailScreen(take, std::move(e), &window);
            screen->setGeometry(window.rect());
            window.show();
            if (how != Read::atOnce) {
                EXPECT_TRUE(screen->readingAnalysis());
            }
            EXPECT_TRUE(settledRead(*screen));
            return lookOf(window, *screen);
        };
        const SettledLook atOnce = settledLook(Read::atOnce);
        for (const Read how : {Read::offUiThread, Read::endedBeforeTheScreenIsBuilt}) {
            SCOPED_TRACE(int(how));
            const SettledLook off = settledLook(how);
            EXPECT_EQ(off.parts, atOnce.parts) << size.width();
            EXPECT_EQ(off.focusOrder, atOnce.focusOrder) << size.width();
            EXPECT_FALSE(off.focusOrder.isEmpty());
            EXPECT_TRUE(off.picture == atOnce.picture) << size.width();
        }
    }
}

// Leaving the detail through its back action while a long take is still read: the reading ends
// into nothing (it holds copies, never the screen), and the take opened again reads whole.
TEST_F(HistoryDetailScreenTest, LeavingWhileTheAnalysisIsReadTouchesNothingThatIsGone) {
    const Capture take = storedTake(kTenWords, 5.0);
    StoredTakeRead held;
    auto answer = std::make_shared<QPromise<std::shared_ptr<const StoredTakeReading>>>();
    QPointer<HistoryDetailScreen> screen;
    HistoryDetailEnv e = env();
    e.readAnalysis = [&held, answer](StoredTakeRead read) {
        held = std::move(read);
        answer->start();
        return answer->future();
    };
    // As the shell's pop does: the screen is gone once the click has returned.
    e.onBack = [&screen] { QTimer::singleShot(0, [&screen] { delete screen.data(); }); };
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
    window.resize(1280, 860);
    screen = new HistoryDetailScreen(take, std::move(e), &window);
    screen->setGeometry(window.rect());
    window.show();
    settle();
    ASSERT_TRUE(screen->readingAnalysis());
    ASSERT_TRUE(held);
    EXPECT_EQ(screen->findChild<QWidget*>("history-detail-transcript"), nullptr);
    EXPECT_EQ(labelText(*screen, "history-detail-title"), QStringLiteral("Au marché"));
    auto* back = screen->findChild<QToolButton*>("history-detail-back");
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    ASSERT_TRUE(screen.isNull());

    std::shared_ptr<const StoredTakeReading> reading;
    std::thread worker([&] { reading = held(); });
    worker.join();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->summary->words.size(), 10);
    EXPECT_EQ(reading->caught.size(), 1);
    answer->addResult(reading);
    answer->finish();
    settle();

    HistoryDetailScreen again(take, env());
    again.resize(1280, 860);
    again.show();
    ASSERT_TRUE(settledRead(again));
    EXPECT_EQ(again.summary().words.size(), 10);
    EXPECT_EQ(labelText(again, "history-metric-errors"), QStringLiteral("1"));
}

}  // namespace
}  // namespace tarvello::app
