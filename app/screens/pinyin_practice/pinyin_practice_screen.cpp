/*
 * Moves a session from the intro through the rounds to the summary, with `intro_`, `index_` and
 * `summary_` saying where it stands. The actions change these fields and call rebuild(), which
 * makes a new body and footer from them and hands both to the scaffold. A listening answer goes
 * through answer(); a spoken one goes through startTake(), the take controller and onAnalysis().
 * Both paths write `results_` and the shared progress map before they call the launcher's
 * callback. The controller, the player and the demo reader are made on first use, so other code
 * tests the pointers first. Demos, engine waits and autoplay finish later, and compare a
 * generation, round index or path before they act.
 */
#include "screens/pinyin_practice/pinyin_practice_screen.hpp"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/srs/unit_progress_stores.hpp"
#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/session_leave_guard.hpp"
#include "screens/training/practice_round_views.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/spoken_prompt.hpp"
#include "widgets/sound_charts/pinyin_chart_view.hpp"
#include "widgets/sound_charts/sound_chart_cells.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/voice_avatars.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_header.hpp"

namespace tarvello::app {
namespace {

using training_views::centredText;
using training_views::kFailed;
using training_views::kPassed;
using training_views::textStyle;

// primeNext() and playDemo() both take the key from here, so a word primed during one round is
// found again when the next round plays it.
QString demoKey(const PinyinChartCell& cell) {
    return QStringLiteral("pinyin:") + cell.hanzi;
}

QString demoIpa(const PinyinChartCell& cell) {
    return cell.demoIpa(&pinyinSyllableIpa);
}

// One unit of tonight's set: its pinyin large, its description below.
QWidget* unitChip(const AppLocalizations& t, const PinyinChartCell& cell, QWidget* parent) {
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("pinyin-intro-unit-") + cell.unitId);
    chip->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    auto* label = centredText(cell.pinyin, textStyle(22, 800), QStringLiteral("pinyin-intro-unit-pinyin"));
    label->setLocale(QLocale(QStringLiteral("zh-CN")));
    column->addWidget(label);
    column->addWidget(centredText(pinyinUnitDescription(t, cell), textStyle(12, 500),
                                  QStringLiteral("pinyin-intro-unit-description"), onSurfaceVariant()));
    return chip;
}

}  // namespace

// Words marked unscored or missing are skipped, and so is a blank IPA. With a missing first word
// and a second one heard as " ma ", the result is "ma"; when no word is left, there is none.
std::optional<QString> pinyinHeardIpa(const SentenceScore& score) {
    if (score.status == SentenceStatus::unscored) return std::nullopt;
    for (const SentenceWordScore& w : score.words) {
        if (w.status == SentenceWordStatus::unscored || w.status == SentenceWordStatus::missing) continue;
        const QString heard = QString::fromStdString(w.actualIpa.value_or(std::string())).trimmed();
        if (!heard.isEmpty()) return heard;
    }
    return std::nullopt;
}

// The category comes from the start of the unit id: "tone", "init", and anything else counts as a
// final. For "tone_3" the part after the last underscore is "3", so the line reads pinyin, tones
// label with 3, then the IPA between slashes.
QString pinyinUnitDescription(const AppLocalizations& t, const PinyinChartCell& cell) {
    const QString dot = QStringLiteral(" · ");
    // Must come before the prefix test below, because "tone_5" also starts with "tone" and would
    // get the numbered category instead of the neutral tone text.
    if (cell.unitId == QLatin1String("tone_5")) return cell.pinyin + dot + t.pinyinNeutralToneContext();
    QString category;
    if (cell.unitId.startsWith(QLatin1String("tone")))
        category = t.libraryCategoryTones() + QLatin1Char(' ') + cell.unitId.section(QLatin1Char('_'), -1);
    else if (cell.unitId.startsWith(QLatin1String("init")))
        category = t.libraryCategoryInitials();
    else
        category = t.libraryCategoryFinals();
    return cell.pinyin + dot + category + QStringLiteral(" · /") +
           cell.learnerIpa(&pinyinSyllableIpa).value_or(QString()) + QLatin1Char('/');
}

