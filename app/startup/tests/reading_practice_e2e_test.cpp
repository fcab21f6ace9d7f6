// Reading aloud in the running application under Xvfb, light and dark: an American English
// learner opens Library, "All exercises", starts "Read a passage", picks a text in the script
// picker and reads it into a private PulseAudio's microphone (an espeak-ng reading of its text),
// followed live and analysed by the real `engined --stream` with the phone-exact recogniser
// stand-ins; before it, a take of silence ends on the no-speech message, unscored and unstored;
// the take is saved, reviewed (a word of its review opens the word coach, 1600 and 390 wide),
// the summary shows its score and the debrief follows.
// The light run then reads a warm-up of another text and speaks freely. The test side reads the
// sessions and their one attempt each from the learner's SQLite file; then today's workout runs its
// real reading block, read aloud the same way, to its summary and close; History lists the takes,
// and the reviewed take's detail, opened from its row, shows its review's numbers. The dark run
// shows the interface in German, and no run may build a widget off the UI thread or outside the
// window's texts. Screenshots of the take,
// the review (wide and narrow) and the debrief (the first flow's also at 1600 and 390 px) go to
// screenshots/reading_practice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "data/prosody/scripts/bundled_script.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/app_localizations.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "services/exercises/reading_scripts.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/seeded_takes.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "util/core/typed_children.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/tv_text.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;
using tarvello::host::testing::PrivatePulse;

// The passage each run reads and the word the learner leaves out of it: the light run "me" of
// "Excuse me, is this the right road" (beside the word a tap on its review opens the coach on),
// and the stopped take before its retake; the dark run Home's passage ("Steady movement is more
// important than speed, …") without "for" of "there is room for lateral movement".
struct Passage {
    QString id;
    qsizetype droppedWord;
};
const Passage kDirections{QStringLiteral("en.directions"), 1};
const Passage kHomePassage{QStringLiteral("en.passage.b1.2"), 30};
const QString kWarmupId = QStringLiteral("en.morning_routine");
const QString kFreeText = QStringLiteral("I walked to the market this morning and bought some fresh bread.");
// Steps act once the window shows them; the few that wait on the clock wait for sound. Once the
// player has drained, its last stretch of silence still passes through the sound server on its
// way to the recorder.
constexpr int kHeardMs = 300;

// One flow of the run: the catalogue's kind, the picker's text (none for free speech), what is said.
struct Flow {
    QString name, kind, scriptId, text, wav;
    QString cutWav;  // its first words stumbled over: the take the learner stops early
};

QWidget* shownNamed(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* w : top->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
    return nullptr;
}

QWidget* anyNamed(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (QWidget* w = top->findChild<QWidget*>(name)) return w;
    return nullptr;
}

