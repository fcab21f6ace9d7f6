#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/voice/voice_avatars.hpp"

namespace tarvello::app {
namespace {

TEST(VoiceAvatars, FaceByAssetAndSize) {
    using K = VoiceFaceKind;
    struct Row {
        const char* asset;
        double size;
        K kind;
    };
    const Row rows[] = {
        {"persona_male_2", 36, K::stillMascot},   {"persona_male_2", 36.5, K::animatedMascot},
        {"persona_female_1", 28, K::stillMascot}, {"persona_female_1", 44, K::animatedMascot},
        {"persona_robot_1", 44, K::picture},  // names no mascot character
        {"persona_echo", 44, K::picture},     // the default character has no persona face
        {"voice_piper", 44, K::picture},          {"voice_kokoro", 24, K::picture},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.asset) + " " + std::to_string(r.size));
        EXPECT_EQ(voiceFaceKind(r.asset, r.size), r.kind);
    }
    EXPECT_EQ(personaIdOfAvatarAsset("persona_male_2"), "male-2");
    EXPECT_EQ(personaIdOfAvatarAsset("voice_piper"), std::nullopt);
    EXPECT_EQ(MascotCharacter::forPersonaId(std::nullopt).id, "echo");
    EXPECT_EQ(MascotCharacter::forPersonaId(" male-1 ").name, "Leo");
}

TEST(VoiceAvatars, EveryNamedFaceIsDrawn) {
    QStringList assets{"voice_piper", "voice_kokoro"};
    for (const ReadingPersona& p : ReadingPersonaRegistry::all()) assets << p.avatarAsset;
    for (const QString& asset : assets) {
        SCOPED_TRACE(asset.toStdString());
        VoiceAssetAvatar avatar({.avatarAsset = asset, .size = 28, .semanticLabel = "x"});
        EXPECT_EQ(avatar.hasPicture(), avatar.faceKind() == VoiceFaceKind::picture);
        EXPECT_EQ(avatar.objectName(), "voice-character-" + asset);
        EXPECT_EQ(avatar.size(), QSize(28, 28));
        // The face covers the middle of the square.
        EXPECT_GT(qAlpha(avatar.grab().toImage().pixel(14, 14)), 0);
    }
    VoiceAssetAvatar missing({.avatarAsset = "../voice_piper", .size = 28});
    EXPECT_FALSE(missing.hasPicture());
}

// A persona's face is its mascot: a still figure up to 36, the animated one above with its
// idle loop off and the mouth moving while the voice speaks.
TEST(VoiceAvatars, PersonaFacesAreTheirMascots) {
    const MascotCharacter& milo = MascotCharacter::forPersonaId(QStringLiteral("male-2"));
    VoiceAssetAvatar still({.avatarAsset = "persona_male_2", .size = 28, .mood = MascotMood::gentle});
    EXPECT_EQ(still.mascot(), nullptr);
    EXPECT_EQ(&still.character(), &milo);
    // The body colour shows in the middle of the still figure.
    const QRgb mid = still.grab().toImage().pixel(14, 17);
    EXPECT_LT(std::abs(qRed(mid) - qRed(milo.bodyColor)) + std::abs(qBlue(mid) - qBlue(milo.bodyColor)), 120);

    VoiceAssetAvatar animated({.avatarAsset = "persona_male_2", .size = 56, .semanticLabel = "Milo voice"});
    ASSERT_NE(animated.mascot(), nullptr);
    EXPECT_EQ(animated.mascot()->config().character, &milo);
    EXPECT_FALSE(animated.mascot()->config().animate);
    EXPECT_FALSE(animated.mascot()->loopRunning());
    EXPECT_EQ(animated.mascot()->currentPainter().viseme, MascotViseme::rest);
    animated.setSpeaking(true);
    EXPECT_TRUE(animated.mascot()->config().speaking);
    EXPECT_TRUE(animated.mascot()->speechRunning());
    // A speech level drives the mouth in place of the view's own clock.
    VoiceAssetAvatar level(
        {.avatarAsset = "persona_female_1", .size = 56, .speaking = true, .speechLevel = 0.5});
    EXPECT_EQ(level.mascot()->currentPainter().viseme, MascotPainter::speechViseme(0.5));
}