PinyinPracticeScreen::PinyinPracticeScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("pinyin-practice-screen"));
    // The bump methods, buildChart() and progress() dereference the map without a check, so a
    // missing one becomes an empty map here.
    if (!config_.progress) config_.progress = std::make_shared<PinyinProgressMap>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
}

void PinyinPracticeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Built once shown: only then do the texts find the window's localisation.
    if (built_) return;
    // Set before the call, since rebuild() returns at once while `built_` is false. Later show
    // events then leave the current body alone.
    built_ = true;
    rebuild();
}

PinyinPracticeScreen::~PinyinPracticeScreen() {
    *alive_ = false;
    // The controls listen to this screen's notifiers: they go first.
    delete scaffold_;
    // With the pointer cleared, a rebuild() that is still triggered during the teardown below
    // returns at its first check.
    scaffold_ = nullptr;
    // Both subscriptions call into this screen, one to rebuild and one to write `render_`. They
    // are dropped before the controller and the reader they listen to are shut down.
    takeSub_ = {};
    rendersSub_ = {};
    if (controller_) controller_->dispose();
    if (player_) player_->dispose();
    if (demo_) (void)demo_->stop();
}

// The first take creates the controller and, with it, the recorder. Code that only wants to know
// the state reads `controller_` directly and treats null as "no take yet", so drawing a round does
// not create either.
TrainingTakeController& PinyinPracticeScreen::controller() {
    if (!controller_) {
        controller_ = makePracticeTakeController(
            {alive_, config_.makeRecorder ? config_.makeRecorder() : nullptr,
             [this](const SentenceAttemptAnalysis& a) { return onAnalysis(a); },
             [this] { return demo_ ? demo_->stop() : QtFuture::makeReadyFuture(); },
             [this] {
                 // onAnalysis() scores with this scorer and picks its own only when none was
                 // captured. next() clears it, so it does not carry over into another round.
                 captured_ = chosenSentenceScorer(config_.scorer, config_.language, config_.settings);
             }});
        // The footer depends on the controller's phase and the speaking body on its failure, so a
        // notification redraws both.
        takeSub_ = controller_->listen([this] { rebuild(); });
    }
    return *controller_;
}

// Rewards are drawn only on the summary. Set earlier, they wait in the config until buildSummary()
// reads them; an unchanged list causes no redraw.
void PinyinPracticeScreen::setRewards(std::vector<PracticeReward> rewards) {
    if (rewards == config_.rewards) return;
    config_.rewards = std::move(rewards);
    if (summary_) rebuild();
}

// `results_` has one entry per answered round, and a retake overwrites it, so the latest take
// decides. Entries of true, false and true give 2.
int PinyinPracticeScreen::passedCount() const {
    return static_cast<int>(
        std::count_if(results_.begin(), results_.end(), [](const auto& r) { return r.second; }));
}

bool PinyinPracticeScreen::recordBusy() const {
    return controller_ && isPracticeTakeBusy(controller_->phase());
}

// rebuild() uses this on the last round to decide whether closing should finish the session. A
// listening round is answered once a choice is stored, a speaking round once the controller shows
// a result.
bool PinyinPracticeScreen::answered() const {
    if (intro_ || summary_ || config_.set.isEmpty()) return false;
    if (round().kind == PinyinRoundKind::listen) return chosen_.has_value();
    return controller_ && controller_->phase() == PracticeRecordPhase::result;
}

FsrsTime PinyinPracticeScreen::now() const {
    return config_.now ? config_.now() : fsrsTimeFrom(QDateTime::currentDateTimeUtc());
}

// Returns null when no factory is configured, and callers must check for that. Renders are copied
// into `render_`, a notifier the screen owns, so buildListen() can bind its avatar without
// creating the reader.
PinyinDemoReader* PinyinPracticeScreen::demo() {
    if (!demo_ && config_.makeDemo) {
        demo_ = config_.makeDemo();
        if (demo_ && demo_->renders())
            rendersSub_ = demo_->renders()->listen(
                [this](const std::optional<SynthesizeResponse>& r) { render_.set(r); });
    }
    return demo_.get();
}

