// The exercise history and the review of one session over a real SQLite file of a learner of
// French: word-practice sessions of the workspace and of another one, sessions of other kinds,
// their attempts and the repair attempts they name; what each screen lists, pages and opens.
// Sheets into <build>/gallery/training.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

#include "engine/dao/error_library.hpp"
#include "engine/srs/fsrs_due_queue.hpp"
#include "l10n/localization.hpp"
#include "screens/home/tests/shell_fixture.hpp"
#include "screens/training_history/training_exercise_review_screen.hpp"
#include "screens/training_history/training_history_screen.hpp"
#include "screens/training_history/training_history_tab_button.hpp"
#include "screens/word_practice/word_practice_selection.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/error_formatters.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace tarvello::app {
namespace {

using namespace tarvello::app::testing;

// Runs the history list and the session review against a real database. Learner writes sessions,
// attempts, repairs and slips through ErrorLibrary, closing it after each write, and the screens
// read them back through the same kind of opener. Loading is asynchronous, so the tests pump the
// event loop with waitUntil or ready, let the window settle and look widgets up by object name.
// Replaced actions record what a screen hands on, in place of real pages. The last test follows
// stored repairs into the coach's choice of words.
std::shared_ptr<const tarvello::app::AppLocalizations> englishTexts() {
    using namespace tarvello::app;
    return lookupAppLocalizations(AppLocale::fromTag(u"en"));
}

// Processes events while it waits, because the work it waits for may need this thread's event
// loop. The condition is asked once more at the end, so one that came true in the last pass still
// counts.
template <class Done>
bool waitUntil(Done done, int ms = 20'000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Waits for the future and returns its value; result() rethrows an exception stored in it. For a
// void future only the finishing is checked.
template <class T>
T ready(QFuture<T> f) {
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(waitUntil([&] { return f.isFinished(); }));
    if constexpr (!std::is_void_v<T>) return f.result();
}

// Finds the first descendant of that name which has the wanted type and is not hidden below
// `root`. A hidden widget of the same name is passed over, so null means the user would not see
// it.
template <class T = QWidget>
T* shown(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (auto* t = dynamic_cast<T*>(w); t && w->isVisibleTo(root)) return t;
    return nullptr;
}

// Makes words by adding letters to the prefix: 3 and "m" give "ma", "mb", "mc". Up to 26 words
// stay within a to z.
QStringList sessionWords(int n, const QString& prefix) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("%1%2").arg(prefix).arg(QChar(u'a' + i));
    return out;
}

// A French learner's database and the settings store of the workspace "fr-fr".
struct Learner : StoreAccount {
    // Taken once, so all stored times count back from the same instant and their order depends
    // only on the minutes a test gives.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Learner() {
        // The screens take the workspace from these settings: "fr-FR" leads to the workspace id
        // "fr-fr", which the sessions have to carry to be listed.
        store->l1Language.set(QStringLiteral("en"));
        store->l2Language.set(QStringLiteral("fr-FR"));
    }
    // The opener captures `this`, so the learner must outlive the screens that use it. The tests
    // declare it before their windows for that reason.
    ErrorLibraryHandleOpener opener() {
        return [this] { return ErrorLibrary::open(account, NotationServices{}); };
    }
    TrainingScreensEnv env() { return {.openLibrary = opener(), .settings = store.get()}; }
    // Opens the library for one piece of work and closes it before returning, so the data is
    // written before a screen opens its own handle. The result is held in a variable, so `use` has
    // to return something; addSlip returns 0 for that.
    template <class F>
    auto with(F use) {
        auto library = ready(opener()());
        auto out = use(*library);
        ready(library->close());
        return out;
    }
    // A larger `minutesAgo` means an older session. By default it is completed, lasted a minute
    // and has no planned count.
    std::int64_t addSession(const QString& kind, const QString& workspace, const QStringList& words,
                            qint64 minutesAgo,
                            ExerciseSessionStatus status = ExerciseSessionStatus::completed,
                            std::optional<std::int64_t> planned = std::nullopt, std::int64_t done = 0,
                            std::optional<qint64> lastedMs = 60'000) {
        return with([&](ErrorLibrary& library) {
            NewExerciseSession s;
            s.kind = kind.toStdString();
            s.l2Code = "fr-FR";
            s.l1Code = "en";
            s.workspaceId = workspace.toStdString();
            // Without a plan 0 is stored, and the review then counts against the number of words:
            // seven words with three done read "3 of 7 words".
            s.plannedCount = planned.value_or(0);
            s.startedAt = now.addSecs(-60 * minutesAgo);
            for (const QString& w : words) s.words.push_back(w.toStdString());
            const std::int64_t id = ready(library.startExerciseSession(s));
            // A started session is already in progress. Leaving out the finalizing step keeps it
            // so, without an end time.
            if (status != ExerciseSessionStatus::inProgress)
                ready(library.finalizeExerciseSession(
                    done, id, status,
                    lastedMs ? std::optional<QDateTime>(s.startedAt.addMSecs(*lastedMs)) : std::nullopt));
            return id;
        });
    }
    // Empty IPA strings stand for "not given" and leave the field unset. A missing score likewise
    // stays missing and does not become 0.
    void addAttempt(std::int64_t session, const char* target, std::optional<int> score, const char* status,
                    std::optional<JsonObject> payload, const char* expected = "", const char* heard = "") {
        with([&](ErrorLibrary& library) {
            NewExerciseAttempt a;
            a.sessionId = session;
            a.startedAt = now;
            a.status = status;
            a.score = score;
            a.target = target;
            if (*expected) a.expectedIpa = expected;
            if (*heard) a.actualIpa = heard;
            a.payload = std::move(payload);
            return ready(library.recordExerciseAttempt(a));
        });
    }
    // Returns the attempt as stored, with the id that a session attempt's payload can refer to.
    WordRepairAttempt addRepair(const char* token, int score, qint64 minutesAgo = 5) {
        return with([&](ErrorLibrary& library) {
            WordRepairAttempt a;
            a.sessionId = "practice-1";
            a.workspaceId = "fr-fr";
            a.l1Code = "en";
            a.l2Code = "fr-FR";
            a.token = token;
            a.expectedIpa = "mɔ";
            // The status follows the score at 90: a 72 is stored as failed, a 100 as passed.
            a.status = score >= 90 ? WordRepairStatus::passed : WordRepairStatus::failed;
            a.score = score;
            a.createdAt = now.addSecs(-60 * minutesAgo);
            return ready(library.addRepairAttempt(a));
        });
    }
    // Adds the same marker `times` times, one call each, so the word's error count can be chosen.
    // That count decides its place among the frequent words.
    void addSlip(const std::string& word, int times) {
        with([&](ErrorLibrary& library) {
            engine::AccentMarker marker;
            marker.word = word;
            marker.expectedIpa = "mɔ";
            marker.actualIpa = "mo";
            marker.editDistance = 1;
            PersistedCaptureContext context;
            context.l1Code = "en";
            context.l2Code = "fr-FR";
            context.workspaceId = "fr-fr";
            for (int i = 0; i < times; ++i)
                (void)ready(library.addAccentMarkers({marker}, now.addSecs(-3600), std::nullopt, context));
            return 0;
        });
    }
};

