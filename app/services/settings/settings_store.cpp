#include "services/settings/settings_store.hpp"

#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <stdexcept>

#include "data/app_languages.hpp"
#include "data/cefr_levels.hpp"
#include "data/language_registry.hpp"
#include "data/target_accent.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "services/settings/onboarding_steps.hpp"
#include "services/settings/settings_rules.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/future_chain.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {
namespace {

using json = nlohmann::ordered_json;
namespace R = SettingsRules;

const QString kLevelKey = QStringLiteral("settings.targetProficiencyLevel");
const QString kLevelPrefix = QStringLiteral("settings.targetProficiencyLevel.");
const QString kDefaultModelPack = QStringLiteral("QuindleStandardV1");

QFuture<void> ready() {
    return QtFuture::makeReadyFuture();
}

// The stored form of a notifier's value, as the database copy carries it.
json J(const QString& v) {
    return v.toStdString();
}
json J(const std::optional<QString>& v) {
    return v ? json(v->toStdString()) : json();
}
json J(bool v) {
    return v;
}
json J(int v) {
    return v;
}
json J(double v) {
    return v;
}
template <typename E>
requires std::is_enum_v<E> json J(E v) {
    if constexpr (std::is_same_v<E, ToneOverlayMode>) {
        return toStored(v).toStdString();
    } else {
        return wireName(v).toStdString();
    }
}
json J(const ShortcutScheme& s) {
    return s.encode().toStdString();
}

PrefValue P(const QString& v) {
    return v;
}
PrefValue P(bool v) {
    return v;
}
PrefValue P(int v) {
    return static_cast<std::int64_t>(v);
}
PrefValue P(double v) {
    return v;
}
std::optional<PrefValue> P(const std::optional<QString>& v) {
    return v ? std::optional<PrefValue>(*v) : std::nullopt;
}

std::optional<long long> asLong(const std::optional<std::int64_t>& v) {
    return v ? std::optional<long long>(*v) : std::nullopt;
}

QString trimmedOr(const QString& value, const QString& fallback) {
    const QString t = value.trimmed();
    return t.isEmpty() ? fallback : t;
}

}  // namespace

SettingsStore::SettingsStore(PreferenceStore& prefs, const QString& prefix, LibraryOpener openLibrary,
                             CaptureLog& log)
    : prefs_(prefs, prefix), openLibrary_(std::move(openLibrary)), log_(log) {}

SettingsStore::~SettingsStore() = default;

QFuture<std::shared_ptr<SettingsStore>> SettingsStore::load(PreferenceStore& prefs,
                                                            const ActiveAccount& account,
                                                            LibraryOpener openLibrary, CaptureLog& log) {
    std::shared_ptr<SettingsStore> store(
        new SettingsStore(prefs, account.prefsPrefix(), std::move(openLibrary), log));
    const auto loadSteps = [store] {
        store->readAll();
        return thenOn(store->runLoadSteps(), store.get(), [store] { return store; });
    };
    // A damaged file would restart onboarding with every choice lost, while the database holds a
    // copy of each setting: that copy comes back first.
    if (!prefs.openedDamaged()) return loadSteps();
    return chainFuture(store->restoreFromLibraryCopy(), store.get(), loadSteps);
}

QFuture<void> SettingsStore::restoreFromLibraryCopy() {
    auto library = std::make_shared<std::shared_ptr<ErrorLibrary>>();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const auto finish = [this, library, done](int restored, const QString& err) {
        recovery_ = restored > 0 ? SettingsRecovery::restored : SettingsRecovery::notRestored;
        log_.log(
            restored > 0 ? QStringLiteral("settings.restore.done") : QStringLiteral("settings.restore.none"),
            {{QStringLiteral("keys"), restored}, {QStringLiteral("err"), err}});
        if (auto lib = std::exchange(*library, nullptr))
            thenOn(lib->close(), this,
                   [done](QFuture<void>) { done->finish(); });  // errors while closing are ignored
        else
            done->finish();
    };
    QFuture<std::map<std::string, AppPreferenceRow>> rows =
        chainFuture(openLibrary_(), this, [library](std::shared_ptr<ErrorLibrary> lib) {
            *library = lib;
            return lib->queryAppPreferences();
        });
    thenOn(rows, this, [this, finish](QFuture<std::map<std::string, AppPreferenceRow>> read) {
        int restored = 0;
        try {
            for (const auto& [name, row] : read.result()) {
                const QString key = QString::fromStdString(name);
                const bool setting = key.startsWith(QLatin1String("settings.")) ||
                                     key.startsWith(QLatin1String("onboarding.")) ||
                                     key.startsWith(QLatin1String("notifications."));
                if (!setting || !row.value || prefs_.containsKey(key)) continue;
                const json& v = *row.value;
                if (v.is_boolean())
                    (void)prefs_.setBool(key, v.get<bool>());
                else if (v.is_number_integer())
                    (void)prefs_.setInt(key, v.get<std::int64_t>());
                else if (v.is_number())
                    (void)prefs_.setDouble(key, v.get<double>());
                else if (v.is_string())
                    (void)prefs_.setString(key, QString::fromStdString(v.get<std::string>()));
                else
                    continue;
                ++restored;
            }
        } catch (const std::exception& e) {
            return finish(0, QString::fromUtf8(e.what()));
        }
        finish(restored, QString());
    });
    return done->future();
}

// --- Reading

QString SettingsStore::targetProficiencyLevelKeyFor(const QString& languageCode) {
    QString segment;
    if (LanguageRegistry::isLoaded())
        segment = targetLanguageShortCodeForAccent(languageCode).value_or(QString()).trimmed().toLower();
    if (segment.isEmpty()) segment = baseLanguageCode(languageCode, QString());
    if (segment.isEmpty()) segment = QString::fromStdString(workspaceSegment(languageCode.toStdString()));
    return kLevelPrefix + segment;
}

QString SettingsStore::readTargetProficiencyLevelForL2(const QString& l2, bool admitLegacy) const {
    const QString own = targetProficiencyLevelKeyFor(l2);
    if (auto v = prefs_.getString(own)) return normalizePracticeLevel(v);
    if (auto v = prefs_.getString(kLevelPrefix + QString::fromStdString(workspaceSegment(l2.toStdString()))))
        return normalizePracticeLevel(v);
    const QString dialectPrefix = own + QLatin1Char('-');
    QStringList dialects;
    for (const QString& key : prefs_.getKeys())
        if (key.startsWith(dialectPrefix)) dialects << key;
    std::sort(dialects.begin(), dialects.end());
    for (const QString& key : dialects)
        if (auto v = prefs_.getString(key)) return normalizePracticeLevel(v);
    if (admitLegacy)
        if (auto v = prefs_.getString(kLevelKey)) return normalizePracticeLevel(v);
    return normalizePracticeLevel(std::nullopt);
}

