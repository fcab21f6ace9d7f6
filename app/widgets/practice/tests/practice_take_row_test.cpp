// The record row driven by each take controller: the buttons each phase shows, what they
// do to the controller, and the failure line of a failed start or analysis.
#include "widgets/practice/practice_take_row.hpp"

#include "fake_take_recorder.hpp"
#include "practice_fixture.hpp"
#include "util/core/disk_full.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using namespace practice_testing;

QStringList rowKeys(const QWidget* root) {
    QStringList keys = visibleKeys(root, QStringLiteral("practice-"));
    keys.removeAll(QStringLiteral("practice-take-row"));
    return keys;
}

void press(const QWidget* root, const char* key) {
    QAbstractButton* b = buttonKeyed(root, QString::fromLatin1(key));
    ASSERT_TRUE(b) << key << " among " << rowKeys(root).join(", ").toStdString();
    b->click();
    FakeTakeRecorder::spin();
    flushEvents();
}

// A take row over a training take of "ka", its recorder the test's.
struct TrainingRowRig {
    FakeClock clock;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    TrainingTakeController controller{
        [](const SentenceAttemptAnalysis&) { return doneFuture(); }, recorder, {.clock = &clock}};
    PracticeWindow window{{480, 240}};
    PracticeTakeRow* row =
        window.add(new PracticeTakeRow(controller, [] { return QStringLiteral("ka"); }, {.clock = &clock}));
};

TEST(PracticeTakeRow, DrivesATrainingTakeAndShowsTheMicrophoneFailure) {
    TrainingRowRig rig;
    auto& [clock, recorder, controller, window, row] = rig;
    EXPECT_EQ(rowKeys(&window), QStringList({"practice-record"}));
    press(&window, "practice-record");
    EXPECT_EQ(recorder->starts, std::vector<QString>{QStringLiteral("ka")});
    flushEvents();
    EXPECT_EQ(rowKeys(&window), QStringList({"practice-starting"}));
    recorder->refuses();
    flushEvents();
    EXPECT_EQ(row->failureText(), QStringLiteral("The microphone is not available right now."));
    EXPECT_EQ(rowKeys(&window), QStringList({"practice-record", "practice-take-failure"}));

    press(&window, "practice-record");
    EXPECT_TRUE(row->failureText().isEmpty()) << "a new take clears the failure";
    recorder->opened();
    flushEvents();
    EXPECT_EQ(rowKeys(&window), QStringList({"practice-stop"}));
    press(&window, "practice-stop");
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_TRUE(rowKeys(&window).isEmpty()) << "nothing to press while analysing";
    recorder->analysed();
    flushEvents();
    EXPECT_EQ(rowKeys(&window), QStringList({"practice-record-again"}));
    press(&window, "practice-record-again");
    EXPECT_EQ(controller.phase(), PracticeRecordPhase::starting) << "record again starts a new take";
    EXPECT_EQ(recorder->starts.size(), 3u);
}

// A training take whose microphone went away ends on its silence, and one whose file found no room
// on the disk fails its stop; the row says which, not that the microphone could not be reached, and
// a new take clears it.
TEST(PracticeTakeRow, AFailedTrainingTakeSaysWhy) {
    const struct {
        const char* what;
        std::exception_ptr failure;
        QString said;
    } cases[] = {
        {"the microphone went away", std::make_exception_ptr(MicLostError()),
         "The microphone went away during the take."},
        {"the disk is full", std::make_exception_ptr(DiskFullError("No room for /s/1.wav (0 bytes free)")),
         "Your disk is full, so this take could not be saved: free some space, then try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrainingRowRig rig;
        auto& [clock, recorder, controller, window, row] = rig;
        press(&window, "practice-record");
        recorder->opened();
        flushEvents();
        press(&window, "practice-stop");
        recorder->stopFailingWith(c.failure);
        flushEvents();
        EXPECT_EQ(row->failureText(), c.said);
        press(&window, "practice-record");
        EXPECT_TRUE(row->failureText().isEmpty());
    }
}

TEST(PracticeTakeRow, APhraseTakeThatCouldNotBeAnalysedOffersARetry) {
    FakeClock clock;
    auto recorder = std::make_shared<FakeTakeRecorder>();
    PhraseTakeOptions o;
    o.clock = &clock;
    o.makeRecorder = [&] { return recorder; };
    PhraseTakeController controller(
        QStringLiteral("fr-FR"), std::nullopt, std::nullopt, [] { return SentencePracticeScorer{}; }, o);
    SentenceDrillItem item;
    item.text = QStringLiteral("un petit chat");
    controller.load(item);
    PracticeWindow window({480, 240});
    auto* row = window.add(new PracticeTakeRow(controller, {.clock = &clock}));
    press(&window, "practice-record");
    recorder->refuses();
    flushEvents();
    EXPECT_EQ(row->failureText(), QStringLiteral("The microphone is not available right now."));
    press(&window, "practice-record");
    recorder->opened();
    flushEvents();
    press(&window, "practice-stop");
    recorder->stopFails();
    flushEvents();
    EXPECT_EQ(row->failureText(), QStringLiteral("That take could not be analyzed. Try again."));
    EXPECT_EQ(controller.phase(), PracticeRecordPhase::error);
    press(&window, "practice-error-retry");
    EXPECT_EQ(controller.phase(), PracticeRecordPhase::starting);
    EXPECT_EQ(recorder->starts.size(), 3u);
    EXPECT_TRUE(row->failureText().isEmpty());
}

}  // namespace
}  // namespace tarvello::app