// Lets pending layout finish before the picture is taken. The sheet is for looking at; no test
// reads it back.
void saveSheet(QWidget& window, const QString& name) {
    const QString folder = tokens::galleryDirFor(QStringLiteral("training"));
    QDir().mkpath(folder);
    settle();
    window.grab().save(folder + "/" + name + ".png");
}

TEST(TrainingHistory, ListsTwentyWordSessionsOfTheWorkspaceNewestFirstThenLoadsTheRest) {
    Learner learner;
    // "mot0" is the newest at 100 minutes ago and "mot24" the oldest at 124.
    for (int i = 0; i < 25; ++i)
        learner.addSession("word_practice", "fr-fr", {QStringLiteral("mot%1").arg(i)}, 100 + i);
    // The drills and the other workspace's sessions are newer than all the wanted ones. If the
    // kind or workspace filter failed, they would fill the top rows.
    for (int i = 0; i < 3; ++i) learner.addSession("drill", "fr-fr", {"drill"}, i);
    for (int i = 0; i < 2; ++i) learner.addSession("word_practice", "de-de", {"wort"}, i);
    ShellWindow window({1100, 800});
    auto* screen = window.hold(new TrainingHistoryScreen(learner.env()));
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->workspace().id, QStringLiteral("fr-fr"));
    // Asserted, not just expected, because the loop below indexes twenty rows.
    ASSERT_EQ(screen->rows().size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(screen->rows()[size_t(i)].words,
                  std::vector<std::string>{QStringLiteral("mot%1").arg(i).toStdString()});
    EXPECT_TRUE(screen->hasMore());
    saveSheet(window, "history-light-1100");
    auto* more = shown<QAbstractButton>(screen, "training-history-load-more");
    ASSERT_NE(more, nullptr);
    more->click();
    // Waits for both signs, so the rows are read only after the second page has been taken in.
    ASSERT_TRUE(waitUntil([&] { return screen->settled().isFinished() && !screen->loadingMore(); }));
    ASSERT_EQ(screen->rows().size(), 25u);
    // The five remaining sessions were appended after the first twenty, so the oldest one ends the
    // list.
    EXPECT_EQ(screen->rows().back().words, std::vector<std::string>{"mot24"});
    EXPECT_FALSE(screen->hasMore());
    settle();
    EXPECT_EQ(shown(screen, "training-history-load-more"), nullptr);
}

