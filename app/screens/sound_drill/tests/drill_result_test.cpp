// The drill's result on a real database: its title by slipped rows, storing a take once (and no
// exercise session for a hosted drill), the minimal pair table and the zoom into one word.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "engine/dao/error_library.hpp"
#include "engine/scoring/mastery/sound_mastery_store.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/sound_drill/minimal_pair_screen.hpp"
#include "screens/sound_drill/tests/drill_fixture.hpp"
#include "screens/sound_drill/zoom_diff_screen.hpp"
#include "testsupport/volume/small_volume.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using session_testing::SessionLearner;
using session_testing::SessionWindow;
using session_testing::settled;

// Each row gets the `missed` note and the `off` segment kind, whatever its score. A test that
// reads a verdict from these rows therefore sees the effect of the score alone: `row(95)` carries
// the same note as `row(40)`.
DrillScoreRow row(int score, const QString& word = QStringLiteral("think")) {
    return {QStringLiteral("θ"), word, {DrillNoteKind::missed}, score, viz::PhoSegKind::off, false};
}

// The title counts rows by score against the thresholds passed in, not by their notes. With a good
// score of 85, the scores 90, 60 and 40 give 2 of 3, because only 90 is in the band. English takes
// the plural from the total, so one row reads "/θ/" and three read "/θ/s". An empty list has a
// title of its own, not "0 of 0" or a clean run.
TEST(DrillResultTitle, CountsTheRowsOutsideTheGoodBand) {
    PronunciationScoreThresholds strict;
    strict.goodScore = 85;
    // The default thresholds are used only with scores far from the edge, 50 and 95. These cases
    // hold as long as the default good score lies between the two.
    const PronunciationScoreThresholds balanced;
    struct Case {
        const char16_t* locale;
        QList<int> scores;
        PronunciationScoreThresholds thresholds;
        const char* title;
    } cases[] = {
        {u"en", {90, 60, 40}, strict, "2 of 3 /θ/s slipped"},
        {u"en", {50}, balanced, "1 of 1 /θ/ slipped"},
        {u"en", {95}, balanced, "Clean run · all /θ/s landed"},
        {u"en", {}, balanced, "No /θ/ to score"},
        {u"de", {90, 60, 40}, strict, "2 von 3 /θ/ daneben"},
        {u"de", {95}, balanced, "Sauberer Durchgang · jedes /θ/ saß"},
        {u"ru", {90, 60, 40, 30, 20}, strict, "Не вышло: 4 из 5 /θ/"},
    };
    for (const Case& c : cases) {
        QList<DrillScoreRow> rows;
        for (int s : c.scores) rows << row(s);
        const auto t = lookupAppLocalizations(AppLocale::fromTag(c.locale));
        EXPECT_EQ(drillResultTitle(*t, QStringLiteral("θ"), rows, c.thresholds), QString::fromUtf8(c.title));
    }
}

// The shared take: one sentence with three scored words, think 90, thing 60 and thick 40. The
// words of the rows also occur in the sentence, which the lookup of a word's IPA depends on. Tests
// change their own copy, so a new default here reaches every test that does not override it.
DrillRunResult result(const QString& language = QStringLiteral("en-US")) {
    DrillRunResult r;
    r.language = language;
    r.phoneme = QStringLiteral("θ");
    r.sentence =
        drill_testing::sentence(QStringLiteral("th-0"), QStringLiteral("I think this thing is thick."),
                                QStringLiteral("aɪ θɪŋk ðɪs θɪŋ ɪz θɪk"), QStringLiteral("θ"));
    // The overall score is deliberately distinct from the mean of the rows: 90, 60 and 40 average
    // about 63. A test that reads 72 back from the database thus knows it was taken from `overall`
    // and not worked out again from the rows.
    r.score.overall = 72;
    r.score.rows = {row(90), row(60, QStringLiteral("thing")), row(40, QStringLiteral("thick"))};
    r.startedAt = QDateTime(QDate(2025, 3, 3), QTime(10, 0), QTimeZone::utc());
    // Only the path matters to the storing tests, which read it back as text; this helper creates
    // no file there. Tests that draw the learner's lane replace the path with a written take or
    // reset it.
    r.audioPath = QStringLiteral("/tmp/drill-1.wav");
    return r;
}

// The learner is declared before the window because the window is built with its address. Members
// are destroyed in reverse order, so the window and its screens go while the learner still exists.
// Keep this order.
struct StoredDrill : ::testing::Test {
    SessionLearner learner;
    std::unique_ptr<SessionWindow> window = std::make_unique<SessionWindow>(&learner, QSize(1100, 800));