// Unit clips and the learner's own takes share this one player, so its playing state covers both.
HistoryAudioPlayer* PinyinPracticeScreen::player() {
    if (!player_)
        player_ = config_.makePlayer ? config_.makePlayer() : std::make_unique<TapedeckHistoryPlayer>();
    return player_.get();
}

// A unit without a clip in the sound bank stays silent; the round goes on as usual.
void PinyinPracticeScreen::playCell(const PinyinChartCell& cell) {
    const std::optional<QString> asset = pinyinCellAsset(cell, &config_.soundBank);
    if (!asset) return;
    // The catch takes an exception thrown before a future is returned, and onFailed takes a future
    // that fails later. A clip that cannot be played therefore does not interrupt the round.
    try {
        (void)player()->playAsset(*asset).onFailed([] {});
    } catch (...) {
    }
}

void PinyinPracticeScreen::playFile(const QString& path) {
    try {
        (void)player()->play(path).onFailed([] {});
    } catch (...) {
    }
}

// Without a reader the unit's clip is played at once. With one, the clip is only the fallback for
// a demo that fails.
void PinyinPracticeScreen::playDemo(const PinyinChartCell& cell) {
    PinyinDemoReader* reader = demo();
    if (!reader) {
        playCell(cell);
        return;
    }
    // Marks this run as the latest. If run 1 is still going when the button is pressed again, run
    // 2 takes over: the end of run 1 sees 1 against 2, leaves the playing state on and plays no
    // fallback clip.
    const int generation = ++demoGeneration_;
    demoPlaying_.set(true);
    QFuture<void> run;
    try {
        run = reader->play(cell.hanzi, demoKey(cell), demoIpa(cell));
    } catch (...) {
        // Turns a direct throw into a failed future, so both kinds of failure reach the same
        // handler and its fallback.
        run = failedFuture<void>(std::current_exception());
    }
    std::weak_ptr<bool> alive = alive_;
    (void)thenOn(run, this, [this, alive, generation, cell](QFuture<void> done) {
        if (!alive.lock()) return;
        // Comes before waitForFinished(), which rethrows the failure of the run; placed after it,
        // a failed demo would leave the button in its playing state.
        if (generation == demoGeneration_) demoPlaying_.set(false);
        try {
            done.waitForFinished();
        } catch (...) {
            // A demo the voice could not render plays the unit's clip.
            if (generation == demoGeneration_) playCell(cell);
        }
    });
}

// Prepares the demo of the next round while the current one is still on screen. Only speaking
// rounds need it, as listening rounds play clips from the sound bank. A failure is ignored here,
// and playDemo() asks the reader again when the round comes.
void PinyinPracticeScreen::primeNext() {
    if (isLast()) return;
    // In range because isLast() has returned for the final round and also for an empty set.
    const PinyinRound& following = config_.set.rounds[index_ + 1];
    if (following.kind != PinyinRoundKind::say) return;
    PinyinDemoReader* reader = demo();
    if (!reader) return;
    try {
        (void)reader->prime(following.cell.hanzi, demoKey(following.cell), demoIpa(following.cell))
            .onFailed([] {});
    } catch (...) {
    }
}

// A listening round plays the correct choice, the sound the learner has to recognise; a speaking
// round plays its example word.
void PinyinPracticeScreen::playPrompt() {
    if (intro_ || summary_ || config_.set.isEmpty()) return;
    const PinyinRound& r = round();
    if (r.kind == PinyinRoundKind::listen)
        playCell(r.choices.value(r.answerIndex));
    else
        playDemo(r.cell);
    primeNext();
}

void PinyinPracticeScreen::beginRounds() {
    if (!intro_ || config_.set.isEmpty()) return;
    // playPrompt() does nothing while `intro_` is set, so the flag has to fall first. It also
    // makes a second press of the start button do nothing.
    intro_ = false;
    rebuild();
    playPrompt();
}

