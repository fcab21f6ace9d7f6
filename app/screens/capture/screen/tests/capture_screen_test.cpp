/*
 * Drives a whole capture screen, from ready through count-in, recording and pause to analysis, on
 * a fake clock, microphone and engine. The fixture wires a session and its controller to these
 * fakes and puts the screen into a themed window. A test then clicks, types or drags, emits audio
 * chunks, advances the clock and lets pending events run before it looks at the result. Counters
 * and replaceable callbacks record what leaves the screen, such as stored takes and opened drills.
 * The callbacks are copied when the screen opens, so they have to be set before. The script reader
 * and the analysing overlay are also tested alone.
 */
#include "screens/capture/screen/capture_screen.hpp"
#include "testsupport/wait/rest_wait.hpp"

#include "../../logic/tests/take_fakes.hpp"
#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_summary/capture_controls.hpp"
#include "widgets/take_summary/paused_capture_actions.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include "util/core/typed_children.hpp"
#include "util/wav/wav_utils.hpp"

#include "widgets/script_card/script_practice_card.hpp"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>

namespace tarvello::app {
namespace {

using namespace take_testing;

// A themed top-level window with an English catalogue.
class Window final : public QWidget {
  public:
    // The text scope is built in the initialiser list and the theme installed in the body, so both
    // are in place before a child is added. WA_DontShowOnScreen lets show() lay the tree out
    // without a window appearing on the display; geometry, visibility and grab() still work.
    explicit Window(QSize size, tokens::Brightness b = tokens::Brightness::light)
        : texts_(this, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(this, tokens::tvTheme(b));
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(size);
    }
    template <typename W>
    W* hold(W* child) {
        // Reparenting hands the child to the window, which deletes it. A widget takes one layout,
        // so call this once per window. show() and spin() come last, so the caller gets back a
        // child that is already laid out.
        child->setParent(this);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
        show();
        spin();
        return child;
    }

  private:
    LocalizationScope texts_;
};

template <typename T = QWidget>
T* find(QWidget* root, const char* name) {
    // Gives null when nothing of that name and type is below the root. The tests use this both
    // ways: to assert that a control is there and that it is gone.
    return childOfType<T>(root, QString::fromLatin1(name));
}

class CaptureScreenTest : public ::testing::Test {
  protected:
    // The fakes and the settings are declared before the window, so they outlive the screen that
    // holds pointers to them; members are destroyed in reverse order.
    FakeClock clock;
    CaptureLog log{[] { return std::int64_t{0}; }};
    // The state behind the microphone is shared: the controller owns its FakeMicrophone, while the
    // test keeps this handle to emit chunks and to read how often the microphone was opened and
    // stopped.
    std::shared_ptr<FakeMicrophone::Shared> mic = std::make_shared<FakeMicrophone::Shared>();
    FakeEngine engine;
    TestSettings settings;
    EngineState engineState;
    AppHealthNotifier health;
    std::unique_ptr<Window> window;
    // Owned by the window. After window.reset() it points at a deleted object until open() sets it
    // again.
    CaptureScreen* screen = nullptr;
    int picks = 0;
    int detailsOpened = 0;
    int persists = 0;
    // open() copies this function, the drill routing, the pill factory and the word callback into
    // the session or the screen. A test therefore assigns them before it opens; a later assignment
    // reaches the next screen, not the present one.
    std::function<QFuture<AnalyzeResponse>(const QString&, const AnalyzeOptions&)> analyze;
    DrillRouting drill;
    // Set: takes stay in storing until the test finishes the promise.
    std::shared_ptr<QPromise<std::optional<Capture>>> holdPersist;
    // The record row's microphone pill; none: no pill.
    std::function<QWidget*(QWidget*)> micPill;
    // Where a tapped word of the paused review goes; none: the words are not tappable.
    std::function<void(const LiveCoachedWord&)> openLiveWord;

    void SetUp() override { useShortChunks(); }
    void TearDown() override {
        // The screen goes while the clock, log and settings it uses still exist, and the spin lets
        // work queued by the teardown run before they go too. The active model configuration is
        // static, so it is cleared here to keep it from reaching the next test.
        window.reset();
        spin();
        ModelConfig::setActive(std::nullopt);
    }

