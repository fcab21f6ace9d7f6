/*
 * Stores one scored drill take and shows its scores with the ways on from them. The constructor
 * starts the store at once, while the widgets wait for the first show, so the store may end before
 * or after there is anything on screen. A failure is therefore kept in unsaved_ and told by
 * whichever comes later, the failure or the show. storeDrillTake runs on the process context and
 * owns the closing of the library, so a take goes on being stored after the screen is closed.
 * Leaving and opening further screens go through popSelf and showOver, which prefer the callbacks
 * of the config to the shell's navigator.
 */
#include "screens/sound_drill/drill_result_screen.hpp"

#include "data/phoneme_families.hpp"
#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/sql_value.hpp"
#include "engine/scoring/mastery/sound_mastery_store.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "engine/srs/fsrs_time.hpp"
#include "engine/srs/unit_progress_stores.hpp"
#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/sound_drill/drill_parts.hpp"
#include "screens/sound_drill/minimal_pair_screen.hpp"
#include "screens/sound_drill/zoom_diff_screen.hpp"
#include "services/reference_audio/drill_tts.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "widgets/drill/target_card.hpp"
#include "widgets/drill_result/drill_result_cards.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_review/waveform_player_adapters.hpp"
#include "widgets/tv_button.hpp"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// The dark "try this next" card.
class TryNextCard final : public QWidget {
  public:
    TryNextCard(const QString& phoneme, const QString& tip, std::function<void()> action, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("drill-try-next"));
        const AppLocalizations& t = AppLocalizations::of(parent);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(22, 20, 22, 20);
        column->setSpacing(10);
        // Labels are added in the order of the calls below, which is their order from top to
        // bottom; each wraps, since the translated texts vary in length.
        auto add = [&](const QString& text, const QString& style) {
            auto* l = new QLabel(text, this);
            l->setWordWrap(true);
            l->setStyleSheet(style);
            column->addWidget(l);
            return l;
        };
        add(t.drillTryThisNext(),
            QStringLiteral("font-size:11px;font-weight:700;letter-spacing:1.4px;color:#16D488;"));
        add(t.drillTryThisNextSlowFirst(phoneme),
            QStringLiteral("font-size:18px;font-weight:700;color:#FBFAF6;"));
        add(tip, QStringLiteral("color:rgba(251,250,246,0.65);"));
        column->addWidget(new TvButton({.onPressed = std::move(action),
                                        .label = t.drillRetrySlowly(),
                                        .kind = TvButtonKind::primary,
                                        .prefixIcon = TvIcon::restart,
                                        .key = QStringLiteral("drill-retry-slowly")},
                                       this));
    }

  protected:
    // The card fills its own background, because a plain QWidget subclass does not draw one from a
    // style sheet. The labels and the button are children and paint above it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // fromRgb ignores the alpha byte and gives an opaque colour; fromRgba would read the
        // missing byte as zero and paint nothing.
        p.setBrush(QColor::fromRgb(0x0C1410));
        p.drawRoundedRect(rect(), 16, 16);
    }
};

}  // namespace

// Counts the rows outside the good band under the given thresholds. With five rows, two of them
// outside it, the slipped title gets 2 and 5; with none outside it the clean title is used.
QString drillResultTitle(const AppLocalizations& t, const QString& phoneme, const QList<DrillScoreRow>& rows,
                         const PronunciationScoreThresholds& thresholds) {
    const int n = int(rows.size());
    // The empty case comes first: without rows nothing can slip, and a take with nothing to score
    // would otherwise read as a clean run.
    if (n == 0) return t.drillResultNothingToScore(phoneme);
    int slipped = 0;
    for (const DrillScoreRow& r : rows)
        if (pronunciationScoreBandFor(r.score, true, thresholds) != PronunciationScoreBand::good) ++slipped;
    if (slipped > 0) return t.drillResultSlipped(slipped, n, phoneme);
    return t.drillResultClean(phoneme);
}

