// The Library destination in the running application under Xvfb, light and dark: the learner
// opens Library from the sidebar, sees the shelf filtered to their level, widens it to all
// levels, pastes a text of their own, analyses it and practises its set (the set's screen, whose
// text card is read on the capture screen), comes back to the shelf, picks a French script and
// lands on the capture screen reading it in script mode, then pastes the text again and opens a
// minimal-pair item of its set: the minimal-pair screen, whose "Train contrast →" opens the drill.
// Screenshots of each; the test side checks the steps.
#include <gtest/gtest.h>

#include <iostream>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using namespace tarvello::app;

const QString kScriptId = QStringLiteral("fr.au_marche");
const QString kOwnText = QStringLiteral("Le rat rentre dans la rue rouge avec trois roses.");

QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// The launched side: Library, All levels, the paste screen and the capture screen reading the
// pasted text, the script's card and the capture screen, the paste screen's pair item.
class ShelfDriver : public wholeapp::StepDriver {
  public:
    explicit ShelfDriver(QWidget* window) : StepDriver(window, QStringLiteral("library")) {
        window_->resize(1280, 860);
        const QString card = QStringLiteral("script-card-") + kScriptId;
        steps_ = {
            {"home",
             [this] { return visibleNamed(window_, "home-shell") && visibleNamed(window_, "nav-library"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "nav-library"), Qt::LeftButton); }, 90'000},
            {"shelf",
             [this, card] {
                 // The shelf has read its scripts: it shows them or says why it has none.
                 return visibleNamed(window_, "script-shelf-screen") &&
                        visibleNamed(window_, "shelf-level-all") &&
                        (visibleNamed(window_, "script-shelf-empty") || visibleNamed(window_, card));
             },
             [this] {
                 auto* empty = qobject_cast<QLabel*>(visibleNamed(window_, "script-shelf-empty"));
                 levelled_ = empty ? empty->text() : QStringLiteral("cards");
                 QTest::mouseClick(visibleNamed(window_, "shelf-level-all"), Qt::LeftButton);
             },
             30'000},
            {"all-levels", [this, card] { return visibleNamed(window_, card) != nullptr; },
             [this] {
                 shoot("shelf-1280");
                 window_->resize(720, 860);
             },
             20'000},
            {"narrow", [this, card] { return window_->width() <= 740 && visibleNamed(window_, card); },
             [this] {
                 shoot("shelf-720");
                 window_->resize(1280, 860);
             },
             20'000},
            {"paste-open",
             [this] { return window_->width() >= 1200 && visibleNamed(window_, "shelf-paste-own"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "shelf-paste-own"), Qt::LeftButton); }, 20'000},
            // Pastes of 250 KB, 1 MB and 5 MB, each with the window probed every 50 ms.
            hostilePaste(250 * 1024),
            hostilePaste(1024 * 1024),
            hostilePaste(5 * 1024 * 1024),
            pasteAndAnalyze("paste-ready"),
            {"analysed", [this] { return visibleNamed(window_, "paste-text-set") != nullptr; },
             [this] {
                 int items = 0;
                 for (QWidget* w : window_->findChildren<QWidget*>())
                     if (w->isVisible() && w->objectName().startsWith("paste-set-item-")) ++items;
                 setItems_ = items;
                 shoot("paste-text-1280");
                 QTest::mouseClick(visibleNamed(window_, "paste-text-practise"), Qt::LeftButton);
             },
             20'000},
            // The set opens on its own screen, wide and narrow; its text's card is read.
            {"training-set", [this] { return visibleNamed(window_, "training-set-screen") != nullptr; },
             [this] {
                 setCards_ = 0;
                 for (QWidget* w : window_->findChildren<QWidget*>())
                     if (w->isVisible() && w->objectName().startsWith("training-set-item-") &&
                         !w->objectName().startsWith("training-set-item-title") &&
                         !w->objectName().startsWith("training-set-item-subtitle") &&
                         !w->objectName().startsWith("training-set-item-hits"))
                         ++setCards_;
                 shoot("training-set-1280");
                 window_->resize(720, 860);
             },
             30'000},
            {"training-set-narrow",
             [this] { return window_->width() <= 740 && visibleNamed(window_, "training-set-screen"); },
             [this] {
                 shoot("training-set-720");
                 window_->resize(1280, 860);
             },
             20'000},
            {"training-set-text",
             [this] { return window_->width() >= 1200 && visiblePrefixed("training-set-item-paste-"); },
             [this] { QTest::mouseClick(visiblePrefixed("training-set-item-paste-"), Qt::LeftButton); },
             20'000},
            {"capture-paste",
             [this] {
                 return !visibleNamed(window_, "training-set-screen") &&
                        visibleNamed(window_, "capture-ready-script-preview");
             },
             [this] {
                 shoot("capture-pasted-text");
                 QTest::mouseClick(visibleNamed(window_, "nav-library"), Qt::LeftButton);
             },
             30'000},
            {"shelf-again",
             [this] {
                 return visibleNamed(window_, "script-shelf-screen") &&
                        visibleNamed(window_, "shelf-level-all") &&
                        !visibleNamed(window_, "capture-ready-script-preview");
             },
             [this] { QTest::mouseClick(visibleNamed(window_, "shelf-level-all"), Qt::LeftButton); }, 30'000},
            {"pick", [this, card] { return window_->width() >= 1200 && visibleNamed(window_, card); },
             [this, card] {
                 QTest::mouseClick(visibleNamed(window_, card), Qt::LeftButton, {}, {40, 30});
             },
             20'000},
            {"capture",
             [this] {
                 // The script mode's preview of the text, the shelf under it.
                 return !visibleNamed(window_, "script-shelf-screen") &&
                        visibleNamed(window_, "capture-ready-script-preview");
             },
             [this] {
                 shoot("capture-script");
                 QTest::mouseClick(visibleNamed(window_, "nav-library"), Qt::LeftButton);
             },
             30'000},
            // Once more to the paste screen: a minimal-pair item of the set opens the listening
            // exercise on its sounds.
            {"shelf-for-pairs",
             [this] {
                 return visibleNamed(window_, "shelf-paste-own") &&
                        !visibleNamed(window_, "capture-ready-script-preview");
             },
             [this] { QTest::mouseClick(visibleNamed(window_, "shelf-paste-own"), Qt::LeftButton); }, 30'000},
            pasteAndAnalyze("paste-for-pairs"),
            {"pair-item", [this] { return visiblePrefixed("paste-set-item-minimal-") != nullptr; },
             [this] {
                 QWidget* item = visiblePrefixed("paste-set-item-minimal-");
                 pairItem_ = item->objectName();
                 QTest::mouseClick(item, Qt::LeftButton);
             },
             20'000},
            // The pair item opens the minimal-pair screen, wide and narrow; "Train contrast →" drills
            // the contrast.
            {"minimal-pair", [this] { return visibleNamed(window_, "minimal-pair-screen") != nullptr; },
             [this] {
                 shoot("minimal-pair-1280");
                 window_->resize(720, 860);
             },
             30'000},
            {"minimal-pair-narrow",
             [this] { return window_->width() <= 740 && visibleNamed(window_, "minimal-pair-screen"); },
             [this] {
                 shoot("minimal-pair-720");
                 window_->resize(1280, 860);
             },
             20'000},
            {"train-contrast",
             [this] { return window_->width() >= 1200 && visibleNamed(window_, "minimal-pair-train"); },
             [this] { QTest::mouseClick(visibleNamed(window_, "minimal-pair-train"), Qt::LeftButton); },
             20'000},
            {"drill", [this] { return visibleNamed(window_, "drill-screen") != nullptr; },
             [this] {
                 shoot("drill-from-pair");
                 finish({});
             },
             30'000},
        };
    }

  private:
    // Puts `bytes` of prose on the clipboard and pastes it into the field with Ctrl+V while a
    // timer posted every 50 ms records the longest gap between its ticks; what the screen said
    // and how much the field took go to the result.
    Step hostilePaste(int bytes) {
        const QString name = QStringLiteral("paste-%1k").arg(bytes / 1024);
        return {name, [this] { return pasteScreenIdle(); },
                [this, bytes] {
                    auto* field = dynamic_cast<QPlainTextEdit*>(visibleNamed(window_, "paste-text-text"));
                    if (!field) return;
                    for (QWidget* bar : window_->findChildren<QWidget*>("tv-snack-bar")) bar->hide();
                    field->clear();
                    const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
                    QApplication::clipboard()->setText(
                        sentence.repeated(bytes / sentence.size() + 1).left(bytes));
                    field->setFocus();
                    auto probe = std::make_shared<QElapsedTimer>();
                    auto longest = std::make_shared<qint64>(0);
                    auto* ticks = new QTimer(window_);
                    ticks->setInterval(50);
                    QObject::connect(ticks, &QTimer::timeout, ticks,
                                     [probe, longest] { *longest = std::max(*longest, probe->restart()); });
                    probe->start();
                    ticks->start();
                    ++probing_;
                    // What the field took and the screen said, read at once after the keys.
                    auto taken = std::make_shared<int>(-1);
                    auto said = std::make_shared<QString>();
                    QTimer::singleShot(0, field, [this, field, taken, said] {
                        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                        *taken = static_cast<int>(field->toPlainText().size());
                        for (QWidget* bar : window_->findChildren<QWidget*>("tv-snack-bar"))
                            if (bar->isVisible())
                                if (auto* text = bar->findChild<QLabel*>("tv-snack-bar-text"))
                                    *said = text->text();
                    });
                    // A second later: long enough for several ticks after the paste.
                    QTimer::singleShot(1000, ticks, [this, ticks, probe, longest, taken, said, bytes] {
                        *longest = std::max(*longest, probe->elapsed());
                        pastes_.append(QJsonObject{
                            {"bytes", bytes}, {"gapMs", *longest}, {"said", *said}, {"fieldChars", *taken}});
                        --probing_;
                        ticks->deleteLater();
                    });
                },
                30'000};
    }

    // The paste screen's text typed in and analysed.
    Step pasteAndAnalyze(const QString& name) {
        return {name, [this] { return pasteScreenIdle(); },
                [this] {
                    auto* text = dynamic_cast<QPlainTextEdit*>(visibleNamed(window_, "paste-text-text"));
                    if (text) text->setPlainText(kOwnText);
                    QTest::mouseClick(visibleNamed(window_, "paste-text-analyze"), Qt::LeftButton);
                },
                30'000};
    }
    // The paste screen, with no paste's probe still timing the window: a paste under way would
    // lengthen the gaps the last one measures.
    bool pasteScreenIdle() const {
        return probing_ == 0 && visibleNamed(window_, "paste-text-text") &&
               visibleNamed(window_, "paste-text-analyze");
    }
    QWidget* visiblePrefixed(const QString& prefix) const {
        for (QWidget* w : window_->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(prefix)) return w;
        return nullptr;
    }

    QJsonObject result() const override {
        return {{"levelled", levelled_},
                {"pastes", pastes_},
                {"setItems", setItems_},
                {"setCards", setCards_},
                {"pairItem", pairItem_}};
    }
    QString levelled_;
    int setItems_ = 0, setCards_ = 0, probing_ = 0;
    QString pairItem_;
    QJsonArray pastes_;
};

class LibraryShelf : public ::testing::TestWithParam<const char*> {};

TEST_P(LibraryShelf, LibraryOpensTheShelfAndAScriptOpensTheCaptureScreenInScriptMode) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-shelf-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}, {"settings.themeMode", theme}});
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("shelf.json"));
    env.insert("E2E_THEME", theme);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("shelf.json"), root.filePath("data"), 200'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // The French scripts are A2; a learner at the default B1 first sees the shelf say so.
    EXPECT_EQ(l.result.value("levelled").toString(),
              "No scripts bundled for French (France) — paste your own to start.");
    // The pasted French text's set: the text and the planner's drills, pairs or scripts.
    EXPECT_GT(l.result.value("setItems").toInt(), 1) << wholeapp::why(l);
    // Its screen shows a card per item.
    EXPECT_EQ(l.result.value("setCards").toInt(), l.result.value("setItems").toInt()) << wholeapp::why(l);
    EXPECT_TRUE(l.result.value("pairItem").toString().startsWith("paste-set-item-minimal-"));
    EXPECT_EQ(l.result.value("shots").toArray().size(), 10) << wholeapp::why(l);
    // Each long paste is turned away with the limit said, the field untouched, the window
    // answering throughout (a generous bound: the probe ticks every 50 ms).
    const QJsonArray pastes = l.result.value("pastes").toArray();
    ASSERT_EQ(pastes.size(), 3) << wholeapp::why(l);
    for (const QJsonValue& paste : pastes) {
        const QJsonObject p = paste.toObject();
        std::cout << "paste of " << p.value("bytes").toInt() << " bytes: longest gap "
                  << p.value("gapMs").toInteger() << " ms\n";
        EXPECT_EQ(
            p.value("said").toString(),
            "This text is too long to practise. Paste at most 20000 characters: a part of it works well.");
        EXPECT_EQ(p.value("fieldChars").toInt(), 0);
        EXPECT_LT(p.value("gapMs").toInteger(), 1000) << p.value("bytes").toInt();
    }
    // The own text stored, the settings file small.
    const QString settings = root.filePath("data/tarvello/preferences.json");
    ASSERT_TRUE(QFileInfo::exists(settings));
    EXPECT_LT(QFileInfo(settings).size(), 64 * 1024);
    EXPECT_FALSE(QDir(settings + ".d").isEmpty()) << "the pasted text has a file of its own";
}

INSTANTIATE_TEST_SUITE_P(Themes, LibraryShelf, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<ShelfDriver>(window); });
}
