// Words & errors in the running application under Xvfb: takes with slips stored before the
// launch (θ said as s and t, t as d, ʃ as s); the learner opens Words & errors from the sidebar
// and sees the words with their slips, puts one into My words, opens the sounds tab, a sound
// card from its family and comes back, and starts word practice from the practice card.
// Screenshots of each; the test side checks the steps and what My words stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "engine/dao/error_library.hpp"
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

// Returns the first visible descendant with this name. Hidden widgets may share the name, so a
// plain findChild could return one nobody can see. A null root gives null, so a lookup can be
// nested in another that found nothing.
QWidget* visibleNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Empty while no snack bar is visible, so a prefix test on the text simply stays false until the
// message appears.
QString snackText(QWidget* window) {
    auto* label = qobject_cast<QLabel*>(visibleNamed(window, "tv-snack-bar-text"));
    return label ? label->text() : QString();
}

// Walks the learner's path as a list of steps, each a name, a readiness check and an action. The
// actions store what they read in words_, snack_ and families_, and result() hands these to the
// test side.
class ErrorsDriver : public wholeapp::StepDriver {
  public:
    explicit ErrorsDriver(QWidget* window) : StepDriver(window, QStringLiteral("errors")) {
        window_->resize(1280, 900);
        // Does nothing when the widget is missing, so a failed click shows up as the following
        // step never becoming ready. The steps copy this lambda because it is local to the
        // constructor. Names go through fromUtf8 because one of them contains θ.
        const auto click = [this](const char* name) {
            QWidget* w = visibleNamed(window_, QString::fromUtf8(name));
            if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        };
        steps_ = {
            {"home", [this] { return visibleNamed(window_, "nav-errors") != nullptr; },
             [click] { click("nav-errors"); }, 90'000},
            {"words",
             [this] {
                 return visibleNamed(window_, "errors-screen") && visibleNamed(window_, "word-row-think") &&
                        visibleNamed(window_, "word-row-time");
             },
             [this, click] {
                 QWidget* screen = visibleNamed(window_, "errors-screen");
                 // Read before "think" is added to My words, so the texts show the list as the
                 // seeded slips alone produced it.
                 words_ = wholeapp::textsUnder(visibleNamed(screen, "errors-words-tab"));
                 shoot("words");
                 click("my-words-think");
             },
             60'000, 1500},
            {"my-words", [this] { return snackText(window_).startsWith(QLatin1String("Added")); },
             [this, click] {
                 // The readiness check looked only at the prefix "Added"; the whole message is
                 // kept because the test compares it exactly.
                 snack_ = snackText(window_);
                 shoot("my-words");
                 click("errors-tab-sounds");
             },
             20'000, 300},
            {"sounds", [this] { return visibleNamed(window_, "sound-card-open-θ") != nullptr; },
             [this, click] {
                 // Has to be read before the card opens: visibleNamed finds the tab only while it
                 // is showing.
                 families_ = wholeapp::textsUnder(visibleNamed(window_, "errors-sounds-tab"));
                 shoot("sounds");
                 click("sound-card-open-θ");
             },
             20'000, 1200},
            {"sound-card", [this] { return visibleNamed(window_, "sound-card-screen") != nullptr; },
             [this, click] {
                 shoot("sound-card");
                 click("library-chrome-back");
             },
             30'000, 2000},
            {"back",
             [this] {
                 // Both conditions are needed, since the errors screen could already be visible
                 // while the sound card is still up.
                 return visibleNamed(window_, "errors-screen") && !visibleNamed(window_, "sound-card-screen");
             },
             [click] { click("errors-tab-words"); }, 20'000, 500},
            {"practice-card", [this] { return visibleNamed(window_, "practice-card-cta") != nullptr; },
             [click] { click("practice-card-cta"); }, 20'000, 500},
            // The learner picks how many words first; the plan dialog's default starts.
            {"plan", [this] { return visibleNamed(window_, "practice-plan-start") != nullptr; },
             [this] {
                 shoot("plan");
                 QTest::mouseClick(visibleNamed(window_, "practice-plan-start"), Qt::LeftButton);
             },
             20'000, 500},
            {"session", [this] { return visibleNamed(window_, "word-practice-session") != nullptr; },
             [this] {
                 // The sixth and last screenshot, after words, my-words, sounds, sound-card and
                 // plan. The test expects exactly six, so adding or dropping a shoot() call means
                 // changing that number too.
                 shoot("word-practice");
                 finish({});
             },
             30'000, 2000},
        };
    }

  private:
    QJsonObject result() const override {
        return {{"words", QJsonArray::fromStringList(words_)},
                {"families", QJsonArray::fromStringList(families_)},
                {"snack", snack_}};
    }
    QStringList words_, families_;
    QString snack_;
};

// Seeding and reading back share this path, and the launch is given the same root's "data"
// directory. For a root /tmp/x the file lies in /tmp/x/data/tarvello/.
QString databasePathIn(const QString& root) {
    return QDir(root).filePath(QStringLiteral("data/tarvello/") + AppDatabase::fileName());
}

// The slips of earlier takes of the German learner's English workspace.
void seedSlips(const QString& root) {
    // mkpath also succeeds when the directory already exists, so it does not matter whether the
    // preferences were seeded first.
    QDir().mkpath(QFileInfo(databasePathIn(root)).path());
    auto db = e2e::settledResult(AppDatabase::openAt(databasePathIn(root)));
    auto library = e2e::settledResult(ErrorLibrary::openOn(db, NotationServices{}));
    // The languages match the preferences seeded for the launch, and "en-us" is the workspace
    // storedMyWords() asks for. Change them together.
    PersistedCaptureContext context;
    context.l1Code = "de";
    context.l2Code = "en-US";
    context.workspaceId = "en-us";
    const auto marker = [](const char* word, const char* expected, const char* actual) {
        tarvello::engine::AccentMarker m;
        m.word = word;
        m.expectedIpa = expected;
        m.actualIpa = actual;
        // Each pair below differs in one symbol, as in θɪŋk and sɪŋk.
        m.editDistance = 1;
        return m;
    };
    // Each word has its own count, so the "12" the test looks for can be traced to "think". In
    // all, 12 + 5 + 4 + 3 = 24 markers are stored.
    const struct {
        const char *word, *expected, *actual;
        int times, daysAgo;
    } slips[] = {{"think", "θɪŋk", "sɪŋk", 12, 0},
                 {"three", "θɹi", "tɹi", 5, 1},
                 {"time", "taɪm", "daɪm", 4, 2},
                 {"ship", "ʃɪp", "sɪp", 3, 3}};
    // Each slip is stored by its own call and one second earlier than the one before: "think" runs
    // from now back to 11 seconds ago, "three" from one day ago back to 4 seconds before that. No
    // time lies in the future.
    for (const auto& s : slips)
        for (int i = 0; i < s.times; ++i)
            (void)e2e::settledResult(library->addAccentMarkers(
                {marker(s.word, s.expected, s.actual)},
                QDateTime::currentDateTimeUtc().addDays(-s.daysAgo).addSecs(-i), std::nullopt, context));
    // The library is released before the database it was opened on, and the shared databases are
    // closed before returning, so the launched process does not meet a file still held here.
    library.reset();
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
}

// The keys of the workspace's My words as the App stored them.
std::set<std::string> storedMyWords(const QString& root) {
    auto db = e2e::settledResult(AppDatabase::openAt(databasePathIn(root)));
    auto library = e2e::settledResult(ErrorLibrary::openOn(db, NotationServices{}));
    // Copied into a local set, because the library and database are released before the return.
    const std::set<std::string> keys =
        e2e::settledResult(library->personalTrainingWordKeys("en-US", "en-us"));
    library.reset();
    db.reset();
    e2e::settle(AppDatabase::closeAllShared(), 60'000);
    return keys;
}

TEST(ErrorsReviewInTheApp, TheSlipsOfEarlierTakesAreReviewedAndTurnedIntoPractice) {
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-errors-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    // With onboarding marked complete the App opens on its home, where the driver's first step
    // looks for the sidebar entry.
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.l1Language", QStringLiteral("de")},
                                            {"settings.l2Language", QStringLiteral("en-US")}});
    seedSlips(root.path());
    // Without this variable the screenshots go into the temporary root and are deleted with it.
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    // Must be the same path that launchSelf() receives below.
    env.insert("E2E_RESULT", root.filePath("errors.json"));
    env.insert("E2E_THEME", QStringLiteral("light"));
    const wholeapp::Launch l =
        wholeapp::launchSelf(env, root.filePath("errors.json"), root.filePath("data"), 240'000);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    // A missing "failedAt" also reads as an empty string. This is an ASSERT because the later
    // checks use values that only completed steps fill in.
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    const QJsonArray words = l.result.value("words").toArray();
    for (const char* token : {"think", "three", "time", "ship"})
        EXPECT_TRUE(words.contains(QString::fromLatin1(token))) << token << " " << wholeapp::why(l);
    // contains() compares whole array entries, so the count must appear as a text of its own.
    EXPECT_TRUE(words.contains(QStringLiteral("12"))) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("snack").toString(), QStringLiteral("Added “think” to My words"));
    const QJsonArray families = l.result.value("families").toArray();
    EXPECT_TRUE(families.contains(QStringLiteral("Dental fricatives"))) << wholeapp::why(l);
    EXPECT_TRUE(families.contains(QStringLiteral("2 sounds")) ||
                families.contains(QStringLiteral("1 sound")));
    const std::set<std::string> stored = storedMyWords(root.path());
    // Also guards the dereference of begin() below.
    ASSERT_EQ(stored.size(), 1u);
    // Only the first five characters are compared, so the check does not depend on what else the
    // key holds.
    EXPECT_EQ(stored.begin()->substr(0, 5), "think");
    EXPECT_EQ(l.result.value("shots").toArray().size(), 6) << wholeapp::why(l);
}

}  // namespace

// The test launches its own program again, so this main serves both sides; the lambda supplies the
// driver for the launched window.
int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) { return std::make_shared<ErrorsDriver>(window); });
}