// Builds the attempt, the optional session and the progress edits first, then hands them to the
// library in one call. The returned future settles after the library has been closed, with the
// error of the store if there was one.
QFuture<void> storeDrillTake(std::shared_ptr<ErrorLibrary> library, const DrillRunResult& result,
                             bool recordSession) {
    Completer<void> out;
    // Settles the result only once the close has ended, so a caller that sees the future done can
    // open the library again. The outcome is that of the store; how the close itself went does not
    // change it. The captured pointer keeps the library alive until then.
    auto close = [library, out](std::exception_ptr error) {
        whenDone<void>(library->close(), processContext(),
                       [out, error](QFuture<void>) { error ? out.fail(error) : out.complete(); });
    };
    // The number the take card shows, none for a take with nothing measurable, everywhere.
    const std::optional<std::int64_t> score =
        result.score.overall ? std::optional<std::int64_t>(*result.score.overall) : std::nullopt;
    DrillAttempt attempt;
    attempt.phoneme = result.phoneme.toStdString();
    attempt.startedAt = result.startedAt;
    attempt.score = score;
    attempt.sentenceText = result.sentence.text.toStdString();
    if (result.audioPath) attempt.audioPath = result.audioPath->toStdString();
    // The take, its one-take session when the drill records one, the sound's mastery and the
    // pinyin chart's progress that follow from it go in one transaction: none is ever stored
    // without the others.
    std::optional<NewExerciseSession> session;
    // Passed to the library even when no session is recorded; the empty session beside it then
    // says that there is none, and these fields keep their defaults.
    NewExerciseAttempt sessionAttempt;
    if (recordSession) {
        session.emplace();
        session->kind = "drill";
        session->l2Code = result.language.toStdString();
        session->plannedCount = 1;
        session->startedAt = result.startedAt;
        sessionAttempt.startedAt = result.startedAt;
        sessionAttempt.status = "completed";
        sessionAttempt.score = score;
        sessionAttempt.target = result.phoneme.toStdString();
    }
    // A take that measured nothing says nothing of the sound: its mastery and progress stay.
    std::vector<PreferenceEdit> edits;
    // Zero is a measured score and passes this test; only a missing overall score skips the edits.
    if (const auto overall = result.score.overall) {
        // Either store may answer that there is nothing to change, so between zero and two edits
        // go into the transaction.
        if (auto mastery = SoundMasteryStore::drillAttemptEdit(result.language, result.phoneme, *overall,
                                                               result.startedAt))
            edits.push_back(std::move(*mastery));
        if (auto progress = PinyinProgressStore(library).phonemeTakeEdit(
                result.language, fsrsTimeFrom(result.startedAt), result.phoneme, *overall))
            edits.push_back(std::move(*progress));
    }
    // The process context carries the callback rather than a widget, so the library is closed even
    // if the learner has left the result by then.
    whenDone<DrillAttempt>(
        library->addDrillAttemptWithSession(attempt, session, sessionAttempt, QDateTime::currentDateTimeUtc(),
                                            std::move(edits)),
        processContext(), [close](QFuture<DrillAttempt> added) { close(failureOf(added)); });
    return out.future();
}

// Starts the store and leaves the widgets to showEvent. Without the store flag or a way to open
// the library, stored_ is done from the start.
DrillResultScreen::DrillResultScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-result-screen"));
    if (config_.store && config_.openLibrary) {
        Completer<void> done;
        stored_ = done.future();
        // Copied out of config_, since the callbacks below can run after this screen and its
        // config are gone.
        const DrillRunResult result = config_.result;
        const bool session = config_.recordSession;
        QFuture<std::shared_ptr<ErrorLibrary>> opening;
        // An opener can throw instead of returning a failed future. Both are turned into a failed
        // future, so the handler below is the one place that deals with a library that did not
        // open.
        try {
            opening = config_.openLibrary();
        } catch (...) {
            opening = failedFuture<std::shared_ptr<ErrorLibrary>>(std::current_exception());
        }
        // A take that could not be stored is told, never lost in silence: the learner can take it
        // again from here. What failed goes to the log.
        QPointer<DrillResultScreen> self(this);
        // The log line is written even when the screen is gone; the notice needs the screen. done
        // is completed and not failed, so those waiting on stored() learn that the operation
        // ended, not how it went.
        auto fail = [self, done](std::exception_ptr error) {
            CaptureLog::instance().log(QStringLiteral("drill.take.store.failed"),
                                       {{"error", exceptionText(error)}});
            if (self) self->storeFailed(isDiskFullFailure(error));
            done.complete();
        };
        whenDone<std::shared_ptr<ErrorLibrary>>(
            opening, processContext(),
            [done, result, session, fail](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
                // Ends here when the library did not open: there is nothing to store into and
                // nothing to close.
                if (auto error = failureOf(opened)) return fail(error);
                // storeDrillTake closes the library itself on success and on failure, so neither
                // branch below does.
                whenDone<void>(storeDrillTake(opened.result(), result, session), processContext(),
                               [done, fail](QFuture<void> stored) {
                                   if (auto error = failureOf(stored)) return fail(error);
                                   done.complete();
                               });
            });
    } else {
        stored_ = doneFuture();
    }
}

