#include "services/reference_audio/effective_voice.hpp"
#include "l10n/localization.hpp"

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

TEST(EffectiveVoice, FromTheSynthesisReply) {
    struct Row {
        const char* name;
        SynthesizeResponse reply;
        bool requestedEnhanced;
        EffectiveVoice expected;
    };
    const ReadingPersona milo = *ReadingPersonaRegistry::byId("male-2");
    const Row rows[] = {
        {"piper backend",
         {.nativeBackend = "piper"},
         false,
         {.avatarAsset = "voice_piper", .voiceName = "Piper", .enhanced = true}},
        {"kokoro backend",
         {.nativeBackend = "kokoro", .personaId = "male-2"},
         false,
         {.avatarAsset = "voice_kokoro", .voiceName = "Kokoro", .enhanced = true}},
        {"supertonic persona",
         {.nativeBackend = "supertonic", .personaId = " male-2 "},
         false,
         {.persona = milo, .enhanced = true}},
        {"supertonic unknown persona",
         {.nativeBackend = "supertonic", .personaId = "robot"},
         false,
         EffectiveVoice::plainEnhanced()},
        {"system after an enhanced request",
         {.nativeBackend = "system", .systemVoiceQuality = "default"},
         true,
         {.fellBack = true, .systemVoiceQuality = "default"}},
        {"system with a reason",
         {.fallbackReason = "model_files_missing", .nativeBackend = "system"},
         false,
         {.fellBack = true, .fallbackReason = "model_files_missing"}},
        {"system, nothing asked", {.nativeBackend = "system"}, false, EffectiveVoice::system()},
        {"no backend, automatic", {.ttsModelId = "automatic"}, false, EffectiveVoice::system()},
        {"no backend, piper model, no reason",
         {.ttsModelId = "piper"},
         false,
         EffectiveVoice::plainEnhanced()},
        {"no backend, persona",
         {.ttsModelId = "supertonic-2", .personaId = "male-2"},
         false,
         {.persona = milo, .enhanced = true}},
        {"no backend, piper model with a reason",
         {.ttsModelId = "piper", .fallbackReason = "language_unsupported"},
         false,
         {.fellBack = true, .fallbackReason = "language_unsupported"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(EffectiveVoice::of(r.reply, r.requestedEnhanced), r.expected);
    }
    EXPECT_EQ(EffectiveVoice::of(std::nullopt), EffectiveVoice::system());
    EXPECT_EQ(EffectiveVoice::of(std::nullopt, true), EffectiveVoice::plainEnhanced());
}

TEST(EffectiveVoice, ReplyKeysAreReadAsTextsOnly) {
    const SynthesizeResponse r = voiceReplyFromMap({{"native_backend", "piper"},
                                                    {"persona_id", QVariant()},
                                                    {"tts_model_id", 3},
                                                    {"fallback_reason", "x"}});
    EXPECT_EQ(r.nativeBackend, "piper");
    EXPECT_EQ(r.personaId, std::nullopt);
    EXPECT_EQ(r.ttsModelId, std::nullopt);
    EXPECT_EQ(r.fallbackReason, "x");
    EXPECT_EQ(r.systemVoiceQuality, std::nullopt);
}

TEST(EffectiveVoice, LabelsAndFaces) {
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const EffectiveVoice maya = EffectiveVoice::forPersona(*ReadingPersonaRegistry::byId("female-1"));
    EXPECT_EQ(maya.label(*en), "Maya");
    EXPECT_EQ(maya.semanticLabel(*en), "Maya voice");
    EXPECT_EQ(maya.faceAsset(), "persona_female_1");
    const EffectiveVoice piper = EffectiveVoice::forBackend("piper");
    EXPECT_EQ(piper.label(*en), "Enhanced voice");
    EXPECT_EQ(piper.semanticLabel(*en), "Piper voice");
    // A screen reader says the voice's name in the interface language.
    EXPECT_EQ(piper.semanticLabel(*lookupAppLocalizations(AppLocale::fromTag(u"tr"))), "Piper sesi");
    EXPECT_TRUE(piper.hasFace());
    EXPECT_EQ(EffectiveVoice::forBackend("supertonic"), EffectiveVoice::system());
    EXPECT_EQ(EffectiveVoice::system().label(*en), "System voice");
    EXPECT_FALSE(EffectiveVoice::plainEnhanced().hasFace());
    EXPECT_EQ(EffectiveVoice::plainEnhanced().semanticLabel(*en), "");
}

TEST(ReadingPersonas, RegistryOrderAndLookup) {
    QStringList names;
    for (const ReadingPersona& p : ReadingPersonaRegistry::all()) names << p.displayName;
    EXPECT_EQ(names, QStringList({"Leo", "Maya", "Milo", "Nora"}));
    EXPECT_EQ(ReadingPersonaRegistry::byId(" female-2 ")->avatarAsset, "persona_female_2");
    EXPECT_EQ(ReadingPersonaRegistry::byId(""), std::nullopt);
    EXPECT_EQ(ReadingPersonaRegistry::byId("Female-2"), std::nullopt);
    for (const char* id : {"", "  ", "automatic", " apple.avspeech ", "windows.speech"}) {
        EXPECT_TRUE(TtsModelIds::isSystem(QString::fromLatin1(id))) << id;
    }
    EXPECT_TRUE(TtsModelIds::isSystem(std::nullopt));
    EXPECT_FALSE(TtsModelIds::isSystem(QStringLiteral("piper")));
}

TEST(ExampleVoiceNote, ExplanationByReason) {
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    struct Row {
        std::optional<QString> reason;
        bool downloading, enhancedAvailable, fellBack;
        std::optional<QString> quality;
        std::optional<QString> text;
    };
    const QString generic = en->exampleVoiceFallbackGeneric();
    const Row rows[] = {
        {std::nullopt, false, false, true, std::nullopt, generic},
        {"", false, true, true, "default", generic},
        {std::nullopt, false, true, false, "default", en->exampleVoiceEnhancedAvailable()},
        {std::nullopt, false, false, false, "default", en->exampleVoiceSystemBasic()},
        {std::nullopt, false, true, false, "enhanced", std::nullopt},
        {std::nullopt, false, false, false, std::nullopt, std::nullopt},
        {"model_not_downloaded", true, false, true, std::nullopt, en->exampleVoiceLoading()},
        {"model_not_downloaded", false, false, true, std::nullopt, en->exampleVoiceFallbackNotDownloaded()},
        {"coreml_runtime_unavailable", false, false, true, std::nullopt, en->exampleVoiceFallbackRuntime()},
        {"onnxruntime_unavailable", true, false, true, std::nullopt, en->exampleVoiceFallbackRuntime()},
        {"model_files_missing", false, false, true, std::nullopt, en->exampleVoiceFallbackFilesMissing()},
        {"language_unsupported", false, false, true, std::nullopt, en->exampleVoiceFallbackLanguage()},
        {"gpu_on_fire", false, false, false, std::nullopt, generic},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reason.value_or("(none)").toStdString());
        EXPECT_EQ(fallbackVoiceExplanation(*en, r.reason, r.downloading, r.enhancedAvailable, r.fellBack,
                                           r.quality),
                  r.text);
    }
}

TEST(ExampleVoiceNote, LoadingOnlyWhileTheEnhancedVoiceDownloads) {
    using M = ReadingVoiceMode;
    const EffectiveVoice notDownloaded{.fellBack = true, .fallbackReason = "model_not_downloaded"};
    const EffectiveVoice missing{.fellBack = true, .fallbackReason = "model_files_missing"};
    struct Row {
        std::optional<QString> downloading;
        std::optional<EffectiveVoice> voice;
        M mode;
        bool loading;
    };
    const Row rows[] = {
        {"piper-en", std::nullopt, M::enhanced, true},
        {"piper-en", notDownloaded, M::enhanced, true},
        {"piper-en", EffectiveVoice::system(), M::enhanced, true},
        {"piper-en", missing, M::enhanced, false},
        {"piper-en", EffectiveVoice::plainEnhanced(), M::enhanced, false},
        {"piper-en", std::nullopt, M::system, false},
        {std::nullopt, std::nullopt, M::enhanced, false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(exampleVoiceIsLoading(rows[i].downloading, rows[i].voice, rows[i].mode), rows[i].loading);
    }
}

}  // namespace
}  // namespace tarvello::app
