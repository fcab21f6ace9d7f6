// Training a sound in the running application under Xvfb, for a French learner of English whose
// learner database (a real SQLite file) holds recorded slips of θ and t: the paste screen's set
// on its training set screen, whose drill card opens the drill screen on θ: "Play word" renders
// through the real engined onto the private null sink, and
// a take of the drill sentence spoken into a private PulseAudio's microphone is analysed by the
// real engined (phone-exact recogniser stand-ins) and stored as a drill attempt, checked in the
// learner's database afterwards. For a learner of German, Library, "All exercises", "Train a
// sound" asks for a plan among the sounds the German twisters cover, and the plan opens the
// twister set on the phrase screen ("Train a sound · Twisters"). A learner of French, whose scripts
// hold no twisters, gets the classic drill in its practice session at once. Screenshots go to
// screenshots/sound_practice.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using tarvello::host::testing::PrivatePulse;

// The text has to contain θ (Think, three, thin, things, thank), because the paste steps go on to
// click the chip named paste-sound-θ. A text without that sound would leave the focus step waiting
// until it fails.
const QString kOwnText = QStringLiteral("Think of three thin things, then thank them.");

// Looks the widget up afresh on each call and keeps no pointer, so a screen that is rebuilt
// between two steps does no harm. findChildren walks the whole tree below root but does not return
// root itself; hidden namesakes are skipped. A null root gives null, so the result of one lookup
// can be passed on as the root of the next.
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Null covers four cases at once: no such widget, hidden, not a button, or disabled. Just the
// first visible widget of that name is looked at, so a disabled one hides an enabled namesake that
// comes later in the tree.
QAbstractButton* enabledButton(QWidget* root, const QString& name) {
    auto* b = qobject_cast<QAbstractButton*>(visibleNamed(root, name));
    return b && b->isEnabled() ? b : nullptr;
}

// Used where the end of the name is not known beforehand, such as the item id of a card. The first
// visible match in tree order wins. Unlike visibleNamed it does not test root, so the caller must
// pass a live widget.
QWidget* visiblePrefixed(QWidget* root, const QString& prefix) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && w->objectName().startsWith(prefix)) return w;
    return nullptr;
}