// Show events come again each time the screen returns from under another one, so the build is
// guarded by built_ and happens once.
void DrillResultScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!built_) {
        built_ = true;
        build();
    }
    // Tells a failure that arrived while the screen was hidden. unsavedShown_ keeps a later show,
    // such as the return from the zoom, from telling it again.
    if (unsaved_ && !unsavedShown_) tellUnsaved();
}

// Keeps the reason first, then tells it if the screen is visible. A failure that comes before the
// first show waits in unsaved_ for showEvent.
void DrillResultScreen::storeFailed(bool diskFull) {
    unsaved_ = diskFull ? Unsaved::diskFull : Unsaved::other;
    if (isVisible()) tellUnsaved();
}

// unsaved_ must hold a value here: storeFailed sets it just before the call and showEvent tests
// it.
void DrillResultScreen::tellUnsaved() {
    unsavedShown_ = true;
    const AppLocalizations& t = AppLocalizations::of(this);
    TvSnackBar::show(this, *unsaved_ == Unsaved::diskFull ? t.captureDiskFull() : t.captureSaveFailed(),
                     kUnsavedNoticeMs);
}

DrillResultScreen::~DrillResultScreen() {
    // The adapter was built over *player_ and holds no share in it, so it has to go before the
    // player is released.
    userPlayer_.reset();
}

// Uses the same language and policy as build() does for the panel, so the number of slipped sounds
// in the title agrees with the bands of the rows below it.
QString DrillResultScreen::titleText() const {
    const QString language = drillTargetLanguage(config_.result.language, config_.settings);
    return drillResultTitle(AppLocalizations::of(this), config_.result.phoneme, config_.result.score.rows,
                            drillFeedbackPolicy(language, config_.settings).thresholds);
}

// The callback of the config wins over the shell. Without one, the navigator pops only when it has
// a page to pop; otherwise the call does nothing.
void DrillResultScreen::popSelf() {
    if (config_.pop) return config_.pop(this);
    if (ShellNavigator* nav = ShellNavigator::of(this); nav && nav->pageCount() > 0) nav->pop();
}

// Opens a screen above this one, which stays where it is to be returned to.
void DrillResultScreen::showOver(QWidget* screen) {
    if (config_.push) return config_.push(this, screen);
    (void)pushShellScreen(this, NavItem::drills, screen);
}

// Hands on the whole run with the tapped row. The zoom also gets push and pop, so the screens it
// opens or leaves take the same route as this one.
void DrillResultScreen::openZoom(const DrillScoreRow& row) {
    showOver(new ZoomDiffScreen({.result = config_.result,
                                 .row = row,
                                 .synthesizer = config_.synthesizer,
                                 .push = config_.push,
                                 .pop = config_.pop}));
}

void DrillResultScreen::openPair() {
    showOver(new MinimalPairScreen(
        {.result = config_.result, .synthesizer = config_.synthesizer, .pop = config_.pop}));
}

