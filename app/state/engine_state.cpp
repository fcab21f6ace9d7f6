#include "state/engine_state.hpp"

#include <array>

#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

namespace {

template <typename E, std::size_t N>
struct Names {
    std::array<const char*, N> names;
};

constexpr Names<EngineStatePhase, 6> kPhaseWire{
    {"starting", "warming", "ready", "analyzing", "stopping", "error"}};
constexpr Names<WarmupModelStage, 4> kStageWire{{"unpacking", "loading", "optimizing", "ready"}};
constexpr Names<EngineAnalyzeStage, 5> kAnalyzeWire{
    {"decoding_audio", "aligning_phonemes", "scoring", "cross_ref_errors", "training_suggestions"}};
constexpr Names<EngineAnalyzeStage, 5> kAnalyzeNames{
    {"decodingAudio", "aligningPhonemes", "scoring", "crossRefErrors", "trainingSuggestions"}};
constexpr Names<EngineWarmupState, 4> kWarmupNames{{"idle", "running", "ready", "failed"}};
constexpr Names<WarmupContext, 3> kContextNames{{"firstInstall", "returning", "afterUpdate"}};

template <typename E, std::size_t N>
std::optional<E> fromWire(const Names<E, N>& names, const QString& wire) {
    for (std::size_t i = 0; i < N; ++i)
        if (wire == QLatin1String(names.names[i])) return static_cast<E>(i);
    return std::nullopt;
}

QString named(const char* type, const char* value) {
    return QStringLiteral("%1.%2").arg(QLatin1String(type), QLatin1String(value));
}

template <typename E, std::size_t N>
const char* nameOf(const Names<E, N>& names, E value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names.names[index] : "unknown";
}

std::optional<QString> textAt(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

}  // namespace

QString toString(EngineStatePhase v) {
    return named("EngineStatePhase", nameOf(kPhaseWire, v));
}
QString toString(WarmupModelStage v) {
    return named("WarmupModelStage", nameOf(kStageWire, v));
}
QString toString(EngineAnalyzeStage v) {
    return named("EngineAnalyzeStage", nameOf(kAnalyzeNames, v));
}
QString toString(EngineWarmupState v) {
    return named("EngineWarmupState", nameOf(kWarmupNames, v));
}
QString toString(WarmupContext v) {
    return named("WarmupContext", nameOf(kContextNames, v));
}

std::optional<EngineStatePhase> engineStatePhaseFromWire(const QString& wire) {
    return fromWire(kPhaseWire, wire);
}
std::optional<WarmupModelStage> warmupModelStageFromWire(const QString& wire) {
    return fromWire(kStageWire, wire);
}
std::optional<EngineAnalyzeStage> engineAnalyzeStageFromWire(const QString& wire) {
    return fromWire(kAnalyzeWire, wire);
}

std::optional<EngineStateEvent> tryParseEngineState(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const std::optional<QString> phaseText = textAt(value, "phase");
    if (!phaseText) return std::nullopt;
    const std::optional<EngineStatePhase> phase = engineStatePhaseFromWire(*phaseText);
    if (!phase) return std::nullopt;
    EngineStateEvent event;
    event.phase = *phase;
    event.detail = textAt(value, "detail").value_or(QString());
    if (std::optional<QString> model = textAt(value, "model"); model && !model->isEmpty())
        event.model = model;
    if (std::optional<QString> stage = textAt(value, "stage")) event.stage = warmupModelStageFromWire(*stage);
    return event;
}

std::optional<EngineModelInfo> EngineModelInfo::tryParse(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    for (const char* key : {"name", "version", "kind", "runtime", "status"})
        if (!textAt(value, key)) return std::nullopt;
    for (const char* key : {"id", "display_name", "artifact_id", "voice_id", "fallback_reason", "license"})
        (void)readText(value, key);  // type check only
    (void)readList(value, "languages");
    (void)readNumber(value, "size_mb");
    EngineModelInfo info;
    info.name = *textAt(value, "name");
    info.source = textAt(value, "source");
    info.kind = *textAt(value, "kind");
    info.runtime = *textAt(value, "runtime");
    info.status = *textAt(value, "status");
    return info;
}

std::optional<EngineModelBundle> EngineModelBundle::tryParse(const nlohmann::json& value) {
    if (!value.is_object() || !textAt(value, "brand") || !textAt(value, "version")) return std::nullopt;
    const auto models = value.find("models");
    if (models == value.end() || !models->is_array()) return std::nullopt;
    EngineModelBundle bundle;
    for (const nlohmann::json& entry : *models)
        if (std::optional<EngineModelInfo> info = EngineModelInfo::tryParse(entry))
            bundle.models.append(*info);
    return bundle;
}

EngineState& EngineState::instance() {
    static EngineState state;
    return state;
}

bool EngineState::applyEngineStateEvent(const EngineStateEvent& event) {
    if (event.model && event.stage) {
        recordEngineWarmupStage(*event.model, *event.stage);
        return true;
    }
    engineStatePhase.set(event.phase);
    engineStateDetail.set(event.detail);
    return false;
}

void EngineState::recordEngineWarmupStage(const QString& model, WarmupModelStage stage) {
    const QMap<QString, WarmupModelStage>& current = engineWarmupModelStages.value();
    const auto found = current.find(model);
    if (found != current.end() && *found >= stage) return;
    QMap<QString, WarmupModelStage> next = current;
    next.insert(model, stage);
    engineWarmupModelStages.set(std::move(next));
}

void EngineState::resetEngineWarmupStages() {
    engineWarmupModelStages.set({});
}

void EngineState::publishAnalyzeProgress(const EngineAnalyzeProgress& progress) {
    const EngineAnalyzeProgress& current = engineAnalyzeProgress.value();
    if (current.chunkId == progress.chunkId && current.ordinal > progress.ordinal) return;
    engineAnalyzeProgress.set(progress);
}

void EngineState::clearEngineModelBundle() {
    if (!engineModelBundle.value()) return;
    std::optional<EngineModelBundle> none;
    engineModelBundle.set(std::move(none));
}

}  // namespace tarvello::app
