// One take on the whole road, under Xvfb: the host with the built App library, a learner
// past the onboarding, a private PulseAudio whose default source hears espeak-ng speech,
// engined with the scripted recogniser stand-ins. The launched side drives the window as a
// learner would, by object names: capture from the shell, Record, eight seconds of speech,
// Pause, a word of the paused review opened in the word coach 1600 and 390 wide, Stop; the
// take's review; then History, the take's row under today, and its detail, where Re-analyze
// shows its progress at 1600 and at 390 px (the engine held meanwhile) until the refined take
// replaces it; a scripted take, whose view controls stand in place once the window is 2300 wide.
// It reads what each screen shows (accessible names, the metric labels) and saves a screenshot
// of each into the build tree; the test side checks what it saw.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QDragEnterEvent>
#include <QDropEvent>

#include <signal.h>
#include <unistd.h>

#include "engine/db/app_database.hpp"
#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"
#include "testsupport/e2e/speech_wav.hpp"
#include "util/wav/wav_utils.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;

// The usage events the app stored, oldest first, as "kind payload"; read after it exited.
QStringList storedUsageEvents(const QString& databasePath) {
    using namespace tarvello::app;
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(databasePath));
    if (!db) return {};
    const QStringList out = e2e::settledResult(db->run<QStringList>([](Connection& c) {
        QStringList rows;
        for (const ResultRow& r :
             c.select("SELECT event_kind, payload_json FROM usage_events ORDER BY at, id")) {
            const auto* kind = std::get_if<std::string>(&r.at("event_kind"));
            const auto* payload = std::get_if<std::string>(&r.at("payload_json"));
            rows << QString::fromStdString(kind ? *kind : std::string()) + u' ' +
                        QString::fromStdString(payload ? *payload : std::string());
        }
        return rows;
    }));
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return out;
}

// The practice sessions of kind "capture" the app stored, oldest first, as
// "status done_count source_capture_id attempts"; read after it exited.
QStringList storedCaptureSessions(const QString& databasePath) {
    using namespace tarvello::app;
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(databasePath));
    if (!db) return {};
    const QStringList out = e2e::settledResult(db->run<QStringList>([](Connection& c) {
        QStringList rows;
        for (const ResultRow& r : c.select(
                 "SELECT s.status, s.done_count, s.source_capture_id, "
                 "(SELECT COUNT(*) FROM exercise_attempt a WHERE a.session_id = s.id AND a.status = "
                 "'completed') AS attempts FROM exercise_session s WHERE s.kind = 'capture' ORDER BY s.id")) {
            const auto text = [&r](const char* column) {
                const auto& v = r.at(column);
                if (const auto* t = std::get_if<std::string>(&v)) return QString::fromStdString(*t);
                if (const auto* n = std::get_if<std::int64_t>(&v)) return QString::number(*n);
                return QStringLiteral("null");
            };
            rows << text("status") + u' ' + text("done_count") + u' ' +
                        (text("source_capture_id") == u"null" ? QStringLiteral("none")
                                                              : QStringLiteral("take")) +
                        u' ' + text("attempts");
        }
        return rows;
    }));
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return out;
}

// ---------------------------------------------------------------------------------------
// The launched side: the host with a driver.

