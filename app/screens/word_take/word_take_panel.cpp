/*
 * Shows one word, plays its target, records the learner saying it and presents the scored take
 * with coaching and history. The constructor builds the whole column and fills it from env_.source
 * when there is one; a later take refills the same slots. A take runs from record() to stopTake(),
 * by tap or auto-stop, and on to showResult(), with setPhase() moving the controls at each step.
 * The take's asynchronous steps carry a copy of generation_ and drop out once a newer take has
 * begun. Many env_ members are optional: without a synthesizer there is no example or waveform,
 * and without a recorder no take.
 */
#include "screens/word_take/word_take_panel.hpp"

#include "engine/dao/error_library.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/word_coach/word_coach_builders.hpp"
#include "l10n/localization.hpp"
#include "services/audio/stage_player.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/practice_mic_indicator.hpp"
#include "widgets/practice/spoken_prompt.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/word_coach/coach_view.hpp"
#include "widgets/word_coach/coaching_upgrade.hpp"
#include "widgets/word_coach/dual_word_waveform.hpp"
#include "widgets/word_coach/occurrence_mini_waveform.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"
#include "widgets/word_coach/practice_recording_notices.hpp"
#include "widgets/word_coach/pronunciation_feedback_form.hpp"
#include "widgets/word_coach/sequential_reference_player.hpp"
#include "widgets/word_coach/word_example_audio.hpp"
#include "widgets/word_coach/word_history_section.hpp"
#include "widgets/word_coach/word_score_caps.hpp"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// A centred, wrapping label for the verdict, the IPA, the scores and the history title. The plain
// text format makes Qt show a character such as < as it is instead of reading the string as
// markup. mono picks the IPA family, used for the lines that carry phonetic symbols.
QLabel* textLine(int px, bool mono, QWidget* parent) {
    auto* l = new QLabel(parent);
    QFont f(mono ? tokens::kFamilyIpa : tokens::kFamilyInter);
    f.setPixelSize(px);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

// Builds the rows top to bottom, and the order matters where a helper runs midway: showMyWords
// needs myWordsSlot_, showWordWave needs waveColumn_ and both players, loadHistory needs history_.
// clock_ is initialised from env_.clock, so the class has to declare env_ ahead of clock_. The
// parameter env is moved from, which is why the body reads env_.
WordTakePanel::WordTakePanel(QString word, WordTakePanelEnv env, QWidget* parent)
    : QWidget(parent),
      word_(std::move(word)),
      env_(std::move(env)),
      clock_(env_.clock ? env_.clock : &Clock::system()) {
    setObjectName(QStringLiteral("word-take-panel"));
    // With no factory or no available engine recorder_ stays null. The panel still opens and can
    // play the target, and record() answers with the error phase.
    if (env_.makeRecorder && wordRepairEngineAvailable()) recorder_ = env_.makeRecorder();
    if (recorder_) (void)recorder_->prewarm();
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* back = new TvButton({.onPressed =
                                   [this] {
                                       if (env_.onBack) env_.onBack();
                                   },
                               .label = t.commonBack(),
                               .kind = TvButtonKind::ghost,
                               .size = TvButtonSize::sm,
                               .shrinkWrap = true,
                               .key = QStringLiteral("word-take-back")});
    header->addWidget(back);
    header->addStretch(1);
    // The button exists just when the callback does, so its handler can call onPracticeWord
    // without a test.
    if (env_.onPracticeWord)
        header->addWidget(new TvButton({.onPressed = [this] { env_.onPracticeWord(); },
                                        .label = t.wordCoachPracticeThisWord(),
                                        .kind = TvButtonKind::outline,
                                        .size = TvButtonSize::sm,
                                        .shrinkWrap = true,
                                        .key = QStringLiteral("word-take-practice-word")}));
    if (env_.settings) header->addWidget(new PracticeMicIndicator(*env_.settings, env_.devices, this));
    column->addLayout(header);
    // Everything between the header and the record controls scrolls as one: in a short window
    // the prompt's tall box, the lanes and the coaching keep the heights they need rather
    // than being squeezed into each other.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("word-take-coach-scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, and with the horizontal bar off the wrapping labels
    // break their lines to fit it.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    auto* bodyBox = new QWidget(scroller);
    bodyBox->setObjectName(QStringLiteral("word-take-body"));
    bodyBox->setAutoFillBackground(false);
    auto* bodyColumn = new QVBoxLayout(bodyBox);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(16);

    // The number passed in is unused: the style fixes family and weight and sets no size.
    const PromptStyleFor style = [](double) {
        QFont f(tokens::kFamilyGeist);
        f.setWeight(QFont::DemiBold);
        return f;
    };
    bodyColumn->addWidget(new SpokenPrompt({.text = word_, .styleFor = style}, this));
    // "Add to My words", once the word's target is known (from its source take or a scored take).
    myWordsSlot_ = new QWidget(this);
    myWordsSlot_->setObjectName(QStringLiteral("word-take-my-words"));
    auto* myWordsRow = new QHBoxLayout(myWordsSlot_);
    myWordsRow->setContentsMargins(0, 0, 0, 0);
    // Hidden until showMyWords has a toggle to put in it; a hidden widget takes no room in a Qt
    // layout.
    myWordsSlot_->hide();
    bodyColumn->addWidget(myWordsSlot_);
    if (env_.source) showMyWords(env_.source->expectedIpa);

    // The word's target at once, and slowly: rendered in the reading voice, kept per voice.
    if (env_.synthesizer) {
        targetPlayer_ = newPlayer();
        userPlayer_ = newPlayer();
        example_ = std::make_unique<WordExampleAudio>([] {});
        example_->attach(env_.settings, {});
        SequentialReferencePlayerOptions sounds;
        // The chips' single sounds run on the same player as the whole-word example and the target
        // lane.
        sounds.host = targetPlayer_;
        sounds.settings = env_.settings;
        sounds.clock = clock_;
        sounds_ = std::make_unique<SequentialReferencePlayer>(
            recorder_ ? recorder_->languageCode() : QStringLiteral("en-US"), env_.synthesizer,
            std::move(sounds));
        exampleRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(exampleRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(28);  // room for each button's halo
        row->addStretch(1);
        auto* play = new HearItIconButton({.label = t.wordCoachPlayWord(),
                                           .onPressed = [this] { return playExample(false); },
                                           .icon = TvIcon::volume,
                                           .key = QStringLiteral("word-take-play-example")});
        auto* slow = new HearItIconButton({.label = t.drillSlowHalf(),
                                           .onPressed = [this] { return playExample(true); },
                                           .icon = TvIcon::speed,
                                           .key = QStringLiteral("word-take-play-example-slow")});
        row->addWidget(HearItIconButton::withHalo(play, exampleRow_));
        row->addWidget(HearItIconButton::withHalo(slow, exampleRow_));
        row->addStretch(1);
        bodyColumn->addWidget(exampleRow_);
    }

    verdict_ = textLine(20, false, this);
    verdict_->setObjectName(QStringLiteral("word-take-verdict"));
    ipa_ = textLine(18, true, this);
    ipa_->setObjectName(QStringLiteral("word-take-ipa"));
    phonemes_ = textLine(14, true, this);
    phonemes_->setObjectName(QStringLiteral("word-take-phonemes"));
    bodyColumn->addWidget(verdict_);
    // A silent, clipped or quiet take says so under the verdict.
    qualitySlot_ = new QWidget(this);
    qualitySlot_->setObjectName(QStringLiteral("word-take-quality"));
    auto* qualityColumn = new QVBoxLayout(qualitySlot_);
    qualityColumn->setContentsMargins(0, 0, 0, 0);
    qualitySlot_->hide();
    bodyColumn->addWidget(qualitySlot_);
    bodyColumn->addWidget(ipa_);
    bodyColumn->addWidget(phonemes_);
    // The target over the learner's word: the source take's until a new take is scored.
    auto* waveSlot = new QWidget(this);
    waveSlot->setObjectName(QStringLiteral("word-take-wave"));
    waveColumn_ = new QVBoxLayout(waveSlot);
    waveColumn_->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(waveSlot);
    if (env_.source) showWordWave(env_.source);

    // setPhase decides whether this row shows: it takes the result phase and an analysis with an
    // audio path. The first setPhase call, further down, hides it because no take exists yet.
    resultRow_ = new QWidget(this);
    auto* result = new QHBoxLayout(resultRow_);
    result->setContentsMargins(0, 0, 0, 0);
    result->addStretch(1);
    auto* yours = new HearItIconButton({.label = t.practicePlayYours(),
                                        .onPressed = [this] { return playTake(); },
                                        .icon = TvIcon::play,
                                        .key = QStringLiteral("word-take-play-yours")});
    result->addWidget(HearItIconButton::withHalo(yours, resultRow_));
    // The take as the small bars of a history entry.
    takeBars_ = new OccurrenceMiniWaveform({}, resultRow_);
    takeBars_->setFixedWidth(160);
    result->addWidget(takeBars_);
    result->addWidget(new AutoplayMineToggle(env_.settings, resultRow_));
    result->addStretch(1);
    bodyColumn->addWidget(resultRow_);
    // The word's sounds as chips, with the card of the first slipped one open, and why the score
    // was held down.
    coachSlot_ = new QWidget(bodyBox);
    coachSlot_->setObjectName(QStringLiteral("word-take-coach"));
    coachSlot_->setAutoFillBackground(false);
    // The explanation and the history are the lasting items of this column. showCoach inserts the
    // score caps at index 0 and the chips at index 1, which puts both above them.
    coachColumn_ = new QVBoxLayout(coachSlot_);
    coachColumn_->setContentsMargins(0, 0, 0, 0);
    coachColumn_->setSpacing(8);
    // After the take's chips: the coaching and the flag, then the word's history.
    explainBox_ = new QWidget(coachSlot_);
    explainBox_->setObjectName(QStringLiteral("word-take-explain"));
    auto* explain = new QVBoxLayout(explainBox_);
    explain->setContentsMargins(0, 0, 0, 0);
    explain->setSpacing(8);
    coachColumn_->addWidget(explainBox_);
    auto* historyBox = new QWidget(coachSlot_);
    historyBox->setObjectName(QStringLiteral("word-take-history"));
    auto* historyColumn = new QVBoxLayout(historyBox);
    historyColumn->setContentsMargins(0, 8, 0, 0);
    historyColumn->setSpacing(8);
    auto* historyTitle = textLine(15, false, historyBox);
    historyTitle->setAlignment(Qt::AlignLeft);
    historyTitle->setText(t.wordCoachHistoryTitle());
    historyColumn->addWidget(historyTitle);
    history_ = new WordHistorySection(
        {.language = env_.source ? env_.source->language : wordLocale(), .clock = clock_}, historyBox);
    historyColumn->addWidget(history_);
    coachColumn_->addWidget(historyBox);
    bodyColumn->addWidget(coachSlot_);
    bodyColumn->addStretch(1);
    // bodyBox has had its layout since it was made, as Qt wants the layout in place before
    // setWidget. The scroll area owns the body from here on.
    scroller->setWidget(bodyBox);
    // The stretch factor gives the scroller the spare height, while the record controls added
    // after it stay in view below.
    column->addWidget(scroller, 1);

    // Record and retry run the same method. record() ignores a press while a take is starting,
    // recording or being analysed, so the callbacks need no test of their own.
    PracticeRecordControls::Config c;
    c.onRecord = [this] { record(); };
    c.onStop = [this] { stopTake(); };
    c.onRetry = [this] { record(); };
    c.showRetry = true;
    controls_ = new PracticeRecordControls(c, *clock_, this);
    column->addWidget(controls_);
    // Comes after controls_, the labels, the slots and resultRow_ are built, since setPhase uses
    // them without a null test.
    setPhase(PracticeRecordPhase::prompt);
    // One upgrade function per opening: the model's availability is asked once.
    if (env_.messenger)
        upgrade_ = appleCoachingUpgraderFor(env_.settings, slippedSoundEvidence, env_.openLibrary,
                                            AppleIntelligenceLlmProvider(*env_.messenger, *clock_));
    // Has to follow the assignment of upgrade_: showExplanation tests it to decide on the coaching
    // card, so an earlier call would leave a source take with a slipped sound without one.
    if (env_.source) showExplanation(env_.source);
    loadHistory();
}

// A player from env_.makePlayer is handed on as it is. The default one carries a deleter that
// calls dispose() before delete, so its holders just drop their pointer and the last one to do so
// shuts it down.
std::shared_ptr<HistoryAudioPlayer> WordTakePanel::newPlayer() const {
    if (env_.makePlayer) return env_.makePlayer();
    return std::shared_ptr<HistoryAudioPlayer>(new TapedeckHistoryPlayer(), [](HistoryAudioPlayer* p) {
        p->dispose();
        delete p;
    });
}

// Fills the history with the word's past occurrences and repair attempts, read one after the other
// from a single library handle. With no opener, or a word made of blanks, nothing is loaded.
void WordTakePanel::loadHistory() {
    if (!env_.openLibrary || word_.trimmed().isEmpty()) return;
    WordHistoryQuery query;
    query.token = word_.trimmed().toStdString();
    query.l2Code = wordLocale().toStdString();
    query.limit = 50;
    // A known target narrows the query to that pronunciation, so a word with two readings is asked
    // for by the one it was opened on. A target of blanks counts as unknown and widens the query
    // to any pronunciation.
    if (env_.source && !env_.source->expectedIpa.trimmed().isEmpty()) {
        query.expectedIpa = env_.source->expectedIpa.toStdString();
    } else {
        query.anyPronunciation = true;
    }
    // Earlier takes: the take the word was opened from is not one of them.
    if (env_.source) query.excludeCaptureId = env_.source->captureId;
    const std::string token = query.token;
    const std::string l2 = query.l2Code;
    // The attempts query takes the same filter as an optional, where nullopt stands for any
    // pronunciation.
    const std::optional<std::string> expected =
        query.anyPronunciation ? std::nullopt : std::optional<std::string>(query.expectedIpa);
    // Carries both results through the nested callbacks. A list stays empty when its own query
    // fails, so one failed query still leaves the other's rows to show.
    struct Loaded {
        std::vector<WordOccurrenceRow> occurrences;
        std::vector<WordRepairAttempt> attempts;
    };
    auto loaded = std::make_shared<Loaded>();
    QFuture<std::shared_ptr<ErrorLibrary>> opened;
    // A throw from the call itself happens before there is a future for failureOf to look at, so
    // it is caught here and the history stays as it was built.
    try {
        opened = env_.openLibrary();
    } catch (...) {
        return;
    }
    // Each load opens its own handle and closes it, also on failure; a failure shows nothing.
    whenDone<std::shared_ptr<ErrorLibrary>>(
        opened, this, [this, query, token, l2, expected, loaded](QFuture<std::shared_ptr<ErrorLibrary>> f) {
            if (failureOf(f) || !f.result()) return;
            // Both inner callbacks capture this pointer, which keeps the handle alive until the
            // second query has finished and close() has been called.
            std::shared_ptr<ErrorLibrary> library = f.result();
            whenDone<std::vector<WordOccurrenceRow>>(
                library->queryWordHistory(query), this,
                [this, library, token, l2, expected, loaded](QFuture<std::vector<WordOccurrenceRow>> rows) {
                    if (!failureOf(rows)) loaded->occurrences = rows.result();
                    whenDone<std::vector<WordRepairAttempt>>(
                        library->queryRepairAttemptsForWord(l2, token, 50, expected), this,
                        [this, library, loaded](QFuture<std::vector<WordRepairAttempt>> attempts) {
                            if (!failureOf(attempts)) loaded->attempts = attempts.result();
                            (void)library->close();
                            // The entries share one player, made once there is something to play.
                            if (!historyPlayer_) historyPlayer_ = newPlayer();
                            // Starts from the section's current config, so the language and clock
                            // given in the constructor are kept.
                            WordHistorySectionConfig c = history_->config();
                            c.player = historyPlayer_;
                            c.occurrences = std::move(loaded->occurrences);
                            c.attempts = std::move(loaded->attempts);
                            history_->setConfig(std::move(c));
                        });
                });
        });
}

// Rebuilds the explanation for one take: the report flag first, then the coaching. It runs for the
// source take at opening and again from showCoach for a new take, so the box is emptied first.
// Null data leaves it empty.
void WordTakePanel::showExplanation(const WordCoachDataPtr& data) {
    QLayout* box = explainBox_->layout();
    // takeAt hands back just the layout item while the widget stays a child of explainBox_, so
    // both have to be deleted.
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!data) return;
    // The take's own language goes before the panel's, and the tolerance falls back to balanced
    // when there are no settings.
    const QString tag = data->language.isEmpty() ? wordLocale() : data->language;
    const FeedbackDisplayProfile profile = FeedbackDisplayProfile::forLanguage(
        tag.toStdString(),
        env_.settings ? env_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced);
    // The flag that reports a wrong verdict, at the end of the word's sounds.
    auto* flag = new QWidget(explainBox_);
    flag->setObjectName(QStringLiteral("word-take-report-row"));
    auto* flagRow = new QHBoxLayout(flag);
    flagRow->setContentsMargins(0, 0, 0, 0);
    flagRow->addStretch(1);
    flagRow->addWidget(new PronunciationFeedbackReportButton(
        {.data = data,
         .profile = profile,
         .compact = true,
         .services = {env_.settings, env_.auth, env_.feedbackPrefs, this, clock_}},
        flag));
    box->addWidget(flag);
    // An empty native language in the data is replaced by the learner's setting; without settings
    // it stays empty.
    const QString native = data->nativeLanguage.isEmpty() && env_.settings ? env_.settings->l1Language.value()
                                                                           : data->nativeLanguage;
    CoachViewConfig coach;
    coach.data = data;
    coach.nativeLanguage = native;
    // Keeps the part before the first hyphen: "en-US" becomes "en".
    coach.languageCode = tag.section(QLatin1Char('-'), 0, 0);
    const std::optional<CoachingEvidence> evidence = slippedSoundEvidence(*data);
    // The coaching card needs both the upgrade function and evidence of a slipped sound. It is
    // given templated text as its content and the upgrade as a separate call, which holds its own
    // copies of upgrade_ and data and so does not reach back into the panel.
    if (upgrade_ && evidence) {
        CoachingCardConfig card;
        card.content = templatedCoachingFor(*evidence, env_.settings);
        card.upgrade = [upgrade = upgrade_, data] { return upgrade(*data); };
        card.language = tag;
        card.synthesizer = env_.synthesizer;
        card.settings = env_.settings;
        card.onRecord = [this](const QString&) { record(); };
        card.makePlayer = [this] { return newPlayer(); };
        card.clock = clock_;
        // The slot may be called after this method has returned, so card and data are captured by
        // value. A take without a capture id counts as 0 in the name: word index 3 gives
        // "coaching-card-0-3".
        coach.llmSlot = [card, data](QWidget* parent) -> QWidget* {
            auto* view = new CoachingCard(card, parent);
            view->setObjectName(
                QStringLiteral("coaching-card-%1-%2").arg(data->captureId.value_or(0)).arg(data->wordIndex));
            return view;
        };
    }
    // A word without a slipped sound has nothing to explain here.
    if (coach.llmSlot || !CoachView::slippedSounds(*data, native, coach.languageCode).empty())
        box->addWidget(new CoachView(std::move(coach), explainBox_));
}

// Takes down by hand what the default order would get wrong. The QWidget base deletes the child
// widgets after this class's own members are gone, so a child that still uses a member, as the
// waveform does with the players, has to go first.
WordTakePanel::~WordTakePanel() {
    *alive_ = false;
    delete wave_;  // its lanes play on the panel's players
    if (example_) example_->dispose();
    if (sounds_) (void)sounds_->dispose();
    // A take that is still recording has its auto-stop armed with a callback into this panel.
    if (disarm_) disarm_();
    if (recorder_) {
        // The recorder outlives the panel until its queue has run the disposal.
        auto* recorder = recorder_.release();
        // After release() the member's destructor has nothing left to delete, so the recorder
        // stays alive while its disposal runs. The follow-up is bound to processContext() and
        // captures the bare pointer, because the panel will be gone by then.
        QFuture<void> disposed = recorder->dispose();
        // Deleted on a clean stack: the disposal completes inside the recorder's own callbacks.
        whenDone<void>(disposed, processContext(), [recorder](QFuture<void>) {
            QMetaObject::invokeMethod(
                processContext(), [recorder] { delete recorder; }, Qt::QueuedConnection);
        });
    }
}

// Moves phase_ and the controls together, then adjusts the rest of the panel. The result row's
// visibility is worked out here from analysis_, so a caller has to store the analysis before it
// asks for the result phase.
void WordTakePanel::setPhase(PracticeRecordPhase phase) {
    phase_ = phase;
    PracticeRecordControls::Config c = controls_->config();
    c.phase = phase;
    controls_->setConfig(std::move(c));
    const bool result = phase == PracticeRecordPhase::result;
    resultRow_->setVisible(result && analysis_ && !analysis_->audioPath.empty());
    // The last take's texts go as soon as a new one starts. The other phases leave the labels
    // alone, which lets fail() and showResult() write to them after the phase change.
    if (phase == PracticeRecordPhase::starting || phase == PracticeRecordPhase::recording) {
        verdict_->clear();
        ipa_->clear();
        phonemes_->clear();
        clearCoach();
        showQuality(RecordingQuality::ok);
    }
}

// Starts a take: waits for the engine, starts the recorder, then arms the auto-stop. Prompt,
// result and error all allow a new take; in the other three phases the press is ignored, so one
// take at most is under way.
void WordTakePanel::record() {
    if (!recorder_) return fail();
    if (phase_ == PracticeRecordPhase::starting || phase_ == PracticeRecordPhase::recording ||
        phase_ == PracticeRecordPhase::analyzing)
        return;
    // Raised once per take and copied into the callbacks. One that carries 2 while generation_ is
    // 3 belongs to an older take and returns before it can change the phase.
    const int generation = ++generation_;
    if (player_) (void)player_->stop();
    // With the old analysis gone, playTake has nothing to play and the result row cannot show
    // until stopTake stores a new one.
    analysis_.reset();
    setPhase(PracticeRecordPhase::starting);
    const std::weak_ptr<bool> alive = alive_;
    // An unset awaitEngine counts as an engine that is ready.
    QFuture<bool> ready = env_.awaitEngine ? env_.awaitEngine(this) : QtFuture::makeReadyFuture(true);
    whenDone<bool>(ready, this, [this, generation](QFuture<bool> gate) {
        if (generation != generation_) return;
        // An engine that fails or reports false leads back to the prompt without an error text,
        // whereas a recorder that does not start goes to fail().
        if (failureOf(gate) || !gate.result()) return setPhase(PracticeRecordPhase::prompt);
        whenDone<void>(recorder_->start({WordRepairPromptKind::isolated, word_.toStdString()}), this,
                       [this, generation](QFuture<void> started) {
                           if (generation != generation_) return;
                           if (failureOf(started)) return fail();
                           // The phase changes before the auto-stop is armed because stopTake does
                           // nothing outside the recording phase.
                           setPhase(PracticeRecordPhase::recording);
                           disarm_ = armPracticeAutoStop(
                               recorder_->amplitude(), kOneWordAutoStop, [this] { stopTake(); }, *clock_);
                       });
    });
}

// Ends the take on a tap or through the auto-stop, whichever comes first. That call moves the
// phase to analyzing, so the later one fails the phase test and changes nothing.
void WordTakePanel::stopTake() {
    if (phase_ != PracticeRecordPhase::recording || !recorder_) return;
    // The exchange empties disarm_ before the call, so neither a later stop nor the destructor
    // disarms the same auto-stop twice.
    if (auto disarm = std::exchange(disarm_, nullptr)) disarm();
    // Copied and not raised, since stopping belongs to the take that record() numbered.
    const int generation = generation_;
    setPhase(PracticeRecordPhase::analyzing);
    whenDone<WordAttemptAnalysis>(recorder_->stop(), this,
                                  [this, generation](QFuture<WordAttemptAnalysis> done) {
                                      if (generation != generation_) return;
                                      if (failureOf(done)) return fail();
                                      // Stored ahead of the next two calls: setPhase reads its
                                      // audio path for the result row, and showResult dereferences
                                      // it without a test.
                                      analysis_ = done.result();
                                      setPhase(PracticeRecordPhase::result);
                                      showResult();
                                      // A silent take is not played by itself; its play button
                                      // still works if the take has an audio path.
                                      if (env_.settings && env_.settings->practiceAutoplayMine.value() &&
                                          analysis_->quality != RecordingQuality::silent)
                                          (void)playTake();
                                  });
}

// One text covers three cases: no recorder, a recorder that did not start, and a stop or analysis
// that failed. The error phase is not one record() ignores, so the learner can try again.
void WordTakePanel::fail() {
    setPhase(PracticeRecordPhase::error);
    verdict_->setText(AppLocalizations::of(this).phrasePracticeMicUnavailable());
}

// Turns the stored analysis into the verdict, the IPA lines, the sound scores, the bars and the
// coaching. It dereferences analysis_ and recorder_ untested, which holds for the call from
// stopTake, made right after a successful stop.
void WordTakePanel::showResult() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const WordAttemptAnalysis& a = *analysis_;
    const tokens::TvBrand brand = tokens::TvBrand::of(this);
    // Judged as the word coach judges a repair take, under the learner's tolerance.
    const std::string language = recorder_->languageCode().toStdString();
    const FeedbackTolerance tolerance =
        env_.settings ? env_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
    // The target is the one the analysis reports; when it has none, the scorer gets an empty
    // string.
    WordRepairSeed seed;
    seed.word = word_.toStdString();
    seed.expectedIpa = a.expectedIpa.value_or(std::string());
    seed.l2Code = language;
    const WordRepairScore score = WordRepairScorer{}.scoreAnalysis(
        a,
        wordRepairScoringPolicyForProfile(FeedbackDisplayProfile::forLanguage(language, tolerance), language),
        {WordRepairPromptKind::isolated, seed.word}, seed);
    QString verdict;
    QRgb color = brand.neutral;
    // An unscored status and a missing number are treated alike and stay in the neutral colour.
    // Otherwise a passed take with 86 shows the clear text followed by "· 86" in the strong
    // accent, and one with 54 that did not pass shows the keep-going text and "· 54" in the
    // warning colour.
    if (score.status == WordRepairStatus::unscored || !score.score) {
        verdict = t.phrasePracticeUnscored();
    } else {
        const bool clear = score.status == WordRepairStatus::passed;
        verdict = QStringLiteral("%1 · %2")
                      .arg(clear ? t.phrasePracticeStatusClear() : t.phrasePracticeStatusKeepGoing())
                      .arg(*score.score);
        color = clear ? brand.accentStrong : brand.warning;
    }
    verdict_->setText(verdict);
    verdict_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    // A line is added just when its IPA is known, so the label holds two lines, one or none.
    QStringList lines;
    if (a.expectedIpa)
        lines << QStringLiteral("%1  /%2/")
                     .arg(t.practiceTargetLabel().toUpper(), QString::fromStdString(*a.expectedIpa));
    if (a.heardIpa)
        lines << QStringLiteral("%1  /%2/").arg(t.waveformYou(), QString::fromStdString(*a.heardIpa));
    ipa_->setText(lines.join(QLatin1Char('\n')));
    QStringList scores;
    // A symbol θ scored 62 becomes "θ 62", and the entries are then joined with a middle dot.
    for (const auto& [symbol, score] : a.phonemeScores)
        scores << QStringLiteral("%1 %2").arg(QString::fromStdString(symbol)).arg(score);
    phonemes_->setText(scores.join(QStringLiteral(" · ")));
    takeBars_->setConfig(
        {QString::fromStdString(a.audioPath), std::nullopt, std::nullopt, QColor::fromRgba(brand.accent)});
    showCoach(language, FeedbackDisplayProfile::forLanguage(language, tolerance));
    showQuality(a.quality);
    // A word opened without a source gets its toggle here, once a take reports the target. A later
    // take with the same target leaves the toggle alone, because showMyWords compares it with
    // myWordsIpa_.
    if (a.expectedIpa) showMyWords(QString::fromStdString(*a.expectedIpa));
}

