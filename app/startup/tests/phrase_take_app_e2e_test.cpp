// A phrase take in the running application under Xvfb, light and dark: the host with a test
// build of the App library whose driver opens a stand-in phrase screen in the shell, presses
// Record and plays espeak-ng's seven-word phrase into a private PulseAudio's microphone; the
// App's phrase take controller and sentence recorder follow the take live through the real
// `engined --stream` (phone-exact recogniser stand-ins), the auto-stop ends it, the closed
// take is scored and the result shows, wide and narrow, then re-scored under the strict
// tolerance. Screenshots go to screenshots/phrase_take.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/phone_exact_take.hpp"
#include "testsupport/e2e/private_servers.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
namespace e2e = tarvello::app::e2e;
using tarvello::host::testing::PrivatePulse;

class PhraseTakeInTheApp : public ::testing::TestWithParam<const char*> {};

// A run of the stand-in phrase screen in `theme`: espeak-ng's seven-word phrase is what the
// private microphone hears once the take records; `prefs` and `env` add to what every run gets.
std::optional<wholeapp::Launch> launchPhrase(const QTemporaryDir& root,
                                             const wholeapp::PrivateDisplay& display, const QString& theme,
                                             const QList<std::pair<QString, QString>>& prefs = {},
                                             const QList<std::pair<QString, QString>>& extraEnv = {}) {
    const QString engined = qEnvironmentVariable("TV_ENGINED_PROGRAM");
    if (!QDir().mkpath(root.filePath("speech"))) return std::nullopt;
    const e2e::PhoneExactTake spoken = e2e::buildPhoneExactTake(
        engined, root.filePath("speech"), QStringLiteral("The grey dog runs to the park"), 150, 3'000);
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    if (spoken.pcm.isEmpty() || !pulse.addSinkMicrophone(QStringLiteral("tv_phrase_app"))) {
        ADD_FAILURE() << "no speech or no microphone";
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
        store.setString(QStringLiteral("settings.themeMode"), theme).waitForFinished();
        for (const auto& [k, v] : prefs) store.setString(k, v).waitForFinished();
    }
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    wholeapp::hearThroughPrivateMicrophone(env, spoken.planPath, root.path(), QStringLiteral("phrase.json"),
                                           theme);
    env.insert("E2E_SPEECH_WAV", spoken.wavPath);
    for (const auto& [k, v] : extraEnv) env.insert(k, v);
    return wholeapp::launchSelf(env, root.filePath("phrase.json"), root.filePath("data"), 240'000);
}

TEST_P(PhraseTakeInTheApp, TheCursorFollowsTheSpokenPhraseAndTheScoredResultShows) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-phrase-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const std::optional<wholeapp::Launch> launched =
        launchPhrase(root, display, QString::fromLatin1(GetParam()));
    (void)tarvello::host::testing::privatePulse()->pactl({"unload-module", "module-remap-source"});
    ASSERT_TRUE(launched);
    const wholeapp::Launch& l = *launched;
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);

    EXPECT_GE(l.result.value("highestCursor").toInt(), 3) << "the live cursor followed the phrase";
    EXPECT_EQ(l.result.value("phase").toString(), "result");
    EXPECT_EQ(l.result.value("words").toInt(), 7);
    EXPECT_GE(l.result.value("overall").toInt(), 0) << "the take was scored";
    EXPECT_GE(l.result.value("overall").toInt(), l.result.value("strictOverall").toInt())
        << "the strict tolerance never scores the same take higher";
    EXPECT_EQ(l.result.value("openedWord").toString(), "dog") << "a tapped word opens its coach";
    EXPECT_GE(l.result.value("shots").toArray().size(), 5) << wholeapp::why(l);
    // Every take is kept in the account's sentence-practice folder.
    QStringList takes;
    QDirIterator files(root.filePath("data"), {QStringLiteral("sentence-*.wav")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) takes << files.next();
    ASSERT_EQ(takes.size(), 1) << takes.join(", ").toStdString();
    EXPECT_TRUE(takes[0].contains("/quindle/sentence-practice/")) << takes[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Themes, PhraseTakeInTheApp, ::testing::Values("light", "dark"));

// The sound server ends half way through a phrase take (a headset switched off, PulseAudio
// restarted): the App lives, the take is refused with the sentence that says the microphone went
// away, in the learner's language. Last, as the server is started again after it.
TEST(PhraseTakeServerGone, TheTakeEndsWithTheSentenceAndTheAppLives) {
    TV_REQUIRE_PULSE();
    wholeapp::PrivateDisplay display;
    ASSERT_FALSE(display.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tarvello-phrase-gone-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    const std::optional<wholeapp::Launch> launched = launchPhrase(
        root, display, QStringLiteral("light"), {{"settings.uiLanguage", "nl"}}, {{"E2E_END_PULSE", "1"}});
    tarvello::host::testing::restartPrivatePulse();
    ASSERT_TRUE(launched);
    const wholeapp::Launch& l = *launched;
    ASSERT_EQ(l.exitCode, 0) << wholeapp::why(l);
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.result.value("phase").toString(), "error");
    EXPECT_EQ(l.result.value("failure").toString(),
              QStringLiteral("De microfoon viel weg tijdens de opname."))
        << wholeapp::why(l);
    EXPECT_FALSE(l.log.contains(QLatin1String("fatal_signal"))) << wholeapp::why(l);
}

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [](QWidget*) { return std::shared_ptr<QObject>(); },
        {.appLibrary = tarvello::app::e2e::buildPath(QStringLiteral(TARVELLO_PHRASE_APP_LIBRARY))});
}
