// The learner's hands in the README-start test: a Qt input plugin that the test names to the
// `tarvello` program it starts (QT_QPA_GENERIC_PLUGINS), so the program itself runs unchanged.
// It waits for the home screen, opens the capture destination, records a free-speech take while
// espeak-ng speech plays into the private sound server's microphone, stops, and waits for the
// take's analysis; then it writes what it saw and ends the program. The plugin's argument is the
// path of a JSON file: "result", "shots", "sink", "speech", "timeoutMs", and "reviewWidths": the
// widths at which the review is shot again, the window resized to each. Test-only code.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

QWidget* shown(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

QWidget* shownAnywhere(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == name) return top;
        if (QWidget* w = shown(top, name)) return w;
    }
    return nullptr;
}

QStringList textsUnder(QWidget* root) {
    QStringList out;
    if (!root) return out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisibleTo(root) && !w->accessibleName().isEmpty()) out.append(w->accessibleName());
    return out;
}

void press(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The capture logs under the App's data folder (the default one: the test sets no XDG folder).
QString captureLogs() {
    QString text;
    QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/tarvello",
                    {QStringLiteral("capture.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
}

class Driver : public QObject {
  public:
    explicit Driver(const QString& specFile) {
        QFile f(specFile);
        if (f.open(QIODevice::ReadOnly)) spec_ = QJsonDocument::fromJson(f.readAll()).object();
        QDir().mkpath(spec_.value("shots").toString());
        clock_.start();
        buildSteps();
        connect(&poll_, &QTimer::timeout, this, [this] { tick(); });
        poll_.start(50);
    }
    ~Driver() override { stopSpeech(); }

  private:
    struct Step {
        QString name;
        std::function<bool()> ready;
        std::function<void()> act;
        int timeoutMs;
        int settleMs = 600;
    };

    void buildSteps() {
        steps_ = {
            // Past the provisioning gate, with the engine warmed.
            {"home",
             [] {
                 return shownAnywhere("home-shell") && shownAnywhere("nav-capture") &&
                        captureLogs().contains(QLatin1String("first_launch.report"));
             },
             [this] {
                 shoot("home");
                 press(shownAnywhere("nav-capture"));
             },
             240'000, 1000},
            {"ready",
             [] {
                 auto* record = qobject_cast<QAbstractButton*>(
                     shown(shownAnywhere("capture-screen"), "capture-ready-prompt-record"));
                 return record && record->isEnabled();
             },
             [this] {
                 shoot("ready");
                 press(shown(shownAnywhere("capture-screen"), "capture-ready-prompt-record"));
             },
             30'000},
            {"recording",
             [] {
                 QWidget* capture = shownAnywhere("capture-screen");
                 return shown(capture, "capture-recording-body") && !shown(capture, "capture-starting");
             },
             [this] {
                 startSpeech();
                 recordingFrom_ = clock_.elapsed();
             },
             90'000, 0},
            {"stop",
             [this] {
                 return clock_.elapsed() - recordingFrom_ >= 7000 &&
                        shown(shownAnywhere("capture-screen"), "capture-recording-bottom-stop");
             },
             [this] {
                 shoot("recording");
                 live_ = textsUnder(shownAnywhere("capture-screen"));
                 stopSpeech();
                 press(shown(shownAnywhere("capture-screen"), "capture-recording-bottom-stop"));
             },
             30'000, 0},
            // The whole take analysed again once it is stored, and its review shown.
            {"analysed",
             [] {
                 return captureLogs().contains(QLatin1String("capture.refine.finish")) &&
                        shownAnywhere("history-detail-screen");
             },
             [this] {
                 review_ = textsUnder(shownAnywhere("history-detail-screen"));
                 shoot("review");
                 reviewAtWidth(0);
             },
             180'000, 1500},
        };
        const QJsonArray widths = spec_.value("reviewWidths").toArray();
        for (qsizetype i = 0; i < widths.size(); ++i) {
            const int width = widths.at(i).toInt();
            steps_.append({QStringLiteral("review-%1").arg(width),
                           [width] {
                               QWidget* review = shownAnywhere("history-detail-screen");
                               return review && review->window()->width() == width;
                           },
                           [this, width, i] {
                               shoot(QStringLiteral("review-%1").arg(width),
                                     shownAnywhere("history-detail-screen")->window());
                               reviewAtWidth(i + 1);
                           },
                           30'000, 1500});
        }
    }

    // The window at the `index`th of the review's widths; the end when there is none left.
    void reviewAtWidth(qsizetype index) {
        const QJsonArray widths = spec_.value("reviewWidths").toArray();
        QWidget* review = shownAnywhere("history-detail-screen");
        if (index >= widths.size() || !review) {
            finish(index >= widths.size() ? QString()
                                          : QStringLiteral("review-%1").arg(widths.at(index).toInt()));
            return;
        }
        review->window()->resize(widths.at(index).toInt(), review->window()->height());
    }

    void tick() {
        if (finishing_ || at_ >= steps_.size()) return;
        Step& step = steps_[at_];
        if (stepFrom_ < 0) stepFrom_ = clock_.elapsed();
        // A start that cannot reach Home says so at once: no wait for the step's limit.
        if (step.name == u"home" && (shownAnywhere("dependency-blocked") ||
                                     captureLogs().contains(QLatin1String("engine.warmup.failed")))) {
            finish(step.name);
            return;
        }
        if (!step.ready()) {
            readySince_ = -1;
            if (clock_.elapsed() - stepFrom_ > step.timeoutMs) finish(step.name);
            return;
        }
        if (readySince_ < 0) readySince_ = clock_.elapsed();
        if (clock_.elapsed() - readySince_ < step.settleMs) return;
        done_.append(step.name);
        std::fprintf(stdout, "readme-start step: %s\n", qPrintable(step.name));
        std::fflush(stdout);
        ++at_;
        stepFrom_ = readySince_ = -1;
        step.act();
    }

    // The whole screen, or only `window` as it stands on it.
    void shoot(const QString& name, const QWidget* window = nullptr) {
        const QString file = QDir(spec_.value("shots").toString()).filePath(name + QStringLiteral(".png"));
        const QRect r = window ? window->frameGeometry() : QRect(0, 0, -1, -1);
        if (QApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(file))
            shots_.append(file);
    }

    void startSpeech() {
        speech_.start(QStringLiteral("paplay"), {QStringLiteral("--device"), spec_.value("sink").toString(),
                                                 spec_.value("speech").toString()});
        speech_.waitForStarted(5000);
    }
    void stopSpeech() {
        if (speech_.state() == QProcess::NotRunning) return;
        speech_.kill();
        speech_.waitForFinished(3000);
    }

    void finish(const QString& failedAt) {
        finishing_ = true;
        poll_.stop();
        if (!failedAt.isEmpty()) shoot(QStringLiteral("timeout-") + failedAt);
        stopSpeech();
        QStringList screens;
        for (const char* name : {"dependency-blocked", "provisioning-screen", "onboarding-flow", "home-shell",
                                 "capture-screen", "history-detail-screen"})
            if (shownAnywhere(QString::fromLatin1(name))) screens << QString::fromLatin1(name);
        const QJsonObject result{{"steps", QJsonArray::fromStringList(done_)},
                                 {"failedAt", failedAt},
                                 {"screensAtEnd", QJsonArray::fromStringList(screens)},
                                 {"live", QJsonArray::fromStringList(live_)},
                                 {"review", QJsonArray::fromStringList(review_)},
                                 {"shots", QJsonArray::fromStringList(shots_)}};
        QFile out(spec_.value("result").toString());
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
        out.close();
        // As a learner closes the window: the program ends as it always does.
        QTimer::singleShot(0, qApp, [] {
            for (QWidget* top : QApplication::topLevelWidgets()) top->close();
            QApplication::exit(0);
        });
    }

    QJsonObject spec_;
    QElapsedTimer clock_;
    QTimer poll_;
    QList<Step> steps_;
    qsizetype at_ = 0;
    qint64 stepFrom_ = -1, readySince_ = -1, recordingFrom_ = 0;
    bool finishing_ = false;
    QProcess speech_;
    QStringList done_, shots_, live_, review_;
};

}  // namespace

class ReadmeDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
  public:
    QObject* create(const QString& key, const QString& argument) override {
        if (key.compare(QLatin1String("tarvello-readme-driver"), Qt::CaseInsensitive) != 0) return nullptr;
        return new Driver(argument);
    }
};

#include "driver_plugin.moc"
