#pragma once
// The shelf's widget-test world: a guest account in a temporary folder with its real preference
// file, own-texts store and settings, a window with the App's scopes, and a shelf in it.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "data/content/drill_content.hpp"
#include "data/content/minimal_pairs.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/home/tests/shell_fixture.hpp"
#include "screens/library/script_shelf_screen.hpp"
#include "screens/library/tests/shelf_test_support.hpp"
#include "services/exercises/training_set_planner.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app::shelf_test {

using tarvello::app::testing::ShellWindow;
using tarvello::app::testing::StoreAccount;

// The home shell's account and window fixtures, with the account's own-texts store beside them.
struct ShelfAccount : StoreAccount {
    std::unique_ptr<PastedPassageStore> ownTexts;
    std::shared_ptr<SettingsStore>& settings = store;
    ShelfAccount() {
        settings->l2Language.set(QStringLiteral("en-US"));
        ownTexts = std::make_unique<PastedPassageStore>(*prefs, account);
    }
    PastedPassage savePassage(const QString& id, const QStringList& tags,
                              const std::optional<QString>& level = {}) {
        PastedPassage p;
        p.id = id;
        p.title = id + " text";
        p.text = "A text of our own to read aloud.";
        p.tags = tags;
        p.level = level;
        awaitShelf(ownTexts->save(p));
        return p;
    }
    ScriptShelfEnv env() {
        ScriptShelfEnv e;
        // The hand-written built-ins only: the generated twisters and passages follow the content
        // script's sources.
        e.sources = {
            [](const QString& l) {
                return ScriptRepository::loadForLanguage(l).then(
                    QtFuture::Launch::Sync, [](QList<BundledScript> scripts) {
                        scripts.removeIf([](const BundledScript& s) { return s.provenance != "founder"; });
                        return scripts;
                    });
            },
            ownTexts.get(), prefs.get()};
        e.settings = settings.get();
        e.startReading = [this](const Script& s) { read << s; };
        return e;
    }
    QList<Script> read;
};

using ShelfWindow = ShellWindow;

// The practice material of a language from the shipped content, with no learner history.
inline TrainingSetPlannerInput shippedInput(const QString& language) {
    TrainingSetPlannerInput in;
    in.languageCode = language;
    in.drills = awaitShelf(DrillContentRepository(language).load());
    in.pairs = awaitShelf(MinimalPairRepository(language).load());
    in.scripts = awaitShelf(ScriptRepository::loadForLanguage(language));
    return in;
}

inline std::function<QFuture<TrainingSetPlannerInput>(const ActiveWorkspace&)> ready(
    const TrainingSetPlannerInput& input) {
    return [input](const ActiveWorkspace&) { return QtFuture::makeReadyFuture(input); };
}

inline void saveGallery(QWidget& window, const QString& name) {
    const QString folder = tokens::galleryDirFor(QStringLiteral("library"));
    QDir().mkpath(folder);
    QApplication::processEvents();
    window.grab().save(folder + "/" + name + ".png");
}

}  // namespace tarvello::app::shelf_test