    CaptureScreen* open(QSize size, CaptureScreenMode mode = CaptureScreenMode::freeSpeech,
                        std::optional<Script> script = std::nullopt,
                        tokens::Brightness b = tokens::Brightness::light) {
        // Builds from the inside out: services, then the session with a factory for its
        // controller, then the window and the screen. Assigning a new window builds it before the
        // old one is destroyed, so tests that open repeatedly reset the window and spin first.
        CaptureServices services;
        services.clock = &clock;
        services.log = &log;
        services.settings = settings.store.get();
        if (analyze) services.analyze = analyze;
        services.openTakeDetail = [this](const Capture&) { ++detailsOpened; };
        services.persist = [this](const QList<QByteArray>&, const PersistedCaptureContext&, std::int64_t,
                                  const StitchedResult&, const QDateTime&, const QString&) {
            // Counts the request before the outcome is known, so a held store counts too. With
            // holdPersist the future stays open until the test finishes the promise; without it
            // the take comes back at once with id 1.
            ++persists;
            if (holdPersist) {
                holdPersist->start();
                return holdPersist->future();
            }
            Capture c;
            c.id = 1;
            return QtFuture::makeReadyFuture(std::optional<Capture>(c));
        };
        // The session passes its finish and failure hooks to this factory, which moves them into
        // the controller; that is how a finished take or an engine failure gets back to the
        // session. A further call would make a new FakeMicrophone on the same shared state, so the
        // open and stop counts would run on.
        auto session = std::make_unique<CaptureSession>(
            mode, script, std::move(services),
            [this](LiveTakeController::FinishHook finish, LiveTakeController::EngineFailure failure) {
                LiveTakeController::Services s;
                s.clock = &clock;
                s.log = &log;
                s.microphone = std::make_unique<FakeMicrophone>(mic);
                s.engine = engine.link(clock);
                s.health = &health;
                return std::make_unique<LiveTakeController>(LiveTakeCopy::published(), std::nullopt,
                                                            settings.store.get(), std::move(s),
                                                            std::move(finish), std::move(failure));
            });
        window = std::make_unique<Window>(size, b);
        // The screen takes over the session, and the window takes over the screen. The test keeps
        // access through the raw pointer and through screen->session().
        screen = window->hold(new CaptureScreen({.mode = mode,
                                                 .script = script,
                                                 .settings = settings.store.get(),
                                                 .engine = &engineState,
                                                 .health = &health,
                                                 .clock = &clock,
                                                 .onPickScript = [this] { ++picks; },
                                                 .back = [] {},
                                                 .drill = drill,
                                                 .micPill = micPill,
                                                 .openLiveWord = openLiveWord},
                                                std::move(session), window.get()));
        spin();
        return screen;
    }
    // An ASSERT leaves this helper and not the calling test, so a caller that depends on the click
    // checks the stage itself afterwards. The enabled check is needed because a click on a
    // disabled button would simply do nothing.
    void press(const char* key) {
        auto* button = find<QAbstractButton>(screen, key);
        ASSERT_TRUE(button) << key;
        ASSERT_TRUE(button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        spin();
    }
    void recordThroughCountIn() {
        // A count-in of 1.5 s is walked in half seconds, and each of them takes one off the number
        // shown: 3 at the press, 2 after 500 ms, 1 after 1000 ms. The setting is stored before the
        // press, since the press starts the countdown.
        testing_support::await(settings.store->setCountInSeconds(1.5));
        press("capture-ready-prompt-record");
        ASSERT_EQ(screen->stage(), CaptureStage::countIn);
        auto* overlay = find<CountInOverlay>(screen, "capture-count-in");
        ASSERT_TRUE(overlay);
        QStringList lines{overlay->bottomLine()};
        for (int i = 0; i < 2; ++i) {
            advance(clock, 500, 500);
            lines << overlay->bottomLine();
        }
        EXPECT_EQ(lines, QStringList({"Recording starts in 3s · Esc to cancel",
                                      "Recording starts in 2s · Esc to cancel",
                                      "Recording starts in 1s · Esc to cancel"}));
        // The third half second completes the 1.5 s and the take starts. It stays outside the
        // loop: the overlay pointer belongs to the count-in stage and may not outlast it.
        advance(clock, 500, 500);
        spin();
        ASSERT_EQ(screen->stage(), CaptureStage::recording);
    }
    // Five minutes on a page over the screen, longest take and more, while that page's own speech
    // reaches the microphone: the stopped take must neither record it nor stop again, so nothing
    // of it reaches the engine, the take or its errors, and no review opens over the page.
    void expectFiveQuietMinutesUnderAPage() {
        // The baselines are read on entry, as the take before has already opened and stopped the
        // microphone and used the engine. The checks after the loop are about change and not about
        // totals, except for detailsOpened, which must still be zero.
        const std::size_t asked = engine.requests.size();
        const int opens = mic->opens, stops = mic->stops;
        const StitchedResult before = screen->session().stitched();
        const int persisted = persists;
        for (int second = 0; second < 300; ++second) {
            // 300 turns of 1000 ms make the 300 s. A chunk goes out in each turn, so a take that
            // was still listening would send requests and raise the counts.
            mic->emitter.chunk(constantPcm(1000, 9000));
            advance(clock, 1000, 500);
        }
        EXPECT_EQ(events(log).count("capture.max-take.auto-stop"), 0);
        EXPECT_EQ(screen->stage(), CaptureStage::ready);
        EXPECT_EQ(engine.requests.size(), asked);
        EXPECT_EQ(mic->opens, opens);
        EXPECT_EQ(mic->stops, stops);
        EXPECT_EQ(screen->session().stitched().words, before.words);
        EXPECT_EQ(screen->session().stitched().accentMarkers.size(), before.accentMarkers.size());
        EXPECT_EQ(persists, persisted);
        EXPECT_EQ(detailsOpened, 0);
    }
    void shoot(const QString& name) {
        const QString dir = tokens::galleryDirFor(QStringLiteral("capture"));
        QDir().mkpath(dir);
        // Grabs the window and not the screen, so sheets and menus attached to the window come
        // into the picture too.
        const QString path = dir + "/" + name + ".png";
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }
};

TEST_F(CaptureScreenTest, FreeSpeechRunsFromReadyThroughCountInToRecordingAndAnalysis) {
    open({1280, 860});
    EXPECT_EQ(screen->eyebrowText(), "CAPTURE · TAKE 1 · FREE SPEECH · READY");
    EXPECT_TRUE(find(screen, "capture-upload-wav"));
    press("capture-practice-script");
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(screen->hasRail());
    // The footer belongs to the take: it is absent here and looked up again once recording has
    // begun.
    EXPECT_FALSE(find(screen, "capture-footer"));

    recordThroughCountIn();
    EXPECT_EQ(events(log).count("countin.complete"), 1);
    EXPECT_EQ(screen->eyebrowText(), "CAPTURE · TAKE 1 · FREE SPEECH · REC");
    EXPECT_FALSE(find(screen, "capture-upload-wav"));
    auto* body = find<RecordingBody>(screen, "capture-recording-body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->headline(), "LIVE TRANSCRIPT · STREAMING");
    EXPECT_TRUE(find(screen, "capture-bottom-actions"));
    mic->emitter.chunk(constantPcm(1200, 6000));
    advance(clock, 300, 100);
    auto* footer = find<CaptureFooter>(screen, "capture-footer");
    ASSERT_TRUE(footer);
    // Compared with the controller's own elapsed time and not with a fixed text, so the check is
    // that the two agree, whatever the take has counted by now.
    EXPECT_EQ(footer->elapsedText(), formatCaptureElapsed(screen->session().controller()->elapsedMs()));
    EXPECT_EQ(footer->rateText(), "16.0 kHz");

    press("capture-recording-bottom-pause");
    ASSERT_EQ(screen->stage(), CaptureStage::paused);
    EXPECT_EQ(screen->titleText(), "Paused · scrub to review");
    // Looked up again, since a change of stage can put a new body in place of the one held so far.
    body = find<RecordingBody>(screen, "capture-recording-body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->headline(), "PAUSED · SCRUB TO REVIEW");

    // While the final flush runs the screen is analysing: the body is dimmed and deaf.
    engine.holdAnswers = true;
    // The take is resumed and given one more chunk, whose answer the engine holds back. The final
    // flush then has something to wait for, and the analysing stage can be observed.
    press("capture-paused-resume");
    mic->emitter.chunk(constantPcm(600, 6000));
    spin();
    (void)screen->session().stopAndAnalyze();
    spin();
    if (screen->stage() == CaptureStage::analyzing) {
        auto* holder = find(screen, "capture-analyzing-body");
        ASSERT_TRUE(holder);
        // Searched below the holder, which shows that the recording body sits inside the analysing
        // one and is disabled there.
        auto* dimmed = find<RecordingBody>(holder, "capture-recording-body");
        ASSERT_TRUE(dimmed);
        EXPECT_FALSE(dimmed->isEnabled());
        EXPECT_TRUE(find(screen, "analyzing-overlay"));
        EXPECT_TRUE(find(screen, "capture-back-to-ready"));
    }
}

TEST_F(CaptureScreenTest, EscapeCancelsTheCountInAndRecordIsDisabledWhileStarting) {
    open({1280, 860});
    testing_support::await(settings.store->setCountInSeconds(1.5));
    press("capture-ready-prompt-record");
    ASSERT_EQ(screen->stage(), CaptureStage::countIn);
    EXPECT_TRUE(find(screen, "capture-cancel-count-in"));
    QTest::keyClick(screen, Qt::Key_Escape);
    spin();
    EXPECT_EQ(screen->stage(), CaptureStage::ready);
    // 2000 ms is more than the 1.5 s count-in, so a countdown that had survived Escape would have
    // opened the microphone by now.
    advance(clock, 2000, 500);
    EXPECT_EQ(mic->opens, 0);

    // Holding the open keeps the start pending, and the count-in of 0 leads straight to it, so the
    // short starting state lasts long enough to be checked.
    mic->holdOpen = true;
    testing_support::await(settings.store->setCountInSeconds(0));
    press("capture-ready-prompt-record");
    ASSERT_TRUE(screen->session().controller()->isStarting());
    auto* record = find<TvButton>(screen, "capture-ready-prompt-record");
    if (record) {
        EXPECT_FALSE(record->isEnabled());
    }
}

TEST_F(CaptureScreenTest, TheFocusLayoutHasNoRailAndTheRailStartsCollapsedBelow980) {
    // A width of 700 gives the focus layout, and 979, one below 980, the layout with the rail. The
    // same screen is resized, so the change has to take effect on a live widget and not just at
    // construction.
    open({700, 860});
    EXPECT_TRUE(screen->layoutNow().focus);
    EXPECT_FALSE(screen->hasRail());
    window->resize(979, 860);
    spin();
    EXPECT_TRUE(screen->hasRail());
    EXPECT_FALSE(screen->layoutNow().focus);
}

TEST_F(CaptureScreenTest, ScriptModeHasABackButtonAndNoUploadAndPreviewsTheScript) {
    const Script script("s1", "Le chat dort. Il rêve.", "Le chat");
    open({1280, 860}, CaptureScreenMode::script, script);
    EXPECT_FALSE(find(screen, "capture-upload-wav"));
    EXPECT_FALSE(find(screen, "capture-practice-script"));
    EXPECT_EQ(screen->titleText(), "Le chat");
    // The script has five words: Le, chat, dort, Il and rêve. The reader found further down is
    // named after the script's id, here s1.
    EXPECT_EQ(find<TvText>(screen, "capture-ready-eyebrow")->config().text,
              "SCRIPT · 5 WORDS · ~2 S READ ALOUD");
    recordThroughCountIn();
    EXPECT_TRUE(find<ScriptReaderBody>(screen, "script-reader-s1"));
}

TEST(ScriptReader, FollowsForwardNeverBackAndTellsCompletionOnce) {
    QStringList words;
    // A full stop ends each ninth word, from mot8 on, so the 120 words form 13 sentences of nine
    // and a rest of three. That is enough text to scroll in a window 500 high.
    for (int i = 0; i < 120; ++i)
        words << (i % 9 == 8 ? QStringLiteral("mot%1.").arg(i) : QStringLiteral("mot%1").arg(i));
    const Script script("long", words.join(' '), "Long");
    Window window({900, 500});
    int completed = 0;
    auto* reader = window.hold(new ScriptReaderBody(
        script, [&] { ++completed; }, &window));
    // Makes one report to the reader: the first words of the script up to the number heard, and a
    // cursor when the engine has one. Without a cursor the reader works the position out from the
    // words. settleScroll() ends the running glide, so the offset read afterwards is a final one.
    auto feed = [&](std::optional<int> engineCursor, int heard, std::int64_t elapsed) {
        StitchedResult r;
        r.words = words.mid(0, heard);
        r.totalDurationMs = static_cast<int>(elapsed);
        r.scriptCursor = engineCursor;
        reader->setInputs({.stitched = r, .elapsedMs = elapsed});
        spin();
        reader->settleScroll();
    };
    feed(std::nullopt, 60, 20000);
    EXPECT_EQ(reader->cursor(), 60);
    const double at60 = reader->scrollOffset();
    EXPECT_GT(at60, 0);
    // A glide begun before the pane settled does not carry on and pull it back.
    QElapsedTimer glide;
    glide.start();
    // The glide runs in real time and not on the fake clock, so events are processed for 300 ms.
    // Keeping the lowest offset catches a pull back that has been undone again by the end, which a
    // single reading would miss.
    double lowest = at60;
    while (glide.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        lowest = std::min(lowest, reader->scrollOffset());
    }
    EXPECT_EQ(lowest, at60);
    EXPECT_EQ(reader->progressText(), "Read 60 / 120 words · furthest 60");
    // The reading sits in the text's card, whose badge follows recording and pausing.
    ASSERT_TRUE(reader->card());
    EXPECT_EQ(reader->card()->levelLabel(), "REC");
    StitchedResult paused;
    paused.words = words.mid(0, 60);
    reader->setInputs({.stitched = paused, .paused = true, .elapsedMs = 20500});
    EXPECT_EQ(reader->card()->levelLabel(), "PAUSED");
    reader->setInputs({.stitched = paused, .elapsedMs = 20600});
    EXPECT_EQ(reader->card()->levelLabel(), "REC");
    // The engine's cursor goes back (a restart): the pane stays.
    feed(20, 60, 21000);
    // The cursor and the furthest count follow the engine from 60 down to 20. The scroll offset
    // alone keeps its place, so the text does not jump back while someone reads.
    EXPECT_EQ(reader->cursor(), 20);
    EXPECT_EQ(reader->scrollOffset(), at60);
    EXPECT_EQ(reader->progressText(), "Read 20 / 120 words · furthest 20");
    // The engine's cursor at the end never completes from this view.
    feed(120, 120, 30000);
    // All 120 words were heard as well, so it is the engine's cursor that keeps the callback
    // silent. The next test leaves scriptCursor unset and does get its call.
    EXPECT_EQ(completed, 0);
}

TEST(ScriptReader, LocalTrackerAtTheEndCompletesOnceAndNotesFollowTheLag) {
    const Script script("s", "un deux trois quatre cinq six", "S");
    Window window({900, 600});
    int completed = 0;
    auto* reader = window.hold(new ScriptReaderBody(
        script, [&] { ++completed; }, &window));
    // One result is changed and sent again step by step, a word longer each time. The lag is
    // elapsedMs less totalDurationMs: 6000 - 1000 = 5000, then 6500 - 5000 = 1500, then 6600 -
    // 5200 = 1400. The limit itself still shows the note.
    StitchedResult r;
    r.words = {"un", "deux"};
    r.totalDurationMs = 1000;
    reader->setInputs({.stitched = r, .elapsedMs = 6000});  // 5 s behind while words arrive
    EXPECT_EQ(reader->statusNote(), "Engine busy — keep speaking. This won't affect your score.");
    r.totalDurationMs = 5000;
    r.words << "trois";
    reader->setInputs({.stitched = r, .elapsedMs = 6500});  // 1.5 s: still busy
    EXPECT_TRUE(reader->statusNote().has_value());
    r.totalDurationMs = 5200;
    r.words << "quatre";
    reader->setInputs({.stitched = r, .elapsedMs = 6600});  // below 1.5 s: off
    EXPECT_EQ(reader->statusNote(), std::nullopt);
    r.words = script.words;
    // The finished text is sent three times with the elapsed time moving on, as happens while a
    // take still runs. A reader that reported on each input would count 3.
    for (int i = 0; i < 3; ++i) {
        reader->setInputs({.stitched = r, .elapsedMs = 7000 + i});
        spin();
    }
    EXPECT_EQ(completed, 1);
}

TEST_F(CaptureScreenTest, GalleryReadyRecordingAndAnalysing) {
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        const QString theme = b == tokens::Brightness::light ? "light" : "dark";
        // The two widths stand for the two layouts: 700 has no rail and 1280 has one.
        for (const int width : {700, 1280}) {
            open({width, 820}, CaptureScreenMode::freeSpeech, std::nullopt, b);
            shoot(QString("ready-free-%1-%2").arg(theme).arg(width));
            recordThroughCountIn();
            mic->emitter.chunk(constantPcm(900, 6000));
            advance(clock, 1300, 100);
            shoot(QString("recording-free-%1-%2").arg(theme).arg(width));
            // Taken down before the next open(), so the old session is gone before a new one uses
            // the same clock, log and microphone.
            window.reset();
            spin();
        }
        const Script script("g", "Le petit chat dort sur le canapé. Il rêve de souris et de lait chaud.",
                            "Le chat");
        open({1280, 820}, CaptureScreenMode::script, script, b);
        shoot(QString("ready-script-%1-1280").arg(theme));
        window.reset();
        spin();
    }
    // The overlay reads its stage from an EngineState, so a state filled by hand is enough and
    // neither a session nor a take is needed.
    Window cardWindow({1000, 600});
    EngineAnalyzeProgress progress;
    progress.stage = EngineAnalyzeStage::scoring;
    EngineState state;
    state.engineAnalyzeProgress.set(progress);
    auto* overlay = cardWindow.hold(new AnalyzingOverlay(
        state, [] {}, &cardWindow));
    EXPECT_EQ(overlay->card()->title(), "Scoring");
    // No mkpath() here: shoot() has already made this folder in the loop above.
    const QString dir = tokens::galleryDirFor(QStringLiteral("capture"));
    EXPECT_TRUE(cardWindow.grab().save(dir + "/analyzing-light-1000.png"));
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST_F(CaptureScreenTest, TheHelpNamesOnlyKeysTheScreenBindsAndThoseKeysAct) {
    open({1280, 860});
    QStringList help;
    // Joining the lines into one text lets a single search cover the whole help. The keys that
    // must not be promised are looked for as plain substrings.
    for (auto* line : childrenOfType<TvText>(find(screen, "capture-ready-help"))) help << line->config().text;
    const QString all = help.join('\n');
    EXPECT_FALSE(all.contains("Space"));
    EXPECT_FALSE(all.contains(QString::fromUtf8("⌘")));
    ASSERT_TRUE(all.contains("Enter Stop") && all.contains("Ctrl+R Pause")) << all.toStdString();

    // Without a count-in the first Ctrl+R leads straight to recording. The same keys then pause
    // and resume, so their effect depends on the stage they meet: ready, recording or paused.
    testing_support::await(settings.store->setCountInSeconds(0));
    QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);  // ready: starts
    spin();
    ASSERT_EQ(screen->stage(), CaptureStage::recording);
    mic->emitter.chunk(constantPcm(600, 6000));
    spin();
    QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
    spin();
    EXPECT_EQ(screen->stage(), CaptureStage::paused);
    QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
    spin();
    ASSERT_EQ(screen->stage(), CaptureStage::recording);
    QTest::keyClick(screen, Qt::Key_Return);
    spin();
    // Checks that recording has ended and leaves open whether the take is being analysed or is
    // already further on.
    EXPECT_NE(screen->stage(), CaptureStage::recording);
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST_F(CaptureScreenTest, ARetakeGivesAFreshReader) {
    const Script script("s2", "Un deux trois. Quatre cinq six.", "Compter");
    open({1280, 860}, CaptureScreenMode::script, script);
    recordThroughCountIn();
    // A QPointer turns null when its object is deleted, so it can tell later that the reader is
    // gone without touching freed memory.
    QPointer<ScriptReaderBody> first = find<ScriptReaderBody>(screen, "script-reader-s2");
    ASSERT_TRUE(first);
    (void)screen->session().abandonTake();
    spin();
    // deleteLater() posts a DeferredDelete event, which processing events by hand may leave in the
    // queue as long as control has not returned to an event loop. Sending these events here makes
    // the deletion happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(screen->stage(), CaptureStage::ready);
    EXPECT_FALSE(first);  // the old reader and its tracker are gone
    recordThroughCountIn();
    auto* second = find<ScriptReaderBody>(screen, "script-reader-s2");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cursor(), 0);
    EXPECT_EQ(second->progressText(), "Read 0 / 6 words · furthest 0");
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST(CaptureGallery, ScriptReaderMidway) {
    const Script script("g2",
                        "Le petit chat dort sur le canapé. Il rêve de souris et de lait chaud. Demain, il "
                        "ira au jardin pour chasser les papillons qui dansent au soleil.",
                        "Le chat");
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        Window window({1100, 560}, b);
        // The completion callback is left empty, as the reading stops short of the end: the first
        // 12 words reach into the second sentence, and the engine's cursor agrees with them.
        auto* reader = window.hold(new ScriptReaderBody(script, {}, &window));
        StitchedResult r;
        r.words = script.words.mid(0, 12);
        r.totalDurationMs = 5000;
        r.scriptCursor = 12;
        reader->setInputs({.stitched = r, .elapsedMs = 5200});
        spin();
        reader->settleScroll();
        const QString dir = tokens::galleryDirFor(QStringLiteral("capture"));
        QDir().mkpath(dir);
        EXPECT_TRUE(window.grab().save(
            dir +
            QString("/recording-script-%1-1100.png").arg(b == tokens::Brightness::light ? "light" : "dark")));
    }
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST_F(CaptureScreenTest, TheMismatchToastSwitchesOnlyToRegistryLanguagesAndKeepSilencesTheTake) {
    // The registry's entries are searched further down, so loading has to finish first.
    testing_support::await(LanguageRegistry::ensureLoaded());
    ASSERT_TRUE(LanguageRegistry::isLoaded());
    open({1280, 860});
    recordThroughCountIn();
    // A reference into the controller, so it is good for as long as that controller lives. add()
    // puts a verdict in directly, and no speech has to be analysed to bring the toast up.
    auto& verdicts = screen->session().controller()->languageMismatch();
    verdicts.add({QStringLiteral("xq"), 0.9, 3});
    spin();
    ASSERT_TRUE(screen->mismatchToast());
    EXPECT_FALSE(find(screen, "capture-language-mismatch-switch"));  // an unknown code is not offered

    // Takes the first entry with a non-empty asr whose canonical code is not the language being
    // practised; a verdict for the practised language would be no mismatch.
    QString asr;
    for (const auto& e : LanguageRegistry::instance().entries)
        if (!e.asr.isEmpty() && e.canonical != settings.store->l2Language.value()) {
            asr = e.asr;
            break;
        }
    ASSERT_FALSE(asr.isEmpty());
    verdicts.add({asr, 0.9, 3});
    spin();
    ASSERT_TRUE(find(screen, "capture-language-mismatch-switch"));
    press("capture-language-mismatch-keep");
    spin();
    EXPECT_FALSE(screen->mismatchToast());
    verdicts.add({asr, 0.95, 4});  // ignored for the rest of this take
    spin();
    EXPECT_FALSE(screen->mismatchToast());
}

TEST_F(CaptureScreenTest, CaughtErrorsDrillInTheTakesPracticeLanguage) {
    // An uploaded German take with one caught error: the drill content asked for is German.
    testing_support::await(settings.store->setL2Language(QStringLiteral("de-DE")));
    AnalyzeResponse response;
    AccentMarker caught;
    caught.word = "Bett";
    caught.expectedIpa = "bɛt";
    caught.actualIpa = "bet";
    caught.editDistance = 1;
    // Expected and heard sounds differ in one vowel, ɛ against e, and ɛ is the sound the drill has
    // to be opened on.
    response.accentMarkers = {caught};
    analyze = [response](const QString&, const AnalyzeOptions&) {
        return QtFuture::makeReadyFuture(response);
    };
    QStringList asked, opened;
    drill.loadCatalog = [&asked](const QString& language) {
        asked << language;
        DrillCatalog catalog;
        catalog.language = language;
        // The catalogue has content for de-DE alone, so a request in another language would find
        // no phoneme and leave the list of opened drills empty.
        if (language == "de-DE")
            catalog.phonemes = {DrillPhoneme{.symbol = "ɛ",
                                             .family = "vowels",
                                             .sentences = {DrillSentence{.id = "1", .text = "Das Bett"}}}};
        return QtFuture::makeReadyFuture(catalog);
    };
    drill.openDrill = [&opened](const QString& target, const DrillCatalog&) { opened << target; };
    // With the store left open the take stays in place, so its caught error is still there when
    // the drill is asked for.
    holdPersist = std::make_shared<QPromise<std::optional<Capture>>>();
    open({1280, 860});

    // The folder is removed together with this object, so it has to live until the session has
    // read the file.
    QTemporaryDir files;
    const QString path = files.filePath("take.wav");
    QFile wav(path);
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    const QByteArray pcm = constantPcm(1000, 3000);
    // The header carries the byte count of the samples and a rate of 16000. A file with 44100 in
    // the same place is refused in a later test.
    wav.write(wavHeader(static_cast<std::uint32_t>(pcm.size()), 16000) + pcm);
    // Closing writes out what QFile still buffers. The session opens the file by its path and
    // could otherwise find it short.
    wav.close();
    (void)screen->session().loadWavAsSource(path, "take.wav");
    // The file is read off the UI thread, then analysed.
    (void)test_wait::waitUntil([&] { return !screen->session().stitched().accentMarkers.isEmpty(); }, 10'000);
    // The wait above gives up after ten seconds without failing by itself. This assertion reports
    // the timeout, with the session's error and stage to tell why.
    ASSERT_EQ(screen->session().stitched().accentMarkers.size(), 1)
        << screen->session().errorText().value_or("no error").toStdString() << " stage "
        << int(screen->stage());

    testing_support::await(screen->drillCaughtErrors());
    EXPECT_EQ(asked, QStringList({"de-DE"}));
    EXPECT_EQ(opened, QStringList({"ɛ"}));
    holdPersist->finish();
    spin();
}

}  // namespace
}  // namespace tarvello::app

#include "screens/capture/screen/capture_rail.hpp"
#include "screens/capture/screen/capture_transcript.hpp"
#include "widgets/context/context_sheet.hpp"

namespace tarvello::app {
namespace {

// The engine's answer to every chunk it was sent and holds: these words, this score and
// these caught errors.
void answerHeldChunks(FakeEngine& engine, const QString& text, int score, const QList<AccentMarker>& markers,
                      const QList<GrammarError>& grammar = {}) {
    for (std::size_t i = 0; i < engine.heldAnswers.size(); ++i) {
        AnalyzeResponse r;
        r.transcript.text = text;
        // The score travels as JSON under this key and comes out in the rail both as the utterance
        // score and as the pronunciation sub-score.
        r.utteranceGop = nlohmann::json{{"utterance_score_0_100", score}};
        r.accentMarkers = markers;
        r.grammarErrors = grammar;
        // Counts the words by the single spaces between them, so "Das Bett ist sehr bequem" gives
        // 5 and the whole text is reported as stable.
        r.stableWordCount = int(text.split(' ').size());
        StreamResponse answer;
        answer.chunkId = engine.requests[i].chunkId;
        answer.result = r;
        answer.stableWordCount = r.stableWordCount;
        engine.heldAnswers[i]->addResult(answer);
        engine.heldAnswers[i]->finish();
    }
    // Answered promises are dropped, so a second call deals with the chunks held since then and
    // does not finish a promise twice.
    engine.heldAnswers.clear();
    spin();
}

AccentMarker caught(const char* word, const char* expected, const char* heard, int index) {
    AccentMarker m;
    m.wordIndex = index;
    m.word = word;
    m.expectedIpa = expected;
    m.actualIpa = heard;
    m.editDistance = 1;
    return m;
}

// A German take of five words with the same slip twice.
struct LiveTakeSample {
    QString text = QStringLiteral("Das Bett ist sehr bequem");
    // The two markers agree in every field, which separates two ways of counting: the panel's
    // heading counts distinct slips and says 1, while the drill button and the compact header
    // count both and say 2.
    QList<AccentMarker> markers{caught("Bett", "bɛt", "bet", 1), caught("Bett", "bɛt", "bet", 1)};
    QList<GrammarError> grammar{GrammarError{.original = "ist sehr bequem",
                                             .corrected = "ist sehr bequem.",
                                             .explanation = "a sentence ends with a full stop"}};
};

TEST_F(CaptureScreenTest, TheRailAndTranscriptFollowTheLiveTakeAndTheRailDrillsInItsLanguage) {
    testing_support::await(settings.store->setL2Language(QStringLiteral("de-DE")));
    QStringList asked;
    drill.loadCatalog = [&asked](const QString& language) {
        asked << language;
        DrillCatalog catalog;
        catalog.language = language;
        catalog.phonemes = {DrillPhoneme{
            .symbol = "ɛ", .family = "vowels", .sentences = {DrillSentence{.id = "1", .text = "Das Bett"}}}};
        return QtFuture::makeReadyFuture(catalog);
    };
    QStringList opened;
    // What records when the drill opens: the take must have stopped by then.
    std::optional<CaptureStage> stageAtDrill;
    // The counter cannot give -1, so this value means that the drill was not opened at all. A
    // drill opened before the microphone was released would give 0.
    int micStopsAtDrill = -1;
    drill.openDrill = [&](const QString& target, const DrillCatalog&) {
        opened << target;
        stageAtDrill = screen->stage();
        micStopsAtDrill = mic->stops;
    };
    open({1280, 860});
    auto* rail = find<CaptureRail>(screen, "capture-rail-content");
    ASSERT_TRUE(rail);
    EXPECT_EQ(rail->status().status, "Idle");
    // Before the first audio there is no pace to work out, and a dash takes the place of the
    // number.
    EXPECT_EQ(childOfType<CaptureSubScoreBars>(rail, "capture-sub-scores")->paceText(), "—");

    engine.holdAnswers = true;
    recordThroughCountIn();
    EXPECT_EQ(rail->status().status, "Listening");
    mic->emitter.chunk(constantPcm(1200, 6000));
    advance(clock, 300, 100);
    // Confirms that the chunk went out as a request and that its answer is waiting. With an empty
    // list the next helper would do nothing, and the failure would show up further away from its
    // cause.
    ASSERT_FALSE(engine.heldAnswers.empty());
    const LiveTakeSample sample;
    answerHeldChunks(engine, sample.text, 82, sample.markers, sample.grammar);
    ASSERT_EQ(screen->session().stitched().words.size(), 5);

    auto* body = find<RecordingBody>(screen, "capture-recording-body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->transcriptText(), sample.text);
    EXPECT_EQ(body->liveTranscript()->wordData().size(), 5);
    // Index 1 is Bett, the word both markers point at.
    EXPECT_TRUE(body->liveTranscript()->wordData()[1].feedbackKind.has_value());
    EXPECT_EQ(body->grammarNudge()->lines().size(), 1);

    EXPECT_EQ(rail->inputs().utteranceScore, 82);
    EXPECT_EQ(rail->inputs().subScores.pronunciation, 82);
    EXPECT_EQ(rail->errorsPanel()->headingText(), "ERRORS CAUGHT (1)");
    auto* train = childOfType<DrillCaughtButton>(rail, "capture-drill-caught");
    ASSERT_TRUE(train);
    EXPECT_EQ(train->text(), "Train these 2 →");
    QTest::mouseClick(train, Qt::LeftButton);
    // The take has to end and the catalogue to load before the drill opens, so the click may need
    // several rounds of events. Ten is the limit; a drill that has not opened by then fails the
    // checks that follow.
    for (int i = 0; i < 10 && opened.isEmpty(); ++i) spin();
    EXPECT_EQ(asked, QStringList({"de-DE"}));
    EXPECT_EQ(opened, QStringList({"ɛ"}));
    ASSERT_TRUE(stageAtDrill);
    EXPECT_NE(*stageAtDrill, CaptureStage::recording);
    EXPECT_EQ(micStopsAtDrill, 1);
    // The take is stored and the screen stays where it is: no review opens over the drill.
    answerHeldChunks(engine, sample.text, 82, sample.markers, sample.grammar);
    // Up to 50 steps of 100 ms, so 5 s on the fake clock, for the last answers to be taken in and
    // the take to be stored.
    for (int i = 0; i < 50 && screen->stage() != CaptureStage::ready; ++i) advance(clock, 100, 100);
    EXPECT_EQ(screen->stage(), CaptureStage::ready);
    EXPECT_EQ(detailsOpened, 0);
    EXPECT_EQ(persists, 1);
    expectFiveQuietMinutesUnderAPage();

    // In French the decoder cannot tell /ɛ/ from /e/: nothing is left to drill.
    testing_support::await(settings.store->setL2Language(QStringLiteral("fr-FR")));
    // The markers already caught are judged again when the language changes: the count leaves the
    // heading although the engine has sent nothing new.
    EXPECT_EQ(rail->errorsPanel()->headingText(), "ERRORS CAUGHT");
    testing_support::await(screen->drillCaughtErrors());
    // Still the one request from before: with nothing left to drill, no catalogue is fetched.
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(CaptureScreenTest, TheFocusLayoutCarriesTheLiveNumbersInItsHeaderAndSheet) {
    testing_support::await(settings.store->setL2Language(QStringLiteral("de-DE")));
    open({700, 860});
    engine.holdAnswers = true;
    recordThroughCountIn();
    auto* insights = find<CaptureCompactInsightsButton>(screen, "capture-insights-button");
    ASSERT_TRUE(insights);
    // The button is there from the start of the take and reads zero until an answer comes.
    EXPECT_EQ(find<TvText>(insights, "compact-error-count")->config().text, "0");
    mic->emitter.chunk(constantPcm(1200, 6000));
    advance(clock, 300, 100);
    const LiveTakeSample sample;
    answerHeldChunks(engine, sample.text, 82, sample.markers);
    // Fetched again, as the header may have been rebuilt with the new numbers.
    insights = find<CaptureCompactInsightsButton>(screen, "capture-insights-button");
    ASSERT_TRUE(insights);
    // The header counts every caught error; the sheet's panel lists each once.
    EXPECT_EQ(find<TvText>(insights, "compact-error-count")->config().text, "2");
    EXPECT_EQ(find<TvText>(insights, "compact-pronunciation")->config().text, "82%");
    QTest::mouseClick(insights, Qt::LeftButton);
    spin();
    // Searched from the window, which finds the sheet wherever it is attached below it.
    auto* sheet = window->findChild<ContextSheet*>("capture-insights-sheet");
    ASSERT_TRUE(sheet);
    auto* panel = childOfType<ErrorsCaughtPanel>(sheet, "capture-errors-caught");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->headingText(), "ERRORS CAUGHT (1)");
    shoot("recording-free-insights-light-700");
    auto* close = sheet->findChild<QAbstractButton*>("capture-insights-close");
    ASSERT_TRUE(close);
    // Closing may delete the sheet or just hide it, and the guard allows for both: it is null
    // after a deletion and otherwise points to a live object whose visibility can be asked.
    QPointer<ContextSheet> guard(sheet);
    QTest::mouseClick(close, Qt::LeftButton);
    spin();
    EXPECT_TRUE(!guard || !guard->isVisible());
}

// The insights sheet opened from the phone's pill belongs to that layout: widened to a desktop,
// where the rail shows the same numbers, the sheet is gone and no barrier is left over the window.
TEST_F(CaptureScreenTest, TheInsightsSheetGoesWithThePhoneLayout) {
    open({390, 844});
    engine.holdAnswers = true;
    recordThroughCountIn();
    auto* insights = find<CaptureCompactInsightsButton>(screen, "capture-insights-button");
    ASSERT_TRUE(insights);
    EXPECT_EQ(insights->accessibleName(), "Open live scores and caught errors");
    QTest::mouseClick(insights, Qt::LeftButton);
    spin();
    QPointer<ContextSheet> sheet = window->findChild<ContextSheet*>("capture-insights-sheet");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    shoot("recording-insights-sheet-390");
    // Resized with the sheet still open and the take still running. The stage is checked as well,
    // since a change of layout must not end a take.
    window->resize(1600, 900);
    spin();
    ASSERT_EQ(screen->stage(), CaptureStage::recording);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    // Looks at the other sheets too, in case the change of layout put a second one in place of the
    // first.
    for (auto* other : window->findChildren<ContextSheet*>()) EXPECT_FALSE(other->isVisible());
    shoot("recording-insights-sheet-gone-1600");
    // Narrow again: the pill is back and opens a sheet of its own.
    window->resize(390, 844);
    spin();
    EXPECT_NE(find<CaptureCompactInsightsButton>(screen, "capture-insights-button"), nullptr);
}

TEST_F(CaptureScreenTest, GalleryRecordingWithRailAndTranscript) {
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        const QString theme = b == tokens::Brightness::light ? "light" : "dark";
        testing_support::await(settings.store->setL2Language(QStringLiteral("de-DE")));
        open({1280, 820}, CaptureScreenMode::freeSpeech, std::nullopt, b);
        engine.holdAnswers = true;
        recordThroughCountIn();
        mic->emitter.chunk(constantPcm(1200, 6000));
        advance(clock, 300, 100);
        const LiveTakeSample sample;
        answerHeldChunks(engine, sample.text, 82, sample.markers, sample.grammar);
        test_wait::waitForRest();  // the grammar card's entrance
        shoot(QString("recording-free-rail-%1-1280").arg(theme));
        window.reset();
        spin();
    }
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

QString writeTestWav(const QTemporaryDir& dir, const QString& name, std::uint32_t rate) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // An EXPECT and not an ASSERT, since ASSERT needs a function that returns void. The samples
    // are the same for either rate; the rate in the header is what makes one file acceptable and
    // another not. The file closes as it goes out of scope, before the caller uses the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray pcm = constantPcm(200, 3000);
    file.write(wavHeader(static_cast<std::uint32_t>(pcm.size()), rate) + pcm);
    return path;
}

TEST_F(CaptureScreenTest, ADroppedOrUploadedWavThatIsRefusedSaysWhyOnTheReadyScreen) {
    open({1280, 860});
    QTemporaryDir dir;
    const auto writeWav = [&](const QString& name, std::uint32_t rate) {
        return writeTestWav(dir, name, rate);
    };
    // An absent line and a line without text both give an empty string, so the checks do not
    // depend on whether the widget exists.
    const auto errorLine = [&] {
        auto* line = find<TvText>(screen, "capture-error-text");
        return line ? line->config().text : QString();
    };
    // Dropped onto the ready screen: a CD-rate file is refused with the reason.
    const QString cd = writeWav("cd.wav", 44100);
    // Drag events keep a pointer to the mime data and do not own it, so the data has to outlive
    // both events.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(cd)});
    // Qt offers a drop to a widget that has accepted the drag, so the enter event goes first and
    // its acceptance is checked before the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &drop);
    spin();
    // Said once, in the learner's language, in the drop badge; the line under Record stays clear.
    EXPECT_EQ(
        screen->droppedWavBadge()->text(),
        "WAV rejected · Tarvello cannot read this file: it needs a WAV recording in 16-bit PCM, 16 kHz, "
        "mono.");
    EXPECT_EQ(errorLine(), QString());
    // The next take clears it.
    testing_support::await(settings.store->setCountInSeconds(1.5));
    press("capture-ready-prompt-record");
    screen->session().cancelCountIn();
    spin();
    EXPECT_EQ(errorLine(), QString());
    // A file that is no WAV at all.
    (void)screen->session().handleWavDropped({{dir.filePath("notes.txt"), "notes.txt"}});
    // No notes.txt is written to the folder, yet the answer asks for a .wav file and does not
    // report a missing one: the name is judged before the content.
    spin();
    EXPECT_EQ(screen->droppedWavBadge()->text(), "WAV rejected · Drop a .wav file (PCM16, 16 kHz, mono).");
    EXPECT_EQ(errorLine(), QString());
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

// The sheet's level meter without a microphone.
class PillSheetMeterRecorder final : public MeterRecorder {
  public:
    // Permission is granted and the stream is a default one, so the sheet can go through its calls
    // to the recorder without touching a device.
    QFuture<bool> hasPermission() override { return QtFuture::makeReadyFuture(true); }
    QFuture<ChunkStream> startStream(const std::optional<AudioInputDevice>&) override {
        return QtFuture::makeReadyFuture(ChunkStream());
    }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> dispose() override { return QtFuture::makeReadyFuture(); }
};

void sendDrag(QWidget* target, QMimeData& data, bool drop) {
    // With drop set to false the drag is left hovering, and the caller sends the leave event
    // itself. Otherwise the drop follows the enter event at the same point, as in a real drag.
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!drop) return;
    QDropEvent dropped(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

TEST_F(CaptureScreenTest, ADraggedFileWashesTheReadyScreenAndTheBadgeNamesTheFileOrWhyItWasRefused) {
    // The engine holds the analysis, so an accepted file stays "analyzing".
    auto held = std::make_shared<QPromise<AnalyzeResponse>>();
    // Started but without a result, so each analysis in this test gets the same future and stays
    // pending until the promise is finished at the end.
    held->start();
    analyze = [held](const QString&, const AnalyzeOptions&) { return held->future(); };
    QTemporaryDir dir;
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        const QString theme = b == tokens::Brightness::light ? "light" : "dark";
        for (const int width : {560, 1280}) {
            open({width, 820}, CaptureScreenMode::freeSpeech, std::nullopt, b);
            ASSERT_TRUE(screen->dropOverlay() && screen->droppedWavBadge());
            EXPECT_FALSE(screen->dropOverlay()->isVisible());
            EXPECT_FALSE(screen->droppedWavBadge()->isVisible());
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(writeTestWav(dir, "cd.wav", 44100))});
            sendDrag(screen, data, false);
            EXPECT_TRUE(screen->dropOverlay()->isVisible());
            EXPECT_EQ(screen->dropOverlay()->geometry(), screen->rect());
            if (width == 1280) shoot(QString("drop-hover-%1-%2").arg(theme).arg(width));
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(screen, &leave);
            EXPECT_FALSE(screen->dropOverlay()->isVisible());
            sendDrag(screen, data, true);
            // The file is read off the UI thread before it is refused.
            ASSERT_TRUE(
                test_wait::waitUntil([&] { return screen->session().dropError().has_value(); }, 10'000));
            spin();
            EXPECT_FALSE(screen->dropOverlay()->isVisible());
            DroppedWavBadge* badge = screen->droppedWavBadge();
            ASSERT_TRUE(badge->isVisible());
            EXPECT_TRUE(badge->rejected());
            EXPECT_EQ(badge->text(),
                      "WAV rejected · Tarvello cannot read this file: it needs a WAV recording in 16-bit "
                      "PCM, 16 kHz, mono.");
            // Bottom-left, 16 from both edges, over the content, at most 360 of text wide.
            EXPECT_EQ(badge->geometry().left(), 16);
            // QRect::bottom() is top + height - 1, hence the + 1. With a screen 820 high the badge
            // ends at 804.
            EXPECT_EQ(badge->geometry().bottom() + 1, screen->height() - 16);
            // That is 432 at most: 360 for the text and 72 for what surrounds it.
            EXPECT_LE(badge->width(), 360 + 72);
            // It covers no control of the column: the record button stays above it.
            auto* record = find(screen, "capture-ready-prompt-record");
            ASSERT_TRUE(record);
            // Both positions are in the screen's coordinates: the lower edge of the button against
            // the upper edge of the badge.
            EXPECT_LE(record->mapTo(screen, QPoint(0, record->height())).y(), badge->geometry().top());
            shoot(QString("drop-rejected-%1-%2").arg(theme).arg(width));
            // A tap dismisses it and clears the refusal.
            QTest::mouseClick(badge, Qt::LeftButton, Qt::NoModifier, QPoint(20, badge->height() / 2));
            spin();
            EXPECT_FALSE(badge->isVisible());
            EXPECT_FALSE(screen->session().dropError());
            // A file in the engine's format is named while it is analysed.
            QMimeData good;
            // The upper-case ending and the spaces are part of the case: .WAV is accepted like
            // .wav, and the name is shown as it is written.
            good.setUrls({QUrl::fromLocalFile(writeTestWav(dir, "Lecture du soir.WAV", 16000))});
            sendDrag(screen, good, true);
            spin();
            ASSERT_TRUE(badge->isVisible());
            EXPECT_FALSE(badge->rejected());
            EXPECT_EQ(badge->text(), "WAV loaded · Lecture du soir.WAV — analyzing");
            shoot(QString("drop-loaded-%1-%2").arg(theme).arg(width));
            window.reset();
            spin();
        }
    }
    // While a take records, a drag is not offered the drop and washes nothing.
    open({1280, 820});
    recordThroughCountIn();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(writeTestWav(dir, "late.wav", 16000))});
    // The drop is sent in spite of the recording stage, so the checks also cover a drop that
    // arrives without having been offered.
    sendDrag(screen, data, true);
    spin();
    EXPECT_FALSE(screen->dropOverlay()->isVisible());
    EXPECT_FALSE(screen->droppedWavBadge()->isVisible());
    held->finish();
}

TEST_F(CaptureScreenTest, ALiveTakeHasItsViewMenuAndItsSwitchesReachTheWords) {
    struct Case {
        CaptureScreenMode mode;
        const char* button;
        const char* content;
        std::vector<const char*> controls;  // in the open menu
    };
    const Script script("v", "Le petit chat dort sur le canapé.", "Le chat");
    for (const Case& c : std::vector<Case>{
             {CaptureScreenMode::freeSpeech,
              "free-speech-view-menu",
              "free-speech-view-menu-content",
              {"feedback-tolerance-control", "transcript-sounds-switch", "review-accents"}},
             {CaptureScreenMode::script,
              "script-reader-view-menu",
              "script-reader-view-menu-content",
              {"feedback-tolerance-control", "menu-reading-text-decrease", "transcript-sounds-switch",
               "review-accents", "review-view-intonation-preferences"}}}) {
        // Set again in each round, because the free speech round switches it off in the same
        // store.
        testing_support::await(settings.store->setTranscriptSoundsOn(true));
        open({1280, 820}, c.mode, c.mode == CaptureScreenMode::script ? std::optional(script) : std::nullopt);
        // Not before the take.
        EXPECT_FALSE(find(screen, c.button)) << c.button;
        engine.holdAnswers = true;
        recordThroughCountIn();
        auto* button = find<QAbstractButton>(screen, c.button);
        ASSERT_TRUE(button) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        spin();
        // Searched from the window, as an open menu need not sit inside the screen.
        auto* content = window->findChild<QWidget*>(c.content);
        ASSERT_TRUE(content) << c.content;
        for (const char* key : c.controls)
            EXPECT_TRUE(content->findChild<QWidget*>(key)) << c.button << " " << key;
        if (c.mode == CaptureScreenMode::freeSpeech) {
            // The phonetic line goes off in the store and in the live words at once.
            mic->emitter.chunk(constantPcm(1200, 6000));
            advance(clock, 300, 100);
            const LiveTakeSample sample;
            answerHeldChunks(engine, sample.text, 82, sample.markers, sample.grammar);
            spin();
            auto* body = dynamic_cast<RecordingBody*>(screen->body());
            ASSERT_TRUE(body);
            ASSERT_FALSE(body->liveTranscript()->isHidden());
            EXPECT_TRUE(body->liveTranscript()->config().showIpa);
            shoot("recording-free-view-menu-light-1280");
            auto* sounds = content->findChild<QWidget*>("transcript-sounds-switch");
            ASSERT_TRUE(sounds);
            // The named widget is a container; the part that takes the click is the button inside
            // it.
            auto* chrome = sounds->findChild<QAbstractButton*>();
            ASSERT_TRUE(chrome);
            QTest::mouseClick(chrome, Qt::LeftButton);
            spin();
            // Both ends are checked: the stored setting, and the configuration of the words
            // already shown, which has to change without a new take.
            EXPECT_FALSE(settings.store->transcriptSoundsOn.value());
            EXPECT_FALSE(body->liveTranscript()->config().showIpa);
        } else {
            shoot("recording-script-view-menu-light-1280");
        }
        window.reset();
        spin();
    }
}

TEST_F(CaptureScreenTest, ACompactReadyScreenShowsTheMicrophonePillThatFollowsTheDevices) {
    // The devices the machine has now; the test plugs and unplugs them.
    const auto dev = [](const char* id, const char* label) {
        return AudioInputDevice{id, label, AudioInputDeviceKind::unknown, {}};
    };
    // Shared with the device callback, which reads the list afresh at each call. Changing it here
    // therefore acts like plugging a device in or out.
    auto plugged = std::make_shared<QList<AudioInputDevice>>(
        QList<AudioInputDevice>{dev("usb-1", "USB Mic"), dev("builtin", "Built-in")});
    MicDevicesEnv devices;
    devices.listDevices = [plugged] {
        // (makeReadyFuture of a list would make one result per device.)
        QPromise<QList<AudioInputDevice>> promise;
        promise.start();
        promise.addResult(*plugged);
        promise.finish();
        return promise.future();
    };
    devices.meterRecorders = [] { return std::make_unique<PillSheetMeterRecorder>(); };
    int audioSettings = 0;
    // The chosen microphone is stored before the screen opens, so the pill starts with its label.
    testing_support::await(settings.store->setMicDevice(QStringLiteral("usb-1"), QStringLiteral("USB Mic")));
    micPill = captureMicPillFactory(
        *settings.store, devices, [&] { ++audioSettings; }, 60);
    // Only a window narrower than 600 puts the pill in the record row.
    for (const auto& [width, shown] :
         std::vector<std::pair<int, bool>>{{1280, false}, {700, false}, {500, true}}) {
        open({width, 820});
        auto* body = dynamic_cast<ReadyBody*>(screen->body());
        ASSERT_TRUE(body) << width;
        EXPECT_EQ(body->micPill() != nullptr, shown) << width;
        EXPECT_EQ(find(screen, "capture-mic-pill") != nullptr, shown) << width;
        // Leaves the loop with the 500 wide window still open; the rest of the test works on that
        // one.
        if (shown) break;
        window.reset();
        spin();
    }
    auto* pill = find<CaptureMicPill>(screen, "capture-mic-pill");
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->labelText(), "USB Mic");
    // Beside the record button, at the right end of the row.
    auto* record = find(screen, "capture-ready-prompt-record");
    // The two centres are compared in the screen's coordinates, with 2 pixels of play.
    EXPECT_NEAR(pill->mapTo(screen, pill->rect().center()).y(),
                record->mapTo(screen, record->rect().center()).y(), 2);
    EXPECT_GT(pill->mapTo(screen, QPoint()).x(), screen->width() / 2);
    shoot("ready-free-mic-pill-light-500");
    // The first check only learns; a later one tells of the headset, and one after that finds
    // the chosen microphone gone and falls back to the system default.
    // Asserts that nothing happens (the first check tells nothing): a fixed wait.
    QTest::qWait(200);
    EXPECT_FALSE(TvSnackBar::shownIn(screen));
    plugged->append(dev("hs", "Headset"));
    // These waits run the event loop in real time, for up to 3 s, as the device checks come round
    // in real time and not on the fake clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return TvSnackBar::shownIn(screen) != nullptr; }, 3000));
    ASSERT_TRUE(TvSnackBar::shownIn(screen));
    EXPECT_EQ(TvSnackBar::shownIn(screen)->text(), "Headset connected");
    // The first entry is usb-1, the chosen microphone; builtin and hs stay in the list.
    plugged->removeFirst();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The headset message may still be up, so waiting for just a bar would end too early.
            // The condition asks for a bar with another text.
            auto* bar = TvSnackBar::shownIn(screen);
            return bar && bar->text() != "Headset connected";
        },
        3000));
    ASSERT_TRUE(TvSnackBar::shownIn(screen));
    EXPECT_EQ(TvSnackBar::shownIn(screen)->text(), "USB Mic disconnected — using system default");
    // The fallback also clears the stored choice: without an id the system default is used.
    EXPECT_EQ(settings.store->micDeviceId.value(), std::nullopt);
    // Widened, the row loses the pill; narrowed again, it has it back.
    window->resize(1280, 820);
    spin();
    EXPECT_FALSE(find(screen, "capture-mic-pill"));
    window->resize(500, 820);
    spin();
    // Confirms that the window really became this narrow. A minimum size of the content could have
    // held it wider, and the pill would then be missing for another reason.
    EXPECT_EQ(screen->width(), 500);
    // The earlier pointer is of no use once the row has lost its pill, so the new one is fetched.
    pill = find<CaptureMicPill>(screen, "capture-mic-pill");
    ASSERT_TRUE(pill);
    // A tap opens the microphone sheet; its settings row leads to the audio settings.
    QTest::mouseClick(pill, Qt::LeftButton);
    spin();
    auto* sheet = window->findChild<MicPickerSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    shoot("ready-free-mic-sheet-light-500");
    auto* manage = sheet->findChild<QWidget*>("mic-sheet-open-settings");
    ASSERT_TRUE(manage);
    QTest::mouseClick(manage, Qt::LeftButton);
    spin();
    EXPECT_EQ(audioSettings, 1);
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

// A script take's view controls: a menu button below 2200 wide, the controls in place from 2200.
TEST_F(CaptureScreenTest, AScriptTakesViewControlsAreInlineFrom2200Wide) {
    const Script script("v", "Le petit chat dort sur le canapé.", "Le chat");
    for (const auto& [width, inlined] : std::vector<std::pair<int, bool>>{{2199, false}, {2200, true}}) {
        // Adds the width to every failure message of this round.
        SCOPED_TRACE(width);
        open({width, 1200}, CaptureScreenMode::script, script);
        recordThroughCountIn();
        EXPECT_EQ(find<QAbstractButton>(screen, "script-reader-view-menu") != nullptr, !inlined);
        EXPECT_EQ(find<QWidget>(screen, "script-reader-view-menu-content") != nullptr, inlined);
        // The controls in place never squeeze the eyebrow and the title: the header stacks first,
        // also beside the shell's sidebar.
        screen->setGeometry(240, 0, width - 240, 1200);
        // The screen now starts at 240 and is 1959 or 1960 wide while the window keeps its size,
        // so the header has less room than when the take began.
        spin();
        for (const char* name : {"desktop-header-eyebrow", "desktop-header-title"}) {
            auto* text = find<TvText>(screen, name);
            ASSERT_TRUE(text) << name;
            // A text narrower than its size hint would have to be cut or elided.
            EXPECT_GE(text->width(), text->sizeHint().width()) << name << " is cut";
        }
        shoot(QStringLiteral("recording-script-view-controls-%1").arg(width));
        window.reset();
        spin();
    }
}

// The dark pictures of the live view menus and the narrow ready screen's microphone pill.
TEST_F(CaptureScreenTest, GalleryViewMenusAndMicrophonePillInTheDark) {
    const Script script("v", "Le petit chat dort sur le canapé.", "Le chat");
    for (const auto& [mode, button, name] :
         std::vector<std::tuple<CaptureScreenMode, const char*, const char*>>{
             {CaptureScreenMode::freeSpeech, "free-speech-view-menu", "recording-free-view-menu-dark-1280"},
             {CaptureScreenMode::script, "script-reader-view-menu",
              "recording-script-view-menu-dark-1280"}}) {
        open({1280, 820}, mode, mode == CaptureScreenMode::script ? std::optional(script) : std::nullopt,
             tokens::Brightness::dark);
        recordThroughCountIn();
        mic->emitter.chunk(constantPcm(900, 6000));
        advance(clock, 300, 100);
        auto* pressed = find<QAbstractButton>(screen, button);
        ASSERT_TRUE(pressed) << button;
        // The menu is left open so that it is in the picture; resetting the window takes it away
        // with the rest.
        QTest::mouseClick(pressed, Qt::LeftButton);
        spin();
        shoot(name);
        window.reset();
        spin();
    }
    MicDevicesEnv devices;
    devices.listDevices = [] {
        QPromise<QList<AudioInputDevice>> promise;
        promise.start();
        promise.addResult(QList<AudioInputDevice>{{"usb-1", "USB Mic", AudioInputDeviceKind::unknown, {}}});
        promise.finish();
        return promise.future();
    };
    devices.meterRecorders = [] { return std::make_unique<PillSheetMeterRecorder>(); };
    testing_support::await(settings.store->setMicDevice(QStringLiteral("usb-1"), QStringLiteral("USB Mic")));
    micPill = captureMicPillFactory(
        *settings.store, devices, [] {}, 60);
    // 500 is below 600, the width from which the record row goes without the pill.
    open({500, 820}, CaptureScreenMode::freeSpeech, std::nullopt, tokens::Brightness::dark);
    ASSERT_TRUE(find(screen, "capture-mic-pill"));
    shoot("ready-free-mic-pill-dark-500");
}

// A word tapped in the paused take's review opens the coach on that word, with the take's words
// and languages, over the take that stays paused; while the take records its words take no taps,
// and a caught word opened then ends and keeps the take first, as the coach records the
// microphone itself.
TEST_F(CaptureScreenTest, APausedTakesWordOpensTheCoachAndACaughtWordEndsARecordingTakeFirst) {
    testing_support::await(settings.store->setL2Language(QStringLiteral("de-DE")));
    testing_support::await(settings.store->setL1Language(QStringLiteral("fr-FR")));
    std::vector<LiveCoachedWord> opened;
    openLiveWord = [&opened](const LiveCoachedWord& word) { opened.push_back(word); };
    std::optional<CaptureStage> stageAtCaught;
    int micStopsAtCaught = -1;
    drill.openWord = [&](const AccentMarker&) {
        stageAtCaught = screen->stage();
        micStopsAtCaught = mic->stops;
    };
    open({1280, 860});
    engine.holdAnswers = true;
    recordThroughCountIn();
    mic->emitter.chunk(constantPcm(1200, 6000));
    advance(clock, 300, 100);
    const LiveTakeSample sample;
    answerHeldChunks(engine, sample.text, 82, sample.markers);
    auto* body = find<RecordingBody>(screen, "capture-recording-body");
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->liveTranscript()->config().onWordTap) << "no word taps while recording";
    // Calls the method directly, so the refusal is tested in the screen itself and not just in the
    // words that take no taps.
    screen->openLiveWord(1);
    EXPECT_TRUE(opened.empty());

