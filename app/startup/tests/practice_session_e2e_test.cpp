// A practice session in the running application under Xvfb, light and dark, over a real
// learner database: a stand-in exercise screen run through the practice session runner in
// the shell answers five items and finishes; the debrief pages show (screenshots wide and
// narrow); "Try again" runs a second session, finished with "Done". Then, with the database
// worker held busy while the first answers arrive, every attempt row is still written. The
// test side reads the file the App left: the rows, their attempts and the ledger.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include "engine/dao/error_library.hpp"
#include "engine/dao/usage_dao.hpp"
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

// What the App stored: each stand-in session with its attempts, and the ledger.
struct StoredPractice {
    std::vector<ExerciseSessionRow> sessions;  // newest first
    std::vector<std::vector<ExerciseAttemptRow>> attempts;
    std::vector<std::string> syncIds;
    std::vector<RewardTransactionRow> ledger;
};

StoredPractice readStoredPractice(const QString& dataHome) {
    StoredPractice out;
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    if (!db) return out;
    std::shared_ptr<ErrorLibrary> library = e2e::settledResult(ErrorLibrary::openOn(db, {}));
    out.sessions = e2e::settledResult(library->queryExerciseSessions({"stand_in"}, 20));
    for (const auto& s : out.sessions) {
        out.attempts.push_back(e2e::settledResult(library->queryExerciseAttempts(s.id)));
        out.syncIds.push_back(e2e::settledResult(library->queryExerciseSessionSyncId(s.id)).value_or(""));
    }
    out.ledger = e2e::settledResult(library->queryRewardTransactions("fr-FR", std::string("fr-fr")));
    e2e::settledResult(library->close().then([] { return true; }));
    library.reset();
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
    return out;
}