    // Pushes a result screen and returns once its storing has ended, so that a caller can query
    // the database at once. `recordSession` decides whether an exercise session goes with the
    // drill row, and `store` whether anything is written. An empty `overall` stands for a take
    // that measured nothing.
    DrillResultScreen* open(bool recordSession, bool store, std::optional<int> overall = 72) {
        DrillResultScreen::Config c;
        c.result = result();
        c.result.score.overall = overall;
        c.recordSession = recordSession;
        c.store = store;
        c.openLibrary = learner.opener();
        auto* screen = new DrillResultScreen(std::move(c));
        window->nav->push(screen);
        // `stored()` is waited for with `store` off as well, so its future has to finish even when
        // there is nothing to write.
        settled(screen->stored());
        session_testing::spinUntil([&] { return screen->header(); });
        return screen;
    }
    // Reads through a library opened for this call and closed again, so the tests see what reached
    // the database and not what a screen still holds in memory.
    std::vector<DrillAttempt> drills() const {
        auto library = settled(learner.opener()());
        auto rows = settled(library->queryRecentDrills("θ"));
        settled(library->close());
        return rows;
    }
};

TEST_F(StoredDrill, AStandaloneTakeStoresTheAttemptAndOneSessionOnce) {
    DrillResultScreen* screen = open(true, true);
    // The default thresholds apply here. Of 90, 60 and 40 only the first counts as good, which
    // gives 2 of 3.
    EXPECT_EQ(screen->header()->titleText()->shownText(), QStringLiteral("2 of 3 /θ/s slipped"));
    ASSERT_EQ(drills().size(), 1u);
    EXPECT_EQ(drills()[0].score, 72);
    EXPECT_EQ(drills()[0].audioPath, std::optional<std::string>("/tmp/drill-1.wav"));
    const auto sessions = learner.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].status, ExerciseSessionStatus::completed);
    ASSERT_EQ(learner.attempts(sessions[0].id).size(), 1u);
    // "Next prompt" opens the stored take's result again: nothing more is stored.
    open(true, false);
    // Both calls pass `recordSession` as true, so it is `store` alone that keeps the second screen
    // from writing. The counts of one cover the drill row and the session separately, since either
    // could be doubled without the other.
    EXPECT_EQ(drills().size(), 1u);
    EXPECT_EQ(learner.sessions().size(), 1u);
}

// The take card's number is the take's everywhere: the drill row, the session's attempt and
// the sound's mastery keep it; a later take that measured nothing keeps none and leaves the
// mastery as it was.
TEST_F(StoredDrill, TheTakesScoreIsStoredAsItsCardShowsIt) {
    // The order of the two rounds matters. The first stores 64 and sets the mastery; the second
    // stores an empty score in the same database and must still find 64. The other way round, the
    // empty take would have no earlier mastery to leave alone.
    for (const std::optional<int> overall : {std::optional<int>(64), std::optional<int>()}) {
        SCOPED_TRACE(overall.value_or(-1));
        open(true, true, overall);
        const auto takes = drills();  // newest first
        ASSERT_FALSE(takes.empty());
        EXPECT_EQ(takes[0].score, overall ? std::optional<std::int64_t>(*overall) : std::nullopt);
        std::vector<ExerciseAttemptRow> attempts;
        // Attempts are reached only through their session, so they are gathered over all sessions.
        // Every take here is standalone and brings one session with one attempt, which is why the
        // total must equal the number of takes: one in the first round, two in the second.
        for (const auto& session : learner.sessions())
            for (const auto& a : learner.attempts(session.id)) attempts.push_back(a);
        ASSERT_EQ(attempts.size(), takes.size());
        bool found = false;
        // The sessions' order is not relied on, so any attempt may match. Two empty optionals
        // compare equal and an empty one never equals 64, so the second round passes only if its
        // own attempt was stored without a score.
        for (const auto& a : attempts) found = found || a.score == takes[0].score;
        EXPECT_TRUE(found) << "the take's attempt keeps its score";
        auto library = settled(learner.opener()());
        const auto mastery = settled(SoundMasteryStore(library).load(QStringLiteral("en-US")));
        settled(library->close());
        ASSERT_TRUE(mastery.count(QStringLiteral("θ")));
        // The expected value is 64 in both rounds. If the empty take were counted as 0, or
        // averaged in, the second round would show a different number.
        EXPECT_EQ(mastery.at(QStringLiteral("θ")).score, 64);
    }
}

// A hosted take belongs to a session that its host keeps, so only the drill row is written. An
// extra session here would count the same practice twice.
TEST_F(StoredDrill, AHostedTakeStoresNoExerciseSession) {
    open(false, true);
    EXPECT_EQ(drills().size(), 1u);
    EXPECT_TRUE(learner.sessions().empty());
}

