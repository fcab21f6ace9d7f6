// Renders what the word coach says about a word as a learner meets it: the history section
// empty, on one page and paged; the coach view with one and three slipped sounds; the coaching
// card waiting, templated and upgraded; and the scoring-issue report form. Light and dark, wide
// and narrow, into <build>/gallery/word_coach/{word-history,coach-view,feedback-report}-<theme>-<width>.png.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/core/clock.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/coach_view.hpp"
#include "widgets/word_coach/pronunciation_feedback_form.hpp"
#include "widgets/word_coach/word_history_section.hpp"

namespace tarvello::app {
namespace {

using tokens::Brightness;

// A gallery stage that holds the English texts and the palette of its brightness for the widgets
// placed on it. Both are set up in the constructor, before the first widget is added, so a test
// has only to pass the stage as the parent.
class ExplainStage final : public tokens::GalleryStage {
  public:
    ExplainStage(Brightness b, int width) : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {
        // Qt hands a widget's palette down to children that set none of their own, so sections
        // added later are drawn in the colours of this theme.
        setPalette(tokens::tvPalette(tokens::tvTheme(b)));
    }
    void caption(const QString& text) {
        layout_->addWidget(new TvText({.text = text,
                                       .style = tokens::TvTextStyle{tokens::kFamilyInter, 12, 600},
                                       .color = onSurfaceVariant()},
                                      this));
    }

