// Renders the word lanes as a learner meets them: the target over the learner's word while the
// target renders, when it is unavailable, and ready with and without the silence around the word;
// the reference word wave of a drill card; and a history column of mini waveforms. Light and dark,
// wide and narrow, into <build>/gallery/word_coach/word-waves-<theme>-<width>.png.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "services/reference_audio/tests/reference_fakes.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/core/clock.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/dual_word_waveform.hpp"
#include "widgets/word_coach/occurrence_mini_waveform.hpp"
#include "widgets/word_coach/reference_word_wave.hpp"
#include "widgets/word_coach/tests/word_clip_pad.hpp"

namespace tarvello::app {
namespace {

using tokens::Brightness;

// English is fixed here, so the texts that the widgets read from this scope do not follow the
// locale of the machine that renders the gallery. The scope is a member, so it lives as long as
// the stage.
class WavesStage final : public tokens::GalleryStage {
  public:
    WavesStage(Brightness b, int width) : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

// A word of three sounds inside a take with silence around it, the middle one mispronounced.
WordCoachDataPtr wavesWord(const QString& take) {
    auto d = std::make_shared<WordCoachData>();
    d->word = QStringLiteral("think");
    d->expectedIpa = QStringLiteral("θ ɪ ŋ k");
    d->language = QStringLiteral("en-US");
    d->audioPath = take;
    // The word takes 400 to 1000 ms of a 1500 ms clip, which leaves 400 ms before it and 500 ms
    // after it for the views that show the padding. The sounds below run without gaps from 430 to
    // 960 ms, so they stay inside the word.
    d->wordStart = std::chrono::milliseconds(400);
    d->wordEnd = std::chrono::milliseconds(1000);
    d->clipDuration = std::chrono::milliseconds(1500);
    d->captureId = 3;
    const std::tuple<const char*, const char*, int, int, int> sounds[] = {{"θ", "s", 430, 560, 42},
                                                                          {"ɪ", "ɪ", 560, 720, 92},
                                                                          {"ŋ", "ŋ", 720, 850, 88},
                                                                          {"k", "k", 850, 960, 90}};
    // Alignments and phonemes are appended in step, so the same index means the same sound in both
    // lists. The alignment carries the heard phone, not the expected one. With this table the
    // first row, θ heard as s, becomes differ and the other three become match.
    for (const auto& [expected, heard, a, b, score] : sounds) {
        PhonemeAlignment al;
        al.ipa = QString::fromUtf8(heard);
        al.startMs = a;
        al.endMs = b;
        al.score = score;
        d->alignments.append(al);
        WordCoachPhoneme p;
        p.expected = QString::fromUtf8(expected);
        p.heard = QString::fromUtf8(heard);
        p.kind = p.expected == p.heard ? PhonemeKind::match : PhonemeKind::differ;
        d->phonemes.append(p);
    }
    return d;
}

// One pass is not enough, because a handler may post further events, such as a reply that leads to
// a decode and then a repaint. The loop does not wait for real time to pass, so timeouts have to
// come from the fake clocks.
void settleWaves() {
    for (int i = 0; i < 40; ++i) QCoreApplication::processEvents();
}

TEST(WordWavesGallery, DualReferenceAndMiniWaveforms) {
    testing_support::WordClipPadConfig pad(60);
    // The directory is deleted with this object. It is declared outside the loops, so the
    // recordings stay on disk for all four stages.
    QTemporaryDir dir;
    // The figures fit wavesWord: 430 is where the first sound starts, 430 + 530 = 960 is where the
    // last one ends, and 430 + 530 + 540 = 1500 is the clip length. Change them together, or the
    // drawn wave and the sound marks drift apart.
    const QString take = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(430, 530, 540));
    // The parts add up to 120 + 480 + 160 = 760, the length that the fake reply reports for this
    // file below.
    const QString target = testing::writeFile(dir.filePath("target.wav"), testing::toneWav(120, 480, 160));
    QStringList history;
    // The four recordings differ in length so that the history column shows varied shapes: the
    // parts add up to 600 for the first and 340 + 660 + 200 = 1200 for the last, while the final
    // argument rises from 0.2 to 0.8.
    for (int i = 0; i < 4; ++i)
        history << testing::writeFile(dir.filePath(QStringLiteral("h%1.wav").arg(i)),
                                      testing::toneWav(100 + 80 * i, 300 + 120 * i, 200, 0.2 + 0.2 * i));
    auto player = std::make_shared<testing::FakeHistoryPlayer>();

