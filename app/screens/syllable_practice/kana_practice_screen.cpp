/*
 * Drives a practice session through an intro, a run of rounds and a summary, tracked by intro_,
 * index_ and summary_. Actions such as answer() and next() change those members and then call
 * rebuild(), which makes new body and footer widgets from them, so anything that must outlive a
 * rebuild belongs in a member. Tap rounds are judged in answer(); spoken ones go through
 * startTake() and the take controller and come back in takeAnalysed(). The controller and the clip
 * player are created on first use and feed listeners that refresh the display.
 */
#include "screens/syllable_practice/kana_practice_screen.hpp"

#include <QHBoxLayout>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/session_leave_guard.hpp"
#include "screens/training/practice_round_views.hpp"
#include "util/core/then_on.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/sound_charts/kana_chart_view.hpp"
#include "widgets/sound_charts/sound_chart_cells.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_header.hpp"

namespace tarvello::app {
namespace {

using training_views::centredText;
using training_views::textStyle;

// Stage that a correct tap earns. answer() calls this after its isTap() check, so spoken rounds do
// not get here.
KanaUnitStage stageOf(KanaRoundKind kind) {
    return kind == KanaRoundKind::recognise ? KanaUnitStage::read : KanaUnitStage::heard;
}

}  // namespace

KanaPracticeScreen::KanaPracticeScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("kana-practice-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    rebuild();
}

KanaPracticeScreen::~KanaPracticeScreen() {
    *alive_ = false;
    // Buttons in the scaffold hold pointers to auditionPlaying_ and to the player's playing()
    // notifier. Left to QWidget's own child clean-up, they would outlive these members, so the
    // scaffold is deleted first.
    delete scaffold_;
    scaffold_ = nullptr;
    // Dropped before dispose(), so that a notification sent from there cannot call back into this
    // object.
    takeSub_ = {};
    playingSub_ = {};
    if (controller_) controller_->dispose();
    if (player_) player_->dispose();
}

// Creates the take controller on the first call and returns the same one after that. Code that
// merely reads the phase tests controller_ instead, so drawing a round does not create a recorder.
TrainingTakeController& KanaPracticeScreen::controller() {
    if (!controller_) {
        controller_ = makePracticeTakeController(
            {alive_, config_.makeRecorder ? config_.makeRecorder() : nullptr,
             [this](const SentenceAttemptAnalysis& a) { return takeAnalysed(a); },
             // The microphone would hear the reference clip: it opens once the clip has stopped.
             [this] { return player_ ? player_->stop() : QtFuture::makeReadyFuture(); },
             [this] {
                 captured_ = chosenSentenceScorer(config_.scorer, config_.language, config_.settings);
             }});
        // The build functions read the phase straight from controller_, so this listener is what
        // brings a phase change or a failure onto the screen.
        takeSub_ = controller_->listen([this] { rebuild(); });
    }
    return *controller_;
}

// Creates the clip player on first use. Its playing state is passed on to auditionPlaying_, but as
// true only while auditioned_ is set, so the numbered sound buttons do not react to other clips.
HistoryAudioPlayer& KanaPracticeScreen::player() {
    if (!player_) {
        player_ = config_.makePlayer ? config_.makePlayer() : std::make_unique<TapedeckHistoryPlayer>();
        playingSub_ = player_->playing().listen(
            [this](bool playing) { auditionPlaying_.set(playing && auditioned_.has_value()); });
    }
    return *player_;
}

void KanaPracticeScreen::setRewards(std::vector<PracticeReward> rewards) {
    // Rewards are drawn on the summary alone, so a call before that just stores them.
    if (rewards == config_.rewards) return;
    config_.rewards = std::move(rewards);
    if (summary_) rebuild();
}

// Adds correct taps to takes whose status is passed. Both are kept by round index, so a retake
// replaces its score and a round counts once: 3 correct taps and 2 scored takes, one of them
// passed, give 4.
int KanaPracticeScreen::passedCount() const {
    const auto passed = std::count_if(scores_.begin(), scores_.end(), [](const auto& s) {
        return s.second.status == SentenceStatus::passed;
    });
    return static_cast<int>(correctTaps_.size() + passed);
}

// Decides whether a say round shows the romaji as a hint. A kana without a progress entry counts
// as untouched. answer() raises stages in the same map, so a correct tap can remove the hint from
// a later round on that kana.
bool KanaPracticeScreen::showsCrib(const KanaChartCell& cell) const {
    const auto it = config_.progress.find(cell.kana);
    return it == config_.progress.end() || it->second.stage == KanaUnitStage::untouched;
}

bool KanaPracticeScreen::recordBusy() const {
    return controller_ && isPracticeTakeBusy(controller_->phase());
}

// A tap round is answered once a choice is stored, a say round while the controller shows a
// result. It reads round(), so the caller must have ruled out an empty set.
bool KanaPracticeScreen::answered() const {
    if (round().isTap()) return chosen_.has_value();
    return controller_ && controller_->phase() == PracticeRecordPhase::result;
}

// A cell without a clip in this grid is skipped. Failures are swallowed whether they come through
// the future or as an exception, so a sound that cannot play does not stop the round.
void KanaPracticeScreen::play(const KanaChartCell& cell) {
    const std::optional<QString> clip = kanaCellAsset(cell, config_.grid);
    if (!clip) return;
    try {
        (void)player().playAsset(*clip).onFailed([] {});
    } catch (...) {
    }
}

void KanaPracticeScreen::beginRounds() {
    // An empty set stays on the intro. That lets the other actions call round() after checking
    // intro_: past the intro there is at least one round and index_ is in range.
    if (!intro_ || config_.set.isEmpty()) return;
    intro_ = false;
    rebuild();
    openRound();
}

// Listen and say rounds start with the sound; a recognise round starts silent.
void KanaPracticeScreen::openRound() {
    if (round().kind != KanaRoundKind::recognise) play(round().cell);
}

// Plays one of the offered sounds without answering, and still works after the answer. Choices
// count from 0 here, so the button labelled 2 passes 1. auditioned_ is set before the rebuild
// because buildBody() ties the playing state to the matching button.
void KanaPracticeScreen::audition(int choice) {
    if (intro_ || summary_ || round().kind != KanaRoundKind::recognise) return;
    if (choice < 0 || choice >= round().choices.size()) return;
    auditioned_ = choice;
    rebuild();
    play(round().choices[choice]);
}

// Accepts one answer per round: once chosen_ is set, later calls return. A correct choice is
// recorded under the round index and may raise the kana's stage; a wrong one leaves progress as it
// was.
void KanaPracticeScreen::answer(int choice) {
    if (intro_ || summary_ || !round().isTap() || chosen_) return;
    if (choice < 0 || choice >= round().choices.size()) return;
    // A copy, so the report and the clip below still concern this round even if the callback moves
    // the screen on.
    const KanaRound current = round();
    const bool correct = choice == current.answerIndex;
    chosen_ = choice;
    if (correct) {
        correctTaps_.insert(index_);
        auto [it, fresh] =
            config_.progress.try_emplace(current.cell.kana, KanaUnitProgress::fresh(current.cell.kana));
        const KanaUnitStage raised = stageOf(current.kind);
        // Stages go up, not down: a kana already at or beyond the earned stage keeps what it has.
        if (it->second.stage < raised) it->second.stage = raised;
    }
    rebuild();
    // The answer is reported before its clip plays: finishing or leaving during the clip must
    // not lose it.
    if (config_.onTap) (void)config_.onTap(current, correct).onFailed([] {});
    // The rebuilt row may still tie a button to auditionPlaying_. With the choice cleared, playing
    // events from the answer clip arrive there as false, so the button does not light up for a
    // sound it did not start.
    auditioned_.reset();
    play(current.cell);
}

// Receives the analysis from the controller and drops it outside a say round. The score is stored,
// replacing that of an earlier take, and drawn before onSpoken runs; the callback's future goes
// back to the controller.
QFuture<void> KanaPracticeScreen::takeAnalysed(const SentenceAttemptAnalysis& analysis) {
    if (summary_ || intro_ || round().isTap()) return QtFuture::makeReadyFuture();
    const KanaRound current = round();
    const SentencePracticeScorer scorer =
        captured_ ? *captured_ : measuredSentenceScorer(config_.language, config_.settings);
    const SentenceScore score = scorer.score(analysis);
    scores_[index_] = score;
    rebuild();
    return config_.onSpoken ? config_.onSpoken(current, score) : QtFuture::makeReadyFuture();
}

// Records once the engine is ready; reset means a retake. The wait may be long, so the
// continuation checks visibility again and reads the round at that moment.
void KanaPracticeScreen::startTake(bool reset) {
    if (intro_ || summary_ || round().isTap()) return;
    std::weak_ptr<bool> alive = alive_;
    QFuture<bool> ready = config_.awaitEngine ? config_.awaitEngine(this) : QtFuture::makeReadyFuture(true);
    (void)thenOn(ready, this, [this, alive, reset](bool ok) {
        // A screen hidden while the engine was loading must not open the microphone.
        if (!ok || !alive.lock() || !isVisible()) return;
        if (reset) {
            // Without this erase buildBody() would keep showing the old result during the retake,
            // and an abandoned retake would still count in passedCount().
            scores_.erase(index_);
            controller().reset();
            rebuild();
        }
        (void)controller().start(round().cell.kana).onFailed([] {});
    });
}

// Moves on without checking that the round was answered. The callers keep that rule: the footer
// and finishOnClose offer this step only after a choice or a result.
void KanaPracticeScreen::next() {
    if (intro_ || summary_) return;
    if (isLast()) {
        // Reported while summary_ is still false: if the callback calls setRewards() directly, the
        // rewards are stored and the rebuild below draws them. Rewards that come later trigger
        // their own rebuild.
        if (config_.onFinished)
            config_.onFinished(passedCount(), static_cast<int>(config_.set.rounds.size()));
        summary_ = true;
        if (player_) (void)player_->stop().onFailed([] {});
        rebuild();
        return;
    }
    ++index_;
    chosen_.reset();
    auditioned_.reset();
    // A controller left in its result phase would make the next say round look answered and give
    // it a Next button.
    if (controller_) controller_->reset();
    rebuild();
    openRound();
}

QWidget* KanaPracticeScreen::buildIntro() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(14);
    column->addWidget(centredText(t.kanaIntroTitle(), textStyle(24, 800), "kana-intro-title"));
    column->addWidget(
        centredText(t.kanaIntroBody(), textStyle(15, 500), "kana-intro-body", onSurfaceVariant()));
    KanaChartView::Config chart;
    chart.syllableGrid = config_.grid;
    chart.progressByUnit = config_.progress;
    chart.compact = true;
    for (const KanaChartCell& unit : config_.set.units()) chart.highlightedUnits.insert(unit.kana);
    std::weak_ptr<bool> alive = alive_;
    // Chart taps deliver an asset name, so they skip play() and its lookup by cell.
    chart.onPlayAsset = [this, alive](const QString& asset) {
        if (alive.lock()) (void)player().playAsset(asset).onFailed([] {});
    };
    auto* view = new KanaChartView(std::move(chart), body);
    view->setObjectName(QStringLiteral("kana-intro-chart"));
    column->addWidget(view);
    column->addStretch(1);
    return body;
}