// The first shown widget called `name` under `root`.
QWidget* shown(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// What assistive technology reads as the widget's name (the transcript blocks paint their
// words and name themselves by them).
QString spokenName(QWidget* w) {
    if (!w) return {};
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : w->accessibleName();
}

// The live transcript: its scored words once there are any, else the text shown in their place.
QString liveTranscript(QWidget* capture) {
    if (QWidget* words = shown(capture, "capture-transcript-block")) return spokenName(words);
    return spokenName(shown(capture, "live-transcript-text"));
}

// A label's text; the accessible name of the toolkit's own text widgets.
QString labelText(QWidget* root, const QString& name) {
    QWidget* w = shown(root, name);
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    return w ? w->accessibleName() : QString();
}

void press(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The engined processes this App started (its children, and theirs).
QList<pid_t> engineProcesses() {
    QList<pid_t> out, open{getpid()};
    while (!open.isEmpty()) {
        const pid_t pid = open.takeFirst();
        for (const QString& task :
             QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
            if (!children.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& child : children.readAll().split(' ')) {
                const pid_t c = static_cast<pid_t>(child.trimmed().toLongLong());
                if (c <= 0) continue;
                open << c;
                QFile comm(QStringLiteral("/proc/%1/comm").arg(c));
                if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "engined") out << c;
            }
        }
    }
    return out;
}

// Drives one take along the road, one step at a time: a step waits for its screen (with a
// limit of its own), lets it paint, acts, and hands on. A step that never sees its screen
// ends the run with a picture of what was there instead.
class RoadDriver : public QObject {
  public:
    explicit RoadDriver(QWidget* window) : window_(window), shots_(qEnvironmentVariable("E2E_SHOTS")) {
        clock_.start();
        buildSteps();
        connect(&poll_, &QTimer::timeout, this, [this] { tick(); });
        poll_.start(50);
    }
    ~RoadDriver() override { stopSpeech(); }

  private:
    struct Step {
        QString name;
        std::function<bool()> ready;
        std::function<void()> act;
        int timeoutMs = 30'000;
        int settleMs = 600;  // painted and quiet before the step acts
    };

    void buildSteps() {
        const auto log = [] { return wholeapp::captureLogs(qEnvironmentVariable("XDG_DATA_HOME")); };
        steps_ = {
            {"home",
             [this, log] {
                 // The engine has warmed, so Record goes straight to the count-in.
                 return shown(window_, "home-shell") && shown(window_, "nav-capture") &&
                        log().contains(QLatin1String("first_launch.report"));
             },
             [this] { press(shown(window_, "nav-capture")); }, 90'000},
            {"ready", [this] { return enabledIn("capture-screen", "capture-ready-prompt-record"); },
             [this] {
                 screen_["ready"] = seen(shown(window_, "capture-screen"));
                 shoot("ready");
                 press(shown(window_, "capture-ready-prompt-record"));
             }},
            {"recording",
             [this] {
                 QWidget* capture = shown(window_, "capture-screen");
                 return shown(capture, "capture-recording-body") && !shown(capture, "capture-starting") &&
                        wholeapp::micFlows();
             },
             [this] {
                 // The speech starts with the take, however long the engine took to start it.
                 startSpeech(qEnvironmentVariable("E2E_SPEECH_WAV"));
                 recordingFrom_ = clock_.elapsed();
             },
             60'000, 0},
            // Late in the take, when the live transcript has caught up with the speech.
            {"recording-shot", [this] { return clock_.elapsed() - recordingFrom_ >= 7500; },
             [this] {
                 QWidget* capture = shown(window_, "capture-screen");
                 screen_["recording"] = seen(capture);
                 live_ = liveTranscript(capture);
                 shoot("recording");
             },
             20'000, 0},
            // Paused late in the take: the review of the take so far, whose words open the coach.
            {"pause",
             [this] {
                 return clock_.elapsed() - recordingFrom_ >= 8500 &&
                        shown(shown(window_, "capture-screen"), "capture-recording-bottom-pause");
             },
             [this] {
                 QWidget* capture = shown(window_, "capture-screen");
                 const QString now = liveTranscript(capture);
                 if (!now.isEmpty()) live_ = now;
                 press(shown(capture, "capture-recording-bottom-pause"));
                 stopSpeech();
                 takeSize_ = window_->size();
                 window_->resize(1600, 900);
             },
             20'000, 0},
        };
        // A word of the paused review tapped wide and narrow: the coach opens on it over the whole
        // window and the take waits under it; Escape closes it.
        for (const int width : {1600, 390}) {
            const QString w = QString::number(width);
            steps_ << Step{"paused-" + w,
                           [this, width] {
                               QWidget* capture = shown(window_, "capture-screen");
                               return window_->width() == width && shown(capture, "capture-paused-stop") &&
                                      shown(capture, "capture-transcript-block") &&
                                      !shown(window_, "word-coach-dialog");
                           },
                           [this, w] {
                               QWidget* capture = shown(window_, "capture-screen");
                               shoot("paused-" + w);
                               QWidget* block = shown(capture, "capture-transcript-block");
                               pausedWords_ = spokenName(block);
                               QTest::mouseClick(block, Qt::LeftButton, {},
                                                 QPoint(6, std::min(16, block->height() / 2)));
                           },
                           20'000, 1200}
                   << Step{"live-coach-" + w,
                           [this] {
                               QWidget* dialog = shown(window_, "word-coach-dialog");
                               return dialog && shown(dialog, "phoneme-chip-0");
                           },
                           [this, w] {
                               QWidget* dialog = shown(window_, "word-coach-dialog");
                               QWidget* capture = shown(window_, "capture-screen");
                               liveCoach_[w] = QJsonObject{
                                   {"header",
                                    QJsonArray::fromStringList(seen(shown(dialog, "word-coach-header")))},
                                   {"fillsWindow", dialog->size() == window_->size()},
                                   {"route", shown(window_, "word-coach-route") != nullptr},
                                   {"takeWaits", shown(capture, "capture-paused-stop") != nullptr},
                                   {"words", pausedWords_}};
                               shoot("live-coach-" + w);
                               QTest::keyClick(
                                   QApplication::focusWidget() ? QApplication::focusWidget() : window_.data(),
                                   Qt::Key_Escape);
                           },
                           20'000, 1200}
                   << Step{"live-coach-closed-" + w,
                           [this] {
                               return !shown(window_, "word-coach-dialog") &&
                                      shown(shown(window_, "capture-screen"), "capture-paused-stop");
                           },
                           [this, width] {
                               if (width == 1600)
                                   window_->resize(390, 844);
                               else
                                   window_->resize(takeSize_);
                           },
                           20'000, 600};
        }
        steps_ << QList<Step>{
            {"stop",
             [this] {
                 return window_->size() == takeSize_ &&
                        shown(shown(window_, "capture-screen"), "capture-paused-stop");
             },
             [this] { press(shown(shown(window_, "capture-screen"), "capture-paused-stop")); }, 20'000, 600},
            // The review once the background re-analysis of the whole take has ended.
            {"review",
             [this, log] { return detailShown() && log().contains(QLatin1String("capture.refine.finish")); },
             [this] {
                 review_ = detailRead();
                 shoot("review");
                 press(shown(window_, "nav-history"));
             },
             90'000, 1500},
            {"history",
             [this] {
                 return row() != nullptr &&
                        shown(shown(window_, "history-screen"),
                              "history-day-" + QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
             },
             [this] {
                 QWidget* list = shown(window_, "history-screen");
                 screen_["history"] = seen(list);
                 QJsonArray rows;
                 for (QWidget* w : list->findChildren<QWidget*>())
                     if (w->isVisible() && isRow(w)) rows.append(w->accessibleName());
                 history_ = {
                     {"rows", rows},
                     {"rowTitle", labelText(row(), "history-capture-title")},
                     {"today",
                      spokenName(
                          shown(shown(list, "history-day-" +
                                                QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)),
                                "history-day-toggle"))},
                     // The wide window's side rail shows the take the list marks.
                     {"rail", QJsonArray::fromStringList(seen(shown(list, "history-side-rail")))}};
                 shoot("history");
                 press(row());
             },
             20'000, 1000},
            {"detail", [this] { return detailShown() && shown(window_, "WaveformReview.playButton"); },
             [this] {
                 detail_ = detailRead();
                 shoot("detail");
                 // The toolbar's view menu, opened, then closed again by the next step.
                 press(shown(shown(window_, "history-detail-screen"), "review-view-menu"));
             },
             20'000, 1500},
            {"detail-view-menu", [this] { return shown(window_, "review-view-menu-content") != nullptr; },
             [this] {
                 QWidget* menu = shown(window_, "review-view-menu-content");
                 QJsonArray extras;
                 for (const char* key : {"review-view-word-scores-control", "review-view-compare-control"})
                     if (shown(menu, key)) extras.append(QString::fromLatin1(key));
                 detail_["viewMenu"] = extras;
                 shoot("detail-view-menu");
                 press(shown(shown(window_, "history-detail-screen"), "review-view-menu"));
                 // The first word of the transcript: said on its own.
                 QWidget* block = shown(shown(window_, "history-detail-screen"), "history-detail-transcript");
                 QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(6, std::min(16, block->height() / 2)));
             },
             20'000, 1500},
            // The tapped word in the word coach, over the detail; closed, the detail is back.
            {"word-coach",
             [this] {
                 QWidget* dialog = shown(window_, "word-coach-dialog");
                 return dialog && shown(dialog, "phoneme-chip-0") && shown(dialog, "word-coach-close");
             },
             [this] {
                 stopSpeech();
                 QWidget* dialog = shown(window_, "word-coach-dialog");
                 screen_["word-coach"] = seen(dialog);
                 auto* drill = qobject_cast<QAbstractButton*>(shown(dialog, "word-coach-drill"));
                 wordTake_ = {{"chips", shown(dialog, "phoneme-chip-0") != nullptr},
                              {"history", shown(dialog, "word-history-section") != nullptr},
                              {"texts", QJsonArray::fromStringList(seen(dialog))},
                              {"drillButton", drill ? drill->accessibleName() : QString()}};
                 shoot("word-coach");
                 // The workbench is on: the footer's drill opens the sound's drill in the shell.
                 press(drill ? drill : shown(dialog, "word-coach-close"));
             },
             20'000, 800},
            {"word-coach-drill",
             [this] {
                 return !shown(window_, "word-coach-dialog") && shown(window_, "practice-session-host");
             },
             [this] {
                 wordTake_["drill"] =
                     QJsonArray::fromStringList(seen(shown(window_, "practice-session-host")));
                 shoot("word-coach-drill");
                 // Back from the drill, nothing practised: the detail is there again.
                 QWidget* host = shown(window_, "practice-session-host");
                 QWidget* close = shown(host, "practice-close");
                 press(close ? close : shown(host, "desktop-header-back"));
             },
             30'000, 1500},
            // Re-analyze, pressed at 1600 and again at 390 px: its progress over the detail until
            // the refined take replaces it.
            {"reanalyze",
             [this] {
                 QWidget* again = shown(shown(window_, "history-detail-screen"), "history-detail-reanalyze");
                 return detailShown() && !shown(window_, "word-coach-dialog") && again && again->isEnabled();
             },
             [this] { wholeapp::resizeOnScreen(window_, 1600, 1000); }, 20'000, 800},
        };
        for (const QSize size : {QSize(1600, 1000), QSize(390, 844)}) {
            const QString w = QString::number(size.width());
            steps_ << Step{"reanalyze-" + w,
                           [this, size] {
                               return wholeapp::wholeOnScreenAt(window_, size.width()) && detailShown() &&
                                      reanalyseReady();
                           },
                           [this] {
                               // The engine is held while the learner looks at the progress, as a
                               // slow machine keeps it: the stand-ins answer in about 0.1 s.
                               holdEngine(true);
                               pressReanalyse();
                           },
                           20'000, 800}
                   << Step{"reanalyzing-" + w,
                           [this] { return shown(window_, "history-detail-reanalyzing") != nullptr; },
                           [this, w] {
                               QWidget* card = shown(shown(window_, "history-detail-reanalyzing"),
                                                     "analyzing-progress-card");
                               QJsonObject at{{"title", spokenName(card)}};
                               if (card)
                                   at["inWindow"] = window_->rect().contains(
                                       QRect(card->mapTo(window_, QPoint()), card->size()));
                               reanalysis_[w] = at;
                               shoot("reanalyzing-" + w);
                               holdEngine(false);
                           },
                           20'000, 800}
                   << Step{"reanalyzed-" + w,
                           [this] {
                               return !shown(window_, "history-detail-reanalyzing") && detailShown() &&
                                      reanalyseReady();
                           },
                           [this, w, size] {
                               QJsonObject at = reanalysis_.value(w).toObject();
                               at["pill"] = reanalyseText();
                               reanalysis_[w] = at;
                               shoot("reanalyzed-" + w);
                               if (size.width() == 1600)
                                   wholeapp::resizeOnScreen(window_, 390, 844);
                               else
                                   window_->resize(takeSize_);
                           },
                           200'000, 800};
        }
        steps_ << QList<Step>{
            {"detail-again",
             [this] {
                 return window_->size() == takeSize_ && detailShown() && !shown(window_, "word-coach-dialog");
             },
             [this] {
                 // Played with the output muted: the window's overlay warns before the take plays.
                 pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"});
                 press(shown(shown(window_, "history-detail-screen"), "WaveformReview.playButton"));
             },
             20'000, 1500},
            {"low-volume", [this] { return shown(window_, "low-volume-notice") != nullptr; },
             [this] {
                 QWidget* banner = shown(window_, "low-volume-notice");
                 lowVolume_ = {{"texts", QJsonArray::fromStringList(seen(banner))},
                               {"inWindow", banner->window() == window_->window()}};
                 shoot("low-volume");
                 pactl({"set-sink-mute", "@DEFAULT_SINK@", "0"});
                 press(shown(banner, "low-volume-notice-close"));
                 press(shown(window_, "nav-capture"));
             },
             20'000, 800},
            // Back on the capture destination: the screen under the review is ready again.
            {"again",
             [this] {
                 return enabledIn("capture-screen", "capture-ready-prompt-record") &&
                        !shown(window_, "history-detail-screen");
             },
             [this] {
                 screen_["again"] = seen(shown(window_, "capture-screen"));
                 press(shown(shown(window_, "capture-screen"), "capture-practice-script"));
             },
             20'000, 300},
            // "Practice your script": the picker's random text opens a capture screen for it.
            {"picker", [this] { return shown(window_, "script-picker") != nullptr; },
             [this] {
                 shoot("script-picker");
                 press(shown(shown(window_, "script-picker"), "script-picker-random"));
             },
             20'000, 500},
            {"script",
             [this] {
                 auto* record = qobject_cast<QAbstractButton*>(
                     shown(shown(window_, "capture-screen"), "capture-ready-prompt-record"));
                 return !scriptScreen().isEmpty() && record && record->isEnabled();
             },
             [this, log] {
                 screen_["script"] = scriptScreen();
                 shoot("script");
                 refinedBefore_ = log().count(QLatin1String("capture.refine.finish"));
                 press(shown(shown(window_, "capture-screen"), "capture-ready-prompt-record"));
             },
             20'000, 500},
            // The text read aloud: a scripted take, which the refiner compares with its live reading.
            {"script-recording",
             [this] {
                 QWidget* capture = shown(window_, "capture-screen");
                 return shown(capture, "capture-recording-bottom-stop") &&
                        !shown(capture, "capture-starting") && wholeapp::micFlows();
             },
             [this] {
                 startSpeech(qEnvironmentVariable("E2E_SPEECH_WAV"));
                 recordingFrom_ = clock_.elapsed();
                 scriptView_["menuAt1600"] = viewControls();
                 window_->resize(2300, window_->height());
             },
             60'000, 0},
            // A window 2300 wide shows the reading's view controls in place of "View", though
            // the sidebar and the rail leave the screen narrower than 2200.
            {"script-2300", [this] { return window_->width() == 2300 && viewControls() == u"inline"; },
             [this] {
                 QWidget* capture = shown(window_, "capture-screen");
                 scriptView_["at2300"] = viewControls();
                 scriptView_["screenWidth"] = capture ? capture->width() : 0;
                 // Wider than the display: the window's own picture shows it whole.
                 const QString file = QDir(shots_).filePath(QStringLiteral("script-recording-2300.png"));
                 if (window_->window()->grab().save(file)) shotFiles_.append(file);
                 window_->resize(takeSize_);
             },
             10'000, 300},
            {"script-stop",
             [this] {
                 if (clock_.elapsed() - recordingFrom_ < 6000) return false;
                 // A reading that reached the script's end may have stopped by itself.
                 return true;
             },
             [this] {
                 shoot("script-recording");
                 stopSpeech();
                 if (QWidget* stop = shown(shown(window_, "capture-screen"), "capture-recording-bottom-stop"))
                     press(stop);
             },
             20'000, 0},
            {"script-refined",
             [this, log] { return log().count(QLatin1String("capture.refine.finish")) > refinedBefore_; },
             [this] {
                 shoot("script-review");
                 // A word of the scripted take's review: the word coach opens on it.
                 QWidget* block = shown(shown(window_, "history-detail-screen"), "history-detail-transcript");
                 QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(6, std::min(16, block->height() / 2)));
             },
             90'000, 1500},
            {"script-coach", [this] { return shown(window_, "word-coach-dialog") != nullptr; },
             [this] {
                 shoot("script-coach");
                 finish(QString());
             },
             20'000, 800},
        };
    }

    // How the recording script take offers its view controls: "menu" behind "View", "inline"
    // in place, "none" when neither shows.
    QString viewControls() const {
        QWidget* capture = shown(window_, "capture-screen");
        if (shown(capture, "script-reader-view-menu-content") && !shown(capture, "script-reader-view-menu"))
            return QStringLiteral("inline");
        if (shown(capture, "script-reader-view-menu")) return QStringLiteral("menu");
        return QStringLiteral("none");
    }

    // The capture screen pushed for a chosen text, ready to read it: its texts, eyebrow first.
    QStringList scriptScreen() const {
        const QStringList texts = seen(shown(window_, "capture-screen"));
        return !texts.isEmpty() && texts.at(0).contains(QStringLiteral(" · SCRIPT · READY")) ? texts
                                                                                             : QStringList();
    }

    static bool isRow(QWidget* w) {
        static const QRegularExpression name(QStringLiteral("^history-capture-\\d+$"));
        return name.match(w->objectName()).hasMatch();
    }
    QWidget* row() const {
        QWidget* list = shown(window_, "history-screen");
        if (!list) return nullptr;
        for (QWidget* w : list->findChildren<QWidget*>())
            if (w->isVisible() && isRow(w)) return w;
        return nullptr;
    }

    // The button `key` of the shown `screen` is there and can be pressed.
    bool enabledIn(const char* screen, const char* key) const {
        auto* button = qobject_cast<QAbstractButton*>(shown(shown(window_, screen), key));
        return button && button->isEnabled();
    }

    // Re-analysis is a pill where the header's line holds it, else an entry of its menu.
    QAbstractButton* reanalysePill() const {
        return qobject_cast<QAbstractButton*>(
            shown(shown(window_, "history-detail-screen"), "history-detail-reanalyze"));
    }
    QAction* reanalyseEntry() const {
        QWidget* detail = shown(window_, "history-detail-screen");
        return detail ? detail->findChild<QAction*>(QStringLiteral("history-detail-reanalyze")) : nullptr;
    }
    bool reanalyseReady() const {
        if (QAbstractButton* pill = reanalysePill()) return pill->isEnabled();
        QAction* entry = reanalyseEntry();
        return entry && entry->isEnabled();
    }
    QString reanalyseText() const {
        if (QAbstractButton* pill = reanalysePill()) return pill->text();
        QAction* entry = reanalyseEntry();
        return entry ? entry->text() : QString();
    }
    void pressReanalyse() {
        if (QAbstractButton* pill = reanalysePill())
            press(pill);
        else if (QAction* entry = reanalyseEntry())
            entry->trigger();
    }

    // The take's detail is up with its transcript and its overall score.
    bool detailShown() const {
        QWidget* detail = shown(window_, "history-detail-screen");
        return detail && !spokenName(shown(detail, "history-detail-transcript")).isEmpty() &&
               !labelText(detail, "history-metric-overall").isEmpty();
    }
    QJsonObject detailRead() const {
        QWidget* detail = shown(window_, "history-detail-screen");
        return {{"transcript", spokenName(shown(detail, "history-detail-transcript"))},
                {"overall", labelText(detail, "history-metric-overall")},
                {"title", labelText(detail, "history-detail-title")},
                {"takeScore", labelText(detail, "ScoreChip")},
                {"eyebrow", labelText(detail, "history-detail-eyebrow")},
                {"texts", QJsonArray::fromStringList(seen(detail))}};
    }
    static QStringList seen(QWidget* screen) { return screen ? wholeapp::textsUnder(screen) : QStringList(); }

    void tick() {
        if (finishing_) return;
        if (at_ >= steps_.size()) return;
        Step& step = steps_[at_];
        // The analysing overlay may come and go between two looks: a picture when it is caught.
        if (step.name == u"review" && !analysingShot_ && shown(window_, "analyzing-overlay")) {
            analysingShot_ = true;
            shoot("analyzing");
        }
        if (stepFrom_ < 0) stepFrom_ = clock_.elapsed();
        if (!step.ready()) {
            readySince_ = -1;
            if (clock_.elapsed() - stepFrom_ > step.timeoutMs) finish(step.name);
            return;
        }
        if (readySince_ < 0) readySince_ = clock_.elapsed();
        if (clock_.elapsed() - readySince_ < step.settleMs) return;
        done_.append(step.name);
        ++at_;
        stepFrom_ = readySince_ = -1;
        step.act();
    }

    void shoot(const QString& name) {
        const QString file = QDir(shots_).filePath(name + QStringLiteral(".png"));
        if (wholeapp::saveScreenshot(file)) shotFiles_.append(file);
    }

    static void pactl(const QStringList& args) { QProcess::execute(QStringLiteral("pactl"), args); }

    // The speech plays into the null sink whose monitor the default source remaps.
    void startSpeech(const QString& wav) {
        stopSpeech();
        speech_.start(QStringLiteral("paplay"),
                      {QStringLiteral("--device"), qEnvironmentVariable("E2E_SINK"), wav});
        speech_.waitForStarted(5000);
    }
    void stopSpeech() {
        if (speech_.state() == QProcess::NotRunning) return;
        speech_.kill();
        speech_.waitForFinished(3000);
    }

    // Stops (or lets go on) every engined the App runs.
    void holdEngine(bool hold) {
        if (hold) held_ = engineProcesses();
        for (const pid_t pid : std::as_const(held_)) ::kill(pid, hold ? SIGSTOP : SIGCONT);
        if (!hold) held_.clear();
    }

    void finish(const QString& failedAt) {
        finishing_ = true;
        if (!failedAt.isEmpty()) shoot(QStringLiteral("timeout-") + failedAt);
        holdEngine(false);
        stopSpeech();
        QJsonObject screens;
        for (auto it = screen_.cbegin(); it != screen_.cend(); ++it)
            screens.insert(it.key(), QJsonArray::fromStringList(it.value()));
        const QJsonObject result{{"steps", QJsonArray::fromStringList(done_)},
                                 {"failedAt", failedAt},
                                 {"liveTranscript", live_},
                                 {"screens", screens},
                                 {"review", review_},
                                 {"history", history_},
                                 {"detail", detail_},
                                 {"wordTake", wordTake_},
                                 {"liveCoach", liveCoach_},
                                 {"lowVolume", lowVolume_},
                                 {"reanalysis", reanalysis_},
                                 {"scriptView", scriptView_},
                                 {"shots", QJsonArray::fromStringList(shotFiles_)}};
        QFile out(qEnvironmentVariable("E2E_RESULT"));
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
        out.close();
        QApplication::exit(failedAt.isEmpty() ? 0 : 3);
    }

    QPointer<QWidget> window_;
    QString shots_;
    QElapsedTimer clock_;
    QTimer poll_;
    QList<Step> steps_;
    qsizetype at_ = 0;
    qint64 stepFrom_ = -1, readySince_ = -1, recordingFrom_ = 0, refinedBefore_ = 0;
    bool finishing_ = false, analysingShot_ = false;
    QProcess speech_;
    QStringList done_, shotFiles_;
    QMap<QString, QStringList> screen_;
    QString live_;
    QJsonObject review_, history_, detail_, wordTake_, lowVolume_, liveCoach_, reanalysis_, scriptView_;
    QSize takeSize_;
    QString pausedWords_;
    QList<pid_t> held_;
};

// A driver that looks at the window every `everyMs` and ends the host run with its result.
class PolledDriver : public QObject {
  public:
    PolledDriver(QWidget* window, int everyMs) : window_(window) {
        clock_.start();
        connect(&poll_, &QTimer::timeout, this, [this] { tick(); });
        poll_.start(everyMs);
    }

  protected:
    virtual void tick() = 0;
    // Writes the result where the test side reads it and leaves the event loop.
    void end(const QJsonObject& result, bool failed) {
        poll_.stop();
        QFile out(qEnvironmentVariable("E2E_RESULT"));
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
        out.close();
        QApplication::exit(failed ? 3 : 0);
    }
    QPointer<QWidget> window_;
    QElapsedTimer clock_;

  private:
    QTimer poll_;
};

// The keys of the capture screen as a learner uses them, and the sidebar while a take
// records: the screen is opened from the sidebar and then driven by keys only, sent where the
// window's focus is.
class CaptureKeysDriver final : public PolledDriver {
  public:
    explicit CaptureKeysDriver(QWidget* window) : PolledDriver(window, 50) {}

  private:
    QWidget* capture() const { return shown(window_, "capture-screen"); }
    QString stageSeen() const {
        QWidget* c = capture();
        if (!c) return QStringLiteral("none");
        if (shown(c, "capture-cancel-count-in")) return QStringLiteral("countIn");
        if (shown(c, "capture-recording-body") && shown(c, "capture-paused-stop"))
            return QStringLiteral("paused");
        if (shown(c, "capture-recording-body") && shown(c, "capture-recording-bottom-stop")) {
            auto* pause = qobject_cast<QAbstractButton*>(shown(c, "capture-recording-bottom-pause"));
            return pause && pause->text().startsWith(QStringLiteral("Resume")) ? QStringLiteral("paused")
                                                                               : QStringLiteral("recording");
        }
        if (shown(c, "capture-ready-prompt-record")) return QStringLiteral("ready");
        return QStringLiteral("other");
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.data();
        QTest::keyClick(target, k, m);
    }
    void note(const QString& what) { seen_.append(what + QStringLiteral("=") + stageSeen()); }
    // A file dragged from the desktop and let go over the capture screen.
    void dropFile(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = capture()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(capture(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(capture(), &drop);
    }

    void tick() override {
        const qint64 now = clock_.elapsed();
        if (now > 150'000) return finish(QStringLiteral("timeout at step %1").arg(step_));
        if (now < nextAt_) return;
        const auto log = [] { return wholeapp::captureLogs(qEnvironmentVariable("XDG_DATA_HOME")); };
        switch (step_) {
            case 0:  // home, with the engine warm, in the window the learner works in
                if (!shown(window_, "nav-capture") || !log().contains(QLatin1String("first_launch.report")))
                    return;
                // The display has no window manager to make the window active, as a desktop does.
                if (QApplication::activeWindow() != window_->window()) {
                    window_->window()->activateWindow();
                    return;
                }
                press(shown(window_, "nav-capture"));
                break;
            case 1:  // the ready screen, opened from the sidebar: Enter, without a click in it
                if (stageSeen() != u"ready") return;
                focusOnOpen_ = capture()->isAncestorOf(QApplication::focusWidget()) ||
                               QApplication::focusWidget() == capture();
                key(Qt::Key_Return);
                break;
            case 2:  // the count-in, then the take
                if (stageSeen() == u"countIn") countInSeen_ = true;
                if (stageSeen() != u"recording" || shown(capture(), "capture-starting")) return;
                key(Qt::Key_R, Qt::ControlModifier);
                break;
            case 3:  // paused: the sidebar leads nowhere else
                if (stageSeen() != u"paused") return;
                note(QStringLiteral("afterCtrlR"));
                shoot(QStringLiteral("keys-paused"));
                press(shown(window_, "nav-history"));
                break;
            case 4:
                stayedOnCapture_ = capture() != nullptr && !shown(window_, "history-screen");
                key(Qt::Key_R, Qt::ControlModifier);
                break;
            case 5:  // recording again: R gives the take up
                if (stageSeen() != u"recording") return;
                note(QStringLiteral("afterSecondCtrlR"));
                key(Qt::Key_R);
                break;
            case 6:  // ready again: a CD-rate WAV dragged onto the screen
                if (stageSeen() != u"ready") return;
                dropFile(qEnvironmentVariable("E2E_CD_WAV"));
                break;
            case 7:  // refused, with the reason on the screen
                if (!shown(capture(), "capture-dropped-wav-badge")) return;
                dropBadge_ = spokenName(shown(capture(), "capture-dropped-wav-badge"));
                shoot(QStringLiteral("keys-drop-rejected"));
                press(shown(window_, "nav-history"));
                break;
            case 8:  // free to leave once the take is over
                if (!shown(window_, "history-screen")) return;
                leftAfterTake_ = true;
                return finish(QString());
        }
        ++step_;
        nextAt_ = now + 800;
    }

    void shoot(const QString& name) {
        const QString dir = qEnvironmentVariable("E2E_SHOTS");
        if (!dir.isEmpty()) wholeapp::saveScreenshot(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    void finish(const QString& failedAt) {
        if (!failedAt.isEmpty()) shoot(QStringLiteral("keys-timeout"));
        end({{"failedAt", failedAt},
             {"focusOnOpen", focusOnOpen_},
             {"countInSeen", countInSeen_},
             {"stayedOnCapture", stayedOnCapture_},
             {"leftAfterTake", leftAfterTake_},
             {"dropBadge", dropBadge_},
             {"seen", QJsonArray::fromStringList(seen_)}},
            !failedAt.isEmpty());
    }

    int step_ = 0;
    qint64 nextAt_ = 0;
    bool focusOnOpen_ = false, countInSeen_ = false, stayedOnCapture_ = false, leftAfterTake_ = false;
    QStringList seen_;
    QString dropBadge_;
};

// History with the interface in German: opened from the sidebar, its texts read and pictured.
class GermanHistoryDriver final : public PolledDriver {
  public:
    explicit GermanHistoryDriver(QWidget* window) : PolledDriver(window, 100) {}

  private:
    void tick() override {
        if (clock_.elapsed() > 90'000) return finish(QStringLiteral("timeout"));
        if (!opened_) {
            if (QWidget* nav = shown(window_, "nav-history")) {
                press(nav);
                opened_ = true;
            }
            return;
        }
        QWidget* history = shown(window_, "history-screen");
        // Settled once the list has been read (the loading text has gone).
        if (!history || wholeapp::textsUnder(history).contains(QStringLiteral("Aufnahmen werden geladen…")))
            return;
        if (++quietTicks_ < 10) return;
        texts_ = wholeapp::textsUnder(history);
        title_ = labelText(history, "history-title");
        if (QWidget* pill = shown(window_, "topbar-language-chip")) pill_ = pill->accessibleName();
        const QString dir = qEnvironmentVariable("E2E_SHOTS");
        if (!dir.isEmpty()) wholeapp::saveScreenshot(QDir(dir).filePath(QStringLiteral("history-de.png")));
        finish(QString());
    }
    void finish(const QString& failedAt) {
        end({{"failedAt", failedAt},
             {"title", title_},
             {"pill", pill_},
             {"texts", QJsonArray::fromStringList(texts_)}},
            !failedAt.isEmpty());
    }
    bool opened_ = false;
    int quietTicks_ = 0;
    QString title_, pill_;
    QStringList texts_;
};

// ---------------------------------------------------------------------------------------
// The test side.

// The overall score as the metric shows it, "64/100"; none for "—/100" or anything else.
std::optional<int> overallScore(const QJsonObject& screen) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)/100$"));
    const auto m = pattern.match(screen.value("overall").toString());
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}

TEST(TakeRoad, ATakeRecordedInTheAppIsReviewedThenFoundInHistoryWithTheSameWordsAndScore) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-road-XXXXXX"));
    ASSERT_TRUE(root.isValid());

    // A learner past the onboarding, with the recognisers on disk (nothing to download).
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}});

    // The microphone: a source remapped from the null sink's monitor (a monitor is no
    // microphone to the host), fed in real time by paplay once the take records.
    tarvello::host::testing::PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    const QString speech = root.filePath("speech.wav");
    ASSERT_EQ(tarvello::app::e2e::writeSpeechWav(
                  speech,
                  "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore. "
                  "Peter Piper picked a peck of pickled peppers. How much wood would a woodchuck chuck if "
                  "a woodchuck could chuck wood. Red lorry, yellow lorry, red lorry, yellow lorry.",
                  140),
              0);
    ASSERT_TRUE(pulse.addSinkMicrophone(QStringLiteral("tv_speech")));
    const QString word = root.filePath("word.wav");
    ASSERT_EQ(tarvello::app::e2e::writeSpeechWav(word, "hello", 150), 0);

    // The workbench is on, so the word coach offers the drill of its sound.
    {
        QFile config(root.filePath("app_config.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"id": "standard", "features": {"library.workbench": true}})");
    }
    // The release check is switched off (an empty origin): no server of the machine is asked.
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QList<std::pair<QString, QString>> values{
        {"TARVELLO_APP_CONFIG", root.filePath("app_config.json")},
        {"PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER")},
        {"PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG")},
        {"E2E_PREFIX", root.filePath("prefix")},
        {"E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots},
        {"E2E_RESULT", root.filePath("road.json")},
        {"E2E_SPEECH_WAV", speech},
        {"E2E_WORD_WAV", word},
        {"E2E_SINK", tarvello::host::testing::PrivatePulse::kSink},
    };
    for (const auto& [k, v] : values) env.insert(k, v);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("road.json"), root.filePath("data"), 240'000);
    (void)pulse.pactl({"unload-module", "module-remap-source"});
    // What the launched side saw stays beside its pictures.
    if (!shots.isEmpty()) {
        QFile seen(QDir(shots).filePath("road.json"));
        if (seen.open(QIODevice::WriteOnly)) seen.write(QJsonDocument(l.result).toJson());
    }
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    // Recording: the live transcript showed the engine's words while the speech played.
    EXPECT_TRUE(
        l.result.value("liveTranscript").toString().contains(QStringLiteral("hello"), Qt::CaseInsensitive))
        << wholeapp::why(l);

    // The review after Stop: the engine's words, the take's score and the overall review
    // score (which stays "—" while too little of the take is scoreable, as with the
    // recogniser stand-ins).
    const QJsonObject review = l.result.value("review").toObject();
    const QString words = review.value("transcript").toString();
    EXPECT_TRUE(words.contains(QStringLiteral("hello"), Qt::CaseInsensitive)) << words.toStdString();
    bool scored = false;
    const int takeScore = review.value("takeScore").toString().toInt(&scored);
    ASSERT_TRUE(scored) << review.value("takeScore").toString().toStdString();
    EXPECT_GE(takeScore, 0);
    EXPECT_LE(takeScore, 100);
    const QString overall = review.value("overall").toString();
    EXPECT_TRUE(overallScore(review) || overall == QStringLiteral("—/100")) << overall.toStdString();

    // The stored take was analysed again as a whole before the review was read, and the
    // review says so.
    EXPECT_TRUE(l.log.contains(QStringLiteral("capture.refine.done"))) << wholeapp::why(l);
    const QString eyebrow = review.value("eyebrow").toString();
    EXPECT_TRUE(eyebrow.startsWith(QStringLiteral("REVIEW · ")) &&
                eyebrow.endsWith(QStringLiteral(" · REFINED")))
        << eyebrow.toStdString();

    // History: one row, under today, named as the review names the take, with a score.
    const QJsonObject history = l.result.value("history").toObject();
    ASSERT_EQ(history.value("rows").toArray().size(), 1) << wholeapp::why(l);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(", score \\d+, "))
                    .match(history.value("rows").toArray().at(0).toString())
                    .hasMatch())
        << history.value("rows").toArray().at(0).toString().toStdString();
    EXPECT_EQ(history.value("today").toString(), QStringLiteral("Today")) << wholeapp::why(l);
    EXPECT_FALSE(history.value("rowTitle").toString().isEmpty());
    EXPECT_EQ(history.value("rowTitle").toString(), review.value("title").toString()) << wholeapp::why(l);

    // Its detail: the same words and the same overall score as the review.
    const QJsonObject detail = l.result.value("detail").toObject();
    EXPECT_EQ(detail.value("transcript").toString(), words);
    EXPECT_EQ(detail.value("takeScore").toString(), review.value("takeScore").toString());
    EXPECT_EQ(detail.value("overall").toString(), overall);
    EXPECT_EQ(detail.value("title").toString(), review.value("title").toString());
    EXPECT_EQ(detail.value("eyebrow").toString(), eyebrow);
    EXPECT_EQ(detail.value("viewMenu").toArray(),
              QJsonArray({"review-view-word-scores-control", "review-view-compare-control"}))
        << wholeapp::why(l);
    EXPECT_TRUE(history.value("rail").toArray().contains(review.value("title").toString()))
        << "the side rail shows the listed take";

    // A word of the take, tapped in its detail, opens in the word coach: its sounds as chips, its
    // earlier takes beside them, the word the detail shows.
    const QJsonObject wordTake = l.result.value("wordTake").toObject();
    EXPECT_TRUE(wordTake.value("chips").toBool()) << wholeapp::why(l);
    EXPECT_TRUE(wordTake.value("history").toBool()) << wholeapp::why(l);
    QString firstWord = words.section(QLatin1Char(' '), 0, 0).toLower();
    firstWord.remove(QRegularExpression(QStringLiteral("[^\\w']")));
    const QString coachTexts = wordTake.value("texts").toVariant().toStringList().join('\n').toLower();
    EXPECT_FALSE(firstWord.isEmpty()) << words.toStdString();
    EXPECT_TRUE(coachTexts.contains(firstWord))
        << firstWord.toStdString() << ": " << coachTexts.toStdString();
    // Its footer's drill, "Drill /x/ ↑", opened the drill of that sound in the shell.
    const QRegularExpressionMatch drilled = QRegularExpression(QStringLiteral("^Drill /(.+)/ ↑$"))
                                                .match(wordTake.value("drillButton").toString());
    ASSERT_TRUE(drilled.hasMatch()) << wordTake.value("drillButton").toString().toStdString();
    const QString drillTexts = wordTake.value("drill").toVariant().toStringList().join('\n');
    EXPECT_TRUE(drillTexts.contains(drilled.captured(1))) << drillTexts.toStdString();

    // A word of the paused take, tapped in the review of the take so far, opens the coach on that
    // word over the whole window, wide and narrow, while the take waits under it to go on.
    const QJsonObject liveCoach = l.result.value("liveCoach").toObject();
    for (const char* width : {"1600", "390"}) {
        const QJsonObject coach = liveCoach.value(QLatin1String(width)).toObject();
        EXPECT_TRUE(coach.value("route").toBool()) << width << ": " << wholeapp::why(l);
        EXPECT_TRUE(coach.value("fillsWindow").toBool()) << width;
        EXPECT_TRUE(coach.value("takeWaits").toBool()) << width;
        EXPECT_EQ(wholeapp::coachMissesTappedWord(coach), QString()) << width;
    }

    // Played muted, the take warned in the window's own overlay first.
    const QJsonObject lowVolume = l.result.value("lowVolume").toObject();
    EXPECT_TRUE(lowVolume.value("inWindow").toBool()) << wholeapp::why(l);
    EXPECT_TRUE(lowVolume.value("texts").toArray().contains(QStringLiteral("Sound is off")))
        << wholeapp::why(l);

    // The capture screen waited, ready, under the review.
    const QJsonArray again = l.result.value("screens").toObject().value("again").toArray();
    // Its header's eyebrow says so; the header is rebuilt on each change of the screen, so where
    // its texts come among the screen's depends on which part was rebuilt last.
    ASSERT_FALSE(again.isEmpty());
    QString header;
    for (const QJsonValue& text : again)
        if (text.toString().startsWith(QStringLiteral("CAPTURE · TAKE"))) header = text.toString();
    EXPECT_TRUE(header.endsWith(QStringLiteral("READY")))
        << QJsonDocument(again).toJson(QJsonDocument::Compact).toStdString();

    // A text picked at random from the script picker is read on a capture screen of its own.
    const QJsonArray script = l.result.value("screens").toObject().value("script").toArray();
    ASSERT_GE(script.size(), 2) << wholeapp::why(l);
    EXPECT_NE(script.at(1).toString(), QStringLiteral("Free speech"))
        << script.at(1).toString().toStdString();

    QStringList shotNames;
    for (const QJsonValue& v : l.result.value("shots").toArray())
        shotNames.append(QFileInfo(v.toString()).baseName());
    // The scripted take: the refiner the App's start-up built compared the live reading with
    // the refined one and stored the comparison with the take.
    // The script take's view controls: behind "View" in the 1600-wide window, in place in a
    // 2300-wide one, whose capture screen is narrower than 2200.
    const QJsonObject scriptView = l.result.value("scriptView").toObject();
    EXPECT_EQ(scriptView.value("menuAt1600").toString(), QStringLiteral("menu")) << wholeapp::why(l);
    EXPECT_EQ(scriptView.value("at2300").toString(), QStringLiteral("inline")) << wholeapp::why(l);
    EXPECT_LT(scriptView.value("screenWidth").toInt(), 2200);
    EXPECT_TRUE(l.result.value("steps").toArray().contains(QStringLiteral("script-refined")))
        << wholeapp::why(l);
    EXPECT_TRUE(l.log.contains(QStringLiteral("live.final_comparison json="))) << wholeapp::why(l);
    EXPECT_TRUE(l.log.contains(QStringLiteral("\"matched_positions\""))) << wholeapp::why(l);

    // Re-analyze showed its progress until the refined take replaced it, and did not fail, at
    // 1600 and at 390 px, its card whole in the window.
    for (const char* width : {"1600", "390"}) {
        const QJsonObject reanalysis =
            l.result.value("reanalysis").toObject().value(QLatin1String(width)).toObject();
        EXPECT_EQ(reanalysis.value("title").toString(), QStringLiteral("Re-analyzing your take"))
            << width << ": " << wholeapp::why(l);
        EXPECT_TRUE(reanalysis.value("inWindow").toBool()) << width;
        EXPECT_EQ(reanalysis.value("pill").toString(), QStringLiteral("Re-analyze")) << width;
    }

    for (const char* name :
         {"ready", "recording", "paused-1600", "live-coach-1600", "paused-390", "live-coach-390", "review",
          "history", "detail", "word-coach", "reanalyzing-1600", "reanalyzed-1600", "reanalyzing-390",
          "reanalyzed-390", "low-volume", "script", "script-review", "script-coach"})
        EXPECT_TRUE(shotNames.contains(QLatin1String(name))) << name << ": " << wholeapp::why(l);

    // Each stored take was announced once: its usage event, and the practice activity the
    // rings count (the activity hub's usage observer wrote it); the app opened with "open".
    const QStringList events = storedUsageEvents(root.filePath("data/tarvello/quindle.sqlite"));
    const int captures =
        static_cast<int>(events.filter(QRegularExpression(QStringLiteral("^capture_complete "))).size());
    const QStringList activities = events.filter(QRegularExpression(QStringLiteral("^practice_activity ")));
    EXPECT_GE(captures, 1) << events.join(u'\n').toStdString();
    EXPECT_EQ(activities.size(), captures) << events.join(u'\n').toStdString();
    for (const QString& a : activities) {
        EXPECT_TRUE(a.contains(QStringLiteral("\"activity_kind\":\"capture\""))) << a.toStdString();
        EXPECT_TRUE(a.contains(QStringLiteral("\"tier\":\"passage\""))) << a.toStdString();
    }
    EXPECT_TRUE(events.filter(QRegularExpression(QStringLiteral("^open "))).size() == 1)
        << events.join(u'\n').toStdString();

    // Every stored take, the free-speech one first, left one completed practice session
    // pointing at it, with its one attempt.
    const QStringList sessions = storedCaptureSessions(root.filePath("data/tarvello/quindle.sqlite"));
    ASSERT_EQ(sessions.size(), captures) << sessions.join(u'\n').toStdString();
    for (const QString& row : sessions) EXPECT_EQ(row, QStringLiteral("completed 1 take 1"));
}

TEST(TakeRoad, OpenedFromTheSidebarTheCaptureScreenAnswersItsKeysAndTheSidebarWaitsForTheTake) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-keys-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    // A learner past the onboarding.
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    tarvello::app::PreferenceStore(root.filePath("data/tarvello/preferences.json"))
        .setBool(QStringLiteral("onboarding.complete"), true)
        .waitForFinished();
    const QStringList onsetBefore =
        QDir::temp().entryList({QStringLiteral("tvl-onset-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    // A recording at the CD rate, which the engine does not take.
    const QString cd = root.filePath("cd-rate.wav");
    {
        QFile out(cd);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray pcm(44100 * 2, '\0');
        out.write(tarvello::app::wavHeader(static_cast<std::uint32_t>(pcm.size()), 44100) + pcm);
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QList<std::pair<QString, QString>> values{
        {"PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER")},
        {"PULSE_CLIENTCONFIG", qEnvironmentVariable("PULSE_CLIENTCONFIG")},
        {"E2E_PREFIX", root.filePath("prefix")},
        {"E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots},
        {"E2E_RESULT", root.filePath("keys.json")},
        {"E2E_DRIVER", "keys"},
        {"E2E_CD_WAV", cd},
    };
    for (const auto& [k, v] : values) env.insert(k, v);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("keys.json"), root.filePath("data"), 200'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // Enter started the count-in with no click inside the screen, and Ctrl+R paused and
    // resumed the take.
    EXPECT_TRUE(l.result.value("focusOnOpen").toBool()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("countInSeen").toBool()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("seen").toArray().toVariantList(),
              QVariantList({"afterCtrlR=paused", "afterSecondCtrlR=recording"}))
        << wholeapp::why(l);
    // The sidebar did not leave the paused take; once it was given up, it did.
    EXPECT_TRUE(l.result.value("stayedOnCapture").toBool()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("leftAfterTake").toBool()) << wholeapp::why(l);
    // Padded playback copies stay in the App's own cache, never in the shared temporary folder.
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("tvl-onset-*")}, QDir::Dirs | QDir::NoDotAndDotDot),
              onsetBefore);
    // The CD-rate file dropped on the ready screen was refused with the reason on the screen, in the
    // learner's language.
    EXPECT_EQ(l.result.value("dropBadge").toString(),
              QStringLiteral(
                  "WAV rejected · Tarvello cannot read this file: it needs a WAV recording in 16-bit PCM, "
                  "16 kHz, mono."))
        << wholeapp::why(l);
}

TEST(TakeRoad, WithTheInterfaceInGermanHistorySpeaksGerman) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-history-de-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    {
        tarvello::app::PreferenceStore prefs(root.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.uiLanguage"), QStringLiteral("de")).waitForFinished();
        // A learner whose own language is none of the list, practising English.
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("other")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("en-US")).waitForFinished();
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    const QList<std::pair<QString, QString>> values{
        {"E2E_PREFIX", root.filePath("prefix")},
        {"E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots},
        {"E2E_RESULT", root.filePath("history-de.json")},
        {"E2E_DRIVER", "history-de"},
    };
    for (const auto& [k, v] : values) env.insert(k, v);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("history-de.json"), root.filePath("data"), 120'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QStringList texts = l.result.value("texts").toVariant().toStringList();
    // The title and the empty timeline in German, and nothing of the English list left.
    EXPECT_EQ(l.result.value("title").toString(), QStringLiteral("Verlauf")) << wholeapp::why(l);
    // The top bar's pill names the pair by the languages' German names.
    EXPECT_EQ(l.result.value("pill").toString(), QStringLiteral("Andere → Englisch")) << wholeapp::why(l);
    EXPECT_TRUE(texts.contains(QStringLiteral("LETZTE 7 TAGE, 0 Einheiten")))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Nimm einen Take auf, um die Zeitleiste zu füllen.")))
        << texts.join(" | ").toStdString();
    for (const char* english : {"History", "Show days", "Capture a take to start filling the timeline."})
        EXPECT_FALSE(texts.contains(QLatin1String(english))) << english;
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) -> std::shared_ptr<QObject> {
                                          if (qEnvironmentVariable("E2E_DRIVER") == u"keys")
                                              return std::make_shared<CaptureKeysDriver>(window);
                                          if (qEnvironmentVariable("E2E_DRIVER") == u"history-de")
                                              return std::make_shared<GermanHistoryDriver>(window);
                                          return std::make_shared<RoadDriver>(window);
                                      });
}
