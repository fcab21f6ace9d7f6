// Renders the practised word's views light and dark at 839 and 840 wide (the card's dense and
// wide forms) into <build>/gallery/word_coach/practice-<view>-<theme>-<width>.png: the result card
// with score, sounds and caps, without a score, with the plain comparison, and in the repair flow;
// the silent notice and each issue chip; the example controls stacked and in a row; the header for
// a word and for a long phrase; the My words toggle; the practised mark, dots, bars and summary rows.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "services/audio/mic_input_status.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/practice/practice_progress_marks.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"
#include "widgets/word_coach/practice_ipa_lines.hpp"
#include "widgets/word_coach/practice_recording_notices.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_header.hpp"
#include "widgets/word_coach/practice_word_result.hpp"

namespace tarvello::app {
namespace {

using tokens::Brightness;

// Adds an English text scope to the shared gallery stage, so that views built under it find their
// texts. Fixing the locale keeps the pictures the same whatever language the machine is set to.
class PracticeGalleryStage final : public tokens::GalleryStage {
  public:
    PracticeGalleryStage(Brightness b, int width)
        : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

// The kind follows from comparing the two spellings: "θ" heard as "s" differs, "ɔː" heard as "ɔː"
// matches. The score is passed in separately and plays no part in that choice.
WordCoachPhoneme galleryPracticePhoneme(const char* expected, const char* heard, int score) {
    WordCoachPhoneme p{
        QString::fromUtf8(expected), QString::fromUtf8(heard),
        QString::fromUtf8(expected) == QString::fromUtf8(heard) ? PhonemeKind::match : PhonemeKind::differ};
    p.alignment = PhonemeAlignment{.ipa = p.expected, .score = score};
    return p;
}

void caption(PracticeGalleryStage& stage, const QString& text) {
    stage.layout_->addWidget(new TvText({.text = text,
                                         .style = tokens::TvTextStyle{tokens::kFamilyInter, 12, 600},
                                         .color = onSurfaceVariant()},
                                        &stage));
}

// Call this once per stage, after the last view is added: it closes the layout with a stretch and
// then sizes, shows and photographs the window.
void save(PracticeGalleryStage& stage, const QString& name, Brightness b, int width) {
    // The stretch absorbs any spare height at the bottom, so the views above keep their natural
    // size instead of being pulled apart.
    stage.layout_->addStretch();
    // Wrapped text makes the height depend on the width, so the layout is asked for both figures.
    // The size hint takes over where height for width gives no useful answer.
    const int height =
        std::max(stage.layout_->totalHeightForWidth(width), stage.layout_->totalSizeHint().height());
    stage.resize(width, height);
    stage.show();
    // The characters finish their entrance first.
    test_wait::waitForRest();
    // Views that relaid out for the window's width may want more height now.
    stage.resize(
        width, std::max(stage.layout_->totalHeightForWidth(width), stage.layout_->totalSizeHint().height()));
    // Resizing posts layout events, and handling those can post more. Several rounds let them
    // settle, so that the picture does not catch a half-finished layout.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    // The name and theme are filled in together, then the width: "notices" in the dark theme at
    // 839 becomes practice-notices-dark-839.png.
    const QString path = QDir(tokens::galleryDirFor(QStringLiteral("word_coach")))
                             .filePath(QStringLiteral("practice-%1-%2-%3.png")
                                           .arg(name, b == Brightness::dark ? "dark" : "light")
                                           .arg(width));
    // Saving a picture does not create missing folders, so on a fresh build it would fail without
    // this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The test fails if the file cannot be written. What the picture shows is not compared with
    // anything and is left to the eye.
    EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
}

// Builds the full scored card first, then lets the variant remove or add parts; "scored" matches
// no branch and stays as built. The footer, comparison and toggle are new widgets without a
// parent. A widget can sit in just one place, so each card needs a config from its own call.
PracticeWordResult::Config galleryCard(const QString& variant, const QString& takePath) {
    PracticeWordResult::Config c;
    c.word = QStringLiteral("thought");
    c.expectedIpa = QStringLiteral("θ ˈɔː t");
    c.heardIpa = QStringLiteral("s ˈɔː t");
    c.languageCode = QStringLiteral("en-US");
    c.nativeLanguage = QStringLiteral("ru");
    c.profile = FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
    // The play actions just return doneFuture(), so the buttons have something to call while no
    // sound is produced.
    c.onPlayExample = [] { return doneFuture(); };
    c.onPlaySlow = [] { return doneFuture(); };
    c.onPlayYours = [] { return doneFuture(); };
    c.voice = EffectiveVoice::forPersona(ReadingPersonaRegistry::all()[1]);
    c.exampleSemanticKey = QStringLiteral("practice:thought");
    c.score = 62;
    c.scoreTooltip = QStringLiteral("Word score");
    WordPronunciationScoreBreakdown breakdown;
    // The score equals the cap for a wrong sound, so the picture shows a result held down by that
    // cap.
    breakdown.score = 62;
    breakdown.wrongSoundCap = 62;
    c.scoreBreakdown = breakdown;
    c.verdict = QStringLiteral("Keep going");
    c.verdictDetail = QStringLiteral("The first sound came out as /s/.");
    c.verdictColor = 0xFFF0B429;
    c.phonemes = {galleryPracticePhoneme("θ", "s", 38), galleryPracticePhoneme("ɔː", "ɔː", 91),
                  galleryPracticePhoneme("t", "t", 88)};
    c.footer = new PracticeTakeWaveform({.audioPath = takePath, .label = c.word, .scored = true});
    if (variant == QLatin1String("unscored")) {
        // The score is removed, not set to 0, since a take without a score is different from a
        // very bad one. The breakdown, sounds and heard line go with it because they would
        // describe a scoring that did not happen.
        c.score.reset();
        c.scoreBreakdown.reset();
        c.verdict = QStringLiteral("Not scored");
        c.verdictDetail.clear();
        c.verdictColor = 0xFFB5B1A8;
        c.phonemes.clear();
        c.heardIpa.clear();
    } else if (variant == QLatin1String("comparison")) {
        // Without phonemes there are no chips to show, and the plain comparison of the two IPA
        // lines stands in. The score and verdict stay.
        c.phonemes.clear();
        c.comparison = new PracticeIpaCompare({c.expectedIpa, c.heardIpa, c.languageCode});
    } else if (variant == QLatin1String("repair")) {
        c.playYoursInControls = true;
        // The original take is set against the current one, overall 41 against 62. Sound by sound
        // the scores go from 22 to 38, from 55 to 91 and from 90 to 88, so the card has to show a
        // slight loss as well as gains.
        c.originalPhonemes = {galleryPracticePhoneme("θ", "f", 22), galleryPracticePhoneme("ɔː", "o", 55),
                              galleryPracticePhoneme("t", "t", 90)};
        c.originalScore = 41;
        c.personalTrainingToggle = new PersonalTrainingToggle(
            {.enabled = true, .onChanged = [](bool) { return doneFuture(); }, .labelled = true});
    }
    return c;
}

constexpr int kGalleryWidths[] = {839, 840};
constexpr Brightness kGalleryThemes[] = {Brightness::light, Brightness::dark};

TEST(PracticeWordGallery, ResultCards) {
    // The folder is deleted with this object, so it is declared outside the loops: each card reads
    // the same take from it.
    QTemporaryDir dir;
    const QString take = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(150, 600, 250));
    for (const char* variant : {"scored", "unscored", "comparison", "repair"}) {
        for (const int width : kGalleryWidths) {
            for (const Brightness b : kGalleryThemes) {
                PracticeGalleryStage stage(b, width);
                // Built anew for each picture, because the widgets inside it go to one card and
                // are destroyed with that card's stage.
                PracticeWordResult::Config config = galleryCard(QString::fromLatin1(variant), take);
                // The footer is picked out before the config is moved into the card, after which
                // the config should not be read. The cast holds because galleryCard puts a
                // PracticeTakeWaveform there for all variants.
                auto* footer = static_cast<PracticeTakeWaveform*>(config.footer);
                stage.layout_->addWidget(new PracticeWordResult(std::move(config), &stage));
                // The take's envelope is read off the UI thread.
                (void)test_wait::waitUntil([footer] { return !footer->lane()->view().envelope.empty(); },
                                           5000);
                // The wait above ends when the envelope arrives or the limit runs out, and its
                // result is dropped. Saving before the envelope is there would give a picture with
                // an empty waveform.
                save(stage, QStringLiteral("card-") + QString::fromLatin1(variant), b, width);
            }
        }
    }
}

TEST(PracticeWordGallery, NoticesHeadersAndControls) {
    // The microphone status is shared state and is not passed to the views through their configs.
    // It has to be set before they are built, and it is put back at the end of the test.
    setMicInputOk(QStringLiteral("Blue Yeti USB"));
    for (const int width : kGalleryWidths) {
        for (const Brightness b : kGalleryThemes) {
            {
                // Each block has its own stage, destroyed at the closing brace, so nothing from
                // one picture carries over into the next.
                PracticeGalleryStage stage(b, width);
                caption(stage, QStringLiteral("Silent take"));
                stage.layout_->addWidget(new NoSoundNotice({}, &stage));
                for (const RecordingQuality q : {RecordingQuality::clipped, RecordingQuality::tooQuiet}) {
                    caption(stage, QStringLiteral("Issue chip · ") + recordingQualityName(q));
                    // Centring keeps the chip at its natural width; without an alignment the
                    // layout would stretch it across the stage.
                    stage.layout_->addWidget(new RecordingIssueChip(q, &stage), 0, Qt::AlignHCenter);
                }
                save(stage, QStringLiteral("notices"), b, width);
            }
            {
                PracticeGalleryStage stage(b, width);
                caption(stage, QStringLiteral("A word, stress and heard IPA"));
                stage.layout_->addWidget(new PracticeWordHeader({.word = QStringLiteral("banana"),
                                                                 .targetIpa = QStringLiteral("b ə ˈn æ n ə"),
                                                                 .heardIpa = QStringLiteral("ˈb æ n æ n ə"),
                                                                 .locale = QStringLiteral("en-US"),
                                                                 .showStress = true},
                                                                &stage));
                caption(stage, QStringLiteral("A long phrase, too quiet"));
                // This phrase has 50 characters, against 6 in the word above and exactly 32 in the
                // phrase below, so the header is drawn at three quite different lengths. This one
                // also carries the recording quality.
                stage.layout_->addWidget(new PracticeWordHeader(
                    {.word = QStringLiteral("I would like a table by the window for two, please"),
                     .targetIpa = QStringLiteral("aɪ w ʊ d l aɪ k ə t eɪ b əl"),
                     .recordingQuality = RecordingQuality::tooQuiet},
                    &stage));
                caption(stage, QStringLiteral("A 32-character phrase"));
                stage.layout_->addWidget(new PracticeWordHeader(
                    {.word = QStringLiteral("the quick brown fox jumps over a"), .targetIpa = QString()},
                    &stage));
                save(stage, QStringLiteral("header"), b, width);
            }
            {
                PracticeGalleryStage stage(b, width);
                const auto play = [] { return doneFuture(); };
                caption(stage, QStringLiteral("In a row, with the character"));
                // This set has all three play actions and a mood. The compact one below leaves out
                // onPlayYours, so the pictures show the controls with and without the learner's
                // own take.
                stage.layout_->addWidget(
                    new PracticeExampleControls(
                        {.onPlayExample = play,
                         .onPlaySlow = play,
                         .onPlayYours = play,
                         .voice = EffectiveVoice::forPersona(ReadingPersonaRegistry::all()[0]),
                         .mood = MascotMood::happy},
                        &stage),
                    0, Qt::AlignHCenter);
                caption(stage, QStringLiteral("Stacked (compact)"));
                stage.layout_->addWidget(
                    new PracticeExampleControls(
                        {.compact = true,
                         .onPlayExample = play,
                         .onPlaySlow = play,
                         .voice = EffectiveVoice::forPersona(ReadingPersonaRegistry::all()[2])},
                        &stage),
                    0, Qt::AlignHCenter);
                caption(stage, QStringLiteral("System voice, disabled"));
                // Both actions are present here, so the disabled look comes from the enabled flag
                // and not from a missing callback.
                stage.layout_->addWidget(new PracticeExampleControls({.onPlayExample = play,
                                                                      .onPlaySlow = play,
                                                                      .voice = EffectiveVoice::system(),
                                                                      .enabled = false},
                                                                     &stage),
                                         0, Qt::AlignHCenter);
                save(stage, QStringLiteral("example-controls"), b, width);
            }
        }
    }
    // Clears the shared microphone status, so that tests running later in the same process do not
    // inherit the one set above.
    setMicInputStatus({});
}

TEST(PracticeWordGallery, MarksDotsBarsRowsAndToggles) {
    for (const int width : kGalleryWidths) {
        for (const Brightness b : kGalleryThemes) {
            PracticeGalleryStage stage(b, width);
            // The texts come from the stage's own scope. The bars' format function below keeps
            // this reference, which holds because the bars are children of the stage and go away
            // with it.
            const AppLocalizations& t = AppLocalizations::of(&stage);
            caption(stage, QStringLiteral("My words: icon off, icon on, labelled off, labelled on"));
            // The row layout is made without a parent; adding it to the stage's layout below hands
            // it over.
            auto* toggles = new QHBoxLayout;
            toggles->setSpacing(12);
            const auto stored = [](bool) { return doneFuture(); };
            toggles->addWidget(new PersonalTrainingToggle({.enabled = false, .onChanged = stored}, &stage));
            toggles->addWidget(new PersonalTrainingToggle({.enabled = true, .onChanged = stored}, &stage));
            toggles->addWidget(new PersonalTrainingToggle(
                {.enabled = false, .onChanged = stored, .labelled = true}, &stage));
            toggles->addWidget(
                new PersonalTrainingToggle({.enabled = true, .onChanged = stored, .labelled = true}, &stage));
            // Takes up the rest of the row, so the toggles stay at the left in their natural
            // width.
            toggles->addStretch(1);
            stage.layout_->addLayout(toggles);
            caption(stage, QStringLiteral("Practiced mark, with and without label"));
            auto* marks = new QHBoxLayout;
            marks->addWidget(new PracticedMark(true, &stage));
            marks->addWidget(new PracticedMark(false, &stage));
            marks->addStretch(1);
            stage.layout_->addLayout(marks);
            caption(stage, QStringLiteral("Progress: 3 of 8, then 4 of 15"));
            // The second number is an index counted from 0, so 2 is the third of 8 dots and 3 the
            // fourth of 15, as the caption says.
            stage.layout_->addWidget(new PracticeProgressDots(8, 2, &stage));
            stage.layout_->addWidget(new PracticeProgressDots(15, 3, &stage));
            caption(stage, QStringLiteral("Length bars"));
            stage.layout_->addWidget(new TvText({.text = t.lengthMeasurementCaveat(80),
                                                 .style = tokens::TvTextStyle{}.withSize(12),
                                                 .color = onSurfaceVariant(),
                                                 .wrap = true},
                                                &stage));
            // The values are milliseconds. 180 lies between the short 110 and the long 240, so the
            // learner's bar, the one flagged true, can be compared with both, and 0 shows how a
            // row with no length is drawn.
            stage.layout_->addWidget(
                new LengthDurationBars({.bars = {{QStringLiteral("Short /i/"), 110, false},
                                                 {QStringLiteral("Long /iː/"), 240, false},
                                                 {QStringLiteral("Your take"), 180, true},
                                                 {QStringLiteral("A silent one"), 0, false}},
                                        .format = [&t](int ms) { return t.lengthMilliseconds(ms); }},
                                       &stage));
            caption(stage, QStringLiteral("Summary rows"));
            // The four rows cover scores of 92, 64 and 41 and a word with no score at all, which
            // is not the same as 0. Just the first has a tap action, so the picture shows rows
            // with and without one.
            stage.layout_->addWidget(new PracticeSummaryRow(
                {.word = QStringLiteral("thought"), .score = 92, .onTap = [] {}}, &stage));
            stage.layout_->addWidget(
                new PracticeSummaryRow({.word = QStringLiteral("three"), .score = 64}, &stage));
            stage.layout_->addWidget(
                new PracticeSummaryRow({.word = QStringLiteral("this"), .score = 41}, &stage));
            stage.layout_->addWidget(new PracticeSummaryRow({.word = QStringLiteral("through")}, &stage));
            save(stage, QStringLiteral("marks"), b, width);
        }
    }
}

}  // namespace
}  // namespace tarvello::app
