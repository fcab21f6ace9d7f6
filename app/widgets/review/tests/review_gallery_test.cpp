// Renders scored takes in English, French, Mandarin and Japanese and the review panels beside
// them, light and dark, into <build>/gallery/review/<name>-<theme>-<width>.png.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>

#include <cmath>

#include <gtest/gtest.h>

#include "data/prosody/japanese/japanese_readings.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tone/mandarin_lexicon.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/review/feedback_display_policy.hpp"
#include "widgets/review/intonation_panels.hpp"
#include "widgets/review/intonation_preferences.hpp"
#include "widgets/review/prosody_cue_dialog.hpp"
#include "widgets/review/reading_aid_views.hpp"
#include "widgets/review/transcript_block.hpp"

namespace tarvello::app {
namespace {

using tokens::Brightness;

// Builds sample review data by hand and turns it into widget screenshots. The small builders at
// the top make words, pitch marks and cues, the take functions assemble them into transcript
// configs, and the two tests pass widget factories to render(), which lays out a new widget on a
// Stage per theme, grabs it and saves the image. The tests compare no pixels: the one check is
// that the image could be saved. Each test creates the output folder and waits for reading data
// before its first render. The second test also needs a loaded settings store, and takes it down
// in a fixed order at the end.
class Stage final : public tokens::GalleryStage {
  public:
    // The scope is built on this stage after the base class is ready, with the locale fixed to
    // English so that the images do not depend on the machine's language.
    Stage(Brightness b, int width) : GalleryStage(b, width), texts_(this, AppLocale::fromTag(u"en")) {}

