#pragma once

// The logic of the home screen's model-upgrade panel: from the learner's model settings and
// what is already downloaded, the better models worth suggesting (today at most one, a more
// precise phoneme model), and the lookups from model ids to downloadable artefacts.

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "services/models/model_catalog.hpp"
#include "services/models/model_distribution.hpp"

namespace tarvello::app {

enum class UpgradeRecommendationKind { precision };

struct UpgradeRecommendationContext {
    QString platform = kModelPlatform;
    QString phonemePrecision;  // "settings.phonemePrecision"; empty when unset
    QString asrVariant;        // "settings.asrVariant"
    QString ttsModelId;        // "settings.ttsModelId"
    QSet<QString> completedSpeechArtifacts;
    QSet<QString> completedLanguageModels;
    QString targetLanguage;  // "settings.l2Language"
};

struct UpgradeRecommendationAction {
    std::optional<QString> downloadSpeechArtifactId;
    std::optional<QString> selectLanguageModelId;
    std::optional<QString> selectPhonemePrecision;
    std::optional<QString> keepAsrVariant;
    bool operator==(const UpgradeRecommendationAction&) const = default;
};

struct UpgradeRecommendation {
    QString id;  // "precision:" + artefact id
    // The screen names the suggestion from its kind, in the interface language.
    UpgradeRecommendationKind kind = UpgradeRecommendationKind::precision;
    qint64 bytes = 0;
    UpgradeRecommendationAction action;
    int priority = 0;  // lower first
    bool operator==(const UpgradeRecommendation&) const = default;
};

// Sorted by priority. The precision suggestion needs the loaded distribution manifest (its
// state error otherwise); without a loaded catalogue there are no precision options.
QList<UpgradeRecommendation> recommend(const UpgradeRecommendationContext& context);

struct UpgradeArtifactResolver {
    // State error while the distribution manifest is not loaded.
    static std::optional<RuntimeModelArtifact> artifactById(const QString& id);
    // The loaded catalogue's language model; an unloaded catalogue counts as empty.
    static std::optional<LlmModelOption> llmById(const QString& id);
    static std::optional<RuntimeModelArtifact> llmArtifactForModelId(const QString& id);
};

}  // namespace tarvello::app
