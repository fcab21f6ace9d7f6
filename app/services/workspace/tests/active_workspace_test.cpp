/*
 * Checks how a language pair becomes a workspace and when a screen is told to switch. The listener
 * test drives settings stores loaded from preferences through ActiveWorkspaceListenable into a
 * recording screen, and reads the ids of the switches it was asked for. Its steps build on each
 * other: each expected id depends on the languages and stores set before it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "../../settings/tests/settings_fixture.hpp"
#include "data/language_registry.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing_support;

namespace {

TEST(ActiveWorkspace, IdFollowsTheTrimmedPractisedLanguage) {
    struct Case {
        const char* l1;
        const char* l2;
        const char* id;
        const char* l1Code;
        const char* l2Code;
    };
    // The codes keep their inner characters and case while the expected id is normalised: "pt_BR"
    // gives "pt-br", and "zh--Hans!" gives "zh-hans-", with the double hyphen reduced to one. An
    // L1 of two spaces counts as empty and becomes "en".
    const Case cases[] = {
        {"en", " fr-FR ", "fr-fr", "en", "fr-FR"},
        {"de", "", "fr-fr", "de", "fr-FR"},
        {"  ", "pt_BR", "pt-br", "en", "pt_BR"},
        {"ja", "zh--Hans!", "zh-hans-", "ja", "zh--Hans!"},
    };
    for (const Case& c : cases) {
        const ActiveWorkspace w = ActiveWorkspace::fromLanguages(c.l1, c.l2);
        EXPECT_EQ(w.id, c.id) << c.l2;
        EXPECT_EQ(w.l1Code, c.l1Code);
        EXPECT_EQ(w.l2Code, c.l2Code);
    }
    EXPECT_TRUE(
        ActiveWorkspace::defaultWorkspace().sameFields(ActiveWorkspace::fromLanguages("en", "fr-FR")));
}

// A screen that records every switch it is asked to make.
class Screen final : public ActiveWorkspaceListener {
  public:
    std::vector<QString> switches;
    // Starts on a language whose id differs from those used in the test, so that the first call,
    // with no store, has to produce a switch to "fr-fr".
    ActiveWorkspace shown = ActiveWorkspace::fromLanguages("en", "xx");
    bool mounted = true;

  protected:
    const ActiveWorkspace& activeWorkspace() const override { return shown; }
    void updateActiveWorkspace(const ActiveWorkspace& w) override {
        shown = w;
        switches.push_back(w.id);
    }
    bool isWorkspaceScreenMounted() const override { return mounted; }
};

// The log is given the account's address, so account is declared before it and outlives it. The
// preference store is opened in SetUp, after dir has been constructed.
class WorkspaceListenerTest : public testing::Test {
  protected:
    void SetUp() override { prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath()); }
    std::shared_ptr<SettingsStore> load() {
        return await(SettingsStore::load(*prefs, account, noLibrary(), log));
    }

    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log{[] { return std::int64_t{0}; }, &account};
};

TEST_F(WorkspaceListenerTest, SwitchesOnPractisedLanguageAndStoreChangesOnly) {
    auto store = load();
    // German differs from the default "fr-FR", so the later move from no store to this one shows
    // up as a second switch.
    await(store->setLanguagePair("en", "de-DE"));

    int notified = 0;
    {
        ActiveWorkspaceListenable listenable(*store);
        Subscription s = listenable.listen([&] { ++notified; });
        await(store->setL1Language("es"));  // a new L1 notifies the listenable
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(listenable.workspace().l1Code, "es");
    }
    EXPECT_EQ(store->l1Language.listenerCount(), 0u);  // dropped with the listenable

    Screen screen;
    screen.workspaceDependenciesChanged(nullptr);  // no scope: the default workspace
    EXPECT_EQ(screen.switches, std::vector<QString>{"fr-fr"});
    screen.workspaceDependenciesChanged(store.get());  // a scope appears: same pass
    EXPECT_EQ(screen.switches, (std::vector<QString>{"fr-fr", "de-de"}));
    screen.workspaceDependenciesChanged(store.get());  // same store: nothing
    await(store->setL1Language("it"));                 // native language only: no reload
    EXPECT_EQ(screen.switches.size(), 2u);
    await(store->setL2Language("ja-JP"));
    EXPECT_EQ(screen.switches.back(), "ja-jp");

    // The change to Korean is dropped while the screen is unmounted, and mounting it again does
    // not replay it.
    screen.mounted = false;
    await(store->setL2Language("ko-KR"));
    EXPECT_EQ(screen.switches.back(), "ja-jp");
    screen.mounted = true;

    // An account switch replaces the store: the old one is no longer followed.
    auto other = load();
    await(other->setL2Language("nl-NL"));
    screen.workspaceDependenciesChanged(other.get());
    EXPECT_EQ(screen.switches.back(), "nl-nl");
    EXPECT_EQ(store->l2Language.listenerCount(), 0u);
    // The count is taken after the move to the new store, so a switch caused by the dropped one
    // would show as growth.
    const std::size_t before = screen.switches.size();
    await(store->setL2Language("tr-TR"));
    EXPECT_EQ(screen.switches.size(), before);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Waits for the language registry before any test runs, with the application object already in
    // place.
    LanguageRegistry::ensureLoaded().waitForFinished();
    return RUN_ALL_TESTS();
}
