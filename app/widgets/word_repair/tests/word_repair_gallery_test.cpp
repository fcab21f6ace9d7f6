// Renders the repair panel light and dark at 839 and 840 wide (the card's dense and wide forms)
// into <build>/gallery/word_repair/repair-<state>-<theme>-<width>.png: inspecting the word with
// its earlier slip, recording, analysing, failed, and comparing one take and three takes.
#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using namespace repair_testing;
using tokens::Brightness;

// A gallery stage that puts an English localization scope on itself, so a panel built as its child
// resolves its texts there. The scope is a member and therefore lives as long as the stage's own
// part does.
class RepairStage_ final : public tokens::GalleryStage {
  public:
    RepairStage_(Brightness b, int width) : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

// Waits for the event loop to come to rest rather than for a fixed time; panel steps that finish
// on later turns are done when it returns.
void spin() {
    test_wait::waitForRest();
}

// Writes one picture, for example repair-compare-1-dark-839.png. A failed write is an EXPECT, so
// the remaining pictures are still rendered.
void save(QWidget& stage, const QString& name, Brightness b, int width) {
    spin();  // envelopes load and the characters finish their entrance
    const QString path = QDir(tokens::galleryDirFor(QStringLiteral("word_repair")))
                             .filePath(QStringLiteral("repair-%1-%2-%3.png")
                                           .arg(name, b == Brightness::dark ? "dark" : "light")
                                           .arg(width));
    // QPixmap::save does not create folders, so the gallery folder has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
}

// Everything one panel borrows: fake recorder, clock, audio folder and attempt counter. The config
// holds `this` and a pointer to the clock, so the rig must outlive the panel and stay where it is.
struct GalleryRig {
    testing_support::WordClipPadConfig pad{120};
    QTemporaryDir dir;
    FakeClock clock;
    std::shared_ptr<FakeTakeRecorder> recorder = std::make_shared<FakeTakeRecorder>();
    // Serves as both the id and the attempt number of the last stored take; it is raised before
    // use, so the first take gets 1.
    std::int64_t stored = 0;

    SingleWordRepairPanelConfig config() {
        SingleWordRepairPanelConfig c;
        c.seed.word = "thought";
        c.seed.expectedIpa = "θ ɔː t";
        c.seed.actualIpaBefore = "s ɔː t";
        c.seed.l2Code = "en-US";
        c.seed.l1Code = "ru";
        c.seed.missedPhonemes = {"θ"};
        // The source audio lies in the rig's temporary folder and is removed together with it.
        c.seed.sourceAudioPath = takeWav(dir.path(), "source").toStdString();
        c.recorder = recorder;
        c.carrierText = "I thought so.";
        c.originalScore = 52;
        // Takes the place of the database: the future is already finished and carries a copy of
        // the attempt with its id and number, so three takes come back as 1, 2 and 3.
        c.persistAttempt = [this](const WordRepairAttempt& a) {
            ++stored;
            return QtFuture::makeReadyFuture(a.withId(stored).withAttemptNumber(stored));
        };
        c.playerFactory = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
        c.sessionId = QStringLiteral("wc-gallery");
        c.skipLabel = QStringLiteral("Skip word");
        c.clock = &clock;
        return c;
    }
};

// One take through the panel: record, stop, analysed as `take`.
void recordTake(SingleWordRepairPanel* panel, GalleryRig& rig, WordAttemptAnalysis take) {
    // Queued before recording starts, so the recorder already holds this analysis when the take is
    // stopped.
    rig.recorder->takes.push_back(std::move(take));
    // The wait below looks for growth over this count, not a fixed total, so the helper works for
    // a first take (0 to 1) as well as a third (2 to 3).
    const std::size_t before = panel->attempts().size();
    panel->startRecording();
    // Lets the start finish, so that the stop meets a running recording.
    spin();
    panel->stopAndScore();
    // Scored once its last step has had its turn, however busy the machine.
    EXPECT_TRUE(test_wait::waitUntil([&] { return panel->attempts().size() > before; }, 10'000));
    // The attempt is in the list by now; this gives the comparison time to show it before the next
    // take or the picture.
    spin();
}

// Two themes, two widths and six states give 24 pictures, each from a fresh rig and stage, so no
// state leaks from one into the next.
TEST(WordRepairGallery, ThePanelInEachStateLightAndDarkAt839And840) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        for (const int width : {839, 840}) {
            const auto shoot = [&](const QString& name,
                                   const std::function<void(SingleWordRepairPanel*, GalleryRig&)>& act) {
                // Declared before the stage on purpose: locals are destroyed in reverse, so the
                // stage deletes its child panel while the recorder, clock and folder still exist.
                GalleryRig rig;
                RepairStage_ stage(b, width);
                // The page's height in a window: the comparison scrolls above the bottom actions.
                stage.resize(width, name.startsWith(QLatin1String("compare")) ? 1240 : 760);
                auto* panel = new SingleWordRepairPanel(rig.config(), &stage);
                stage.layout_->addWidget(panel);
                stage.show();
                // The panel settles in its opening state before `act` drives it.
                spin();
                act(panel, rig);
                save(stage, name, b, width);
            };
            const QString take1 = QStringLiteral("take-1");
            // No action: the opening state is the picture.
            shoot(QStringLiteral("inspect"), [](SingleWordRepairPanel*, GalleryRig&) {});
            shoot(QStringLiteral("recording"), [](SingleWordRepairPanel* p, GalleryRig&) {
                p->startRecording();
                spin();
            });
            shoot(QStringLiteral("analyzing"), [](SingleWordRepairPanel* p, GalleryRig& rig) {
                // Held before the stop, which then stays unanswered and keeps the panel analysing
                // while the picture is taken.
                rig.recorder->holdStop = true;
                p->startRecording();
                spin();
                p->stopAndScore();
            });
            shoot(QStringLiteral("error"), [](SingleWordRepairPanel* p, GalleryRig& rig) {
                // Must be set before the start, since it is the start that fails here.
                rig.recorder->failStart = true;
                p->startRecording();
                spin();
            });
            shoot(QStringLiteral("compare-1"), [](SingleWordRepairPanel* p, GalleryRig& rig) {
                recordTake(p, rig,
                           takeOf(QStringLiteral("θ ɔː t"), QStringLiteral("s ɔː t"), 58,
                                  takeWav(rig.dir.path(), "t1")));
            });
            // Three takes of one word, from "s" through "f" to the expected sound, scoring 58, 74
            // and 97. Each has its own audio file name, so a later take does not overwrite an
            // earlier one.
            shoot(QStringLiteral("compare-3"), [](SingleWordRepairPanel* p, GalleryRig& rig) {
                const QString ipa = QStringLiteral("θ ɔː t");
                recordTake(p, rig, takeOf(ipa, QStringLiteral("s ɔː t"), 58, takeWav(rig.dir.path(), "t1")));
                recordTake(p, rig, takeOf(ipa, QStringLiteral("f ɔː t"), 74, takeWav(rig.dir.path(), "t2")));
                recordTake(p, rig, takeOf(ipa, ipa, 97, takeWav(rig.dir.path(), "t3")));
                // Guards the picture: a lost take would otherwise only show as a wrong image.
                EXPECT_EQ(p->attempts().size(), 3u);
            });
        }
    }
}

}  // namespace
}  // namespace tarvello::app
