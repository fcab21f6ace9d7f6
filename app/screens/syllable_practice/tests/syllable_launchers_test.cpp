// The launchers' ways of giving up without opening anything: a language without a kana chart,
// a manifest without the language's grid, a manifest of the wrong shape, and the starter count.
#include <gtest/gtest.h>

#include <QWidget>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "screens/syllable_practice/syllable_practice_launchers.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"

namespace tarvello::app {
namespace syllable_launchers_test {

// Three verified syllables, all of consonant "k", so a focus on "k" counts three starters and a
// focus on "t" finds none. The id "kou" and its asset "a/ku.wav" differ, as an id need not match
// its file name.
const QByteArray kFrenchGrid = R"({"languages": {"fr-FR": {
    "grid": {"rows": ["k"], "columns": ["a", "i", "u", "e", "o"]},
    "syllables": [
      {"status": "verified", "id": "ka", "grapheme": "ka", "asset": "a/ka.wav", "row": "k", "column": "a", "consonant": "k"},
      {"status": "verified", "id": "ki", "grapheme": "ki", "asset": "a/ki.wav", "row": "k", "column": "i", "consonant": "k"},
      {"status": "verified", "id": "kou", "grapheme": "kou", "asset": "a/ku.wav", "row": "k", "column": "u", "consonant": "k"}]}}})";

// Counts how often a launcher reads an asset and opens the library. The environment's functions
// capture `this`, so the Launch must outlive the environment and whatever was started with it.
struct Launch {
    int reads = 0, opens = 0;
    SyllableLaunchEnv envFor(QByteArray manifest) {
        SyllableLaunchEnv env;  // no settings: the French workspace
        // The loader ignores the path and answers each request with the same manifest, so `reads`
        // counts requests whatever they ask for.
        env.assets = [this, manifest](const QString&) {
            ++reads;
            return manifest;
        };
        env.openLibrary = [this] {
            ++opens;
            // The failure arrives inside the future, not as an exception from the call, so a
            // launcher has to handle it where it takes up the result.
            return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
                std::make_exception_ptr(std::runtime_error("no database")));
        };
        return env;
    }
};

TEST(SyllableLaunchers, GiveUpWithoutOpeningAnything) {
    QWidget context;
    const struct {
        const char* name;
        QByteArray manifest;
        std::function<OutcomeFuture(QWidget*, const SyllableLaunchEnv&)> launch;
        int reads;
    } cases[] = {
        // French has no kana chart: nothing is even read.
        {"kana in French", kFrenchGrid,
         [](QWidget* c, const SyllableLaunchEnv& e) { return launchKanaPractice(c, 12, {}, e); }, 0},
        {"grid without a French grid", R"({"languages": {}})",
         [](QWidget* c, const SyllableLaunchEnv& e) { return launchSyllablePractice(c, 12, {}, {}, e); }, 1},
        {"grid of the wrong shape", R"({"languages": []})",
         [](QWidget* c, const SyllableLaunchEnv& e) { return launchSyllablePractice(c, 12, {}, {}, e); }, 1},
        {"starters of the wrong shape", R"({"languages": {"fr-FR": {"syllables": 4}}})",
         [](QWidget* c, const SyllableLaunchEnv& e) { return launchStarterPractice(c, {"k"}, 9, 0, {}, e); },
         1},
        {"starters of a consonant with one syllable", kFrenchGrid,
         [](QWidget* c, const SyllableLaunchEnv& e) { return launchStarterPractice(c, {"t"}, 9, 0, {}, e); },
         1},
    };
    for (const auto& c : cases) {
        Launch l;
        const OutcomeFuture outcome = c.launch(&context, l.envFor(c.manifest));
        // No events are processed between the launch and this check, so each of these launchers
        // must settle its outcome within the call itself. It also guards the next line, where
        // `result()` would otherwise block.
        ASSERT_TRUE(outcome.isFinished()) << c.name;
        EXPECT_EQ(outcome.result(), ExerciseOutcome::unavailable) << c.name;
        EXPECT_EQ(l.reads, c.reads) << c.name;
        // The library is the later and costlier step: none of these cases may reach it.
        EXPECT_EQ(l.opens, 0) << c.name;
    }
}

