/*
 * Decides whether a change of practice level may go ahead, asking the learner only when progress
 * would be left behind. The confirmation normalises both levels, reads the two tracks one after
 * the other through one library and opens the dialog if the current track has a completed step. A
 * failed read becomes an empty optional and counts as yes, whereas a dismissed dialog or a
 * vanished widget counts as no. The dialog can end in several ways that share one promise, so the
 * first answer wins and later ones are dropped.
 */
#include "screens/curriculum/practice_level_switch.hpp"

#include <QPointer>
#include <QVBoxLayout>

#include "data/cefr_levels.hpp"
#include "data/language_display.hpp"
#include "l10n/app_localizations.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {

namespace {

QFuture<PracticeLevelTrack> trackFor(CurriculumProgressStore store, const QString& language,
                                     const QString& level) {
    return chainFuture(store.completedStepIds(language, level), QCoreApplication::instance(),
                       [language, level](QSet<QString> ids) {
                           const auto path = resolvedCurriculumFor(language, ids, level);
                           // Stands in for both numbers when no path resolves for the level: four
                           // stored ids then read as 4 of 4, so the completed count never exceeds
                           // the total. With a path, its own counts are used instead.
                           const int count = static_cast<int>(ids.size());
                           return QtFuture::makeReadyFuture(
                               path ? PracticeLevelTrack{path->completedSteps(), path->totalSteps()}
                                    : PracticeLevelTrack{count, count});
                       });
}

}  // namespace

QFuture<std::optional<PracticeLevelTracks>> readPracticeLevelTracks(const OpenCurriculumLibrary& open,
                                                                    const QString& currentLevel,
                                                                    const QString& language,
                                                                    const QString& newLevel) {
    // Normalised here as well, because this function can be called directly. The confirmation
    // passes levels that are already normalised, so normalising twice must not change them.
    const QString from = normalizePracticeLevel(currentLevel);
    const QString to = normalizePracticeLevel(newLevel);
    QFuture<PracticeLevelTracks> read =
        usingCurriculumLibrary<PracticeLevelTracks>(open, [language, from, to](ErrorLibrary& library) {
            CurriculumProgressStore store(library);
            return chainFuture(
                trackFor(store, language, from), QCoreApplication::instance(),
                [store, language, to](PracticeLevelTrack current) {
                    // The second read starts only when the first has finished, and `current` is
                    // carried along by value so that both tracks arrive as one result.
                    return chainFuture(
                        trackFor(store, language, to), QCoreApplication::instance(),
                        [current](PracticeLevelTrack target) {
                            return QtFuture::makeReadyFuture(PracticeLevelTracks{current, target});
                        });
                });
        });
    // A second promise turns failure into a value: callers get an empty optional and need no error
    // handling of their own.
    auto promise = std::make_shared<QPromise<std::optional<PracticeLevelTracks>>>();
    promise->start();
    thenOn(read, QCoreApplication::instance(), [promise](QFuture<PracticeLevelTracks> f) {
        std::optional<PracticeLevelTracks> tracks;
        try {
            // A cancelled read holds no result to take, so it leaves `tracks` empty just as a
            // thrown error does.
            if (!f.isCanceled()) tracks = f.result();
        } catch (...) {
            tracks.reset();
        }
        promise->addResult(tracks);
        promise->finish();
    });
    return promise->future();
}

QFuture<bool> confirmPracticeLevelSwitch(QWidget* context, const OpenCurriculumLibrary& open,
                                         const QString& currentLevel, const QString& language,
                                         const QString& newLevel) {
    const QString from = normalizePracticeLevel(currentLevel);
    const QString to = normalizePracticeLevel(newLevel);
    // Levels that differ only in spelling are equal after normalising, so they need neither a read
    // nor a question.
    if (from == to) return QtFuture::makeReadyFuture(true);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const auto answer = [promise](bool yes) {
        promise->addResult(yes);
        promise->finish();
    };
    // The read is asynchronous and the widget may be closed before it ends, so it is checked again
    // before the dialog opens.
    QPointer<QWidget> asking(context);
    thenOn(readPracticeLevelTracks(open, from, language, to), QCoreApplication::instance(),
           [asking, answer, from, to, language](std::optional<PracticeLevelTracks> tracks) {
               // Nothing started is left behind, and a failing read never blocks the switch.
               if (!tracks || tracks->current.completedSteps == 0) return answer(true);
               // Checked after the progress: with 0 completed steps the answer is yes even if the
               // widget is gone, but with 3 of 12 there is something to ask about and nobody to
               // ask, so it is no.
               if (!asking || !asking->window()) return answer(false);
               const QString name = localizedPracticeLanguageDisplayName(
                   AppLocalizations::of(asking).interfaceTexts(), language);
               thenOn(showPracticeLevelSwitchDialog(asking, name, from, to, *tracks),
                      QCoreApplication::instance(), [answer](QFuture<bool> f) {
                          bool yes = false;
                          try {
                              // A dialog future that failed or was cancelled leaves `yes` false,
                              // so only an explicit confirmation lets the switch through.
                              yes = !f.isCanceled() && f.result();
                          } catch (...) {
                          }
                          answer(yes);
                      });
           });
    return promise->future();
}