// A take that cannot be stored is told in the learner's language (a full disk as a full disk,
// with what to do), never lost in silence; the result still shows.
TEST(UnstoredDrill, ATakeThatCannotBeStoredIsToldInTheLearnersLanguage) {
    SessionLearner learner;
    testsupport::SmallVolume volume(learner.dir.filePath(QStringLiteral("small")), "1m");
    if (!volume.mounted()) GTEST_SKIP() << volume.whyNot();
    const QString fullDisk = QDir(volume.path()).filePath(AppDatabase::fileName());
    // The database is opened and its schema written before `fill()`. The other way round, the
    // opening itself would fail, and the test would no longer reach the case of a working library
    // whose write finds no room.
    auto opened = settled(AppDatabase::openAt(fullDisk));  // its schema made while there is room
    volume.fill();
    // The two cases fail at different points and must be told differently. On the full disk the
    // library opens and the write fails; in the other the library never opens, so the general
    // message for a failed save is expected.
    struct Case {
        const char* what;
        std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> open;
        QString told;
    } cases[] = {
        {"a full disk", [opened] { return ErrorLibrary::openOn(opened, NotationServices{}); },
         lookupAppLocalizations(AppLocale::fromTag(u"de"))->captureDiskFull()},
        {"a library that does not open",
         [] {
             return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
                 std::make_exception_ptr(std::runtime_error("no database")));
         },
         lookupAppLocalizations(AppLocale::fromTag(u"de"))->captureSaveFailed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionWindow window(&learner, QSize(1100, 800), tokens::ThemeMode::light, u"de");
        DrillResultScreen::Config config;
        config.result = result();
        config.recordSession = true;
        config.openLibrary = c.open;
        auto* screen = new DrillResultScreen(std::move(config));
        window.nav->push(screen);
        settled(screen->stored());
        // The notice is waited for separately, as `stored()` finishing does not promise that it is
        // on screen already. `stored()` itself must finish in both failing cases, or the wait
        // above would never get past it.
        ASSERT_TRUE(session_testing::spinUntil([&] { return TvSnackBar::shownIn(screen) != nullptr; }));
        EXPECT_EQ(TvSnackBar::shownIn(screen)->text(), c.told);
        EXPECT_TRUE(screen->header()) << "the result shows all the same";
    }
}

// A drill closed after a restarted take records one abandoned session dated at that take; one
// closed while its prompt is scored records none.
TEST_F(StoredDrill, ADrillLeftWithoutAScoreRecordsOneAbandonedSession) {
    // Both rounds write to the same database and are checked together at the end. The scored round
    // must add nothing and the restarted one exactly one session, so a wrongly recorded scored
    // drill would show as a count of two.
    for (bool scored : {true, false}) {
        SCOPED_TRACE(scored);
        drill_testing::DrillRig rig;
        rig.openLibrary = learner.opener();
        DrillScreen::Config c;
        c.phoneme = QStringLiteral("θ");
        c.catalog = drill_testing::catalog();
        c.services = rig.services();
        // A `QPointer` turns null when its object is destroyed, so the explicit delete below does
        // nothing if the drill has already gone.
        QPointer<DrillScreen> drill = new DrillScreen(std::move(c));
        window->nav->push(drill);
        ASSERT_TRUE(session_testing::spinUntil([&] { return drill->isVisible(); }));
        drill->startRecording();
        ASSERT_TRUE(
            session_testing::spinUntil([&] { return drill->takeState() == YourTakeState::recording; }));
        rig.feed();
        if (scored) {
            drill->stopAndAnalyze();
            ASSERT_TRUE(session_testing::spinUntil([&] { return !rig.analyses.empty(); }));
            // The rig holds each analysis open until the test answers it. Closing the drill only
            // after `score()` has a value makes sure that this round leaves a drill with a score,
            // not one still waiting for it.
            rig.analyses.back().reply.complete(drill_testing::analysis());
            ASSERT_TRUE(session_testing::spinUntil([&] { return drill->score().has_value(); }));
        } else {
            drill->restartTake();
        }
        for (auto& shown : rig.pushed) delete shown.data();
        delete drill.data();
        // Nothing can be waited for when the expected result is that no row appears. Waiting for
        // rest gives a wrongly started write time to land, so that the final count can catch it.
        if (scored) test_wait::waitForRest();  // what it would store
    }
    // The left drill's session is closed on the database thread: waited for, not timed.
    session_testing::spinUntil([&] {
        // The row can be visible while it is still in progress, so the number of sessions alone is
        // not enough to stop waiting. If the wait runs out, the checks below report what was
        // found.
        const auto stored = learner.sessions();
        return stored.size() == 1 && stored[0].status != ExerciseSessionStatus::inProgress;
    });
    const auto sessions = learner.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].status, ExerciseSessionStatus::abandoned);
    EXPECT_EQ(sessions[0].l2Code, std::optional<std::string>("en-US"));
}