void SettingsStore::readAll() {
    const auto str = [this](const char* key) { return prefs_.getString(QLatin1String(key)); };
    const auto integer = [this](const char* key) { return asLong(prefs_.getInt(QLatin1String(key))); };
    const auto dbl = [this](const char* key) { return prefs_.getDouble(QLatin1String(key)); };

    micDeviceId.set(str("settings.micDeviceId"));
    micDeviceName.set(str("settings.micDeviceName"));
    uiLanguage.set(str("settings.uiLanguage").value_or(QStringLiteral("en")));
    l1Language.set(str("settings.l1Language").value_or(QStringLiteral("en")));
    l2Language.set(str("settings.l2Language").value_or(QStringLiteral("fr-FR")));
    targetProficiencyLevel.set(readTargetProficiencyLevelForL2(l2Language.value(), true));
    accent.set(str("settings.accent").value_or(QStringLiteral("ga")));
    modelPackId.set(str("settings.modelPackId").value_or(kDefaultModelPack));
    phonemePrecision.set(str("settings.phonemePrecision").value_or(QString()));
    asrVariant.set(str("settings.asrVariant").value_or(QString()));
    ttsModelId.set(str("settings.ttsModelId").value_or(QStringLiteral("piper")));
    ttsVoiceId.set(str("settings.ttsVoiceId"));
    const std::optional<QString> voiceMode = str("settings.readingVoiceMode");
    readingVoiceMode.set(voiceMode ? readingVoiceModeParse(*voiceMode)
                                   : R::derivedReadingVoiceMode(str("settings.ttsModelId")));
    readingPersonaId.set(str("settings.readingPersonaId"));
    enhancedVoiceAcquisitionQueue.set(
        str("settings.enhancedVoiceAcquisitionQueue").value_or(QStringLiteral("[]")));
    themeMode.set(R::themeMode(str("settings.themeMode")));
#define TV_READ_BOOL(name, key, def, setter) name.set(prefs_.getBool(QStringLiteral(key)).value_or(def));
    TV_SETTINGS_BOOLS(TV_READ_BOOL)
#undef TV_READ_BOOL
    readingAidEnabled.set(
        prefs_.getBool(QStringLiteral("settings.readingAidEnabled"))
            .value_or(prefs_.getBool(QStringLiteral("settings.pinyinAnnotationsEnabled")).value_or(true)));
    const std::optional<QString> intonation = str("settings.intonationDisplayMode");
    waveformPitchEnabled.set(
        prefs_.getBool(QStringLiteral("settings.waveformPitchEnabled"))
            .value_or(intonation && R::isPitchMode(intonationDisplayModeFromWire(*intonation))));
    transcriptPhoneticType.set(R::transcriptPhoneticType(str("settings.transcriptPhoneticType")));
    readingViewMode.set(R::readingViewMode(str("settings.readingViewMode")));
    readingTextScale.set(R::readingTextScale(dbl("settings.readingTextScale")));
    reviewTextScale.set(R::readingTextScale(dbl("settings.reviewTextScale")));
    intonationDisplayMode.set(R::intonationDisplayMode(intonation));
    toneOverlayMode.set(toneOverlayModeFromStored(str("settings.toneOverlayMode").value_or(QString())));
    waveformZoom.set(R::waveformZoom(dbl("settings.waveformZoom")));
    debriefSplit.set(R::debriefSplit(dbl("settings.debriefSplit")));
    keepCapturesDays.set(R::keepCapturesDays(integer("settings.keepCapturesDays")));
    dailyLoopTargetMinutes.set(R::dailyLoopTargetMinutes(integer("settings.dailyLoopTargetMinutes")));
    ambitionTargetMinutes.set(R::ambitionTargetMinutes(integer("settings.ambitionTargetMinutes"),
                                                       integer("settings.dailyLoopTargetMinutes")));
    countInSeconds.set(R::countInSeconds(dbl("settings.countInSeconds")));
    feedbackTolerance.set(R::feedbackTolerance(str("settings.feedbackTolerance")));
    denoiseLevel.set(R::denoiseLevel(integer("settings.denoiseLevel")));
    shortcutOverrides.set(ShortcutScheme::decode(str("settings.shortcutOverrides")));
    complete.set(prefs_.getBool(QStringLiteral("onboarding.complete")).value_or(false));
    step.set(static_cast<int>(integer("onboarding.step").value_or(0)));
    learningGoal.set(str("onboarding.learningGoal").value_or(QString()));
    practiceHour.set(R::practiceHour(integer("notifications.practiceHour")));
    praiseState.set(str("notifications.praiseState").value_or(QString()));
    lastCallMisses.set(static_cast<int>(integer("notifications.lastCallMisses").value_or(0)));
    lastCallPendingDay.set(str("notifications.lastCallPendingDay").value_or(QString()));
    nagFatigueUntilDay.set(str("notifications.nagFatigueUntilDay").value_or(QString()));
}