// Replaces the notice under the verdict. ok empties and hides the slot, which is how setPhase
// drops the last take's notice when a new one starts.
void WordTakePanel::showQuality(RecordingQuality quality) {
    QLayout* box = qualitySlot_->layout();
    while (QLayoutItem* item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    qualitySlot_->setVisible(quality != RecordingQuality::ok);
    if (quality == RecordingQuality::ok) return;
    // Silence gets the full notice, which is given the settings and devices; any other issue gets
    // a small chip. The chip's branch casts the layout because QLayout's own addWidget takes no
    // alignment, and the constructor did make this one a QVBoxLayout.
    if (quality == RecordingQuality::silent)
        box->addWidget(new NoSoundNotice({env_.settings, env_.devices}, qualitySlot_));
    else
        static_cast<QVBoxLayout*>(box)->addWidget(new RecordingIssueChip(quality, qualitySlot_), 0,
                                                  Qt::AlignHCenter);
}

// Shows the toggle for the word with one target pronunciation. myWordsIpa_ is set before the load
// begins, so a second call with the same target returns even while the first is still waiting.
void WordTakePanel::showMyWords(const QString& expectedIpa) {
    const QString ipa = expectedIpa.trimmed();
    if (!env_.openLibrary || ipa.isEmpty() || ipa == myWordsIpa_) return;
    myWordsIpa_ = ipa;
    const QString language = wordLocale();
    // Lower-cased for the mark's key, so " Berlin" and "berlin" share one mark. The toggle's own
    // label keeps the word's case.
    const QString token = word_.trimmed().toLower();
    const ErrorLibraryOpener open = env_.openLibrary;
    const QString workspace = env_.workspaceId;
    // The set is shared by pointer: the load fills it, and the toggle's callback later hands the
    // same set to setPersonalTrainingWord.
    const auto keys = myWordKeys_;
    // The stored mark first, so the toggle starts as the list has it.
    whenDone<std::set<std::string>>(
        loadPersonalTrainingWordKeys(language, open, workspace), this,
        [this, ipa, language, token, open, workspace, keys](QFuture<std::set<std::string>> loaded) {
            // Another target arrived during the load, and the call that brought it builds the
            // toggle instead.
            if (ipa != myWordsIpa_) return;
            // After a failed load the set keeps what it held, and the toggle starts from that.
            if (!failureOf(loaded)) *keys = loaded.result();
            const bool marked = keys->count(aggregateMarkKey(token.toStdString(), ipa.toStdString())) > 0;
            delete myWords_;
            myWords_ = new PersonalTrainingToggle(
                {.enabled = marked,
                 .onChanged =
                     [ipa, language, token, open, workspace, keys](bool on) {
                         return setPersonalTrainingWord(on, ipa, language, open, keys, token, workspace);
                     },
                 .labelled = true,
                 .word = word_.trimmed(),
                 .buttonKey = QStringLiteral("word-practice-my-words-toggle")},
                myWordsSlot_);
            static_cast<QHBoxLayout*>(myWordsSlot_->layout())->addWidget(myWords_, 0, Qt::AlignHCenter);
            myWordsSlot_->show();
        });
}

void WordTakePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The learner who opens a word hears its target once, unless the example autoplay is off.
    if (exampleAutoplayed_ || !example_) return;
    // Qt sends a show event again after each hide and show. The flag is set ahead of both
    // branches, so a return to the panel neither plays nor primes the example a second time.
    exampleAutoplayed_ = true;
    if (!env_.settings || env_.settings->wordPracticeAutoplay.value()) {
        (void)playExample(false);
    } else {
        // Rendered and loaded ahead, so the first tap starts at once.
        (void)example_->prime(exampleRequest());
    }
}