// A unit without an entry starts from a fresh record. The review is written straight into the
// shared map, so the next chart built shows it.
void PinyinPracticeScreen::bumpHeard(const QString& unit, bool correct) {
    PinyinProgressMap& map = *config_.progress;
    const auto it = map.find(unit);
    map.insert_or_assign(
        unit,
        pinyinHeardReview(it != map.end() ? it->second : PinyinUnitProgress::fresh(unit), correct, now()));
}

void PinyinPracticeScreen::bumpSpoken(const QString& unit, std::optional<int> overall) {
    // A take without an overall score leaves the unit's progress as it was, although onAnalysis()
    // still records the round as not passed.
    if (!overall) return;
    PinyinProgressMap& map = *config_.progress;
    const auto it = map.find(unit);
    map.insert_or_assign(
        unit,
        pinyinSpokenReview(it != map.end() ? it->second : PinyinUnitProgress::fresh(unit), *overall, now()));
}

void PinyinPracticeScreen::answer(int choice) {
    // Only the first choice of a round counts, as `chosen_` blocks the rest. An empty set is
    // covered too: beginRounds() refuses to leave the intro for it, so round() is not reached
    // without rounds.
    if (intro_ || summary_ || round().kind != PinyinRoundKind::listen || chosen_) return;
    const PinyinRound current = round();
    const bool correct = choice == current.answerIndex;
    chosen_ = choice;
    // With the answer at index 1, choosing 0 stores false for this round. Result, progress and
    // screen are all up to date before the callback runs.
    results_[index_] = correct;
    bumpHeard(current.cell.unitId, correct);
    rebuild();
    if (config_.onHeard) (void)config_.onHeard(current, correct);
}

// Serves the first take and, with `reset`, a retake from the result phase. Without an engine wait
// in the config, the engine counts as ready.
void PinyinPracticeScreen::startTake(bool reset) {
    if (intro_ || summary_ || round().kind != PinyinRoundKind::say) return;
    std::weak_ptr<bool> alive = alive_;
    QFuture<bool> ready = config_.awaitEngine ? config_.awaitEngine(this) : QtFuture::makeReadyFuture(true);
    // Remembered because the wait for the engine can outlast the round. If the learner has moved
    // on, reached the summary or hidden the screen by then, no recording starts.
    const int index = index_;
    (void)thenOn(ready, this, [this, alive, reset, index](bool ok) {
        if (!ok || !alive.lock() || !isVisible() || index != index_ || summary_) return;
        if (reset) {
            // Clears the old verdict and header before the new take. The old entry in `results_`
            // stays until the new analysis overwrites it, so a retake that is abandoned keeps the
            // earlier result.
            lastScore_.reset();
            controller().reset();
            rebuild();
        }
        (void)controller().start(round().cell.hanzi, QStringList{}).onFailed([] {});
    });
}

// The controller hands over the finished take here. The returned future is that of the launcher's
// callback, or a ready one when there is none or no round is open.
QFuture<void> PinyinPracticeScreen::onAnalysis(const SentenceAttemptAnalysis& analysis) {
    if (intro_ || summary_ || config_.set.isEmpty()) return QtFuture::makeReadyFuture();
    const PinyinRound current = round();
    const SentencePracticeScorer scorer =
        captured_ ? *captured_ : measuredSentenceScorer(config_.language, config_.settings);
    const SentenceScore score = scorer.score(analysis);
    lastScore_ = score;
    // Anything but a pass counts as false, an unscored take included. A retake replaces the value,
    // so the round can go either way.
    results_[index_] = score.status == SentenceStatus::passed;
    bumpSpoken(current.cell.unitId, score.overallScore);
    rebuild();
    scheduleAutoplay(score);
    return config_.onSpoken ? config_.onSpoken(current, score) : QtFuture::makeReadyFuture();
}

