// The sound drill in the running application under Xvfb: a free-speech take on the capture screen
// in which the learner says "sink" for "think" (the phone-exact recogniser stand-ins hear s where
// θ belongs), the caught errors' drill button, the drill of that sound, takes of the drill
// sentence with its middle word left out spoken into a private PulseAudio's microphone that stop
// by themselves, the real engined's analysis, the result screen and the zoom on the word left
// out, each showing the one number of each word and of the take, a take at 1600 and one at 390 wide started
// and stopped with Space on the window, then a take of silence that ends on the no-speech message; the takes'
// WAVs and their stored drill attempts are checked in the learner's database afterwards. Screenshots go to
// screenshots/sound_drill.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/db/app_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "util/wav/wav_utils.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using tarvello::host::testing::PrivatePulse;

const char* kSentence = "I think this thing is thick.";
// The θ drill's first prompt is "Oath both lath": its takes leave the middle word out.
const char* kDrillSpeech = "Oath lath";
const char* kLeftOut = "both";
// Its take again, every θ of it said as s: "oʊ s | b oʊ s | l æ s".
const char* kDrillLine = "Oath both lath";
// How far a take's file may stand from how long its source ran: the last read of the device.
constexpr qint64 kTakeSlackMs = 100;

// The loudness (RMS) of each 20 ms of 16 kHz mono 16-bit PCM.
QList<double> loudness(QByteArrayView pcm) {
    constexpr qsizetype kFrame = 320;
    QList<double> out;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.data());
    const qsizetype n = pcm.size() / 2;
    for (qsizetype at = 0; at + kFrame <= n; at += kFrame) {
        double sum = 0;
        for (qsizetype i = at; i < at + kFrame; ++i) sum += double(samples[i]) * samples[i];
        out << std::sqrt(sum / kFrame);
    }
    return out;
}