QFuture<bool> showPracticeLevelSwitchDialog(QWidget* over, const QString& languageName,
                                            const QString& currentLevel, const QString& targetLevel,
                                            const PracticeLevelTracks& tracks) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The caller gets a future that is already finished, so it handles a missing window the same
    // way as a refusal.
    if (!over || !over->window()) {
        promise->addResult(false);
        promise->finish();
        return promise->future();
    }
    const AppLocalizations& texts = AppLocalizations::of(over);
    auto* card = new TvDialog({.width = 460});
    auto* host = new TvDialogHost(over->window(), card, true);
    host->setObjectName(QStringLiteral("practice-level-switch-dialog"));
    // `answer` lives on in the buttons and signal handlers and may run when the host is already
    // gone, so it must not hold a plain pointer.
    QPointer<TvDialogHost> dialog(host);
    const auto answer = [dialog, promise](bool yes) {
        // A promise takes one answer here. It is finished before the dialog is hidden, so a
        // further call raised by the closing returns at this line.
        if (promise->future().isFinished()) return;
        promise->addResult(yes);
        promise->finish();
        if (dialog) {
            dialog->hide();
            // Deletion waits for the event loop, because this usually runs inside the click
            // handler of a button that belongs to the dialog.
            dialog->deleteLater();
        }
    };
    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header =
        new TvDialogHeader({.title = texts.pathLevelSwitchTitle(targetLevel), .titleSize = 22}, content);
    column->addWidget(header);
    column->addSpacing(header->bottomGap());
    // The level being switched to comes first with its own progress, for example 2 of 12, and the
    // text below then gives the progress of the level being left.
    auto* next =
        new TvText({.text = texts.pathLevelSwitchBodyNext(
                        languageName, targetLevel, tracks.target.completedSteps, tracks.target.totalSteps),
                    .style = tokens::tvTheme().text.bodyMedium,
                    .color = onSurface(),
                    .wrap = true},
                   content);
    next->setObjectName(QStringLiteral("practice-level-switch-next"));
    column->addWidget(next);
    column->addSpacing(12);
    auto* kept = new TvText({.text = texts.pathLevelSwitchBodyKept(
                                 currentLevel, tracks.current.completedSteps, tracks.current.totalSteps),
                             .style = tokens::tvTheme().text.bodyMedium,
                             .color = onSurfaceVariant(),
                             .wrap = true},
                            content);
    kept->setObjectName(QStringLiteral("practice-level-switch-kept"));
    column->addWidget(kept);
    column->addSpacing(22);
    // Both buttons go through `answer`, which also closes the dialog, so neither needs a close
    // step of its own.
    column->addWidget(
        new TvDialogActions({new TvButton({.onPressed = [answer] { answer(false); },
                                           .label = texts.pathLevelSwitchCancel(),
                                           .kind = TvButtonKind::ghost,
                                           .size = TvButtonSize::sm,
                                           .key = QStringLiteral("practice-level-switch-cancel")}),
                             new TvButton({.onPressed = [answer] { answer(true); },
                                           .label = texts.pathLevelSwitchConfirm(targetLevel),
                                           .kind = TvButtonKind::primary,
                                           .size = TvButtonSize::sm,
                                           .key = QStringLiteral("practice-level-switch-confirm")})},
                            content));
    card->setChild(content);
    // Closed any other way (Escape, a tap beside the card, the window gone): no switch.
    QObject::connect(host, &QObject::destroyed, [promise] {
        // After a button press the promise is already finished and the deletion adds nothing. This
        // handler holds only the promise, since the host is being destroyed when it runs and can
        // no longer be used as a dialog.
        if (promise->future().isFinished()) return;
        promise->addResult(false);
        promise->finish();
    });
    // The result code is ignored: confirming goes through its button, which finishes the promise
    // first, so an end that arrives here unanswered is a no, even one with an accepted code.
    QObject::connect(host, &QDialog::finished, host, [answer](int) { answer(false); });
    // Modal but shown without exec: input to the window behind is blocked, yet this function
    // returns at once with a pending future instead of running a nested event loop.
    host->setModal(true);
    host->show();
    return promise->future();
}

}  // namespace tarvello::app
