// Renders the drill cards as a learner meets them: the frame with its rail, the target and
// how-to-make cards, the take card in every take state with the banner in every band and the
// scoreboard, and the results panel with and without the learner's audio. Light and dark, at a
// narrow and a wide width, into <build>/gallery/drill/<group>-<theme>-<width>.png.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "screens/home/exercise_player_scaffold.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/drill/drill_frame.hpp"
#include "widgets/drill/take_card.hpp"
#include "widgets/drill/target_card.hpp"
#include "widgets/drill/tests/drill_test_stage.hpp"
#include "widgets/drill_result/drill_result_cards.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/take_review/waveform_player_adapters.hpp"

namespace tarvello::app {
namespace {

using namespace std::chrono_literals;
using drill_testing::DrillStage;
using tokens::Brightness;

constexpr int kWidths[] = {420, 1100};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color:#8A8678;font-family:Inter;font-size:12px;font-weight:600;"));
    return l;
}

void save(DrillStage& stage, const QString& group, Brightness b, int width) {
    stage.layout_->addStretch();
    stage.show();
    drill_testing::settle();
    // Wrapping texts and flowing rows need the height for this width, not the plain hint.
    const int height = stage.layout_->hasHeightForWidth() ? stage.layout_->totalHeightForWidth(width)
                                                          : stage.layout_->totalSizeHint().height();
    stage.resize(width, std::max(height, stage.layout_->totalSizeHint().height()));
    drill_testing::settle();
    const QString path = QDir(tokens::galleryDirFor(QStringLiteral("drill")))
                             .filePath(QStringLiteral("%1-%2-%3.png")
                                           .arg(group, b == Brightness::dark ? "dark" : "light")
                                           .arg(width));
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
}

QList<double> speechLevels(int n) {
    QList<double> levels;
    for (int i = 0; i < n; ++i) levels << std::max(0.0, std::sin(i / 5.0) * 0.7 + 0.2 * std::sin(i * 1.7));
    return levels;
}

TEST(DrillGallery, FrameTargetAndHowToMake) {
    const PhonemeFamilyInfo family{
        .familyId = QStringLiteral("dentalFricatives"),
        .title = QStringLiteral("Tongue tip between the teeth"),
        .notSubstitutes = {QStringLiteral("not /s/"), QStringLiteral("not /f/"), QStringLiteral("not /t/")},
        .feel = QStringLiteral("Feel cool air slide over the tip of your tongue.")};
    for (const int width : kWidths)
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            DrillStage stage(b, width);
            stage.layout_->addWidget(caption(QStringLiteral("Target card (enabled)"), &stage));
            stage.layout_->addWidget(new TargetCard({.sentence = drill_testing::thinkSentence(),
                                                     .targetPhoneme = QString::fromUtf8("θ"),
                                                     .onPlayWord = [] {},
                                                     .onPlaySlow = [] {},
                                                     .onPlayEachSound = [] {},
                                                     .synthesizer = drill_testing::pendingSynthesizer()},
                                                    &stage));
            stage.layout_->addWidget(
                caption(QStringLiteral("Target card (recording: disabled, slow playing)"), &stage));
            stage.layout_->addWidget(new TargetCard({.sentence = drill_testing::thinkSentence(),
                                                     .targetPhoneme = QString::fromUtf8("θ"),
                                                     .playingSlow = true,
                                                     .enabled = false},
                                                    &stage));
            stage.layout_->addWidget(caption(QStringLiteral("How to make"), &stage));
            stage.layout_->addWidget(new HowToMakeCard(QString::fromUtf8("θ"), family, &stage));
            save(stage, QStringLiteral("target"), b, width);

            DrillStage frame(b, width + 200);
            frame.layout_->setContentsMargins(0, 0, 0, 0);
            auto* main = new QWidget;
            auto* col = new QVBoxLayout(main);
            col->addWidget(new ExerciseCard(new ExerciseEyebrow(QStringLiteral("exercise card"))));
            frame.layout_->addWidget(new ExercisePlayerScaffold(
                {.eyebrow = QStringLiteral("SOUND DRILL"),
                 .title = QString::fromUtf8("/θ/ as in think"),
                 .onBack = [] {},
                 .main = main,
                 .secondary =
                     [](QWidget* p) { return new ExerciseCard(new QLabel(QStringLiteral("Preview"), p)); }},
                &frame));
            save(frame, QStringLiteral("scaffold"), b, width + 200);
        }
}