// The first drill sentence of θ in the English drill content: what the drill opens with.
QString firstThetaSentence() {
    // A file that cannot be opened, a missing θ entry or an empty sentence list all end in an
    // empty string: the JSON getters return empty values for what is absent, and at(0) on an empty
    // array is an undefined value. The test asserts that the sentence is not empty, which turns
    // these cases into one clear failure.
    QFile f(tarvello::app::e2e::sourcePath(QStringLiteral("/assets/drill_content.en-US.json")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QJsonValue& p : QJsonDocument::fromJson(f.readAll()).object().value("phonemes").toArray())
        if (p.toObject().value("symbol").toString() == QStringLiteral("θ"))
            return p.toObject().value("sentences").toArray().at(0).toObject().value("text").toString();
    return {};
}

// From the library shelf: paste a text, analyse it, pick one of its sounds and practise its kit.
QList<wholeapp::StepDriver::Step> pasteAndPractise(QWidget* window, const QString& ownText,
                                                   const QString& sound) {
    // The sound's own symbol ends the chip's object name: "t" gives paste-sound-t, "θ" gives
    // paste-sound-θ.
    const QString chip = QStringLiteral("paste-sound-") + sound;
    // The steps run long after this function has returned, so the lambdas capture window, ownText
    // and chip by value; a reference to a parameter or to chip would dangle. The acts hand their
    // lookup straight to mouseClick with no null test and rely on the step's ready condition,
    // which looks for the same name.
    return {
        {"shelf", [window] { return visibleNamed(window, "shelf-paste-own") != nullptr; },
         [window] { QTest::mouseClick(visibleNamed(window, "shelf-paste-own"), Qt::LeftButton); }, 30'000,
         1200},
        {"paste",
         [window] {
             // Both widgets are needed in one act, which fills the field and then presses the
             // button, so the step waits for the pair.
             return visibleNamed(window, "paste-text-text") && visibleNamed(window, "paste-text-analyze");
         },
         [window, ownText] {
             // Setting the text directly replaces whatever the field held and does not depend on
             // keyboard focus or an input method, which matters for a text that could hold any
             // script.
             auto* text = dynamic_cast<QPlainTextEdit*>(visibleNamed(window, "paste-text-text"));
             if (text) text->setPlainText(ownText);
             QTest::mouseClick(visibleNamed(window, "paste-text-analyze"), Qt::LeftButton);
         },
         30'000, 800},
        {"focus", [window, chip] { return visibleNamed(window, chip) != nullptr; },
         [window, chip] { QTest::mouseClick(visibleNamed(window, chip), Qt::LeftButton); }, 20'000, 800},
        {"practise", [window] { return enabledButton(window, "paste-text-practise") != nullptr; },
         [window] { QTest::mouseClick(enabledButton(window, "paste-text-practise"), Qt::LeftButton); },
         20'000, 800},
    };
}

// Runs inside the launched application, while the test process waits for it. What the steps note
// in the fields leaves through result(), and TheSetsDrillCardRecordsAStoredTake reads it back
// under the same keys, so a key has to be renamed in both places.
class SoundPracticeDriver : public wholeapp::StepDriver {
  public:
    // The constructor builds the whole script up front; the lambdas capture this and read the
    // fields when they run. The list order is the order of the road through the app, and a step's
    // condition counts on the act before it.
    explicit SoundPracticeDriver(QWidget* window) : StepDriver(window, QStringLiteral("sound")) {
        window_->resize(1280, 900);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-library"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-library"), Qt::LeftButton); }, 90'000},
            {"library", [this] { return visibleNamed(window_, "library-section-shelf"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "library-section-shelf"), Qt::LeftButton); },
             30'000, 1200},
        };
        steps_ += pasteAndPractise(window_, kOwnText, QStringLiteral("θ"));
        steps_ += QList<Step>{
            {"set", [this] { return visiblePrefixed(window_, QStringLiteral("training-set-item-drill-")); },
             [this] {
                 // The shot comes before the click because the click leads away from the training
                 // set.
                 shoot("training-set");
                 QWidget* card = visiblePrefixed(window_, QStringLiteral("training-set-item-drill-"));
                 // The name is read before the click: mouseClick runs the button's handlers before
                 // it returns, and opening the drill may take the card away. The first drill card
                 // in tree order is taken, and the test then checks that it is θ's.
                 drillCard_ = card->objectName();
                 QTest::mouseClick(card, Qt::LeftButton);
             },
             30'000, 1500},
            {"drill",
             [this] {
                 // The screen alone is not enough: the word button has to be enabled too, since a
                 // click on a disabled button does nothing and the next step would wait for a
                 // stream that cannot come.
                 return visibleNamed(window_, "drill-screen") && enabledButton(window_, "drill-play-word");
             },
             [this] {
                 drillTexts_ = wholeapp::textsUnder(visibleNamed(window_, "drill-screen"));
                 // The count is taken before the click so that the next step can tell a new stream
                 // from one that was already open. With 0 before, 1 after satisfies it; with 1
                 // before, it takes 2.
                 streamsBefore_ = sinkInputs();
                 QTest::mouseClick(enabledButton(window_, "drill-play-word"), Qt::LeftButton);
             },
             30'000, 2500},
            // The reference renders through engined and plays: a stream of the App's on the sink.
            {"play-word", [this] { return sinkInputs() > streamsBefore_; },
             [this] {
                 // Set nowhere else, so true in the result means that a further stream was really
                 // seen on the server after the click, not just that the button could be pressed.
                 playedWord_ = true;
                 shoot("play-word");
             },
             60'000, 300},
            {"record", [this] { return enabledButton(window_, "drill-record"); },
             [this] { QTest::mouseClick(enabledButton(window_, "drill-record"), Qt::LeftButton); }, 30'000,
             2500},
            {"recording",
             [this] { return visibleNamed(window_, "drill-stop") != nullptr && wholeapp::micFlows(); },
             [this] {
                 // start() returns at once, so the application's event loop keeps recording while
                 // paplay speaks. The WAV path is the one the test put in the environment from its
                 // prepared take. No step presses drill-stop: the result screen awaited next has
                 // to come from the application ending the take on its own.
                 speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"),
                                           qEnvironmentVariable("E2E_SPEECH_WAV")});
                 shoot("recording");
             },
             30'000, 0},
            {"result", [this] { return visibleNamed(window_, "drill-result-screen") != nullptr; },
             [this] {
                 // The result can appear while paplay is still sending the tail of the file; the
                 // player is no longer needed then. The destructor makes the same check for a run
                 // that ends before this step.
                 if (speaker_.state() != QProcess::NotRunning) speaker_.kill();
                 shoot("result");
                 finish({});
             },
             120'000, 2500},
        };
    }
    // Covers a script that stops halfway, with the player still running. A QProcess should not be
    // destroyed with a live child, so the child is killed and waited for, with a limit of three
    // seconds.
    ~SoundPracticeDriver() override {
        if (speaker_.state() != QProcess::NotRunning) {
            speaker_.kill();
            speaker_.waitForFinished(3000);
        }
    }

  private:
    // The streams playing on the private PulseAudio now.
    static int sinkInputs() {
        // The short listing prints one line per stream, each ended by a newline, so splitting
        // gives one piece more than there are streams: two lines make three pieces, minus 1 is 2.
        // Empty output splits into a single empty piece and gives 0. A pactl that does not finish
        // in time also counts as 0, so a poll that fails this way just leaves the play-word step
        // waiting.
        QProcess pactl;
        pactl.start("pactl", {"list", "short", "sink-inputs"});
        if (!pactl.waitForFinished(3000)) return 0;
        return int(pactl.readAllStandardOutput().split('\n').count() - 1);
    }
    QJsonObject result() const override {
        return {{"drillTexts", QJsonArray::fromStringList(drillTexts_)},
                {"drillCard", drillCard_},
                {"playedWord", playedWord_}};
    }
    QProcess speaker_;
    QStringList drillTexts_;
    QString drillCard_;
    // Starts at 0 and is overwritten by the drill step just before it presses the word button;
    // only the comparison in play-word uses it.
    int streamsBefore_ = 0;
    bool playedWord_ = false;
};

// A learner who slipped on t thirty times pastes a text and trains its t: the kit (1600 and 390 px
// wide) weighs the drill and the pair sets of t by those slips, above the scripts, and the pair
// card opens the minimal-pair screen, wide and narrow.
class PairRoadDriver : public wholeapp::StepDriver {
  public:
    explicit PairRoadDriver(QWidget* window) : StepDriver(window, QStringLiteral("pairs")) {
        wholeapp::resizeOnScreen(window_, 1600, 1000);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-library"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-library"), Qt::LeftButton); }, 90'000},
            {"library", [this] { return visibleNamed(window_, "library-section-shelf"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "library-section-shelf"), Qt::LeftButton); },
             30'000, 1200},
        };
        steps_ += pasteAndPractise(window_, kPairText, QStringLiteral("t"));
        steps_ += QList<Step>{
            {"set",
             [this] {
                 // The width is part of the condition, not just the card: the list and the shot
                 // taken in the act are meant for the 1600 px layout, and a resize takes effect
                 // some turns of the event loop after it is asked for.
                 return wholeapp::wholeOnScreenAt(window_, 1600) &&
                        visiblePrefixed(window_, QStringLiteral("training-set-item-minimal-"));
             },
             [this] {
                 // The cards are noted while the window is still wide. The resize at the end of
                 // this act is what the kit-narrow step waits for, so it has to come last.
                 items_ = kitItems();
                 shoot("kit-1600");
                 wholeapp::resizeOnScreen(window_, 390, 844);
             },
             30'000, 1500},
            // The same kit narrow: its cards in the same order, each as wide as the window allows.
            {"kit-narrow",
             [this] {
                 // The card was already visible at 1600, so without the width test this condition
                 // could hold at once and the wide layout would be measured as if it were the
                 // narrow one.
                 return wholeapp::wholeOnScreenAt(window_, 390) &&
                        visiblePrefixed(window_, QStringLiteral("training-set-item-minimal-"));
             },
             [this] {
                 narrowItems_ = kitItems();
                 for (QWidget* w : window_->findChildren<QWidget*>())
                     if (w->isVisible() && w->objectName().startsWith(QLatin1String("training-set-item-")) &&
                         !kCardParts.contains(w->objectName().mid(18))) {
                         // mapTo turns the card's corner into window coordinates, so nested
                         // containers and scrolled positions are taken into account. In a 390 px
                         // window a card at 16 with width 358 ends at 374 and fits; one at 20 with
                         // width 380 ends at 400 and is noted. Only the sides are measured, as a
                         // list may well run on below the window.
                         const int left = w->mapTo(window_, QPoint()).x();
                         if (left < 0 || left + w->width() > window_->width())
                             narrowOutside_ << w->objectName();
                     }
                 shoot("kit-390");
                 wholeapp::resizeOnScreen(window_, 1600, 1000);
             },
             10'000, 1200},
            {"kit-wide-again",
             [this] {
                 // The click on the pair card waits for the wide layout to be back, so that the
                 // pair screen opens, and is shot, at 1600 first.
                 return wholeapp::wholeOnScreenAt(window_, 1600) &&
                        visiblePrefixed(window_, QStringLiteral("training-set-item-minimal-"));
             },
             [this] {
                 QWidget* card = visiblePrefixed(window_, QStringLiteral("training-set-item-minimal-"));
                 // Kept for the test, which expects the first pair card to be minimal-en-5, the
                 // set ranked right after the drill.
                 pairCard_ = card->objectName();
                 QTest::mouseClick(card, Qt::LeftButton);
             },
             10'000, 600},
            {"pairs",
             [this] {
                 // The axis belongs to the content of the screen; waiting for it as well as for
                 // the screen keeps the texts from being collected before that content shows.
                 return visibleNamed(window_, "minimal-pair-screen") &&
                        visibleNamed(window_, "minimal-pair-axis");
             },
             [this] {
                 pairTexts_ = wholeapp::textsUnder(visibleNamed(window_, "minimal-pair-screen"));
                 shoot("screen-1600");
                 window_->resize(390, 900);
             },
             30'000, 1500},
            {"narrow",
             [this] { return window_->width() <= 400 && visibleNamed(window_, "minimal-pair-screen"); },
             [this] {
                 shoot("screen-390");
                 finish({});
             },
             10'000, 1200},
        };
    }
    // The last part of the object names that share the cards' prefix but are labels inside a card.
    // A new named part has to be added here, or it would be counted as a card of its own.
    static inline const QStringList kCardParts{"title", "subtitle", "hits"};
    // Full of t (Tom, told, Tina, time, take, train, ten, tickets, two), so that the analysis has
    // a paste-sound-t chip to offer.
    static inline const QString kPairText = QStringLiteral(
        "Tom told Tina it was time to take the train at ten, but the tickets cost two dollars.");

  private:
    // The kit's cards from the top, by their item ids.
    QStringList kitItems() const {
        // The order is the one in which findChildren walks the object tree; no positions are
        // compared. The wide and the narrow list are built the same way, so the test can compare
        // them element by element.
        QStringList out;
        for (QWidget* w : window_->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(QLatin1String("training-set-item-")) &&
                !kCardParts.contains(w->objectName().mid(18)))
                out << w->objectName().mid(18);
        return out;
    }
    QJsonObject result() const override {
        return {{"items", QJsonArray::fromStringList(items_)},
                {"narrowItems", QJsonArray::fromStringList(narrowItems_)},
                {"narrowOutside", QJsonArray::fromStringList(narrowOutside_)},
                {"pairCard", pairCard_},
                {"pairTexts", QJsonArray::fromStringList(pairTexts_)}};
    }
    // items_ and narrowItems_ hold the same kit's ids at 1600 and 390 px, and narrowOutside_ the
    // full object names of the cards that reach past a side of the narrow window. The test wants
    // the first two equal and the third empty.
    QStringList items_, narrowItems_, narrowOutside_, pairTexts_;
    QString pairCard_;
};

// Home, Library, "All exercises", "Train a sound".
QList<wholeapp::StepDriver::Step> trainASound(QWidget* window) {
    // Shared by three drivers. The last click leads to a plan or straight into an exercise,
    // depending on the language, so the list ends there and the caller appends what it expects
    // next.
    return {
        {"home",
         [window] { return visibleNamed(window, "home-shell") && visibleNamed(window, "nav-library"); },
         [window] { QTest::mouseClick(visibleNamed(window, "nav-library"), Qt::LeftButton); }, 90'000},
        {"library", [window] { return visibleNamed(window, "library-section-exercises"); },
         [window] { QTest::mouseClick(visibleNamed(window, "library-section-exercises"), Qt::LeftButton); }},
        {"catalogue", [window] { return wholeapp::enabledNamed(window, "exercise-start-sound.drill"); },
         [window] { QTest::mouseClick(visibleNamed(window, "exercise-start-sound.drill"), Qt::LeftButton); },
         60'000, 1200},
    };
}

// A learner of German: the German twisters make a set for some sounds, so "Train a sound" asks for
// a plan and the plan's /s/ opens the twister set on the phrase screen.
class TwisterDriver : public wholeapp::StepDriver {
  public:
    explicit TwisterDriver(QWidget* window) : StepDriver(window, QStringLiteral("twisters")) {
        // Set before the first step, so that the whole road, shots included, runs at one size.
        window_->resize(1280, 900);
        steps_ = trainASound(window_);
        steps_ += QList<Step>{
            // The plan heads with the learner's sounds, drills among them: /s/ is the twisters'.
            {"plan", [this] { return enabledButton(window_, "sound-drill-plan-sound-s"); },
             [this] {
                 shoot("plan");
                 QTest::mouseClick(enabledButton(window_, "sound-drill-plan-sound-s"), Qt::LeftButton);
             },
             30'000, 1200},
            {"chosen",
             [this] {
                 // A click on the chip does not prove the choice was taken. Start is pressed once
                 // the chip reports itself checked and the start button is enabled; otherwise the
                 // session could open on another sound of the plan.
                 auto* s = enabledButton(window_, "sound-drill-plan-sound-s");
                 return s && s->isChecked() && enabledButton(window_, "sound-drill-plan-start");
             },
             [this] { QTest::mouseClick(enabledButton(window_, "sound-drill-plan-start"), Qt::LeftButton); }},
            {"twisters", [this] { return visibleNamed(window_, "phrase-practice-screen"); },
             [this] {
                 // The texts are collected before finish(), as result() hands out what the field
                 // holds. The test looks among them for the title of the twister set.
                 twisterTexts_ = wholeapp::textsUnder(visibleNamed(window_, "phrase-practice-screen"));
                 shoot("twisters");
                 finish({});
             },
             30'000, 2000},
        };
    }

  private:
    QJsonObject result() const override {
        return {{"twisterTexts", QJsonArray::fromStringList(twisterTexts_)}};
    }
    QStringList twisterTexts_;
};

// A learner of French: no French twisters, so "Train a sound" asks for no plan and the classic
// drill opens inside its practice session.
class ClassicDrillDriver : public wholeapp::StepDriver {
  public:
    explicit ClassicDrillDriver(QWidget* window) : StepDriver(window, QStringLiteral("classic")) {
        window_->resize(1280, 900);
        steps_ = trainASound(window_);
        steps_ += QList<Step>{
            {"classic",
             [this] {
                 // drill-run-page is what tells the drill inside a practice session from the bare
                 // drill screen. The enabled record button adds that the drill is ready for its
                 // first take.
                 return visibleNamed(window_, "drill-run-page") && visibleNamed(window_, "drill-screen") &&
                        enabledButton(window_, "drill-record");
             },
             [this] {
                 // Looked up at the moment the drill is ready: a plan that was still in view
                 // beside or below the drill would show here as true.
                 planShown_ = visibleNamed(window_, "sound-drill-plan-start") != nullptr;
                 drillTexts_ = wholeapp::textsUnder(visibleNamed(window_, "drill-screen"));
                 shoot("drill");
                 finish({});
             },
             60'000, 2500},
        };
    }

  private:
    QJsonObject result() const override {
        return {{"planShown", planShown_}, {"drillTexts", QJsonArray::fromStringList(drillTexts_)}};
    }
    // Starts as true, the value the test rejects, so a run that does not reach the last step
    // cannot pass for one without a plan.
    bool planShown_ = true;
    QStringList drillTexts_;
};

// Every sound "Train a sound" offers a learner of the language (E2E_TARGET): the catalogue's tile,
// then each sound of the plan in turn (without twisters there is no plan, and the drill opens on
// the learner's sounds), each up to its first line, shot at 1600 and at 390 wide, then left.
class EverySoundDriver : public wholeapp::StepDriver {
  public:
    explicit EverySoundDriver(QWidget* window)
        : StepDriver(window, QStringLiteral("every-sound-") + qEnvironmentVariable("E2E_TARGET")) {
        window_->resize(1600, 900);
        steps_ = trainASound(window_);
        // Only the first sound's steps exist at the start. How many sounds there are is not known
        // before the plan has been read, so next() appends the steps of the following sound when
        // one is done.
        openSound(0);
    }

  private:
    static inline const QString kChip = QStringLiteral("sound-drill-plan-sound-");

    // The first line: the twister set on the phrase screen, or the drill's sentence ready to record.
    QString opened() const {
        if (visibleNamed(window_, "phrase-practice-screen")) return QStringLiteral("twisters");
        if (visibleNamed(window_, "drill-run-page") && visibleNamed(window_, "drill-screen") &&
            enabledButton(window_, "drill-record"))
            return QStringLiteral("drill");
        return {};
    }
    // The session's close, or the drill header's back arrow.
    QWidget* leave() const {
        if (QWidget* close = visibleNamed(window_, "practice-close")) return close;
        if (QWidget* drill = visibleNamed(window_, "drill-screen"))
            for (QAbstractButton* b : drill->findChildren<QAbstractButton*>())
                if (b->isVisible() &&
                    qstrcmp(b->metaObject()->className(), "tarvello::app::ShellIconButton") == 0)
                    return b;
        return nullptr;
    }
    // Looser than opened(): it asks for a screen, not for an enabled record button, so it still
    // holds when the button is busy and turns false only when both screens are gone.
    bool inSession() const {
        return visibleNamed(window_, "phrase-practice-screen") || visibleNamed(window_, "drill-screen");
    }
    QStringList planSounds() const {
        // The part after the prefix is the sound itself: sound-drill-plan-sound-s gives s. The
        // same text put behind kChip again finds the chip later on.
        QStringList out;
        for (auto* b : window_->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->objectName().startsWith(kChip)) out << b->objectName().mid(kChip.size());
        return out;
    }

    // Appends five steps for sound i: plan-or-line, start, line, narrow and left, plus a back step
    // when leaving has to be confirmed. With a plan of s and z, next(0) finds 1 < 2 and opens
    // sound 1, then next(1) finds 2 >= 2 and finishes. Without a plan offered_ stays empty, 1 >= 0
    // holds at once, and exactly one sound has been opened.
    void openSound(int i) {
        const QString n = QString::number(i);
        steps_.append(
            {"plan-or-line-" + n,
             [this] { return enabledButton(window_, "sound-drill-plan-start") || !opened().isEmpty(); },
             [this, i] {
                 if (!enabledButton(window_, "sound-drill-plan-start")) return;
                 planShown_ = true;
                 // The list is read from the first plan and then kept, so the order and the number
                 // of sounds do not shift while the driver works through them. A sound that a
                 // later plan no longer shows makes its start step time out instead of being
                 // skipped silently.
                 if (i == 0) offered_ = planSounds();
                 if (i == 0) shoot("plan");
                 if (i < offered_.size()) click(enabledButton(window_, kChip + offered_[i]));
             },
             60'000, 0});
        steps_.append({"start-" + n,
                       [this, i] {
                           // When the line opened without a plan there is no chip to wait for, so
                           // the step passes and its act finds no start button to press.
                           if (!opened().isEmpty()) return true;
                           // value(i) gives an empty string past the end of the list, where
                           // operator[] would assert; without a plan the list is empty.
                           auto* chip = enabledButton(window_, kChip + offered_.value(i));
                           return chip && chip->isChecked() &&
                                  enabledButton(window_, "sound-drill-plan-start");
                       },
                       [this] {
                           if (auto* start = enabledButton(window_, "sound-drill-plan-start")) click(start);
                       },
                       30'000, 0});
        steps_.append(
            {"line-" + n, [this] { return !opened().isEmpty(); },
             [this, i] {
                 // The texts are taken from the screen that opened, so the catalogue or a plan
                 // behind it cannot add lines to them.
                 const QString screen =
                     opened() == QLatin1String("twisters") ? "phrase-practice-screen" : "drill-screen";
                 // One entry per sound, in the order of offered_, which lets the test compare the
                 // two sizes. Without a plan the sound is an empty string, and the test then
                 // accepts whichever sound the drill names.
                 opened_.append(QJsonObject{{"sound", offered_.value(i)},
                                            {"kind", opened()},
                                            {"texts", QJsonArray::fromStringList(wholeapp::textsUnder(
                                                          visibleNamed(window_, screen)))}});
                 // Remembered for the narrow shot, whose name has to match this one:
                 // 0-twisters-1600 and 0-twisters-390.
                 kind_ = opened();
                 shoot(QStringLiteral("%1-%2-1600").arg(i).arg(kind_));
                 window_->resize(390, 844);
             },
             60'000, 1200});
        steps_.append({"narrow-" + n, [this] { return window_->width() <= 400 && inSession(); },
                       [this, i] {
                           shoot(QStringLiteral("%1-%2-390").arg(i).arg(kind_));
                           // Back to the wide size before leaving, so that the catalogue and the
                           // next sound's first shot are at 1600 again.
                           window_->resize(1600, 900);
                           click(leave());
                       },
                       30'000, 1200});
        steps_.append(
            {"left-" + n,
             [this] {
                 // Leaving has two outcomes, and the act tells them apart: a dialog that asks for
                 // confirmation, or the catalogue with its tile back in view.
                 return enabledButton(window_, "practice-leave-dialog-confirm") ||
                        (!inSession() && visibleNamed(window_, "exercise-start-sound.drill"));
             },
             [this, i] {
                 // Steps are added a turn later: the list runs the act of one of them.
                 if (auto* confirm = enabledButton(window_, "practice-leave-dialog-confirm")) {
                     click(confirm);
                     // The zero timer fires after the running act has returned to the event loop.
                     // Appending at once could make the list reallocate and destroy the very
                     // lambda that is being executed. With this as the context object, a pending
                     // call is dropped if the driver is destroyed first.
                     QTimer::singleShot(0, this, [this, i] {
                         steps_.append(
                             {"back-" + QString::number(i),
                              [this] {
                                  return !inSession() && visibleNamed(window_, "exercise-start-sound.drill");
                              },
                              [this, i] { QTimer::singleShot(0, this, [this, i] { next(i); }); }, 30'000, 0});
                     });
                     // With a dialog, next(i) is reached through the back step once the catalogue
                     // shows. Falling through would schedule it a second time, and the following
                     // sound would get its steps twice.
                     return;
                 }
                 QTimer::singleShot(0, this, [this, i] { next(i); });
             },
             30'000, 0});
    }
    void next(int i) {
        // i counts from 0, so i + 1 is the number of sounds done so far.
        if (i + 1 >= offered_.size()) {
            finish({});
            return;
        }
        // The steps that lead here have waited for this tile to be visible and for the session to
        // be gone, so the click lands on the catalogue and starts the same road again.
        click(visibleNamed(window_, "exercise-start-sound.drill"));
        openSound(i + 1);
    }
    // Takes null and then does nothing, since the lookups handed to it may find no widget; the
    // condition of the following step decides whether that matters.
    void click(QWidget* w) {
        if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    QJsonObject result() const override {
        return {{"planShown", planShown_},
                {"offered", QJsonArray::fromStringList(offered_)},
                {"opened", opened_}};
    }
    // Starts false and is set when a plan's start button is seen. The test picks its expectations
    // by it: as many opened sounds as offered ones with a plan, exactly one without.
    bool planShown_ = false;
    QString kind_;  // what the sound being shot opened
    QStringList offered_;
    QJsonArray opened_;
};

QString databasePathIn(const QString& root) {
    // The same folder as the one the tests pass to launchSelf, root/data, so the seeded slips and
    // the attempts read afterwards are in the file the application works with.
    return QDir(root).filePath(QStringLiteral("data/tarvello/") + tarvello::app::AppDatabase::fileName());
}

// Slips the learner made before: by default θ thirty times ("sink" for "think"), t four times
// ("dime" for "time"); θ's weight puts its drill at the head of its training set.
void seedSlips(const QString& root, int thetaSlips = 30, int tSlips = 4) {
    using namespace tarvello::app;
    // The application has not run yet in this root, so the folder has to be made before a database
    // can be opened in it.
    QDir().mkpath(QFileInfo(databasePathIn(root)).path());
    auto db = e2e::settledResult(AppDatabase::openAt(databasePathIn(root)));
    auto library = e2e::settledResult(ErrorLibrary::openOn(db, NotationServices{}));
    PersistedCaptureContext context;
    // The slips are filed under English, matching the settings.l2Language that both seeding tests
    // give the application.
    context.l2Code = "en-US";
    context.workspaceId = "en-us";
    // One slip: a word with the expected and the heard phones. The distance of 1 fits the pairs
    // used below, which differ in a single phone: taɪm and daɪm, θɪŋk and sɪŋk.
    const auto marker = [](const char* word, const char* expected, const char* actual) {
        tarvello::engine::AccentMarker m;
        m.word = word;
        m.expectedIpa = expected;
        m.actualIpa = actual;
        m.editDistance = 1;
        return m;
    };
    std::vector<tarvello::engine::AccentMarker> markers;
    // The defaults give 4 + 30 = 34 markers, written in one call. A count of 0 leaves that sound
    // out, which the pair test uses to seed t alone.
    for (int i = 0; i < tSlips; ++i) markers.push_back(marker("time", "taɪm", "daɪm"));
    for (int i = 0; i < thetaSlips; ++i) markers.push_back(marker("think", "θɪŋk", "sɪŋk"));
    (void)e2e::settledResult(
        library->addAccentMarkers(markers, QDateTime::currentDateTimeUtc(), std::nullopt, context));
    // The library goes before the database it was opened on, and the shared connections are then
    // closed and waited for. The application is started next as another process on the same file,
    // so this process must have let go of it by then.
    library.reset();
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
}

// The stored drill attempts' phonemes.
QStringList storedDrillPhonemes(const QString& root) {
    using namespace tarvello::app;
    // Called after the application has exited, so its writes are done. A database that cannot be
    // opened gives an empty list, which fails the comparison in the test.
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(databasePathIn(root)));
    if (!db) return {};
    const QStringList out = e2e::settledResult(db->run<QStringList>([](Connection& c) {
        QStringList rows;
        // Ordered by id, so the list follows the order of insertion. A phoneme that is not stored
        // as text is left out, because get_if gives null for it.
        for (const ResultRow& r : c.select("SELECT phoneme FROM drill_attempts ORDER BY id"))
            if (const auto* p = std::get_if<std::string>(&r.at("phoneme")))
                rows << QString::fromStdString(*p);
        return rows;
    }));
    // Let go in the same way as in seedSlips, before the temporary folder is removed.
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return out;
}

TEST(SoundPracticeInTheApp, TheSetsDrillCardRecordsAStoredTake) {
    // Comes first because the pointer from privatePulse() is dereferenced further down without a
    // test.
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-sound-practice-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    // The drill opens with this same sentence, so the take built from it below is a reading of
    // what the screen asks for. The take would not match if the drill began with another sentence.
    const QString sentence = firstThetaSentence();
    ASSERT_FALSE(sentence.isEmpty());
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    const e2e::PhoneExactTake spoken =
        e2e::buildPhoneExactTake(engined, root.filePath("speech"), sentence, 90, 1'500);
    ASSERT_FALSE(spoken.pcm.isEmpty());
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_sound_practice")));

    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.l1Language", QStringLiteral("fr")},
                                            {"settings.l2Language", QStringLiteral("en-US")}});
    // The thirty θ slips against four for t are what puts θ's drill first, and the driver clicks
    // the first drill card it finds.
    seedSlips(root.path());
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    wholeapp::hearThroughPrivateMicrophone(env, spoken.planPath, root.path(), QStringLiteral("sound.json"),
                                           QStringLiteral("light"));
    // Read in the launched process by the driver's recording step. This test sets no E2E_DRIVER of
    // its own; main() falls back to SoundPracticeDriver.
    env.insert("E2E_SPEECH_WAV", spoken.wavPath);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("sound.json"), root.filePath("data"), 300'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    // A clean exit does not prove that the script got to its end, so the name of a failed step is
    // checked as well, before the values that the later steps fill in.
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    EXPECT_EQ(l.result.value("drillCard").toString(), QStringLiteral("training-set-item-drill-θ"));
    EXPECT_TRUE(l.result.value("playedWord").toBool());
    const QJsonArray drill = l.result.value("drillTexts").toArray();
    EXPECT_TRUE(std::any_of(drill.begin(), drill.end(), [](const QJsonValue& v) {
        return v.toString().contains(QStringLiteral("/θ/"));
    })) << QJsonDocument(drill).toJson().toStdString();
    // The whole list is compared, so it has to be exactly one attempt: none, a second one or
    // another sound would fail.
    EXPECT_EQ(storedDrillPhonemes(root.path()), QStringList{QStringLiteral("θ")});
}

TEST(SoundPracticeInTheApp, APastedTextsKitWeighsTheLearnersSlipsAndItsPairCardOpensTheMinimalPairScreen) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-pair-road-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.l1Language", QStringLiteral("fr")},
                                            {"settings.l2Language", QStringLiteral("en-US")}});
    // No θ slips here, only t thirty times, so the ranking of the kit rests on t alone.
    seedSlips(root.path(), 0, 30);
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_DRIVER", QStringLiteral("pairs"));
    // Without the variable the shots go into the temporary root and disappear with it at the end
    // of the test.
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("pairs.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("pairs.json"), root.filePath("data"), 200'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // The text first, then what trains t weighed by its thirty slips: its drill and the pair sets
    // of t (d–t, s–t in the shipped bank) rank above every script.
    QStringList items;
    for (const auto& v : l.result.value("items").toArray()) items << v.toString();
    // Checked before the slice below, which needs the text plus three more items; fewer would give
    // a shorter list and a less telling failure.
    ASSERT_GE(items.size(), 4) << items.join(", ").toStdString();
    EXPECT_TRUE(items.first().startsWith(QStringLiteral("paste-"))) << items.join(", ").toStdString();
    EXPECT_EQ(QStringList(items.mid(1, 3)),
              (QStringList{QStringLiteral("drill-t"), QStringLiteral("minimal-en-5"),
                           QStringLiteral("minimal-en-8")}))
        << items.join(", ").toStdString();
    // At 390 px the kit lists the same cards in the same order, none reaching past the window.
    EXPECT_EQ(l.result.value("narrowItems").toArray(), l.result.value("items").toArray());
    EXPECT_EQ(l.result.value("narrowOutside").toArray(), QJsonArray());
    EXPECT_EQ(l.result.value("pairCard").toString(), QStringLiteral("training-set-item-minimal-en-5"));
    const QJsonArray screen = l.result.value("pairTexts").toArray();
    EXPECT_TRUE(std::any_of(screen.begin(), screen.end(), [](const QJsonValue& v) {
        return v.toString().contains(QStringLiteral("sad"));  // the set's first pair: sad / sat
    })) << QJsonDocument(screen).toJson().toStdString();
}

// The App for an English speaker learning `target`, onboarded, run by the named driver; its result.
wholeapp::Launch launchEnglishSpeaker(const QTemporaryDir& root, const wholeapp::PrivateDisplay& display,
                                      const QString& target, const QString& driver, int timeoutMs = 200'000,
                                      const QString& native = QStringLiteral("en")) {
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    if (!wholeapp::seedLocalModels(
            root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))))
        return {};
    wholeapp::seedPreferences(
        root.path(),
        {{"onboarding.complete", true}, {"settings.l1Language", native}, {"settings.l2Language", target}});
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    // The name follows the driver, so twisters gives twisters.json. The driver's process is told
    // to write to this path and launchSelf reads from it, so both get the same variable.
    const QString result = root.filePath(driver + QStringLiteral(".json"));
    env.insert("E2E_DRIVER", driver);
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", result);
    env.insert("E2E_THEME", QStringLiteral("light"));
    // EverySoundDriver takes this for its name; the language of the application itself comes from
    // the preferences above.
    env.insert("E2E_TARGET", target);
    return wholeapp::launchSelf(env, result, root.filePath("data"), timeoutMs);
}

TEST(SoundPracticeInTheApp, TrainASoundAsksForAPlanAndOpensTheTwisters) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-twisters-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const wholeapp::Launch l =
        launchEnglishSpeaker(root, display, QStringLiteral("de-DE"), QStringLiteral("twisters"));
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QJsonArray twister = l.result.value("twisterTexts").toArray();
    EXPECT_TRUE(std::any_of(twister.begin(), twister.end(), [](const QJsonValue& v) {
        // The whole line is compared, ignoring case, so the test holds whether or not the screen
        // sets the title in capitals.
        return v.toString().compare(QStringLiteral("Train a sound · Twisters"), Qt::CaseInsensitive) == 0;
    })) << QJsonDocument(twister).toJson().toStdString();
}

TEST(SoundPracticeInTheApp, WithoutTwistersTrainASoundOpensTheClassicDrillInItsSession) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-classic-drill-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const wholeapp::Launch l =
        launchEnglishSpeaker(root, display, QStringLiteral("fr-FR"), QStringLiteral("classic"));
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // Together with the driver's starting value of true, this shows that the last step ran and saw
    // no plan.
    EXPECT_FALSE(l.result.value("planShown").toBool());
    // An English speaker's predicted French sounds, the first with drill sentences.
    const QJsonArray drill = l.result.value("drillTexts").toArray();
    EXPECT_TRUE(std::any_of(drill.begin(), drill.end(), [](const QJsonValue& v) {
        // The prefix stops before the symbol on purpose: which French sound comes first is left
        // open, and just the form of the heading is checked.
        return v.toString().startsWith(QStringLiteral("PRACTICE · SOUND /"), Qt::CaseInsensitive);
    })) << QJsonDocument(drill).toJson().toStdString();
}

// Each language "Train a sound" is offered in: every sound of its plan opens its first line, the
// twisters where they make a set, else that sound's drill sentences.
class EverySoundOpens : public ::testing::TestWithParam<const char*> {};

TEST_P(EverySoundOpens, FromTheCatalogueEachOfferedSoundReachesItsFirstLine) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-every-sound-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString target = QString::fromLatin1(GetParam());
    // One run goes through the sounds of a language one after the other, so it gets 480 seconds
    // instead of the default 200.
    const wholeapp::Launch l =
        launchEnglishSpeaker(root, display, target, QStringLiteral("every-sound"), 480'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QJsonArray offered = l.result.value("offered").toArray();
    const QJsonArray opened = l.result.value("opened").toArray();
    const std::string shown = QJsonDocument(l.result).toJson().toStdString();
    // The two shapes of a run: with a plan, each offered sound has to have left one entry;
    // without, the tile opened a single drill.
    if (l.result.value("planShown").toBool()) {
        ASSERT_FALSE(offered.isEmpty()) << shown;
        ASSERT_EQ(opened.size(), offered.size()) << shown;
    } else {
        ASSERT_EQ(opened.size(), 1) << shown;
    }
    for (const QJsonValue& v : opened) {
        const QJsonObject o = v.toObject();
        const QString sound = o.value("sound").toString();
        QStringList texts;
        for (const QJsonValue& t : o.value("texts").toArray()) texts << t.toString();
        if (o.value("kind").toString() == QLatin1String("twisters")) {
            EXPECT_TRUE(texts.contains(QStringLiteral("Train a sound · Twisters"), Qt::CaseInsensitive))
                << shown;
        } else {
            // The drill names the sound it works on: the chosen one.
            const QString eyebrow = QStringLiteral("PRACTICE · SOUND /") + sound;
            // For s the heading has to begin with PRACTICE · SOUND /s/. The closing slash matters:
            // without it a longer symbol that starts with s would pass as well. An empty sound,
            // from a run without a plan, drops the symbol from the test.
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const QString& t) {
                                        return t.startsWith(sound.isEmpty()
                                                                ? QStringLiteral("PRACTICE · SOUND /")
                                                                : eyebrow + "/",
                                                            Qt::CaseInsensitive);
                                    }))
                << sound.toStdString() << "\n"
                << shown;
        }
    }
}

// With the native language "Other" no sound is predicted: the tile still opens, on the sounds the
// language offers first (Spanish: its drill; Polish: its twisters, through the plan).
TEST(SoundPracticeInTheApp, WithNoNativeLanguageTrainASoundOpensTheLanguagesFirstSounds) {
    // A fresh display, root folder and launch for each language, so the second run does not
    // inherit preferences or a database from the first.
    for (const char* language : {"es-ES", "pl-PL"}) {
        wholeapp::PrivateDisplay display;
        ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
        QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-every-sound-XXXXXX"));
        ASSERT_TRUE(root.isValid());
        const wholeapp::Launch l =
            launchEnglishSpeaker(root, display, QString::fromLatin1(language), QStringLiteral("every-sound"),
                                 200'000, QStringLiteral("other"));
        ASSERT_EQ(l.exitCode, 0) << language << wholeapp::why(l);
        ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << language << wholeapp::why(l);
        EXPECT_FALSE(l.result.value("opened").toArray().isEmpty()) << language;
        // Wrapped in a QByteArray so that the contents are compared; == between two const char
        // pointers would compare addresses. The plan is expected for Polish and not for Spanish.
        EXPECT_EQ(l.result.value("planShown").toBool(), QByteArray(language) == "pl-PL") << language;
    }
}

// The suffix of a test is the first two letters of the code, so de-DE becomes de: googletest does
// not accept a hyphen in such a name. The names also have to be unique, so a second variant of a
// listed language, such as pt-PT beside pt-BR, would need a longer suffix.
INSTANTIATE_TEST_SUITE_P(Languages, EverySoundOpens,
                         ::testing::Values("es-ES", "it-IT", "de-DE", "pt-BR", "pl-PL", "fr-FR"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

}  // namespace

// The factory turns the application's main window into a running script, chosen by the E2E_DRIVER
// that the tests put in the environment. A new driver needs a branch here as well as a test that
// sets its name.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) -> std::shared_ptr<QObject> {
            if (qEnvironmentVariable("E2E_DRIVER") == QStringLiteral("classic"))
                return std::make_shared<ClassicDrillDriver>(window);
            if (qEnvironmentVariable("E2E_DRIVER") == QStringLiteral("every-sound"))
                return std::make_shared<EverySoundDriver>(window);
            if (qEnvironmentVariable("E2E_DRIVER") == QStringLiteral("twisters"))
                return std::make_shared<TwisterDriver>(window);
            if (qEnvironmentVariable("E2E_DRIVER") == QStringLiteral("pairs"))
                return std::make_shared<PairRoadDriver>(window);
            // Reached for an unset variable and for a name that matches no branch, so a misspelt
            // driver name runs the θ road instead of reporting an error.
            return std::make_shared<SoundPracticeDriver>(window);
        });
}
