// Renders the word coach light and dark at 839, 999, 1000 and 1600 wide (compact, standard, the
// wide composition's first width and a wide window) into
// <build>/gallery/word_coach/word-coach-<state>-<theme>-<width>.png: a queue's slipped word with
// its history, the same word on the practice page, and a six-sound word in a narrow compact view.
#include "data/content/sound_bank.hpp"
#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "screens/word_coach/word_coach_dialog.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

using tokens::Brightness;

class CoachStage final : public tokens::GalleryStage {
  public:
    // The margins are removed so that the dialog gets exactly the stage's width; any margin would
    // shift the widths at which the composition changes.
    CoachStage(Brightness b, int width) : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {
        layout_->setContentsMargins(0, 0, 0, 0);
    }

  private:
    // Attached to the stage, so the dialog placed inside it finds English texts whatever the
    // machine's locale is.
    LocalizationScope texts_;
};

// Runs the event loop for the whole time given and has no condition that ends it earlier.
void spin(int ms) {
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// "thought" with its θ heard as s and the other two sounds right. The index and take vary so that
// one queue can hold it twice as different words.
WordCoachDataPtr thought(int index, std::int64_t take) {
    auto w = std::make_shared<WordCoachData>();
    w->word = QStringLiteral("thought");
    w->wordIndex = index;
    w->captureId = take;
    w->language = QStringLiteral("en-US");
    w->nativeLanguage = QStringLiteral("ru");
    w->expectedIpa = QStringLiteral("θ ɔː t");
    w->heardIpa = QStringLiteral("s ɔː t");
    w->score = 58;
    const QStringList expected{"θ", "ɔː", "t"};
    const QStringList heard{"s", "ɔː", "t"};
    // The sounds follow one another without gaps, 90 ms each: 100 to 190, 190 to 280 and 280 to
    // 370. Only the first is a slip, scored 35 against 92.
    for (int i = 0; i < 3; ++i) {
        WordCoachPhoneme p;
        p.expected = expected[i];
        p.heard = heard[i];
        p.kind = i == 0 ? PhonemeKind::differ : PhonemeKind::match;
        p.alignment = PhonemeAlignment{.wordIndex = index,
                                       .ipa = heard[i],
                                       .startMs = 100 + 90 * i,
                                       .endMs = 190 + 90 * i,
                                       .score = i == 0 ? 35 : 92};
        w->phonemes.push_back(p);
    }
    return w;
}

// A word whose one sound `wrong` was heard as `heardAs`.
std::shared_ptr<WordCoachData> slipped(const QString& word, const QString& language,
                                       const QStringList& sounds, const QString& wrong,
                                       const QString& heardAs, int score) {
    // Sounds are compared by symbol, so `wrong` should occur once in `sounds`; a second occurrence
    // would be marked as a slip too. No alignments are set.
    auto w = std::make_shared<WordCoachData>();
    w->word = word;
    w->language = language;
    w->score = score;
    QStringList heard;
    for (const QString& s : sounds) {
        WordCoachPhoneme p;
        p.expected = s;
        p.heard = s == wrong ? heardAs : s;
        p.kind = s == wrong ? PhonemeKind::differ : PhonemeKind::match;
        w->phonemes.push_back(p);
        heard << p.heard;
    }
    w->expectedIpa = sounds.join(' ');
    w->heardIpa = heard.join(' ');
    return w;
}

WordCoachDataPtr longWord() {
    auto w = slipped("strength", "en-US", {"s", "t", "ɹ", "ɛ", "ŋ", "θ"}, "θ", "t", 71);
    w->captureId = 7;
    w->wordIndex = 2;
    // Clearing the heard IPA renders a word whose phoneme rows are known but which has no heard
    // transcription as a whole.
    w->heardIpa.clear();
    return w;
}

// German "Milch" with its /ç/ said wrong: each chip plays its sound from the App's own bank.
WordCoachDataPtr milch() {
    return slipped("Milch", "de-DE", {"m", "ɪ", "l", "ç"}, "ç", "ʃ", 64);
}

// Three earlier takes, oldest first, that show progress: scores 50, 65 and 80, from three days ago
// to yesterday, with the θ right only in the last.
std::vector<WordOccurrenceRow> history() {
    std::vector<WordOccurrenceRow> rows;
    for (int i = 0; i < 3; ++i) {
        WordOccurrenceRow r;
        r.captureId = 100 + i;
        r.token = "thought";
        r.expectedIpa = "θ ɔː t";
        r.actualIpa = i == 2 ? "θ ɔː t" : "s ɔː t";
        r.score = 50 + 15 * i;
        // Relative to the current time, so the dates keep their distance from the day the gallery
        // is rendered.
        r.captureStartedAt = QDateTime::currentDateTimeUtc().addDays(-3 + i);
        rows.push_back(r);
    }
    return rows;
}

// Renders one state into one PNG. Nothing is compared with a stored image; the test fails only
// when the file cannot be written.
void render(const QString& state, Brightness b, int width, WordCoachDialogInputs in, int height = 860) {
    CoachStage stage(b, width);
    // The stage owns the dialog and deletes it when this function returns.
    auto* dialog = new WordCoachDialog(std::move(in), &stage);
    dialog->setFixedHeight(height);
    stage.layout_->addWidget(dialog);
    stage.resize(width, height);
    stage.show();
    // Gives layout and anything loaded through the event loop half a second to settle before the
    // picture is taken.
    spin(500);
    // The state "queue" in dark at 839 becomes word-coach-queue-dark-839.png.
    const QString path = QDir(tokens::galleryDirFor(QStringLiteral("word_coach")))
                             .filePath(QStringLiteral("word-coach-%1-%2-%3.png")
                                           .arg(state, b == Brightness::dark ? "dark" : "light")
                                           .arg(width));
    // Saving a pixmap does not create missing directories, so the folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
}

TEST(WordCoachGallery, QueueWordPracticePageAndALongCompactWord) {
    auto recorder = std::make_shared<repair_testing::FakeTakeRecorder>();
    // One launch is shared by all the renders. Its callbacks are stubs; they are set so that the
    // controls depending on them have something to call.
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->repairRecorder = recorder;
    launch->openSoundCard = [](QWidget*, const QString&, const QString&, std::function<void()>) {
        return doneFuture();
    };
    launch->onOpenSourceRecording = [](const WordCoachData&) {};
    launch->sourceRecordingTitleAt = [](const WordCoachData&) {
        return std::optional<QString>("Morning walk");
    };
    for (Brightness b : {Brightness::light, Brightness::dark})
        for (int width : {839, 999, 1000, 1600}) {
            WordCoachDialogInputs in;
            in.data = thought(1, 41);
            in.reviewItems = {thought(1, 41), longWord(), thought(4, 42)};
            in.history = history();
            in.historyAttempts = std::vector<WordRepairAttempt>{};
            in.launch = launch;
            // The inputs are passed by value, so the same object can be changed and rendered again
            // for the practice page.
            render(QStringLiteral("queue"), b, width, in);
            in.openOnPracticePage = true;
            render(QStringLiteral("practice"), b, width, in);
        }
    for (Brightness b : {Brightness::light, Brightness::dark})
        for (int width : {387, 388}) {
            WordCoachDialogInputs in;
            in.data = longWord();
            in.launch = launch;
            render(QStringLiteral("long-word"), b, width + 32, in, 700);
        }
    // A copy, so the sound bank and the player are given to the German word alone and the launch
    // used above stays as it was.
    auto withBank = std::make_shared<WordCoachLaunch>(*launch);
    withBank->loadSoundBank = [] { return SoundBank::load(); };
    withBank->makePlayer = [] { return std::make_shared<testing::FakeHistoryPlayer>(); };
    for (int width : {390, 1600}) {
        WordCoachDialogInputs in;
        in.data = milch();
        in.launch = withBank;
        render(QStringLiteral("sound-clips-de"), Brightness::light, width, in, 700);
    }
}

}  // namespace
}  // namespace tarvello::app