QFuture<void> SettingsStore::runLoadSteps() {
    // Reads answer from memory at once, so the steps run in order here; the file and the
    // database copies follow in the same order.
    const auto has = [this](const char* key) { return prefs_.containsKey(QLatin1String(key)); };
    // The load's database copies go as one request: one transaction, and none when the database
    // already holds every value.
    Entries startupCopy;

    if (const std::optional<QString> legacy = prefs_.getString(QStringLiteral("settings.practiceLanguage"))) {
        if (!has("settings.l2Language")) {
            l2Language.set(*legacy);
            write(QStringLiteral("settings.l2Language"), P(*legacy));
        }
        if (!has("settings.l1Language")) {
            l1Language.set(QStringLiteral("en"));
            write(QStringLiteral("settings.l1Language"), P(QStringLiteral("en")));
        }
        write(QStringLiteral("settings.practiceLanguage"), std::nullopt);
    }
    if (const std::optional<bool> pinyin =
            prefs_.getBool(QStringLiteral("settings.pinyinAnnotationsEnabled"))) {
        if (!has("settings.readingAidEnabled")) {
            readingAidEnabled.set(*pinyin);
            write(QStringLiteral("settings.readingAidEnabled"), P(*pinyin));
        }
        write(QStringLiteral("settings.pinyinAnnotationsEnabled"), std::nullopt);
    }
    if (!has("settings.readingVoiceMode")) {
        const ReadingVoiceMode mode =
            R::derivedReadingVoiceMode(prefs_.getString(QStringLiteral("settings.ttsModelId")));
        readingVoiceMode.set(mode);
        write(QStringLiteral("settings.readingVoiceMode"), P(wireName(mode)));
    }
    const std::int64_t schema = prefs_.getInt(QStringLiteral("onboarding.stepSchema")).value_or(1);
    if (schema < kOnboardingStepSchema) {
        const int stored =
            static_cast<int>(prefs_.getInt(QStringLiteral("onboarding.step")).value_or(step.value()));
        step.set(migrateOnboardingStepIndex(stored, static_cast<int>(schema)));
        write(QStringLiteral("onboarding.step"), P(step.value()));
        write(QStringLiteral("onboarding.stepSchema"), P(kOnboardingStepSchema));
        startupCopy.emplace_back(QStringLiteral("onboarding.step"), J(step.value()));
        startupCopy.emplace_back(QStringLiteral("onboarding.stepSchema"), J(kOnboardingStepSchema));
    }
    if (isSameLanguage(l1Language.value(), l2Language.value())) {
        const LanguagePair fallback;
        l1Language.set(fallback.l1);
        l2Language.set(fallback.l2);
        targetProficiencyLevel.set(readTargetProficiencyLevelForL2(fallback.l2, false));
        write(QStringLiteral("settings.l1Language"), P(fallback.l1));
        write(QStringLiteral("settings.l2Language"), P(fallback.l2));
    }
    targetProficiencyLevel.set(readTargetProficiencyLevelForL2(l2Language.value(), true));
    const QString ownLevelKey = targetProficiencyLevelKeyFor(l2Language.value());
    writeIfChanged(ownLevelKey, P(targetProficiencyLevel.value()));
    writeIfChanged(kLevelKey, P(targetProficiencyLevel.value()));
    startupCopy.emplace_back(ownLevelKey, J(targetProficiencyLevel.value()));
    startupCopy.emplace_back(kLevelKey, J(targetProficiencyLevel.value()));
    if (LanguageRegistry::isLoaded() && !isAccentAvailableForLanguage(l2Language.value(), accent.value())) {
        accent.set(defaultAccentForLanguage(l2Language.value()));
        write(QStringLiteral("settings.accent"), P(accent.value()));
    }

    const std::int64_t storedSchema =
        prefs_.getInt(QStringLiteral("onboarding.stepSchema")).value_or(kOnboardingStepSchema);
    const Entries keys{
        {"settings.micDeviceId", J(micDeviceId.value())},
        {"settings.micDeviceName", J(micDeviceName.value())},
        {"settings.uiLanguage", J(uiLanguage.value())},
        {"settings.l1Language", J(l1Language.value())},
        {"settings.l2Language", J(l2Language.value())},
        {kLevelKey, J(targetProficiencyLevel.value())},
        {ownLevelKey, J(targetProficiencyLevel.value())},
        {"settings.accent", J(accent.value())},
        {"settings.modelPackId", J(modelPackId.value())},
        {"settings.phonemePrecision", J(phonemePrecision.value())},
        {"settings.asrVariant", J(asrVariant.value())},
        {"settings.ttsModelId", J(ttsModelId.value())},
        {"settings.ttsVoiceId", J(ttsVoiceId.value())},
        {"settings.readingVoiceMode", J(readingVoiceMode.value())},
        {"settings.readingPersonaId", J(readingPersonaId.value())},
        {"settings.enhancedVoiceAcquisitionQueue", J(enhancedVoiceAcquisitionQueue.value())},
        {"settings.themeMode", J(themeMode.value())},
        {"settings.overlayEnabled", J(overlayEnabled.value())},
        {"settings.wordCoachNativeTranscript", J(wordCoachNativeTranscript.value())},
        {"settings.wordPracticeAutoplay", J(wordPracticeAutoplay.value())},
        {"settings.practiceAutoplayMine", J(practiceAutoplayMine.value())},
        {"settings.shareRecordingsForPrecision", J(shareRecordingsForPrecision.value())},
        {"settings.keepCapturesDays", J(keepCapturesDays.value())},
        {"settings.dailyLoopTargetMinutes", J(dailyLoopTargetMinutes.value())},
        {"settings.countInSeconds", J(countInSeconds.value())},
        {"settings.feedbackTolerance", J(feedbackTolerance.value())},
        {"settings.denoiseLevel", J(denoiseLevel.value())},
        {"settings.transcriptSoundsOn", J(transcriptSoundsOn.value())},
        {"settings.transcriptPhoneticType", J(transcriptPhoneticType.value())},
        {"settings.readingViewMode", J(readingViewMode.value())},
        {"settings.readingTextScale", J(readingTextScale.value())},
        {"settings.reviewTextScale", J(reviewTextScale.value())},
        {"settings.liveHighlightEnabled", J(liveHighlightEnabled.value())},
        {"settings.waveformComparisonLabels", J(waveformComparisonLabels.value())},
        {"settings.wordCoachShowPadding", J(wordCoachShowPadding.value())},
        {"settings.stressAccentsEnabled", J(stressAccentsEnabled.value())},
        {"settings.readingAidEnabled", J(readingAidEnabled.value())},
        {"settings.intonationDisplayMode", J(intonationDisplayMode.value())},
        {"settings.toneOverlayEnabled", J(toneOverlayEnabled.value())},
        {"settings.toneOverlayMode", J(toneOverlayMode.value())},
        {"settings.prosodyRibbonEnabled", J(prosodyRibbonEnabled.value())},
        {"settings.sentenceProsodyArrowsEnabled", J(sentenceProsodyArrowsEnabled.value())},
        {"settings.waveformPitchEnabled", J(waveformPitchEnabled.value())},
        {"settings.waveformZoom", J(waveformZoom.value())},
        {"settings.waveformDetailedView", J(waveformDetailedView.value())},
        {"settings.waveformShowExample", J(waveformShowExample.value())},
        {"settings.debriefRailCollapsed", J(debriefRailCollapsed.value())},
        {"settings.debriefWaveformCollapsed", J(debriefWaveformCollapsed.value())},
        {"settings.debriefSplit", J(debriefSplit.value())},
        {"settings.debriefDockExpanded", J(debriefDockExpanded.value())},
        {"settings.shortcutOverrides", J(shortcutOverrides.value())},
        {"settings.appleIntelligenceCoaching", J(appleIntelligenceCoaching.value())},
        {"settings.filterDrillWordsToTargetSound", J(filterDrillWordsToTargetSound.value())},
        {"settings.autoStopOnSilence", J(autoStopOnSilence.value())},
        {"settings.hasChosenL2", J(hasChosenL2())},
        {"onboarding.complete", J(complete.value())},
        {"onboarding.step", J(step.value())},
        {"onboarding.stepSchema", json(storedSchema)},
        {"onboarding.learningGoal", J(learningGoal.value())},
        {"onboarding.remindersEnabled", J(remindersEnabled.value())},
        {"notifications.streakRemindersEnabled", J(streakRemindersEnabled.value())},
        {"notifications.practiceHour", J(practiceHour.value())},
        {"notifications.praiseState", J(praiseState.value())},
        {"notifications.lastCallMisses", J(lastCallMisses.value())},
        {"notifications.lastCallPendingDay", J(lastCallPendingDay.value())},
        {"notifications.nagFatigueUntilDay", J(nagFatigueUntilDay.value())},
        {"notifications.newsEnabled", J(newsEnabled.value())},
    };
    startupCopy.insert(startupCopy.end(), keys.begin(), keys.end());
    // After a damaged file only what the learner has goes to the copy: a default would
    // overwrite the copy's value that the restore could not bring back.
    if (recovery_ != SettingsRecovery::none)
        std::erase_if(startupCopy, [this](const auto& entry) { return !prefs_.containsKey(entry.first); });
    mirror(std::move(startupCopy), true);

    // Library rows from before workspaces: given the current pair's workspace. A failure is
    // logged and loading goes on.
    const std::string l1 = l1Language.value().toStdString();
    const std::string l2 = l2Language.value().toStdString();
    auto library = std::make_shared<std::shared_ptr<ErrorLibrary>>();
    const auto failed = [this, library](const QString& err) {
        log_.log(
            QStringLiteral("settings.library.normalize_unscoped.failed"),
            {{QStringLiteral("err"), err}, {QStringLiteral("where"), QStringLiteral("SettingsStore::load")}});
        if (*library) (*library)->close().then([](QFuture<void>) {});  // errors while closing are ignored
        library->reset();
    };
    QFuture<void> normalize =
        chainFuture(chainFuture(chainFuture(mirror({}), this, [this] { return openLibrary_(); }), this,
                                [library, l1, l2](std::shared_ptr<ErrorLibrary> lib) {
                                    *library = lib;
                                    return lib->assignUnscopedRowsToWorkspace(l1, l2, workspaceSegment(l2));
                                }),
                    this, [this, library](std::int64_t rows) {
                        if (rows > 0)
                            log_.log(QStringLiteral("settings.library.normalize_unscoped.done"),
                                     {{QStringLiteral("rows"), QVariant::fromValue<qint64>(rows)}});
                        auto lib = std::exchange(*library, nullptr);
                        return lib->close();
                    });
    auto settled = std::make_shared<QPromise<void>>();
    settled->start();
    thenOn(normalize, this, [failed, settled](QFuture<void> finished) {
        try {
            finished.waitForFinished();
        } catch (const std::exception& e) {
            failed(QString::fromUtf8(e.what()));
        } catch (...) {
            failed(QStringLiteral("unknown error"));
        }
        settled->finish();
    });
    return chainFuture(settled->future(), this, [this] { return prefs_.store().flush(); });
}