TEST(VoiceAvatars, CharacterAvatarIsEmptyWithoutAFace) {
    VoiceCharacterAvatar none({.voice = EffectiveVoice::plainEnhanced(), .size = 20});
    EXPECT_EQ(none.face(), nullptr);
    EXPECT_EQ(none.size(), QSize(0, 0));
    VoiceCharacterAvatar maya(
        {.voice = EffectiveVoice::forPersona(*ReadingPersonaRegistry::byId("female-1")), .size = 20});
    ASSERT_NE(maya.face(), nullptr);
    EXPECT_EQ(maya.face()->config().avatarAsset, "persona_female_1");
    EXPECT_EQ(maya.face()->accessibleName(), "Maya voice");
}

TEST(VoiceAvatars, SpeakerAvatarFollowsTheLastReply) {
    Notifier<std::optional<SynthesizeResponse>> reply;
    Notifier<bool> playing(false);
    SpeakerAvatar speaker({.lastReply = &reply, .playing = &playing, .size = 44});
    EXPECT_EQ(speaker.avatar(), nullptr);
    reply.set(SynthesizeResponse{.nativeBackend = "system"});
    EXPECT_EQ(speaker.avatar(), nullptr);
    reply.set(SynthesizeResponse{.nativeBackend = "kokoro"});
    ASSERT_NE(speaker.avatar(), nullptr);
    EXPECT_EQ(speaker.avatar()->face()->config().avatarAsset, "voice_kokoro");
    EXPECT_EQ(speaker.avatar()->face()->faceKind(), VoiceFaceKind::picture);
    EXPECT_EQ(speaker.size(), QSize(44, 44));
    reply.set(SynthesizeResponse{.nativeBackend = "supertonic", .personaId = "female-2"});
    EXPECT_FALSE(speaker.avatar()->face()->config().speaking);
    EXPECT_EQ(speaker.avatar()->face()->faceKind(), VoiceFaceKind::animatedMascot);
    playing.set(true);
    EXPECT_TRUE(speaker.avatar()->face()->config().speaking);
}

}  // namespace
}  // namespace tarvello::app

#include "widgets/tv_text.hpp"
#include "widgets/voice/example_voice_switcher.hpp"

#include <QFrame>
#include <QPromise>
#include <QTest>

namespace tarvello::app {
namespace {

// Lets queued deliveries run until `f` has finished; false when it never does.
bool settleUntil(const QFuture<void>& f) {
    for (int i = 0; i < 50 && !f.isFinished(); ++i) QCoreApplication::processEvents();
    return f.isFinished();
}

// Settings whose writes complete only when the test lets them, recording the order.
struct SlowSettings final : ExampleVoiceSettings {
    Notifier<ReadingVoiceMode> mode{ReadingVoiceMode::system};
    Notifier<std::optional<QString>> persona;
    std::vector<QString> started;
    std::vector<std::shared_ptr<QPromise<void>>> open;