  private:
    LocalizationScope texts_;
};

// Runs the event loop many times because handling one event can queue another, as a finished
// future or a changed layout does. It returns as soon as nothing is pending and does not wait for
// time to pass, so a timer that is not yet due stays unfired.
void settleExplain() {
    for (int i = 0; i < 40; ++i) QCoreApplication::processEvents();
}

// Finishes a stage and saves it. Call it once per stage, after the last widget is added: it closes
// the column with a stretch, and anything added later would come below that.
void saveExplain(ExplainStage& stage, const char* name, Brightness b, int width) {
    stage.layout_->addStretch();
    stage.show();
    settleExplain();
    // The height is read only after the stage has been shown and its events have run, since late
    // content such as an upgraded card changes it. The second settling lets the new size reach the
    // children before the grab.
    stage.resize(width, stage.layout_->totalSizeHint().height());
    settleExplain();
    // For "word-history", dark and 390 this gives word-history-dark-390.png, so no pass of the
    // loops overwrites the picture of another.
    const QString path = QDir(tokens::galleryDirFor(QStringLiteral("word_coach")))
                             .filePath(QStringLiteral("%1-%2-%3.png")
                                           .arg(QLatin1String(name), b == Brightness::dark ? "dark" : "light")
                                           .arg(width));
    // Saving a pixmap does not create missing folders; it would just return false and fail the
    // expectation below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
}

// A fixed moment in place of the real time: the history's dates are counted back from it and the
// fake clock starts at it, so ages such as "4 minutes ago" do not change from one run to the next.
const QDateTime kGalleryNow = QDateTime(QDate(2026, 12, 18), QTime(9, 30), QTimeZone::utc());

// Six clips in a temporary folder, each built from different numbers: the first from 200, 500 and
// 0.25, the last from 400, 800 and 0.75. The folder and its files go when this object does, so it
// has to outlive the stages whose rows hold the paths.
struct ExplainFiles {
    QTemporaryDir dir;
    QStringList takes;
    ExplainFiles() {
        for (int i = 0; i < 6; ++i)
            takes << testing::writeFile(dir.filePath(QStringLiteral("take%1.wav").arg(i)),
                                        testing::toneWav(200 + 40 * i, 500 + 60 * i, 300, 0.25 + 0.1 * i));
    }
};

// Builds a history of any length from short repeating patterns, so that neighbouring rows differ
// in sounds, score and audio. The config keeps a plain pointer to the clock, which must therefore
// outlive the section built from it.
WordHistorySectionConfig historyOf(const ExplainFiles& files, int occurrences, int attempts,
                                   FakeClock& clock) {
    WordHistorySectionConfig c;
    c.language = QStringLiteral("en-US");
    c.clock = &clock;
    c.player = std::make_shared<testing::FakeHistoryPlayer>();
    const char* heard[] = {"s ɪ ŋ k", "θ ɪ ŋ k", "f ɪ n k", "t ɪ ŋ k"};
    for (int i = 0; i < occurrences; ++i) {
        WordOccurrenceRow o;
        o.captureId = 40 + i;
        o.wordIndex = 1;
        o.token = "think";
        o.expectedIpa = "θ ɪ ŋ k";
        o.actualIpa = heard[i % 4];
        // The remainder keeps the score between 52 and 96 for any number of rows: row 6 gets 52 +
        // 42 = 94, and row 7 wraps to 52 + 4 = 56.
        o.score = 52 + (i * 7) % 45;
        // These follow the heard strings above: row 1 of each four was said correctly and fails
        // nothing, row 2 ("f ɪ n k") fails both θ and ŋ, and the other two fail θ alone. Change
        // the strings and these conditions together.
        if (i % 4 != 1) o.failedPhonemes = {"θ"};
        if (i % 4 == 2) o.failedPhonemes.push_back("ŋ");
        // Rows 2, 5, 8 and so on get neither a path nor bounds, so the pictures also show takes
        // that have no recording to play.
        if (i % 3 != 2) {
            o.audioPath = files.takes[i % files.takes.size()].toStdString();
            o.start = std::chrono::milliseconds(150);
            o.end = std::chrono::milliseconds(650);
        }
        // Rows lie 30, 56, 82 hours back and so on. The step is longer than a day, so no two rows
        // share a date, and row 0 is the newest.
        o.captureStartedAt = kGalleryNow.addSecs(-3600 * (30 + 26 * i));
        c.occurrences.push_back(o);
    }
    // One age for each scale of wording: this very moment, a few minutes, just over an hour and
    // five hours. Beyond four attempts the ages repeat.
    const qint64 minutesAgo[] = {0, 4, 61, 60 * 5};
    for (int i = 0; i < attempts; ++i) {
        WordRepairAttempt a;
        a.id = 900 + i;
        a.sessionId = "wc-1#40#1";
        a.attemptNumber = i + 1;
        a.status = i == 1 ? WordRepairStatus::unscored : WordRepairStatus::passed;
        a.score = 70 + 6 * i;
        a.audioPath = files.takes[(i + 2) % files.takes.size()].toStdString();
        a.createdAt = kGalleryNow.addSecs(-60 * minutesAgo[i % 4]);
        c.attempts.push_back(a);
    }
    return c;
}

// Builds "think" with the first `slipped` sounds replaced by the wrong ones. With 1 the heard line
// is "s ɪ ŋ k", with 2 "s i ŋ k", with 3 "s i n k". The word's score stays at 58 whatever the
// number.
WordCoachDataPtr galleryWord(int slipped) {
    auto d = std::make_shared<WordCoachData>();
    d->word = QStringLiteral("think");
    d->expectedIpa = QStringLiteral("θ ɪ ŋ k");
    d->language = QStringLiteral("en-US");
    d->nativeLanguage = QStringLiteral("ru");
    d->captureId = 40;
    d->wordIndex = 1;
    d->score = 58;
    const std::pair<const char*, const char*> sounds[] = {{"θ", "s"}, {"ɪ", "i"}, {"ŋ", "n"}, {"k", "k"}};
    int slips = 0;
    for (const auto& [e, h] : sounds) {
        WordCoachPhoneme p;
        p.expected = QString::fromUtf8(e);
        // The final k has no wrong counterpart in the table, so it is kept out of the count:
        // asking for more than three still gives three slips.
        const bool slip = slips < slipped && QString::fromUtf8(e) != u"k";
        if (slip) ++slips;
        p.heard = QString::fromUtf8(slip ? h : e);
        p.kind = slip ? PhonemeKind::differ : PhonemeKind::match;
        PhonemeAlignment al;
        al.ipa = p.heard;
        al.score = slip ? 44 : 91;
        p.alignment = al;
        d->phonemes.append(p);
    }
    // The heard line is joined from the phonemes rather than written out, so the two cannot
    // disagree for any number of slips.
    QStringList heard;
    for (const auto& p : d->phonemes) heard << p.heard;
    d->heardIpa = heard.join(QLatin1Char(' '));
    return d;
}

// The templated and the upgraded coaching share their minimal pairs and drill words. They differ
// in the explanation, the source, the model name and the drill sentences, and those are the parts
// to compare between the cards.
CoachingContent galleryCoaching(bool upgraded) {
    CoachingContent c;
    c.explanation = upgraded
                        ? "In \"think\", rest the tip of your tongue lightly between your teeth and blow "
                          "air through, without voice. Keep it there until the vowel starts."
                        : "Put the tip of your tongue between your teeth and let the air flow out.";
    c.source = upgraded ? CoachingSource::appleIntelligence : CoachingSource::builtIn;
    if (upgraded) c.modelName = "Apple Intelligence";
    c.minimalPairs = {{"think", "sink", "θɪŋk", "sɪŋk"}, {"thin", "sin", "θɪn", "sɪn"}};
    c.drillWords = {"thin", "three", "bath", "month"};
    if (upgraded) c.drillSentences = {"Think about three things.", "Thank them for the bath."};
    return c;
}

// Saves three pictures for each of two widths and two themes, twelve in all. No picture is
// compared with a stored one: the test fails when a picture cannot be saved, and judging the looks
// is left to whoever opens them.
TEST(WordCoachExplainGallery, HistoryCoachViewCardAndReport) {
    ExplainFiles files;
    for (const int width : {390, 900}) {
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            // Declared outside the block of the history stage, so it is still there when the
            // sections that point to it are destroyed.
            FakeClock clock(kGalleryNow);
            {
                ExplainStage stage(b, width);
                stage.caption(QStringLiteral("History: no earlier takes"));
                stage.layout_->addWidget(
                    new WordHistorySection({.language = QStringLiteral("en-US")}, &stage));
                stage.caption(QStringLiteral("History: one page (3 earlier takes, 3 practice takes)"));
                stage.layout_->addWidget(new WordHistorySection(historyOf(files, 3, 3, clock), &stage));
                stage.caption(QStringLiteral("History: 20 entries, the pager under page 1"));
                // 16 takes and 4 practice attempts make the 20 entries of the caption, too many
                // for one page.
                auto* paged = new WordHistorySection(historyOf(files, 16, 4, clock), &stage);
                stage.layout_->addWidget(paged);
                saveExplain(stage, "word-history", b, width);
            }
            {
                ExplainStage stage(b, width);
                FakeClock waiting;  // never reaches 6 s
                // This is never completed and nothing moves the clock above, so the card can
                // neither receive an upgrade nor time out, and the picture catches it waiting.
                Completer<std::optional<CoachingContent>> never;
                // The coach view takes a function that builds the card under a parent it chooses.
                // The config is captured by value because that function may run after the
                // expression that made the config has ended.
                const auto card = [&](CoachingCardConfig c) {
                    return [c](QWidget* parent) -> QWidget* { return new CoachingCard(c, parent); };
                };
                const auto noPlayer = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
                stage.caption(
                    QStringLiteral("Coach view: one slipped sound, the card templated (no upgrade)"));
                // The upgrade is already finished but brings no content, which leaves the card
                // with its templated text.
                stage.layout_->addWidget(new CoachView(
                    {galleryWord(1), QStringLiteral("ru"), QStringLiteral("en"),
                     card({.content = galleryCoaching(false),
                           .upgrade =
                               [] { return QtFuture::makeReadyFuture(std::optional<CoachingContent>()); },
                           .makePlayer = noPlayer})},
                    &stage));
                stage.caption(QStringLiteral("Coach view: three slipped sounds, the card waiting"));
                stage.layout_->addWidget(
                    new CoachView({galleryWord(3), QStringLiteral("ru"), QStringLiteral("en"),
                                   card({.content = galleryCoaching(false),
                                         .upgrade = [never] { return never.future(); },
                                         .makePlayer = noPlayer,
                                         .clock = &waiting})},
                                  &stage));
                stage.caption(QStringLiteral("Coaching card upgraded on the device (fake channel)"));
                // Here the upgrade is finished from the start and does bring content. The card
                // still begins with the templated text, and the event passes in saveExplain give
                // it the chance to swap before the picture is taken.
                const CoachingContent up = galleryCoaching(true);
                stage.layout_->addWidget(new CoachingCard(
                    {.content = galleryCoaching(false),
                     .upgrade =
                         [up] { return QtFuture::makeReadyFuture(std::optional<CoachingContent>(up)); },
                     .onOpenWord = [](const QString&) {},
                     .makePlayer = noPlayer},
                    &stage));
                saveExplain(stage, "coach-view", b, width);
            }
            {
                ExplainStage stage(b, width);
                stage.caption(QStringLiteral("Report scoring issue (the dialog's card)"));
                // The dialog goes into the stage's column instead of being opened over it, so its
                // card lands in the same picture as the flag button below.
                auto* dialog = new TvDialog({520, std::nullopt, 28, QMargins(24, 24, 24, 20), false}, &stage);
                auto* content = new QWidget;
                dialog->setChild(content);
                auto* column = new QVBoxLayout(content);
                column->addWidget(new TvDialogHeader(
                    {.title = QStringLiteral("Report scoring issue"), .icon = TvIcon::flag}, content));
                column->addWidget(new PronunciationFeedbackReportForm(
                    {galleryWord(2),
                     FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced),
                     {},
                     {}},
                    content));
                stage.layout_->addWidget(dialog);
                stage.caption(QStringLiteral("The flag beside a word's sounds"));
                stage.layout_->addWidget(new PronunciationFeedbackReportButton(
                    {galleryWord(2),
                     FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced),
                     true,
                     {}},
                    &stage));
                saveExplain(stage, "feedback-report", b, width);
            }
        }
    }
}

}  // namespace
}  // namespace tarvello::app
