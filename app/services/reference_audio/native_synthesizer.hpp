#pragma once

// Reference speech and slower copies of WAV files from the engine, through the host's
// engine method channel: the synthesizer memoises renders for its lifetime and logs routes,
// fall-backs and compact voices; the stretcher joins identical stretches in flight.

#include <QFuture>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/client/async.hpp"
#include "engine/records/synthesis_records.hpp"
#include "util/core/host_channels.hpp"

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

class CaptureLog;

class SynthesisException : public std::runtime_error {
  public:
    explicit SynthesisException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
    bool isAccentNotCertified() const { return message().contains(QLatin1String("accent_not_certified")); }
};

class StretchException : public std::runtime_error {
  public:
    explicit StretchException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct StretchedClip {
    QString wavPath;  // empty when missing
    int durationMs = 0;
    std::optional<double> factor;
    bool cached = false;  // the engine reused an earlier stretched file
    bool operator==(const StretchedClip&) const = default;
    static StretchedClip fromJson(const nlohmann::json& object);
};

// One call each; replaceable by a fake.
class SynthesisTransport {
  public:
    virtual ~SynthesisTransport() = default;
    // A SynthesizeResponse, or a failed future (SynthesisException, JsonTypeError).
    virtual QFuture<SynthesizeResponse> synthesize(const SynthesizeRequest& request) = 0;
};
class StretchTransport {
  public:
    virtual ~StretchTransport() = default;
    virtual QFuture<StretchedClip> stretch(const QString& wavPath, double factor) = 0;
};

class MethodChannelSynthesisTransport final : public SynthesisTransport {
  public:
    explicit MethodChannelSynthesisTransport(channels::BinaryMessenger& messenger) : messenger_(&messenger) {}
    QFuture<SynthesizeResponse> synthesize(const SynthesizeRequest& request) override;

  private:
    channels::BinaryMessenger* messenger_;
};

class MethodChannelStretchTransport final : public StretchTransport {
  public:
    explicit MethodChannelStretchTransport(channels::BinaryMessenger& messenger) : messenger_(&messenger) {}
    QFuture<StretchedClip> stretch(const QString& wavPath, double factor) override;

  private:
    channels::BinaryMessenger* messenger_;
};

// The downloaded model the engine should load for a request: its id "@" content version,
// and its folder.
struct TtsArtifactChoice {
    QString key;
    QString folder;
};
// The runtime speech-model manager's answer for a model id and locale; may throw (no artefact).
using TtsArtifactLookup =
    std::function<std::optional<TtsArtifactChoice>(const QString& modelId, const QString& locale)>;
class RuntimeSpeechModelManager;
// The voice of that manager's downloads that serves a model and locale, while it is on disk: the
// language's own enhanced voice when the model is its route's, else the model's voice for the
// locale. None while it is not downloaded (the engine then reads with the system voice).
TtsArtifactLookup downloadedVoiceLookup(std::shared_ptr<const RuntimeSpeechModelManager> manager);

struct RenderArgs {
    QString text{};
    QString locale{};
    std::optional<QString> accent{};
    QString ttsModelId{};
    std::optional<QString> lookupModelId{};  // the downloaded artefact's model; ttsModelId when absent
    std::optional<QString> ttsVoiceId{};
    std::optional<double> rate{};
    double paceScale = 1.0;
    std::optional<QString> authoredPhonemes{};
    std::optional<QString> personaId{};
    bool align = false;
};

class NativeSynthesizer {
  public:
    NativeSynthesizer(std::shared_ptr<SynthesisTransport> transport, CaptureLog& log,
                      TtsArtifactLookup artifacts = {});
    // A synthesizer on the host's engine channel; without a lookup of its own it asks the
    // process's (below) at each render.
    static std::shared_ptr<NativeSynthesizer> native(channels::BinaryMessenger& messenger, CaptureLog& log,
                                                     TtsArtifactLookup artifacts = {});
    // Where the downloaded voices are, installed by the start-up once the models are known.
    static void setProcessArtifactLookup(TtsArtifactLookup lookup);

    // Identical requests share one result; a failed one is forgotten so the next tries again.
    QFuture<SynthesizeResponse> render(const RenderArgs& args);
    static QString requestKey(const RenderArgs& args, const std::optional<TtsArtifactChoice>& artifact);

  private:
    std::optional<TtsArtifactChoice> resolveArtifact(const RenderArgs& args) const;

    struct State;
    std::shared_ptr<State> state_;
};

// True when the id is present and contains ".compact.".
bool isCompactSystemVoice(const std::optional<QString>& voiceId);

class AudioStretcher {
  public:
    explicit AudioStretcher(std::shared_ptr<StretchTransport> transport);
    static std::shared_ptr<AudioStretcher> native(channels::BinaryMessenger& messenger);

    // Absent for an empty path, a factor outside 1.01..4.0 (or not finite), or any failure;
    // never fails. Concurrent identical stretches make one call.
    QFuture<std::optional<StretchedClip>> stretch(const QString& wavPath, double factor);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tarvello::app