TEST(TrainingHistory, ExactlyTwentyOfferLoadMoreWhichLoadsAnEmptyPageAndGoes) {
    Learner learner;
    // A full page cannot tell whether anything follows it, so the button has to be offered at
    // exactly twenty.
    for (int i = 0; i < 20; ++i) learner.addSession("word_practice", "fr-fr", {"mot"}, i);
    ShellWindow window({900, 700});
    auto* screen = window.hold(new TrainingHistoryScreen(learner.env()));
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    settle();
    ASSERT_NE(shown(screen, "training-history-load-more"), nullptr);
    screen->loadMore();
    ASSERT_TRUE(waitUntil([&] { return !screen->loadingMore(); }));
    settle();
    // The empty page adds no rows, and it is what tells the screen that the end was reached.
    EXPECT_EQ(screen->rows().size(), 20u);
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(shown(screen, "training-history-load-more"), nullptr);

    Learner nineteen;
    // One fewer than a page already proves the end, so no button appears and no second load is
    // needed.
    for (int i = 0; i < 19; ++i) nineteen.addSession("word_practice", "fr-fr", {"mot"}, i);
    ShellWindow other({900, 700});
    auto* fewer = other.hold(new TrainingHistoryScreen(nineteen.env()));
    ASSERT_TRUE(waitUntil([&] { return !fewer->loading(); }));
    settle();
    EXPECT_EQ(shown(fewer, "training-history-load-more"), nullptr);
}

TEST(TrainingHistory, RowsShowTheirWordsStatusAndAge) {
    Learner learner;
    const auto done = learner.addSession("word_practice", "fr-fr", sessionWords(5, "m"), 30);
    const auto stopped = learner.addSession("word_practice", "fr-fr", sessionWords(4, "p"), 60,
                                            ExerciseSessionStatus::abandoned);
    // No words and no end, the sparsest session a row has to cope with.
    const auto open = learner.addSession("word_practice", "fr-fr", {}, 90, ExerciseSessionStatus::inProgress);
    ShellWindow window({900, 700}, tokens::Brightness::dark);
    auto* screen = window.hold(new TrainingHistoryScreen(learner.env()));
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    settle();
    // Rows are found by the session id in their object name, so the checks do not depend on the
    // order of the list.
    const auto row = [&](std::int64_t id) {
        return shown<TrainingSessionRow>(screen, QStringLiteral("training-history-session-%1").arg(id));
    };
    ASSERT_TRUE(row(done) && row(stopped) && row(open));
    // The preview shows four words and adds the ellipsis only when more follow: five words get it,
    // the four below do not.
    EXPECT_EQ(trainingHistoryPreview(row(done)->session().words), QString::fromUtf8("ma · mb · mc · md …"));
    EXPECT_EQ(trainingHistoryPreview(row(stopped)->session().words), QString::fromUtf8("pa · pb · pc · pd"));
    EXPECT_EQ(row(open)->previewText(), QStringLiteral("No words recorded."));
    EXPECT_EQ(row(done)->statusText(), QStringLiteral("Completed"));
    EXPECT_EQ(row(stopped)->statusText(), QStringLiteral("Stopped early"));
    // A session still marked as in progress is shown like an abandoned one.
    EXPECT_EQ(row(open)->statusText(), QStringLiteral("Stopped early"));
    // Without an end the age is the start's.
    EXPECT_EQ(row(open)->ageText(), localizedRelativeAgeLabel(*englishTexts(), learner.now.addSecs(-90 * 60),
                                                              QDateTime::currentDateTimeUtc()));
    saveSheet(window, "history-dark-900");
    // The same rows again in a narrow window, for a second sheet.
    window.resizeTo({420, 760});
    saveSheet(window, "history-dark-420");
}