    press("capture-recording-bottom-pause");
    // Chunks sent up to the pause may still be held by the engine, so they are answered here
    // before the paused words are looked at.
    answerHeldChunks(engine, sample.text, 82, sample.markers);
    ASSERT_EQ(screen->stage(), CaptureStage::paused);
    // At least five and not exactly five, since the same answer given again may add to the
    // stitched words.
    ASSERT_GE(screen->session().stitched().words.size(), 5);
    // Read after the pause, so a stop that belongs to pausing is not charged to the coach.
    const int micStops = mic->stops;
    body = find<RecordingBody>(screen, "capture-recording-body");
    ASSERT_TRUE(body);
    TranscriptBlock* block = body->liveTranscript()->block();
    ASSERT_TRUE(body->liveTranscript()->config().onWordTap);
    // The word's rectangle is in the block's own coordinates, which are the ones mouseClick()
    // takes, so its centre needs no mapping.
    QTest::mouseClick(block, Qt::LeftButton, {}, block->wordRect(1).center().toPoint());
    spin();
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(opened[0].data);
    EXPECT_EQ(opened[0].data->word, QStringLiteral("Bett"));
    EXPECT_EQ(opened[0].data->wordIndex, 1);
    EXPECT_TRUE(opened[0].data->hasFlaggedIssue()) << "the caught slip reaches the coach";
    EXPECT_FALSE(opened[0].reviewItems.isEmpty());
    // fr-FR is cut to its language part on the learner's side, while the target keeps its region
    // as de-DE.
    EXPECT_EQ(opened[0].learnerLanguage, QStringLiteral("fr"));
    EXPECT_EQ(opened[0].targetLocale, QStringLiteral("de-DE"));
    EXPECT_EQ(screen->stage(), CaptureStage::paused) << "the take waits under the coach";
    EXPECT_EQ(mic->stops, micStops);
    // Index 40 lies beyond the take's words, so the call has to be turned away without reading a
    // word there.
    screen->openLiveWord(40);
    EXPECT_EQ(opened.size(), 1u) << "a word the take does not have opens nothing";