void PinyinPracticeScreen::scheduleAutoplay(const SentenceScore& score) {
    if (!config_.settings || !config_.settings->practiceAutoplayMine.value()) return;
    const QString path = QString::fromStdString(score.audioPath.value_or(std::string())).trimmed();
    if (path.isEmpty()) return;
    std::weak_ptr<bool> alive = alive_;
    // The zero timer lets the current call finish first. By the time it fires, next() may have
    // cleared the score or a newer take replaced it; the path comparison then drops the playback.
    QTimer::singleShot(0, this, [this, alive, path, score] {
        if (!alive.lock() || !isVisible() || !lastScore_ || lastScore_->audioPath != score.audioPath) return;
        playFile(path);
    });
}

// Both the move to the next round and the end of the session. Once `summary_` is set, further
// calls return early, so onFinished is called once.
void PinyinPracticeScreen::next() {
    if (intro_ || summary_ || config_.set.isEmpty()) return;
    if (isLast()) {
        // Called while `summary_` is still false: rewards set from inside the callback are only
        // stored, and the single rebuild() below draws them.
        if (config_.onFinished)
            config_.onFinished(passedCount(), static_cast<int>(config_.set.rounds.size()));
        summary_ = true;
        // Makes a running demo outdated, so that stopping it cannot start the fallback clip over
        // the summary.
        ++demoGeneration_;
        if (demo_) (void)demo_->stop();
        // Needed because the outdated run no longer clears the playing state itself.
        demoPlaying_.set(false);
        if (controller_) (void)controller_->cancel();
        rebuild();
        return;
    }
    // The index and the per-round fields change before the controller is reset, so a redraw caused
    // by the reset already shows the new round with no old choice or score.
    ++index_;
    chosen_.reset();
    lastScore_.reset();
    captured_.reset();
    if (controller_) controller_->reset();
    rebuild();
    playPrompt();
}

QWidget* PinyinPracticeScreen::buildChart(QWidget* parent) {
    PinyinChartView::Config c;
    c.soundBank = config_.soundBank;
    // Read anew for each chart, so the summary's chart includes the reviews of this session while
    // the intro's shows the state before it.
    c.progressByUnit = *config_.progress;
    for (const PinyinChartCell& cell : config_.set.units()) c.highlightedUnits.insert(cell.unitId);
    c.compact = true;
    c.onCellTap = [this](const PinyinChartCell& cell) { playCell(cell); };
    c.onPlayAsset = [this](const QString& asset) {
        try {
            (void)player()->playAsset(asset).onFailed([] {});
        } catch (...) {
        }
    };
    // Without a configured clock the chart keeps its own default.
    if (config_.now) c.now = config_.now;
    auto* chart = new PinyinChartView(std::move(c), parent);
    chart->setObjectName(QStringLiteral("pinyin-chart"));
    return chart;
}

QWidget* PinyinPracticeScreen::buildIntro() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    column->addWidget(centredText(t.pinyinIntroSubhead(), textStyle(15, 500),
                                  QStringLiteral("pinyin-intro-subhead"), onSurfaceVariant()));
    auto* chips = new QWidget(body);
    chips->setObjectName(QStringLiteral("pinyin-intro-units"));
    auto* flow = new FlowLayout(chips, 0, 8, true);
    for (const PinyinChartCell& cell : config_.set.units()) flow->addWidget(unitChip(t, cell, chips));
    column->addWidget(chips);
    chartSlot_ = column;  // the chart joins once the body is on screen, where its texts resolve
    // The stretch must stay the last item, because rebuild() inserts the chart just before it.
    // Here the items are subhead, chips and stretch, so a count of 3 puts the chart at index 2.
    column->addStretch(1);
    return body;
}