// --- Getters

bool SettingsStore::hasChosenL2() const {
    return prefs_.getBool(QStringLiteral("settings.hasChosenL2")).value_or(false);
}

bool SettingsStore::hasStoredUiLanguage() const {
    return prefs_.containsKey(QStringLiteral("settings.uiLanguage"));
}

bool SettingsStore::onboardingRestartInProgress() const {
    return prefs_.getBool(QStringLiteral("onboarding.restartInProgress")).value_or(false);
}

QString SettingsStore::practiceLevelForL2(const QString& languageCode) const {
    const QString code = languageCode.trimmed();
    if (code.isEmpty() || code == l2Language.value()) return targetProficiencyLevel.value();
    return readTargetProficiencyLevelForL2(code, false);
}

QString SettingsStore::readingVoiceKey() const {
    return QStringList{accent.value(), ttsModelId.value(), ttsVoiceId.value().value_or(QString()),
                       wireName(readingVoiceMode.value()), readingPersonaId.value().value_or(QString())}
        .join(QLatin1Char('|'));
}

std::vector<Subscription> SettingsStore::listenReadingVoiceIdentity(std::function<void()> listener) {
    std::vector<Subscription> subs;
    subs.push_back(accent.listen([listener](const QString&) { listener(); }));
    subs.push_back(ttsModelId.listen([listener](const QString&) { listener(); }));
    subs.push_back(ttsVoiceId.listen([listener](const std::optional<QString>&) { listener(); }));
    subs.push_back(readingVoiceMode.listen([listener](ReadingVoiceMode) { listener(); }));
    subs.push_back(readingPersonaId.listen([listener](const std::optional<QString>&) { listener(); }));
    return subs;
}

// --- Writing and the database copy chain

QFuture<void> SettingsStore::write(const QString& key, const std::optional<PrefValue>& value) {
    const QString full = prefs_.prefix() + key;
    return value ? prefs_.store().set(full, *value) : prefs_.store().remove(full);
}

void SettingsStore::writeIfChanged(const QString& key, const PrefValue& value) {
    if (prefs_.store().get(prefs_.prefix() + key) != value) write(key, value);
}

QFuture<void> SettingsStore::writeAndMirror(
    const std::vector<std::pair<QString, std::optional<PrefValue>>>& entries) {
    QFuture<void> written = ready();
    Entries copies;
    for (const auto& [key, value] : entries) {
        // Every write carries the earlier ones: the last one's future covers them all.
        written = write(key, value);
        copies.emplace_back(key, value ? prefValueJson(*value) : json());
    }
    return chainFuture(written, this,
                       [this, copies = std::move(copies)]() mutable { return mirror(std::move(copies)); });
}

QFuture<void> SettingsStore::writeAndMirror(const QString& key, const std::optional<PrefValue>& value) {
    return writeAndMirror({{key, value}});
}