// Lays out the current round. The large character in listen rounds and the romaji in both kinds of
// tap round are held back until chosen_ is set, because they would give the answer away.
QWidget* KanaPracticeScreen::buildBody() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const KanaRound& r = round();
    const KanaChartCell& cell = r.cell;
    const bool hasAnswer = chosen_.has_value();
    const bool correct = hasAnswer && *chosen_ == r.answerIndex;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(14);
    if (controller_ && controller_->failed())
        column->addWidget(centredText(trainingTakeFailureText(*controller_, t), textStyle(15, 600),
                                      "kana-error", fixedColor(training_views::kFailed)));
    const QString ask = r.kind == KanaRoundKind::recognise ? t.kanaAskRecognise()
                        : r.kind == KanaRoundKind::listen  ? t.kanaAskListen()
                                                           : t.kanaAskSay();
    column->addWidget(centredText(ask, textStyle(20, 700), "kana-ask"));
    const auto character = [&] {
        auto* text = centredText(cell.kana, textStyle(72, 800), "kana-character");
        text->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
        column->addWidget(text);
    };
    const auto romaji = [&] {
        column->addWidget(centredText(cell.romaji, textStyle(20, 600), "kana-romaji", onSurfaceVariant()));
    };
    const auto verdict = [&] {
        column->addWidget(centredText(
            correct ? t.perceptionCorrect() : t.perceptionNotThisTime(), textStyle(22, 800), "kana-verdict",
            fixedColor(correct ? training_views::kPassed : training_views::kFailed)));
    };
    if (r.kind == KanaRoundKind::recognise) {
        character();
        if (hasAnswer) romaji();
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("kana-audition-row"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addStretch(1);
        for (int i = 0; i < r.choices.size(); ++i) {
            // An empty auditioned_ equals no index. At most one button gets the notifier; if all
            // shared it, they would light up together.
            const bool playingThis = auditioned_ == i;
            auto* hear = new HearItButton({.label = QString::number(i + 1),
                                           .onPressed = [this, i] { audition(i); },
                                           .playingListenable = playingThis ? &auditionPlaying_ : nullptr,
                                           .emphasis = HearItEmphasis::modifier,
                                           .icon = TvIcon::play,
                                           .key = QStringLiteral("kana-audition-%1").arg(i)},
                                          row);
            line->addWidget(hear);
        }
        line->addStretch(1);
        column->addWidget(row);
        if (hasAnswer) verdict();
    } else if (r.kind == KanaRoundKind::listen) {
        auto* replay = new HearItButton({.label = t.perceptionPlayAgain(),
                                         .onPressed = [this] { play(round().cell); },
                                         .playingListenable = player_ ? &player_->playing() : nullptr,
                                         .emphasis = HearItEmphasis::primary,
                                         .key = QStringLiteral("kana-replay")});
        replay->setMinimumWidth(replay->sizeHint().width());
        column->addWidget(HearItButton::withHalo(replay, body), 0, Qt::AlignHCenter);
        if (hasAnswer) {
            character();
            romaji();
            verdict();
        }
    } else {
        const auto score = scores_.find(index_);
        // A take the engine heard no word in keeps the character on screen.
        if (score != scores_.end() && !score->second.words.empty() && !score->second.analysis.words.empty()) {
            // The take was started with the single kana as its text, so the first word score is
            // the one to show. The check above guarantees that it exists.
            const SentenceWordScore& word = score->second.words.front();
            auto* header = new PracticeWordHeader(
                {.word = cell.kana,
                 .targetIpa = cell.ipa,
                 .heardIpa = word.actualIpa ? std::optional<QString>(QString::fromStdString(*word.actualIpa))
                                            : std::nullopt,
                 .recordingQuality = score->second.recordingQuality,
                 .settings = config_.settings},
                body);
            header->setObjectName(QStringLiteral("kana-say-result"));
            column->addWidget(header);
            romaji();
        } else {
            character();
            if (showsCrib(cell)) romaji();
        }
        // While a take is running the button gets an empty handler, so the reference clip cannot
        // be started from it and end up in the recording.
        auto* hear = new HearItButton(
            {.label = t.readingHearPassage(),
             .onPressed = recordBusy() ? std::function<void()>() : [this] { play(round().cell); },
             .playingListenable = player_ ? &player_->playing() : nullptr,
             .emphasis = HearItEmphasis::primary,
             .key = QStringLiteral("kana-play-reference")});
        hear->setMinimumWidth(hear->sizeHint().width());
        column->addWidget(HearItButton::withHalo(hear, body), 0, Qt::AlignHCenter);
    }
    if (cell.caveat == KanaCaveat::particle)
        column->addWidget(centredText(t.kanaParticleNote(cell.kana), textStyle(14, 500), "kana-particle-note",
                                      onSurfaceVariant()));
    column->addStretch(1);
    return body;
}