// The "word-take:" key with the trimmed word is also built in playExample, so a change to its form
// belongs in both places.
WordExampleRequest WordTakePanel::exampleRequest() const {
    return {wordLocale(), targetPlayer_, QStringLiteral("word-take:") + word_.trimmed(), env_.synthesizer,
            word_};
}

// The recorder's language comes first, then the source take's, then en-US. With a recorder set to
// "en-GB" a source in "en-US" still gives "en-GB"; without a recorder the same source gives
// "en-US".
QString WordTakePanel::wordLocale() const {
    if (recorder_) return recorder_->languageCode();
    return env_.source && !env_.source->language.isEmpty() ? env_.source->language : QStringLiteral("en-US");
}

// Plays the target at normal or slow speed. The callback passed along stops the learner's take and
// the learner's lane, so they do not sound over the example. Without a synthesizer the returned
// future is already finished.
QFuture<void> WordTakePanel::playExample(bool slow) {
    if (!example_ || !targetPlayer_) return QtFuture::makeReadyFuture();
    const QString locale = recorder_     ? recorder_->languageCode()
                           : env_.source ? env_.source->language
                                         : QStringLiteral("en-US");
    WordExampleRequest request{locale, targetPlayer_, QStringLiteral("word-take:") + word_.trimmed(),
                               env_.synthesizer, word_};
    return example_->play(
        request,
        [this] {
            if (player_) (void)player_->stop();
            if (userPlayer_) (void)userPlayer_->stop();
            return QtFuture::makeReadyFuture();
        },
        slow);
}