  private:
    LocalizationScope texts_;
};

// Text and IPA come in as UTF-8 literals, so they must go through fromUtf8 to keep signs such as ð
// or ɔ̃. A word without a score gets no tooltip and has scoreFeedbackVisible off; a caller that
// wants the slot shown anyway has to set the flag afterwards.
TranscriptWordData word(const char* text, int index, std::optional<FeedbackKind> kind, const char* expected,
                        const char* heard, std::optional<int> score) {
    TranscriptWordData w;
    w.text = QString::fromUtf8(text);
    w.index = index;
    w.feedbackKind = kind;
    w.expectedIpa = QString::fromUtf8(expected);
    w.heardIpa = QString::fromUtf8(heard);
    w.score = score;
    w.scoreFeedbackVisible = score.has_value();
    if (score) w.tooltip = QStringLiteral("Word score: %1 / 100").arg(*score);
    return w;
}

// Start and end are in semitones and the other heights follow from them: the median is their
// midpoint and the peak lies half a semitone above the higher one. For start -1 and end -4 that
// gives a median of -2.5 and a peak of -0.5.
viz::IntonationWordMark mark(double start, double end, int sentence, bool ends) {
    viz::IntonationWordMark m;
    m.startSemitones = start;
    m.endSemitones = end;
    m.medianSemitones = (start + end) / 2;
    m.peakSemitones = std::max(start, end) + 0.5;
    m.prominence = 0.6;
    m.aligned = true;
    m.sentenceIndex = sentence;
    m.endsSentence = ends;
    return m;
}

// Makes a cue for the last word of a sentence, with a review attached. The observed event is
// preset to a rise whatever is expected, so a caller that needs another observation overwrites it
// on the returned cue.
TranscriptProsodyCue sentenceCue(ExpectedPitchEvent expected, ProsodyResultStatus status, const char* punct) {
    TranscriptProsodyCue cue;
    cue.punctuation = QString::fromUtf8(punct);
    SentenceProsodyReview r;
    r.target.expectedEvent = expected;
    r.target.anchor = ProsodyEventAnchor::sentenceEnd;
    r.target.verdictMode = ProsodyVerdictMode::compare;
    r.target.excerpt = QStringLiteral("Is it ready?");
    // This preset does not follow from the expected or status arguments; the three are set
    // independently and have to be kept consistent by the caller.
    r.observation.terminalEvent = ObservedPitchEvent::boundaryRise;
    r.status = status;
    cue.review = r;
    cue.position = ProsodyRibbonPosition::end;
    return cue;
}

// Two sentences with mixed verdicts, one filler word and most display options switched on. The
// steps depend on list positions, which change when the filler is inserted partway through.
TranscriptBlockConfig englishTake() {
    TranscriptBlockConfig c;
    c.words = {word("The", 0, FeedbackKind::ok, "ðə", "ðə", 96),
               word("weather", 1, FeedbackKind::near, "ˈwɛðɚ", "ˈwɛdɚ", 68),
               word("is", 2, FeedbackKind::ok, "ɪz", "ɪz", 91),
               word("really", 3, FeedbackKind::off, "ˈɹiːli", "ˈɹɪli", 41),
               word("lovely", 4, FeedbackKind::ok, "ˈlʌvli", "ˈlʌvli", 88),
               word("today.", 5, FeedbackKind::ok, "təˈdeɪ", "təˈdeɪ", 93),
               word("Is", 6, FeedbackKind::ok, "ɪz", "ɪz", 90),
               word("it", 7, FeedbackKind::ok, "ɪt", "ɪt", 87),
               word("warm?", 8, FeedbackKind::near, "wɔːɹm", "wɑːm", 62)};
    // One start and end pair per scripted word, in the same order as the list above. Adding a word
    // there needs a row here, or the loop below reads past the table.
    const double levels[][2] = {{0, 2}, {3, 1}, {0, -1}, {2, 4}, {3, 0}, {-1, -4}, {-2, 0}, {0, 1}, {2, 6}};
    // Runs before the filler is inserted, so i is still the script position: words 0 to 5 form
    // sentence 0, words 6 to 8 form sentence 1, and 5 and 8 close them. "today." gets the pair -1
    // and -4, a falling end.
    for (int i = 0; i < c.words.size(); ++i)
        c.words[i].intonation = mark(levels[i][0], levels[i][1], i < 6 ? 0 : 1, i == 5 || i == 8);
    // A spoken word that is not in the script: index -1, no verdict, no expected IPA and no score,
    // just what was heard.
    TranscriptWordData extra = word("um", -1, std::nullopt, "", "ʌm", std::nullopt);
    extra.textTone = ReviewWordTextTone::offScript;
    // From here on list positions and script indexes differ. "lovely" moves to position 5,
    // "today." to 6, "Is" to 7, "it" to 8 and "warm?" to 9, while their index fields keep the old
    // values. Positions below 4 are unchanged.
    c.words.insert(4, extra);
    c.words[6].prosodyCue = sentenceCue(ExpectedPitchEvent::boundaryFall, ProsodyResultStatus::match, ".");
    // Replaces the preset rise, so that the observed fall agrees with the expected fall and the
    // match status.
    c.words[6].prosodyCue->review->observation.terminalEvent = ObservedPitchEvent::boundaryFall;
    c.words[9].prosodyCue =
        sentenceCue(ExpectedPitchEvent::boundaryRise, ProsodyResultStatus::needsWork, "?");
    // The second sentence spans positions 7 to 9. Its first two words get the start and middle
    // ribbon pieces and share the sentence's review; the end piece was already set on "warm?" by
    // sentenceCue().
    for (int i : {7, 8}) {
        // The cue has to be created first, because the lines below write through it.
        c.words[i].prosodyCue = TranscriptProsodyCue{};
        c.words[i].prosodyCue->position =
            i == 7 ? ProsodyRibbonPosition::start : ProsodyRibbonPosition::middle;
        c.words[i].prosodyCue->review = c.words[9].prosodyCue->review;
    }
    // A level ending where a rise was expected, which is what makes the needsWork status on
    // "warm?" plausible.
    c.words[9].prosodyCue->review->observation.terminalEvent = ObservedPitchEvent::boundaryLevel;
    c.words[1].stressMarker = std::nullopt;
    c.words[1].expectedStressOrthoIndex = 1;
    c.phonetics = true;
    c.stress = true;
    c.wordScores = true;
    c.intonationMode = IntonationDisplayMode::pattern7;
    c.ribbon = true;
    c.arrows = true;
    c.legend = true;
    c.targetLanguage = QStringLiteral("en-US");
    return c;
}

// Shows links between neighbouring words and a pause cue. A link is stored on the word before the
// gap, so the one on "Les" describes the join to "enfants".
TranscriptBlockConfig frenchTake() {
    TranscriptBlockConfig c;
    c.words = {word("Les", 0, FeedbackKind::ok, "le", "le", 92),
               word("enfants", 1, FeedbackKind::ok, "ɑ̃fɑ̃", "ɑ̃fɑ̃", 89),
               word("ont", 2, FeedbackKind::near, "ɔ̃", "ɔ", 64),
               word("un", 3, FeedbackKind::ok, "œ̃", "œ̃", 85),
               word("ami,", 4, FeedbackKind::off, "ami", "emi", 38),
               word("très", 5, FeedbackKind::ok, "tʁɛ", "tʁɛ", 90),
               word("heureux.", 6, FeedbackKind::ok, "øʁø", "øʁø", 86)};
    // The four links below use four different verdicts, so the images show how each is drawn. The
    // letter is the linking consonant, such as z between "Les" and "enfants".
    c.words[0].linkAfter =
        TranscriptWordLink{TranscriptLinkVerdict::made, QStringLiteral("z"), TranscriptLinkTone::good};
    c.words[1].linkAfter =
        TranscriptWordLink{TranscriptLinkVerdict::missed, QStringLiteral("z"), TranscriptLinkTone::bad};
    c.words[2].linkAfter =
        TranscriptWordLink{TranscriptLinkVerdict::optional, QStringLiteral("n"), TranscriptLinkTone::neutral};
    c.words[5].linkAfter =
        TranscriptWordLink{TranscriptLinkVerdict::blocked, QStringLiteral("z"), TranscriptLinkTone::bad};
    // A cue with a pause length but no review, placed on the word that carries the comma. Code
    // reading cues therefore has to allow for an absent review.
    TranscriptProsodyCue pause;
    pause.punctuation = QStringLiteral(",");
    pause.pauseMs = 420;
    c.words[4].prosodyCue = pause;
    c.phonetics = true;
    c.wordScores = true;
    c.targetLanguage = QStringLiteral("fr-FR");
    return c;
}

// Tone marks take the place of IPA here, which is passed as empty text. Marks are given per
// syllable, so "高兴。" has two marks and its full stop has none.
TranscriptBlockConfig mandarinTake() {
    TranscriptBlockConfig c;
    // Wraps word() and adds the tone marks. Contours may differ in length: those below have three
    // or four points.
    auto w = [](const char* text, int i, FeedbackKind k, int score, QList<TranscriptToneMark> tones) {
        TranscriptWordData d = word(text, i, k, "", "", score);
        d.toneMarks = std::move(tones);
        return d;
    };
    using C = QList<std::optional<double>>;
    c.words = {
        w("你好", 0, FeedbackKind::ok, 91,
          {{QStringLiteral("你"), 2, C{-2.0, -1.0, 0.5, 2.0}},
           {QStringLiteral("好"), 3, C{0.0, -2.0, -3.0, -1.0}}}),
        w("我", 1, FeedbackKind::near, 66, {{QStringLiteral("我"), 3, C{1.0, 0.5, 0.0, 1.0}}}),
        w("很", 2, FeedbackKind::ok, 84, {{QStringLiteral("很"), 2, C{-1.0, 0.0, 1.5}}}),
        w("高兴。", 3, FeedbackKind::off, 44,
          {{QStringLiteral("高"), 1, C{3.0, 3.0, 3.0}}, {QStringLiteral("兴"), 4, C{3.0, 1.0, -2.0}}})};
    c.phonetics = true;
    c.tones = true;
    c.wordScores = true;
    c.phoneticLineCount = 1;
    c.targetLanguage = QStringLiteral("zh-CN");
    return c;
}

TranscriptBlockConfig japaneseTake() {
    TranscriptBlockConfig c;
    c.words = {word("東京", 0, FeedbackKind::ok, "toːkjoː", "toːkjoː", 90),
               word("に", 1, FeedbackKind::ok, "ni", "ni", 88),
               word("行きます。", 2, FeedbackKind::near, "ikimasɯ", "ikimasu", 67)};
    c.phonetics = true;
    c.phoneticLineCount = 1;
    c.targetLanguage = QStringLiteral("ja-JP");
    return c;
}

// Starts loading both reading sources, then runs the event loop while it waits, so that work
// delivered through the loop can complete. The wait ends after 10 seconds even without a lexicon,
// and rendering then goes on with whatever is loaded.
void waitForReadingData() {
    JapaneseReadings::ensureLoaded();
    PinyinLexicon::ensureLoaded();
    QElapsedTimer t;
    t.start();
    while (!PinyinLexicon::value().value() && t.elapsed() < 10000) QCoreApplication::processEvents();
}

using Builder = std::function<QWidget*()>;

// Calls the factory once per theme, because the widget is handed to that pass's stage. A factory
// must therefore return a new widget on each call, not one it keeps.
void render(const char* name, int width, const Builder& build) {
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        Stage stage(b, width);
        QWidget* w = build();
        stage.layout_->addWidget(w);
        // Height for the width where the view has one, else its preferred height.
        const int forWidth = stage.layout_->totalHeightForWidth(width);
        // totalHeightForWidth() gives -1 when the layout has no height tied to its width, and the
        // size hint is used then. The floor of 40 pixels keeps an empty or tiny view from
        // producing a degenerate image.
        const int h = std::max(40, forWidth >= 0 ? forWidth : stage.layout_->totalSizeHint().height());
        stage.resize(width, h);
        stage.show();
        // Lets pending layout and show events run before the grab.
        QCoreApplication::processEvents();
        const QString path = QDir(tokens::galleryDirFor(QStringLiteral("review")))
                                 .filePath(QStringLiteral("%1-%2-%3.png")
                                               .arg(QString::fromLatin1(name))
                                               .arg(b == Brightness::dark ? "dark" : "light")
                                               .arg(width));
        // Saving does not create folders, so this fails if the test skipped mkpath. As an EXPECT
        // it reports the path and lets the remaining images be made.
        EXPECT_TRUE(stage.grab().save(path)) << path.toStdString();
    }
}

TEST(ReviewGallery, ScoredTakesAndPanels) {
    QDir().mkpath(tokens::galleryDirFor(QStringLiteral("review")));
    waitForReadingData();
    for (int width : {720, 400}) {
        render("transcript-english", width, [] { return new TranscriptBlock(englishTake()); });
        render("transcript-french", width, [] { return new TranscriptBlock(frenchTake()); });
    }
    render("transcript-mandarin", 720, [] { return new TranscriptBlock(mandarinTake()); });
    render("transcript-japanese", 720, [] { return new TranscriptBlock(japaneseTake()); });
    // A take still being read: no verdicts or scores, with karaoke states running in reading order
    // from spoken through current and window to upcoming.
    render("transcript-live", 720, [] {
        TranscriptBlockConfig c;
        c.words = {word("I", 0, std::nullopt, "", "", std::nullopt),
                   word("would", 1, std::nullopt, "", "", std::nullopt),
                   word("like", 2, std::nullopt, "", "", std::nullopt),
                   word("a", 3, std::nullopt, "", "", std::nullopt),
                   word("coffee", 4, std::nullopt, "", "", std::nullopt)};
        c.words[0].karaokeState = TranscriptKaraokeState::spoken;
        c.words[1].karaokeState = TranscriptKaraokeState::spoken;
        c.words[2].karaokeState = TranscriptKaraokeState::current;
        c.words[3].karaokeState = TranscriptKaraokeState::window;
        c.words[4].karaokeState = TranscriptKaraokeState::upcoming;
        // Read words carry a judgement slot: unscored rows would all be muted.
        for (auto& w : c.words) w.scoreFeedbackVisible = true;
        c.cursor = true;
        return new TranscriptBlock(std::move(c));
    });
    render("feedback-chips", 400, [] {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->addWidget(FeedbackPalette::chipFor(FeedbackKind::ok, QStringLiteral("92"), QString()));
        h->addWidget(FeedbackPalette::chipFor(FeedbackKind::near, QStringLiteral("68"), QString()));
        h->addWidget(FeedbackPalette::chipFor(FeedbackKind::off, QStringLiteral("31"), QString()));
        h->addWidget(FeedbackPalette::chipFor(FeedbackKind::muted, QString(), QString()));
        // Takes up the spare width, so the chips stay together at the left.
        h->addStretch();
        return row;
    });
    // A take with a rising and a falling sentence, 10 ms frames.
    IntonationPanelConfig panel;
    panel.words = {QStringLiteral("Is"), QStringLiteral("it"), QStringLiteral("ready?"),
                   QStringLiteral("Yes.")};
    // 120 frames of 10 ms make 1200 ms, or 300 ms for each of the four words. The first three
    // frames of each 300 ms are 0, leaving a gap in the curve. Elsewhere the pitch swings a
    // quarter octave around 180 Hz, from about 151 to 214 Hz.
    for (int i = 0; i < 120; ++i)
        panel.f0Hz << (i % 30 < 3 ? 0.0 : 180 * std::pow(2.0, std::sin(i / 12.0) / 4));
    // One alignment per word, on the same time base as the frames. Word 2 runs from 600 to 860 ms,
    // which leaves 40 ms before word 3, and the last word ends at 1160 ms, inside the 1200 ms of
    // pitch data.
    for (int w = 0; w < 4; ++w) {
        PhonemeAlignment a;
        a.wordIndex = w;
        a.startMs = w * 300;
        a.endMs = w * 300 + 260;
        panel.alignments << a;
    }
    // The analysis must exist before its fields can be set through the arrow.
    panel.analysis = ProsodyAnalysis{};
    panel.analysis->terminal = TerminalMovement::rising;
    panel.analysis->declaredIntent = IntonationIntent::question;
    for (auto mode : {IntonationDisplayMode::pattern7, IntonationDisplayMode::wave}) {
        panel.mode = mode;
        // The lambda captures panel by value, so it holds the mode set just above and later
        // changes to panel do not reach it.
        render(mode == IntonationDisplayMode::wave ? "intonation-panel-chart" : "intonation-panel-marks", 720,
               [panel] { return new IntonationPanel(panel); });
    }
    // Set after the two normal renders so that they are not affected. The mode is still wave from
    // the last pass of the loop.
    panel.analysis->unavailableReason = ProsodyUnavailableReason::lowVoicedCoverage;
    render("intonation-panel-unavailable", 400, [panel] { return new IntonationPanel(panel); });
    render("intonation-cards", 720, [] {
        return new IntonationDisplayCards(
            IntonationDisplayMode::hat, [](IntonationDisplayMode) {}, true);
    });
    render("tone-observe", 720, [] {
        ToneAnalysis a;
        // One observation object is reused for both syllables. Each field set for the first is set
        // again for the second; a field left out there would carry over.
        ToneSyllableObservation s;
        s.target.hanzi = QStringLiteral("你");
        s.target.pinyin = QStringLiteral("ni");
        s.target.underlyingTone = 3;
        // Two third tones in a row: the first is spoken as a second tone, so 你 has underlying tone
        // 3 but surface tone 2, while 好 keeps 3 for both.
        s.target.surfaceTone = 2;
        // The empty entry in the middle is a point without a pitch value, so the panel is also
        // drawn with a broken contour.
        s.contourSemitones = {-2.0, -1.0, std::nullopt, 1.0, 2.5};
        a.syllables << s;
        s.target.hanzi = QStringLiteral("好");
        s.target.pinyin = QStringLiteral("hao");
        s.target.underlyingTone = 3;
        s.target.surfaceTone = 3;
        s.contourSemitones = {0.0, -2.0, -3.0, -1.0};
        a.syllables << s;
        return new ToneObservePanel(a);
    });
    render("prosody-cue-dialog", 560, [] {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
        return buildProsodyCueDialogContent(
            sentenceCue(ExpectedPitchEvent::boundaryRise, ProsodyResultStatus::needsWork, "?"), *texts,
            [] {});
    });
}

// The controls bound to the settings store, over a guest account in a temporary folder:
// the intonation preferences (full and compact, English and Mandarin), the reading-aid
// switch with its pinyin sample, and a text with readings.
TEST(ReviewGallery, SettingsBoundControls) {
    QDir().mkpath(tokens::galleryDirFor(QStringLiteral("review")));
    waitForReadingData();
    // Declared first so that the temporary data home is in place before the preferences path is
    // asked for, and is destroyed last, after the objects that use it.
    const testsupport::ScopedDataHome dir;
    ActiveAccount account;
    account.setKey("acct_review_gallery");
    PreferenceStore prefs(ActiveAccount::preferencesPath());
    CaptureLog log;
    // Loading is asynchronous, so the loop below keeps events running until it finishes. The
    // callback refers to the local account, which must outlive the load.
    auto load = SettingsStore::load(
        prefs, account, [&] { return ErrorLibrary::open(account, NotationServices{}); }, log);
    while (!load.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::shared_ptr<SettingsStore> store = load.result();
    SettingsStore* s = store.get();
    // Waits while still processing events, since a plain blocking wait would stall anything that
    // needs this thread's event loop. It has no time limit.
    auto wait = [](QFuture<void> f) {
        while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Each setting is waited for before the next render, so the controls are built from the new
    // value. The renders depend on this order: the language is English for the first two and
    // Mandarin for those after the switch.
    wait(s->setL2Language(QStringLiteral("en-US")));
    wait(s->setIntonationDisplayMode(IntonationDisplayMode::continuous));
    render("intonation-preferences", 720, [s] { return new IntonationDisplayPreferenceControl(s, false); });
    render("intonation-preferences-compact", 400,
           [s] { return new IntonationDisplayPreferenceControl(s, true); });
    wait(s->setL2Language(QStringLiteral("zh-CN")));
    render("intonation-preferences-mandarin", 400,
           [s] { return new IntonationDisplayPreferenceControl(s, true); });
    render("reading-aid-toggle", 400, [s] { return new ReadingAidToggle(s, true); });
    render("reading-aid-text", 400, [s] {
        return makeReadingAidText({.text = QStringLiteral("我想喝咖啡。"),
                                   .languageCode = QStringLiteral("zh-CN"),
                                   .style = tokens::TvTextStyle{}.withSize(24),
                                   .store = s});
    });
    // Shutdown order matters: let the store's mirror work go idle, drop the local reference, then
    // close the shared databases while the temporary folder still exists. The raw pointer s must
    // not be used after the reset.
    wait(s->mirrorIdle());
    store.reset();
    wait(AppDatabase::closeAllShared());
}

}  // namespace
}  // namespace tarvello::app