TEST(TrainingHistory, OtherTabsComeLaterAndAFailedLoadSaysSo) {
    Learner learner;
    ShellWindow window({900, 700});
    auto* screen = window.hold(new TrainingHistoryScreen(learner.env()));
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    settle();
    // A learner without sessions gets the empty notice, which is told apart from the error notice
    // checked further down.
    EXPECT_NE(shown(screen, "training-history-empty"), nullptr);
    shown<QAbstractButton>(screen, "training-history-tab-sounds")->click();
    settle();
    EXPECT_EQ(screen->tab(), TrainingTab::sounds);
    EXPECT_NE(shown(screen, "training-history-coming-soon"), nullptr);
    // A tab without a list has nothing to reload, so its refresh button is shown but disabled.
    EXPECT_FALSE(shown(screen, "training-history-refresh")->isEnabled());

    TrainingScreensEnv failing = learner.env();
    // The failure arrives inside the future, as a failed opening would, and not as a throw from
    // the call itself.
    failing.openLibrary = [] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("disk is gone")));
    };
    ShellWindow other({900, 700});
    auto* broken = other.hold(new TrainingHistoryScreen(failing));
    ASSERT_TRUE(waitUntil([&] { return !broken->loading(); }));
    settle();
    // The exception's text becomes the screen's error. Loading has to end on failure too, or the
    // wait above would run out.
    EXPECT_EQ(broken->loadError(), std::optional<QString>(QStringLiteral("disk is gone")));
    EXPECT_NE(shown(broken, "training-history-error"), nullptr);
}

TEST(TrainingHistoryTabButtonTest, ShowsLabelCountAndSoonInOrderAndKeepsItsUnderlineSpace) {
    ShellWindow window({600, 200});
    // A count of 0 is shown as "0", while no count at all leaves the part out. When both are
    // given, the count comes before "soon".
    const struct {
        std::optional<int> count;
        bool soon;
        QStringList parts;
    } cases[] = {{std::nullopt, false, {"Words"}},
                 {0, false, {"Words", "0"}},
                 {12, true, {"Words", "12", "soon"}},
                 {std::nullopt, true, {"Words", "soon"}}};
    for (const auto& c : cases) {
        int taps = 0;
        auto* button = window.hold(new TrainingHistoryTabButton(
            {.label = "Words", .onTap = [&taps] { ++taps; }, .count = c.count, .soon = c.soon}));
        EXPECT_EQ(button->parts(), c.parts);
        button->click();
        EXPECT_EQ(taps, 1);
        // Removed before the next case, so the window holds one button at a time.
        delete button;
    }
    TrainingHistoryTabButton selected({.label = "Words", .selected = true, .count = 3});
    TrainingHistoryTabButton unselected({.label = "Words", .count = 3});
    // The underline's room is reserved in both states, so selecting a tab does not change its
    // height and move what lies below.
    EXPECT_EQ(selected.sizeHint().height(), unselected.sizeHint().height());
    EXPECT_LE(unselected.underline().bottom(), unselected.sizeHint().height());
    // The button must be reachable with the Tab key, not only by mouse.
    EXPECT_TRUE(unselected.focusPolicy() & Qt::TabFocus);
}

// The screen's tabs: the words tab counts its sessions, the others are marked soon; a tap on
// a selected tab keeps it.
TEST(TrainingHistory, TheTabsShowTheWordsCountAndTheOthersSoon) {
    Learner learner;
    ShellWindow window({900, 700});
    auto* screen = window.hold(new TrainingHistoryScreen(learner.env()));
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    settle();
    auto* words = shown<TrainingHistoryTabButton>(screen, "training-history-tab-words");
    auto* sounds = shown<TrainingHistoryTabButton>(screen, "training-history-tab-sounds");
    ASSERT_TRUE(words && sounds);
    // The words tab shows its count even at zero, since the database is empty here.
    EXPECT_EQ(words->parts(), (QStringList{"Words", "0"}));
    EXPECT_TRUE(words->config().selected);
    // Two parts are the label and the soon mark, so a tab without a list shows no count.
    EXPECT_EQ(sounds->parts().size(), 2);
    EXPECT_TRUE(sounds->config().soon);
    words->click();
    settle();
    EXPECT_EQ(screen->tab(), TrainingTab::words);
}