QFuture<void> SettingsStore::mirror(Entries entries, bool onlyChanged) {
    MirrorRequest request{std::make_shared<const Entries>(std::move(entries)),
                          std::make_shared<QPromise<void>>(), onlyChanged};
    request.done->start();
    QFuture<void> done = request.done->future();
    mirrorQueue_.push_back(std::move(request));
    if (!mirrorRunning_) startNextMirror();
    return done;
}

QFuture<void> SettingsStore::mirrorIdle() {
    // A setter asks for its copy once its key is on disk: wait for the file first, so those
    // requests are queued before the marker.
    return chainFuture(prefs_.store().flush(), this, [this] { return mirror({}); });
}

void SettingsStore::startNextMirror() {
    if (mirrorQueue_.empty()) {
        mirrorRunning_ = false;
        return;
    }
    mirrorRunning_ = true;
    const MirrorRequest& front = mirrorQueue_.front();
    QFuture<void> run = front.entries->empty() ? ready() : runMirror(front.entries, front.onlyChanged);
    thenOn(run, this, [this](QFuture<void>) {
        // runMirror never fails: its failures are logged.
        std::shared_ptr<QPromise<void>> done = mirrorQueue_.front().done;
        mirrorQueue_.pop_front();
        done->finish();
        startNextMirror();
    });
}

QFuture<void> SettingsStore::runMirror(std::shared_ptr<const Entries> entries, bool onlyChanged) {
    struct Run {
        std::shared_ptr<ErrorLibrary> library;
        QString where = QStringLiteral("open");
    };
    auto run = std::make_shared<Run>();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();

    const auto failed = [this, run, promise, entries](const QString& err) {
        QStringList keys;
        for (const auto& entry : *entries) keys << entry.first;
        log_.log(QStringLiteral("settings.mirror.failed"), {{QStringLiteral("keys"), keys},
                                                            {QStringLiteral("err"), err},
                                                            {QStringLiteral("where"), run->where}});
        if (auto lib = std::exchange(run->library, nullptr)) {
            thenOn(lib->close(), this, [promise](QFuture<void>) { promise->finish(); });
        } else {
            promise->finish();
        }
    };

    QFuture<void> chain = chainFuture(openLibrary_(), this, [run](std::shared_ptr<ErrorLibrary> lib) {
        run->library = std::move(lib);
        return ready();
    });
    // One transaction for the whole request: its keys are stored together or not at all.
    chain = chainFuture(chain, this, [run, entries, onlyChanged] {
        PrefsDao::PreferenceEntries rows;
        rows.reserve(entries->size());
        for (const auto& [key, value] : *entries) rows.emplace_back(key.toStdString(), value);
        run->where = entries->size() == 1 ? QStringLiteral("write ") + entries->front().first
                                          : QStringLiteral("write");
        return run->library->setAppPreferences(std::move(rows), onlyChanged);
    });
    chain = chainFuture(chain, this, [run] {
        run->where = QStringLiteral("close");
        return std::exchange(run->library, nullptr)->close();
    });
    thenOn(chain, this, [promise, failed](QFuture<void> finished) {
        try {
            finished.waitForFinished();
            promise->finish();
        } catch (const std::exception& e) {
            failed(QString::fromUtf8(e.what()));
        } catch (...) {
            failed(QStringLiteral("unknown error"));
        }
    });
    return done;
}

QFuture<void> SettingsStore::inTurn(std::vector<std::function<QFuture<void>()>> steps) {
    QFuture<void> chain = ready();
    for (auto& stepFn : steps) chain = chainFuture(chain, this, std::move(stepFn));
    return chain;
}

// --- Setters

#define TV_DEFINE_BOOL_SETTER(name, key, def, setter)         \
    QFuture<void> SettingsStore::setter(bool value) {         \
        name.set(value);                                      \
        return writeAndMirror(QStringLiteral(key), P(value)); \
    }
TV_SETTINGS_BOOLS(TV_DEFINE_BOOL_SETTER)
#undef TV_DEFINE_BOOL_SETTER

QFuture<void> SettingsStore::setMicDevice(const std::optional<QString>& id,
                                          const std::optional<QString>& label) {
    micDeviceId.set(id);
    micDeviceName.set(label);
    return writeAndMirror({{QStringLiteral("settings.micDeviceId"), P(id)},
                           {QStringLiteral("settings.micDeviceName"), P(label)}});
}

QFuture<void> SettingsStore::setUiLanguage(const QString& code) {
    // Only a language the interface catalogue serves is stored; anything else would be
    // shown as English and kept as a value no screen can offer back.
    const QString normalized = code.trimmed().toLower();
    const QList<UiLanguageOption>& served = uiLanguageOptions();
    if (std::none_of(served.begin(), served.end(),
                     [&](const UiLanguageOption& option) { return option.code == normalized; })) {
        QPromise<void> refused;
        refused.start();
        refused.setException(std::make_exception_ptr(
            std::invalid_argument("The interface is not available in \"" + code.toStdString() + "\"")));
        refused.finish();
        return refused.future();
    }
    uiLanguage.set(normalized);
    return writeAndMirror(QStringLiteral("settings.uiLanguage"), P(normalized));
}

QFuture<void> SettingsStore::setL1Language(const QString& code) {
    return applyLanguagePair(resolveL1Selection(languagePair(), code));
}

QFuture<void> SettingsStore::setL2Language(const QString& code) {
    return applyLanguagePair(resolveL2Selection(languagePair(), code));
}

QFuture<void> SettingsStore::setLanguagePair(const QString& l1, const QString& l2) {
    return applyLanguagePair(sanitizeLanguagePair({l1, l2}));
}

QFuture<void> SettingsStore::applyLanguagePair(const LanguagePair& pair) {
    std::vector<QFuture<void>> started;
    if (pair.l1 != l1Language.value()) {
        l1Language.set(pair.l1);
        started.push_back(writeAndMirror(QStringLiteral("settings.l1Language"), P(pair.l1)));
    }
    const bool l2Changed = pair.l2 != l2Language.value();
    if (l2Changed) {
        l2Language.set(pair.l2);
        targetProficiencyLevel.set(readTargetProficiencyLevelForL2(pair.l2, false));
        started.push_back(writeAndMirror(QStringLiteral("settings.l2Language"), P(pair.l2)));
        started.push_back(writeAndMirror(kLevelKey, P(targetProficiencyLevel.value())));
    }
    QFuture<void> all = ready();
    for (const QFuture<void>& f : started) all = chainFuture(all, this, [f] { return f; });
    return chainFuture(all, this, [this, l2Changed] {
        const QString l2 = l2Language.value();
        if (l2Changed && LanguageRegistry::isLoaded() && !isAccentAvailableForLanguage(l2, accent.value()))
            return setAccent(defaultAccentForLanguage(l2));
        return ready();
    });
}

