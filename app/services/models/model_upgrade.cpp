#include "services/models/model_upgrade.hpp"

#include <algorithm>

namespace tarvello::app {

namespace {

std::optional<UpgradeRecommendation> precisionRecommendation(const UpgradeRecommendationContext& context) {
    const QList<PhonemePrecisionOption> options = ModelConfigs::phonemeOptionsForPlatform(context.platform);
    const QString current = context.phonemePrecision.trimmed();
    // The standard precision is the default pack's: with a single pack nothing is more precise.
    const QString standard = ModelConfigs::defaultPhonemePrecisionForPlatform(context.platform);
    QList<PhonemePrecisionOption> candidates;
    for (const PhonemePrecisionOption& option : options)
        if (option.precision != standard && option.precision != current) candidates.append(option);
    if (candidates.isEmpty()) return std::nullopt;
    // A learner who already chose a non-standard precision is not asked again.
    if (!current.isEmpty() && current != standard) return std::nullopt;

    const PhonemePrecisionOption& candidate = candidates.front();
    std::optional<RuntimeModelArtifact> artifact;
    for (const RuntimeModelArtifact& a :
         ModelDistributionConfig::loaded().forKindPlatform(RuntimeModelKind::phoneme, context.platform)) {
        if (a.variant == candidate.precision) {
            artifact = a;
            break;
        }
    }
    if (!artifact || context.completedSpeechArtifacts.contains(artifact->id)) return std::nullopt;

    UpgradeRecommendation r;
    r.id = QStringLiteral("precision:") + artifact->id;
    r.kind = UpgradeRecommendationKind::precision;
    r.bytes = artifact->sizeBytes();
    r.priority = 10;
    r.action.downloadSpeechArtifactId = artifact->id;
    r.action.selectPhonemePrecision = candidate.precision;
    r.action.keepAsrVariant = context.asrVariant;
    return r;
}

}  // namespace

QList<UpgradeRecommendation> recommend(const UpgradeRecommendationContext& context) {
    QList<UpgradeRecommendation> out;
    if (auto precision = precisionRecommendation(context)) out.append(std::move(*precision));
    std::stable_sort(out.begin(), out.end(),
                     [](const UpgradeRecommendation& a, const UpgradeRecommendation& b) {
                         return a.priority < b.priority;
                     });
    return out;
}

std::optional<RuntimeModelArtifact> UpgradeArtifactResolver::artifactById(const QString& id) {
    return ModelDistributionConfig::loaded().byId(id);
}

std::optional<LlmModelOption> UpgradeArtifactResolver::llmById(const QString& id) {
    const ModelCatalog* catalog = ModelConfigs::loaded();
    if (catalog == nullptr) return std::nullopt;
    return catalog->llm.byId(id);
}

std::optional<RuntimeModelArtifact> UpgradeArtifactResolver::llmArtifactForModelId(const QString& id) {
    const auto model = llmById(id);
    if (!model) return std::nullopt;
    return ModelDistributionConfig::loaded().llmArtifactForModel(*model);
}

}  // namespace tarvello::app