void click(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->click();
    else if (w)
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// On through the debrief; a take below the pass mark ends on "Try again", which the learner
// here declines with the close button.
void nextDebriefPage() {
    QWidget* primary = shownNamed("debrief-primary");
    if (primary && primary->accessibleName() == QLatin1String("Try again"))
        click(shownNamed("debrief-close"));
    else
        click(primary);
}

class ReadingDriver : public wholeapp::StepDriver {
  public:
    explicit ReadingDriver(QWidget* window) : StepDriver(window, QStringLiteral("reading")) {
        window_->resize(1280, 860);
        const QStringList flows = qEnvironmentVariable("E2E_FLOWS").split('|');
        const QString workoutWav = qEnvironmentVariable("E2E_WORKOUT_WAV");
        if (!workoutWav.isEmpty()) addWorkout(workoutWav);
        add(
            "home", [] { return shownNamed("home-shell") && shownNamed("nav-library"); },
            [] { click(shownNamed("nav-library")); }, 90'000);
        add(
            "library", [] { return shownNamed("library-section-exercises"); },
            [] { click(shownNamed("library-section-exercises")); });
        for (const QString& f : flows) {
            const QStringList parts = f.split(',');  // name, kind, script id, wav
            if (parts.size() < 4) continue;
            const QString name = parts[0], kind = parts[1], scriptId = parts[2], wav = parts[3];
            const bool first = name == flows.first().section(',', 0, 0);
            add(
                "start-" + name,
                [this, kind] { return wholeapp::enabledNamed(window_, "exercise-start-" + kind) != nullptr; },
                [this, kind, first] {
                    if (first) {
                        shoot("catalogue-1280");
                        startLabel_ = labelOf("exercise-start-" + kind);
                    }
                    click(shownNamed("exercise-start-" + kind));
                },
                60'000);
            if (!scriptId.isEmpty())
                add(
                    "picker-" + name, [scriptId] { return shownNamed("script-picker-card-" + scriptId); },
                    [this, scriptId, first] {
                        if (first) shoot("picker-1280");
                        click(shownNamed("script-picker-card-" + scriptId));
                    },
                    30'000);
            if (name == qEnvironmentVariable("E2E_CUT"))
                addCutTake(name, qEnvironmentVariable("E2E_CUT_WAV"));
            if (first) addSilentTake(name);
            add(
                "ready-" + name,
                [scripted = !scriptId.isEmpty()] {
                    QWidget* record = shownNamed("live-take-record");
                    // A passage's example voice stands beside its hear button; free speech has neither.
                    const bool hear = shownNamed("live-take-hear-passage") != nullptr;
                    const bool voice = shownNamed("live-take-example-voice") != nullptr;
                    return shownNamed("reading-practice-screen") && record && record->isEnabled() &&
                           hear == scripted && voice == scripted;
                },
                [this, name] {
                    shoot(name + "-ready-1280");
                    click(shownNamed("live-take-record"));
                },
                180'000);
            add(
                "recording-" + name,
                [] { return shownNamed("capture-recording-bottom-stop") && wholeapp::micFlows(); },
                [this, wav] {
                    speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"), wav});
                },
                30'000, 0);
            add(
                "live-" + name, [] { return true; }, [this, name] { shoot(name + "-take-1280"); }, 10'000,
                3500);
            add(
                "spoken-" + name, [this] { return speaker_.state() == QProcess::NotRunning; },
                [] { click(shownNamed("capture-recording-bottom-stop")); }, 60'000, kHeardMs);
            add(
                "review-" + name,
                [] { return shownNamed("live-take-continue") && shownNamed("first-take-score-chip"); },
                [this, name, first] {
                    shoot(name + "-review-1280");
                    // The card's accessible name leads with its number.
                    if (QWidget* card = shownNamed("first-take-score-chip"))
                        cards_[name] = card->accessibleName().section(QStringLiteral(" · "), 0, 0);
                    if (first)
                        window_->resize(1600, 900);
                    else
                        window_->resize(390, 844);
                },
                180'000);
            if (first) addReviewCoach(name, 1600, {390, 844});
            add(
                "review-narrow-" + name, [this] { return window_->width() <= 400; },
                [this, name, first] {
                    shoot(name + "-review-390");
                    if (!first) window_->resize(1280, 860);
                },
                20'000);
            if (first) addReviewCoach(name, 390, {1280, 860});
            add(
                "continue-" + name,
                [this] { return window_->width() >= 1200 && shownNamed("live-take-continue"); },
                [this, name] {
                    click(shownNamed("live-take-continue"));
                    // The summary is built at once and the debrief comes straight over it (its
                    // pictures are the reading screen's gallery).
                    if (anyNamed("reading-summary-row") && anyNamed("reading-summary-done")) ++summaries_;
                    for (QWidget* top : QApplication::topLevelWidgets())
                        for (QWidget* row :
                             top->findChildren<QWidget*>(QStringLiteral("reading-summary-row")))
                            if (auto* score =
                                    childOfType<TvText>(row, QStringLiteral("practice-summary-score")))
                                summaryScores_[name] = score->shownText();
                },
                20'000);
            // Its first page once the learner sees all of it: pushed pages fade in, and the page's
            // graphics count up to their numbers. The first flow's is seen wide and narrow too.
            add(
                "debrief-" + name, [this] { return debriefWhole(1280); },
                [this, name, first] {
                    ++debriefs_;
                    noteRewardPage(name);
                    noteDebrief(name, 1280);
                    shoot(name + "-debrief-1280");
                    if (first)
                        wholeapp::resizeOnScreen(window_, 1600, 1000);
                    else
                        nextDebriefPage();
                },
                60'000);
            if (first) {
                add(
                    "debrief-1600-" + name, [this] { return debriefWhole(1600); },
                    [this, name] {
                        noteDebrief(name, 1600);
                        shoot(name + "-debrief-1600");
                        wholeapp::resizeOnScreen(window_, 390, 844);
                    },
                    20'000);
                add(
                    "debrief-390-" + name, [this] { return debriefWhole(390); },
                    [this, name] {
                        noteDebrief(name, 390);
                        shoot(name + "-debrief-390");
                        window_->resize(1280, 860);
                    },
                    20'000);
                add(
                    "debrief-back-" + name, [this] { return debriefWhole(1280); }, [] { nextDebriefPage(); },
                    20'000);
            }
            for (int page = 2; page <= 6; ++page)
                add(
                    "debrief-" + name + "-" + QString::number(page),
                    [] { return shownNamed("debrief-primary") || !shownNamed("reading-practice-screen"); },
                    [this, name] {
                        noteRewardPage(name);
                        nextDebriefPage();
                    },
                    30'000);
            add(
                "left-" + name,
                [kind] {
                    return !shownNamed("reading-practice-screen") && shownNamed("exercise-start-" + kind);
                },
                [] {}, 30'000);
        }
        // Home's recent takes, each row as it reads out.
        add(
            "home-recent", [] { return shownNamed("home-shell") && shownNamed("nav-home"); },
            [] { click(shownNamed("nav-home")); }, 60'000);
        add(
            "home-recent-rows", [] { return !takeRowsUnder(shownNamed("home-recent-timeline")).isEmpty(); },
            [this] {
                for (QWidget* row : takeRowsUnder(shownNamed("home-recent-timeline")))
                    homeRows_[row->objectName().section('-', 2)] = row->accessibleName();
            },
            60'000, 600);
        // History lists every take with the score its review showed.
        add(
            "history", [] { return shownNamed("home-shell") && shownNamed("nav-history"); },
            [] { click(shownNamed("nav-history")); }, 60'000);
        add(
            "history-rows",
            [] {
                QWidget* rail = shownNamed("history-rail");
                return !historyRows().isEmpty() && rail && rail->findChild<QWidget*>("ScoreChip");
            },
            [this] {
                shoot("history-1280");
                for (QWidget* row : historyRows())
                    historyRows_[row->objectName().section('-', 2)] = row->accessibleName();
                // The selected take's rail beside the list: its title and its number.
                QWidget* rail = shownNamed("history-rail");
                if (auto* title = childOfType<TvText>(rail, QStringLiteral("history-detail-title")))
                    railTitle_ = title->shownText();
                railScore_ = rail->findChild<QWidget*>("ScoreChip")->accessibleName();
                // The reviewed passage take's detail: the first row with its review's number.
                static const QRegularExpression scored(QStringLiteral(", \\D*(\\d+|—),"));
                QWidget* open = nullptr;
                for (QWidget* row : historyRows())
                    if (scored.match(row->accessibleName()).captured(1) ==
                            cards_.value("passage").toString() &&
                        (!open || row->objectName().section('-', 2).toLongLong() <
                                      open->objectName().section('-', 2).toLongLong()))
                        open = row;
                detail_.insert("id", open ? open->objectName().section('-', 2) : QString());
                if (open) click(open);
            },
            60'000, 600);
        add(
            "history-detail",
            [] {
                QWidget* rail = shownNamed("history-detail-rail");
                return shownNamed("history-detail-transcript") && rail &&
                       rail->findChild<QWidget*>("ScoreChip");
            },
            [this] {
                shoot("history-detail-1280");
                detail_.insert("words", wordScoresOf(shownNamed("history-detail-transcript")));
                detail_.insert(
                    "rail",
                    shownNamed("history-detail-rail")->findChild<QWidget*>("ScoreChip")->accessibleName());
                if (auto* overall = qobject_cast<QLabel*>(shownNamed("history-metric-overall")))
                    detail_.insert("overall", overall->text());
                // ERRORS CAUGHT, each card's word and sounds; the one heard as nothing, the word
                // left out, opens the coach.
                QJsonArray caught;
                QWidget* leftOut = nullptr;
                for (QWidget* card :
                     window_->findChildren<QWidget*>(QStringLiteral("history-detail-error"))) {
                    if (!card->isVisible()) continue;
                    const QStringList texts = wholeapp::textsUnder(card);
                    caught.append(texts.join(QLatin1Char('|')));
                    if (!leftOut && texts.join(QLatin1Char('|')).endsWith(QStringLiteral("→ //")))
                        leftOut = card;
                }
                detail_.insert("caught", caught);
                if (leftOut)
                    click(leftOut);
                else
                    click(shownNamed("history-detail-back"));
            },
            60'000, 600);
        // The coach on the word left out, opened from its ERRORS CAUGHT row: its word and number.
        add(
            "history-left-out-coach",
            [this] {
                if (detail_.value("caught").toArray().isEmpty()) return true;
                QWidget* dialog = shownNamed("word-coach-dialog");
                return dialog && dialog->findChild<QWidget*>(QStringLiteral("phoneme-chip-0")) &&
                       wholeapp::fadedIn(dialog);
            },
            [this] {
                QWidget* dialog = shownNamed("word-coach-dialog");
                if (!dialog) return;
                QWidget* chip = dialog->findChild<QWidget*>("word-coach-total-score-chip");
                leftOutCoach_ = QJsonObject{
                    {"header", QJsonArray::fromStringList(
                                   wholeapp::textsUnder(dialog->findChild<QWidget*>("word-coach-header")))},
                    {"coachScore", chip ? chip->accessibleName() : QString()},
                    {"texts", QJsonArray::fromStringList(wholeapp::textsUnder(dialog))}};
                shoot("history-left-out-coach-1280");
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.data(),
                                Qt::Key_Escape);
            },
            30'000);
        add(
            "history-left-out-coach-closed",
            [] {
                return !shownNamed("word-coach-dialog") &&
                       (shownNamed("history-detail-back") || shownNamed("history-screen"));
            },
            [] {
                if (QWidget* back = shownNamed("history-detail-back")) click(back);
            },
            30'000);
        add(
            "done", [] { return true; }, [this] { finish({}); });
    }

  private:
    // Today's workout from the home screen's hero card: its reading block is the real "Read a
    // passage" (the one whose text statistics come from the learner's database), read aloud to
    // its summary and debrief and closed, back on the workout screen with the block done.
    void addWorkout(const QString& wav) {
        add(
            "workout-hero", [] { return shownNamed("home-shell") && shownNamed("workout-hero-cta"); },
            [] { click(shownNamed("workout-hero-cta")); }, 90'000);
        add(
            "workout-open",
            [] {
                QWidget* row = anyNamed("workout-plan-row-reading");
                return shownNamed("workout-block-start") && row &&
                       row->findChild<QWidget*>("workout-plan-open");
            },
            [this] {
                shoot("workout-1280");
                click(shownNamed("workout-block-start"));
            },
            60'000);
        add(
            "workout-reading",
            [] {
                QWidget* record = shownNamed("live-take-record");
                return shownNamed("script-picker-card-" + kDirections.id) ||
                       (shownNamed("reading-practice-screen") && record && record->isEnabled());
            },
            [] { click(shownNamed("script-picker-card-" + kDirections.id)); }, 180'000);
        add(
            "workout-ready",
            [] {
                QWidget* record = shownNamed("live-take-record");
                return shownNamed("reading-practice-screen") && record && record->isEnabled();
            },
            [this] {
                shoot("workout-reading-1280");
                click(shownNamed("live-take-record"));
            },
            180'000);
        add(
            "workout-recording",
            [] { return shownNamed("capture-recording-bottom-stop") && wholeapp::micFlows(); },
            [this, wav] {
                speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"), wav});
            },
            30'000, 0);
        add(
            "workout-spoken", [this] { return speaker_.state() == QProcess::NotRunning; },
            [] { click(shownNamed("capture-recording-bottom-stop")); }, 60'000, kHeardMs);
        add(
            "workout-review", [] { return shownNamed("live-take-continue"); },
            [this] {
                click(shownNamed("live-take-continue"));
                if (anyNamed("reading-summary-row") && anyNamed("reading-summary-done")) ++workoutSummaries_;
            },
            180'000);
        // The debrief is closed at once; the workout screen comes back.
        add(
            "workout-debrief", [this] { return shownNamed("debrief-close") && debriefWhole(1280); },
            [this] {
                shoot("workout-debrief-1280");
                click(shownNamed("debrief-close"));
            },
            60'000);
        // A finished block may offer a challenge while the workout screen is up; the learner
        // declines it. An offer has no sign before it comes, so the screen waits a little for one.
        add(
            "workout-offer", [] { return shownNamed("challenge-decline") || shownNamed("workout-screen"); },
            [this] {
                if (QWidget* decline = shownNamed("challenge-decline")) {
                    click(decline);
                    offerDeclined_ = true;
                }
            },
            30'000, 1200);
        add(
            "workout-back",
            [] {
                QWidget* row = anyNamed("workout-plan-row-reading");
                return !shownNamed("reading-practice-screen") && shownNamed("workout-screen") && row &&
                       row->findChild<QWidget*>("workout-plan-done");
            },
            [this] {
                workoutReadingDone_ = true;
                shoot("workout-after-reading-1280");
                QTest::keyClick(shownNamed("workout-screen"), Qt::Key_Escape);
            },
            60'000);
        // Leaving the rest of the plan for later is confirmed; the home screen comes back.
        add(
            "workout-leave",
            [] { return shownNamed("workout-leave-dialog-confirm") || !shownNamed("workout-screen"); },
            [] { click(shownNamed("workout-leave-dialog-confirm")); }, 20'000);
        // Else the offer comes once the workout is left, over the home screen; the learner declines
        // it there, before it can come up over the next screen.
        add(
            "workout-offer-home", [this] { return offerDeclined_ || shownNamed("challenge-decline"); },
            [this] {
                if (!offerDeclined_) click(shownNamed("challenge-decline"));
            },
            60'000);
    }

    // Each target word's number and heard phones as a transcript block shows them.
    static QJsonArray wordScoresOf(QWidget* block) {
        QJsonArray out;
        auto* transcript = dynamic_cast<TranscriptBlock*>(block);
        for (QWidget* w : block->findChildren<QWidget*>())
            if (!transcript) transcript = dynamic_cast<TranscriptBlock*>(w);
        if (transcript)
            for (const TranscriptWordData& word : transcript->config().words)
                if (word.index >= 0)
                    out.append(QJsonObject{{"index", word.index},
                                           {"text", word.text},
                                           {"score", word.score ? QJsonValue(*word.score) : QJsonValue()},
                                           {"heard", word.heardIpa}});
        return out;
    }

    // The take rows under `root`, "history-capture-<take id>".
    static QList<QWidget*> takeRowsUnder(QWidget* root) {
        static const QRegularExpression row(QStringLiteral("^history-capture-\\d+$"));
        QList<QWidget*> out;
        if (root)
            for (QWidget* w : root->findChildren<QWidget*>())
                if (row.match(w->objectName()).hasMatch()) out << w;
        return out;
    }
    // The rows of the History list.
    static QList<QWidget*> historyRows() { return takeRowsUnder(shownNamed("history-screen")); }

    static QString labelOf(const QString& name) {
        auto* b = qobject_cast<QAbstractButton*>(anyNamed(name));
        return b ? b->text() : QString();
    }

    // A first take stopped a few seconds in, reviewed, and thrown away by a retake. The learner
    // stumbles over the text's first words and stops once they are heard: what the take holds
    // does not depend on how quickly a loaded machine starts the speaker.
    void addCutTake(const QString& name, const QString& cutWav) {
        add(
            "cut-ready-" + name,
            [] {
                QWidget* record = shownNamed("live-take-record");
                return shownNamed("reading-practice-screen") && record && record->isEnabled();
            },
            [] { click(shownNamed("live-take-record")); }, 180'000);
        add(
            "cut-recording-" + name,
            [] { return shownNamed("capture-recording-bottom-stop") && wholeapp::micFlows(); },
            [this, cutWav] {
                speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"), cutWav});
            },
            30'000, 0);
        add(
            "cut-stop-" + name, [this] { return speaker_.state() == QProcess::NotRunning; },
            [] { click(shownNamed("capture-recording-bottom-stop")); }, 60'000, kHeardMs);
        add(
            "cut-review-" + name, [] { return shownNamed("live-take-retake"); },
            [this, name] {
                shoot(name + "-cut-review-1280");
                click(shownNamed("live-take-retake"));
            },
            180'000);
    }
    // A word of the take's in-place review tapped at `width`: the coach opens on it over the whole
    // window; Escape closes it and the review is back, and the window takes `next`.
    void addReviewCoach(const QString& name, int width, QSize next) {
        const QString w = QString::number(width);
        add(
            "review-word-" + w + "-" + name,
            [this, width] {
                return window_->width() == width && shownNamed("capture-review-transcript") &&
                       !shownNamed("word-coach-dialog");
            },
            [this] {
                QWidget* block = shownNamed("capture-review-transcript");
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(block);
                reviewWords_ = a ? a->text(QAccessible::Name) : block->accessibleName();
                reviewScores_ = wordScoresOf(block);
                QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(6, std::min(16, block->height() / 2)));
            },
            20'000);
        add(
            "review-coach-" + w + "-" + name,
            [] {
                QWidget* dialog = shownNamed("word-coach-dialog");
                return dialog && dialog->findChild<QWidget*>(QStringLiteral("phoneme-chip-0")) &&
                       shownNamed("word-coach-route") && wholeapp::fadedIn(dialog);
            },
            [this, name, w] {
                QWidget* dialog = shownNamed("word-coach-dialog");
                reviewCoach_[w] = QJsonObject{
                    {"header", QJsonArray::fromStringList(
                                   wholeapp::textsUnder(dialog->findChild<QWidget*>("word-coach-header")))},
                    {"fillsWindow", dialog->size() == window_->size()},
                    {"route", shownNamed("word-coach-route") != nullptr},
                    {"words", reviewWords_},
                    {"reviewScores", reviewScores_},
                    {"coachScore", [dialog] {
                         QWidget* chip = dialog->findChild<QWidget*>("word-coach-total-score-chip");
                         return chip ? chip->accessibleName() : QString();
                     }()}};
                shoot(name + "-review-coach-" + w);
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.data(),
                                Qt::Key_Escape);
            },
            30'000);
        add(
            "review-coach-closed-" + w + "-" + name,
            [] { return !shownNamed("word-coach-dialog") && shownNamed("live-take-continue"); },
            [this, next] { window_->resize(next); }, 20'000);
    }
    // A take of silence (nothing plays into the microphone), stopped after a few seconds: it ends
    // on the no-speech message without a score or a review, and the passage is read again.
    void addSilentTake(const QString& name) {
        add(
            "silent-ready-" + name,
            [] {
                QWidget* record = shownNamed("live-take-record");
                return shownNamed("reading-practice-screen") && record && record->isEnabled();
            },
            [] { click(shownNamed("live-take-record")); }, 180'000);
        add(
            "silent-recording-" + name, [] { return shownNamed("capture-recording-bottom-stop"); }, [] {},
            30'000, 300);
        add(
            "silent-stop-" + name, [] { return true; },
            [] { click(shownNamed("capture-recording-bottom-stop")); }, 10'000, 4000);
        add(
            "silent-heard-nothing-" + name, [] { return shownNamed("live-take-error"); },
            [this, name] {
                if (auto* message = dynamic_cast<TvText*>(shownNamed("live-take-error")))
                    silentMessages_[name] = message->shownText();
                silentReviews_[name] = shownNamed("live-take-continue") != nullptr ||
                                       shownNamed("first-take-score-chip") != nullptr;
                shoot(name + "-silent-1280");
            },
            // No review follows the message: nothing marks its absence, so the message stays a
            // while first.
            60'000, 1500);
    }
    // The debrief's first page as the learner sees it at `width`: the window whole on the screen, no
    // fade left on the page or on any widget above it, and its entrance played to the end.
    bool debriefWhole(int width) const {
        if (!wholeapp::wholeOnScreenAt(window_, width)) return false;
        auto* flow = dynamic_cast<SessionDebriefFlow*>(shownNamed("session-debrief"));
        if (!flow || flow->index() != 0 || !flow->currentPage() || !shownNamed("debrief-primary"))
            return false;
        return wholeapp::fadedIn(flow) && wholeapp::debriefPageStill(flow) &&
               flow->currentPage()->progress() >= 1.0;
    }
    // What the debrief's first page shows at `width`, and whether each of its texts lies whole
    // inside the window.
    void noteDebrief(const QString& name, int width) {
        auto* flow = dynamic_cast<SessionDebriefFlow*>(shownNamed("session-debrief"));
        DebriefPage* page = flow ? flow->currentPage() : nullptr;
        if (!page) return;
        QJsonArray outside;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->isVisibleTo(page) && !w->accessibleName().isEmpty() &&
                !window_->rect().contains(QRect(w->mapTo(window_, QPoint()), w->size())))
                outside.append(w->accessibleName());
        QJsonObject seen = debriefPages_.value(name).toObject();
        seen[QString::number(width)] = QJsonObject{
            {"texts", QJsonArray::fromStringList(wholeapp::textsUnder(page))}, {"outside", outside}};
        debriefPages_[name] = seen;
    }
    void noteRewardPage(const QString& name) {
        if (shownNamed("debrief-xp-burst") && !rewardPages_.contains(name)) rewardPages_.append(name);
    }
    void add(const QString& name, std::function<bool()> ready, std::function<void()> act,
             int timeoutMs = 20'000, int settleMs = 0) {
        steps_.append(Step{name, std::move(ready), std::move(act), timeoutMs, settleMs});
    }
    QJsonObject result() const override {
        return {{"summaries", summaries_},
                {"debriefs", debriefs_},
                {"startLabel", startLabel_},
                {"workoutSummaries", workoutSummaries_},
                {"workoutReadingDone", workoutReadingDone_},
                {"cards", cards_},
                {"historyRows", historyRows_},
                {"homeRows", homeRows_},
                {"leftOutCoach", leftOutCoach_},
                {"railTitle", railTitle_},
                {"railScore", railScore_},
                {"detail", detail_},
                {"reviewCoach", reviewCoach_},
                {"summaryScores", summaryScores_},
                {"rewardPages", QJsonArray::fromStringList(rewardPages_)},
                {"silentMessages", silentMessages_},
                {"silentReviews", silentReviews_},
                {"debriefPages", debriefPages_}};
    }

    QProcess speaker_;
    QStringList rewardPages_;
    int summaries_ = 0, debriefs_ = 0, workoutSummaries_ = 0;
    QString startLabel_;
    bool workoutReadingDone_ = false, offerDeclined_ = false;
    QJsonObject silentMessages_,
        silentReviews_;                  // by flow: the silent take's message, whether it was reviewed
    QJsonObject cards_, summaryScores_;  // by flow: the take card's and the summary row's number
    QJsonObject historyRows_;            // by take id: the History row's accessible name
    QJsonObject homeRows_;               // by take id: Home's recent row's accessible name
    QJsonObject leftOutCoach_;           // the coach opened from the left-out word's ERRORS CAUGHT row
    QString railTitle_, railScore_;      // the History rail's selected take: its title and number
    QJsonObject detail_;                 // the reviewed take's detail: its id, words, rail and overall
    QJsonObject reviewCoach_;            // by width: the coach opened from the first take's review
    QJsonObject debriefPages_;           // by flow, then width: the debrief's first page
    QString reviewWords_;
    QJsonArray reviewScores_;  // the tapped review's words: index, text, number, heard phones
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every phone of a word heard as another one: the learner stumbles over each word while the
// words themselves are still the script's, so the reader follows.
QString stumbledPhones(const QString& ipa) {
    QStringList phones;
    for (const QString& phone : ipa.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        phones << (phone == QStringLiteral("ʒ") ? QStringLiteral("θ") : QStringLiteral("ʒ"));
    return phones.join(QLatin1Char(' '));
}

// The English phones of a real phoneme model's vocabulary, and its markers: the phones of the
// word left out ("f ɔːɹ" of "for", the passage's only f) are still ones the recogniser could hear.
const char* kEnglishVocabulary =
    "<s> </s> <unk> ɑ æ ɐ ə ɚ ɛ ɜ ɪ i ɔ ʊ u ʌ aɪ aʊ eɪ oʊ ɔɪ iː uː ɑː ɔː ɜː ɔːɹ ɑːɹ ɛɹ ɪɹ ʊɹ "
    "p b t d k ɡ m n ŋ f v θ ð s z ʃ ʒ h ɹ r ɾ l j w tʃ dʒ ʔ";

// The takes of all flows laid end to end, 3 s of silence around each, as the plan the stand-ins
// hear: each flow's WAV is exactly its stretch of the plan. A flow's early-stopped take is a
// stretch of its own: the text's first words, up to the word spoken 4 s in, voiced a little
// slower (so the stand-ins tell it from the whole take) with every phone wrong. The refinement
// scores a stopped take on the part of the script it covered, so a stopped take read well scores
// as its whole take does, and whether the word cut at the stop counted would be the timing's:
// the stumbled take is worse than its retake whatever the timing.
QString buildPlan(const QString& engined, const QString& folder, QList<Flow>& flows, qsizetype droppedWord) {
    constexpr int kBytesPerMs = 32, kSilenceMs = 3'000, kCutAtMs = 4'000;
    QByteArray plan(kSilenceMs * kBytesPerMs, '\0');
    QJsonArray words;
    const auto append = [&](e2e::PhoneExactTake& take, bool stumbled) {
        take.pcm.append(QByteArray(kSilenceMs * kBytesPerMs, '\0'));
        const int offsetMs = int(plan.size() / kBytesPerMs);
        for (const e2e::PhoneExactWord& w : take.words)
            words.append(QJsonObject{{"word", w.word},
                                     {"ipa", stumbled ? stumbledPhones(w.ipa) : w.ipa},
                                     {"start_ms", w.startMs + offsetMs},
                                     {"end_ms", w.endMs + offsetMs}});
        plan.append(take.pcm);
    };
    for (Flow& f : flows) {
        const QString part = QDir(folder).filePath(f.name);
        QDir().mkpath(part);
        QStringList said = f.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.name == QStringLiteral("passage")) said.removeAt(droppedWord);
        e2e::PhoneExactTake take =
            e2e::buildPhoneExactTake(engined, part, said.join(QLatin1Char(' ')), 150, 0);
        if (take.pcm.isEmpty()) return {};
        append(take, false);
        f.wav = part + ".wav";
        if (!writeFile(f.wav, wrapPcmAsWav(take.pcm))) return {};
        QStringList firstWords;
        for (const e2e::PhoneExactWord& w : take.words) {
            if (w.endMs > kCutAtMs) break;
            firstWords << w.word;
        }
        if (firstWords.isEmpty()) continue;
        const QString stumblePart = part + "-stumbled";
        QDir().mkpath(stumblePart);
        e2e::PhoneExactTake stumbled =
            e2e::buildPhoneExactTake(engined, stumblePart, firstWords.join(QLatin1Char(' ')), 130, 0);
        if (stumbled.pcm.isEmpty()) return {};
        append(stumbled, true);
        f.cutWav = part + "-cut.wav";
        if (!writeFile(f.cutWav, wrapPcmAsWav(stumbled.pcm))) return {};
    }
    const QString pcmPath = QDir(folder).filePath("plan.pcm"), planPath = QDir(folder).filePath("plan.json");
    if (!writeFile(pcmPath, plan) ||
        !writeFile(
            planPath,
            QJsonDocument(QJsonObject{{"pcm_path", pcmPath},
                                      {"words", words},
                                      {"vocabulary", QJsonArray::fromStringList(
                                                         QString::fromUtf8(kEnglishVocabulary).split(' '))}})
                .toJson()))
        return {};
    return planPath;
}

struct Stored {
    QString kind;
    std::vector<ExerciseAttemptRow> attempts;
    std::map<std::int64_t, std::string> transcripts;  // the stored analysis of each take, by capture id
};

// The XP lines of the ledger for `reason`: "session_completed" once per rewarded session,
// "first_session_today" once per day practised.
int xpLines(const QString& dataHome, const std::string& reason) {
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return -1;
    int lines = 0;
    for (const std::optional<std::string>& workspace :
         {std::optional(workspaceSegment("en-US")), std::optional<std::string>()})
        for (const RewardTransactionRow& row :
             e2e::settledResult(RewardDao(*db).transactions("en-US", workspace)))
            if (row.assetId == kPathXpAsset && row.reason == reason && row.amount > 0) ++lines;
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return lines;
}

std::vector<Stored> storedSessions(const QString& dataHome) {
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return {};
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    std::vector<Stored> out;
    for (const std::string kind : {"read_passage", "read_warmup", "speak_free"})
        for (const auto& s : e2e::settledResult(library->queryExerciseSessions({kind}, 20))) {
            Stored stored{
                QString::fromStdString(kind), e2e::settledResult(library->queryExerciseAttempts(s.id)), {}};
            for (const ExerciseAttemptRow& a : stored.attempts) {
                if (!a.payload || !a.payload->count("capture_id")) continue;
                const std::int64_t id = a.payload->at("capture_id").get<std::int64_t>();
                if (const std::optional<Capture> take = e2e::settledResult(library->captureById(id)))
                    stored.transcripts[id] = take->transcriptJson;
            }
            out.push_back(std::move(stored));
        }
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

std::optional<BundledScript> shippedScript(const QString& id) {
    QFile f(tarvello::app::e2e::sourcePath(QStringLiteral("/assets/scripts/scripts.en-US.json")));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const BundledScript& s : ScriptRepository::parseScripts(f.readAll(), QStringLiteral("en-US")))
        if (s.script.id == id) return s;
    return std::nullopt;
}

class ReadingPracticeInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadingPracticeInTheApp, ATakeIsReadScoredStoredSummarisedAndDebriefed) {
    TV_REQUIRE_PULSE();
    const QString theme = QString::fromLatin1(GetParam());
    const bool allFlows = theme == QLatin1String("light");
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-reading-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    const Passage& read = allFlows ? kDirections : kHomePassage;
    const qsizetype leftOutWord = read.droppedWord;
    const auto passage = shippedScript(read.id);
    const auto warm = shippedScript(kWarmupId);
    ASSERT_TRUE(passage && warm);
    // The chosen text's warm-up starts at its first speakable line.
    const auto extract = warmupExtractFromScript(3, *warm, 0);
    ASSERT_TRUE(extract);
    QList<Flow> flows{{"passage", "read.passage", read.id, passage->script.text, {}}};
    if (allFlows) {
        flows.append({"warmup", "read.warmup", kWarmupId, extract->script().text, {}});
        flows.append({"free", "speak.free", {}, kFreeText, {}});
    }
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    const QString planPath = buildPlan(engined, root.filePath("speech"), flows, read.droppedWord);
    ASSERT_FALSE(planPath.isEmpty()) << "espeak-ng or engined could not voice the texts";
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_reading_app")));

    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    {
        PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.themeMode"), theme).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
        // The dark run shows the interface in German: every screen on its way finds the
        // catalogue of the window. The light one comes back after two days, so today's workout
        // opens with reading a passage.
        if (!allFlows)
            prefs.setString(QStringLiteral("settings.uiLanguage"), QStringLiteral("de")).waitForFinished();
    }
    if (allFlows) {
        ASSERT_TRUE(wholeapp::seedTake(root.filePath("data"), QDateTime::currentDateTimeUtc().addDays(-2),
                                       "seeded-take"));
    }
    QStringList flowSpecs;
    for (const Flow& f : flows) flowSpecs << QStringList{f.name, f.kind, f.scriptId, f.wav}.join(',');
    wholeapp::hearThroughPrivateMicrophone(env, planPath, root.path(), QStringLiteral("reading.json"), theme);
    env.insert("E2E_FLOWS", flowSpecs.join('|'));
    // The light run then takes today's workout, whose reading block reads the passage again.
    if (allFlows) env.insert("E2E_WORKOUT_WAV", flows.front().wav);
    if (allFlows) {
        env.insert("E2E_CUT", "passage");
        for (const Flow& f : flows)
            if (f.name == "passage") env.insert("E2E_CUT_WAV", f.cutWav);
    }
    const wholeapp::Launch l = wholeapp::launchSelf(env, root.filePath("reading.json"), root.filePath("data"),
                                                    allFlows ? 720'000 : 300'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("debriefs").toInt(), flows.size());
    EXPECT_EQ(l.result.value("summaries").toInt(), flows.size()) << "each take's summary row came first";
    // Widgets were built on the UI thread only (the check is on in the host: the test's
    // environment), and every one of them found the window's texts.
    EXPECT_FALSE(l.stderrText.contains(QStringLiteral("different thread"))) << wholeapp::why(l);
    const QStringList scopeFaults = l.log.split('\n').filter(QStringLiteral("app.scope.missing"));
    EXPECT_TRUE(scopeFaults.isEmpty()) << scopeFaults.join('\n').toStdString();
    if (allFlows) {
        EXPECT_TRUE(l.result.value("workoutReadingDone").toBool()) << wholeapp::why(l);
        EXPECT_EQ(l.result.value("workoutSummaries").toInt(), 1) << wholeapp::why(l);
    } else {
        EXPECT_EQ(l.result.value("startLabel").toString(), AppLocalizationsDe().exerciseCatalogStart());
    }

    // A word of the first take's in-place review opens the coach on that word over the whole
    // window, wide and narrow.
    const QJsonObject reviewCoach = l.result.value("reviewCoach").toObject();
    for (const char* width : {"1600", "390"}) {
        const QJsonObject coach = reviewCoach.value(QLatin1String(width)).toObject();
        EXPECT_TRUE(coach.value("route").toBool()) << width << ": " << wholeapp::why(l);
        EXPECT_TRUE(coach.value("fillsWindow").toBool()) << width;
        EXPECT_EQ(wholeapp::coachMissesTappedWord(coach), QString()) << width;
        // One number for each word: the coach on the first word shows the review's; the word
        // left out is absent, scored 50 and heard as nothing, and its neighbour heard as itself.
        const QJsonArray review = coach.value("reviewScores").toArray();
        ASSERT_GT(review.size(), leftOutWord + 1) << width;
        const QJsonObject first = review.at(0).toObject(), dropped = review.at(leftOutWord).toObject();
        EXPECT_EQ(coach.value("coachScore").toString(), first.value("score").isDouble()
                                                            ? QString::number(first.value("score").toInt())
                                                            : QStringLiteral("—"))
            << width << ": " << QJsonDocument(review).toJson().toStdString();
        EXPECT_EQ(dropped.value("score").toInt(-1), 50) << QJsonDocument(dropped).toJson().toStdString();
        EXPECT_EQ(dropped.value("heard").toString(), QString())
            << QJsonDocument(dropped).toJson().toStdString();
        EXPECT_FALSE(first.value("heard").toString().isEmpty())
            << QJsonDocument(first).toJson().toStdString();
    }

    // Each debrief's first page, once the learner sees all of it, shows its texts whole in the
    // window and names the take's number as its best take; the first flow's page shows the same
    // at 1600 and 390 px.
    const QJsonObject debriefPages = l.result.value("debriefPages").toObject();
    const QString bestTake =
        allFlows ? AppLocalizationsEn().debriefStatBestTake() : AppLocalizationsDe().debriefStatBestTake();
    for (const Flow& f : flows) {
        const QJsonObject byWidth = debriefPages.value(f.name).toObject();
        const QStringList widths =
            f.name == flows.front().name ? QStringList{"1280", "1600", "390"} : QStringList{"1280"};
        const QJsonArray texts = byWidth.value("1280").toObject().value("texts").toArray();
        QString best;
        for (const QJsonValue& text : texts)
            if (text.toString().startsWith(bestTake + QLatin1Char(' ')))
                best = text.toString().mid(bestTake.size() + 1).section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(best, l.result.value("cards").toObject().value(f.name).toString())
            << f.name.toStdString() << ": " << QJsonDocument(texts).toJson().toStdString();
        for (const QString& width : widths) {
            const QJsonObject page = byWidth.value(width).toObject();
            SCOPED_TRACE((f.name + QLatin1Char(' ') + width).toStdString());
            EXPECT_EQ(page.value("texts").toArray(), texts) << wholeapp::why(l);
            EXPECT_EQ(page.value("outside").toArray(), QJsonArray());
        }
    }

    // The passage's take of silence ended on the no-speech message, unreviewed; it stored no
    // attempt (each session's attempts are counted below).
    EXPECT_EQ(l.result.value("silentMessages").toObject().value("passage").toString(),
              allFlows ? AppLocalizationsEn().noSoundTitle() : AppLocalizationsDe().noSoundTitle())
        << wholeapp::why(l);
    EXPECT_FALSE(l.result.value("silentReviews").toObject().value("passage").toBool());

    // Every session earned its XP once, the passage after a cut first take too, and showed it.
    QStringList rewarded;
    for (const QJsonValue& v : l.result.value("rewardPages").toArray()) rewarded << v.toString();
    EXPECT_TRUE(rewarded.contains("passage")) << rewarded.join(',').toStdString();
    // The light run's workout block is a session of its own.
    EXPECT_EQ(xpLines(root.filePath("data"), "session_completed"), flows.size() + (allFlows ? 1 : 0));
    // The day's first session, a reading one in both runs, earned the first-session bonus.
    EXPECT_EQ(xpLines(root.filePath("data"), "first_session_today"), 1);

    const std::vector<Stored> sessions = storedSessions(root.filePath("data"));
    QString reviewedId;  // the passage take whose review was read word by word
    QStringList kinds, passageTitles;
    for (const Stored& s : sessions) {
        kinds << s.kind;
        ASSERT_FALSE(s.attempts.empty()) << s.kind.toStdString();
        const ExerciseAttemptRow& a = s.attempts.back();
        const QString target = QString::fromStdString(a.target.value_or(""));
        // The workout's block reads a text of its own choosing, while the learner reads the
        // picked one aloud: that take is stored, but has no score to match.
        const bool workoutBlock = s.kind == "read_passage" && target != passage->script.title;
        // The cut take and its retake are the passage's two attempts, the retake the better.
        const bool cut = allFlows && s.kind == "read_passage" && !workoutBlock;
        ASSERT_EQ(s.attempts.size(), cut ? 2u : 1u) << s.kind.toStdString();
        if (cut) {
            EXPECT_GT(s.attempts.back().score.value_or(0), s.attempts.front().score.value_or(0));
        }
        // Every take's History row shows the number its attempt keeps.
        const QJsonObject rows = l.result.value("historyRows").toObject();
        for (const ExerciseAttemptRow& take : s.attempts) {
            ASSERT_TRUE(take.payload && take.payload->count("capture_id")) << s.kind.toStdString();
            const QString id = QString::number(take.payload->at("capture_id").get<std::int64_t>());
            const QString row = rows.value(id).toString();
            static const QRegularExpression scored(QStringLiteral(", \\D*(\\d+|—),"));
            const QRegularExpressionMatch m = scored.match(row);
            ASSERT_TRUE(m.hasMatch()) << row.toStdString();
            EXPECT_EQ(m.captured(1), take.score ? QString::number(*take.score) : QStringLiteral("—"))
                << s.kind.toStdString() << ": " << row.toStdString();
        }
        ASSERT_TRUE(a.payload);
        ASSERT_TRUE(a.payload->count("evidence")) << s.kind.toStdString();
        EXPECT_EQ(a.payload->at("evidence"), "production") << s.kind.toStdString();
        if (workoutBlock) continue;
        EXPECT_TRUE(a.score.has_value()) << s.kind.toStdString() << ": the take was scored";
        // One number for the take: its review card, its summary row and its stored attempt.
        const QString flow = s.kind == "read_passage"  ? QStringLiteral("passage")
                             : s.kind == "read_warmup" ? QStringLiteral("warmup")
                                                       : QStringLiteral("free");
        const QString card = l.result.value("cards").toObject().value(flow).toString();
        EXPECT_FALSE(card.isEmpty()) << flow.toStdString();
        EXPECT_EQ(card, a.score ? QString::number(*a.score) : QString()) << flow.toStdString();
        EXPECT_EQ(l.result.value("summaryScores").toObject().value(flow).toString(), card)
            << flow.toStdString();
        if (s.kind == "read_passage") {
            passageTitles << target;
            if (a.payload->count("capture_id")) {
                const std::int64_t id = a.payload->at("capture_id").get<std::int64_t>();
                reviewedId = QString::number(id);
                // The stored timeline marks the word left out absent, scored 50, heard as nothing
                // and given no time.
                const nlohmann::json stored = nlohmann::json::parse(
                    s.transcripts.count(id) ? s.transcripts.at(id) : "", nullptr, false);
                nlohmann::json dropped;
                if (stored.is_object() && stored.contains("review_timeline"))
                    for (const nlohmann::json& w :
                         stored["review_timeline"].value("words", nlohmann::json::array()))
                        if (w.value("word_index", -1) == leftOutWord) dropped = w;
                EXPECT_EQ(dropped.value("reason", nlohmann::json()), "absent") << dropped.dump();
                EXPECT_EQ(dropped.value("score_0_100", nlohmann::json()), 50) << dropped.dump();
                EXPECT_EQ(dropped.value("actual_ipa", std::string()), "") << dropped.dump();
                EXPECT_EQ(dropped.value("start_ms", -1), dropped.value("end_ms", -2)) << dropped.dump();
            }
            continue;
        }
        EXPECT_EQ(target,
                  s.kind == "read_warmup" ? QStringLiteral("Warm up") : QStringLiteral("Speak freely"));
    }
    EXPECT_TRUE(passageTitles.contains(passage->script.title));
    // The rail beside History's list shows its selected take's number as the take's row does.
    const QString railTitle = l.result.value("railTitle").toString();
    const QString railScore = l.result.value("railScore").toString();
    ASSERT_FALSE(railTitle.isEmpty());
    QStringList titled;
    for (const QJsonValue row : l.result.value("historyRows").toObject())
        if (row.toString().contains(railTitle)) titled << row.toString();
    ASSERT_FALSE(titled.isEmpty()) << railTitle.toStdString();
    static const QRegularExpression rowScore(QStringLiteral(", \\D*(\\d+|—),"));
    EXPECT_TRUE(std::any_of(titled.begin(), titled.end(),
                            [&](const QString& row) { return rowScore.match(row).captured(1) == railScore; }))
        << railScore.toStdString() << " beside " << titled.join(" | ").toStdString();
    // That take's detail, opened from its row, shows the take's number on its rail and, for each
    // word it heard, the number the review showed that word; the word left out is not among them.
    const QJsonObject detail = l.result.value("detail").toObject();
    EXPECT_EQ(detail.value("id").toString(), reviewedId);
    EXPECT_EQ(detail.value("rail").toString(),
              l.result.value("cards").toObject().value("passage").toString());
    const auto wordsOf = [](const QJsonArray& words, qsizetype skipped) {
        QStringList out;
        for (const QJsonValue w : words)
            if (w.toObject().value("index").toInt() != skipped)
                out << w.toObject().value("text").toString().toLower() + QLatin1Char(' ') +
                           QString::number(w.toObject().value("score").toInt(-1));
        return out;
    };
    const QJsonArray reviewed =
        l.result.value("reviewCoach").toObject().value("1600").toObject().value("reviewScores").toArray();
    ASSERT_GT(reviewed.size(), leftOutWord);
    const QStringList shown = wordsOf(detail.value("words").toArray(), -1);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, wordsOf(reviewed, leftOutWord)) << QJsonDocument(reviewed).toJson().toStdString();
    // The errors caught belong to the passage's words: ERRORS CAUGHT names each by its own word and
    // the word left out is among them, heard as nothing; the take's History row counts them all, and
    // every take Home lists counts what its History row does.
    QStringList passageWords;
    for (const QString& w : passage->script.text.toLower().split(
             QRegularExpression(QStringLiteral("[^\\w']+")), Qt::SkipEmptyParts))
        passageWords << w;
    const QString droppedWord = passageWords.value(leftOutWord);
    const QJsonArray caught = detail.value("caught").toArray();
    ASSERT_FALSE(caught.isEmpty()) << wholeapp::why(l);
    QStringList caughtWords;
    for (const QJsonValue c : caught) {
        QString word = c.toString().section(QLatin1Char('|'), 0, 0).toLower();
        word.remove(QRegularExpression(QStringLiteral("[^\\w']")));
        caughtWords << word;
        EXPECT_TRUE(passageWords.contains(word)) << c.toString().toStdString();
    }
    EXPECT_TRUE(caughtWords.contains(droppedWord))
        << droppedWord.toStdString() << " among " << caughtWords.join(',').toStdString();
    static const QRegularExpression errorCount(QStringLiteral("(\\d+)\\D*$"));
    const QJsonObject historyRows = l.result.value("historyRows").toObject();
    EXPECT_EQ(errorCount.match(historyRows.value(reviewedId).toString()).captured(1),
              QString::number(caught.size()))
        << historyRows.value(reviewedId).toString().toStdString();
    const QJsonObject homeRows = l.result.value("homeRows").toObject();
    EXPECT_FALSE(homeRows.isEmpty()) << wholeapp::why(l);
    for (auto it = homeRows.begin(); it != homeRows.end(); ++it)
        EXPECT_EQ(errorCount.match(it.value().toString()).captured(1),
                  errorCount.match(historyRows.value(it.key()).toString()).captured(1))
            << it.value().toString().toStdString() << " | "
            << historyRows.value(it.key()).toString().toStdString();
    // The left-out word's row opens the coach on that word, with the review's number for it.
    const QJsonObject leftOutCoach = l.result.value("leftOutCoach").toObject();
    EXPECT_TRUE(
        leftOutCoach.value("header").toVariant().toStringList().join('\n').toLower().contains(droppedWord))
        << QJsonDocument(leftOutCoach).toJson().toStdString();
    EXPECT_EQ(leftOutCoach.value("coachScore").toString(), QStringLiteral("50"))
        << QJsonDocument(leftOutCoach).toJson().toStdString();
    kinds.sort();
    EXPECT_EQ(kinds, allFlows ? QStringList({"read_passage", "read_passage", "read_warmup", "speak_free"})
                              : QStringList{"read_passage"});
}

INSTANTIATE_TEST_SUITE_P(Themes, ReadingPracticeInTheApp, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<ReadingDriver>(window);
    });
}