QFuture<void> SettingsStore::setTargetProficiencyLevel(const QString& level) {
    const QString normalized = normalizePracticeLevel(level);
    targetProficiencyLevel.set(normalized);
    return writeAndMirror(
        {{targetProficiencyLevelKeyFor(l2Language.value()), P(normalized)}, {kLevelKey, P(normalized)}});
}

QFuture<void> SettingsStore::setAccent(const QString& value) {
    accent.set(value);
    return writeAndMirror(QStringLiteral("settings.accent"), P(value));
}

QFuture<void> SettingsStore::setModelPackId(const QString& id) {
    modelPackId.set(trimmedOr(id, kDefaultModelPack));
    return writeAndMirror(QStringLiteral("settings.modelPackId"), P(modelPackId.value()));
}

QFuture<void> SettingsStore::setPhonemePrecision(const QString& precision) {
    phonemePrecision.set(precision.trimmed());
    return writeAndMirror(QStringLiteral("settings.phonemePrecision"), P(phonemePrecision.value()));
}

QFuture<void> SettingsStore::setAsrVariant(const QString& variant) {
    asrVariant.set(variant.trimmed());
    return writeAndMirror(QStringLiteral("settings.asrVariant"), P(asrVariant.value()));
}

QFuture<void> SettingsStore::applyPersistedModelComposition(const ModelCompositionCatalog& catalog) {
    const std::optional<ModelCompositionCatalog::Active> pack =
        catalog.active ? catalog.active() : std::nullopt;
    if (!pack || !catalog.resolvePhonemePrecision || !catalog.resolveAsrVariant || !catalog.activate) {
        QPromise<void> failed;
        failed.start();
        failed.setException(std::make_exception_ptr(
            std::logic_error("The model configuration is not loaded: load it at start-up before the model "
                             "pack settings are used.")));
        failed.finish();
        return failed.future();
    }
    const QString storedPrecision = phonemePrecision.value().trimmed();
    const QString storedVariant = asrVariant.value().trimmed();
    const bool anyEmpty = storedPrecision.isEmpty() || storedVariant.isEmpty();
    const QString precision =
        catalog.resolvePhonemePrecision(storedPrecision.isEmpty() ? pack->phonemePrecision : storedPrecision);
    const QString variant =
        catalog.resolveAsrVariant(storedVariant.isEmpty() ? pack->asrVariant : storedVariant);
    catalog.activate(variant, precision);
    const QString packId = catalog.active().value_or(*pack).packId;
    std::vector<std::function<QFuture<void>()>> steps;
    if (anyEmpty || storedPrecision != precision)
        steps.push_back([this, precision] { return setPhonemePrecision(precision); });
    if (anyEmpty || storedVariant != variant)
        steps.push_back([this, variant] { return setAsrVariant(variant); });
    if (modelPackId.value() != packId) steps.push_back([this, packId] { return setModelPackId(packId); });
    return inTurn(std::move(steps));
}

QFuture<void> SettingsStore::setTtsModelId(const QString& id) {
    ttsModelId.set(trimmedOr(id, QString::fromLatin1(TtsModelIds::kDefault)));
    return chainFuture(
        writeAndMirror(QStringLiteral("settings.ttsModelId"), P(ttsModelId.value())), this, [this] {
            const ReadingVoiceMode derived = R::derivedReadingVoiceMode(ttsModelId.value());
            if (derived == readingVoiceMode.value()) return ready();
            readingVoiceMode.set(derived);
            return writeAndMirror(QStringLiteral("settings.readingVoiceMode"), P(wireName(derived)));
        });
}

QFuture<void> SettingsStore::setTtsVoiceId(const std::optional<QString>& id) {
    ttsVoiceId.set(id);
    return writeAndMirror(QStringLiteral("settings.ttsVoiceId"), P(id));
}

QFuture<void> SettingsStore::setReadingVoiceMode(ReadingVoiceMode mode) {
    readingVoiceMode.set(mode);
    return writeAndMirror(QStringLiteral("settings.readingVoiceMode"), P(wireName(mode)));
}

QFuture<void> SettingsStore::setReadingPersonaId(const std::optional<QString>& id) {
    const QString trimmed = id.value_or(QString()).trimmed();
    const std::optional<QString> value = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    readingPersonaId.set(value);
    return writeAndMirror(QStringLiteral("settings.readingPersonaId"), P(value));
}

QFuture<void> SettingsStore::setEnhancedVoiceAcquisitionQueue(const QString& queue) {
    enhancedVoiceAcquisitionQueue.set(queue.trimmed().isEmpty() ? QStringLiteral("[]") : queue);
    return writeAndMirror(QStringLiteral("settings.enhancedVoiceAcquisitionQueue"),
                          P(enhancedVoiceAcquisitionQueue.value()));
}

QFuture<void> SettingsStore::setThemeMode(ThemeMode mode) {
    themeMode.set(mode);
    return writeAndMirror(QStringLiteral("settings.themeMode"), P(wireName(mode)));
}

QFuture<void> SettingsStore::setTranscriptPhoneticType(TranscriptPhoneticType type) {
    transcriptPhoneticType.set(type);
    return writeAndMirror(QStringLiteral("settings.transcriptPhoneticType"), P(wireName(type)));
}

QFuture<void> SettingsStore::setReadingViewMode(ReadingViewMode mode) {
    readingViewMode.set(mode);
    return writeAndMirror(QStringLiteral("settings.readingViewMode"), P(wireName(mode)));
}

QFuture<void> SettingsStore::setReadingTextScale(double scale) {
    readingTextScale.set(R::readingTextScale(scale));
    return writeAndMirror(QStringLiteral("settings.readingTextScale"), P(readingTextScale.value()));
}

QFuture<void> SettingsStore::setReviewTextScale(double scale) {
    reviewTextScale.set(R::readingTextScale(scale));
    return writeAndMirror(QStringLiteral("settings.reviewTextScale"), P(reviewTextScale.value()));
}