TEST(TrainingHistory, ATappedSessionOpensItsReviewAndTheListRefreshesAfter) {
    Learner learner;
    const auto id = learner.addSession("word_practice", "fr-fr", {"mot"}, 5);
    TrainingScreensEnv env = learner.env();
    // Stands for the open review: its future stays unfinished until the test completes it, which
    // lets the test act while the review is open. It is created anew at each tap.
    std::optional<Completer<void>> back;
    std::vector<std::int64_t> opened;
    env.openReview = [&](QWidget*, const ExerciseSessionRow& row) {
        opened.push_back(row.id);
        back.emplace();
        return back->future();
    };
    ShellWindow window({900, 700});
    auto* screen = window.hold(new TrainingHistoryScreen(env));
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    settle();
    shown<QAbstractButton>(screen, QStringLiteral("training-history-session-%1").arg(id))->click();
    EXPECT_EQ(opened, std::vector<std::int64_t>{id});
    // Stored while the review is still open and newer than the first session, so it can reach the
    // list only through the refresh.
    learner.addSession("word_practice", "fr-fr", {"nouveau"}, 0);
    back->complete();
    // The refresh runs through the event loop after the future completes. Waiting for `loading`
    // alone could succeed before it has begun.
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 2 && !screen->loading(); }));
    EXPECT_EQ(screen->rows().front().words, std::vector<std::string>{"nouveau"});
}

TEST(TrainingHistory, AReviewThatComesBackAfterTheScreenWentAwayReadsNothing) {
    Learner learner;
    const auto id = learner.addSession("word_practice", "fr-fr", {"mot"}, 5);
    TrainingScreensEnv env = learner.env();
    int opened = 0;
    // Keeps a copy of the real opener. Calling env.openLibrary from inside its own replacement
    // would recurse.
    const ErrorLibraryHandleOpener open = env.openLibrary;
    env.openLibrary = [&opened, open] {
        ++opened;
        return open();
    };
    std::optional<Completer<void>> back;
    env.openReview = [&](QWidget*, const ExerciseSessionRow&) {
        back.emplace();
        return back->future();
    };
    ShellWindow window({900, 700});
    auto* screen = window.hold(new TrainingHistoryScreen(env));
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    settle();
    shown<QAbstractButton>(screen, QStringLiteral("training-history-session-%1").arg(id))->click();
    // The first load opened the library once, which is the count that must still hold at the end.
    ASSERT_EQ(opened, 1);
    // The window closes: its pages come back while the list is no longer shown.
    window.hide();
    back->complete();
    // Gives the continuation of the completed future time to run, so a reload would have happened
    // by the next check.
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(screen->loading());
}

