#pragma once

// The settings panel "Speech models": the engine's health with a retry of the warm-up,
// the choices of pronunciation precision, recognition model and reading voice, and behind
// an expandable section the runtime and debug switch, the downloadable model files with
// their controls and the models the engine reports as loaded. The panel keeps no data of
// its own: it redraws from the settings store, the app health, the active model
// composition, the engine's model bundle and the shared download controller.

#include <QDialog>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "screens/engine_settings/model_composition_switch.hpp"
#include "screens/engine_settings/reading_voice_control.hpp"
#include "services/models/runtime_speech_models.hpp"
#include "state/app_health.hpp"
#include "state/engine_state.hpp"
#include "util/core/notifier.hpp"

class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace tarvello::app {

class AppLocalizations;
class SettingsStore;
class TvText;

// The product names under which the internal models are presented.
namespace EngineProfile {
inline const QString runtime = QStringLiteral("Linux · hardware-adaptive local runtime");
inline const QString listen = QStringLiteral("Tarvello Listen v1");
inline const QString pronunciation = QStringLiteral("Tarvello Pronunciation v1");
inline const QString voice = QStringLiteral("Tarvello Voice v1");
}  // namespace EngineProfile

// "Standard" for "int8", "Precision" otherwise.
QString phonemeTierLabel(const AppLocalizations& texts, const QString& precision);
// The platform option's label, or the id itself when no option has it.
QString asrOfficialName(const QString& variantId);
// The stored variant's name, else the active configuration's (StateError without one).
QString activeAsrOfficialName(const SettingsStore* store);
QString activeEngineTierLabel(const AppLocalizations& texts);
// The voice that reads the practice language now, as the shell and the panel name it: the
// settings' model once its voice is on disk and the mode is enhanced, else the system voice
// (loading while the enhanced voice downloads).
QString activeTtsOfficialName(const AppLocalizations& texts, const SettingsStore* store,
                              const EnhancedVoiceOnDisk& onDisk = EnhancedVoiceOnDisk::process());
QString ttsModelLabel(const AppLocalizations& texts, const TtsModelOption& option, const QString& locale);
QString ttsModelDescription(const AppLocalizations& texts, const QString& modelId);
// The weights' width ("16-bit" in English) after the runtime's name ("Core ML", "ONNX").
QString phonemeRuntimeLabel(const AppLocalizations& t, const ModelConfig& config);
// A download row's state: downloading with its percentage, failed, ready or not downloaded.
QString runtimeModelState(const AppLocalizations& texts, bool ready, bool downloading, bool failed,
                          const std::optional<RuntimeModelDownloadSnapshot>& snapshot);
// The running model's line under its product name: its runtime ("disabled" when inactive)
// and its source; none without a model of that kind.
std::optional<QString> bundleComponentDetail(const std::optional<EngineModelBundle>& bundle,
                                             const QString& kind);

// What the panel reaches beyond the store; `live` fills each from the process's services.
struct EnginePanelServices {
    SettingsStore* settings = nullptr;
    AppHealthNotifier* health = nullptr;
    EngineState* engine = nullptr;
    RuntimeSpeechModelDownloadController* downloads = nullptr;
    std::function<QFuture<void>()> retryWarmup;
    std::function<QFuture<bool>(const QString& url)> openUrl;
    std::function<ModelCompositionHooks(SettingsStore&)> compositionHooks;
    ReadingVoiceServices voice;

    static EnginePanelServices live(SettingsStore* settings);
};

// One entry of a model dropdown.
struct RuntimeModelOption {
    QString value;
    QString label;
    std::optional<QString> detail;
    std::optional<RuntimeModelArtifact> artifact;
    bool isDefault = false;
};

// A dropdown of models that marks each as ready, downloading or failed and downloads a
// picked model before it is applied: a pick that is not ready becomes a preview with its
// size and a Download button; picking it again once ready applies it.
class RuntimeModelDropdown final : public QWidget {
  public:
    RuntimeModelDropdown(QString selected, QList<RuntimeModelOption> options,
                         std::function<void(QString)> onChanged,
                         RuntimeSpeechModelDownloadController& downloads, EngineState& engine,
                         const QString& key, QWidget* parent = nullptr);
    ~RuntimeModelDropdown() override;

