#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "data/target_accent.hpp"
#include "engine/db/app_database.hpp"
#include "services/settings/take_view_display.hpp"
#include "settings_fixture.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing_support;
using json = nlohmann::ordered_json;

namespace {

// A signed-in account with a real preferences file and a real learner database.
class SettingsStoreTest : public testing::Test {
  protected:
    void SetUp() override {
        account.setKey("acct_t");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
    }
    void TearDown() override {
        if (store) await(store->mirrorIdle());
        store.reset();
        await(AppDatabase::closeAllShared());
    }

    SettingsStore::LibraryOpener realLibrary() {
        return [this] {
            ++opens;
            return ErrorLibrary::open(account, NotationServices{});
        };
    }
    std::shared_ptr<SettingsStore> load(SettingsStore::LibraryOpener opener = {}) {
        store = await(SettingsStore::load(*prefs, account, opener ? opener : realLibrary(), log));
        return store;
    }
    void stored(const QString& key, const PrefValue& v) { prefs->set(account.prefsPrefix() + key, v); }
    std::optional<PrefValue> storedValue(const QString& key) {
        return prefs->get(account.prefsPrefix() + key);
    }
    std::map<std::string, AppPreferenceRow> rows() {
        auto lib = await(ErrorLibrary::open(account, NotationServices{}));
        auto out = await(lib->queryAppPreferences());
        await(lib->close());
        return out;
    }
    json row(const std::string& key) {
        const auto all = rows();
        const auto it = all.find(key);
        if (it == all.end()) return json("<no row>");
        return it->second.value ? json(*it->second.value) : json();
    }
    QStringList loggedEvents() {
        QStringList out;
        for (const CaptureLogEntry& e : log.snapshot()) out.prepend(e.event);
        return out;
    }

    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log{[] { return std::int64_t{0}; }, &account};
    std::shared_ptr<SettingsStore> store;
    int opens = 0;
};

}  // namespace

