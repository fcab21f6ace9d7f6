#pragma once

// Which voice spoke a reference example: the system voice, an enhanced backend voice
// (Piper, Kokoro) or one of the four reading personas, read from the engine's synthesis
// reply; and the note that explains a fall-back to the system voice. Pure values.

#include "data/display_modes/display_modes.hpp"
#include "engine/records/synthesis_records.hpp"
#include "l10n/app_localizations.hpp"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tarvello::app {

enum class PersonaVoiceKind { male, female };

struct ReadingPersona {
    QString id;
    QString displayName;
    PersonaVoiceKind voiceKind;
    QString avatarAsset;
    bool operator==(const ReadingPersona&) const = default;
};

namespace ReadingPersonaRegistry {
// Leo, Maya, Milo, Nora, in this order.
const QList<ReadingPersona>& all();
// The persona whose id equals the trimmed id; none for an empty or unknown id.
std::optional<ReadingPersona> byId(const QString& id);
}  // namespace ReadingPersonaRegistry

namespace TtsModelIds {
// True for an absent or blank id and for "automatic", "apple.avspeech", "windows.speech".
bool isSystem(const std::optional<QString>& modelId);
}  // namespace TtsModelIds

// The engine's synthesis reply as the voice chip reads it from a host reply map: only the
// backend, model, fall-back, persona and voice-quality keys, and a key that is missing, null
// or not a text reads as absent (the bridge's own reader refuses such a reply).
SynthesizeResponse voiceReplyFromMap(const QVariantMap& json);

struct EffectiveVoice {
    std::optional<ReadingPersona> persona;
    std::optional<QString> avatarAsset;
    std::optional<QString> voiceName;
    bool enhanced = false;
    bool fellBack = false;  // an enhanced voice was wanted but the system voice spoke
    std::optional<QString> fallbackReason;
    std::optional<QString> systemVoiceQuality;
    bool operator==(const EffectiveVoice&) const = default;

    static EffectiveVoice system() { return {}; }
    static EffectiveVoice plainEnhanced() { return {.enhanced = true}; }

    static EffectiveVoice of(const std::optional<SynthesizeResponse>& reply, bool requestedEnhanced = false);
    // "piper" and "kokoro" give their named voices; any other id the system voice.
    static EffectiveVoice forBackend(const QString& backend);
    static EffectiveVoice forPersona(const ReadingPersona& persona);

    // The persona's name, else "Enhanced voice", else "System voice" (localised).
    QString label(const AppLocalizations& texts) const;
    // "Maya voice", "Piper voice" (the persona's or the backend voice's name, in the catalogue's
    // language), or "".
    QString semanticLabel(const AppLocalizations& texts) const;
    bool hasFace() const;
    // The persona's picture, else the voice's own, else none.
    std::optional<QString> faceAsset() const;
};

// Whether the example chip shows the enhanced voice as still loading.
bool exampleVoiceIsLoading(const std::optional<QString>& downloadingId,
                           const std::optional<EffectiveVoice>& voice, ReadingVoiceMode storedMode);

// The note under the voice menu's title, or none.
std::optional<QString> fallbackVoiceExplanation(const AppLocalizations& texts,
                                                const std::optional<QString>& reason, bool downloading,
                                                bool enhancedAvailable, bool fellBack,
                                                const std::optional<QString>& voiceQuality);

}  // namespace tarvello::app