// Four and a half minutes practised earlier today: the first session crosses the five-minute
// daily goal and earns its crystal.
void seedEarlierPracticeToday(const QString& dataHome) {
    const QString file = QDir(dataHome).filePath(QStringLiteral("tarvello/") + AppDatabase::fileName());
    std::shared_ptr<AppDatabase> db = e2e::settledResult(AppDatabase::openAt(file));
    ASSERT_TRUE(db);
    e2e::settle(
        db->usageDao().insertUsageEvent(
            "0.0.0+dev", QDateTime::currentDateTimeUtc().addSecs(-30), "practice_activity",
            nlohmann::ordered_json{{"seconds", 270}, {"workspace_id", "fr-fr"}, {"l2_code", "fr-FR"}}),
        60'000);
    QFuture<void> closing = AppDatabase::closeAllShared();
    db.reset();
    e2e::settle(closing, 60'000);
}

std::int64_t sessionSum(const StoredPractice& stored, const std::string& syncId, const std::string& asset) {
    std::int64_t sum = 0;
    for (const RewardTransactionRow& l : stored.ledger)
        if (l.assetId == asset && l.sourceEventId.find(syncId) != std::string::npos) sum += l.amount;
    return sum;
}

// Launches the App with the practice driver and answers what it stored.
StoredPractice runPracticeInTheApp(const QString& theme, bool busy, wholeapp::Launch& launch,
                                   const QString& uiLanguage = QStringLiteral("en")) {
    wholeapp::PrivateDisplay display;
    EXPECT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-practice-XXXXXX"));
    EXPECT_TRUE(root.isValid());
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root.path(), display.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    EXPECT_TRUE(wholeapp::seedLocalModels(
        root.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    wholeapp::seedPreferences(root.path(), {{"onboarding.complete", true},
                                            {"settings.themeMode", theme},
                                            {"settings.uiLanguage", uiLanguage},
                                            {"settings.dailyLoopTargetMinutes", 5}});
    if (!busy) seedEarlierPracticeToday(root.filePath("data"));
    const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_SHOTS", shots.isEmpty() ? root.filePath("shots") : shots);
    env.insert("E2E_RESULT", root.filePath("practice.json"));
    env.insert("E2E_THEME", busy ? theme + QStringLiteral("-busy") : theme);
    if (busy) env.insert("E2E_BUSY", "1");
    launch = wholeapp::launchSelf(env, root.filePath("practice.json"), root.filePath("data"), 240'000);
    return readStoredPractice(root.filePath("data"));
}

long completedLinesOf(const StoredPractice& stored, const std::string& syncId) {
    return std::count_if(stored.ledger.begin(), stored.ledger.end(), [&](const RewardTransactionRow& l) {
        return l.reason == "session_completed" && l.sourceEventId.find(syncId) != std::string::npos;
    });
}

// The debrief texts of a catalogue file, each as a pattern its placeholders match any word in.
QList<QRegularExpression> debriefTextPatterns(const QString& locale) {
    QFile file(e2e::sourcePath(QStringLiteral("/app/l10n/catalogue/") + locale + QStringLiteral(".json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QJsonObject catalogue = QJsonDocument::fromJson(file.readAll()).object();
    QList<QRegularExpression> out;
    const auto add = [&out](const QString& text) {
        QString pattern = QRegularExpression::escape(text);
        pattern.replace(QRegularExpression(QStringLiteral("\\\\\\{\\w+\\\\\\}")), QStringLiteral(".+"));
        out << QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"));
    };
    for (auto it = catalogue.begin(); it != catalogue.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("debrief"))) continue;
        if (it->isString()) add(it->toString());
        const QJsonObject forms = it->toObject();
        for (auto form = forms.begin(); form != forms.end(); ++form)
            if (form.key() != QLatin1String("params") && form.key() != QLatin1String("plural"))
                add(form->toString());
    }
    return out;
}

bool matchesOne(const QList<QRegularExpression>& patterns, const QString& text) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&text](const QRegularExpression& p) { return p.match(text).hasMatch(); });
}

// A German learner reads every page of the debrief in German: each headline and body is one of
// the German catalogue's debrief texts, and no tile or tally names an English unit.
void expectTheDebriefInGerman(const QJsonArray& pages) {
    const QList<QRegularExpression> german = debriefTextPatterns(QStringLiteral("de"));
    ASSERT_GE(pages.size(), 3);
    static const QRegularExpression englishUnit(
        QStringLiteral("\\b(days?|min:sec|landed|building|couldn’t score)\\b"));
    for (const QJsonValue& page : pages) {
        const QJsonObject texts = page.toObject();
        const QString headline = texts.value("headline").toString();
        EXPECT_TRUE(matchesOne(german, headline)) << headline.toStdString();
        const QString body = texts.value("body").toString();
        if (!body.isEmpty()) EXPECT_TRUE(matchesOne(german, body)) << body.toStdString();
        for (const QJsonValue& tile : texts.value("tiles").toArray())
            EXPECT_FALSE(tile.toString().contains(englishUnit)) << tile.toString().toStdString();
    }
}

class PracticeSessionInTheApp : public ::testing::TestWithParam<const char*> {};

// The dark round runs in German: the debrief it shows (screenshots at 390 and 1600) reads in German.
TEST_P(PracticeSessionInTheApp, FiveAnswersAndFinishStoreTheSessionShowTheDebriefAndTryAgainStoresASecond) {
    wholeapp::Launch l;
    const bool german = QString::fromLatin1(GetParam()) == QLatin1String("dark");
    const StoredPractice stored = runPracticeInTheApp(QString::fromLatin1(GetParam()), false, l,
                                                      german ? QStringLiteral("de") : QStringLiteral("en"));
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("outcome").toString(), "completed") << wholeapp::why(l);
    EXPECT_GE(l.result.value("pagesSeen").toInt(), 3) << wholeapp::why(l);
    EXPECT_GE(l.result.value("shots").toArray().size(), 7) << wholeapp::why(l);
    ASSERT_EQ(stored.sessions.size(), 2u) << "Try again stores a second session";
    for (size_t i = 0; i < stored.sessions.size(); ++i) {
        EXPECT_EQ(stored.sessions[i].status, ExerciseSessionStatus::completed);
        EXPECT_EQ(stored.sessions[i].doneCount, 5);
        EXPECT_EQ(stored.sessions[i].plannedCount, 5);
        ASSERT_EQ(stored.attempts[i].size(), 5u);
        EXPECT_EQ(stored.attempts[i][0].target, "a");
        EXPECT_EQ(completedLinesOf(stored, stored.syncIds[i]), 1)
            << "the session's rewards are in the ledger once";
    }
    // Back from the first round, the sidebar card and the wallet showed what the ledger holds.
    const QJsonObject before = l.result.value("figuresBefore").toObject();
    const QJsonObject after = l.result.value("figuresAfter").toObject();
    EXPECT_EQ(before.value("xp").toInt(), 0) << wholeapp::why(l);
    EXPECT_EQ(before.value("wallet").toString(), "0") << wholeapp::why(l);
    EXPECT_EQ(after.value("xp").toInt(), sessionSum(stored, stored.syncIds[1], "path_xp"))
        << wholeapp::why(l);
    // The day's one goal crystal, keyed by the day: the first round reached the goal.
    const auto crystals = std::count_if(stored.ledger.begin(), stored.ledger.end(), [](const auto& line) {
        return line.assetId == "crystal" && line.reason == "daily_goal_reached";
    });
    EXPECT_EQ(crystals, 1);
    EXPECT_EQ(after.value("wallet").toString(), QString::number(crystals)) << wholeapp::why(l);
    EXPECT_EQ(stored.attempts[1][0].score, 40) << "the first, rough round";
    EXPECT_EQ(stored.attempts[0][0].score, 92) << "the second, clean round";
    if (german) expectTheDebriefInGerman(l.result.value("pageTexts").toArray());
}

INSTANTIATE_TEST_SUITE_P(Themes, PracticeSessionInTheApp, ::testing::Values("light", "dark"));

TEST(PracticeSessionInTheAppBusy, AnswersThatArriveWhileTheDatabaseIsBusyAreAllWritten) {
    wholeapp::Launch l;
    const StoredPractice stored = runPracticeInTheApp(QStringLiteral("light"), true, l);
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("outcome").toString(), "completed") << wholeapp::why(l);
    ASSERT_EQ(stored.sessions.size(), 1u);
    EXPECT_EQ(stored.sessions[0].status, ExerciseSessionStatus::completed);
    EXPECT_EQ(stored.sessions[0].doneCount, 5);
    ASSERT_EQ(stored.attempts[0].size(), 5u) << "the two answers given before the row opened as well";
    EXPECT_EQ(completedLinesOf(stored, stored.syncIds[0]), 1);
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget*) { return std::shared_ptr<QObject>(); },
        {.appLibrary = tarvello::app::e2e::buildPath(QStringLiteral(TARVELLO_PRACTICE_APP_LIBRARY))});
}
