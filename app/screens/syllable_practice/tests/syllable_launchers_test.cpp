// The launchers' ways of giving up without opening anything: a language without a kana chart,
// a manifest without the language's grid, a manifest of the wrong shape, and the starter count.
#include <gtest/gtest.h>

#include <QWidget>

#include "engine/dao/error_library.hpp"
#include "screens/syllable_practice/syllable_practice_launchers.hpp"

namespace tarvello::app {
namespace syllable_launchers_test {

const QByteArray kFrenchGrid = R"({"languages": {"fr-FR": {
    "grid": {"rows": ["k"], "columns": ["a", "i", "u", "e", "o"]},
    "syllables": [
      {"status": "verified", "id": "ka", "grapheme": "ka", "asset": "a/ka.wav", "row": "k", "column": "a", "consonant": "k"},
      {"status": "verified", "id": "ki", "grapheme": "ki", "asset": "a/ki.wav", "row": "k", "column": "i", "consonant": "k"},
      {"status": "verified", "id": "kou", "grapheme": "kou", "asset": "a/ku.wav", "row": "k", "column": "u", "consonant": "k"}]}}})";

struct Launch {
    int reads = 0, opens = 0;
    SyllableLaunchEnv envFor(QByteArray manifest) {
        SyllableLaunchEnv env;  // no settings: the French workspace
        env.assets = [this, manifest](const QString&) {
            ++reads;
            return manifest;
        };
        env.openLibrary = [this] {
            ++opens;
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
        ASSERT_TRUE(outcome.isFinished()) << c.name;
        EXPECT_EQ(outcome.result(), ExerciseOutcome::unavailable) << c.name;
        EXPECT_EQ(l.reads, c.reads) << c.name;
        EXPECT_EQ(l.opens, 0) << c.name;
    }
}

TEST(SyllableLaunchers, TheStarterCountIsZeroOnAnyFailure) {
    const auto loader = [](QByteArray text) { return [text](const QString&) { return text; }; };
    EXPECT_EQ(starterCountFor("fr-FR", {"k"}, loader(kFrenchGrid)).result(), 3);
    EXPECT_EQ(starterCountFor("fr-FR", {"t"}, loader(kFrenchGrid)).result(), 0);
    EXPECT_EQ(starterCountFor("de-DE", {"k"}, loader(kFrenchGrid)).result(), 0);
    EXPECT_EQ(starterCountFor("fr-FR", {"k"}, loader(R"({"languages": 1})")).result(), 0);
    EXPECT_EQ(starterCountFor("fr-FR", {"k"},
                              [](const QString&) -> QByteArray { throw std::runtime_error("gone"); })
                  .result(),
              0);
}

}  // namespace syllable_launchers_test
}  // namespace tarvello::app