TEST(TrainingReview, DurationsAndPayloadIds) {
    // Durations are cut down to whole units, not rounded: 59,999 ms is "59s" and 150,000 ms is
    // "2m". Below one second there is no label.
    for (const auto& [ms, label] : std::vector<std::pair<qint64, QString>>{{0, ""},
                                                                           {999, ""},
                                                                           {1000, "1s"},
                                                                           {45'000, "45s"},
                                                                           {59'999, "59s"},
                                                                           {60'000, "1m"},
                                                                           {150'000, "2m"}})
        EXPECT_EQ(trainingDurationLabel(*englishTexts(), ms), label) << ms;
    using nlohmann::json;
    // The id may be stored as a number or as a string of digits, and a fraction is cut off, so
    // 12.9 gives 12. Other text, null, a missing key and a missing payload all give no id.
    const std::vector<std::pair<std::optional<JsonObject>, std::optional<std::int64_t>>> payloads{
        {JsonObject{{"repair_attempt_id", json("12")}}, 12},
        {JsonObject{{"repair_attempt_id", json(12.0)}}, 12},
        {JsonObject{{"repair_attempt_id", json(12.9)}}, 12},
        {JsonObject{{"repair_attempt_id", json(12)}}, 12},
        {JsonObject{{"repair_attempt_id", json("x")}}, std::nullopt},
        {JsonObject{{"repair_attempt_id", json(nullptr)}}, std::nullopt},
        {JsonObject{{"audio_path", json("a.wav")}}, std::nullopt},
        {std::nullopt, std::nullopt}};
    for (const auto& [payload, id] : payloads) EXPECT_EQ(repairAttemptIdFromPayload(payload), id);
}

TEST(TrainingReview, TheIpaLineKeepsOnlyIpaOfTheLanguage) {
    // The arrow appears only with both sides present.
    EXPECT_EQ(trainingReviewIpaLine(std::string("mɔ"), std::string("mo"), "fr-FR"),
              QString::fromUtf8("/mɔ/ → /mo/"));
    // Blanks around the IPA are trimmed before the slashes are put on.
    EXPECT_EQ(trainingReviewIpaLine(std::string(" mɔ "), std::nullopt, "fr-FR"), QString::fromUtf8("/mɔ/"));
    EXPECT_EQ(trainingReviewIpaLine(std::nullopt, std::string("mo"), "fr-FR"), QStringLiteral("/mo/"));
    // The heard side holds characters that are not IPA, so it is dropped and the line reads as if
    // nothing had been heard.
    EXPECT_EQ(trainingReviewIpaLine(std::string("mɔ"), std::string("m#3!"), "fr-FR"),
              QString::fromUtf8("/mɔ/"));
    // Empty and blank both count as missing, and with neither side left there is no line at all.
    EXPECT_EQ(trainingReviewIpaLine(std::string(""), std::string("  "), "fr-FR"), QString());
}

TEST(TrainingReview, OutcomeFiguresOfAStoredSession) {
    Learner learner;
    // Seven words, no planned count, three done and 45 seconds long; the figures below come from
    // these.
    const auto id = learner.addSession("word_practice", "fr-fr", sessionWords(7, "m"), 10,
                                       ExerciseSessionStatus::abandoned, std::nullopt, 3, 45'000);
    const auto rows =
        learner.with([](ErrorLibrary& l) { return ready(l.queryExerciseSessions({"word_practice"}, 5)); });
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows.front().id, id);
    ShellWindow window({1000, 760});
    auto* review = window.hold(new TrainingExerciseReviewScreen(rows.front(), learner.env()));
    ready(review->loaded());
    settle();
    EXPECT_EQ(review->progressText(), QStringLiteral("3 of 7 words"));
    EXPECT_EQ(shown<QLabel>(review, "training-review-outcome-title")->text(),
              QStringLiteral("Stopped early"));
    EXPECT_TRUE(shown<QLabel>(review, "training-review-meta")->text().endsWith(QString::fromUtf8(" · 45s")));
    // A changed copy of the row is enough here, since the line is computed from the row and needs
    // no stored session.
    ExerciseSessionRow longer = rows.front();
    longer.endedAt = longer.startedAt.addMSecs(150'000);
    EXPECT_TRUE(trainingReviewMetaLine(*englishTexts(), longer, QDateTime::currentDateTimeUtc())
                    .endsWith(QString::fromUtf8(" · 2m")));
    // Without an end there is no duration, and its separator has to go with it.
    longer.endedAt.reset();
    EXPECT_FALSE(trainingReviewMetaLine(*englishTexts(), longer, QDateTime::currentDateTimeUtc())
                     .contains(QString::fromUtf8(" · ")));
    // No attempts stored: the words as chips.
    EXPECT_NE(shown(review, "training-review-word-ma"), nullptr);
    // The session has words, so it can be done again.
    EXPECT_NE(shown(review, "training-review-redo"), nullptr);
}

TEST(TrainingReview, AnEmptyWordListShowsNoRedo) {
    Learner learner;
    // Four planned but no words stored: the progress line uses the plan, while the actions depend
    // on the words.
    learner.addSession("word_practice", "fr-fr", {}, 10, ExerciseSessionStatus::completed, 4, 0);
    const auto rows =
        learner.with([](ErrorLibrary& l) { return ready(l.queryExerciseSessions({"word_practice"}, 5)); });
    ShellWindow window({1000, 760});
    auto* review = window.hold(new TrainingExerciseReviewScreen(rows.front(), learner.env()));
    ready(review->loaded());
    settle();
    EXPECT_EQ(review->progressText(), QStringLiteral("0 of 4 words"));
    EXPECT_EQ(shown<QLabel>(review, "training-review-no-words")->text(),
              QStringLiteral("No words recorded."));
    EXPECT_EQ(shown(review, "training-review-redo"), nullptr);
    // The button for the next training goes as well, not only the redo button.
    EXPECT_EQ(shown(review, "training-review-train-next"), nullptr);
}

// What the review handed on.
struct Opened {
    // Ids of the repair attempts opened in the coach, in the order they were opened.
    std::vector<std::int64_t> attempts;
    QStringList cards, redone, next;
    // The callbacks capture `this`, so this object must outlive the review; the tests declare it
    // before the window. The checks inside them run each time an action is called.
    TrainingReviewActions actions() {
        TrainingReviewActions a;
        a.openRepairAttempt = [this](QWidget*, const WordRepairAttempt& r, const QString& native,
                                     const QString& target) {
            // A repair without an id is noted as -1, so it shows up as a mismatch in the list.
            attempts.push_back(r.id.value_or(-1));
            EXPECT_EQ(native, QStringLiteral("en"));
            EXPECT_EQ(target, QStringLiteral("fr-FR"));
        };
        a.openWordCard = [this](QWidget*, const WordAggregate& w, const QString&, const QString&,
                                const std::optional<QString>& workspace) {
            // Token, expected and heard IPA are joined by bars. A missing part leaves its place
            // empty, as in "porte|pɔʁt|".
            cards << QString::fromStdString(w.token + "|" + w.expectedIpa + "|" + w.actualIpa);
            EXPECT_EQ(workspace, std::optional<QString>(QStringLiteral("fr-fr")));
        };
        a.redo = [this](QWidget*, const QList<WordAggregate>& w, const QString&, const QString&,
                        const std::optional<QString>&) {
            for (const WordAggregate& x : w) redone << QString::fromStdString(x.token);
        };
        // Kept apart from the redo list, so a test can tell which of the two buttons handed the
        // words on.
        a.trainNext = [this](QWidget*, const QList<WordAggregate>& w, const QString&, const QString&,
                             const std::optional<QString>&) {
            for (const WordAggregate& x : w) next << QString::fromStdString(x.token);
        };
        return a;
    }
};

TEST(TrainingReview, AttemptsOpenTheirRepairAttemptInTheWordCoachElseTheWordCard) {
    Learner learner;
    const WordRepairAttempt repair = learner.addRepair("maison", 72);
    ASSERT_TRUE(repair.id);
    const auto id = learner.addSession("word_practice", "fr-fr", {"maison", "jardin", "porte"}, 10,
                                       ExerciseSessionStatus::completed, 3, 3);
    using nlohmann::json;
    // The id is stored as text here and as a floating-point number in the next attempt; both must
    // lead to the same repair.
    learner.addAttempt(id, "maison", 72, "failed",
                       JsonObject{{"repair_attempt_id", json(std::to_string(*repair.id))}}, "mɛzɔ̃", "mezɔ̃");
    // The target is not the repaired word, so the id in the payload decides what opens, not the
    // target.
    learner.addAttempt(id, "jardin", std::nullopt, "passed",
                       JsonObject{{"repair_attempt_id", json(double(*repair.id))}});
    // This id cannot be read, so the attempt has to fall back to the word card.
    learner.addAttempt(id, "porte", 95, "passed", JsonObject{{"repair_attempt_id", json("x")}}, "pɔʁt");
    const auto rows =
        learner.with([](ErrorLibrary& l) { return ready(l.queryExerciseSessions({"word_practice"}, 5)); });
    Opened opened;
    ShellWindow window({1000, 760});
    auto* review =
        window.hold(new TrainingExerciseReviewScreen(rows.front(), learner.env(), opened.actions()));
    ready(review->loaded());
    settle();
    ASSERT_EQ(review->attempts().size(), 3u);
    EXPECT_EQ(shown<QLabel>(review, "training-review-attempt-0-ipa")->text(),
              QString::fromUtf8("/mɛzɔ̃/ → /mezɔ̃/"));
    EXPECT_EQ(shown<QLabel>(review, "training-review-attempt-2-ipa")->text(), QString::fromUtf8("/pɔʁt/"));
    // The second attempt has no score, so its label is absent instead of showing 0.
    EXPECT_EQ(shown<QLabel>(review, "training-review-attempt-1-score"), nullptr);
    saveSheet(window, "review-light-1000");
    shown<QAbstractButton>(review, "training-review-attempt-0")->click();
    // A click returns before the repair has been read from the database, so its arrival is waited
    // for. The direct calls below give futures to wait on.
    ASSERT_TRUE(waitUntil([&] { return opened.attempts.size() == 1; }));
    ready(review->openAttempt(1));
    ready(review->openAttempt(2));
    // Attempts 0 and 1 opened the same repair. Attempt 2 is missing here because it went to the
    // cards.
    EXPECT_EQ(opened.attempts, (std::vector<std::int64_t>{*repair.id, *repair.id}));
    EXPECT_EQ(opened.cards, QStringList{QString::fromUtf8("porte|pɔʁt|")});
    shown<QAbstractButton>(review, "training-review-redo")->click();
    // Redo hands on the session's words in their stored order, whatever the attempts scored.
    EXPECT_EQ(opened.redone, (QStringList{"maison", "jardin", "porte"}));
}

TEST(TrainingReview, TrainNextTakesTheErrorWordsOrSaysThereAreNone) {
    Learner learner;
    learner.addSession("word_practice", "fr-fr", {"maison"}, 10);
    const auto rows =
        learner.with([](ErrorLibrary& l) { return ready(l.queryExerciseSessions({"word_practice"}, 5)); });
    Opened opened;
    ShellWindow window({1000, 760});
    auto* review =
        window.hold(new TrainingExerciseReviewScreen(rows.front(), learner.env(), opened.actions()));
    ready(review->loaded());
    // There are no slips yet, so the learner gets a message and the action is not called.
    ready(review->trainNextWords());
    ASSERT_NE(TvSnackBar::shownIn(review), nullptr);
    EXPECT_EQ(TvSnackBar::shownIn(review)->text(), QStringLiteral("No words to practice yet."));
    EXPECT_TRUE(opened.next.isEmpty());
    // Three slips against one fix the expected order: the more frequent error comes first.
    learner.addSlip("fenêtre", 3);
    learner.addSlip("chaise", 1);
    ready(review->trainNextWords());
    // "maison" is not among them although the session practised it: the words come from the stored
    // errors, not from the session.
    EXPECT_EQ(opened.next, (QStringList{QString::fromUtf8("fenêtre"), "chaise"}));
}

TEST(CoachSelection, FollowsTheDueQueueOfTheRepairHistory) {
    Learner learner;
    // Makes 40 different words: 26 letters give "mota" to "motz", then the round starts again with
    // a "z" added, so number 26 is "motaz". The slip counts run 1, 2, 3 in turn.
    for (int i = 0; i < 40; ++i)
        learner.addSlip(QStringLiteral("mot%1").arg(QChar(u'a' + i % 26)).toStdString() +
                            std::string(size_t(i / 26), 'z'),
                        1 + i % 3);
    const std::vector<WordAggregate> top = learner.with([](ErrorLibrary& l) {
        return ready(l.queryErrorOverview({.languageCode = "fr-FR", .workspaceId = "fr-fr"})).topWords;
    });
    // All 40 must come back, or the numbers 35 and 5 below would not add up.
    ASSERT_EQ(top.size(), 40u);
    // The five most frequent words were just repaired well: they are due last.
    QStringList repaired;
    // A full score two minutes ago moves the next due time of these words into the future. By
    // frequency alone they would come first, so a selection that ignored the schedule would fail.
    for (int i = 0; i < 5; ++i) {
        learner.addRepair(top[size_t(i)].token.c_str(), 100, 2);
        repaired << QString::fromStdString(top[size_t(i)].token);
    }
    const QList<WordAggregate> learnerWords(top.begin(), top.end());
    // The schedule reads the repair history through the opener, so the repairs have to be stored
    // before it is used.
    const CoachOrder schedule = fsrsCoachOrder(learner.opener(), "fr-FR", QStringLiteral("fr-fr"));
    // Asking for 35 of 40 leaves out exactly five words, which have to be the repaired ones.
    const QList<WordAggregate> first35 =
        ready(selectPracticeWords(learnerWords, {}, 35, "fr-FR", WordPracticeMode::coach, schedule));
    ASSERT_EQ(first35.size(), 35);
    for (const WordAggregate& w : first35)
        EXPECT_FALSE(repaired.contains(QString::fromStdString(w.token))) << w.token;
    // Asking for all 40 shows that repaired words are put last, not removed.
    const QList<WordAggregate> all =
        ready(selectPracticeWords(learnerWords, {}, 40, "fr-FR", WordPracticeMode::coach, schedule));
    QStringList tail;
    for (qsizetype i = 35; i < all.size(); ++i) tail << QString::fromStdString(all[i].token);
    // The order among the five is not fixed by this test, so both lists are sorted before they are
    // compared.
    std::sort(tail.begin(), tail.end());
    std::sort(repaired.begin(), repaired.end());
    EXPECT_EQ(tail, repaired);
}

}  // namespace
}  // namespace tarvello::app