TEST_F(SettingsStoreTest, AFreshAccountLoadsDefaultsAndMirrorsThem) {
    load();
    EXPECT_EQ(store->languagePair(), (LanguagePair{"en", "fr-FR"}));
    EXPECT_EQ(store->targetProficiencyLevel.value(), "B1");
    EXPECT_EQ(store->modelPackId.value(), "QuindleStandardV1");
    EXPECT_EQ(store->ttsModelId.value(), "piper");
    EXPECT_EQ(store->readingVoiceMode.value(), ReadingVoiceMode::enhanced);
    EXPECT_EQ(store->accent.value(), isAccentAvailableForLanguage("fr-FR", "ga")
                                         ? QString("ga")
                                         : defaultAccentForLanguage("fr-FR"));
    // Stored by the load steps, under the account's prefix only.
    EXPECT_EQ(storedValue("settings.readingVoiceMode"), PrefValue(QString("enhanced")));
    EXPECT_EQ(storedValue("onboarding.stepSchema"), PrefValue(std::int64_t{7}));
    EXPECT_EQ(storedValue("settings.targetProficiencyLevel.fr"), PrefValue(QString("B1")));
    EXPECT_FALSE(prefs->containsKey("settings.readingVoiceMode")) << "the guest's keys stay untouched";

    const auto all = rows();
    const char* mirrored[] = {"settings.micDeviceId",
                              "settings.micDeviceName",
                              "settings.uiLanguage",
                              "settings.l1Language",
                              "settings.l2Language",
                              "settings.targetProficiencyLevel",
                              "settings.targetProficiencyLevel.fr",
                              "settings.accent",
                              "settings.modelPackId",
                              "settings.phonemePrecision",
                              "settings.asrVariant",
                              "settings.ttsModelId",
                              "settings.ttsVoiceId",
                              "settings.readingVoiceMode",
                              "settings.readingPersonaId",
                              "settings.enhancedVoiceAcquisitionQueue",
                              "settings.themeMode",
                              "settings.overlayEnabled",
                              "settings.wordCoachNativeTranscript",
                              "settings.wordPracticeAutoplay",
                              "settings.practiceAutoplayMine",
                              "settings.shareRecordingsForPrecision",
                              "settings.keepCapturesDays",
                              "settings.dailyLoopTargetMinutes",
                              "settings.countInSeconds",
                              "settings.feedbackTolerance",
                              "settings.denoiseLevel",
                              "settings.transcriptSoundsOn",
                              "settings.transcriptPhoneticType",
                              "settings.readingViewMode",
                              "settings.readingTextScale",
                              "settings.reviewTextScale",
                              "settings.liveHighlightEnabled",
                              "settings.waveformComparisonLabels",
                              "settings.wordCoachShowPadding",
                              "settings.stressAccentsEnabled",
                              "settings.readingAidEnabled",
                              "settings.intonationDisplayMode",
                              "settings.toneOverlayEnabled",
                              "settings.toneOverlayMode",
                              "settings.prosodyRibbonEnabled",
                              "settings.sentenceProsodyArrowsEnabled",
                              "settings.waveformPitchEnabled",
                              "settings.waveformZoom",
                              "settings.waveformDetailedView",
                              "settings.waveformShowExample",
                              "settings.debriefRailCollapsed",
                              "settings.debriefWaveformCollapsed",
                              "settings.debriefSplit",
                              "settings.debriefDockExpanded",
                              "settings.shortcutOverrides",
                              "settings.appleIntelligenceCoaching",
                              "settings.filterDrillWordsToTargetSound",
                              "settings.autoStopOnSilence",
                              "settings.hasChosenL2",
                              "onboarding.complete",
                              "onboarding.step",
                              "onboarding.stepSchema",
                              "onboarding.learningGoal",
                              "onboarding.remindersEnabled",
                              "notifications.streakRemindersEnabled",
                              "notifications.practiceHour",
                              "notifications.praiseState",
                              "notifications.lastCallMisses",
                              "notifications.lastCallPendingDay",
                              "notifications.nagFatigueUntilDay",
                              "notifications.newsEnabled"};
    EXPECT_EQ(std::size(mirrored), 67u);
    for (const char* key : mirrored) EXPECT_TRUE(all.count(key)) << key;
    for (const char* key :
         {"settings.shareUsageData", "settings.syncPersonalTexts", "settings.ambitionTargetMinutes",
          "settings.liveFullErrors", "settings.debugEngineMetrics", "settings.showWordScores"})
        EXPECT_FALSE(all.count(key)) << key << " reaches the database only through its setter";
    EXPECT_EQ(row("settings.micDeviceId"), json());
    EXPECT_EQ(row("settings.countInSeconds"), json(1.5));
    EXPECT_EQ(row("settings.readingViewMode"), json("overlay"));
    EXPECT_EQ(row("settings.shortcutOverrides"), json("{}"));
    EXPECT_EQ(row("onboarding.stepSchema"), json(7));
    EXPECT_EQ(row("notifications.practiceHour"), json(18));
}