// The pair for θ comes from the table. A sound without an entry, here ŋ, still gets a usable pair
// made of placeholder words and "?" as the contrast sound, so the screen has something to show for
// every phoneme.
TEST(DrillMinimalPair, TheTableAndItsFallback) {
    const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    EXPECT_EQ(drillMinimalPairTitle(*english, drillMinimalPairFor(QStringLiteral("θ"))),
              QStringLiteral("“think” vs. “sink”"));
    EXPECT_EQ(drillMinimalPairFor(QStringLiteral("θ")).contrastSound, QStringLiteral("s"));
    const DrillMinimalPair other = drillMinimalPairFor(QStringLiteral("ŋ"));
    EXPECT_EQ(drillMinimalPairTitle(*english, other), QStringLiteral("“target” vs. “contrast”"));
    EXPECT_EQ(other.contrastSound, QStringLiteral("?"));
}

// Times are fractions of the whole take, not seconds. The word "think" covers 0.15 to 0.55 in four
// units that touch, with gaps of 0.05 before and after it. Other tests rely on these numbers and
// on index 1 being its θ.
std::vector<viz::PhoSeg> thinkSegments() {
    // "I think this": one unit per phoneme, gaps between words.
    std::vector<viz::PhoSeg> segs;
    auto add = [&](const char* label, double a, double b, const char* word) {
        viz::PhoSeg s;
        s.label = QString::fromUtf8(label);
        s.start = a;
        s.end = b;
        s.word = QString::fromUtf8(word);
        segs.push_back(s);
    };
    add("aɪ", 0.00, 0.10, "I");
    add("θ", 0.15, 0.25, "think");
    add("ɪ", 0.25, 0.35, "think");
    add("ŋ", 0.35, 0.45, "think");
    add("k", 0.45, 0.55, "think");
    add("ð", 0.60, 0.70, "this");
    return segs;
}

TEST(ZoomDiff, TheWordWindowItsIpaAndTheHeadline) {
    const auto segs = thinkSegments();
    // The word is matched without regard to case. The window runs from the start of its first unit
    // to the end of its last, here 0.15 to 0.55, and leaves out the gaps around it.
    const auto window = zoomWindowForWord(segs, QStringLiteral("Think"));
    ASSERT_TRUE(window);
    EXPECT_DOUBLE_EQ(window->start, 0.15);
    EXPECT_DOUBLE_EQ(window->end, 0.55);
    EXPECT_EQ(zoomWordSegments(segs, QStringLiteral("think")).size(), 4u);
    EXPECT_FALSE(zoomWindowForWord(segs, QStringLiteral("thick")));
    // A word without units gives no window but all six units, so a caller still has something to
    // draw. "thick" is in the sentence but not among the units, which shows that the two lookups
    // use different sources.
    EXPECT_EQ(zoomWordSegments(segs, QStringLiteral("thick")).size(), segs.size());
    EXPECT_EQ(zoomIpaForWord(result().sentence, QStringLiteral("think")), QStringLiteral("θɪŋk"));
    // The sentence ends in "thick." with a full stop, and the word is still found without it. A
    // word that the sentence lacks comes back as it was given, as "zebra" does.
    EXPECT_EQ(zoomIpaForWord(result().sentence, QStringLiteral("thick")), QStringLiteral("θɪk"));
    EXPECT_EQ(zoomIpaForWord(result().sentence, QStringLiteral("zebra")), QStringLiteral("zebra"));
    const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    // Written like a time on purpose: two digits at least after the point.
    EXPECT_EQ(zoomHeadlineEyebrow(*english, 42), QStringLiteral("WORD · 0.42S"));
    EXPECT_EQ(zoomHeadlineEyebrow(*english, 7), QStringLiteral("WORD · 0.07S"));
    // The score is padded to two digits and placed after "0."; it is not divided by 100. So 7
    // becomes 0.07, and 100 becomes 0.100 rather than 1.00.
    EXPECT_EQ(zoomHeadlineEyebrow(*english, 100), QStringLiteral("WORD · 0.100S"));
}