QFuture<void> SettingsStore::setIntonationDisplayMode(IntonationDisplayMode mode) {
    const bool pitch = R::isPitchMode(mode);
    intonationDisplayMode.set(pitch ? IntonationDisplayMode::continuous : mode);
    return chainFuture(writeAndMirror(QStringLiteral("settings.intonationDisplayMode"),
                                      P(wireName(intonationDisplayMode.value()))),
                       this, [this, pitch] { return pitch ? setWaveformPitchEnabled(true) : ready(); });
}

QFuture<void> SettingsStore::setToneOverlayMode(ToneOverlayMode mode) {
    toneOverlayMode.set(mode);
    return writeAndMirror(QStringLiteral("settings.toneOverlayMode"), P(toStored(mode)));
}

QFuture<void> SettingsStore::setWaveformZoom(double zoom) {
    waveformZoom.set(R::waveformZoom(zoom));
    return writeAndMirror(QStringLiteral("settings.waveformZoom"), P(waveformZoom.value()));
}

QFuture<void> SettingsStore::setDebriefSplit(double split) {
    debriefSplit.set(R::debriefSplit(split));
    return writeAndMirror(QStringLiteral("settings.debriefSplit"), P(debriefSplit.value()));
}

QFuture<void> SettingsStore::setKeepCapturesDays(int days) {
    keepCapturesDays.set(R::keepCapturesDays(days));
    return writeAndMirror(QStringLiteral("settings.keepCapturesDays"), P(keepCapturesDays.value()));
}

QFuture<void> SettingsStore::setDailyLoopTargetMinutes(int minutes) {
    dailyLoopTargetMinutes.set(R::dailyLoopTargetMinutes(minutes));
    return chainFuture(
        writeAndMirror(QStringLiteral("settings.dailyLoopTargetMinutes"), P(dailyLoopTargetMinutes.value())),
        this, [this] {
            const int ambition =
                R::ambitionTargetMinutes(ambitionTargetMinutes.value(), dailyLoopTargetMinutes.value());
            return ambition != ambitionTargetMinutes.value() ? setAmbitionTargetMinutes(ambition) : ready();
        });
}

QFuture<void> SettingsStore::setAmbitionTargetMinutes(int minutes) {
    ambitionTargetMinutes.set(R::ambitionTargetMinutes(minutes, dailyLoopTargetMinutes.value()));
    return writeAndMirror(QStringLiteral("settings.ambitionTargetMinutes"), P(ambitionTargetMinutes.value()));
}

QFuture<void> SettingsStore::setCountInSeconds(double seconds) {
    countInSeconds.set(R::countInSeconds(seconds));
    return writeAndMirror(QStringLiteral("settings.countInSeconds"), P(countInSeconds.value()));
}

QFuture<void> SettingsStore::setFeedbackTolerance(FeedbackTolerance tolerance) {
    feedbackTolerance.set(tolerance);
    return writeAndMirror(QStringLiteral("settings.feedbackTolerance"), P(wireName(tolerance)));
}

QFuture<void> SettingsStore::setDenoiseLevel(int level) {
    denoiseLevel.set(R::denoiseLevel(level));
    return writeAndMirror(QStringLiteral("settings.denoiseLevel"), P(denoiseLevel.value()));
}

QFuture<void> SettingsStore::setShortcutScheme(const ShortcutScheme& scheme) {
    shortcutOverrides.set(scheme);
    return writeAndMirror(QStringLiteral("settings.shortcutOverrides"), P(scheme.encode()));
}

QFuture<void> SettingsStore::rebindShortcut(ShortcutAction action, const std::optional<KeyChord>& chord) {
    return setShortcutScheme(shortcutOverrides.value().withBinding(action, chord));
}

QFuture<void> SettingsStore::resetShortcut(ShortcutAction action) {
    return setShortcutScheme(shortcutOverrides.value().resetAction(action));
}

QFuture<void> SettingsStore::resetAllShortcuts() {
    return setShortcutScheme(ShortcutScheme());
}

QFuture<void> SettingsStore::setOnboardingComplete(bool done) {
    QFuture<void> before = done ? write(QStringLiteral("onboarding.restartInProgress"), std::nullopt)
                                : chainFuture(setOnboardingStep(0), this, [this] {
                                      return write(QStringLiteral("onboarding.restartInProgress"), P(true));
                                  });
    return chainFuture(before, this, [this, done] {
        complete.set(done);
        return writeAndMirror(QStringLiteral("onboarding.complete"), P(done));
    });
}

QFuture<void> SettingsStore::setOnboardingStep(int index) {
    step.set(std::max(0, index));
    write(QStringLiteral("onboarding.step"), P(step.value()));
    const int value = step.value();
    return chainFuture(
        chainFuture(write(QStringLiteral("onboarding.stepSchema"), P(kOnboardingStepSchema)), this,
                    [this, value] {
                        return mirror({{"onboarding.step", J(value)}});
                    }),
        this, [this] {
            return mirror({{"onboarding.stepSchema", J(kOnboardingStepSchema)}});
        });
}

QFuture<void> SettingsStore::setLearningGoal(const QString& goal) {
    learningGoal.set(goal);
    return writeAndMirror(QStringLiteral("onboarding.learningGoal"), P(goal));
}

QFuture<void> SettingsStore::setPracticeHour(int hour) {
    practiceHour.set(R::practiceHour(hour));
    return writeAndMirror(QStringLiteral("notifications.practiceHour"), P(practiceHour.value()));
}

QFuture<void> SettingsStore::setNotificationPraiseState(const QString& state) {
    praiseState.set(state);
    return write(QStringLiteral("notifications.praiseState"), P(state));
}

QFuture<void> SettingsStore::setNotificationLastCallState(const QString& pendingDay,
                                                          std::optional<int> misses,
                                                          const std::optional<QString>& fatigueUntilDay) {
    QFuture<void> last;
    if (misses) {
        lastCallMisses.set(*misses);
        write(QStringLiteral("notifications.lastCallMisses"), P(*misses));
    }
    lastCallPendingDay.set(pendingDay);
    last = write(QStringLiteral("notifications.lastCallPendingDay"), P(pendingDay));
    if (fatigueUntilDay) {
        nagFatigueUntilDay.set(*fatigueUntilDay);
        last = write(QStringLiteral("notifications.nagFatigueUntilDay"), P(*fatigueUntilDay));
    }
    return last;
}

QFuture<void> SettingsStore::markL2Chosen() {
    return writeAndMirror(QStringLiteral("settings.hasChosenL2"), P(true));
}