// Start-up runs at every launch: a load that finds everything in place writes neither the
// preferences file nor a database row (their sync marks stay); a value changed meanwhile is
// copied on the next load, and only that row is touched.
TEST_F(SettingsStoreTest, ALoadThatChangesNothingWritesNothing) {
    load();
    await(store->mirrorIdle());
    auto db = await(AppDatabase::openForActiveAccount(account));
    const auto sql = [&db](const std::string& statement) {
        return await(db->run<std::int64_t>([statement](Connection& c) {
            const auto rows = c.select(statement);
            return rows.empty() ? std::int64_t{0} : std::get<std::int64_t>(rows.front().values().front());
        }));
    };
    sql("UPDATE app_preferences SET synced_at = 1");
    const QByteArray path = QFile::encodeName(ActiveAccount::preferencesPath());
    const auto inode = [&path] {
        struct stat st {};
        return ::stat(path.constData(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t before = inode();
    ASSERT_NE(before, ino_t{0});

    store.reset();
    load();
    await(store->mirrorIdle());
    EXPECT_EQ(inode(), before) << "the preferences file was rewritten";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM app_preferences WHERE synced_at IS NULL"), 0);

    stored("settings.themeMode", QString("dark"));
    await(prefs->flush());
    store.reset();
    load();
    await(store->mirrorIdle());
    EXPECT_EQ(row("settings.themeMode"), json("dark"));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM app_preferences WHERE synced_at IS NULL"), 1);
    await(db->close());
}

TEST_F(SettingsStoreTest, LoadMigratesLegacyAndInconsistentValues) {
    stored("settings.practiceLanguage", QString("de-DE"));
    stored("settings.pinyinAnnotationsEnabled", false);
    stored("settings.ttsModelId", QString("apple.avspeech"));
    stored("onboarding.step", std::int64_t{3});  // no schema: counts as schema 1
    stored("settings.targetProficiencyLevel", QString("a2"));
    stored("settings.accent", QString("no-such-accent"));
    load();
    EXPECT_EQ(store->languagePair(), (LanguagePair{"en", "de-DE"}));
    EXPECT_FALSE(storedValue("settings.practiceLanguage").has_value());
    EXPECT_FALSE(store->readingAidEnabled.value());
    EXPECT_EQ(storedValue("settings.readingAidEnabled"), PrefValue(false));
    EXPECT_FALSE(storedValue("settings.pinyinAnnotationsEnabled").has_value());
    EXPECT_EQ(store->readingVoiceMode.value(), ReadingVoiceMode::system);
    EXPECT_EQ(store->step.value(), 10);
    EXPECT_EQ(storedValue("onboarding.step"), PrefValue(std::int64_t{10}));
    EXPECT_EQ(row("onboarding.step"), json(10));
    EXPECT_EQ(store->targetProficiencyLevel.value(), "A2") << "the legacy level, for the L2 it came with";
    EXPECT_EQ(storedValue(SettingsStore::targetProficiencyLevelKeyFor("de-DE")), PrefValue(QString("A2")));
    EXPECT_EQ(store->accent.value(), defaultAccentForLanguage("de-DE"));
    EXPECT_EQ(storedValue("settings.accent"), PrefValue(defaultAccentForLanguage("de-DE")));
}

TEST_F(SettingsStoreTest, ASameLanguagePairIsReset) {
    stored("settings.l1Language", QString("fr"));
    stored("settings.l2Language", QString("fr-FR"));
    stored("settings.practiceLanguage", QString("es"));  // both keys present: ignored, removed
    load();
    EXPECT_EQ(store->languagePair(), (LanguagePair{"en", "fr-FR"}));
    EXPECT_EQ(storedValue("settings.l1Language"), PrefValue(QString("en")));
    EXPECT_FALSE(storedValue("settings.practiceLanguage").has_value());
}

TEST_F(SettingsStoreTest, SettersNotifyOnChangeAndAlwaysWriteAndCopy) {
    load();
    int notified = 0;
    Subscription sub = store->denoiseLevel.listen([&](int) { ++notified; });
    await(store->setDenoiseLevel(7));
    EXPECT_EQ(store->denoiseLevel.value(), 2);
    EXPECT_EQ(storedValue("settings.denoiseLevel"), PrefValue(std::int64_t{2}));
    EXPECT_EQ(row("settings.denoiseLevel"), json(2));
    EXPECT_EQ(notified, 1);
    stored("settings.denoiseLevel", std::int64_t{0});  // changed behind the store's back
    await(store->setDenoiseLevel(2));
    EXPECT_EQ(notified, 1) << "an equal value notifies nobody";
    EXPECT_EQ(storedValue("settings.denoiseLevel"), PrefValue(std::int64_t{2})) << "but is written again";

    await(store->setCountInSeconds(1.0));
    EXPECT_EQ(storedValue("settings.countInSeconds"), PrefValue(1.5));
    await(store->setModelPackId("  "));
    EXPECT_EQ(row("settings.modelPackId"), json("QuindleStandardV1"));
    await(store->setReadingPersonaId(QString("  ")));
    EXPECT_FALSE(storedValue("settings.readingPersonaId").has_value());
    EXPECT_EQ(row("settings.readingPersonaId"), json());
    await(store->setMicDevice(QString("hw:1"), std::nullopt));
    EXPECT_EQ(row("settings.micDeviceId"), json("hw:1"));
    EXPECT_FALSE(storedValue("settings.micDeviceName").has_value());
}

// Only a language the interface catalogue serves is stored; any other code is refused and
// changes nothing.
TEST_F(SettingsStoreTest, TheInterfaceLanguageSetterRefusesCodesTheCatalogueCannotServe) {
    load();
    await(store->setUiLanguage(" DE "));
    EXPECT_EQ(store->uiLanguage.value(), "de");
    EXPECT_EQ(storedValue("settings.uiLanguage"), PrefValue(QString("de")));
    for (const char* code : {"", "xx", "he", "iw", "de-DE"}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(await(store->setUiLanguage(QString::fromLatin1(code))), std::invalid_argument);
        EXPECT_EQ(store->uiLanguage.value(), "de");
        EXPECT_EQ(storedValue("settings.uiLanguage"), PrefValue(QString("de")));
    }
    EXPECT_EQ(row("settings.uiLanguage"), json("de"));
}

// The stored composition is activated at load, resolved and written back where it differs.
TEST_F(SettingsStoreTest, ThePersistedModelCompositionIsResolvedActivatedAndStored) {
    load();
    QStringList activated;
    std::optional<ModelCompositionCatalog::Active> active;
    ModelCompositionCatalog catalog;
    catalog.active = [&] { return active; };
    catalog.resolvePhonemePrecision = [](const QString& p) { return p == "fp64" ? QString("fp16") : p; };
    catalog.resolveAsrVariant = [](const QString& v) { return v; };
    catalog.activate = [&](const QString& variant, const QString& precision) {
        activated << variant + "/" + precision;
        active = ModelCompositionCatalog::Active{"PackB", precision, variant};
    };
    EXPECT_THROW(await(store->applyPersistedModelComposition(catalog)), std::logic_error) << "not loaded";

    active = ModelCompositionCatalog::Active{"PackA", "int8", "base"};
    stored("settings.phonemePrecision", QString("fp64"));
    stored("settings.asrVariant", QString("small"));
    load();
    await(store->applyPersistedModelComposition(catalog));
    EXPECT_EQ(activated, QStringList{"small/fp16"});
    EXPECT_EQ(storedValue("settings.phonemePrecision"), PrefValue(QString("fp16")));
    EXPECT_EQ(storedValue("settings.asrVariant"), PrefValue(QString("small")));
    EXPECT_EQ(store->modelPackId.value(), "PackB");

    // Empty values take the pack's own.
    stored("settings.phonemePrecision", QString(""));
    stored("settings.asrVariant", QString(""));
    load();
    active = ModelCompositionCatalog::Active{"PackA", "int8", "base"};
    await(store->applyPersistedModelComposition(catalog));
    EXPECT_EQ(activated.last(), "base/int8");
    EXPECT_EQ(row("settings.asrVariant"), json("base"));
    EXPECT_EQ(row("settings.phonemePrecision"), json("int8"));
}

TEST_F(SettingsStoreTest, DerivedSettings) {
    load();
    await(store->setAmbitionTargetMinutes(25));
    await(store->setDailyLoopTargetMinutes(30));
    EXPECT_EQ(store->ambitionTargetMinutes.value(), 31);
    EXPECT_EQ(row("settings.ambitionTargetMinutes"), json(31));
    await(store->setAmbitionTargetMinutes(60));
    await(store->setDailyLoopTargetMinutes(40));
    EXPECT_EQ(store->ambitionTargetMinutes.value(), 60);

    await(store->setIntonationDisplayMode(IntonationDisplayMode::dots));
    EXPECT_FALSE(store->waveformPitchEnabled.value());
    await(store->setIntonationDisplayMode(IntonationDisplayMode::wave));
    EXPECT_EQ(store->intonationDisplayMode.value(), IntonationDisplayMode::continuous);
    EXPECT_EQ(storedValue("settings.intonationDisplayMode"), PrefValue(QString("continuous")));
    EXPECT_TRUE(store->waveformPitchEnabled.value());

    await(store->setTtsModelId("apple.avspeech"));
    EXPECT_EQ(store->readingVoiceMode.value(), ReadingVoiceMode::system);
    EXPECT_EQ(row("settings.readingVoiceMode"), json("system"));
    await(store->setTtsModelId(" "));
    EXPECT_EQ(store->ttsModelId.value(), "piper");
    EXPECT_EQ(store->readingVoiceMode.value(), ReadingVoiceMode::enhanced);
    EXPECT_EQ(store->readingVoiceKey(), store->accent.value() + "|piper||enhanced|");

    await(store->setOnboardingStep(5));
    await(store->setOnboardingComplete(false));
    EXPECT_EQ(store->step.value(), 0);
    EXPECT_TRUE(store->onboardingRestartInProgress());
    EXPECT_EQ(storedValue("onboarding.stepSchema"), PrefValue(std::int64_t{7}));
    await(store->setOnboardingComplete(true));
    EXPECT_FALSE(store->onboardingRestartInProgress());
    EXPECT_EQ(row("onboarding.complete"), json(true));

    await(store->rebindShortcut(ShortcutAction::reviewZoomFit, std::nullopt));
    EXPECT_EQ(row("settings.shortcutOverrides"), json(R"({"reviewZoomFit":null})"));
    await(store->resetShortcut(ShortcutAction::reviewZoomFit));
    EXPECT_EQ(storedValue("settings.shortcutOverrides"), PrefValue(QString("{}")));
}

TEST_F(SettingsStoreTest, LanguageSettersKeepThePairApart) {
    load();
    stored("settings.targetProficiencyLevel.de", QString("C1"));
    await(store->setL2Language("de-DE"));
    EXPECT_EQ(store->languagePair(), (LanguagePair{"en", "de-DE"}));
    EXPECT_EQ(store->targetProficiencyLevel.value(), "C1");
    EXPECT_EQ(row("settings.targetProficiencyLevel"), json("C1"));
    EXPECT_TRUE(isAccentAvailableForLanguage("de-DE", store->accent.value()));
    await(store->setL2Language("en-US"));
    EXPECT_EQ(store->languagePair(), (LanguagePair{"de", "en-US"}));
    await(store->setLanguagePair("it", "it-IT"));
    EXPECT_EQ(store->languagePair(), (LanguagePair{"en", "fr-FR"}));

    EXPECT_EQ(row("settings.l2Language"), json("fr-FR"));
    await(store->applySyncedPracticeLevel("settings.targetProficiencyLevel.fr", json("a1")));
    EXPECT_EQ(store->targetProficiencyLevel.value(), "A1");
    EXPECT_EQ(storedValue("settings.targetProficiencyLevel"), PrefValue(QString("A1")));
    await(store->applySyncedPracticeLevel("settings.other", json("A2")));
    await(store->applySyncedPracticeLevel("settings.targetProficiencyLevel.de", json(3)));
    EXPECT_EQ(storedValue("settings.targetProficiencyLevel.de"), PrefValue(QString("C1")));
    EXPECT_NE(row("settings.targetProficiencyLevel.fr"), json("A1")) << "synced levels are not copied back";
}

TEST_F(SettingsStoreTest, AFailedCopyDoesNotStopLaterCopies) {
    load();
    int calls = 0;
    auto flaky = [this, &calls] {
        // The first request's library cannot be opened; the second one's can.
        if (++calls == 1)
            return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
                std::make_exception_ptr(std::runtime_error("disk on fire")));
        return ErrorLibrary::open(account, NotationServices{});
    };
    store.reset();
    await(AppDatabase::closeAllShared());
    load(flaky);
    // Both setters asked back to back; load's own copies took calls 1 and 2.
    calls = 0;
    QFuture<void> first = store->setShowWordScores(true);
    QFuture<void> second = store->setShareUsageData(false);
    await(first);
    await(second);
    EXPECT_EQ(calls, 2) << "copies run one after the other, each opening the library";
    EXPECT_EQ(row("settings.shareUsageData"), json(false));
    EXPECT_EQ(row("settings.showWordScores"), json("<no row>"));
    const QList<CaptureLogEntry> entries = log.snapshot();
    const auto failed = std::find_if(entries.begin(), entries.end(), [](const CaptureLogEntry& e) {
        return e.event == "settings.mirror.failed";
    });
    ASSERT_NE(failed, entries.end());
    EXPECT_EQ(failed->toIdeLine().section(") ", 1),
              "settings.mirror.failed keys=[settings.showWordScores] err=disk on fire where=open");
    EXPECT_EQ(storedValue("settings.showWordScores"), PrefValue(true)) << "the setter itself succeeded";
}

TEST_F(SettingsStoreTest, ResetsLeaveTheDocumentedEndState) {
    stored("settings.targetProficiencyLevel.de", QString("C1"));
    stored("settings.targetProficiencyLevel.es-mx", QString("A1"));
    stored("settings.hasChosenL2", true);
    stored("onboarding.complete", true);
    load();
    await(store->setL2Language("de-DE"));
    await(store->setDebriefSplit(0.3));
    await(store->setDailyLoopTargetMinutes(100));
    await(store->setTtsVoiceId(QString("voice.x")));
    await(store->rebindShortcut(ShortcutAction::captureRetake, std::nullopt));
    await(store->setPracticeHour(14));

    await(store->resetReviewPreferences());
    EXPECT_EQ(store->debriefSplit.value(), 0.6);
    EXPECT_EQ(storedValue("settings.debriefSplit"), PrefValue(0.6));
    EXPECT_EQ(row("settings.debriefSplit"), json(0.6));

    await(store->resetAllPreferences());
    QStringList levelKeys;
    for (const QString& key : PrefixedPrefs(*prefs, account.prefsPrefix()).getKeys())
        if (key.startsWith("settings.targetProficiencyLevel.")) levelKeys << key;
    EXPECT_EQ(levelKeys, QStringList{"settings.targetProficiencyLevel.fr"});
    EXPECT_EQ(storedValue("settings.targetProficiencyLevel.fr"), PrefValue(QString("B1")));
    EXPECT_EQ(storedValue("settings.targetProficiencyLevel"), PrefValue(QString("B1")));
    EXPECT_EQ(row("settings.targetProficiencyLevel.de"), json());
    EXPECT_EQ(store->languagePair(), (LanguagePair{"en", "fr-FR"}));
    EXPECT_EQ(store->accent.value(), defaultAccentForLanguage("fr-FR"));
    EXPECT_EQ(store->readingVoiceMode.value(), ReadingVoiceMode::system);
    EXPECT_FALSE(store->ttsVoiceId.value().has_value());
    EXPECT_EQ(store->shortcutOverrides.value(), ShortcutScheme());
    EXPECT_EQ(store->dailyLoopTargetMinutes.value(), 15);
    EXPECT_EQ(store->ambitionTargetMinutes.value(), 101) << "only pulled into 25..120";
    EXPECT_EQ(store->practiceHour.value(), 18);
    EXPECT_TRUE(store->hasChosenL2()) << "left as it was";
    EXPECT_TRUE(store->complete.value()) << "onboarding is left as it was";
    EXPECT_EQ(row("settings.readingVoiceMode"), json("system"));
}

TEST_F(SettingsStoreTest, EachAccountLoadsItsOwnValues) {
    load();
    await(store->setAccent("rp"));
    await(store->mirrorIdle());
    store.reset();
    account.setKey("acct_other");
    load();
    EXPECT_NE(store->accent.value(), "rp");
    EXPECT_EQ(row("settings.accent"), json(store->accent.value().toStdString()))
        << "the other account's database";
}

TEST_F(SettingsStoreTest, TakeViewHandlersWriteThroughTheStoreWithoutWaiting) {
    stored("settings.readingViewMode", QString("sideBySide"));
    stored("settings.readingTextScale", 1.44);
    load();
    int changes = 0;
    const TakeViewDisplay display = TakeViewDisplay::fromSettings(*store, [&] { ++changes; });
    EXPECT_EQ(display.readingViewMode, ReadingViewMode::sideBySide);
    EXPECT_EQ(display.readingTextScale, 1.4);
    display.onFeedbackToleranceChanged(FeedbackTolerance::strict);
    display.onReviewTextScaleChanged(9.0);
    EXPECT_EQ(changes, 2) << "called back at once, before anything is stored";
    EXPECT_EQ(store->feedbackTolerance.value(), FeedbackTolerance::strict);
    EXPECT_EQ(store->reviewTextScale.value(), 1.8);
    await(store->mirrorIdle());
    EXPECT_EQ(row("settings.feedbackTolerance"), json("strict"));
    EXPECT_EQ(row("settings.reviewTextScale"), json(1.8));

    const TakeViewDisplay quiet = TakeViewDisplay::fromSettings(*store);
    EXPECT_NO_THROW(quiet.onStressAccentsChanged(false));  // no callback given
    EXPECT_FALSE(store->stressAccentsEnabled.value());
}

// A settings file the App cannot read (another user's, mode 000) is handled as a damaged one: the
// settings come back from the database's copy, the learner is told, and the file stays as it
// was. The tests run as root, which reads a mode-000 file, so a folder stands in its place: it
// fails the read for every user.
TEST_F(SettingsStoreTest, AnUnreadableFileIsRestoredFromTheDatabaseCopyAndLeftInPlace) {
    stored("settings.l1Language", QStringLiteral("de"));
    stored("settings.uiLanguage", QStringLiteral("de"));
    stored("settings.l2Language", QStringLiteral("es-ES"));
    stored("onboarding.complete", true);
    stored("onboarding.step", std::int64_t{13});
    load();
    await(store->mirrorIdle());
    store.reset();
    await(prefs->flush());
    const QString path = prefs->path();
    prefs.reset();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/held"));

    QStringList reported;
    prefs = std::make_unique<PreferenceStore>(
        path, [&](const QString& event, const QString&) { reported << event; });
    EXPECT_EQ(reported, QStringList{"prefs.file.unreadable"});
    EXPECT_TRUE(prefs->openedDamaged());
    load();
    EXPECT_EQ(store->recoveryOnLoad(), SettingsRecovery::restored);
    EXPECT_TRUE(store->settingsFileUnreadable());
    EXPECT_EQ(store->uiLanguage.value(), "de");
    EXPECT_EQ(store->l1Language.value(), "de");
    EXPECT_EQ(store->l2Language.value(), "es-ES");
    EXPECT_TRUE(store->complete.value()) << "onboarding does not start again";
    EXPECT_EQ(store->step.value(), 13);
    // A change the learner makes now goes to the copy; the unreadable file is never replaced.
    store->setDailyLoopTargetMinutes(25);
    await(store->mirrorIdle());
    await(prefs->flush());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QFileInfo::exists(path + "/held"));
    EXPECT_EQ(row("onboarding.complete"), json(true));
    EXPECT_EQ(row("settings.uiLanguage"), json("de"));
    EXPECT_EQ(row("settings.dailyLoopTargetMinutes"), json(25));
    store.reset();
    prefs.reset();

    // No copy to restore from: set-up starts over, and the copy gets none of the defaults.
    await(AppDatabase::closeAllShared());
    account.setKey("acct_unreadable_without_copy");
    prefs = std::make_unique<PreferenceStore>(path);
    load();
    EXPECT_EQ(store->recoveryOnLoad(), SettingsRecovery::notRestored);
    EXPECT_TRUE(store->settingsFileUnreadable());
    await(store->mirrorIdle());
    EXPECT_EQ(row("onboarding.complete"), json("<no row>"));
    EXPECT_EQ(row("settings.uiLanguage"), json("<no row>"));
}

// A settings file damaged on disk (random bytes, cut in half) no longer costs the learner their
// settings: the load restores every setting the file lost from the database's copy and says so;
// only with no copy does set-up start over, and the load says that too.
TEST_F(SettingsStoreTest, ADamagedFileIsRestoredFromTheDatabaseCopy) {
    stored("settings.l1Language", QStringLiteral("de"));
    stored("settings.l2Language", QStringLiteral("es-ES"));
    stored("settings.uiLanguage", QStringLiteral("de"));
    stored("settings.dailyLoopTargetMinutes", std::int64_t{30});
    stored("settings.countInSeconds", 3.0);
    stored("onboarding.complete", true);
    load();
    EXPECT_EQ(store->recoveryOnLoad(), SettingsRecovery::none);
    await(store->mirrorIdle());
    store.reset();
    await(prefs->flush());
    const QString path = prefs->path();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    prefs.reset();

    const struct {
        const char* name;
        QByteArray bytes;
    } damages[] = {{"random bytes", QByteArray("\x93\x07\xfe\x11 not json \x00\x42", 16).repeated(64)},
                   {"cut in half", whole.left(whole.size() / 2)}};
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(d.bytes);
        file.close();
        QStringList reported;
        prefs = std::make_unique<PreferenceStore>(
            path, [&](const QString& event, const QString&) { reported << event; });
        EXPECT_EQ(reported, QStringList{"prefs.file.damaged"});
        load();
        EXPECT_EQ(store->recoveryOnLoad(), SettingsRecovery::restored);
        EXPECT_EQ(store->l1Language.value(), "de");
        EXPECT_EQ(store->l2Language.value(), "es-ES");
        EXPECT_EQ(store->uiLanguage.value(), "de");
        EXPECT_EQ(store->dailyLoopTargetMinutes.value(), 30);
        EXPECT_EQ(store->countInSeconds.value(), 3.0);
        EXPECT_TRUE(store->complete.value()) << "onboarding does not start again";
        EXPECT_TRUE(loggedEvents().contains("settings.restore.done"));
        await(store->mirrorIdle());
        store.reset();
        prefs.reset();
    }

    // Nothing to restore from: set-up starts over, and the load says why.
    await(AppDatabase::closeAllShared());
    account.setKey("acct_without_copy");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole.left(whole.size() / 3));
    file.close();
    prefs = std::make_unique<PreferenceStore>(path);
    load();
    EXPECT_EQ(store->recoveryOnLoad(), SettingsRecovery::notRestored);
    EXPECT_FALSE(store->complete.value());
}