// Draws the target over the learner's word. It needs the synthesizer because the two players it
// passes on are created just when there is one. With no settings, labels and padding are both
// shown.
void WordTakePanel::showWordWave(const WordCoachDataPtr& data) {
    if (!data || !env_.synthesizer) return;
    const std::string language = data->language.toStdString();
    DualWordWaveformConfig c;
    c.data = data;
    c.userPlayer = userPlayer_;
    c.targetPlayer = targetPlayer_;
    c.comparisonLabels = !env_.settings || env_.settings->waveformComparisonLabels.value();
    c.showPadding = !env_.settings || env_.settings->wordCoachShowPadding.value();
    c.profile = FeedbackDisplayProfile::forLanguage(
        language, env_.settings ? env_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced);
    c.synthesizer = env_.synthesizer;
    c.stretcher = env_.stretcher;
    c.settings = env_.settings;
    c.clock = clock_;
    // The first call creates the widget and later ones reconfigure it, so a new take's lanes
    // replace the source's in the same place.
    if (wave_) return wave_->setConfig(std::move(c));
    wave_ = new DualWordWaveform(std::move(c), waveColumn_->parentWidget());
    waveColumn_->addWidget(wave_);
}

void WordTakePanel::clearCoach() {
    // Everything but the explanation, the history and the closing stretch.
    while (coachColumn_->count() > 3) {
        QLayoutItem* item = coachColumn_->takeAt(0);
        delete item->widget();
        delete item;
    }
}