// How closely the loudness of `take` follows that of `spoken` from some start in the take's first
// second on (the player starts once the take has): the best correlation over at least 2 s of both.
// A steady tone or a silent room gives about 0.
double spokenInTake(QByteArrayView take, QByteArrayView spoken) {
    const QList<double> a = loudness(take), b = loudness(spoken);
    double best = 0;
    for (qsizetype lag = 0; lag <= 50 && lag < a.size(); ++lag) {
        const qsizetype n = std::min(a.size() - lag, b.size());
        if (n < 100) break;
        double ma = 0, mb = 0;
        for (qsizetype i = 0; i < n; ++i) ma += a[lag + i], mb += b[i];
        ma /= double(n), mb /= double(n);
        double ab = 0, aa = 0, bb = 0;
        for (qsizetype i = 0; i < n; ++i) {
            ab += (a[lag + i] - ma) * (b[i] - mb);
            aa += (a[lag + i] - ma) * (a[lag + i] - ma);
            bb += (b[i] - mb) * (b[i] - mb);
        }
        if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

QAbstractButton* enabledButton(QWidget* root, const char* name) {
    auto* b = qobject_cast<QAbstractButton*>(visibleNamed(root, QString::fromLatin1(name)));
    return b && b->isEnabled() ? b : nullptr;
}

class SoundDrillDriver : public wholeapp::StepDriver {
  public:
    explicit SoundDrillDriver(QWidget* window) : StepDriver(window, QStringLiteral("drill")) {
        window_->resize(1280, 900);
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-capture"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-capture"), Qt::LeftButton); }, 90'000},
            {"ready", [this] { return enabledButton(window_, "capture-ready-prompt-record"); },
             [this] {
                 QTest::mouseClick(enabledButton(window_, "capture-ready-prompt-record"), Qt::LeftButton);
             },
             60'000, 1500},
            {"capture-recording",
             [this] {
                 QWidget* capture = visibleNamed(window_, "capture-screen");
                 return visibleNamed(capture, "capture-recording-body") &&
                        !visibleNamed(capture, "capture-starting") && wholeapp::micFlows();
             },
             [this] { speak(); }, 60'000, 0},
            // The caught error of "sink" makes the drill button pressable.
            {"caught", [this] { return enabledButton(window_, "capture-drill-caught"); },
             [this] {
                 shoot("caught");
                 QTest::mouseClick(enabledButton(window_, "capture-drill-caught"), Qt::LeftButton);
             },
             30'000, 300},
            {"drill",
             [this] {
                 return visibleNamed(window_, "drill-screen") && enabledButton(window_, "drill-record");
             },
             [this] {
                 stopSpeech();
                 eyebrow_ = wholeapp::textsUnder(visibleNamed(window_, "drill-screen")).value(0);
                 shoot("idle");
                 QTest::mouseClick(enabledButton(window_, "drill-record"), Qt::LeftButton);
             },
             30'000, 2500},
            {"drill-recording",
             [this] { return visibleNamed(window_, "drill-stop") != nullptr && wholeapp::micFlows(); },
             [this] {
                 speakDrill();
                 shoot("recording");
             },
             30'000, 0},
            // The take stops by itself at the sentence's length and opens the result once scored.
            {"result", [this] { return visibleNamed(window_, "drill-result-screen") != nullptr; },
             [this] {
                 stopSpeech();
                 QWidget* result = visibleNamed(window_, "drill-result-screen");
                 resultTexts_ = wholeapp::textsUnder(result);
                 // The hero's lines as they read.
                 if (QWidget* hero = visibleNamed(window_, "drill-hero-score"))
                     for (auto* label : hero->findChildren<QLabel*>()) resultTexts_ << label->text();
                 if (auto* card = qobject_cast<QLabel*>(visibleNamed(window_, "drill-hero-score-value")))
                     cardScore_ = card->text();
                 // The drill screen under the result, as it was left when the take was scored: its
                 // take card with the take's banner and rows below it.
                 QWidget* drill = window_->findChild<QWidget*>(QStringLiteral("drill-screen"));
                 QWidget* takeCard =
                     drill ? drill->findChild<QWidget*>(QStringLiteral("drill-take-card")) : nullptr;
                 QWidget* scored = takeCard ? takeCard->parentWidget() : nullptr;
                 firstTake_ = {{"resultRows", QJsonArray::fromStringList(rowNames(result))},
                               {"takeCardRows", QJsonArray::fromStringList(rowNames(scored))}};
                 if (QWidget* banner =
                         scored ? scored->findChild<QWidget*>(QStringLiteral("drill-score-banner")) : nullptr)
                     if (auto* label = banner->findChild<QLabel*>())
                         firstTake_.insert("banner", label->text());
                 shoot("result");
                 // The row of the word left out opens the zoom on it.
                 for (QAbstractButton* row : result->findChildren<QAbstractButton*>())
                     if (row->objectName().startsWith(QStringLiteral("per-phoneme-row-")) &&
                         row->isVisible() &&
                         row->accessibleName().startsWith(QString::fromUtf8(kLeftOut) + ',')) {
                         firstTake_.insert("zoomedRow", row->accessibleName());
                         row->click();
                         return;
                     }
                 QTest::mouseClick(enabledButton(window_, "drill-result-next"), Qt::LeftButton);
             },
             120'000, 2500},
            // The zoom on the word left out, then back to the result and on.
            {"result-zoom",
             [this] {
                 return visibleNamed(window_, "drill-zoom-headline") ||
                        (!firstTake_.contains("zoomedRow") && drillReady());
             },
             [this] {
                 if (visibleNamed(window_, "drill-zoom-headline")) {
                     noteZoom(firstTake_);
                     shoot("result-zoom");
                     QTest::mouseClick(enabledButton(window_, "drill-back-to-result"), Qt::LeftButton);
                 }
             },
             20'000, 800},
            {"result-back",
             [this] {
                 return !visibleNamed(window_, "drill-zoom-screen") &&
                        (enabledButton(window_, "drill-result-next") || drillReady());
             },
             [this] {
                 // The first take's prompt once more, said with its sound wrong throughout.
                 if (auto* retry = enabledButton(window_, "drill-result-retry"))
                     QTest::mouseClick(retry, Qt::LeftButton);
             },
             20'000, 300},
            // Back on the scored take, whose card takes it again.
            {"wrong-again",
             [this] {
                 return visibleNamed(window_, "drill-screen") &&
                        !visibleNamed(window_, "drill-result-screen") &&
                        enabledButton(window_, "drill-take-restart");
             },
             [this] { QTest::mouseClick(enabledButton(window_, "drill-take-restart"), Qt::LeftButton); },
             30'000, 300},
            // A restart may leave the prompt ready to record rather than recording.
            {"wrong-ready", [this] { return visibleNamed(window_, "drill-stop") || drillReady(); },
             [this] {
                 if (!visibleNamed(window_, "drill-stop"))
                     QTest::mouseClick(enabledButton(window_, "drill-record"), Qt::LeftButton);
             },
             30'000, 300},
            {"wrong-recording", [this] { return visibleNamed(window_, "drill-stop") != nullptr; },
             [this] { speak("E2E_DRILL_WRONG_WAV"); }, 30'000, 0},
            {"wrong-result", [this] { return visibleNamed(window_, "drill-result-screen") != nullptr; },
             [this] {
                 stopSpeech();
                 QWidget* result = visibleNamed(window_, "drill-result-screen");
                 wrongTake_ = {{"resultRows", QJsonArray::fromStringList(rowNames(result))},
                               {"texts", QJsonArray::fromStringList(wholeapp::textsUnder(result))}};
                 if (auto* card = qobject_cast<QLabel*>(visibleNamed(window_, "drill-hero-score-value")))
                     wrongTake_.insert("cardScore", card->text());
                 shoot("result-sound-wrong");
                 QTest::mouseClick(enabledButton(window_, "drill-result-next"), Qt::LeftButton);
             },
             120'000, 2500},
            // "Next drill →" leads back to the drill on its next prompt, which records again.
            {"next", [this] { return drillReady() && backOf(visibleNamed(window_, "drill-screen")); },
             [this] {
                 next_ = wholeapp::textsUnder(visibleNamed(window_, "drill-screen")).value(0);
                 shoot("next");
                 // The takes started with Space follow the last spoken one.
                 if (qEnvironmentVariableIntValue("E2E_DRILL_TAKES") > 1)
                     QTest::mouseClick(enabledButton(window_, "drill-record"), Qt::LeftButton);
             },
             30'000, 1500},
        };
        // More spoken takes, as many as the run asks for.
        const int takes = std::max(1, qEnvironmentVariableIntValue("E2E_DRILL_TAKES"));
        for (int take = 2; take <= takes; ++take) {
            const QString n = QString::number(take);
            steps_.append(
                {"drill-recording-" + n,
                 [this] { return visibleNamed(window_, "drill-stop") != nullptr && wholeapp::micFlows(); },
                 [this] { speakDrill(); }, 30'000, 0});
            steps_.append({"result-" + n,
                           [this] { return visibleNamed(window_, "drill-result-screen") != nullptr; },
                           [this] {
                               stopSpeech();
                               QTest::mouseClick(enabledButton(window_, "drill-result-next"), Qt::LeftButton);
                           },
                           120'000, 300});
            steps_.append({"again-" + n, [this] { return drillReady(); },
                           [this, n, takes] {
                               if (n.toInt() < takes)
                                   QTest::mouseClick(enabledButton(window_, "drill-record"), Qt::LeftButton);
                           },
                           30'000, 300});
        }
        // A take at each width started with Space pressed on the window and held, its repeats
        // coming in as a held key's do, and stopped by a new press before the take would stop
        // by itself.
        for (const int width : {1600, 390}) addSpaceTake(width);
        steps_ += QList<Step>{
            {"silent-size", [this] { return drillIdle(); }, [this] { window_->resize(1280, 900); }, 30'000,
             300},
            {"silent-start", [this] { return drillReady(); },
             [this] {
                 muteRoom(true);
                 QTest::mouseClick(enabledButton(window_, "drill-record"), Qt::LeftButton);
             },
             30'000, 300},
            // A take the microphone hears nothing in: nothing is scored or stored, and the drill
            // says so with the way to record again.
            {"silent-recording", [this] { return visibleNamed(window_, "drill-stop") != nullptr; }, [] {},
             30'000, 0},
            {"silent-heard-nothing",
             [this] { return visibleNamed(window_, "drill-error-banner") != nullptr; },
             [this] {
                 muteRoom(false);
                 for (QLabel* label : visibleNamed(window_, "drill-error-banner")->findChildren<QLabel*>())
                     silentTexts_ << label->text();
                 silentResult_ = visibleNamed(window_, "drill-result-screen") != nullptr;
                 shoot("silent");
                 // The header's back arrow leaves the drill for the capture screen below it.
                 QTest::mouseClick(backOf(visibleNamed(window_, "drill-screen")), Qt::LeftButton);
             },
             60'000, 1500},
            // Back on the capture screen: its take ended when the drill opened, so it is ready
            // for a new one and records nothing.
            {"capture-again",
             [this] {
                 return !visibleNamed(window_, "drill-screen") &&
                        (enabledButton(window_, "capture-ready-prompt-record") ||
                         enabledButton(window_, "capture-recording-bottom-stop"));
             },
             [this] {
                 captureReady_ = enabledButton(window_, "capture-ready-prompt-record") != nullptr;
                 if (auto* stop = enabledButton(window_, "capture-recording-bottom-stop"))
                     QTest::mouseClick(stop, Qt::LeftButton);
             },
             30'000, 800},
            // A long press on the sidebar's workspace chip opens the workspace overview.
            {"stopped",
             [this] {
                 return !visibleNamed(window_, "capture-recording-body") &&
                        visibleNamed(window_, "active-workspace-chip");
             },
             [this] { longPress(visibleNamed(window_, "active-workspace-chip")); }, 60'000, 3000},
            // The workspace home, and the pair's phoneme map from it.
            {"workspace-home", [this] { return enabledButton(window_, "workspace-open-phoneme-map"); },
             [this] {
                 shoot("workspace-home");
                 QTest::mouseClick(enabledButton(window_, "workspace-open-phoneme-map"), Qt::LeftButton);
             },
             30'000, 1500},
            // Once the slips are loaded the map's cells drill their sound.
            {"phoneme-map",
             [this] {
                 QWidget* map = visibleNamed(window_, "phoneme-map-screen");
                 QWidget* cell = visibleNamed(map, QStringLiteral("phoneme-cell-θ"));
                 return cell && cell->cursor().shape() == Qt::PointingHandCursor;
             },
             [this] {
                 shoot("phoneme-map");
                 mapSlips_ = visibleNamed(window_, QStringLiteral("phoneme-cell-θ"))->accessibleDescription();
                 QTest::mouseClick(visibleNamed(window_, "nav-capture"), Qt::LeftButton);
             },
             30'000, 1000},
            // The placement diagnostic, offered above the picker's texts, ends on its own result.
            {"script-choice", [this] { return enabledButton(window_, "capture-practice-script"); },
             [this] { QTest::mouseClick(enabledButton(window_, "capture-practice-script"), Qt::LeftButton); },
             30'000, 800},
            {"diagnostic-picker", [this] { return enabledButton(window_, "script-picker-diagnostic"); },
             [this] {
                 shoot("diagnostic-picker");
                 QTest::mouseClick(enabledButton(window_, "script-picker-diagnostic"), Qt::LeftButton);
             },
             30'000, 500},
            {"diagnostic-ready",
             [this] {
                 return !visibleNamed(window_, "script-picker") &&
                        enabledButton(window_, "capture-ready-prompt-record");
             },
             [this] {
                 shoot("diagnostic-ready");
                 QTest::mouseClick(enabledButton(window_, "capture-ready-prompt-record"), Qt::LeftButton);
             },
             30'000, 800},
            {"diagnostic-recording",
             [this] {
                 QWidget* capture = visibleNamed(window_, "capture-screen");
                 return enabledButton(capture, "capture-recording-bottom-stop") &&
                        !visibleNamed(capture, "capture-starting") && wholeapp::micFlows();
             },
             [this] {
                 speak();
                 readingFrom_.start();
             },
             60'000, 0},
            {"diagnostic-stop", [this] { return readingFrom_.isValid() && readingFrom_.elapsed() > 5000; },
             [this] {
                 stopSpeech();
                 if (auto* stop = enabledButton(window_, "capture-recording-bottom-stop"))
                     QTest::mouseClick(stop, Qt::LeftButton);
             },
             20'000, 0},
            {"diagnostic-result",
             [this] { return visibleNamed(window_, "diagnostic-result-screen") != nullptr; },
             [this] {
                 diagnosticTexts_ = wholeapp::textsUnder(visibleNamed(window_, "diagnostic-result-screen"));
                 shoot("diagnostic-result");
                 finish({});
             },
             120'000, 1500},
        };
    }
    ~SoundDrillDriver() override { stopSpeech(); }

  protected:
    // A key of the keyboard as the window system hands it to the window: through the shortcuts
    // to the widget with focus.
    void windowKey(QEvent::Type type, bool autoRepeat) {
        qt_handleKeyEvent(window_->windowHandle(), type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                          autoRepeat);
    }
    void addSpaceTake(int width) {
        const QString w = QString::number(width);
        const QSize size = width == 1600 ? QSize(1600, 900) : QSize(390, 844);
        // The window has the keyboard, as a learner's does: Xvfb runs no window manager to give it.
        steps_.append({"space-size-" + w, [this] { return drillIdle(); },
                       [this, size] {
                           window_->resize(size);
                           window_->activateWindow();
                       },
                       30'000, 300});
        steps_.append({"space-press-" + w,
                       [this, size] {
                           return window_->size() == size && drillIdle() &&
                                  QApplication::activeWindow() == window_->window();
                       },
                       [this, w] {
                           shoot("space-idle-" + w);
                           spaceFrom_.start();
                           windowKey(QEvent::KeyPress, false);
                       },
                       20'000, 1000});
        // Held: X repeats a key as a release and a press, both marked as repeats, every ~100 ms.
        steps_.append({"space-held-" + w, [this] { return visibleNamed(window_, "drill-stop") != nullptr; },
                       [this, w] {
                           spaceTake_ = {{"width", w}, {"startedAfterMs", spaceFrom_.elapsed()}};
                           heldFrom_.start();
                           speakDrill();
                           for (int i = 1; i <= 6; ++i)
                               QTimer::singleShot(i * 120, this, [this, i] {
                                   windowKey(QEvent::KeyRelease, true);
                                   if (i < 6) windowKey(QEvent::KeyPress, true);
                               });
                       },
                       10'000, 0});
        steps_.append({"space-released-" + w, [this] { return heldFrom_.elapsed() >= 1000; },
                       [this, w] {
                           spaceTake_.insert("recordingAfterRepeats",
                                             visibleNamed(window_, "drill-stop") != nullptr);
                           spaceTake_.insert("pastThePage", QJsonArray::fromStringList(pastThePage()));
                           shoot("space-recording-" + w);
                       },
                       10'000, 0});
        steps_.append({"space-stop-" + w, [this] { return heldFrom_.elapsed() >= 2000; },
                       [this] {
                           spaceTake_.insert("stoppedAfterMs", spaceFrom_.elapsed());
                           spaceTake_.insert("recordedForMs", heldFrom_.elapsed());
                           windowKey(QEvent::KeyPress, false);
                           windowKey(QEvent::KeyRelease, false);
                       },
                       10'000, 0});
        steps_ += QList<Step>{
            {"space-result-" + w, [this] { return visibleNamed(window_, "drill-result-screen") != nullptr; },
             [this, w] {
                 stopSpeech();
                 spaceTake_.insert("resultTexts", QJsonArray::fromStringList(wholeapp::textsUnder(
                                                      visibleNamed(window_, "drill-result-screen"))));
                 shoot("space-result-" + w);
                 // The first sound's row opens the zoom on its word.
                 QWidget* row = visibleNamed(window_, "per-phoneme-row-0");
                 spaceTake_.insert("zoomedRow", row ? row->accessibleName() : QString());
                 if (auto* button = qobject_cast<QAbstractButton*>(row)) button->click();
             },
             120'000, 1500},
            {"zoom-" + w, [this] { return visibleNamed(window_, "drill-zoom-headline") != nullptr; },
             [this, w] {
                 noteZoom(spaceTake_);
                 // Its page fits the window: no sideways scroll bar.
                 bool sideways = false;
                 for (QScrollArea* scroll :
                      visibleNamed(window_, "drill-zoom-screen")->findChildren<QScrollArea*>())
                     sideways = sideways || scroll->horizontalScrollBar()->isVisible();
                 spaceTake_.insert("zoomScrollsSideways", sideways);
                 spaceTakes_.append(spaceTake_);
                 shoot("zoom-" + w);
                 QTest::mouseClick(enabledButton(window_, "drill-back-to-result"), Qt::LeftButton);
             },
             20'000, 800},
            {"zoom-back-" + w,
             [this] {
                 return !visibleNamed(window_, "drill-zoom-screen") &&
                        enabledButton(window_, "drill-result-next");
             },
             [this] { QTest::mouseClick(enabledButton(window_, "drill-result-next"), Qt::LeftButton); },
             20'000, 300}};
    }
    // The zoom's headline: its first line, the eyebrow with the word's score, and the score.
    void noteZoom(QJsonObject& into) const {
        const auto labels = visibleNamed(window_, "drill-zoom-headline")->findChildren<QLabel*>();
        into.insert("zoomEyebrow", labels.isEmpty() ? QString() : labels.first()->text());
        if (auto* score = qobject_cast<QLabel*>(visibleNamed(window_, "drill-zoom-score")))
            into.insert("zoomScore", score->text());
        // Its title, and what it says was done and is to be done, cell by cell.
        if (QWidget* zoom = visibleNamed(window_, "drill-zoom-screen"))
            into.insert("zoomTexts", QJsonArray::fromStringList(wholeapp::textsUnder(zoom)));
        QJsonArray cells;
        for (int i = 0; QWidget* cell = visibleNamed(window_, QStringLiteral("drill-zoom-fix-%1").arg(i));
             ++i) {
            QStringList texts;
            for (auto* label : cell->findChildren<QLabel*>()) texts << label->text();
            cells.append(texts.join(QLatin1Char('|')));
        }
        into.insert("zoomCells", cells);
    }
    // What the drill's page shows past its right edge (its scroller never scrolls sideways).
    QStringList pastThePage() const {
        QStringList out;
        auto* scroll = qobject_cast<QScrollArea*>(visibleNamed(window_, "exercise-player-scroll"));
        if (!scroll) return {QStringLiteral("no page")};
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>())
            if (w->isVisible() && !w->objectName().isEmpty() &&
                w->mapTo(scroll->viewport(), QPoint(w->width(), 0)).x() > scroll->viewport()->width())
                out << w->objectName();
        return out;
    }
    // The drill on a prompt before a take, its header offering Skip: below 980 wide its Record
    // button is in the folded side panel, and Space still starts a take.
    bool drillIdle() const {
        return visibleNamed(window_, "drill-screen") && !visibleNamed(window_, "drill-result-screen") &&
               enabledButton(window_, "drill-skip");
    }
    // The drill on a prompt, ready to record.
    bool drillReady() const {
        return visibleNamed(window_, "drill-screen") && !visibleNamed(window_, "drill-result-screen") &&
               enabledButton(window_, "drill-record");
    }
    // Every source of the sound server muted: the room is silent whichever input the App reads
    // and whatever it plays meanwhile (the microphone hears the sink it plays into).
    static void muteRoom(bool mute) {
        QProcess list;
        list.start("pactl", {"list", "short", "sources"});
        list.waitForFinished(5000);
        for (const QString& line :
             QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            if (const QString name = line.section('\t', 1, 1); !name.isEmpty())
                QProcess::execute("pactl", {"set-source-mute", name, mute ? "1" : "0"});
    }
    // The back arrow in the header of `screen`.
    static QAbstractButton* backOf(QWidget* screen) {
        if (!screen) return nullptr;
        for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
            if (b->isVisible() &&
                qstrcmp(b->metaObject()->className(), "tarvello::app::ShellIconButton") == 0)
                return b;
        return nullptr;
    }
    // Holds the left button on `w` past the long-press time, then lets go.
    void longPress(QWidget* w) {
        const QPoint at = w->rect().center();
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        QPointer<QWidget> held(w);
        QTimer::singleShot(900, this, [held, at] {
            if (held) QTest::mouseRelease(held, Qt::LeftButton, {}, at);
        });
    }
    // The free-speech sentence; the drill's takes say its prompt with a word left out.
    void speak(const char* wav = "E2E_SPEECH_WAV") {
        stopSpeech();
        speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"), qEnvironmentVariable(wav)});
        speaker_.waitForStarted(5000);
    }
    void speakDrill() { speak("E2E_DRILL_SPEECH_WAV"); }
    // The accessible names of the per-sound rows under `root`, in order.
    static QStringList rowNames(QWidget* root) {
        QStringList out;
        for (int i = 0; root; ++i) {
            auto* row = root->findChild<QWidget*>(QStringLiteral("per-phoneme-row-%1").arg(i));
            if (!row) break;
            out << row->accessibleName();
        }
        return out;
    }
    void stopSpeech() {
        if (speaker_.state() == QProcess::NotRunning) return;
        speaker_.kill();
        speaker_.waitForFinished(3000);
    }
    QJsonObject result() const override {
        return {{"eyebrow", eyebrow_},
                {"next", next_},
                {"silentTexts", QJsonArray::fromStringList(silentTexts_)},
                {"silentResult", silentResult_},
                {"captureReady", captureReady_},
                {"mapSlips", mapSlips_},
                {"resultTexts", QJsonArray::fromStringList(resultTexts_)},
                {"cardScore", cardScore_},
                {"firstTake", firstTake_},
                {"wrongTake", wrongTake_},
                {"spaceTakes", spaceTakes_},
                {"diagnosticTexts", QJsonArray::fromStringList(diagnosticTexts_)}};
    }
    QProcess speaker_;
    QString eyebrow_, next_, mapSlips_;
    QString cardScore_;  // the first take's number on its result card
    QStringList resultTexts_, diagnosticTexts_, silentTexts_;
    QElapsedTimer readingFrom_, spaceFrom_, heldFrom_;
    QJsonObject firstTake_;  // the first drill take's numbers on each of its screens
    QJsonObject wrongTake_;  // the first prompt's take said with the sound wrong: its rows and number
    QJsonObject spaceTake_;  // the Space take under way: its width and what was seen when
    QJsonArray spaceTakes_;
    bool silentResult_ = false;
    bool captureReady_ = false;
};

// Reaches the drill as above and, at its step `recording`, says E2E_SPEECH_WAV into the drill's
// first take; what follows is the subclass's.
class SpokenDrillTakeDriver : public SoundDrillDriver {
  public:
    SpokenDrillTakeDriver(QWidget* window, const QString& recording) : SoundDrillDriver(window) {
        const auto drill =
            std::find_if(steps_.begin(), steps_.end(), [](const Step& s) { return s.name == "drill"; });
        steps_.erase(drill + 1, steps_.end());
        steps_.append(
            {recording,
             [this] { return visibleNamed(window_, "drill-stop") != nullptr && wholeapp::micFlows(); },
             [this] {
                 voice_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"),
                                         qEnvironmentVariable("E2E_SPEECH_WAV")});
                 voice_.waitForStarted(5000);
             },
             30'000, 0});
    }

  protected:
    QProcess voice_;
};

// The drill's take clipped at full scale (the microphone hears E2E_CLIPPED_WAV): the drill refuses
// it with phrase practice's notice and the way to record again, opens no result and stores nothing.
// The drill is reached as above; the run ends on the refusal, looked at 1600 and 390 wide.
class ClippedDrillDriver : public SoundDrillDriver {
  public:
    explicit ClippedDrillDriver(QWidget* window) : SoundDrillDriver(window) {
        const auto drill =
            std::find_if(steps_.begin(), steps_.end(), [](const Step& s) { return s.name == "drill"; });
        steps_.erase(drill + 1, steps_.end());
        const auto refused = [this] { return visibleNamed(window_, "drill-error-banner") != nullptr; };
        steps_ += QList<Step>{
            {"clipped-recording",
             [this] { return visibleNamed(window_, "drill-stop") != nullptr && wholeapp::micFlows(); },
             [this] {
                 loud_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"),
                                        qEnvironmentVariable("E2E_CLIPPED_WAV")});
                 loud_.waitForStarted(5000);
             },
             30'000, 0},
            {"clipped-refused", refused,
             [this] {
                 for (QLabel* label : visibleNamed(window_, "drill-error-banner")->findChildren<QLabel*>())
                     texts_ << label->text();
                 resultShown_ = visibleNamed(window_, "drill-result-screen") != nullptr;
                 window_->resize(1600, 900);
             },
             60'000, 0},
            {"clipped-1600", [this, refused] { return window_->width() >= 1600 && refused(); },
             [this] {
                 shoot("clipped-1600");
                 window_->resize(390, 844);
             },
             20'000, 800},
            {"clipped-390", [this, refused] { return window_->width() <= 400 && refused(); },
             [this] {
                 shoot("clipped-390");
                 recordAgain_ = enabledButton(window_, "drill-try-again") != nullptr;
                 loud_.kill();
                 loud_.waitForFinished(3000);
                 finish({});
             },
             20'000, 800},
        };
    }

  private:
    QJsonObject result() const override {
        return {{"clippedTexts", QJsonArray::fromStringList(texts_)},
                {"clippedResult", resultShown_},
                {"recordAgain", recordAgain_}};
    }
    QProcess loud_;
    QStringList texts_;
    bool resultShown_ = false, recordAgain_ = false;
};

// The drill is reached as above from a take said with one sound wrong throughout; its first prompt
// is said the same way (the microphone hears E2E_SPEECH_WAV again) and the run ends on the
// result, whose rows are the result.
class WrongThroughoutDrillDriver : public SpokenDrillTakeDriver {
  public:
    explicit WrongThroughoutDrillDriver(QWidget* window) : SpokenDrillTakeDriver(window, "wrong-recording") {
        steps_ += QList<Step>{
            {"wrong-result", [this] { return visibleNamed(window_, "drill-result-screen") != nullptr; },
             [this] {
                 QWidget* result = visibleNamed(window_, "drill-result-screen");
                 for (int i = 0;; ++i) {
                     auto* row = result->findChild<QWidget*>(QStringLiteral("per-phoneme-row-%1").arg(i));
                     if (!row) break;
                     rows_ << row->accessibleName();
                 }
                 shoot("wrong-throughout");
                 voice_.kill();
                 voice_.waitForFinished(3000);
                 finish({});
             },
             120'000, 2500},
        };
    }

  private:
    QJsonObject result() const override { return {{"wrongRows", QJsonArray::fromStringList(rows_)}}; }
    QStringList rows_;
};

// The words of the plan said with `from` as `to` wherever their IPA has it; the recogniser still
// knows `from`, as a real model of the language does.
bool saySoundAs(const QString& planPath, const QString& from, const QString& to) {
    QFile f(planPath);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QJsonObject plan = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonArray words = plan.value("words").toArray();
    for (int i = 0; i < words.size(); ++i) {
        QJsonObject w = words[i].toObject();
        w.insert("ipa", w.value("ipa").toString().replace(from, to));
        words[i] = w;
    }
    plan.insert("words", words);
    QJsonArray known = plan.value("vocabulary").toArray();
    known.append(from);
    plan.insert("vocabulary", known);
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(plan).toJson()) > 0;
}

// The learner said "sink", "sing" and "sick": s wherever the sentence has θ.
bool sayTheThetaAsS(const QString& planPath) {
    return saySoundAs(planPath, QStringLiteral("θ"), QStringLiteral("s"));
}

// The English phones of a real phoneme model's vocabulary, and its markers: a sound the
// speeches never hold (the b of the word left out) is still one the recogniser could hear.
const char* kEnglishVocabulary =
    "<s> </s> <unk> ɑ æ ɐ ə ɚ ɛ ɜ ɪ i ɔ ʊ u ʌ aɪ aʊ eɪ oʊ ɔɪ iː uː ɑː ɔː ɜː "
    "p b t d k ɡ m n ŋ f v θ ð s z ʃ ʒ h ɹ r ɾ l j w tʃ dʒ ʔ";

// One plan for the stand-ins over the speeches: the free-speech sentence, then the drill's
// speeches, a pause of `gapMs` after each, each word at its time in that joined audio, written
// to `planPath` with a model's whole vocabulary.
bool joinPlans(const QStringList& plans, int gapMs, const QString& planPath) {
    QByteArray pcm;
    QJsonArray words;
    for (const QString& path : plans) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QJsonObject plan = QJsonDocument::fromJson(f.readAll()).object();
        QFile audio(plan.value("pcm_path").toString());
        if (!audio.open(QIODevice::ReadOnly)) return false;
        const int offsetMs = int(pcm.size() / 32);
        for (const QJsonValue& v : plan.value("words").toArray()) {
            QJsonObject w = v.toObject();
            w.insert("start_ms", w.value("start_ms").toInt() + offsetMs);
            w.insert("end_ms", w.value("end_ms").toInt() + offsetMs);
            words.append(w);
        }
        pcm += audio.readAll() + QByteArray(gapMs * 32, '\0');
    }
    const QString pcmPath = planPath + QStringLiteral(".pcm");
    QFile audio(pcmPath), plan(planPath);
    return audio.open(QIODevice::WriteOnly) && audio.write(pcm) == pcm.size() &&
           plan.open(QIODevice::WriteOnly) &&
           plan.write(QJsonDocument(
                          QJsonObject{{"pcm_path", pcmPath},
                                      {"words", words},
                                      {"vocabulary", QJsonArray::fromStringList(
                                                         QString::fromUtf8(kEnglishVocabulary).split(' '))}})
                          .toJson()) > 0;
}

// "both, θ, score 50, missed /θ/" → {"both", 50}.
QPair<QString, int> rowWordScore(const QString& accessibleName) {
    static const QRegularExpression row(QStringLiteral("^([^,]+), [^,]+, score (\\d+),"));
    const QRegularExpressionMatch m = row.match(accessibleName);
    return m.hasMatch() ? QPair<QString, int>{m.captured(1), m.captured(2).toInt()} : QPair<QString, int>{};
}

// The stored drill attempts as "phoneme|score|audio path".
QStringList storedDrills(const QString& dataRoot) {
    using namespace tarvello::app;
    QString databasePath;
    QDirIterator it(dataRoot, {AppDatabase::fileName()}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) databasePath = it.next();
    if (databasePath.isEmpty()) return {};
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(databasePath));
    if (!db) return {};
    const QStringList out = e2e::settledResult(db->run<QStringList>([](Connection& c) {
        QStringList rows;
        for (const ResultRow& r :
             c.select("SELECT phoneme, score, audio_path FROM drill_attempts ORDER BY id")) {
            const auto* phoneme = std::get_if<std::string>(&r.at("phoneme"));
            const auto* score = std::get_if<std::int64_t>(&r.at("score"));
            const auto* path = std::get_if<std::string>(&r.at("audio_path"));
            rows << QStringLiteral("%1|%2|%3")
                        .arg(QString::fromStdString(phoneme ? *phoneme : std::string()))
                        .arg(score ? *score : -1)
                        .arg(QString::fromStdString(path ? *path : std::string()));
        }
        return rows;
    }));
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return out;
}

// The scores of the drill sessions' attempts, oldest first ("—" for none), and of the sound's
// stored mastery.
QStringList storedDrillScores(const QString& dataRoot) {
    using namespace tarvello::app;
    QDirIterator it(dataRoot, {AppDatabase::fileName()}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext()) return {};
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(it.next()));
    if (!db) return {};
    const QStringList out = e2e::settledResult(db->run<QStringList>([](Connection& c) {
        QStringList scores;
        for (const ResultRow& r :
             c.select("SELECT a.score FROM exercise_attempt a JOIN exercise_session s ON s.id = a.session_id"
                      " WHERE s.kind = 'drill' ORDER BY a.id")) {
            const auto* score = std::get_if<std::int64_t>(&r.at("score"));
            scores << (score ? QString::number(*score) : QStringLiteral("—"));
        }
        return scores;
    }));
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return out;
}

// How many takes the learner's database holds.
int storedCaptures(const QString& dataRoot) {
    using namespace tarvello::app;
    QDirIterator it(dataRoot, {AppDatabase::fileName()}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext()) return -1;
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(it.next()));
    if (!db) return -1;
    const int n = e2e::settledResult(db->run<int>([](Connection& c) {
        return int(std::get<std::int64_t>(c.select("SELECT COUNT(*) FROM captures").at(0).values().at(0)));
    }));
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return n;
}

TEST(SoundDrillInTheApp, ACaughtErrorOpensTheDrillWhoseTakeIsScoredAndStored) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-sound-drill-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    const e2e::PhoneExactTake spoken =
        e2e::buildPhoneExactTake(engined, root.filePath("speech"), QString::fromUtf8(kSentence), 90, 1'500);
    ASSERT_FALSE(spoken.pcm.isEmpty());
    ASSERT_TRUE(sayTheThetaAsS(spoken.planPath));
    // The drill's takes: its first prompt read with its middle word left out, padded so that a
    // take of the prompt's length finds all of it in the joined plan.
    ASSERT_TRUE(QDir().mkpath(root.filePath("drill-speech")));
    const e2e::PhoneExactTake drillSpoken = e2e::buildPhoneExactTake(
        engined, root.filePath("drill-speech"), QString::fromUtf8(kDrillSpeech), 90, 3'000);
    ASSERT_FALSE(drillSpoken.pcm.isEmpty());
    ASSERT_TRUE(QDir().mkpath(root.filePath("drill-wrong-speech")));
    const e2e::PhoneExactTake drillWrong = e2e::buildPhoneExactTake(
        engined, root.filePath("drill-wrong-speech"), QString::fromUtf8(kDrillLine), 90, 3'000);
    ASSERT_FALSE(drillWrong.pcm.isEmpty());
    ASSERT_TRUE(sayTheThetaAsS(drillWrong.planPath));
    const QString planPath = root.filePath("plan.json");
    ASSERT_TRUE(joinPlans({spoken.planPath, drillSpoken.planPath, drillWrong.planPath}, 6'000, planPath));
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_sound_drill")));

    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    {
        tarvello::app::PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("de")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
        // The learner chose the microphone the sentence is spoken into.
        prefs.setString(QStringLiteral("settings.micDeviceId"), QStringLiteral("tv_sound_drill"))
            .waitForFinished();
    }
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    wholeapp::hearThroughPrivateMicrophone(env, planPath, root.path(), QStringLiteral("drill.json"),
                                           QStringLiteral("light"));
    env.insert("E2E_SPEECH_WAV", spoken.wavPath);
    env.insert("E2E_DRILL_SPEECH_WAV", drillSpoken.wavPath);
    env.insert("E2E_DRILL_WRONG_WAV", drillWrong.wavPath);
    // TV_DRILL_TAKES spoken takes in the drill (2 unless set), then a silent one.
    const int spokenTakes = std::max(
        1, qEnvironmentVariableIsSet("TV_DRILL_TAKES") ? qEnvironmentVariableIntValue("TV_DRILL_TAKES") : 2);
    env.insert("E2E_DRILL_TAKES", QString::number(spokenTakes));
    const wholeapp::Launch l = wholeapp::launchSelf(env, root.filePath("drill.json"), root.filePath("data"),
                                                    340'000 + 20'000 * spokenTakes);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("eyebrow").toString().startsWith(QStringLiteral("PRACTICE · SOUND /θ/")))
        << l.result.value("eyebrow").toString().toStdString();
    EXPECT_TRUE(l.result.value("next").toString().endsWith(QStringLiteral("practice 2 of 4")))
        << l.result.value("next").toString().toStdString();
    // The phoneme map, reached from the workspace overview, counts the take's slips on θ.
    EXPECT_NE(l.result.value("mapSlips").toString(), QStringLiteral("0 slips"))
        << l.result.value("mapSlips").toString().toStdString();
    EXPECT_TRUE(l.result.value("mapSlips").toString().endsWith(QStringLiteral(" slips")))
        << l.result.value("mapSlips").toString().toStdString();
    // The placement diagnostic's take ended on its result, with the sounds it heard.
    const QJsonArray diagnostic = l.result.value("diagnosticTexts").toArray();
    EXPECT_TRUE(diagnostic.contains(QStringLiteral("Diagnostic result"))) << wholeapp::why(l);
    EXPECT_TRUE(diagnostic.contains(QStringLiteral("Focus sounds")) &&
                diagnostic.contains(QStringLiteral("Good sounds")));
    const QJsonArray texts = l.result.value("resultTexts").toArray();
    EXPECT_TRUE(texts.contains(QStringLiteral("Next drill →")));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QJsonValue& v) {
        return v.toString().contains(QStringLiteral(" slipped")) ||
               v.toString().startsWith(QStringLiteral("Clean run"));
    }));

    // One stored attempt of θ per spoken take, each a 16 kHz mono WAV in the drills folder that
    // holds all the audio the sound server gave its source while it ran, as the App timed it
    // from the stream's start to the stop (a busy machine delays the stop, not what the server
    // delivers until then).
    QList<QPair<qint64, qint64>> takes;  // audio, source
    static const QRegularExpression recorded(
        QStringLiteral("drill\\.take\\.recorded audio_ms=(\\d+) source_ms=(\\d+)"));
    for (auto m = recorded.globalMatch(l.log); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        takes.append({one.captured(1).toLongLong(), one.captured(2).toLongLong()});
    }
    // The spoken takes (the first, the line said with its sound wrong, the rest), the two started
    // with Space, the silent one.
    ASSERT_EQ(takes.size(), spokenTakes + 4) << wholeapp::why(l);
    const QStringList drills = storedDrills(root.path());
    ASSERT_EQ(drills.size(), spokenTakes + 3) << drills.join(' ').toStdString();
    // Where the spoken take `i` (from 0) was stored, the one said wrong coming second.
    const auto spokenAt = [](int i) { return i == 0 ? 0 : i + 1; };
    // One number for the first take: its result card, its drill row and its session's attempt.
    const QString card = l.result.value("cardScore").toString();
    EXPECT_FALSE(card.isEmpty()) << wholeapp::why(l);
    const QString stored = drills[0].split('|').value(1);
    EXPECT_EQ(card, stored == QStringLiteral("-1") ? QStringLiteral("—") : stored);
    const QStringList attempts = storedDrillScores(root.path());
    ASSERT_FALSE(attempts.isEmpty());
    EXPECT_EQ(attempts.first(), card);
    QStringList lengths;
    for (int i = 0; i < spokenTakes; ++i) {
        SCOPED_TRACE(i + 1);
        const QStringList fields = drills[spokenAt(i)].split('|');
        EXPECT_EQ(fields[0], QStringLiteral("θ"));
        EXPECT_GE(fields[1].toInt(), 0);
        EXPECT_TRUE(fields[2].contains(QStringLiteral("quindle/drills/drill-"))) << fields[2].toStdString();
        QFile take(fields[2]);
        ASSERT_TRUE(take.open(QIODevice::ReadOnly)) << fields[2].toStdString();
        const QByteArray bytes = take.readAll();
        const tarvello::app::WavPcm16 wav = tarvello::app::decodeWav(bytes);
        EXPECT_GT(wav.pcm.size(), 0);
        const qint64 fileMs = tarvello::app::wavDurationMs(bytes);
        const qint64 sourceMs = takes[spokenAt(i)].second;
        EXPECT_EQ(takes[spokenAt(i)].first, fileMs);
        EXPECT_GE(sourceMs, 3500);  // the prompt's take length at least
        // Nothing the source gave is lost: at most its last read may miss the file.
        // What the source gave while it ran is in the file, and nothing more: the chosen
        // microphone hands its audio over as the server plays it.
        EXPECT_LE(std::abs(fileMs - sourceMs), kTakeSlackMs)
            << "file " << fileMs << " ms, source " << sourceMs << " ms";
        // And it is the sentence the room heard, from the microphone the learner chose.
        const double spokenMatch = spokenInTake(wav.pcm, drillSpoken.pcm);
        EXPECT_GT(spokenMatch, 0.6) << "the take does not follow the spoken sentence";
        EXPECT_FALSE(QFile::exists(fields[2] + ".part"));
        lengths << QStringLiteral("%1/%2/%3").arg(fileMs).arg(sourceMs).arg(spokenMatch, 0, 'f', 2);
    }
    RecordProperty("drill_take_file_ms_source_ms_match", lengths.join(' ').toStdString());

    // The first take left "both" out. Each word's sound shows one number on the drill's take
    // card, the result's rows and the zoom on the word; the word left out scores what it does
    // in a reading's review (50), not the missed-sound score of the tolerance. The take's
    // number is the same on its card, its take card's banner and both stored attempts. Drill
    // takes are drill attempts, never takes of History: the captures counted below are the
    // free-speech and diagnostic ones only.
    const QJsonObject first = l.result.value("firstTake").toObject();
    QList<QPair<QString, int>> rows;
    for (const QJsonValue& v : first.value("resultRows").toArray()) rows << rowWordScore(v.toString());
    QStringList words;
    for (const auto& [word, score] : rows) words << word;
    EXPECT_EQ(words, (QStringList{"Oath", "both", "lath"})) << wholeapp::why(l);
    EXPECT_EQ(first.value("takeCardRows"), first.value("resultRows"));
    const QPair<QString, int> leftOut = rowWordScore(first.value("zoomedRow").toString());
    EXPECT_EQ(leftOut, (QPair<QString, int>{QString::fromUtf8(kLeftOut), 50}))
        << first.value("zoomedRow").toString().toStdString();
    // It is told as left out on its row, in the result's line and in the zoom, and given no tongue
    // instruction anywhere.
    EXPECT_TRUE(first.value("zoomedRow").toString().endsWith(QStringLiteral("word left out")))
        << first.value("zoomedRow").toString().toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Left out: both.")))
        << QJsonDocument(texts).toJson().toStdString();
    for (const QJsonValue& v : texts)
        EXPECT_FALSE(v.toString().contains(QStringLiteral("Tongue stayed back on both")))
            << v.toString().toStdString();
    EXPECT_TRUE(first.value("zoomTexts").toArray().contains(QStringLiteral("\"both\" was left out")))
        << QJsonDocument(first.value("zoomTexts").toArray()).toJson().toStdString();
    EXPECT_EQ(first.value("zoomCells").toArray(),
              (QJsonArray{
                  QStringLiteral("WHAT YOU DID|word left out"),
                  QStringLiteral("WHAT TO DO|Read the whole line again and say every word, \"both\" too.")}));
    EXPECT_EQ(first.value("zoomScore").toString(), QString::number(leftOut.second));
    EXPECT_EQ(first.value("zoomEyebrow").toString(), QStringLiteral("WORD · 0.%1S").arg(leftOut.second));
    for (const auto& [word, score] : rows) {
        if (word != QString::fromUtf8(kLeftOut)) {
            EXPECT_GE(score, 85) << word.toStdString() << " was said well";
        }
    }
    EXPECT_TRUE(first.value("banner").toString().startsWith(QStringLiteral("Score %1 —").arg(card)))
        << first.value("banner").toString().toStdString() << " / " << card.toStdString();
    std::printf("first drill take: card %s, rows %s\n", qPrintable(card),
                qPrintable(first.value("resultRows").toVariant().toStringList().join(" | ")));
    std::printf("drill takes (file ms / source ms / match to the spoken sentence): %s\n",
                qPrintable(lengths.join(' ')));

    // The line said with every θ as s ("oʊ s | b oʊ s | l æ s") is a take of the line: each
    // word scored low, told to work the sound, none told as missed.
    const QJsonObject wrong = l.result.value("wrongTake").toObject();
    QStringList wrongWords;
    for (const QJsonValue& v : wrong.value("resultRows").toArray()) {
        const auto [word, score] = rowWordScore(v.toString());
        wrongWords << word;
        EXPECT_LT(score, 40) << v.toString().toStdString();
        EXPECT_TRUE(v.toString().contains(QStringLiteral("work the /θ/"))) << v.toString().toStdString();
        EXPECT_FALSE(v.toString().contains(QStringLiteral("missed"))) << v.toString().toStdString();
    }
    EXPECT_EQ(wrongWords, (QStringList{"Oath", "both", "lath"}))
        << QJsonDocument(wrong).toJson().toStdString();
    EXPECT_LT(wrong.value("cardScore").toString().toInt(), 40) << QJsonDocument(wrong).toJson().toStdString();
    EXPECT_EQ(drills[1].split('|').value(1), wrong.value("cardScore").toString());
    std::printf("drill take with θ said as s: card %s, rows %s\n",
                qPrintable(wrong.value("cardScore").toString()),
                qPrintable(wrong.value("resultRows").toVariant().toStringList().join(" | ")));

    // Space pressed on the window at 1600 and 390 wide started a take at once; its held repeats
    // kept it going, and the next press stopped it well before the take's own end: one take
    // recorded, analysed and stored each time.
    const QJsonArray spaceTakes = l.result.value("spaceTakes").toArray();
    ASSERT_EQ(spaceTakes.size(), 2) << wholeapp::why(l);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject take = spaceTakes[i].toObject();
        SCOPED_TRACE(take.value("width").toString().toStdString());
        EXPECT_TRUE(take.value("recordingAfterRepeats").toBool()) << "a held Space's repeat stopped the take";
        QStringList past;
        for (const QJsonValue& name : take.value("pastThePage").toArray()) past << name.toString();
        EXPECT_EQ(past.join(' ').toStdString(), "") << "the recording drill is wider than its page";
        EXPECT_TRUE(take.value("resultTexts").toArray().contains(QStringLiteral("Next drill →")));
        // The zoom on the first sound's word: its headline's eyebrow gives the word's score as
        // if a time, "WORD · 0.42S".
        static const QRegularExpression eyebrow(QStringLiteral("^WORD · 0\\.(\\d{2,3})S$"));
        const QString zoom = take.value("zoomEyebrow").toString();
        const QRegularExpressionMatch m = eyebrow.match(zoom);
        EXPECT_TRUE(m.hasMatch()) << zoom.toStdString();
        EXPECT_FALSE(take.value("zoomScrollsSideways").toBool()) << "the zoom is wider than the window";
        EXPECT_TRUE(take.value("zoomedRow").toString().contains(QString::number(m.captured(1).toInt())))
            << take.value("zoomedRow").toString().toStdString() << " / " << zoom.toStdString();
        const qint64 sourceMs = takes[spokenTakes + 1 + i].second;
        const qint64 recordedForMs = take.value("recordedForMs").toInteger();
        // The source ran from the first press (not before it) past the repeats to the next press.
        EXPECT_GE(sourceMs, 1000) << "a repeat stopped the take";
        EXPECT_LE(sourceMs, take.value("stoppedAfterMs").toInteger() + kTakeSlackMs)
            << "the take began before the press";
        EXPECT_LT(sourceMs, 3500) << "the press did not stop the take: it ran to its own end";
        const QStringList fields = drills[spokenTakes + 1 + i].split('|');
        EXPECT_EQ(fields[0], QStringLiteral("θ"));
        EXPECT_TRUE(QFile::exists(fields[2])) << fields[2].toStdString();
        std::printf("Space take at %s: recording %lld ms after the press, source %lld ms of %lld ms shown\n",
                    qPrintable(take.value("width").toString()), take.value("startedAfterMs").toInteger(),
                    sourceMs, recordedForMs);
    }

    // The silent take: no row (counted above), no result, the no-speech message.
    EXPECT_TRUE(l.result.value("silentTexts")
                    .toArray()
                    .contains(QStringLiteral("We heard nothing from your microphone")))
        << wholeapp::why(l);
    EXPECT_FALSE(l.result.value("silentResult").toBool());
    EXPECT_TRUE(QDir(QFileInfo(drills.value(0).split('|').value(2)).path())
                    .entryList({QStringLiteral("*.part")}, QDir::Files)
                    .isEmpty());

    // The free-speech take stopped when its drill opened, and was kept (beside the diagnostic's).
    EXPECT_TRUE(l.result.value("captureReady").toBool()) << "the capture take went on under the drill";
    EXPECT_EQ(storedCaptures(root.path()), 2);
}

// What a screen reader does while the drill's result is built: accessibility on, every change
// event's object read as a bridge reads it (names, role, state, children), and the whole tree
// walked every 15 ms. Test-only; one per process.
class AccessibilityReader : public QObject {
  public:
    explicit AccessibilityReader(QWidget* window) : window_(window) {
        instance_ = this;
        QAccessible::setActive(true);
        QAccessible::installUpdateHandler(&AccessibilityReader::onUpdate);
        connect(&walk_, &QTimer::timeout, this, [this] {
            if (window_) read(QAccessible::queryAccessibleInterface(window_), 64);
        });
        walk_.start(15);
    }
    ~AccessibilityReader() override {
        QAccessible::installUpdateHandler(nullptr);
        instance_ = nullptr;
    }
    qint64 reads() const { return reads_; }
    qint64 events() const { return events_; }

  private:
    static void onUpdate(QAccessibleEvent* event) {
        if (!instance_ || !event) return;
        ++instance_->events_;
        instance_->read(event->accessibleInterface(), 2);
    }
    void read(QAccessibleInterface* node, int depth) {
        if (!node || !node->isValid()) return;
        ++reads_;
        (void)node->text(QAccessible::Name);
        (void)node->text(QAccessible::Description);
        (void)node->text(QAccessible::Value);
        (void)node->role();
        (void)node->state();
        (void)node->rect();
        if (QAccessibleInterface* parent = node->parent()) (void)parent->indexOfChild(node);
        if (depth <= 0) return;
        const int children = node->childCount();
        for (int i = 0; i < children; ++i) read(node->child(i), depth - 1);
    }
    static inline AccessibilityReader* instance_ = nullptr;
    QPointer<QWidget> window_;
    QTimer walk_;
    qint64 reads_ = 0;
    qint64 events_ = 0;
};

// One drill take whose result is built while the accessibility reader reads the window
// (E2E_A11Y_READER): the road to the drill as above, the take, its result and the step after it.
class ReadDrillDriver : public SoundDrillDriver {
  public:
    explicit ReadDrillDriver(QWidget* window) : SoundDrillDriver(window), reader_(window) {
        const auto result =
            std::find_if(steps_.begin(), steps_.end(), [](const Step& s) { return s.name == "result"; });
        steps_.erase(result + 1, steps_.end());
        steps_ += QList<Step>{{"read", [] { return true; }, [this] { finish({}); }, 10'000, 2000}};
    }

  private:
    QJsonObject result() const override {
        return {{"resultTexts", QJsonArray::fromStringList(resultTexts_)},
                {"reads", reader_.reads()},
                {"events", reader_.events()},
                {"accessibilityActive", QAccessible::isActive()}};
    }
    AccessibilityReader reader_;
};

// The sound server ends during the drill's take (E2E_END_PULSE): the take ends at once, refused
// with the sentence that says the microphone went away, and the App goes on.
class ServerGoneDrillDriver : public SpokenDrillTakeDriver {
  public:
    explicit ServerGoneDrillDriver(QWidget* window) : SpokenDrillTakeDriver(window, "gone-recording") {
        steps_ += QList<Step>{
            {"server-gone", [this] { return visibleNamed(window_, "drill-stop") != nullptr; },
             [] { QProcess::execute("pactl", {"exit"}); }, 10'000, 1000},
            {"mic-lost", [this] { return visibleNamed(window_, "drill-error-banner") != nullptr; },
             [this] {
                 for (QLabel* label : visibleNamed(window_, "drill-error-banner")->findChildren<QLabel*>())
                     texts_ << label->text();
                 resultShown_ = visibleNamed(window_, "drill-result-screen") != nullptr;
                 recordAgain_ = enabledButton(window_, "drill-try-again") != nullptr;
                 shoot("mic-lost-1280");
                 voice_.kill();
                 voice_.waitForFinished(3000);
                 finish({});
             },
             60'000, 0},
        };
    }

  private:
    QJsonObject result() const override {
        return {{"lostTexts", QJsonArray::fromStringList(texts_)},
                {"lostResult", resultShown_},
                {"recordAgain", recordAgain_}};
    }
    QStringList texts_;
    bool resultShown_ = false, recordAgain_ = false;
};

using Pairs = QList<std::pair<QString, QString>>;

// A run that reaches the drill as above and ends on what the driver of `env` checks: the learner
// speaks German, practises American English on the drill's microphone; `result` names the run's
// result file, `prefs` and `env` add to what every such run is given. `spoken` is the
// free-speech sentence said with θ as s.
std::optional<wholeapp::Launch> launchShortDrill(const QTemporaryDir& root,
                                                 const wholeapp::PrivateDisplay& display,
                                                 const e2e::PhoneExactTake& spoken, const QString& result,
                                                 const Pairs& prefs, const Pairs& extraEnv) {
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    if (!pulse.addSinkMicrophone(QStringLiteral("tv_sound_drill"))) {
        ADD_FAILURE() << "no microphone on the private server";
        return std::nullopt;
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(root.path(), display.display(), engined, QString());
    if (!wholeapp::seedLocalModels(
            root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")))) {
        ADD_FAILURE() << "the models were not seeded";
        return std::nullopt;
    }
    {
        tarvello::app::PreferenceStore store(root.filePath("data/tarvello/preferences.json"));
        store.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        for (const auto& [k, v] : Pairs{{"settings.l1Language", "de"},
                                        {"settings.l2Language", "en-US"},
                                        {"settings.micDeviceId", "tv_sound_drill"}} +
                                      prefs)
            store.setString(k, v).waitForFinished();
    }
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QHash<QString, QString> standIns = e2e::phoneExactEnvironment(spoken.planPath);
    for (auto it = standIns.begin(); it != standIns.end(); ++it) env.insert(it.key(), it.value());
    for (const auto& [k, v] : Pairs{{"PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER")},
                                    {"PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG")},
                                    {"E2E_PREFIX", root.filePath("prefix")},
                                    {"E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots},
                                    {"E2E_RESULT", root.filePath(result)},
                                    {"E2E_THEME", QStringLiteral("light")},
                                    {"E2E_SPEECH_WAV", spoken.wavPath},
                                    {"E2E_SINK", PrivatePulse::kSink}} +
                                  extraEnv)
        env.insert(k, v);
    return wholeapp::launchSelf(env, root.filePath(result), root.filePath("data"), 240'000);
}

// The setting of a short drill run: its display, folder and the free-speech sentence said with θ as
// s, which the microphone hears on the road to the drill.
class ShortDrill : public ::testing::Test {
  protected:
    void SetUp() override {
        TV_REQUIRE_PULSE();
        ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
        spoken = e2e::buildPhoneExactTake(qEnvironmentVariable("TV_ENGINED_PROGRAM"), root.filePath("speech"),
                                          QString::fromUtf8(kSentence), 90, 1'500);
        ASSERT_FALSE(spoken.pcm.isEmpty());
        ASSERT_TRUE(sayTheThetaAsS(spoken.planPath));
    }
    wholeapp::PrivateDisplay display;
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/tarvello-short-drill-XXXXXX")};
    e2e::PhoneExactTake spoken;
};

// A drill take clipped at full scale is refused as phrase practice refuses one, and stored nowhere.
TEST_F(ShortDrill, AClippedDrillTakeIsRefusedWithTheTooLoudNoticeAndStoresNothing) {
    // Six seconds of a 200 Hz square wave at full scale: longer than the drill's take.
    QByteArray square;
    for (int i = 0; i < 16'000 * 6; ++i) {
        const qint16 sample = (i / 40) % 2 ? 32767 : -32768;
        square.append(reinterpret_cast<const char*>(&sample), 2);
    }
    const QString clipped = root.filePath("clipped.wav");
    {
        QFile out(clipped);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(tarvello::app::wrapPcmAsWav(square));
    }
    const std::optional<wholeapp::Launch> launched =
        launchShortDrill(root, display, spoken, "clipped.json", {}, {{"E2E_CLIPPED_WAV", clipped}});
    (void)tarvello::host::testing::privatePulse()->pactl({"unload-module", "module-remap-source"});
    ASSERT_TRUE(launched);
    const wholeapp::Launch& l = *launched;
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("clippedTexts")
                    .toArray()
                    .contains(QStringLiteral("Too loud — move back or lower your input volume")))
        << wholeapp::why(l);
    EXPECT_FALSE(l.result.value("clippedResult").toBool()) << "a clipped take was scored";
    EXPECT_TRUE(l.result.value("recordAgain").toBool());
    EXPECT_TRUE(l.log.contains(QLatin1String("drill.take.recorded"))) << "the take was recorded";
    EXPECT_TRUE(storedDrills(root.path()).isEmpty()) << "a clipped take was stored";
    EXPECT_TRUE(storedDrillScores(root.path()).isEmpty());
}

// A learner of Russian says /ɕ/ as /t/ in every word of the /ɕ/ drill's first line, on the
// capture screen and then in the drill the caught error opens: every row of the drill's result
// reads "work the /ɕ/" (the English interface's text), none "close on /ɕ/", however Russian's
// word thresholds lie.
TEST(SoundDrillInTheApp, ARussianSoundSaidWrongThroughoutReadsAsOneToWorkOn) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-russian-drill-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    // The drill's first /ɕ/ line, as the shipped content holds it.
    QFile content(e2e::sourcePath(QStringLiteral("/assets/drill_content.ru-RU.json")));
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    QString line;
    for (const QJsonValue& p :
         QJsonDocument::fromJson(content.readAll()).object().value("phonemes").toArray())
        if (p.toObject().value("symbol").toString() == QStringLiteral("ɕ"))
            line = p.toObject().value("sentences").toArray().at(0).toObject().value("text").toString();
    ASSERT_FALSE(line.isEmpty()) << "no /ɕ/ drill in the Russian content";
    ASSERT_TRUE(QDir().mkpath(root.filePath("speech")));
    const e2e::PhoneExactTake spoken =
        e2e::buildPhoneExactTake(qEnvironmentVariable("TV_ENGINED_PROGRAM"), root.filePath("speech"), line,
                                 90, 3'000, QStringLiteral("ru-RU"), QStringLiteral("ru"));
    ASSERT_FALSE(spoken.pcm.isEmpty());
    ASSERT_TRUE(saySoundAs(spoken.planPath, QStringLiteral("ɕ"), QStringLiteral("t")));
    const std::optional<wholeapp::Launch> launched =
        launchShortDrill(root, display, spoken, "russian.json", {{"settings.l2Language", "ru-RU"}},
                         {{"E2E_WRONG_THROUGHOUT", "1"}});
    (void)tarvello::host::testing::privatePulse()->pactl({"unload-module", "module-remap-source"});
    ASSERT_TRUE(launched);
    const wholeapp::Launch& l = *launched;
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QJsonArray rows = l.result.value("wrongRows").toArray();
    ASSERT_FALSE(rows.isEmpty()) << wholeapp::why(l);
    for (const QJsonValue& v : rows) {
        EXPECT_TRUE(v.toString().contains(QStringLiteral("work the /ɕ/"))) << v.toString().toStdString();
        EXPECT_FALSE(v.toString().contains(QStringLiteral("close on"))) << v.toString().toStdString();
    }
    std::printf("Russian drill with ɕ said as t: rows %s\n",
                QJsonDocument(rows).toJson(QJsonDocument::Compact).constData());
}

// A desktop session's accessibility service on the display: a session bus of its own and
// at-spi2-core's bus launcher on it. An App on that session with accessibility always on (as with
// a screen reader running) turns accessibility on, and its widgets report their changes.
class AccessibilitySession {
  public:
    explicit AccessibilitySession(const QString& display) {
        const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        if (!QFileInfo::exists(launcher)) {
            why_ = "at-spi2-core is not installed";
            return;
        }
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address")});
        QElapsedTimer waited;
        waited.start();
        QByteArray out;
        while (!out.contains('\n') && waited.elapsed() < 20'000 && bus_.state() != QProcess::NotRunning) {
            bus_.waitForReadyRead(200);
            out += bus_.readAllStandardOutput();
        }
        address_ = QString::fromUtf8(out.trimmed());
        if (address_.isEmpty()) {
            why_ = "the session bus did not start";
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        env.insert(QStringLiteral("DISPLAY"), display);
        launcher_.setProcessEnvironment(env);
        launcher_.start(launcher, {});
        if (!launcher_.waitForStarted(10'000)) why_ = "at-spi-bus-launcher did not start";
    }
    ~AccessibilitySession() {
        // The launcher takes its accessibility bus, and the registry on it, along.
        for (QProcess* p : {&launcher_, &bus_}) {
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
        }
    }
    // Empty once the service runs.
    const std::string& why() const { return why_; }
    // What the App is given to join the session with accessibility on.
    QList<std::pair<QString, QString>> environment() const {
        return {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    }

  private:
    QProcess bus_, launcher_;
    QString address_;
    std::string why_;
};

// A screen reader reads the window while the drill's result is built (the App died so twice in 40
// takes): the result shows and the App lives.
TEST_F(ShortDrill, ADrillResultBuiltWhileAScreenReaderReadsTheWindowShows) {
    const AccessibilitySession session(display.display());
    ASSERT_EQ(session.why(), std::string());
    const std::optional<wholeapp::Launch> launched = launchShortDrill(
        root, display, spoken, "read.json", {},
        Pairs{{"E2E_A11Y_READER", "1"}, {"E2E_DRILL_SPEECH_WAV", spoken.wavPath}} + session.environment());
    (void)tarvello::host::testing::privatePulse()->pactl({"unload-module", "module-remap-source"});
    ASSERT_TRUE(launched);
    const wholeapp::Launch& l = *launched;
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_FALSE(l.result.value("resultTexts").toArray().isEmpty()) << wholeapp::why(l);
    EXPECT_GT(l.result.value("reads").toInteger(), 1000) << "the reader read the window";
    // Without accessibility on, the widgets report nothing and only the reader's walk reads.
    EXPECT_TRUE(l.result.value("accessibilityActive").toBool()) << wholeapp::why(l);
    EXPECT_GT(l.result.value("events").toInteger(), 100) << "the reader read what the widgets reported";
    std::printf("screen reader: %lld reads, %lld events\n", l.result.value("reads").toInteger(),
                l.result.value("events").toInteger());
    EXPECT_FALSE(l.log.contains(QLatin1String("fatal_signal"))) << wholeapp::why(l);
}

// The sound server ends during a drill take (a headset switched off, PulseAudio restarted): the App
// lives and the take is refused with the sentence saying the microphone went away, in the
// interface language. Last, as the server is started again after it.
TEST_F(ShortDrill, ADrillTakeWhoseSoundServerEndsIsRefusedWithTheSentenceAndTheAppLives) {
    const std::optional<wholeapp::Launch> launched = launchShortDrill(
        root, display, spoken, "gone.json", {{"settings.uiLanguage", "de"}}, {{"E2E_END_PULSE", "1"}});
    tarvello::host::testing::restartPrivatePulse();
    ASSERT_TRUE(launched);
    const wholeapp::Launch& l = *launched;
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("lostTexts")
                    .toArray()
                    .contains(QStringLiteral("Das Mikrofon ist während des Takes weggefallen.")))
        << wholeapp::why(l);
    EXPECT_FALSE(l.result.value("lostResult").toBool()) << "a take the microphone left was scored";
    EXPECT_TRUE(l.result.value("recordAgain").toBool());
    EXPECT_FALSE(l.log.contains(QLatin1String("fatal_signal"))) << wholeapp::why(l);
}
}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        if (qEnvironmentVariableIsSet("E2E_A11Y_READER"))
            return std::shared_ptr<SoundDrillDriver>(std::make_shared<ReadDrillDriver>(window));
        if (qEnvironmentVariableIsSet("E2E_END_PULSE"))
            return std::shared_ptr<SoundDrillDriver>(std::make_shared<ServerGoneDrillDriver>(window));
        if (qEnvironmentVariableIsSet("E2E_CLIPPED_WAV"))
            return std::shared_ptr<SoundDrillDriver>(std::make_shared<ClippedDrillDriver>(window));
        if (qEnvironmentVariableIsSet("E2E_WRONG_THROUGHOUT"))
            return std::shared_ptr<SoundDrillDriver>(std::make_shared<WrongThroughoutDrillDriver>(window));
        return std::make_shared<SoundDrillDriver>(window);
    });
}