// A Japanese learner's settings.
struct JapaneseSettings {
    // Declared first, so the scoped data home exists before the constructor body asks for the
    // preferences path, and is destroyed last, after the store and the preferences. The members
    // below follow the same order: the store is built from the ones above it.
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    CaptureLog log{[] { return std::int64_t{0}; }};
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> store;
    JapaneseSettings() {
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store =
            testing_support::await(SettingsStore::load(*prefs, account, testing_support::noLibrary(), log));
        // Waited for, so the language is Japanese before any launcher reads the settings.
        testing_support::await(store->setL2Language(QStringLiteral("ja-JP")));
    }
};

TEST(SyllableLaunchers, TheKanaChartCatchesAFailedGridOrLibrary) {
    LanguageRegistry::ensureLoaded().waitForFinished();
    JapaneseSettings settings;
    QWidget context;
    const QByteArray kana = R"({"languages": {"ja-JP": {"syllables": [
        {"status": "verified", "id": "a", "grapheme": "あ", "asset": "a/a.wav"}]}}})";
    // `opens` tells how far a launch gets: a manifest that cannot be used stops it at 0, while a
    // usable one lets it go on to the library, whose failure then decides the outcome. An entry
    // that is only pending does not count as a recording.
    const struct {
        const char* name;
        QByteArray manifest;
        int opens;
    } cases[] = {
        {"a manifest of the wrong shape", R"({"languages": {"ja-JP": {"syllables": "x"}}})", 0},
        {"no Japanese recordings", R"({"languages": {"ja-JP": {"syllables": [{"status": "pending"}]}}})", 0},
        {"a library that does not open", kana, 1},
    };
    for (const auto& c : cases) {
        Launch l;
        SyllableLaunchEnv env = l.envFor(c.manifest);
        env.settings = settings.store.get();
        const OutcomeFuture outcome = launchKanaPractice(&context, 12, {}, env);
        // This launch may need the event loop to finish. The loop is bounded at 200 turns of up to
        // 10 ms, about two seconds, so a launch that never settles fails the check below instead
        // of hanging the test.
        for (int i = 0; i < 200 && !outcome.isFinished(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(outcome.isFinished()) << c.name;
        EXPECT_EQ(outcome.result(), ExerciseOutcome::unavailable) << c.name;
        EXPECT_EQ(l.reads, 1) << c.name;
        EXPECT_EQ(l.opens, c.opens) << c.name;
    }
}

// `result()` rethrows an exception stored in a future, so these checks also show that each failure
// was turned into 0 and not passed on to the caller.
TEST(SyllableLaunchers, TheStarterCountIsZeroOnAnyFailure) {
    const auto loader = [](QByteArray text) { return [text](const QString&) { return text; }; };
    EXPECT_EQ(starterCountFor("fr-FR", {"k"}, loader(kFrenchGrid)).result(), 3);
    EXPECT_EQ(starterCountFor("fr-FR", {"t"}, loader(kFrenchGrid)).result(), 0);
    EXPECT_EQ(starterCountFor("de-DE", {"k"}, loader(kFrenchGrid)).result(), 0);
    EXPECT_EQ(starterCountFor("fr-FR", {"k"}, loader(R"({"languages": 1})")).result(), 0);
    // Here the loader itself throws, unlike the cases above, where it returns text that has no
    // matching syllables or the wrong shape.
    EXPECT_EQ(starterCountFor("fr-FR", {"k"},
                              [](const QString&) -> QByteArray { throw std::runtime_error("gone"); })
                  .result(),
              0);
}

}  // namespace syllable_launchers_test
}  // namespace tarvello::app