    QComboBox* box() const { return box_; }
    std::optional<QString> preview() const { return preview_; }
    QList<RuntimeModelOption> visibleOptions() const;
    // The status text of an entry as the menu shows it.
    QString statusLabel(const RuntimeModelOption& option) const;
    QString optionDetail(const RuntimeModelOption& option) const;
    bool isReady(const RuntimeModelOption& option) const;
    void pick(const QString& value);
    void downloadPreview();
    void cancelPreview();
    // Re-reads the disk for every option's artefact; a request while one runs runs once more after it.
    void refreshReadiness();
    int readinessQueries() const { return queries_; }

  private:
    void rebuild();
    std::optional<RuntimeModelOption> optionOf(const QString& value) const;
    std::optional<RuntimeModelDownloadSnapshot> snapshotOf(const RuntimeModelOption& option) const;
    bool warming(const RuntimeModelOption& option) const;
    QString selected_;
    QList<RuntimeModelOption> options_;
    std::function<void(QString)> onChanged_;
    RuntimeSpeechModelDownloadController& downloads_;
    EngineState& engine_;
    QHash<QString, bool> readiness_;
    std::optional<QString> preview_;
    bool refreshing_ = false, again_ = false;
    int queries_ = 0;
    QComboBox* box_ = nullptr;
    QVBoxLayout* below_ = nullptr;
    std::vector<Subscription> subs_;
};

// A row of one downloadable model file set: its size and state, Download, Cancel, Retry or Remove.
class RuntimeModelFileRow final : public QWidget {
  public:
    struct Config {
        QString label;
        std::optional<RuntimeModelArtifact> artifact;
        // Without an artefact, or where none can be downloaded here.
        QString unavailableHint;
        bool downloadable = true;
        // Runs the removal; unset: the controller's cancel and the manager's removal.
        std::function<QFuture<void>(const RuntimeModelArtifact&)> remove;
        std::function<QFuture<bool>(const QString&)> openUrl;  // set: the licence button shows
        QString key;
    };
    RuntimeModelFileRow(Config config, RuntimeSpeechModelDownloadController& downloads,
                        QWidget* parent = nullptr);
    QString hintText() const;
    std::optional<bool> ready() const { return ready_; }
    void download();
    void cancel();
    void removeFiles();
    void refresh();

  private:
    void rebuild();
    Config config_;
    RuntimeSpeechModelDownloadController& downloads_;
    std::optional<bool> ready_;
    int asked_ = 0;
    QWidget* body_ = nullptr;
    Subscription sub_;
};

// Removes a voice's files; when the settings use that voice they fall back to "automatic".
QFuture<void> removeTtsModelForSettings(SettingsStore& store, const RuntimeModelArtifact& artifact,
                                        RuntimeSpeechModelDownloadController& downloads);

// The licence details of a voice: the link opens only through `openUrl`.
class VoiceLegalDialog final : public QDialog {
  public:
    VoiceLegalDialog(const RuntimeModelArtifact& artifact,
                     std::function<QFuture<bool>(const QString&)> openUrl, QWidget* parent = nullptr);
    QString body() const { return body_; }

  private:
    QString body_;
};

class EnginePanel final : public QWidget {
  public:
    explicit EnginePanel(EnginePanelServices services, QWidget* parent = nullptr);
    ~EnginePanel() override;
    bool advancedExpanded() const { return expanded_; }
    void setAdvancedExpanded(bool expanded);

  private:
    void rebuildStatus();
    void rebuildModels();
    void rebuildAdvanced();
    QWidget* advancedBox(QWidget* parent);
    EnginePanelServices services_;
    bool expanded_ = false;
    QVBoxLayout* statusSlot_ = nullptr;
    QVBoxLayout* modelSlot_ = nullptr;
    QVBoxLayout* advancedSlot_ = nullptr;
    std::vector<Subscription> subs_;
    std::vector<Subscription> modelSubs_;
};

// A row of the advanced section: icon, label over a monospace hint, and the control at the
// right end, or under the texts when narrower than 400.
class AdvancedModelRow final : public QWidget {
  public:
    static constexpr int kSideBySideWidth = 400;
    AdvancedModelRow(const QString& glyph, const QString& label, const QString& hint, QWidget* control,
                     const QString& key, QWidget* parent = nullptr);
    bool stacked() const { return stacked_; }
    QWidget* control() const { return control_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void place(int width, bool apply, int* height) const;
    QWidget* texts_;
    QWidget* control_;
    bool stacked_ = false;
};

}  // namespace tarvello::app