QWidget* KanaPracticeScreen::buildFooter() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const KanaRound& r = round();
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(24, 12, 24, 20);
    if (r.isTap()) {
        if (chosen_) {
            column->addWidget(new TvButton({.onPressed = [this] { next(); },
                                            .label = isLast() ? t.phrasePracticeFinish() : t.perceptionNext(),
                                            .kind = TvButtonKind::primary,
                                            .size = TvButtonSize::lg,
                                            .key = QStringLiteral("kana-next")},
                                           footer));
            return footer;
        }
        auto* row = new QWidget(footer);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        // Listen rounds offer the characters themselves. Recognise rounds offer numbers that match
        // the sound buttons in the body: choice 0 is labelled 1 in both places.
        for (int i = 0; i < r.choices.size(); ++i) {
            const QString label =
                r.kind == KanaRoundKind::listen ? r.choices[i].kana : QString::number(i + 1);
            auto* choice = new TvButton({.onPressed = [this, i] { answer(i); },
                                         .label = label,
                                         .kind = TvButtonKind::outline,
                                         .size = TvButtonSize::lg,
                                         .key = QStringLiteral("kana-choice-%1").arg(i)},
                                        row);
            choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            line->addWidget(choice, 1);
        }
        column->addWidget(row);
        return footer;
    }
    PracticeRecordControls::Config c;
    // Before the first take there is no controller, and reading the phase here must not create
    // one.
    c.phase = controller_ ? controller_->phase() : PracticeRecordPhase::prompt;
    c.onStop = [this] { (void)controller().stopAndHandle(); };
    c.keyPrefix = QStringLiteral("practice");
    c.isLast = isLast();
    if (c.phase == PracticeRecordPhase::result) {
        c.onRecord = [this] { startTake(true); };
        c.onNext = [this] { next(); };
        c.nextLabel = isLast() ? t.practiceSeeResults() : t.practiceNext();
    } else {
        c.onRecord = [this] { startTake(false); };
    }
    column->addWidget(new PracticeRecordControls(std::move(c)));
    return footer;
}