QFuture<void> SettingsStore::applySyncedPracticeLevel(const QString& key, const json& value) {
    if (!key.startsWith(kLevelPrefix) || !value.is_string()) return ready();
    const QString level = normalizePracticeLevel(QString::fromStdString(value.get<std::string>()));
    QFuture<void> written = write(key, P(level));
    if (key == targetProficiencyLevelKeyFor(l2Language.value())) {
        targetProficiencyLevel.set(level);
        written = write(kLevelKey, P(level));
    }
    return written;
}

QFuture<void> SettingsStore::resetReviewPreferences() {
    struct B {
        Notifier<bool>& n;
        const char* key;
        bool value;
    };
    const B bools[] = {
        {transcriptSoundsOn, "settings.transcriptSoundsOn", true},
        {liveFullErrors, "settings.liveFullErrors", true},
        {liveHighlightEnabled, "settings.liveHighlightEnabled", true},
        {waveformComparisonLabels, "settings.waveformComparisonLabels", true},
        {wordCoachShowPadding, "settings.wordCoachShowPadding", true},
        {wordCoachCoachExpanded, "settings.wordCoachCoachExpanded", true},
        {wordCoachHistoryExpanded, "settings.wordCoachHistoryExpanded", true},
        {stressAccentsEnabled, "settings.stressAccentsEnabled", true},
        {readingAidEnabled, "settings.readingAidEnabled", true},
        {toneOverlayEnabled, "settings.toneOverlayEnabled", true},
        {prosodyRibbonEnabled, "settings.prosodyRibbonEnabled", true},
        {sentenceProsodyArrowsEnabled, "settings.sentenceProsodyArrowsEnabled", true},
        {showWordScores, "settings.showWordScores", false},
        {waveformPitchEnabled, "settings.waveformPitchEnabled", false},
        {waveformDetailedView, "settings.waveformDetailedView", false},
        {waveformShowExample, "settings.waveformShowExample", true},
        {wordCoachNativeTranscript, "settings.wordCoachNativeTranscript", true},
        {wordPracticeAutoplay, "settings.wordPracticeAutoplay", true},
        {practiceAutoplayMine, "settings.practiceAutoplayMine", true},
        {debriefRailCollapsed, "settings.debriefRailCollapsed", false},
        {debriefWaveformCollapsed, "settings.debriefWaveformCollapsed", false},
        {debriefDockExpanded, "settings.debriefDockExpanded", false},
        {filterDrillWordsToTargetSound, "settings.filterDrillWordsToTargetSound", true},
    };
    std::vector<std::pair<QString, std::optional<PrefValue>>> entries;
    for (const B& b : bools) {
        b.n.set(b.value);
        entries.emplace_back(QString::fromLatin1(b.key), P(b.value));
    }
    transcriptPhoneticType.set(TranscriptPhoneticType::ipa);
    readingViewMode.set(ReadingViewMode::overlay);
    intonationDisplayMode.set(IntonationDisplayMode::off);
    toneOverlayMode.set(ToneOverlayMode::compare);
    waveformZoom.set(1.0);
    debriefSplit.set(0.6);
    entries.emplace_back(QStringLiteral("settings.transcriptPhoneticType"), P(QStringLiteral("ipa")));
    entries.emplace_back(QStringLiteral("settings.readingViewMode"), P(QStringLiteral("overlay")));
    entries.emplace_back(QStringLiteral("settings.intonationDisplayMode"), P(QStringLiteral("off")));
    entries.emplace_back(QStringLiteral("settings.toneOverlayMode"), P(QStringLiteral("compare")));
    entries.emplace_back(QStringLiteral("settings.waveformZoom"), P(1.0));
    entries.emplace_back(QStringLiteral("settings.debriefSplit"), P(0.6));
    return writeAndMirror(entries);
}

QFuture<void> SettingsStore::resetAllPreferences() {
    using Step = std::function<QFuture<void>()>;
    std::vector<Step> steps{
        [this] { return setMicDevice(std::nullopt, std::nullopt); },
        [this] { return setUiLanguage(QStringLiteral("en")); },
    };
    // Every per-language level key, listed once before any is removed.
    for (const QString& key : prefs_.getKeys()) {
        if (!key.startsWith(kLevelPrefix)) continue;
        steps.push_back([this, key] { return writeAndMirror(key, std::nullopt); });
    }
    const std::vector<Step> rest{
        [this] { return setLanguagePair(QStringLiteral("en"), QStringLiteral("fr-FR")); },
        [this] { return setTargetProficiencyLevel(QStringLiteral("B1")); },
        [this] {
            return setAccent(LanguageRegistry::isLoaded() ? defaultAccentForLanguage(QStringLiteral("fr-FR"))
                                                          : QStringLiteral("standard"));
        },
        [this] { return setModelPackId(kDefaultModelPack); },
        [this] { return setPhonemePrecision(QString()); },
        [this] { return setAsrVariant(QString()); },
        [this] { return setTtsModelId(QStringLiteral("piper")); },
        [this] { return setReadingVoiceMode(ReadingVoiceMode::system); },
        [this] { return setTtsVoiceId(); },
        [this] { return setEnhancedVoiceAcquisitionQueue(QStringLiteral("[]")); },
        [this] { return setThemeMode(ThemeMode::system); },
        [this] { return setOverlayEnabled(false); },
        [this] { return setShareRecordingsForPrecision(false); },
        [this] { return setShareUsageData(true); },
        [this] { return setSyncPersonalTexts(false); },
        [this] { return setKeepCapturesDays(180); },
        [this] { return setDailyLoopTargetMinutes(15); },
        [this] { return setCountInSeconds(1.5); },
        [this] { return setFeedbackTolerance(FeedbackTolerance::balanced); },
        [this] { return setDenoiseLevel(1); },
        [this] { return setDebugEngineMetrics(false); },
        [this] { return setAppleIntelligenceCoaching(true); },
        [this] { return setAutoStopOnSilence(true); },
        [this] { return resetAllShortcuts(); },
        [this] { return resetReviewPreferences(); },
        [this] { return setReadingTextScale(1.0); },
        [this] { return setReviewTextScale(1.0); },
        [this] { return setStreakRemindersEnabled(false); },
        [this] { return setPracticeHour(18); },
        [this] { return setNotificationPraiseState(QString()); },
        [this] { return setNotificationLastCallState(QString(), 0, QString()); },
        [this] { return setNewsNotificationsEnabled(true); },
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return inTurn(std::move(steps));
}

}  // namespace tarvello::app