    Notifier<ReadingVoiceMode>& readingVoiceMode() override { return mode; }
    Notifier<std::optional<QString>>& readingPersonaId() override { return persona; }
    QFuture<void> begin(QString what, std::function<void()> apply) {
        started.push_back(std::move(what));
        auto p = std::make_shared<QPromise<void>>();
        p->start();
        open.push_back(p);
        apply();
        return p->future();
    }
    QFuture<void> setReadingVoiceMode(ReadingVoiceMode m) override {
        return begin(m == ReadingVoiceMode::system ? "mode=system" : "mode=enhanced",
                     [this, m] { mode.set(m); });
    }
    QFuture<void> setTtsModelId(const QString& id) override {
        return begin("model=" + id, [] {});
    }
    QFuture<void> setReadingPersonaId(const std::optional<QString>& id) override {
        return begin("persona=" + id.value_or("none"), [this, id] { persona.set(id); });
    }
    // Completes the oldest write still open and lets its continuation run.
    void completeNext() {
        ASSERT_FALSE(open.empty());
        auto p = open.front();
        open.erase(open.begin());
        p->finish();
        QCoreApplication::processEvents();
    }
};

TEST(ExampleVoiceSelection, WritesHappenInOrderEachAfterTheLast) {
    struct Row {
        const char* option;
        const char* backend;
        std::vector<QString> writes;
    };
    const Row rows[] = {
        {"system", "piper", {"mode=system", "model=automatic"}},
        {"male-2", "supertonic", {"persona=male-2", "mode=enhanced", "model=supertonic"}},
        {"enhanced", "kokoro", {"mode=enhanced", "model=kokoro"}},
        {"female-1", "espeak", {"persona=female-1", "mode=enhanced", "model=automatic"}},
        {"robot", "piper", {"persona=none", "mode=enhanced", "model=piper"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.option);
        SlowSettings settings;
        QWidget context;
        const QFuture<void> done =
            selectExampleVoice(settings, r.option, ExampleVoiceProfile{.backend = r.backend, .modelId = "m"},
                               "de", &context, EnhancedVoiceFollowUp{});
        for (size_t i = 0; i < r.writes.size(); ++i) {
            // Only one write is in progress at a time.
            EXPECT_EQ(settings.started.size(), i + 1);
            EXPECT_FALSE(done.isFinished());
            settings.completeNext();
        }
        EXPECT_EQ(settings.started, r.writes);
        EXPECT_TRUE(settleUntil(done));
    }
}

// After the writes of an enhanced choice the learner is asked how the voice may download, and
// the acquisition is reconciled with the policy they allow; "system" asks nothing.
TEST(ExampleVoiceSelection, AnEnhancedChoiceAsksTheDownloadPolicyThenReconciles) {
    using P = EnhancedVoiceNetworkPolicy;
    struct Row {
        const char* option;
        std::optional<P> answer;
        bool asked;
        std::optional<P> reconciled;
    };
    const Row rows[] = {
        {"system", P::any, false, std::nullopt},
        {"male-2", P::unmeteredOnly, true, P::unmeteredOnly},
        {"enhanced", P::any, true, P::any},
        {"female-1", std::nullopt, true, std::nullopt},  // declined: nothing to reconcile
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.option);
        SlowSettings settings;
        QWidget context;
        std::vector<QString> asked;
        std::optional<P> reconciled;
        size_t writesWhenAsked = 0;
        EnhancedVoiceFollowUp followUp{.choosePolicy =
                                           [&](QWidget* c, const QString& locale) {
                                               EXPECT_EQ(c, &context);
                                               asked.push_back(locale);
                                               writesWhenAsked =
                                                   settings.started.size() - settings.open.size();
                                               return QtFuture::makeReadyFuture(r.answer);
                                           },
                                       .reconcile =
                                           [&](P policy) {
                                               reconciled = policy;
                                               return QtFuture::makeReadyFuture();
                                           }};
        const QFuture<void> done =
            selectExampleVoice(settings, r.option, ExampleVoiceProfile{.backend = "piper", .modelId = "m"},
                               "de", &context, followUp);
        while (!settings.open.empty()) {
            EXPECT_TRUE(asked.empty()) << "asked before every write completed";
            settings.completeNext();
        }
        EXPECT_TRUE(settleUntil(done));
        EXPECT_EQ(asked, r.asked ? std::vector<QString>{"de"} : std::vector<QString>{});
        if (r.asked) EXPECT_EQ(writesWhenAsked, settings.started.size());
        EXPECT_EQ(reconciled, r.reconciled);
    }
}

TEST(ExampleVoiceSelection, AChooserGoneBeforeTheWritesEndAsksNothing) {
    SlowSettings settings;
    auto* context = new QWidget;
    bool asked = false;
    EnhancedVoiceFollowUp followUp{.choosePolicy = [&](QWidget*, const QString&) {
        asked = true;
        return QtFuture::makeReadyFuture(std::optional(EnhancedVoiceNetworkPolicy::any));
    }};
    const QFuture<void> done =
        selectExampleVoice(settings, "male-1", ExampleVoiceProfile{.backend = "supertonic", .modelId = "m"},
                           "fr", context, followUp);
    settings.completeNext();
    delete context;
    while (!settings.open.empty()) settings.completeNext();
    settleUntil(done);
    EXPECT_FALSE(asked);
}

TEST(ExampleVoiceSelection, CurrentChoiceOfTheMenu) {
    const ExampleVoiceProfile personas{.backend = "supertonic", .modelId = "st", .supportsPersonas = true};
    const ExampleVoiceProfile single{.backend = "piper", .modelId = "p"};
    using M = ReadingVoiceMode;
    EXPECT_EQ(exampleVoiceCurrentChoice(M::system, personas, "male-2"), "system");
    EXPECT_EQ(exampleVoiceCurrentChoice(M::enhanced, personas, "male-2"), "male-2");
    EXPECT_EQ(exampleVoiceCurrentChoice(M::enhanced, personas, std::nullopt), "female-1");
    EXPECT_EQ(exampleVoiceCurrentChoice(M::enhanced, personas, "robot"), "female-1");
    EXPECT_EQ(exampleVoiceCurrentChoice(M::enhanced, single, "male-2"), "enhanced");
}

TEST(ExampleVoiceChip, FallBackShowsTheMarkAndTheNote) {
    SlowSettings settings;
    settings.mode.set(ReadingVoiceMode::enhanced);
    const EffectiveVoice voice = EffectiveVoice::of(SynthesizeResponse{.nativeBackend = "system"}, true);
    ASSERT_TRUE(voice.fellBack);
    ExampleVoiceChip chip({.store = &settings, .locale = "de", .voice = voice});
    chip.show();
    EXPECT_EQ(chip.objectName(), "example-voice-chip");
    EXPECT_GE(chip.minimumSize().width(), 48);
    EXPECT_NE(chip.visual()->findChild<QWidget*>("example-voice-chip-fallback"), nullptr);
    EXPECT_EQ(chip.visual()->config().label, "System voice · German");
    QTest::mouseClick(&chip, Qt::LeftButton);
    ASSERT_NE(chip.menu(), nullptr);
    auto* note = dynamic_cast<TvText*>(chip.menu()->findChild<QWidget*>("example-voice-fallback-note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->shownText(), "This example used the system voice.");
    EXPECT_NE(chip.menu()->findChild<QWidget*>("example-voice-option-system"), nullptr);
    EXPECT_NE(chip.menu()->findChild<QWidget*>("example-voice-option-enhanced"), nullptr);
}

// Without a reply the chip names the voice that will read: the enhanced voice only once it is
// on disk, the system voice (marked, with the reason in its menu) before that; it follows the
// download as it arrives.
TEST(ExampleVoiceChip, NamesTheSystemVoiceUntilTheEnhancedVoiceIsOnDisk) {
    using A = EnhancedVoiceAvailability;
    struct Row {
        const char* name;
        ReadingVoiceMode mode;
        A availability;
        const char* label;
        const char* mark;  // the mark's object name, or none
        const char* note;  // the menu's note, or none
    };
    const Row rows[] = {
        {"system mode", ReadingVoiceMode::system, A::ready, "System voice · French (France)", nullptr,
         nullptr},
        {"on disk", ReadingVoiceMode::enhanced, A::ready, "Enhanced voice · French (France)", nullptr,
         nullptr},
        {"not downloaded", ReadingVoiceMode::enhanced, A::missing, "System voice · French (France)",
         "example-voice-chip-fallback", "That voice isn't downloaded yet, so the system voice was used."},
        {"on its way", ReadingVoiceMode::enhanced, A::downloading, "System voice · French (France)",
         "example-voice-chip-loading", "Enhanced voice is loading — using the system voice for now"},
        {"no voice for the language", ReadingVoiceMode::enhanced, A::none, "System voice · French (France)",
         "example-voice-chip-fallback", "This example used the system voice."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SlowSettings settings;
        settings.mode.set(r.mode);
        A availability = r.availability;
        std::function<void()> changed;
        EnhancedVoiceOnDisk onDisk{.availability =
                                       [&](const QString& locale) {
                                           EXPECT_EQ(locale, "fr-FR");
                                           return availability;
                                       },
                                   .listen =
                                       [&](std::function<void()> f) {
                                           changed = std::move(f);
                                           return Subscription([&] { changed = {}; });
                                       }};
        const auto piper = [](const QString&) {
            return ExampleVoiceProfile{.backend = "piper", .modelId = "p"};
        };
        ExampleVoiceChip chip(
            {.store = &settings, .locale = "fr-FR", .profileFor = piper, .voiceOnDisk = onDisk});
        chip.show();
        EXPECT_EQ(chip.visual()->config().label, r.label);
        for (const char* mark : {"example-voice-chip-fallback", "example-voice-chip-loading"})
            EXPECT_EQ(chip.visual()->findChild<QWidget*>(mark) != nullptr,
                      r.mark && qstrcmp(mark, r.mark) == 0)
                << mark;
        chip.toggleMenu();
        ASSERT_NE(chip.menu(), nullptr);
        auto* note = dynamic_cast<TvText*>(chip.menu()->findChild<QWidget*>("example-voice-fallback-note"));
        EXPECT_EQ(note ? note->shownText() : QString(), r.note ? QString::fromUtf8(r.note) : QString());
        // The menu is as tall as its lines at its own width: a note's second line is never cut.
        if (note) {
            EXPECT_LE(chip.menu()->width(), 280);
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        }
        chip.toggleMenu();
        // The voice arrives: the chip names it.
        availability = A::ready;
        ASSERT_TRUE(changed);
        changed();
        EXPECT_EQ(chip.visual()->config().label, r.mode == ReadingVoiceMode::system
                                                     ? "System voice · French (France)"
                                                     : "Enhanced voice · French (France)");
    }
}

TEST(ExampleVoiceChip, PersonaMenuAndChoosingWrites) {
    SlowSettings settings;
    settings.mode.set(ReadingVoiceMode::enhanced);
    const auto profile = [](const QString&) {
        return ExampleVoiceProfile{
            .id = "voice.st", .backend = "supertonic", .modelId = "st", .supportsPersonas = true};
    };
    ExampleVoiceChip chip(
        {.store = &settings, .locale = "en", .allowPersonaChoice = true, .profileFor = profile});
    chip.show();
    // No voice and no stored persona: the chip names Leo, the menu marks Maya.
    EXPECT_EQ(chip.visual()->config().label, "Leo · English");
    EXPECT_EQ(chip.visual()->config().avatarAsset, "persona_male_1");
    chip.toggleMenu();
    ASSERT_NE(chip.menu(), nullptr);
    EXPECT_NE(chip.menu()->findChild<QWidget*>("example-voice-enhanced-header"), nullptr);
    EXPECT_EQ(chip.menu()->findChild<QWidget*>("example-voice-option-enhanced"), nullptr);
    for (const char* id : {"male-1", "female-1", "male-2", "female-2"}) {
        EXPECT_NE(chip.menu()->findChild<QWidget*>(QStringLiteral("example-voice-option-") + id), nullptr)
            << id;
    }
    QWidget* milo = chip.menu()->findChild<QWidget*>("example-voice-option-male-2");
    QTest::mouseClick(milo, Qt::LeftButton);
    EXPECT_EQ(chip.menu(), nullptr);
    settings.completeNext();
    settings.completeNext();
    settings.completeNext();
    EXPECT_EQ(settings.started,
              (std::vector<QString>{"persona=male-2", "mode=enhanced", "model=supertonic"}));
    // The trigger follows the stored persona.
    EXPECT_EQ(chip.visual()->config().label, "Milo · English");
}

TEST(ExampleVoiceChip, WithoutAStoreOnlyDisplays) {
    ExampleVoiceChip chip({.voice = EffectiveVoice::forBackend("piper")});
    chip.show();
    EXPECT_EQ(chip.visual()->config().label, "Enhanced voice");
    EXPECT_EQ(chip.visual()->config().avatarAsset, "voice_piper");
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(chip.menu(), nullptr);
}

}  // namespace
}  // namespace tarvello::app