// Lists all rounds in order. Tap rounds do not write to scores_, so their rows carry no score,
// although correct taps do count in the headline.
QWidget* KanaPracticeScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    std::vector<QWidget*> rows;
    for (int i = 0; i < config_.set.rounds.size(); ++i) {
        const auto score = scores_.find(i);
        auto* row = new PracticeSummaryRow(
            {.word = config_.set.rounds[i].cell.kana,
             .score = score == scores_.end() ? std::nullopt : score->second.overallScore});
        row->setObjectName(QStringLiteral("kana-summary-row-%1").arg(i));
        rows.push_back(row);
    }
    const int total = static_cast<int>(config_.set.rounds.size());
    auto* summary = new PracticeSessionSummary(
        {.headline = t.phrasePracticeSummaryHeadline(passedCount(), total),
         .subhead = t.phrasePracticeSummarySubhead(),
         .rows = rows,
         .rewards = config_.rewards,
         .onDone = [this] { (void)requestLeavePracticeSession(this, {.warn = false}); }},
        this);
    summary->setObjectName(QStringLiteral("kana-summary"));
    if (auto* done = summary->findChild<QWidget*>(QStringLiteral("practice-summary-done")))
        done->setObjectName(QStringLiteral("kana-summary-done"));
    return summary;
}