// Called once, from the first show. Reads the config and creates the header, the players and the
// results panel, which all live as long as the screen.
void DrillResultScreen::build() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const DrillRunResult& r = config_.result;
    const QString p = r.phoneme;
    const QString language = drillTargetLanguage(r.language, config_.settings);
    const FeedbackDisplayPolicy policy = drillFeedbackPolicy(language, config_.settings);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<DrillResultScreen> self(this);
    // Skip, retry and the back arrow of the header share this: each returns to the drill below
    // without moving its queue. Moving to the next prompt is left to onNext.
    auto back = [self] {
        if (self) self->popSelf();
    };
    // A copy, so that the button does not reach back through this screen, which the drill's own
    // onNext pops.
    auto next = config_.onNext;
    QList<QWidget*> actions;
    actions << new TvButton({.onPressed = back,
                             .label = t.wordCoachSkipWord(),
                             .kind = TvButtonKind::outline,
                             .size = TvButtonSize::sm,
                             .shrinkWrap = true,
                             .key = QStringLiteral("drill-result-skip")});
    actions << new TvButton({.onPressed = back,
                             .label = t.drillRetryShortcutR(),
                             .kind = TvButtonKind::outline,
                             .size = TvButtonSize::sm,
                             .prefixIcon = TvIcon::restart,
                             .shrinkWrap = true,
                             .key = QStringLiteral("drill-result-retry")});
    actions << new TvButton({.onPressed =
                                 [next] {
                                     if (next) next();
                                 },
                             .label = t.commonNext(),
                             .kind = TvButtonKind::primary,
                             .size = TvButtonSize::sm,
                             .shrinkWrap = true,
                             .key = QStringLiteral("drill-result-next")});
    header_ = new DesktopHeader(
        {.eyebrow = t.drillResultEyebrow(p), .title = titleText(), .actions = actions, .back = back}, this);
    layout->addWidget(header_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 16, 32, 32);
    column->setSpacing(18);
    // The players exist only for what there is to play.
    if (r.audioPath) player_ = drill_parts::makeTakePlayer();
    // A second player for the reference voice, apart from the one for the take, so each side of
    // the comparison has its own.
    if (config_.synthesizer) targetHost_ = drill_parts::makeTakePlayer();
    // Created under the same condition as player_, which it dereferences.
    if (r.audioPath)
        userPlayer_ = std::make_unique<HistoryToWaveformPlayer>(
            *player_, r.audioPath,
            std::chrono::duration_cast<viz::Micros>(targetTakeDurationForSentence(r.sentence)));
    // The lambda shares ownership of the player, so it stays valid for as long as the panel keeps
    // the callback.
    auto player = player_;
    const std::optional<QString> path = r.audioPath;
    // Stays empty for a take without a file, which leaves the panel with no play action to call.
    std::function<void()> playFile;
    if (path)
        playFile = [player, path] {
            (void)player->stop();
            (void)player->play(*path);
        };
    auto* tryNext = new TryNextCard(
        p, localizedFamily(t, p, familyForPhoneme(p, t.wordCoachGenericHint(p))).avoid,
        [self] {
            if (self) self->openPair();
        },
        body);
    // The panel receives userPlayer_ as a plain pointer; ownership stays with this screen. The row
    // callback goes through the guarded pointer because it opens a screen from here.
    results_ = new ExerciseResultsPanel({.pair = {.scoreModel = r.score,
                                                  .word = r.sentence.text,
                                                  .speechText = drillTargetSpeechText(r.sentence),
                                                  .ipa = r.sentence.ipa,
                                                  .language = language,
                                                  .synthesizer = config_.synthesizer,
                                                  .targetPlayer = targetHost_,
                                                  .takeAudioPath = r.audioPath,
                                                  .takePlayer = userPlayer_.get(),
                                                  .takeDuration = targetTakeDurationForSentence(r.sentence),
                                                  .semanticKey = drillReadingKey(r.sentence),
                                                  .onPlayYours = playFile},
                                         .phoneme = p,
                                         .policy = policy,
                                         .onTapRow =
                                             [self](const DrillScoreRow& row) {
                                                 if (self) self->openZoom(row);
                                             },
                                         .scoreboardCaption = t.drillPerSoundCaption(p, r.score.rows.size()),
                                         .trailing = tryNext},
                                        body);
    column->addWidget(results_);
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}

}  // namespace tarvello::app