// The headline names the sound said in the target's place, never a word of the row's note: a
// substitution's heard sound, the first sound of a heard word that differs from the one expected,
// or the learner's segment that stood for the target; nothing where none is known.
TEST(ZoomDiff, TheHeadlineNamesTheSoundSaid) {
    // Only the note varies between these rows; sound, word and score stay fixed. A difference in
    // the result then comes from the note or from the score model's segments.
    const auto noted = [](DrillNote note) {
        return DrillScoreRow{
            QStringLiteral("θ"), QStringLiteral("think"), note, 40, viz::PhoSegKind::off, false};
    };
    DrillScoreModel plain;
    DrillScoreModel heardT;
    heardT.userSegs = thinkSegments();
    // Index 1 is the θ of "think". Its label is what was heard and `expected` is what should have
    // been said, and this pair lets a row whose note names no sound still yield "t".
    heardT.userSegs[1].label = QStringLiteral("t");
    heardT.userSegs[1].expected = QStringLiteral("θ");
    const struct {
        const char* what;
        DrillScoreModel score;
        DrillScoreRow row;
        std::optional<QString> said;
    } cases[] = {
        {"a heard sound", plain, noted({DrillNoteKind::heardFor, "s", "/θ/"}), QStringLiteral("s")},
        {"a heard word", plain, noted({DrillNoteKind::heardFor, "fɪŋk", "θɪŋk"}), QStringLiteral("f")},
        {"the segment that stood for it", heardT, noted({DrillNoteKind::work}), QStringLiteral("t")},
        {"said as itself", plain, noted({DrillNoteKind::heardFor, "θ", "/θ/"}), std::nullopt},
        {"nothing heard in its place", plain, noted({DrillNoteKind::work}), std::nullopt},
    };
    // Slashes do not count in the comparison, so a heard "θ" for "/θ/" is the sound itself and
    // yields nothing. For whole words the first difference decides: "fɪŋk" against "θɪŋk" gives
    // "f". The `plain` model has no segments, so there only the note can supply a sound.
    for (const auto& c : cases) EXPECT_EQ(zoomSoundSaid(c.score, c.row), c.said) << c.what;

    SessionWindow window(nullptr, QSize(390, 844));
    DrillRunResult r = result();
    r.audioPath.reset();
    r.score = heardT;
    auto* zoom = new ZoomDiffScreen({.result = r, .row = noted({DrillNoteKind::work})});
    window.nav->push(zoom);
    ASSERT_TRUE(session_testing::spinUntil([&] { return zoom->header() && zoom->isVisible(); }));
    auto* line = zoom->findChild<QLabel*>(QStringLiteral("drill-zoom-word"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->accessibleName(), QStringLiteral("/t/ → /θ/"));
    EXPECT_FALSE(line->text().contains(QStringLiteral("work")));
    // Heights mean something only once the layout has settled. Measured earlier, the header could
    // still have its height from before the title wrapped.
    test_wait::waitForRest();
    EXPECT_GE(zoom->header()->height(), zoom->header()->heightForWidth(zoom->header()->width()))
        << "the wrapped title is not cut";
    // At a phone's width the title wraps rather than being cut.
    EXPECT_EQ(zoom->header()->titleText()->shownText(), QStringLiteral("What went wrong on \"think\""));
}

TEST(ZoomDiff, A54TakesTheErrorColourAnd55TheTertiary) {
    SessionWindow window(nullptr);
    const tokens::TvColorScheme& scheme = tokens::schemeOf(&window);
    // The two scores sit on either side of the edge: 54 is the last to take the error colour and
    // 55 the first to take the tertiary one. Moving the limit by a single point breaks one of
    // them.
    for (auto [score, colour] : {std::pair{54, scheme.error}, std::pair{55, scheme.tertiary}}) {
        DrillRunResult r = result();
        r.audioPath.reset();
        r.score.userSegs = thinkSegments();
        auto* zoom = new ZoomDiffScreen({.result = r, .row = row(score)});
        window.nav->push(zoom);
        ASSERT_TRUE(session_testing::spinUntil([&] { return zoom->header(); }));
        EXPECT_EQ(zoom->accent(), QColor::fromRgba(colour)) << score;
        // This is the screen's own `window()`, the word's stretch of the take, which is empty for
        // a word left out. It is not `QWidget::window()`, which never returns null.
        EXPECT_TRUE(zoom->window());
        EXPECT_EQ(zoom->header()->titleText()->shownText(), QStringLiteral("What went wrong on \"think\""));
        // Without a take the learner's lane is the placeholder.
        EXPECT_TRUE(zoom->findChild<QLabel*>(QStringLiteral("drill-zoom-lane-unavailable")));
        window.nav->pop();
    }
}

// At a phone's and a narrow window's width the zoom fits its page: nothing scrolls sideways,
// however long the word.
TEST(ZoomDiff, FitsAPhonesWidthWithoutScrollingSideways) {
    // Neither word occurs in the segments or the sentence, so the zoom is also laid out here with
    // its fallbacks for both.
    for (const int width : {390, 620})
        for (const QString& word : {QStringLiteral("Thought"), QStringLiteral("thoughtfulness")}) {
            SCOPED_TRACE(width);
            SessionWindow window(nullptr, QSize(width, 844));
            DrillRunResult r = result();
            r.audioPath.reset();
            r.score.userSegs = thinkSegments();
            auto* zoom = new ZoomDiffScreen({.result = r, .row = row(46, word)});
            window.nav->push(zoom);
            ASSERT_TRUE(session_testing::spinUntil([&] { return zoom->header() && zoom->isVisible(); }));
            test_wait::waitForRest();
            auto* scroll = zoom->findChild<QScrollArea*>();
            ASSERT_TRUE(scroll);
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << word.toStdString();
            // A hidden scroll bar alone proves little, since a bar switched off by policy is
            // hidden even when the content is too wide. So the page's width is compared with the
            // viewport too, and then the right edge of each visible named widget; the message
            // gives the minimum width to show which one pushed the page out.
            EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << word.toStdString();
            for (QWidget* w : scroll->widget()->findChildren<QWidget*>())
                if (w->isVisible() && !w->objectName().isEmpty())
                    EXPECT_LE(w->mapTo(scroll->viewport(), QPoint(w->width(), 0)).x(),
                              scroll->viewport()->width())
                        << word.toStdString() << " " << w->objectName().toStdString() << " min "
                        << w->minimumSizeHint().width();
            window.nav->pop();
        }
}

}  // namespace
}  // namespace tarvello::app