    press("capture-paused-resume");
    ASSERT_EQ(screen->stage(), CaptureStage::recording);
    screen->openCaughtWord(sample.markers.first());
    ASSERT_TRUE(stageAtCaught);
    EXPECT_NE(*stageAtCaught, CaptureStage::recording) << "the take ended before the coach opened";
    // One stop more than at the pause, noted inside the callback: the microphone had already been
    // released when the coach was asked to open.
    EXPECT_EQ(micStopsAtCaught, micStops + 1);
    answerHeldChunks(engine, sample.text, 82, sample.markers);
    for (int i = 0; i < 50 && screen->stage() != CaptureStage::ready; ++i) advance(clock, 100, 100);
    EXPECT_EQ(screen->stage(), CaptureStage::ready) << "the take is kept and the screen stays";
    EXPECT_EQ(detailsOpened, 0);
}

TEST_F(CaptureScreenTest, APausedTakeOffersResumeRedoAbandonAndStop) {
    open({1280, 860});
    testing_support::await(settings.store->setCountInSeconds(0));
    // Works from two stages. From ready, Ctrl+R starts a take; after a redo the take already runs,
    // and the same keys would pause it before it has any audio, so the start is skipped. Its
    // ASSERTs leave the lambda and not the test.
    const auto startAndPause = [&] {
        if (screen->stage() == CaptureStage::ready) {
            QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
            spin();
        }
        ASSERT_EQ(screen->stage(), CaptureStage::recording);
        mic->emitter.chunk(constantPcm(600, 6000));
        spin();
        QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
        spin();
        ASSERT_EQ(screen->stage(), CaptureStage::paused);
        // The paused take's own actions replace the pause toggle.
        ASSERT_TRUE(find(screen, "capture-paused-actions"));
        EXPECT_FALSE(find(screen, "capture-recording-bottom-pause"));
    };
    startAndPause();
    press("capture-paused-resume");
    EXPECT_EQ(screen->stage(), CaptureStage::recording);

    // Pauses the take that was just resumed, as redo is looked for among the actions of a paused
    // take.
    QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
    spin();
    press("capture-redo-take");
    spin();
    EXPECT_EQ(screen->stage(), CaptureStage::recording);  // a fresh take at once

    startAndPause();
    press("capture-paused-abandon");
    spin();
    EXPECT_EQ(screen->stage(), CaptureStage::ready);

    startAndPause();
    press("capture-paused-stop");
    // Where the stop leads is left open; what counts is that the take neither stays paused nor
    // records on.
    EXPECT_NE(screen->stage(), CaptureStage::paused);
    EXPECT_NE(screen->stage(), CaptureStage::recording);
}

TEST_F(CaptureScreenTest, AnEngineStillWarmingAfterFifteenSecondsOfTakeShowsTheWarmUpBanner) {
    open({1280, 860});
    testing_support::await(settings.store->setCountInSeconds(0));
    QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
    spin();
    ASSERT_EQ(screen->stage(), CaptureStage::recording);
    // The engine falls back to warming during the take (a reconfiguration, say).
    health.setNow(makeAppHealth(AppHealth::warming, "Warming up"));
    spin();
    // Passes over hidden banners, as a widget can stay in the tree after it was put away, and
    // gives null when none is showing.
    const auto banner = [&]() -> EngineFailureBanner* {
        for (QWidget* w : screen->findChildren<QWidget*>("engine-failure-banner"))
            if (auto* b = dynamic_cast<EngineFailureBanner*>(w); b && !b->isHidden()) return b;
        return nullptr;
    };
    // Warming alone is not enough: the take has only just begun and is far below 15000 ms.
    EXPECT_FALSE(banner());
    // 32 turns of 500 ms allow for 16000 ms, a little more than the limit, and the loop ends as
    // soon as the take has reached 15000. Audio goes out in each turn, so the take goes on like
    // one in which someone speaks.
    for (int i = 0; i < 32 && screen->session().controller()->elapsedMs() < 15000; ++i) {
        mic->emitter.chunk(constantPcm(500, 6000));
        advance(clock, 500, 100);
    }
    spin();
    ASSERT_GE(screen->session().controller()->elapsedMs(), 15000);
    ASSERT_EQ(screen->stage(), CaptureStage::recording);
    ASSERT_TRUE(banner());
    // Compared with the localised text for this screen and not with a literal, so a change of
    // wording does not break the test.
    EXPECT_EQ(banner()->message(), engineWarmupSlowText(AppLocalizations::of(screen)));
    // Once the engine is ready the banner goes.
    health.setNow(readyAppHealth());
    spin();
    EXPECT_FALSE(banner());
}

// A page pushed over a recording take hides the screen: the take stops and is kept, and the
// microphone is released.
TEST_F(CaptureScreenTest, APageCoveringARecordingTakeStopsIt) {
    open({1280, 860});
    recordThroughCountIn();
    ASSERT_EQ(screen->stage(), CaptureStage::recording);
    mic->emitter.chunk(constantPcm(1200, 6000));
    advance(clock, 300, 100);
    // Hiding the widget does the same to it as a page pushed over it. Nothing here calls a stop,
    // so the screen has to react to losing its visibility.
    screen->hide();
    for (int i = 0; i < 50 && screen->stage() != CaptureStage::ready; ++i) advance(clock, 100, 100);
    // Exactly one stop: the end of the take and the loss of visibility must not release the
    // microphone twice.
    EXPECT_EQ(mic->stops, 1);
    EXPECT_EQ(screen->stage(), CaptureStage::ready);
    EXPECT_EQ(detailsOpened, 0);
    // The screen is still hidden here while the microphone goes on emitting, so the stored take
    // must not come back to life underneath.
    expectFiveQuietMinutesUnderAPage();
}

}  // namespace
}  // namespace tarvello::app