QWidget* PinyinPracticeScreen::buildListen() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const PinyinRound& r = round();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    column->addWidget(
        centredText(t.pinyinWhichDidYouHear(), textStyle(26, 800), QStringLiteral("pinyin-prompt")));
    // The replay button exists only until an answer is given; after that the verdict and the
    // revealed pinyin take its place.
    if (!chosen_) {
        // The avatar and the button keep pointers to notifiers owned by this screen and its
        // player, which is why the destructor deletes the scaffold first.
        auto* avatar = new SpeakerAvatar(
            {.lastReply = &render_, .playing = player() ? &player()->playing() : nullptr, .size = 44});
        auto* again =
            new HearItButton({.label = t.perceptionPlayAgain(),
                              .onPressed = [this] { playCell(round().choices.value(round().answerIndex)); },
                              .playingListenable = &player()->playing(),
                              .emphasis = HearItEmphasis::primary,
                              .speakerAvatar = avatar,
                              .key = QStringLiteral("pinyin-play-again")});
        again->setMinimumWidth(again->sizeHint().width());
        column->addWidget(HearItButton::withHalo(again, body), 0, Qt::AlignHCenter);
    }
    if (r.isTone())
        column->addWidget(centredText(t.pinyinToneEarOnly(), textStyle(14, 500),
                                      QStringLiteral("pinyin-listen-note"), onSurfaceVariant()));
    if (chosen_) {
        const bool correct = *chosen_ == r.answerIndex;
        column->addWidget(centredText(correct ? t.perceptionCorrect() : t.perceptionNotThisTime(),
                                      textStyle(24, 800), QStringLiteral("pinyin-verdict"),
                                      fixedColor(correct ? kPassed : kFailed)));
        // Names the sound that was played, whichever choice the learner tapped.
        column->addWidget(centredText(t.pinyinYouHeard(r.choices.value(r.answerIndex).pinyin),
                                      textStyle(17, 600), QStringLiteral("pinyin-reveal")));
    }
    column->addStretch(1);
    return body;
}

QWidget* PinyinPracticeScreen::buildSay() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const PinyinChartCell& cell = round().cell;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(14);
    if (controller_ && controller_->failed())
        column->addWidget(centredText(trainingTakeFailureText(*controller_, t), textStyle(15, 600),
                                      QStringLiteral("pinyin-error"), fixedColor(kFailed)));
    column->addWidget(centredText(t.pinyinSayThisWord(), textStyle(14, 500), QStringLiteral("pinyin-prompt"),
                                  onSurfaceVariant()));
    // Before a score the word stands alone; afterwards the header sets the target IPA against the
    // heard one. Both widgets carry the same object name, so a lookup finds whichever is shown.
    if (!lastScore_) {
        auto* hanzi = centredText(cell.hanzi, textStyle(64, 800), QStringLiteral("pinyin-say-hanzi"));
        hanzi->setLocale(QLocale(QStringLiteral("zh-CN")));
        column->addWidget(hanzi);
    } else {
        auto* header = new PracticeWordHeader({.word = cell.hanzi,
                                               .targetIpa = demoIpa(cell),
                                               .heardIpa = pinyinHeardIpa(*lastScore_),
                                               .recordingQuality = lastScore_->recordingQuality,
                                               .settings = config_.settings},
                                              body);
        header->setObjectName(QStringLiteral("pinyin-say-hanzi"));
        column->addWidget(header);
    }
    column->addWidget(centredText(cell.example, textStyle(20, 600), QStringLiteral("pinyin-say-pinyin")));

    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("pinyin-playback-controls"));
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    // During a take the playback buttons get an empty handler, so neither the demo nor an earlier
    // take can be started from them. The redraw on the controller's next change gives the handlers
    // back.
    const bool busy = recordBusy();
    auto* hear =
        new HearItButton({.label = t.readingHearPassage(),
                          .onPressed = busy ? std::function<void()>() : [this] { playDemo(round().cell); },
                          .playingListenable = &demoPlaying_,
                          .emphasis = HearItEmphasis::primary,
                          .key = QStringLiteral("pinyin-play-demo")});
    hear->setMinimumWidth(hear->sizeHint().width());
    buttons->addWidget(HearItButton::withHalo(hear, row));
    const QString audio =
        lastScore_ ? QString::fromStdString(lastScore_->audioPath.value_or(std::string())).trimmed()
                   : QString();
    // A score without an audio path offers neither the replay button nor the autoplay switch.
    if (!audio.isEmpty()) {
        auto* mine = new HearItButton(
            {.label = t.practicePlayYours(),
             .onPressed = busy ? std::function<void()>() : [this, audio] { playFile(audio); },
             .playingListenable = &player()->playing(),
             .emphasis = HearItEmphasis::modifier,
             .key = QStringLiteral("pinyin-play-yours")});
        mine->setMinimumWidth(mine->sizeHint().width());
        buttons->addWidget(mine);
        buttons->addWidget(new AutoplayMineToggle(config_.settings, row));
    }
    buttons->addStretch(1);
    column->addWidget(row);

    if (!lastScore_) {
        column->addWidget(centredText(t.syllableGridSayIt(), textStyle(15, 500),
                                      QStringLiteral("pinyin-verdict"), onSurfaceVariant()));
    } else {
        const bool passed = lastScore_->status == SentenceStatus::passed;
        // An unscored take has its own text but shares the failed colour, since only a pass gets
        // the other one.
        const QString verdict = lastScore_->status == SentenceStatus::unscored ? t.phrasePracticeUnscored()
                                : passed                                       ? t.phrasePracticeStatusClear()
                                         : t.phrasePracticeStatusKeepGoing();
        column->addWidget(centredText(verdict, textStyle(17, 800), QStringLiteral("pinyin-verdict"),
                                      fixedColor(passed ? kPassed : kFailed)));
    }
    column->addStretch(1);
    return body;
}