TEST(DrillGallery, TakeStatesBannersAndScoreboard) {
    const DrillScoreModel model = drill_testing::thinkModel();
    for (const int width : kWidths)
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            DrillStage stage(b, width);
            const auto take = [&](const char* label, YourTakeState state, bool withModel = false,
                                  std::optional<QString> error = std::nullopt) {
                stage.layout_->addWidget(caption(QString::fromUtf8(label), &stage));
                YourTakeCard::Config c{.state = state,
                                       .onRecord = [] {},
                                       .onRestart = [] {},
                                       .sentence = drill_testing::thinkSentence(),
                                       .targetPhoneme = QString::fromUtf8("θ")};
                if (withModel) c.scoreModel = model;
                c.errorMessage = error;
                c.levels = speechLevels(140);
                c.elapsed = 2300ms;
                c.targetDuration = targetTakeDurationForSentence(c.sentence);
                stage.layout_->addWidget(new YourTakeCard(c, &stage));
            };
            take("idle", YourTakeState::idle);
            take("recording (2.3 s of the target)", YourTakeState::recording);
            take("analyzing", YourTakeState::analyzing);
            take("scored", YourTakeState::scored, true);
            take("failed", YourTakeState::failed, false,
                 QStringLiteral("The microphone is not available right now."));
            stage.layout_->addWidget(caption(QStringLiteral("Banner: good, near, off, unscored"), &stage));
            for (const std::optional<int> score : {std::optional<int>(92), std::optional<int>(76),
                                                   std::optional<int>(48), std::optional<int>()})
                stage.layout_->addWidget(new ScoreBanner(
                    {.score = score, .phoneme = QString::fromUtf8("θ"), .hits = 1, .total = 3}, &stage));
            stage.layout_->addWidget(caption(QStringLiteral("Scoreboard, and with no rows"), &stage));
            stage.layout_->addWidget(new ExerciseCard(
                new PerPhonemeScoreboard({.rows = model.rows, .onTapRow = [](const DrillScoreRow&) {}})));
            stage.layout_->addWidget(new ExerciseCard(new PerPhonemeScoreboard({})));
            save(stage, QStringLiteral("take"), b, width);
        }
}

TEST(DrillGallery, ResultsPanel) {
    QTemporaryDir dir;
    const QString wav = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(200, 1800, 300));
    auto player = std::make_shared<testing::FakeHistoryPlayer>();
    HistoryToWaveformPlayer takePlayer(*player, wav, std::chrono::microseconds(2'300'000));
    DrillScoreModel clean = drill_testing::thinkModel();
    clean.overall = 93;
    for (DrillScoreRow& r : clean.rows) {
        r.score = 92;
        r.kind = viz::PhoSegKind::ok;
    }
    for (const int width : {420, 1100})
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            DrillStage stage(b, width);
            stage.layout_->addWidget(caption(QStringLiteral("With the learner's take"), &stage));
            stage.layout_->addWidget(
                new ExerciseResultsPanel({.pair = {.scoreModel = drill_testing::thinkModel(),
                                                   .word = drill_testing::thinkSentence().text,
                                                   .ipa = drill_testing::thinkSentence().ipa,
                                                   .synthesizer = drill_testing::pendingSynthesizer(),
                                                   .targetPlayer = player,
                                                   .takeAudioPath = wav,
                                                   .takePlayer = &takePlayer,
                                                   .takeDuration = 2300ms,
                                                   .semanticKey = QStringLiteral("drill:th-1"),
                                                   .onPlayTarget = [] {},
                                                   .onPlayYours = [] {},
                                                   .onPlayErrors = [] {}},
                                          .phoneme = QString::fromUtf8("θ"),
                                          .onTapRow = [](const DrillScoreRow&) {},
                                          .scoreboardCaption = QStringLiteral("Per sound")},
                                         &stage));
            stage.layout_->addWidget(caption(QStringLiteral("Clean run, no audio"), &stage));
            stage.layout_->addWidget(
                new ExerciseResultsPanel({.pair = {.scoreModel = clean,
                                                   .word = drill_testing::thinkSentence().text,
                                                   .onPlayTarget = [] {}},
                                          .phoneme = QString::fromUtf8("θ"),
                                          .scoreboardCaption = QStringLiteral("Per sound")},
                                         &stage));
            save(stage, QStringLiteral("results"), b, width);
        }
}

}  // namespace
}  // namespace tarvello::app
