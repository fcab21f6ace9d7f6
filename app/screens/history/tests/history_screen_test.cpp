/*
 * Drives the history screen against a database in a temporary directory and reads the outcome from
 * widgets found by object name. A test stores takes through a short-lived ErrorLibrary, then
 * builds the screen from env(), whose callbacks open a library on the same database, answer the
 * delete question and collect notices in messages_. Results arrive through futures and later turns
 * of the event loop, so the tests pump events with spin() until an effect shows and then check it.
 * Takes stored after the screen has loaded need a bump of the library revision to appear.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

#include <gtest/gtest.h>

#include "engine/db/app_database.hpp"
#include "engine/library_events/library_events.hpp"
#include "engine/review/detail_transcript.hpp"
#include "l10n/localization.hpp"
#include "screens/history/history_screen.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/take_history/stored_take_parser.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_summary/capture_timeline.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_search_field.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

// Handles events in slices of up to 10 ms until done() holds or 30 seconds have passed, because
// work posted to this thread runs only while the thread handles events. The result is a last call
// of done(), so a timeout gives false and ASSERT_TRUE around the call ends the test. The predicate
// runs many times and should only look, not change anything.
template <class Done>
bool spin(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Gives a test its own database, so totals count just the takes that test added. The callbacks of
// env() keep a pointer to this fixture, so a screen built from it has to be gone before TearDown
// closes the database; a local of the test body is.
class HistoryScreenTest : public ::testing::Test {
  protected:
    // The future is waited for with spin() before result() is read, as result() on an unfinished
    // future would block the thread. If the open times out, the fatal failure keeps the test body
    // from running.
    void SetUp() override {
        auto opening = AppDatabase::openAt(dir_.filePath(AppDatabase::fileName()));
        ASSERT_TRUE(spin([&] { return opening.isFinished(); }));
        db_ = opening.result();
    }
    void TearDown() override {
        // The close starts while db_ still holds its reference, then the reference goes, and the
        // wait comes last so that the directory is removed after the close has had its time to
        // finish.
        auto closing = AppDatabase::closeAllShared();
        db_.reset();
        spin([&] { return closing.isFinished(); });
    }
    // Adds one take with its stored score and analysis.
    void addTake(const std::string& title, std::optional<std::int64_t> score, const std::string& analysis) {
        // The take goes in through a library of its own, closed again before the helper returns,
        // so the screen under test later reads it from the database. A failed ASSERT leaves this
        // helper alone: the test is marked failed but runs on.
        auto opening = ErrorLibrary::openOn(db_, {});
        ASSERT_TRUE(spin([&] { return opening.isFinished(); }));
        auto library = opening.result();
        Capture c;
        c.title = title;
        c.startedAt = QDateTime::currentDateTimeUtc();
        c.l2Code = std::string("en-US");
        c.score = score;
        c.transcriptJson = analysis;
        auto adding = library->addCapture(c);
        ASSERT_TRUE(spin([&] { return adding.isFinished(); }));
        auto closing = library->close();
        spin([&] { return closing.isFinished(); });
    }
    void addTakes(int n, const std::string& analysis = "{}") {
        auto opening = ErrorLibrary::openOn(db_, {});
        ASSERT_TRUE(spin([&] { return opening.isFinished(); }));
        auto library = opening.result();
        // One clock reading serves the whole batch, so the spacing is exact: take i starts 10 × i
        // minutes before now. Take 0 is the newest and, of 21 takes, Take 20 is the oldest at 200
        // minutes. Tests that name a take on a page rely on this order.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < n; ++i) {
            Capture c;
            c.title = "Take " + std::to_string(i);
            c.startedAt = now.addSecs(-600LL * i);
            c.l2Code = std::string("fr-FR");
            c.transcriptJson = analysis;
            auto adding = library->addCapture(c);
            ASSERT_TRUE(spin([&] { return adding.isFinished(); }));
        }
        auto closing = library->close();
        spin([&] { return closing.isFinished(); });
    }
    // The defaults agree to a delete at once and record what the screen would tell the learner.
    // Tests replace single callbacks before moving the environment into the screen.
    HistoryScreenEnv env() {
        HistoryScreenEnv e;
        e.openLibrary = [this] { return ErrorLibrary::openOn(db_, {}); };
        e.confirmDelete = [](const QString&, const QString&) { return QtFuture::makeReadyFuture(true); };
        e.notify = [this](const QString& m) { messages_ << m; };
        return e;
    }
    // The label has to exist: a wrong object name gives a null pointer here and crashes the test
    // instead of failing it.
    QString text(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // database handle.
    QTemporaryDir dir_;
    std::shared_ptr<AppDatabase> db_;
    QStringList messages_;
};

TEST_F(HistoryScreenTest, ALibraryThatCannotOpenIsSaidInTheLearnersWordsNotTheDatabases) {
    HistoryScreenEnv e = env();
    // The future is already failed when the screen asks for it, and its message is the kind of
    // database wording that must not reach the status label.
    e.openLibrary = [] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("database disk image is malformed")));
    };
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    HistoryScreen screen(std::move(e));
    screen.resize(1200, 800);
    screen.show();
    // The wait ends on any text other than the loading one, so a wrong message fails the
    // comparison below at once instead of running into the timeout.
    ASSERT_TRUE(spin([&] { return text(screen, "history-status") != en->historyLoading(); }));
    EXPECT_EQ(text(screen, "history-status"), en->historyUnavailable());
}

TEST_F(HistoryScreenTest, PagesThroughTakesAndHidesThePagerForOnePage) {
    // One take more than a page of 20 holds, the smallest number that needs a second page; that
    // page then reads 21-21.
    addTakes(21);
    HistoryScreen screen(env());
    screen.resize(1200, 800);
    screen.show();
    ASSERT_TRUE(spin([&] { return screen.isLoaded(); }));
    auto* pager = screen.findChild<QWidget*>("history-pager");
    EXPECT_TRUE(pager->isVisible());
    EXPECT_EQ(text(screen, "history-page-range"), QStringLiteral("1-20 of 21"));
    EXPECT_EQ(text(screen, "history-page-count"), QStringLiteral("1/2"));
    auto* previous = screen.findChild<QToolButton*>("history-page-previous");
    auto* next = screen.findChild<QToolButton*>("history-page-next");
    EXPECT_FALSE(previous->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(text(screen, "history-page-range"), QStringLiteral("21-21 of 21"));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    if (const QString gallery = qEnvironmentVariable("TARVELLO_GALLERY_DIR"); !gallery.isEmpty()) {
        QDir().mkpath(gallery + "/history");
        QTest::mouseClick(previous, Qt::LeftButton);
        test_wait::waitForRest();  // the page laid out as a learner sees it
        screen.grab().save(gallery + "/history/history-screen-light-1200.png");
    }

    // A search resets the page; one that matches nothing leaves a single empty page.
    HistoryView v = screen.view();
    // The query is lower case while the titles begin with a capital, so the match has to ignore
    // case. Of Take 0 to Take 20 it finds Take 2 and Take 20.
    v.searchQuery = QStringLiteral("take 2");
    v.pageIndex = 0;
    screen.setView(v);
    EXPECT_FALSE(pager->isVisible()) << "take 2 and take 20 fit one page: "
                                     << text(screen, "history-page-range").toStdString();
}

// The week chart: the one on screen (a replaced one may wait for its deletion, hidden).
const CaptureWeekChart* shownWeekChart(QWidget& screen) {
    // isHidden() is true for a widget hidden itself, whatever its parents' state, so a chart still
    // counts as shown when an ancestor is not visible yet.
    for (const CaptureWeekChart* chart : childrenOfType<CaptureWeekChart>(&screen, "history-week-chart"))
        if (!chart->isHidden()) return chart;
    return nullptr;
}

// 45 takes ten minutes apart, all of the last seven days: every page's chart counts all of them,
// day by day the same, and a search narrows the chart as it narrows the list.
TEST_F(HistoryScreenTest, TheWeekChartCountsTheWeeksTakesOnEveryPage) {
    // 45 takes fill pages of 20, 20 and 5 and reach back 44 × 10 minutes, a little over seven
    // hours, so they fall on one UTC day or on two.
    addTakes(45);
    // The takes of each UTC day, as the chart's seven days hold them.
    std::map<QDate, int> perDay;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 45; ++i) ++perDay[now.addSecs(-600LL * i).toUTC().date()];
    HistoryScreen screen(env());
    screen.resize(1200, 800);
    screen.show();
    ASSERT_TRUE(spin([&] { return screen.isLoaded() && shownWeekChart(screen); }));
    // Waits for the page named by the range text before reading the chart, or the bars could still
    // be those of the page before. Without a chart the result is empty, which the size check on
    // the first page tells apart from real bars.
    const auto barsOn = [&](const char* range) {
        EXPECT_TRUE(spin([&] { return text(screen, "history-page-range") == QString::fromLatin1(range); }));
        const CaptureWeekChart* chart = shownWeekChart(screen);
        return chart ? chart->bars() : std::vector<WeekChartBar>{};
    };
    const std::vector<WeekChartBar> first = barsOn("1-20 of 45");
    ASSERT_EQ(first.size(), 7u);
    int total = 0;
    for (const WeekChartBar& bar : first) {
        // Indexing the map adds a zero for a day without takes, so the empty days of the week are
        // checked as well. The sum of 45 then shows that no take fell outside the seven bars.
        EXPECT_EQ(bar.count, perDay[bar.day]) << bar.day.toString(Qt::ISODate).toStdString();
        total += bar.count;
    }
    EXPECT_EQ(total, 45);
    auto* next = screen.findChild<QToolButton*>("history-page-next");
    QTest::mouseClick(next, Qt::LeftButton);
    // Equal bars on the later pages show that the chart counts the whole list: counting its page
    // alone would give 20 here and 5 on the last page.
    EXPECT_EQ(barsOn("21-40 of 45"), first);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(barsOn("41-45 of 45"), first);
    if (const QString gallery = qEnvironmentVariable("TARVELLO_GALLERY_DIR"); !gallery.isEmpty()) {
        QDir().mkpath(gallery + "/history");
        for (const int width : {390, 1600}) {
            screen.resize(width, 900);
            test_wait::waitForRest();  // the page laid out as a learner sees it
            screen.grab().save(gallery +
                               QStringLiteral("/history/history-week-chart-page-3-%1.png").arg(width));
        }
        screen.resize(1200, 800);
    }

    // "take 2" and "take 20" … "take 29": eleven takes, whatever page the search opens on.
    HistoryView v = screen.view();
    // pageIndex is left as the third page had it, although eleven matches fit one page; the
    // chart's total must not depend on it.
    v.searchQuery = QStringLiteral("take 2");
    screen.setView(v);
    ASSERT_TRUE(spin([&] { return shownWeekChart(screen) && shownWeekChart(screen)->total() == 11; }));
}

// The list is read without the takes' analyses, and each page reads its own: the rows of the first
// page and of the next one show their analyses' errors.
TEST_F(HistoryScreenTest, EveryPageShowsItsTakesAnalyses) {
    // One word whose single accent marker has an edit distance of 1, so a row that has read its
    // analysis shows one error. A row built without it could not reach that count.
    addTakes(23, R"({"words": [{"text": "rue", "accent_markers": [)"
                 R"({"expected_ipa": "y", "actual_ipa": "u", "edit_distance": 1}]}]})");
    HistoryScreen screen(env());
    screen.resize(1600, 800);
    screen.show();
    ASSERT_TRUE(spin([&] { return screen.isLoaded(); }));
    auto* timeline = childOfType<CaptureTimeline>(&screen, "history-timeline");
    ASSERT_NE(timeline, nullptr);
    // Rows may be built on later turns, so the count alone is not enough: no row may be pending
    // and exactly n must exist. After a page change this also waits until the 20 old rows have
    // gone and 3 are left.
    const auto rowsShown = [&](int n) {
        return spin([&] {
            const auto rows = childrenOfType<CaptureRow>(timeline);
            return timeline->pendingRows() == 0 && int(rows.size()) == n;
        });
    };
    ASSERT_TRUE(rowsShown(20));
    for (const CaptureRow* row : childrenOfType<CaptureRow>(timeline)) {
        EXPECT_EQ(row->summary().errorCount, 1) << row->accessibleName().toStdString();
        EXPECT_FALSE(row->capture().transcriptJson.empty());
    }
    QTest::mouseClick(screen.findChild<QToolButton*>("history-page-next"), Qt::LeftButton);
    ASSERT_TRUE(rowsShown(3));
    QStringList titles;
    for (const CaptureRow* row : childrenOfType<CaptureRow>(timeline)) {
        EXPECT_EQ(row->summary().errorCount, 1) << row->accessibleName().toStdString();
        titles << QString::fromStdString(row->capture().title);
    }
    // Sorting takes the order of the widget search out of the comparison. The second page holds
    // the three oldest of the 23 takes.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Take 20", "Take 21", "Take 22"}));
    ASSERT_TRUE(screen.selected());
    EXPECT_FALSE(screen.selected()->transcriptJson.empty()) << "the take a row opens has its analysis";
}

// A row shows the score its take's review shows: its analysis's pronunciation score, the stored
// score only when the analysis scores no word.
TEST_F(HistoryScreenTest, ARowShowsTheScoreOfItsTakesReview) {
    // Two words of which the first was heard with another opening sound, with the heard sounds
    // timed back to back: word 0 has four of 200 ms up to 800, word 1 has three from 900 to 1500,
    // all within the 2000 ms of audio. That gives the review words it can score.
    const std::string analysis = R"({"audio_duration_ms": 2000, "words": [)"
                                 R"({"text": "think", "expected_ipa": "θɪŋk", "actual_ipa": "fɪŋk"},)"
                                 R"({"text": "thin", "expected_ipa": "θɪn", "actual_ipa": "θɪn"}],)"
                                 R"("phoneme_alignments": [)"
                                 R"({"word_index": 0, "ipa": "f", "start_ms": 0, "end_ms": 200},)"
                                 R"({"word_index": 0, "ipa": "ɪ", "start_ms": 200, "end_ms": 400},)"
                                 R"({"word_index": 0, "ipa": "ŋ", "start_ms": 400, "end_ms": 600},)"
                                 R"({"word_index": 0, "ipa": "k", "start_ms": 600, "end_ms": 800},)"
                                 R"({"word_index": 1, "ipa": "θ", "start_ms": 900, "end_ms": 1100},)"
                                 R"({"word_index": 1, "ipa": "ɪ", "start_ms": 1100, "end_ms": 1300},)"
                                 R"({"word_index": 1, "ipa": "n", "start_ms": 1300, "end_ms": 1500}]})";
    // Three sources for a row's score: an analysis that scores words beside a stored 50, a stored
    // 50 with an empty analysis, and neither. The last one must read as a dash, not as zero.
    addTake("Reviewed", 50, analysis);
    addTake("Unscored words", 50, "{}");
    addTake("No score", std::nullopt, "{}");
    HistoryScreen screen(env());
    screen.resize(1600, 800);
    screen.show();
    ASSERT_TRUE(spin([&] { return screen.isLoaded(); }));
    auto* timeline = childOfType<CaptureTimeline>(&screen, "history-timeline");
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(spin([&] { return timeline->pendingRows() == 0; }));
    QStringList names;
    for (const CaptureRow* row : childrenOfType<CaptureRow>(timeline)) names << row->accessibleName();
    // The three takes are stored moments apart, so the check sorts the names and does not depend
    // on their order in the list.
    names.sort();
    // The expected score is computed from the same JSON through the stored-take reader and the
    // review's scoring function, not written down as a number, so the row is held to what the
    // review gives even when the scoring changes.
    const DetailTranscript review =
        storedTakePayloadReader()(nlohmann::ordered_json::parse(analysis), std::nullopt,
                                  QStringLiteral("en-US"), FeedbackTolerance::balanced);
    const auto shown = detailTranscriptPronunciationScore(review, 50);
    ASSERT_TRUE(shown);
    // If the review also came to 50, a row showing the stored score would pass unnoticed.
    EXPECT_NE(*shown, 50) << "the fixture's review scores its words";
    EXPECT_EQ(names, (QStringList{QStringLiteral("No score, score —, 0 errors"),
                                  QStringLiteral("Reviewed, score %1, 0 errors").arg(*shown),
                                  QStringLiteral("Unscored words, score 50, 0 errors")}));
}

// A full page in a phone's and a wide window: the rows below the first screen are built as the
// list scrolls or on later turns, each then shows its own take, and the list's height is its
// rows'.
TEST_F(HistoryScreenTest, AFullPageBuildsEveryRowRightInANarrowAndAWideWindow) {
    addTakes(20);
    for (const int width : {390, 1600}) {
        SCOPED_TRACE(width);
        HistoryScreen screen(env());
        screen.resize(width, 800);
        screen.show();
        ASSERT_TRUE(spin([&] { return screen.isLoaded(); }));
        auto* timeline = childOfType<CaptureTimeline>(&screen, "history-timeline");
        ASSERT_NE(timeline, nullptr);
        QScrollArea* scroll = nullptr;  // the list's scroll, around the week chart and the timeline
        // Climbs from the timeline to the nearest scroll area around it; the viewport and content
        // widgets in between fail the cast and are passed over.
        for (QWidget* up = timeline->parentWidget(); up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        ASSERT_NE(scroll, nullptr);
        // Delivers posted layout requests first, so the height read next is settled. It is read
        // before the list is scrolled, when rows may still be pending.
        QApplication::sendPostedEvents();
        const int height = timeline->sizeHint().height();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        ASSERT_TRUE(spin([&] { return timeline->pendingRows() == 0; }));
        QApplication::sendPostedEvents();
        // The height must be the same once all rows exist: a list that grew or shrank while
        // building rows would move under the learner and shift the scroll bar.
        EXPECT_EQ(timeline->sizeHint().height(), height);
        const auto rows = childrenOfType<CaptureRow>(timeline);
        ASSERT_EQ(rows.size(), 20);
        // 20 distinct titles among 20 rows mean that no take is shown twice and none is left out.
        // Take 19, the oldest, belongs to the end of the list.
        QSet<QString> titles;
        for (const CaptureRow* row : rows) {
            EXPECT_TRUE(row->accessibleName().contains(QStringLiteral("0 errors")))
                << row->accessibleName().toStdString();
            titles.insert(
                dynamic_cast<TvText*>(row->findChild<QWidget*>("history-capture-title"))->config().text);
        }
        EXPECT_EQ(titles.size(), 20);
        EXPECT_TRUE(titles.contains(QStringLiteral("Take 19")));
        if (const QString gallery = qEnvironmentVariable("TARVELLO_GALLERY_DIR"); !gallery.isEmpty()) {
            QDir().mkpath(gallery + "/history");
            screen.grab().save(gallery +
                               QStringLiteral("/history/history-screen-scrolled-light-%1.png").arg(width));
        }
    }
}

TEST_F(HistoryScreenTest, DeletingADayReportsItsCountThenAlreadyDeleted) {
    addTakes(3);
    HistoryScreen screen(env());
    screen.show();
    ASSERT_TRUE(spin([&] { return screen.isLoaded(); }));
    EXPECT_FALSE(screen.findChild<QWidget*>("history-pager")->isVisible()) << "no pager for one page";
    // The day and its takes are copied out of the list, as the delete below changes the list and
    // the same takes are needed for the second delete. Three takes span 20 minutes, so they lie on
    // one day or on two neighbouring days.
    const auto [day, takes] = screen.list()->days().front();
    ASSERT_EQ(takes.size() + (screen.list()->days().size() > 1 ? screen.list()->days()[1].second.size() : 0),
              3u);
    screen.deleteDay(day, takes);
    ASSERT_TRUE(spin([&] { return messages_.size() == 1; }));
    // The noun is the last word of the day's count: in the first twenty minutes of a day the takes
    // straddle midnight, and a day of one take reads "Deleted 1 capture.".
    EXPECT_EQ(messages_[0], takes.size() == 1 ? QStringLiteral("Deleted 1 capture.")
                                              : QStringLiteral("Deleted %1 captures.").arg(takes.size()));
    // The second delete gets the same takes, now gone from the database, and must report that
    // instead of a count.
    screen.deleteDay(day, takes);
    ASSERT_TRUE(spin([&] { return messages_.size() == 2; }));
    EXPECT_EQ(messages_[1], QStringLiteral("Recording was already deleted."));

    // With all takes on one day nothing remains; if the newest day held one of them, two remain.
    // list() is tested first because it can be null, and the total is asked for with the "all"
    // filter so that the screen's own view has no part in it.
    const int remaining = 3 - int(takes.size());
    ASSERT_TRUE(
        spin([&] { return screen.list() && screen.list()->page({.filterKey = "all"}).total == remaining; }));
    // Deleting a single take can be tried only when the takes straddled midnight; otherwise the
    // list is empty and front() would have nothing to return.
    if (screen.list()->page({.filterKey = "all"}).total > 0) {
        const Capture left = screen.list()->days().front().second.front();
        screen.deleteCapture(left);
        ASSERT_TRUE(spin([&] { return messages_.size() == 3; }));
        EXPECT_EQ(messages_[2], QStringLiteral("Recording deleted."));
    }
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

// The title of a dialog's header.
QString dialogTitle(QWidget* dialog) {
    // Looked up as a plain widget by name and then cast; a dialog without such a title gives an
    // empty string, so a comparison fails instead of crashing.
    auto* title = dynamic_cast<TvText*>(dialog->findChild<QWidget*>("tv-dialog-title"));
    return title ? title->config().text : QString();
}

// The dialog the screen asks with, once it shows.
TvDialogHost* deleteDialog() {
    // The dialog is a window of its own, so the search covers the application's top-level widgets.
    // Requiring it to be visible makes a closed dialog that still awaits deletion count as gone,
    // which the waits for nullptr depend on.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TvDialogHost*>(w);
            d && d->isVisible() && d->objectName() == "history-delete-dialog")
            return d;
    return nullptr;
}

TEST_F(HistoryScreenTest, InAGermanWindowTheListSpeaksGermanAsksWithCancelOrDeleteAndSaysWhatWasDone) {
    addTakes(2);
    QWidget window;
    window.resize(1100, 760);
    // The window carries the language and the screen sits under it. Titles are compared with this
    // catalogue, while fixed German words pin a few texts, so a fallback to English would fail.
    AppScopes scopes(&window, AppLocale::fromTag(u"de"), {});
    const AppLocalizations& de = scopes.texts().catalogue();
    HistoryScreenEnv e = env();
    e.confirmDelete = nullptr;  // the screen's own dialog
    auto* screen = new HistoryScreen(std::move(e), &window);
    screen->resize(window.size());
    window.show();
    ASSERT_TRUE(spin([&] { return screen->isLoaded(); }));
    EXPECT_EQ(text(*screen, "history-title"), "Verlauf");
    EXPECT_EQ(screen->findChild<QCheckBox*>("history-show-days")->text(), "Tage anzeigen");

    // Cancel deletes nothing; Delete deletes, tells the learner and moves the library on.
    const Capture first = screen->list()->days().front().second.front();
    // The revision is read before the delete and compared as greater afterwards, as its value is
    // shared and may have been raised by earlier work.
    const std::int64_t revision = LibraryEvents::instance().libraryRevision.value();
    screen->deleteCapture(first);
    ASSERT_TRUE(spin([] { return deleteDialog() != nullptr; }));
    QStringList labels;
    // The labels are gathered in the order the buttons are found, so the comparison fixes Cancel
    // before Delete as well as the wording.
    for (auto* w : deleteDialog()->findChildren<QWidget*>())
        if (auto* b = dynamic_cast<TvDialogButton*>(w)) labels << b->config().label;
    EXPECT_EQ(labels, QStringList({"Abbrechen", "Löschen"}));
    EXPECT_EQ(dialogTitle(deleteDialog()).toStdString(), de.homeDeleteTitle().toStdString());
    QTest::mouseClick(deleteDialog()->findChild<QWidget*>("history-delete-cancel"), Qt::LeftButton);
    ASSERT_TRUE(spin([] { return deleteDialog() == nullptr; }));
    // Nothing more happens: the events of a moment go by without a delete.
    QElapsedTimer quiet;
    // An unwanted delete has no event to wait for, so the loop runs for 300 ms to give it time to
    // report before the messages are checked for being empty.
    quiet.start();
    while (quiet.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(messages_.isEmpty());
    screen->deleteCapture(first);
    ASSERT_TRUE(spin([] { return deleteDialog() != nullptr; }));
    QTest::mouseClick(deleteDialog()->findChild<QWidget*>("history-delete-confirm"), Qt::LeftButton);
    ASSERT_TRUE(spin([&] { return messages_.size() == 1; }));
    EXPECT_EQ(messages_[0], "Aufnahme gelöscht.");
    ASSERT_TRUE(TvSnackBar::shownIn(screen));
    EXPECT_EQ(TvSnackBar::shownIn(screen)->text(), "Aufnahme gelöscht.");
    EXPECT_GT(LibraryEvents::instance().libraryRevision.value(), revision);

    // A day is asked about as a sentence names it by the language's pattern, not by its ISO date.
    ASSERT_TRUE(
        spin([&] { return screen->list() && screen->list()->page({.filterKey = "all"}).total == 1; }));
    const auto [day, takes] = screen->list()->days().front();
    // One take is left here, and the question is cancelled after its title is read, so that take
    // still counts towards the total of 2 at the end.
    screen->deleteDay(day, takes);
    ASSERT_TRUE(spin([] { return deleteDialog() != nullptr; }));
    EXPECT_EQ(
        dialogTitle(deleteDialog()).toStdString(),
        de.historyDeleteDayTitle(localizedHistoryDayInSentence(de, day, QDateTime::currentDateTimeUtc()))
            .toStdString());
    EXPECT_FALSE(dialogTitle(deleteDialog()).contains(day.toString("yyyy-MM-dd")));
    QTest::mouseClick(deleteDialog()->findChild<QWidget*>("history-delete-cancel"), Qt::LeftButton);
    ASSERT_TRUE(spin([] { return deleteDialog() == nullptr; }));

    // A take stored elsewhere shows once the library's revision moves on.
    addTakes(1);
    // addTakes() writes through another library, which by itself does not tell the screen; the
    // bump is the signal that makes it read the list again.
    LibraryEvents::instance().bumpLibraryRevision();
    EXPECT_TRUE(
        spin([&] { return screen->list() && screen->list()->page({.filterKey = "all"}).total == 2; }));
}

}  // namespace
}  // namespace tarvello::app

namespace tarvello::app {
namespace {

TEST_F(HistoryScreenTest, AWideWindowShowsTheSelectedTakeInTheSideRailAndDeletesStopTheSharedPlayerFirst) {
    addTakes(2);
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"de"), {});
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* player = new testing::FakeHistoryPlayer;
    HistoryScreenEnv e = env();
    // The screen takes ownership of the fake while the test keeps the raw pointer to read its
    // counter. The callback may run once at most, as a second unique_ptr to the same object would
    // delete it twice.
    e.makePlayer = [player] { return std::unique_ptr<HistoryAudioPlayer>(player); };
    auto* screen = new HistoryScreen(std::move(e), &window);
    // The layout without margins gives the screen the window's full width, so resizing the window
    // is what switches between the wide and the narrow arrangement.
    column->addWidget(screen);
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(spin([&] { return screen->isLoaded(); }));
    auto* subtitle = dynamic_cast<TvText*>(screen->findChild<QWidget*>("history-subtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->config().text, scopes.texts().catalogue().historyTitle());

    // The newest take is selected and shown beside the list, 320 wide.
    auto* rail = screen->findChild<QWidget*>("history-side-rail");
    ASSERT_TRUE(rail && rail->isVisible());
    EXPECT_EQ(rail->width(), 321) << "the rail and its one-pixel border";
    ASSERT_TRUE(screen->selected().has_value());
    EXPECT_EQ(screen->selected()->title, "Take 0");
    EXPECT_NE(rail->findChild<QWidget*>("history-rail"), nullptr);

    // The header in one row leaves the search field room for its whole German hint.
    auto* search = screen->findChild<QLineEdit*>("history-search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), scopes.texts().catalogue().historySearchHint());
    // The hint must fit with 4 pixels to spare: in a field 200 px wide it may take up 196.
    EXPECT_LE(QFontMetrics(search->font()).horizontalAdvance(search->placeholderText()), search->width() - 4)
        << "a field " << search->width() << " px wide cuts its hint";

    // Under the focus layout the list has the window to itself.
    window.resize(700, 800);
    // The rail follows the resize on a later turn, so both directions are waited for. Going back
    // to 1200 shows that it is hidden, not lost.
    EXPECT_TRUE(spin([&] { return !rail->isVisible(); }));
    window.resize(1200, 800);
    EXPECT_TRUE(spin([&] { return rail->isVisible(); }));

    // Copied while the take is selected, because the search below matches nothing and the delete
    // at the end still needs the take.
    const Capture shown = *screen->selected();
    // A search with no match says so in the window's language.
    HistoryView v = screen->view();
    v.searchQuery = QStringLiteral("zzz");
    screen->setView(v);
    // The message counts whether it is a label's text or another widget's accessible name, so the
    // check does not depend on how it is drawn.
    EXPECT_TRUE(spin([&] {
        for (auto* label : screen->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == scopes.texts().catalogue().historyNoSearchMatches())
                return true;
        for (auto* w : screen->findChildren<QWidget*>())
            if (w->isVisible() && w->accessibleName() == scopes.texts().catalogue().historyNoSearchMatches())
                return true;
        return false;
    }));
    // Guards the check above: with an untranslated catalogue it would compare English with English
    // and pass.
    EXPECT_NE(scopes.texts().catalogue().historyNoSearchMatches(), "No recordings match your search.");

    screen->deleteCapture(shown);
    ASSERT_TRUE(spin([&] { return messages_.size() == 1; }));
    // Exactly one stop in the whole run, so the resizes and the search before the delete must not
    // have stopped the player either.
    EXPECT_EQ(player->stops, 1) << "the shared player stops before the take's audio goes";
}

}  // namespace
}  // namespace tarvello::app
