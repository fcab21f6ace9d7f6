#include "startup/onboarding_content_hooks.hpp"
#include "services/exercises/phrase_bank.hpp"

#include "engine/coaching/confusion_catalog.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "services/settings/settings_store.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/take_review/history_audio_player.hpp"

#include <QPointer>

namespace tarvello::app {

namespace {

const std::vector<ConfusionEntry>& learnerConfusions(const QString& nativeLanguage,
                                                     const QString& practiceLanguage) {
    const std::string target = practiceLanguage.toStdString();
    const auto& own = confusionCatalogFor(nativeLanguage.toStdString(), target);
    if (!own.empty()) return own;
    for (const auto& [native, family] : confusionCatalogPairs()) {
        const auto& other = confusionCatalogFor(native, target);
        if (!other.empty()) return other;
    }
    return own;
}

MinimalPairItem pairOfSeed(const MinimalPairSeed& seed) {
    return {QString::fromStdString(seed.word), QString::fromStdString(seed.contrastWord),
            QString::fromStdString(seed.wordIpa), QString::fromStdString(seed.contrastIpa)};
}

// The path's units of a language in their own order, and the unit each confused sound belongs to.
struct PathUnits {
    QStringList order;
    QHash<QString, QString> bySound;
};

std::optional<PathUnits> pathUnitsOf(const QString& practiceLanguage) {
    const QString base = practiceLanguage.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    if (base == u"en")
        return PathUnits{{"en-th", "en-vowel-length", "en-rl", "en-endings", "en-rhythm"},
                         {{"θ", "en-th"},
                          {"ð", "en-th"},
                          {"æ", "en-vowel-length"},
                          {"ɪ", "en-vowel-length"},
                          {"ʊ", "en-vowel-length"},
                          {"i", "en-vowel-length"},
                          {"u", "en-vowel-length"},
                          {"ɹ", "en-rl"},
                          {"l", "en-rl"},
                          {"d", "en-endings"},
                          {"z", "en-endings"}}};
    if (base == u"fr")
        return PathUnits{{"fr-r", "fr-rounded", "fr-nasals", "fr-liaison"},
                         {{"ʁ", "fr-r"},
                          {"y", "fr-rounded"},
                          {"ø", "fr-rounded"},
                          {"œ", "fr-rounded"},
                          {"ɑ̃", "fr-nasals"},
                          {"ɔ̃", "fr-nasals"},
                          {"ɛ̃", "fr-nasals"},
                          {"œ̃", "fr-nasals"}}};
    return std::nullopt;
}

struct OnboardingWordPlayer {
    ~OnboardingWordPlayer() {
        if (player) player->deleteLater();
    }
    TapedeckHistoryPlayer& get() {
        if (!player) player = new TapedeckHistoryPlayer();
        return *player;
    }
    QPointer<TapedeckHistoryPlayer> player;
};

}  // namespace

MinimalPairCatalog onboardingMinimalPairs(const QString& nativeLanguage, const QString& practiceLanguage) {
    MinimalPairCatalog catalog;
    for (const ConfusionEntry& entry : learnerConfusions(nativeLanguage, practiceLanguage)) {
        if (entry.seeds.empty()) continue;
        MinimalPairSet set;
        set.id = QStringLiteral("confusion-") + QString::fromStdString(entry.target);
        set.status = QStringLiteral("production");
        for (const MinimalPairSeed& seed : entry.seeds) set.pairs.append(pairOfSeed(seed));
        catalog.sets.append(std::move(set));
    }
    return catalog;
}

std::optional<GuidedPathPreview> onboardingPathPreview(const QString& nativeLanguage,
                                                       const QString& practiceLanguage) {
    const std::optional<PathUnits> units = pathUnitsOf(practiceLanguage);
    if (!units) return std::nullopt;
    GuidedPathPreview preview;
    QHash<QString, QList<MinimalPairItem>> pairsOf;
    for (const ConfusionEntry& entry : learnerConfusions(nativeLanguage, practiceLanguage)) {
        const QString unit = units->bySound.value(QString::fromStdString(entry.target));
        if (unit.isEmpty()) continue;
        if (!preview.units.contains(unit)) preview.units.append(unit);
        for (const MinimalPairSeed& seed : entry.seeds) pairsOf[unit].append(pairOfSeed(seed));
    }
    for (const QString& unit : units->order)
        if (!preview.units.contains(unit)) preview.units.append(unit);
    preview.pairs = pairsOf.value(preview.units.first()).mid(0, 3);
    return preview;
}

void connectOnboardingContent(OnboardingEnv& env, channels::BinaryMessenger& messenger,
                              SettingsStore* store) {
    if (!store) return;
    // The first spoken line of the microphone step comes from the language's phrase bank.
    env.loadPhrases = [](const QString& language) {
        return PhraseBankRepository().load(language).then(
            QtFuture::Launch::Sync, [](const PhraseBank& bank) { return bank.entries; });
    };
    env.loadMinimalPairs = [store](const QString& language) {
        return QtFuture::makeReadyFuture(onboardingMinimalPairs(store->l1Language.value(), language));
    };
    env.curriculumCard = [store](QWidget* parent, const QString& language, const QString&) -> QWidget* {
        const auto preview = onboardingPathPreview(store->l1Language.value(), language);
        return preview ? guidedPathPreviewCard(*preview, parent) : nullptr;
    };
    // A word is read by the engine's synthesis and played on one player the steps share.
    const ReadingSpeechService reading(store, NativeSynthesizer::native(messenger, CaptureLog::instance()),
                                       CaptureLog::instance());
    env.synthesizeWord = [reading](const QString& word, const QString& language) {
        ReadingRequest request;
        request.locale = language;
        request.text = word;
        request.surface = ReadingSurface::word;
        return reading.read(request).then([](const ReadingResult& result) { return result.wavPath; });
    };
    // Made at the first press, so a walk that plays nothing opens no audio output.
    auto player = std::make_shared<OnboardingWordPlayer>();
    env.playFile = [player](const QString& path) { return player->get().play(path); };
    env.playAsset = [player](const QString& asset) { return player->get().playAsset(asset); };
}

}  // namespace tarvello::app
