#pragma once

// The one place that decides how a text is read aloud: the system voice or the enhanced
// (neural) voice, which reading persona speaks, and whether a slower pace is made by
// stretching normal-pace audio or asked of the engine. Locales whose accent the enhanced
// voice refuses are remembered for the run and read with the system voice.

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "data/display_modes/display_modes.hpp"
#include "engine/records/synthesis_records.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "services/reference_audio/native_synthesizer.hpp"

namespace tarvello::app {

class SettingsStore;

enum class ReadingPace { normal, half };
enum class ReadingSurface { word, passage, coaching };
QString toString(ReadingSurface surface);

struct ReadingRequest {
    QString locale;
    QString text;
    ReadingSurface surface = ReadingSurface::word;
    std::optional<QString> authoredPhonemes;
    std::optional<QString> exerciseId;  // seeds the persona choice
    ReadingPace pace = ReadingPace::normal;
    std::optional<double> rate;
    std::optional<double> paceScale;  // overrides pace
    bool align = false;

    // paceScale, else 0.5 for half, else 1.0.
    double effectivePace() const;
};

struct ReadingVoiceIdentity {
    QString ttsModelId;                      // "enhanced", or the system model id to send
    std::optional<QString> resolvedModelId;  // for "enhanced": the voice family routed to
    std::optional<ReadingPersona> persona;
    static ReadingVoiceIdentity automatic() {
        return {QStringLiteral("automatic"), std::nullopt, std::nullopt};
    }
};

struct ReadingResult {
    QString wavPath;                   // empty: no audio
    std::optional<QString> personaId;  // the persona the engine confirms
    std::optional<QString> requestedPersonaId;
    std::optional<QString> inputMode, backend, fallbackReason;
    SynthesizeResponse response;
};

namespace ReadingPersonaRouter {
// 32-bit FNV-1a over the id's UTF-16 code units, modulo the four personas.
ReadingPersona assignForExercise(const QString& exerciseId);
// A non-blank exercise id decides; else the settings' persona; else "female-1".
ReadingPersona resolve(const std::optional<QString>& settingsPersonaId,
                       const std::optional<QString>& exerciseId);
}  // namespace ReadingPersonaRouter

// The speech-synthesis catalogue's reading route of a locale in a reading mode: whether it
// is the system voice, and otherwise the backend of its voice profile.
struct ReadingVoiceRoute {
    bool system = true;  // the route's mode is system or its profile is a system profile
    QString backend;     // "supertonic", "piper", "kokoro" or another
};
using ReadingVoiceRouteForLocale =
    std::function<ReadingVoiceRoute(const QString& locale, ReadingVoiceMode mode)>;

struct TtsExampleRoute {
    std::optional<QString> accent;
    QString modelId;  // "automatic", "supertonic", "piper" or "kokoro"
    std::optional<QString> voiceId;
};

namespace TtsExampleRouting {
// Without routes of its own: the speech-synthesis catalogue's route of the locale once the model
// catalogue is loaded, else the settings' (below).
TtsExampleRoute resolveForLocale(const SettingsStore* settings, const QString& locale,
                                 const ReadingVoiceRouteForLocale& routes);
// The catalogue's reading route of a locale (the language's enhanced voice profile).
ReadingVoiceRoute catalogueRoute(const QString& locale, ReadingVoiceMode mode);
// Without the catalogue: the system mode reads with the system voice, the enhanced mode
// with the settings' speech model when it is one of the neural backends.
ReadingVoiceRouteForLocale settingsRoutes(const SettingsStore* settings);
}  // namespace TtsExampleRouting

class ReadingSpeechService {
  public:
    ReadingSpeechService(const SettingsStore* settings, std::shared_ptr<NativeSynthesizer> synthesizer,
                         CaptureLog& log, std::shared_ptr<AudioStretcher> stretcher = {},
                         ReadingVoiceRouteForLocale routes = {});

    QFuture<ReadingResult> read(const ReadingRequest& request) const;
    QFuture<SynthesizeResponse> readSynthesis(const ReadingRequest& request) const;
    ReadingVoiceIdentity resolveVoiceIdentity(const ReadingRequest& request) const;

    // The process-wide state every service shares.
    static void setSharedStretcher(std::shared_ptr<AudioStretcher> stretcher);
    static void resetProcessStateForTesting();

  private:
    QFuture<ReadingResult> readDirect(const ReadingRequest& request) const;
    QFuture<std::optional<ReadingResult>> readStretched(const ReadingRequest& request) const;
    RenderArgs renderArgs(const ReadingRequest& request, const TtsExampleRoute& route,
                          const ReadingVoiceIdentity& identity, bool withVoiceId) const;

    const SettingsStore* settings_;
    std::shared_ptr<NativeSynthesizer> synthesizer_;
    CaptureLog* log_;
    std::shared_ptr<AudioStretcher> stretcher_;
    ReadingVoiceRouteForLocale routes_;
};

}  // namespace tarvello::app