// Builds coach data from the stored analysis, then feeds the lanes, the explanation, the score
// caps and the chips from that one object. When no data comes back it returns before any of them
// is filled.
void WordTakePanel::showCoach(const std::string& language, const FeedbackDisplayProfile& profile) {
    clearCoach();
    const WordAttemptAnalysis& a = *analysis_;
    const QString tag = recorder_->languageCode();
    const QString native = env_.settings ? env_.settings->l1Language.value() : QStringLiteral("en");
    RepairTakeOptions options;
    options.stressMarker = a.stressMarker;
    options.recordingQuality = a.quality;
    // An unknown heard or expected IPA goes in as an empty string, and a take without a file as
    // nullopt.
    const WordCoachDataPtr data = wordCoachDataForRepairTake(
        QString::fromStdString(a.heardIpa.value_or(std::string())), a.phonemes,
        QString::fromStdString(a.expectedIpa.value_or(std::string())), native, a.score, tag,
        a.audioPath.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(a.audioPath)),
        word_, options);
    if (!data) return;
    showWordWave(data);
    showExplanation(data);
    // Index 0 puts the caps above everything in the column, and the chips follow at index 1, ahead
    // of the explanation and the history.
    coachColumn_->insertWidget(0, new WordScoreCapsRow({.breakdown = data->scoreBreakdown}, coachSlot_), 0,
                               Qt::AlignHCenter);
    const QString base = QString::fromStdString(language).section(QLatin1Char('-'), 0, 0);
    // A chip's sound: its slice of the aligned target word, else the sound rendered alone.
    std::function<void(int)> playSound;
    // Without sounds_ the function stays empty, and the chips receive it that way.
    if (sounds_)
        playSound = [this, data](int i) {
            // The index comes from the chips, so it is checked before use: with four sounds, -1
            // and 4 both return. A sound with no expected symbol has no target to play.
            if (i < 0 || i >= data->phonemes.size() || data->phonemes[i].expected.isEmpty()) return;
            (void)sounds_->playEachSound({data->phonemes[i].expected},
                                         QStringLiteral("word-take:") + word_.trimmed(), word_);
        };
    coachColumn_->insertWidget(
        1, new PhonemeChipsWithDetail({.phonemes = data->phonemes,
                                       .language = {native, base, tag},
                                       .profile = profile,
                                       .showHelp = true,
                                       .helpMentionsDetailCard = true,
                                       .onPlayPhoneme = playSound,
                                       .learnerPhonemeAt = [data](int i) -> std::optional<WordCoachPhoneme> {
                                           return data->phonemeForLearner(i);
                                       },
                                       .clock = clock_},
                                      coachSlot_));
}