void KanaPracticeScreen::rebuild() {
    // The parts below index into the set through round(), so an empty one has to be turned away
    // first.
    if (!scaffold_ || config_.set.isEmpty()) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const int total = static_cast<int>(config_.set.rounds.size());
    PracticeSessionScaffold::Config c;
    c.eyebrow = t.exerciseKanaChart();
    // index_ counts from 0 and the title from 1, so the first of 8 rounds reads as 1 of 8.
    c.title = t.phrasePracticeProgress(std::min(index_ + 1, total), total);
    c.total = total;
    c.current = index_;
    c.showProgress = !intro_;
    c.showMicIndicator = true;
    c.showViewMenu = false;
    c.showTolerance = !intro_ && !summary_ && !round().isTap();
    c.hasWork = !intro_ && (index_ >= 1 || !scores_.empty());
    c.finished = summary_;
    // On an answered last round the scaffold gets next() as its closing step, so that onFinished
    // still runs and the summary appears.
    if (!intro_ && !summary_ && isLast() && answered()) c.finishOnClose = [this] { next(); };
    c.onLeave = [this] {
        if (controller_) (void)controller_->cancel();
    };
    c.maxContentWidth = 720;
    c.titleKey = QStringLiteral("kana-progress");
    c.scrollBody = true;
    c.settings = config_.settings;
    if (summary_) {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 8, 24, 24);
        layout->addWidget(buildSummary());
        layout->addStretch(1);
        c.body = column;
    } else if (intro_) {
        c.body = buildIntro();
        const AppLocalizations& texts = t;
        auto* footer = new QWidget;
        auto* column = new QVBoxLayout(footer);
        column->setContentsMargins(24, 12, 24, 20);
        column->addWidget(new TvButton({.onPressed = [this] { beginRounds(); },
                                        .label = texts.kanaIntroStart(),
                                        .kind = TvButtonKind::primary,
                                        .size = TvButtonSize::lg,
                                        .key = QStringLiteral("kana-intro-start")},
                                       footer));
        c.footer = footer;
    } else {
        c.body = buildBody();
        c.footer = buildFooter();
    }
    scaffold_->setConfig(std::move(c));
}

}  // namespace tarvello::app