// (Appended) every drill state, the result, the pair and the zoom, light and dark, wide and narrow.
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/core/typed_children.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/take_review/waveform_host.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace tarvello::app {
namespace {

// Writes three seconds of 16-bit mono at 16,000 samples a second: 48,000 samples, 96,000 bytes,
// all filled by the loop. The volume changes in blocks of 1,600 samples, or 0.1 s, with one quiet
// block and then two loud ones, so the waveform has a visible shape. The loud peak is half of full
// scale and cannot overflow.
QString writeTake(const QString& path) {
    QByteArray pcm(16000 * 2 * 3, Qt::Uninitialized);
    for (int i = 0; i < 16000 * 3; ++i) {
        const double envelope = (i / 1600) % 3 == 0 ? 0.05 : 0.5;
        qToLittleEndian<qint16>(qint16(32767 * envelope * std::sin(i * 0.07)), pcm.data() + 2 * i);
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(wrapPcmAsWav(pcm));
    return path;
}

// The zoom on `row` of a 3-second take of "I think this", pushed onto the window.
ZoomDiffScreen* zoomOnTake(SessionWindow& window, const QTemporaryDir& dir, const DrillScoreRow& row) {
    DrillRunResult r = result();
    r.audioPath = writeTake(dir.filePath("take.wav"));
    r.score.userSegs = thinkSegments();
    auto* zoom = new ZoomDiffScreen({.result = r, .row = row});
    window.nav->push(zoom);
    return zoom;
}

// The learner's lane shows and plays the word's stretch of the take only: "think" lies from 0.15
// to 0.55 of a 3-second take, so the lane is 1.2 s long, its segments span it whole and the
// player it drives plays from 0.45 s of the file.
TEST(ZoomDiff, TheLearnersLaneIsCutToTheWord) {
    SessionWindow window(nullptr, QSize(1100, 800));
    QTemporaryDir dir;
    auto* zoom = zoomOnTake(window, dir, row(42));
    auto* lane = childOfType<WaveformReviewWithEnvelope>(zoom, QStringLiteral("drill-zoom-take"));
    ASSERT_TRUE(lane);
    // The take's length is not known at once. Until the lane has it, the fractions cannot be
    // turned into times, so nothing in the view is checked before this.
    ASSERT_TRUE(session_testing::spinUntil([&] { return !lane->infoPending(); }));
    const WaveformHostView& shown = lane->view();
    EXPECT_TRUE(shown.trimmed);
    EXPECT_NEAR(shown.window.start, 0.15, 1e-9);
    EXPECT_NEAR(shown.window.end, 0.55, 1e-9);
    // Durations are in microseconds: 0.55 − 0.15 is 0.4 of 3 s, or 1.2 s. The tolerance is one
    // millisecond.
    EXPECT_NEAR(double(shown.duration.count()), 1.2e6, 1e3);
    ASSERT_EQ(shown.segments.size(), 4u);
    // Inside the lane the segments are rescaled to the window: 0.15 becomes (0.15 − 0.15) / 0.4 =
    // 0, and 0.55 becomes 0.4 / 0.4 = 1.
    EXPECT_NEAR(shown.segments.front().start, 0.0, 1e-9);
    EXPECT_NEAR(shown.segments.back().end, 1.0, 1e-9);
    // The review's axis runs over the window, and its player is the one cut to it.
    auto* source = dynamic_cast<const viz::PhonemesSource*>(lane->review()->config().source.get());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->duration, shown.duration);
    ASSERT_TRUE(lane->trimmedPlayer());
    EXPECT_EQ(lane->effectivePlayer(), lane->trimmedPlayer());
    EXPECT_EQ(lane->trimmedPlayer()->trimmedDuration(), shown.duration);
    EXPECT_NEAR(double(lane->trimmedPlayer()->rawOffset().count()), 0.45e6, 1e3);
}

// Where the take has times for the word, the lane cuts the word's own stretch: "think" said from
// 0.6 to 0.8 of the take, where the even layout of the line puts it at 0.15–0.55.
TEST(ZoomDiff, TheLaneCutsTheWordsOwnStretchWhereTheTakeHasOne) {
    SessionWindow window(nullptr, QSize(1100, 800));
    QTemporaryDir dir;
    DrillScoreRow said = row(42);
    // A window on the row takes precedence over the one derived from the segments. The two do not
    // overlap, so a lane that used the wrong one could not pass by chance.
    said.window = viz::FractionRange{0.6, 0.8};
    auto* zoom = zoomOnTake(window, dir, said);
    auto* lane = childOfType<WaveformReviewWithEnvelope>(zoom, QStringLiteral("drill-zoom-take"));
    ASSERT_TRUE(lane);
    ASSERT_TRUE(session_testing::spinUntil([&] { return !lane->infoPending(); }));
    const WaveformHostView& shown = lane->view();
    EXPECT_NEAR(shown.window.start, 0.6, 1e-9);
    EXPECT_NEAR(shown.window.end, 0.8, 1e-9);
    ASSERT_EQ(shown.segments.size(), 4u) << "the word's sounds laid over its own stretch";
    EXPECT_NEAR(shown.segments.front().start, 0.0, 1e-9);
    EXPECT_NEAR(shown.segments.back().end, 1.0, 1e-9);
    ASSERT_TRUE(lane->trimmedPlayer());
    // 0.6 of 3 s is 1.8 s, so playback follows the row's window too, not just the drawing.
    EXPECT_NEAR(double(lane->trimmedPlayer()->rawOffset().count()), 1.8e6, 1e3);
}

// A word left out is said to be: its title, what was done and what to do, and no tongue instruction;
// the lane shows the whole take, which holds nothing of the word.
TEST(ZoomDiff, AWordLeftOutIsToldAsLeftOutWithoutATongueInstruction) {
    SessionWindow window(nullptr, QSize(1100, 800));
    QTemporaryDir dir;
    DrillScoreRow left = row(50);
    left.note = {DrillNoteKind::leftOut};
    auto* zoom = zoomOnTake(window, dir, left);
    ASSERT_TRUE(session_testing::spinUntil([&] { return zoom->header(); }));
    EXPECT_EQ(zoom->header()->titleText()->shownText(), QStringLiteral("\"think\" was left out"));
    EXPECT_FALSE(zoom->window());
    const auto cellText = [&](int i) {
        // Joins the cell's label texts with a bar. A missing cell gives an empty string, so the
        // comparisons below fail cleanly instead of reading through a null pointer.
        QStringList texts;
        if (auto* cell = zoom->findChild<QWidget*>(QStringLiteral("drill-zoom-fix-%1").arg(i)))
            for (auto* l : cell->findChildren<QLabel*>()) texts << l->text();
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_EQ(cellText(0), QStringLiteral("WHAT YOU DID|word left out"));
    EXPECT_EQ(cellText(1),
              QStringLiteral("WHAT TO DO|Read the whole line again and say every word, \"think\" too."));
    EXPECT_EQ(zoom->findChild<QWidget*>(QStringLiteral("drill-zoom-fix-2")), nullptr)
        << "no how-to-feel cell";
    auto* lane = childOfType<WaveformReviewWithEnvelope>(zoom, QStringLiteral("drill-zoom-take"));
    ASSERT_TRUE(lane);
    ASSERT_TRUE(session_testing::spinUntil([&] { return !lane->infoPending(); }));
    EXPECT_FALSE(lane->view().trimmed);
    EXPECT_TRUE(lane->view().segments.empty()) << "no stretch of the take drawn as the word";
}

// Saves nine pictures for each pairing of two themes and two sizes, 36 in all, and checks only
// that each could be written. Every pairing has its own window and rig, while the states within it
// follow one another on the same drill, so their order cannot be changed freely.
TEST(DrillGallery, EveryStateLightAndDarkWideAndNarrow) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("drill"));
    QDir().mkpath(dir);
    for (const auto mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark}) {
        const QString theme = mode == tokens::ThemeMode::light ? "light" : "dark";
        for (const QSize size : {QSize(1200, 860), QSize(620, 900)}) {
            SessionWindow window(nullptr, size, mode);
            const auto save = [&](const QString& name) {
                test_wait::waitForRest();
                // The two-argument `arg` fills %1 and %2 together and the width then fills %3, as
                // in "idle-light-1200.png". The width keeps the two sizes from overwriting each
                // other.
                const QString file =
                    QDir(dir).filePath(QString("%1-%2-%3.png").arg(name, theme).arg(size.width()));
                EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
            };
            drill_testing::DrillRig rig;
            DrillScreen::Config c;
            c.phoneme = QStringLiteral("θ");
            c.catalog = drill_testing::catalog();
            c.services = rig.services();
            auto* drill = new DrillScreen(std::move(c));
            window.nav->push(drill);
            session_testing::spinUntil([&] { return drill->isVisible(); });
            save("idle");
            drill->startRecording();
            session_testing::spinUntil([&] { return drill->takeState() == YourTakeState::recording; });
            // The loudness climbs from 0.3 to about 1.16 over seven chunks and starts again, so
            // the recording picture shows a changing level. The peak is about 10,400, well within
            // 16 bits.
            for (int i = 0; i < 30; ++i) {
                QByteArray chunk(2560, Qt::Uninitialized);
                for (int k = 0; k < 1280; ++k)
                    qToLittleEndian<qint16>(qint16(9000 * std::sin(k * 0.1) * (0.3 + (i % 7) / 7.0)),
                                            chunk.data() + 2 * k);
                rig.recorder->emitters.back().chunk(chunk);
            }
            save("recording");
            drill->stopAndAnalyze();
            session_testing::spinUntil([&] { return !rig.analyses.empty(); });
            save("analyzing");
            // The first analysis is failed on purpose to reach the failed state. The retry then
            // adds a second one, and so the wait below is for a size of two: with "not empty" it
            // would pass at once, and `back()` could still be the analysis already answered.
            rig.analyses.back().reply.fail(
                std::make_exception_ptr(std::runtime_error("The engine did not answer.")));
            session_testing::spinUntil([&] { return drill->takeState() == YourTakeState::failed; });
            save("failed");
            drill->startRecording();
            session_testing::spinUntil([&] { return drill->takeState() == YourTakeState::recording; });
            rig.feed();
            drill->stopAndAnalyze();
            session_testing::spinUntil([&] { return rig.analyses.size() == 2; });
            rig.analyses.back().reply.complete(drill_testing::analysis());
            session_testing::spinUntil([&] { return rig.pushed.size() == 1; });
            rig.services().pop(drill);
            save("scored");

            DrillRunResult r = result();
            r.audioPath = writeTake(rig.dir.filePath("take.wav"));
            r.score.userSegs = thinkSegments();
            auto* shown = new DrillResultScreen({.result = r});
            window.nav->push(shown);
            save("result");
            window.nav->push(new MinimalPairScreen({.result = r}));
            save("minimal-pair");
            window.nav->push(new ZoomDiffScreen({.result = r, .row = row(42)}));
            save("zoom");
            // The score of 50 is the same kind of low score as the 42 above; it is the `leftOut`
            // note that makes this picture differ.
            DrillScoreRow left = row(50);
            left.note = {DrillNoteKind::leftOut};
            window.nav->push(new ZoomDiffScreen({.result = r, .row = left}));
            save("zoom-left-out");
        }
    }
}

// The zoom on a sound said as another, at a phone's width and a wide window's.
TEST(DrillGallery, TheZoomOnASoundSaidAsAnotherAt390And1600) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("drill"));
    QDir().mkpath(dir);
    for (const auto mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark})
        for (const int width : {390, 1600}) {
            SessionWindow window(nullptr, QSize(width, 900), mode);
            QTemporaryDir takes;
            DrillScoreRow said = row(38);
            // The note names the sound heard, so the headline can show it against the target. The
            // rows from `row()` carry a note that names none, which the gallery above already
            // covers.
            said.note = {DrillNoteKind::heardFor, QStringLiteral("s"), QStringLiteral("/θ/")};
            zoomOnTake(window, takes, said);
            test_wait::waitForRest();
            const QString file =
                QDir(dir).filePath(QString("zoom-said-%1-%2.png")
                                       .arg(mode == tokens::ThemeMode::light ? "light" : "dark")
                                       .arg(width));
            EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        }
}

}  // namespace
}  // namespace tarvello::app