// Plays the stored take and returns a future that finishes with the playback, so the button can
// follow it. With no take it is finished at once; a file that cannot be opened gives a failed
// future carrying the reason.
QFuture<void> WordTakePanel::playTake() {
    if (!analysis_ || analysis_->audioPath.empty()) return QtFuture::makeReadyFuture();
    QFile file(QString::fromStdString(analysis_->audioPath));
    if (!file.open(QIODevice::ReadOnly))
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error(
            QStringLiteral("Cannot read the take: %1").arg(file.errorString()).toStdString())));
    const QByteArray wav = file.readAll();
    // A supplied play function replaces the panel's own player. Its bool is not looked at, so the
    // future completes whether or not the take was played.
    if (env_.play) {
        Completer<void> done;
        whenDone<bool>(env_.play(wav), this, [done](QFuture<bool>) { done.complete(); });
        return done.future();
    }
    // Made at the first playback and kept for later ones; record() and playExample stop it when it
    // exists.
    if (!player_) player_ = std::make_unique<StagePlayer>();
    // Busy for as long as the take plays.
    Completer<void> done;
    StagePlayer* player = player_.get();
    // A take that did not start, or has already ended by now, completes the future here. Waiting
    // for the notifier to turn false in that case could last forever, since it is false already.
    whenDone<bool>(player->play(wav), this, [this, done, player](QFuture<bool> started) {
        if (failureOf(started) || !started.result() || !player->playing().value()) return done.complete();
        // The player's notifier is read-only to its users; listening changes nothing of it.
        playingSub_ = const_cast<Notifier<bool>&>(player->playing()).listen([done](const bool& playing) {
            if (!playing) done.complete();
        });
    });
    return done.future();
}

}  // namespace tarvello::app
