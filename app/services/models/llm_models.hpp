#pragma once

// The on-device language models the learner can choose for text features: the options of
// this platform in a fixed order, the stored choice (one for every account on the machine),
// whether a model is on disk, and the revision counter that announces every change; and
// whether the system's own language model can write coaching texts (never on Linux: the
// host answers false, and a host that does not answer within 5 s counts as false too).

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "channels/binary_messenger.hpp"
#include "services/models/runtime_speech_models.hpp"
#include "state/key_value_prefs.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

inline const QString kLlmModelIdKey = QStringLiteral("settings.llmModelId");

class LlmSelectionStore {
  public:
    virtual ~LlmSelectionStore() = default;
    virtual QFuture<std::optional<QString>> readSelectedId() = 0;
    virtual QFuture<void> writeSelectedId(const QString& id) = 0;
};

// The plain preference "settings.llmModelId", without the account prefix.
class PrefsLlmSelectionStore : public LlmSelectionStore {
  public:
    explicit PrefsLlmSelectionStore(KeyValuePrefs& prefs) : prefs_(&prefs) {}
    QFuture<std::optional<QString>> readSelectedId() override;
    QFuture<void> writeSelectedId(const QString& id) override;

  private:
    KeyValuePrefs* prefs_;
};

// Language models downloaded outside the distribution manifest: ~/.cache/quindle/llm/<id>.
class LlmModelDownloadService {
  public:
    LlmModelDownloadService() : LlmModelDownloadService(DownloadedModelSource::processEnvironment()) {}
    explicit LlmModelDownloadService(QHash<QString, QString> environment);
    QString cacheRoot() const;
    QString modelDir(const LlmModelOption& option) const;
    // "genai_config.json", every listed file at its size, and no ".part" file anywhere below.
    bool isReady(const LlmModelOption& option) const;

  private:
    QHash<QString, QString> environment_;
};

class LlmModelManager {
  public:
    LlmModelManager(std::shared_ptr<LlmSelectionStore> store, LlmModelDownloadService downloads = {});

    static Notifier<int>& selectionRevision();

    QList<LlmModelOption> models() const;
    std::optional<LlmModelOption> byId(const QString& id) const;
    QFuture<std::optional<LlmModelOption>> selectedModel() const;
    QFuture<void> select(const LlmModelOption& option);
    QFuture<void> applySelectionToEngine();
    bool isReady(const LlmModelOption& option) const;
    QString modelDir(const LlmModelOption& option) const;

  private:
    std::optional<RuntimeModelArtifact> artifactFor(const LlmModelOption& option) const;

    LlmCatalog catalog_;
    LlmModelDownloadService downloads_;
    std::shared_ptr<RuntimeSpeechModelManager> runtime_;
    std::shared_ptr<LlmSelectionStore> store_;
};

// The on-device model's availability is asked by the coaching provider
// (engine/coaching/llm_provider.hpp).

}  // namespace tarvello::app
