// The sharper-model offer in the running application under Xvfb. A deployment whose catalogue
// has a standard (int8) and a precision (fp16) phoneme pack, a learner on the standard one with
// its models on disk and the precision model only on the local model server: the home page offers
// the precision model; taking it downloads the model from the server with progress, switches the
// composition and stores it. Screenshots go to screenshots/model_upgrade.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/local_http_server.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using tarvello::testsupport::HttpRoute;
using tarvello::testsupport::ThreadedLocalHttpServer;

// Ids of the two phoneme artifacts. The precision id does double duty: the test uses it to filter
// the manifest, and the launched side appends it to the names of the offer's card and button, so
// both sides have to keep the same string.
const char* kPrecisionId = "phoneme.wav2vec2-lv-60-espeak-cv-ft.onnx.fp16";
const char* kStandardId = "phoneme.wav2vec2-lv-60-espeak-cv-ft.onnx.int8";

using wholeapp::shownNamed;

// ---------------------------------------------------------------------------------------
// The launched side.

class UpgradeDriver : public wholeapp::StepDriver {
  public:
    // Lays out the three steps of the launched run. Each pairs a condition on the window with the
    // action taken once it holds, and the order matters: the click in "offer" starts the download
    // that "downloading" watches and "ready" sees completed.
    explicit UpgradeDriver(QWidget* window) : StepDriver(window, QStringLiteral("upgrade")) {
        window_->resize(1280, 900);
        const QString card = QStringLiteral("model-upgrade-card-precision:") + QLatin1String(kPrecisionId);
        const QString accept =
            QStringLiteral("model-upgrade-accept-precision:") + QLatin1String(kPrecisionId);
        steps_ = {
            {"offer",
             [this, accept] {
                 // The button has to be enabled as well as shown, because a disabled button
                 // ignores the click and the download would never start.
                 auto* b = qobject_cast<QAbstractButton*>(shownNamed(window_, accept));
                 return shownNamed(window_, "home-shell") && b && b->isEnabled();
             },
             [this, card, accept] {
                 // Scrolling comes first and the rest waits 300 ms, which gives the event loop
                 // time to lay out and paint the card before the screenshot.
                 reveal(card);
                 QTimer::singleShot(300, this, [this, card, accept] {
                     // Title and status are read before the click, since the same status label is
                     // read again during the download and the test compares this first value with
                     // "Sharper scoring".
                     title_ = textOf(card, "model-upgrade-title");
                     offerStatus_ = textOf(card, "model-upgrade-status");
                     shoot("offer");
                     // Looked up afresh when the timer fires, so the click goes to the button on
                     // show at that moment and not to a pointer kept from 300 ms earlier.
                     QWidget* b = shownNamed(window_, accept);
                     QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                 });
             },
             120'000, 1500},
            // The paced download shows its progress on the card.
            {"downloading",
             [this, card] {
                 auto* bar = qobject_cast<QProgressBar*>(
                     shownNamed(shownNamed(window_, card), "model-upgrade-progress"));
                 // A busy bar in Qt has the range 0 to 0, so the maximum check rules it out, and
                 // the value check waits for real progress: a bar at 0 of 100 is not enough, one
                 // at 1 of 100 is.
                 return bar && bar->maximum() > 0 && bar->value() > 0;
             },
             [this, card] {
                 reveal(card);
                 downloadStatus_ = textOf(card, "model-upgrade-status");
                 shoot("downloading");
             },
             60'000, 0},
            {"ready", [this, card] { return shownNamed(shownNamed(window_, card), "model-upgrade-ready"); },
             [this, card] {
                 reveal(card);
                 shoot("ready");
                 // Ends the run with an empty argument; the texts gathered on the way travel
                 // through result().
                 finish({});
             },
             120'000, 800},
        };
    }

  private:
    // Scrolls the named widget into view by climbing its parents to the nearest QScrollArea. The
    // climb stops there, so a scroll area further out is left as it is.
    void reveal(const QString& name) {
        QWidget* w = shownNamed(window_, name);
        // A widget that is not shown gives a null start, so the loop body never runs and the call
        // does nothing.
        for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
                scroll->ensureWidgetVisible(w);
                break;
            }
    }
    // Reads the accessible name, which every widget has, so the caller need not know whether the
    // text sits in a label or in a custom widget. A widget that is not shown gives an empty
    // string.
    QString textOf(const QString& card, const char* name) const {
        QWidget* w = shownNamed(shownNamed(window_, card), QString::fromLatin1(name));
        return w ? w->accessibleName() : QString();
    }
    // The keys here are the ones the test looks up in the launch result; a key renamed on one side
    // alone reads back as an empty string on the other.
    QJsonObject result() const override {
        return {{"title", title_}, {"offerStatus", offerStatus_}, {"downloadStatus", downloadStatus_}};
    }
    QString title_, offerStatus_, downloadStatus_;
};

// ---------------------------------------------------------------------------------------
// The test side.

// The shipped catalogue with a standard pack beside the shipped precision pack, the learner's.
QByteArray twoPackCatalogue() {
    QFile shipped(tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_catalog.json")));
    if (!shipped.open(QIODevice::ReadOnly)) return {};
    QJsonObject doc = QJsonDocument::fromJson(shipped.readAll()).object();
    // Qt's JSON arrays and objects are values, so the edits below touch copies. Each changed part
    // has to be inserted back into its parent: phoneme into the pack, the pack into the array, the
    // array into the document.
    QJsonArray packs = doc.value("packs").toArray();
    QJsonObject standard = packs.first().toObject();
    QJsonObject phoneme = standard.value("phoneme").toObject();
    phoneme.insert("precision", "int8");
    // The same bundle name is the catalogBundleName of the int8 artifact in twoPhonemeManifest,
    // which ties this pack to that model; change the two together.
    phoneme.insert("coremlBundleName", "wav2vec2-lv-60-espeak-cv-ft.onnx.int8");
    standard.insert("phoneme", phoneme);
    standard.insert("id", "QuindleCompactV1");
    standard.insert("displayName", "Compact");
    packs.append(standard);
    doc.insert("packs", packs);
    // The default matches the pack id stored in the preferences below, so the run starts on the
    // compact pack by either route.
    doc.insert("defaultPackId", "QuindleCompactV1");
    return QJsonDocument(doc).toJson();
}

// The shipped manifest with an int8 twin of the phoneme model; the fp16 one is no longer the
// one every start needs.
QJsonObject twoPhonemeManifest() {
    QFile shipped(tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")));
    if (!shipped.open(QIODevice::ReadOnly)) return {};
    QJsonObject doc = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonArray artifacts;
    for (const QJsonValue& v : doc.value("artifacts").toArray()) {
        QJsonObject a = v.toObject();
        if (a.value("id").toString() == QLatin1String(kPrecisionId)) {
            // Copied before "mandatory" is cleared on the original, so the int8 twin keeps the
            // shipped flag and only the fp16 artifact becomes optional.
            QJsonObject standard = a;
            standard.insert("id", kStandardId);
            standard.insert("variant", "int8");
            standard.insert("catalogBundleName", "wav2vec2-lv-60-espeak-cv-ft.onnx.int8");
            standard.insert("cacheBundleDir", "wav2vec2-lv-60-espeak-cv-ft.onnx.int8");
            // With a prefix and a cache directory of its own, the twin's files stay apart from
            // those of the fp16 model.
            standard.insert("s3Prefix", "phoneme/wav2vec2-lv-60-espeak-cv-ft/onnx-int8");
            artifacts.append(standard);
            a.insert("mandatory", false);
        }
        artifacts.append(a);
    }
    doc.insert("artifacts", artifacts);
    return doc;
}

// True only when the file opened and took every byte. The file is closed on return, so a reader
// started afterwards finds the whole content.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

TEST(ModelUpgradeInTheApp, TheHomePageOffersThePrecisionModelDownloadsItAndSwitches) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-upgrade-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    ThreadedLocalHttpServer server;

    const QJsonObject plain = twoPhonemeManifest();
    ASSERT_FALSE(plain.isEmpty());
    // localManifest takes its source as a path, so the edited manifest has to be on disk before
    // the call.
    ASSERT_TRUE(writeFile(root.filePath("shipped.json"), QJsonDocument(plain).toJson()));
    QStringList served;
    const QByteArray manifest =
        wholeapp::localManifest(root.filePath("shipped.json"), server.server().url(QStringLiteral("/models")),
                                [&](const QString& path, const QByteArray& body) {
                                    // Paced, so that the card's progress can be seen.
                                    HttpRoute route = HttpRoute::answer(200, body);
                                    // Chunks of 8 KB with 60 ms between them come to roughly 130
                                    // KB a second: a body of 80 KB is ten chunks and takes about
                                    // 600 ms.
                                    route.chunkBytes = 8 * 1024;
                                    route.chunkDelayMs = 60;
                                    server.server().setRoute(QStringLiteral("/models/") + path, route);
                                    served << path;
                                });
    ASSERT_FALSE(manifest.isEmpty());
    ASSERT_TRUE(writeFile(root.filePath("model_distribution.json"), manifest));
    ASSERT_TRUE(writeFile(root.filePath("model_catalog.json"), twoPackCatalogue()));
    // Every recogniser on disk but the precision model.
    QJsonObject local = QJsonDocument::fromJson(manifest).object();
    // The application gets the full manifest, while the seeding gets this shorter one. The
    // precision model is therefore known to the application but missing from its disk, which
    // leaves something to download.
    QJsonArray onDisk;
    for (const QJsonValue& v : local.value("artifacts").toArray())
        if (v.toObject().value("id").toString() != QLatin1String(kPrecisionId)) onDisk.append(v);
    local.insert("artifacts", onDisk);
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedModels(QJsonDocument(local).toJson(), root.filePath("home")));
    const QString prefsPath = root.filePath("data/tarvello/preferences.json");
    {
        // The store lives in a block of its own and each write is waited for, so the settings are
        // in place and this store is gone before the application opens the same file.
        tarvello::app::PreferenceStore prefs(prefsPath);
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        // This value and the pack id below are the starting point that the last two checks expect
        // to have changed: int8 to fp16, and QuindleCompactV1 to QuindleStandardV1.
        prefs.setString(QStringLiteral("settings.phonemePrecision"), QStringLiteral("int8"))
            .waitForFinished();
        prefs.setString(QStringLiteral("settings.modelPackId"), QStringLiteral("QuindleCompactV1"))
            .waitForFinished();
    }
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("TARVELLO_MODEL_CATALOG", root.filePath("model_catalog.json"));
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("upgrade.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("upgrade.json"), root.filePath("data"), 300'000);
    // These two are assertions because the checks after them read what the launched side reported,
    // which means little if it stopped halfway.
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("title").toString().contains(QStringLiteral("Precision model")))
        << l.result.value("title").toString().toStdString();
    EXPECT_EQ(l.result.value("offerStatus").toString(), QStringLiteral("Sharper scoring"));
    EXPECT_FALSE(l.result.value("downloadStatus").toString().isEmpty());

    // Only the precision model came from the server, each file once, and it is on disk.
    QStringList fetched;
    for (const auto& r : server.server().requests())
        if (r.path.startsWith(QLatin1String("/models/"))) fetched << r.path;
    // Sorted because the order in which the two files are requested does not matter. Duplicates
    // stay in the list, so a file fetched twice gives three entries and fails the comparison.
    fetched.sort();
    EXPECT_EQ(fetched, (QStringList{"/models/phoneme/wav2vec2-lv-60-espeak-cv-ft/onnx-fp16/model.onnx",
                                    "/models/phoneme/wav2vec2-lv-60-espeak-cv-ft/onnx-fp16/vocab.json"}))
        << fetched.join(' ').toStdString();
    // The learner's settings now hold the precision composition.
    tarvello::app::PreferenceStore after(prefsPath);
    // A missing setting becomes an empty string, which fails the comparison and does not read an
    // empty optional.
    EXPECT_EQ(after.getString(QStringLiteral("settings.phonemePrecision")).value_or(QString()),
              QStringLiteral("fp16"));
    EXPECT_EQ(after.getString(QStringLiteral("settings.modelPackId")).value_or(QString()),
              QStringLiteral("QuindleStandardV1"));
}

}  // namespace

// One program serves both sides: the test starts itself again through launchSelf, and the function
// passed here builds the driver for the window of the launched copy.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<UpgradeDriver>(window);
    });
}
