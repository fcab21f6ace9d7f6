/*
 * Lists the usable eSpeak NG voices, picks one and renders a request to a WAV file. Voice queries
 * and rendering run as separate jobs on the binding's queue; filtering, choosing and writing
 * happen outside it, on returned values.
 */
#include "synthesis_system/system_voice_synthesizer.hpp"

#include "synthesis_system/synthesizer_error.hpp"
#include "synthesis_system/system_voice_pcm.hpp"

namespace tarvello::engine {

using SystemVoiceChoice::SystemVoice;

std::vector<SystemVoice> SystemVoiceSynthesizer::installedVoices() const {
    const auto entries = binding_.sync([](EspeakSynthesisBinding& b) { return b.listVoices(); });
    std::vector<SystemVoice> voices;
    for (const auto& entry : entries) {
        // MBROLA voices need databases that are not installed.
        if (entry.identifier.rfind("mb/", 0) == 0 || entry.languages.empty()) continue;
        voices.push_back({entry.identifier, entry.languages.front(), entry.name, "default"});
    }
    return voices;
}

std::vector<SystemVoice> SystemVoiceSynthesizer::listVoices(const std::string& locale) const {
    return SystemVoiceChoice::voicesOfLanguage(installedVoices(), locale);
}

std::optional<SystemVoice> SystemVoiceSynthesizer::bestVoice(const std::string& language) const {
    return SystemVoiceChoice::bestVoice(installedVoices(), language);
}

SystemRenderResult SystemVoiceSynthesizer::render(const SystemRenderRequest& request) const {
    const auto voices = installedVoices();
    std::optional<SystemVoice> voice;
    if (request.voiceId) {
        // A requested voice is taken whatever its language. An identifier missing from the
        // filtered list, such as an "mb/" one, leaves `voice` empty and the locale decides.
        for (const auto& candidate : voices) {
            if (candidate.identifier == *request.voiceId) voice = candidate;
        }
    }
    if (!voice) voice = SystemVoiceChoice::bestVoice(voices, request.locale);
    if (!voice) throw SynthesizerError::noVoiceForLocale(request.locale);

    SystemRenderResult result;
    result.voice = *voice;
    // Rate and stretch come from the same pace scale and complete each other: where the tests
    // expect rate 0.425 and stretch 1.096, eSpeak speaks at 149 words per minute and the audio is
    // lengthened afterwards.
    result.systemRate = SystemVoiceChoice::systemSpeechRate(request.rate, request.paceScale);
    result.stretch = SystemVoiceChoice::stretchFactor(request.paceScale);
    const int wpm = SystemVoiceChoice::wordsPerMinute(result.systemRate);
    // Voice and rate are global in eSpeak NG: set both in the same job as the render.
    const EspeakPcm pcm = binding_.sync([&](EspeakSynthesisBinding& b) {
        b.setVoice(voice->identifier);
        b.setRateWordsPerMinute(wpm);
        return b.render(request.text);
    });
    std::vector<SystemVoicePcm::PcmBuffer> buffers;
    for (const auto& chunk : pcm.chunks) buffers.push_back(SystemVoicePcm::monoInt16(chunk, pcm.sampleRate));
    // Checked before writing, so a render without samples leaves the output path untouched.
    if (buffers.empty()) throw SynthesizerError::emptyAudio();
    result.durationMs = SystemVoicePcm::writeWav16k(buffers, pcm.sampleRate, request.outPath, result.stretch);
    return result;
}

}  // namespace tarvello::engine