    for (const int width : {390, 900}) {
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            // Both clocks are made anew for each image, so the jump made for one image does not
            // carry over to the next. They are also declared before the stage and so are destroyed
            // after the views that were given their addresses.
            FakeClock clock;         // never moves: a render still under way
            FakeClock timeoutClock;  // moved past the 20 s limit
            // This transport gets no autoReply, so the requests of the first two views stay open.
            // The other one answers with the target recording.
            auto pending = std::make_shared<testing_support::FakeSynthesisTransport>();
            auto answering = std::make_shared<testing_support::FakeSynthesisTransport>();
            answering->autoReply = [&](const SynthesizeRequest&) {
                return testing_support::audio(target, 760);
            };
            CaptureLog log;
            WavesStage stage(b, width);
            const auto caption = [&](const QString& text) {
                stage.layout_->addWidget(
                    new TvText({.text = text,
                                .style = tokens::TvTextStyle{tokens::kFamilyInter, 12, 600},
                                .color = onSurfaceVariant()},
                               &stage));
            };
            const auto dual = [&](std::shared_ptr<SynthesisTransport> transport, bool padding, Clock& on) {
                DualWordWaveformConfig c;
                c.data = wavesWord(take);
                c.userPlayer = player;
                c.targetPlayer = player;
                c.showPadding = padding;
                c.profile = FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::strict);
                // Each view has a synthesizer of its own, while views in the same state share a
                // transport. The synthesizer takes the transport by shared pointer, so the
                // lambda's argument can be moved in.
                c.synthesizer = std::make_shared<NativeSynthesizer>(std::move(transport), log);
                c.clock = &on;
                c.log = &log;
                auto* view = new DualWordWaveform(std::move(c), &stage);
                stage.layout_->addWidget(view);
                return view;
            };
            caption(QStringLiteral("Rendering the target"));
            dual(pending, true, clock);
            caption(QStringLiteral("Target unavailable (no answer in 20 s)"));
            // This differs from the view above in its clock alone: both requests stay open, but
            // this clock is moved on later, which turns waiting into unavailable.
            dual(pending, true, timeoutClock);
            caption(QStringLiteral("Ready, with the silence around the word"));
            dual(answering, true, timeoutClock);
            caption(QStringLiteral("Ready, trimmed to the word"));
            dual(answering, false, timeoutClock);
            settleWaves();
            caption(QStringLiteral("Reference word wave (drill card)"));
            stage.layout_->addWidget(
                new ReferenceWordWave({.word = QStringLiteral("think"),
                                       .ipa = QString::fromUtf8("θ ɪ ŋ k"),
                                       .focusPhoneme = QString::fromUtf8("θ"),
                                       .height = 110,
                                       .synthesizer = std::make_shared<NativeSynthesizer>(answering, log),
                                       .host = player,
                                       .log = &log},
                                      &stage));
            caption(QStringLiteral("History: mini waveforms"));
            // The colours are read by the index of the history entry, so this array needs at least
            // as many entries as there are recordings, now four.
            const QColor colours[] = {QColor(0xFF16D488), QColor(0xFF16D488), QColor(0xFFB5B1A8),
                                      QColor(0xFF0E8A5A)};
            for (int i = 0; i < history.size(); ++i) {
                std::optional<std::chrono::microseconds> start, end;
                // The second recording alone gets a range, so the column shows a cut-out next to
                // whole files. Its tone runs from 180 to 600 ms, so a range of 100 to 500 ms keeps
                // the start and drops the last 100 ms.
                if (i == 1) {
                    start = std::chrono::milliseconds(100);
                    end = std::chrono::milliseconds(500);
                }
                stage.layout_->addWidget(
                    new OccurrenceMiniWaveform({history[i], start, end, colours[i]}, &stage));
            }
            stage.layout_->addStretch();
            stage.show();
            settleWaves();
            // The requests must be out before the jump, so that a limit counted from their start
            // is passed. The value is in milliseconds, 20 s in all. The views that share this
            // clock but were answered have had their reply by now.
            timeoutClock.advance(20'000);
            settleWaves();
            // The height is taken after the last state change, because a view may need a different
            // height once it has its wave or its notice. The width stays the one under test.
            stage.resize(width, stage.layout_->totalSizeHint().height());
            settleWaves();
            const QString path = QDir(tokens::galleryDirFor(QStringLiteral("word_coach")))
                                     .filePath(QStringLiteral("word-waves-%1-%2.png")
                                                   .arg(b == Brightness::dark ? "dark" : "light")
                                                   .arg(width));
            // Saving an image does not create missing directories, so the path is made first.
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Saving is the only thing checked; the look of the image is left to the person who
            // opens it. EXPECT rather than ASSERT lets the remaining images be written when one
            // fails.
            EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
        }
    }
}

}  // namespace
}  // namespace tarvello::app