// Must not be called for the summary, which has its own button. A listening round shows its
// choices until one is taken and then the next button; a speaking round shows the record controls.
QWidget* PinyinPracticeScreen::buildFooter() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(24, 12, 24, 20);
    if (intro_) {
        column->addWidget(new TvButton({.onPressed = [this] { beginRounds(); },
                                        .label = t.kanaIntroStart(),
                                        .kind = TvButtonKind::primary,
                                        .size = TvButtonSize::lg,
                                        .key = QStringLiteral("pinyin-intro-start")},
                                       footer));
        return footer;
    }
    const PinyinRound& r = round();
    if (r.kind == PinyinRoundKind::listen) {
        if (chosen_) {
            column->addWidget(new TvButton({.onPressed = [this] { next(); },
                                            .label = isLast() ? t.phrasePracticeFinish() : t.perceptionNext(),
                                            .kind = TvButtonKind::primary,
                                            .size = TvButtonSize::lg,
                                            .key = QStringLiteral("pinyin-next")},
                                           footer));
        } else {
            auto* choices = new QHBoxLayout;
            choices->setSpacing(12);
            for (int i = 0; i < r.choices.size(); ++i) {
                auto* b = new TvButton({.onPressed = [this, i] { answer(i); },
                                        .label = r.choices[i].pinyin,
                                        .kind = TvButtonKind::secondary,
                                        .size = TvButtonSize::lg,
                                        .key = QStringLiteral("pinyin-choice-%1").arg(i)},
                                       footer);
                // Together with the equal stretch of 1, this lets the choices share the width
                // evenly, whatever the length of their pinyin.
                b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                choices->addWidget(b, 1);
            }
            column->addLayout(choices);
        }
        return footer;
    }
    PracticeRecordControls::Config c;
    c.phase = controller_ ? controller_->phase() : PracticeRecordPhase::prompt;
    c.onStop = [this] { (void)controller().stopAndHandle(); };
    c.keyPrefix = QStringLiteral("practice");
    c.isLast = isLast();
    // Only a scored take can be left through the next button. Recording again from here clears the
    // old score first; in the other phases there is nothing to clear.
    if (c.phase == PracticeRecordPhase::result) {
        c.onRecord = [this] { startTake(true); };
        c.onNext = [this] { next(); };
    } else {
        c.onRecord = [this] { startTake(false); };
    }
    column->addWidget(new PracticeRecordControls(std::move(c)));
    return footer;
}

