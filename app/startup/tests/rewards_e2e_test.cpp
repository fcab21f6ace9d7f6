// The rewards views in the running application under Xvfb, light and dark, over a real
// learner database seeded with ledger lines: the wallet chip beside the sidebar shows the
// balance, a tap opens the rewards panel, a shield bought there lowers the chip's balance
// while the panel stays open; a narrow window shows the language row, whose streak opens
// the panel and whose XP opens the XP history sheet. The test side checks what it saw.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/dao/error_library.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/e2e/settled_result.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using namespace tarvello::app;

// Several widgets can share an object name, so the first visible one is taken; a hidden copy, or
// one inside a hidden parent, counts as not shown. A null root gives null, which lets callers pass
// a QPointer whose window is gone.
QWidget* shownRewardsWidget(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// The launched side.

class RewardsDriver : public QObject {
  public:
    // The screenshot folder and theme come from the environment the test side prepares. The
    // constructor only sizes the window, lists the steps and starts the poll timer; everything
    // after that runs from tick() on the event loop.
    explicit RewardsDriver(QWidget* window)
        : window_(window),
          shots_(qEnvironmentVariable("E2E_SHOTS")),
          theme_(qEnvironmentVariable("E2E_THEME")) {
        window_->resize(1280, 860);
        clock_.start();
        // Each action brings about the state the next step waits for, so the order matters. The
        // expected texts follow from the seeded ledger: 6 + 4 = 10 crystals at first, and 10 - 3 =
        // 7 after the shield is bought.
        steps_ = {
            {"wallet", [this] { return walletReads(QStringLiteral("10")); },
             [this] {
                 shoot("wallet-1280");
                 click("crystal-wallet-chip");
             },
             90'000},
            {"panel",
             [this] {
                 QWidget* balance = shown("rewards-crystal-balance");
                 return balance && balance->accessibleName() == QLatin1String("10");
             },
             [this] {
                 shoot("panel-1280");
                 click("rewards-buy-shield");
             }},
            // The chip under the open panel reads the new balance without being reopened.
            {"bought", [this] { return walletReads(QStringLiteral("7")) && shown("rewards-panel"); },
             [this] {
                 shoot("bought-1280");
                 click("rewards-close");
             }},
            {"closed", [this] { return !shown("rewards-panel"); }, [this] { window_->resize(390, 844); }},
            {"narrow", [this] { return shown("mobile-language-status-row") && window_->width() <= 400; },
             [this] {
                 shoot("row-390");
                 click("language-status-streak");
             },
             20'000, 1500},
            {"streak", [this] { return shown("rewards-crystal-balance") != nullptr; },
             [this] {
                 shoot("streak-panel-390");
                 click("rewards-close");
             }},
            {"closed-narrow", [this] { return !shown("rewards-panel"); },
             [this] { click("language-status-xp"); }},
            {"xp",
             [this] {
                 // The total is the sum of the two seeded XP lines, 100 + 60.
                 QWidget* total = shown("xp-history-total");
                 return total && total->accessibleName() == QLatin1String("160 XP");
             },
             [this] {
                 shoot("xp-sheet-390");
                 finish({});
             }},
        };
        connect(&poll_, &QTimer::timeout, this, [this] { tick(); });
        poll_.start(50);
    }

  private:
    // A step waits until ready holds without a break for settleMs, then runs act once. The
    // settling time gives the layout time to come to rest before a screenshot or click.
    struct Step {
        QString name;
        std::function<bool()> ready;
        std::function<void()> act;
        // Counted from the step's first tick and checked only while ready is false, so a state
        // reached in time may still settle past the limit.
        int timeoutMs = 30'000;
        int settleMs = 700;
    };

    QWidget* shown(const char* name) const { return shownRewardsWidget(window_, QString::fromLatin1(name)); }
    // The separator is part of the match, so a balance of 110 is not taken for 10.
    bool walletReads(const QString& balance) const {
        QWidget* chip = shown("crystal-wallet-chip");
        return chip && chip->accessibleName().endsWith(QStringLiteral(" · ") + balance);
    }
    // A widget that is not shown is skipped silently. The miss surfaces one step later, as a
    // timeout under the name of the step that waited for the click's effect.
    void click(const char* name) {
        if (QWidget* w = shown(name)) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    void tick() {
        // QApplication::exit only asks the event loop to end, so a tick may still arrive after
        // finish(); this keeps the result from being written twice.
        if (finishing_ || at_ >= steps_.size()) return;
        Step& step = steps_[at_];
        if (stepFrom_ < 0) stepFrom_ = clock_.elapsed();
        if (!step.ready()) {
            // A state that flickers starts settling afresh. With settleMs at 700, ready from 1000
            // ms, lost at 1400 and back at 1500, the action runs at the first tick from 2200 on.
            readySince_ = -1;
            if (clock_.elapsed() - stepFrom_ > step.timeoutMs) finish(step.name);
            return;
        }
        if (readySince_ < 0) readySince_ = clock_.elapsed();
        if (clock_.elapsed() - readySince_ < step.settleMs) return;
        // The step is recorded and the index moved on before the action runs, because the last
        // action calls finish(), which writes done_ out; recorded afterwards, "xp" would be absent
        // from the result.
        done_.append(step.name);
        ++at_;
        stepFrom_ = readySince_ = -1;
        step.act();
    }

    void shoot(const QString& name) {
        const QString file = QDir(shots_).filePath(QStringLiteral("rewards-%1-%2.png").arg(name, theme_));
        // Only files that were really saved are listed, so a failed screenshot shows up in the
        // test side's count.
        if (wholeapp::saveScreenshot(file)) shotFiles_.append(file);
    }

    // An empty failedAt means success and exit code 0; a step name means that step timed out,
    // which adds a screenshot of the state it was stuck in and exits with 3. The result is written
    // before the exit so that the test side can read it.
    void finish(const QString& failedAt) {
        finishing_ = true;
        if (!failedAt.isEmpty()) shoot(QStringLiteral("timeout-") + failedAt);
        const QJsonObject result{{"steps", QJsonArray::fromStringList(done_)},
                                 {"failedAt", failedAt},
                                 {"shots", QJsonArray::fromStringList(shotFiles_)}};
        QFile out(qEnvironmentVariable("E2E_RESULT"));
        if (out.open(QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
        out.close();
        QApplication::exit(failedAt.isEmpty() ? 0 : 3);
    }

    // Becomes null if the window is destroyed first; shownRewardsWidget() then finds nothing.
    QPointer<QWidget> window_;
    QString shots_, theme_;
    QElapsedTimer clock_;
    QTimer poll_;
    QList<Step> steps_;
    qsizetype at_ = 0;
    // -1 means not started yet: stepFrom_ is set on a step's first tick, readySince_ when its
    // condition first holds.
    qint64 stepFrom_ = -1, readySince_ = -1;
    bool finishing_ = false;
    QStringList done_, shotFiles_;
};

// ---------------------------------------------------------------------------------------
// The test side.

// The guest's ledger in the database under `dataHome`: 10 crystals and 160 path XP in French.
bool seedRewardsLedger(const QString& dataHome) {
    const QString folder = QDir(dataHome).filePath("tarvello");
    QDir().mkpath(folder);
    std::shared_ptr<AppDatabase> db =
        e2e::settledResult(AppDatabase::openAt(QDir(folder).filePath(AppDatabase::fileName())));
    if (!db) return false;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    auto& dao = library->database().lazyDao<RewardDao>();
    const QDateTime at = QDateTime::currentDateTimeUtc().addDays(-1);
    // The driver waits for the sums of these amounts as literal texts, so change both together.
    const struct {
        const char* asset;
        int amount;
        const char* reason;
    } lines[] = {{kCrystalAsset, 6, "challenge_won"},
                 {kCrystalAsset, 4, "daily_goal_reached"},
                 {kPathXpAsset, 100, "path_stage_completed"},
                 {kPathXpAsset, 60, "session_completed"}};
    // Numbers the lines from 1: the first is stamped 60 seconds after `at` with event id "e2e-1",
    // the fourth 240 seconds after with "e2e-4". The increment sits in the .at initializer, which
    // is evaluated before .sourceEventId.
    int serial = 0;
    // After one failed insert the rest are skipped, but the closing below still runs.
    bool ok = true;
    for (const auto& l : lines)
        ok = ok && e2e::settledResult(dao.insertGrant({.accountId = "guest",
                                                       .amount = l.amount,
                                                       .assetId = l.asset,
                                                       .economyVersion = 1,
                                                       .l2Code = "fr-FR",
                                                       .at = at.addSecs(60 * ++serial),
                                                       .reason = l.reason,
                                                       .sourceEventId = "e2e-" + std::to_string(serial),
                                                       .sourceId = "e2e",
                                                       .sourceType = "e2e",
                                                       .workspaceId = std::string("fr-fr")}));
    // The database is closed here before the launched application uses it. The continuation gives
    // settledResult a value to return, and the local handles are dropped before the final wait.
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    // The wait comes first in the condition so that it happens even when an insert failed.
    return e2e::settle(closing, 60'000) && ok;
}

class RewardsInTheApp : public ::testing::TestWithParam<const char*> {};

TEST_P(RewardsInTheApp, TheWalletOpensThePanelWhosePurchaseLowersItAndTheNarrowRowLeadsToBothSheets) {
    const QString theme = QString::fromLatin1(GetParam());
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-rewards-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        "http://127.0.0.1:9/models");
    ASSERT_FALSE(manifest.isEmpty());
    {
        // The inner scope closes the file, and so flushes it, before the launch. The same manifest
        // bytes are used to seed the models, which keeps the two in agreement.
        QFile out(root.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedModels(manifest, root.filePath("home")));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true}, {"settings.themeMode", theme}});
    // This is the data folder handed to launchSelf below; seeding has to be finished before that
    // call.
    ASSERT_TRUE(seedRewardsLedger(root.filePath("data")));

    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    // Without the variable the screenshots land in the temporary folder and are deleted with it
    // when the test ends.
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("rewards.json"));
    // The driver uses this only in screenshot names, which keeps the light and dark runs apart;
    // the look itself comes from the seeded preference.
    env.insert("E2E_THEME", theme);
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("rewards.json"), root.filePath("data"), 200'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    // These counts mirror the driver's list: eight steps, six of which take a screenshot. Adding
    // or removing a step means adjusting them.
    EXPECT_EQ(l.result.value("steps").toArray().size(), 8) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("shots").toArray().size(), 6) << wholeapp::why(l);
}

INSTANTIATE_TEST_SUITE_P(Themes, RewardsInTheApp, ::testing::Values("light", "dark"));

}  // namespace

// One program plays both parts: the tests start it again through launchSelf, and the callback
// builds the driver around the application's window on the launched side.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget* window) {
        return std::make_shared<RewardsDriver>(window);
    });
}