QWidget* PinyinPracticeScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(16);
    std::vector<QWidget*> rows;
    // The map is ordered by round index, so the rows follow the order of the session. Rounds
    // without a result get no row, while the headline still counts all rounds in its total.
    for (const auto& [index, passed] : results_) {
        auto* row = new PracticeSummaryRow({.word = config_.set.rounds[index].cell.pinyin,
                                            .trailing = new training_views::ResultMark(passed)});
        row->setObjectName(QStringLiteral("pinyin-summary-row-%1").arg(index));
        rows.push_back(row);
    }
    auto* summary = new PracticeSessionSummary(
        {.headline = t.pinyinSummaryHeadline(passedCount(), static_cast<int>(config_.set.rounds.size())),
         .subhead = t.pinyinSummarySubhead(),
         .rows = rows,
         .rewards = config_.rewards,
         .onDone = [this] { (void)requestLeavePracticeSession(this, {.warn = false}); }},
        column);
    summary->setObjectName(QStringLiteral("pinyin-summary"));
    if (auto* done = summary->findChild<QWidget*>(QStringLiteral("practice-summary-done")))
        done->setObjectName(QStringLiteral("pinyin-summary-done"));
    layout->addWidget(summary);
    // Works as in buildIntro(): the stretch added next stays last, and the chart lands between it
    // and the summary.
    chartSlot_ = layout;
    layout->addStretch(1);
    return column;
}

void PinyinPracticeScreen::rebuild() {
    // Calls made before the first show are dropped; showEvent() then draws the state as it stands.
    // An empty set is never drawn.
    if (!scaffold_ || !built_ || config_.set.isEmpty()) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const int total = static_cast<int>(config_.set.rounds.size());
    PracticeSessionScaffold::Config c;
    c.eyebrow = t.exercisePinyinChart();
    c.title = intro_ ? t.pinyinIntroTitle(static_cast<int>(config_.set.units().size()))
                     : t.phrasePracticeProgress(std::min(index_ + 1, total), total);
    c.total = total;
    c.current = index_;
    c.showProgress = !intro_;
    c.showMicIndicator = true;
    c.showViewMenu = false;
    // Listening rounds are simply right or wrong, so the tolerance control appears only where a
    // take is scored.
    c.showTolerance = !intro_ && !summary_ && round().kind == PinyinRoundKind::say;
    // An open first round does not count as work yet. Its answer does, and so does having reached
    // any later round.
    c.hasWork = !intro_ && (index_ >= 1 || !results_.empty());
    c.finished = summary_;
    // Closing after the last answer takes the same path as the finish button, so onFinished still
    // runs and the summary appears.
    if (!summary_ && isLast() && answered()) c.finishOnClose = [this] { next(); };
    c.onLeave = [this] {
        if (controller_) (void)controller_->cancel();
    };
    c.maxContentWidth = 720;
    c.titleKey = QStringLiteral("pinyin-progress");
    c.scrollBody = true;
    c.settings = config_.settings;
    // Only the intro and the summary set this; cleared first, a listening or speaking body gets no
    // chart.
    chartSlot_ = nullptr;
    if (summary_) {
        c.body = buildSummary();
    } else if (intro_) {
        c.body = buildIntro();
        c.footer = buildFooter();
    } else {
        c.body = round().kind == PinyinRoundKind::listen ? buildListen() : buildSay();
        c.footer = buildFooter();
    }
    // Kept because the config is moved into the scaffold on the next line and the chart still
    // needs its parent.
    QWidget* body = c.body;
    scaffold_->setConfig(std::move(c));
    // Done after setConfig(), when the body is inside the window and the chart's texts can be
    // resolved.
    if (chartSlot_) chartSlot_->insertWidget(chartSlot_->count() - 1, buildChart(body));
    // The layout belongs to this body and goes with it, so the pointer must not outlive the call.
    chartSlot_ = nullptr;
}

}  // namespace tarvello::app
