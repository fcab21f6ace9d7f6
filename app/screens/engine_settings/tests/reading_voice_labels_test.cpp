// Every place that names the reading voice, over one enhanced-voice coordinator: for each stored
// mode and each state of the practice language's enhanced voice, the text each place shows.
#include <QComboBox>

#include "l10n/localization.hpp"
#include "screens/engine_settings/engine_panel.hpp"
#include "screens/engine_settings/tests/engine_rig.hpp"
#include "services/models/enhanced_voice.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/phrase_take/tests/phrase_result_fixture.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/example_voice_switcher.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"

namespace tarvello::app {
namespace {

using namespace engine_test;
using A = EnhancedVoiceAvailability;

class ReadingVoiceLabels : public EngineRig {
  protected:
    void SetUp() override {
        EngineRig::SetUp();
        // This manager is a second one beside the rig's, over the same two directories. A file
        // that putOnDisk() fetches through the download controller is therefore seen by the
        // coordinator as well.
        RuntimeSpeechModelManager::Options o;
        o.source = std::make_shared<DownloadedModelSource>(
            QHash<QString, QString>{{"HOME", dir_.filePath("home")}, {"HF_HUB_CACHE", dir_.filePath("hub")}});
        // Never started: its queue is set by hand, and nothing downloads behind the test's back.
        coordinator_ = std::make_unique<EnhancedVoiceAcquisitionCoordinator>(
            EnhancedVoiceSettings::of(*store_), std::make_shared<RuntimeSpeechModelManager>(std::move(o)),
            nullptr);
        // The two callbacks below share the coordinator through a plain pointer and do not own it.
        EnhancedVoiceAcquisitionCoordinator* c = coordinator_.get();
        onDisk_ = {.availability = [c](const QString& locale) { return c->availabilityForLocale(locale); },
                   .listen =
                       [c](std::function<void()> changed) {
                           // The queue's new value is dropped: a widget only needs to hear that
                           // something changed and then asks for the availability again.
                           return c->queue.listen([changed](const auto&) { changed(); });
                       }};
        voices_ = std::make_unique<SettingsExampleVoiceSettings>(*store_);
    }
    void TearDown() override {
        voices_.reset();
        coordinator_.reset();
        EngineRig::TearDown();
    }

    // The voice's state for French, or none: the language is Japanese, which has no enhanced voice.
    void arrange(ReadingVoiceMode mode, A availability) {
        // Each state is brought about by real conditions: the language decides none, the files on
        // disk decide ready or missing, and the queue entry decides downloading or failed. The
        // closing assertion checks that the coordinator derives the wanted state from them.
        await(store_->setL2Language(availability == A::none ? "ja-JP" : "fr-FR"));
        await(store_->setTtsModelId(mode == ReadingVoiceMode::enhanced ? "piper" : "automatic"));
        await(store_->setReadingVoiceMode(mode));
        const QString id = "tts.piper.fr-fr-siwis-medium";
        // The rows of a test run one after another in the same home, so this has to undo the row
        // before. The first row leaves the voice on disk, the second removes it, and the third
        // downloads it again.
        if (availability == A::ready && !onDisk(id)) putOnDisk(id);
        if (availability != A::ready)
            QDir(downloads().manager().artifactDir(artifactOf(id))).removeRecursively();
        EnhancedVoiceQueueEntry entry{.artifactId = id};
        // The entry gets a state on every call but is queued only for downloading and failed. For
        // the other states the queue is emptied, and the value set here goes unused.
        entry.state = availability == A::downloading ? EnhancedVoiceQueueState::downloading
                                                     : EnhancedVoiceQueueState::failed;
        coordinator_->queue.set(availability == A::downloading || availability == A::failed
                                    ? QList<EnhancedVoiceQueueEntry>{entry}
                                    : QList<EnhancedVoiceQueueEntry>{});
        ASSERT_EQ(coordinator_->availabilityForLocale(store_->l2Language.value()), availability);
    }

    // A phrase prompt's example controls, before any example played.
    PracticeExampleControls* showPrompt(const QString& locale) {
        // Playing returns a finished future because these tests only read the chip. What the chip
        // shows comes from the settings and from onDisk_.
        return show<PracticeExampleControls>([&](QWidget* p) {
            return new PracticeExampleControls({.languageCode = locale,
                                                .onPlayExample = [] { return doneFuture(); },
                                                .showVoiceChip = true,
                                                .exampleSemanticKey = "phrase:p1",
                                                .settings = store_.get(),
                                                .voiceOnDisk = onDisk_},
                                               p);
        });
    }
    // The mark is told by which child widget the chip's visual contains. An empty string means a
    // chip without a mark, while "no chip" makes a missing chip fail the comparison with a
    // readable text.
    static QString markOf(const ExampleVoiceChip* chip) {
        if (!chip) return "no chip";
        if (chip->visual()->findChild<QWidget*>("example-voice-chip-loading")) return "loading";
        if (chip->visual()->findChild<QWidget*>("example-voice-chip-fallback")) return "fallback";
        return "";
    }
    static QString labelOf(const ExampleVoiceChip* chip) {
        return chip ? chip->visual()->config().label : QString("no chip");
    }
    // Hidden chips under the widget are passed over. A null result is fine for labelOf() and
    // markOf(), which turn it into "no chip".
    ExampleVoiceChip* chipUnder(QWidget* w) const {
        for (auto* chip : childrenOfType<ExampleVoiceChip>(w, "example-voice-chip"))
            if (chip->isVisible()) return chip;
        return nullptr;
    }

    std::unique_ptr<EnhancedVoiceAcquisitionCoordinator> coordinator_;
    EnhancedVoiceOnDisk onDisk_;
    std::unique_ptr<SettingsExampleVoiceSettings> voices_;
};

// Each row is taken through four widgets in turn, every show() deleting the one before, and then
// through the text for the shell, which needs no widget.
TEST_F(ReadingVoiceLabels, EveryPlaceNamesTheVoiceThatReads) {
    const QString notDownloaded = "That voice isn't downloaded yet, so the system voice was used.";
    const QString loading = "Enhanced voice is loading — using the system voice for now";
    const QString systemDesc = "Uses a voice already on this device. No download.";
    // The chip names who reads now, while the dropdown keeps the stored mode and explains the
    // difference in its note. With the voice missing, the chip says "System voice" and the
    // dropdown still "Enhanced voice".
    struct Row {
        const char* name;
        ReadingVoiceMode mode;
        A availability;
        QString chip;      // the reading take's chip, the phrase prompt's and its result card's
        QString mark;      // their mark
        QString menuNote;  // the note in the chip's menu
        QString dropdown;  // the reading-voice dropdown's entry, " | ", its note
        QString shell;     // the More sheet's speech-models part and the sidebar's tooltip
    };
    // Two pairs are worth comparing. In system mode the texts are the same with and without the
    // voice on disk, and a failed download differs from a missing voice in the dropdown's note
    // alone.
    const Row rows[] = {
        {"system", ReadingVoiceMode::system, A::ready, "System voice · French (France)", "", "",
         "System voice | " + systemDesc, "System voice"},
        {"system, voice missing", ReadingVoiceMode::system, A::missing, "System voice · French (France)", "",
         "", "System voice | " + systemDesc, "System voice"},
        {"on disk", ReadingVoiceMode::enhanced, A::ready, "Enhanced voice · French (France)", "", "",
         "Enhanced voice | More natural, consistent examples for this language.", "Enhanced voice (Piper)"},
        {"missing", ReadingVoiceMode::enhanced, A::missing, "System voice · French (France)", "fallback",
         notDownloaded, "Enhanced voice | " + notDownloaded, "System voice"},
        {"downloading", ReadingVoiceMode::enhanced, A::downloading, "System voice · French (France)",
         "loading", loading, "Enhanced voice | " + loading, "System voice (enhanced voice loading)"},
        {"failed", ReadingVoiceMode::enhanced, A::failed, "System voice · French (France)", "fallback",
         notDownloaded,
         "Enhanced voice | The enhanced voice couldn't be downloaded, so the system voice reads for now.",
         "System voice"},
        {"no voice for the language", ReadingVoiceMode::enhanced, A::none, "System voice · Japanese (Japan)",
         "fallback", "This example used the system voice.", "System voice | " + systemDesc, "System voice"},
    };
    // Held in a local for the whole test, because `en` below refers into it.
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const AppLocalizations& en = *texts;
    for (const Row& r : rows) {
        // Adds the row's name to the message of any failure in this pass of the loop.
        SCOPED_TRACE(r.name);
        arrange(r.mode, r.availability);
        const QString locale = store_->l2Language.value();

        // The reading take's chip, and the menu behind it.
        auto* chip = show<ExampleVoiceChip>([&](QWidget* p) {
            return new ExampleVoiceChip({.store = voices_.get(), .locale = locale, .voiceOnDisk = onDisk_},
                                        p);
        });
        EXPECT_EQ(labelOf(chip), r.chip);
        EXPECT_EQ(markOf(chip), r.mark);
        // Opened only to read the note, and closed again before the next show() deletes the chip.
        chip->toggleMenu();
        ASSERT_NE(chip->menu(), nullptr);
        // A menu without the note gives a null QString, which compares equal to the empty menuNote
        // of the rows that expect none.
        auto* note = dynamic_cast<TvText*>(chip->menu()->findChild<QWidget*>("example-voice-fallback-note"));
        EXPECT_EQ(note ? note->shownText() : QString(), r.menuNote);
        chip->toggleMenu();

        // The phrase prompt's controls, before any example played.
        auto* prompt = showPrompt(locale);
        auto* promptChip = dynamic_cast<ExampleVoiceChip*>(prompt->voiceChip());
        EXPECT_EQ(labelOf(promptChip), r.chip);
        EXPECT_EQ(markOf(promptChip), r.mark);
        ASSERT_TRUE(prompt->shownVoice());
        // The expected flag is read off the label: "Enhanced voice · French (France)" gives true,
        // and the rows beginning with "System voice" give false.
        EXPECT_EQ(prompt->shownVoice()->enhanced, r.chip.startsWith("Enhanced"));

        // The phrase's result card.
        PhraseTakeResultConfig result =
            phrase_testing::phraseResult(phrase_testing::phraseScore(phrase_testing::TakeKind::clear));
        // The fixture supplies the scored take; the three fields set here are the ones that bear
        // on the voice.
        result.languageCode = locale;
        result.settings = store_.get();
        result.voiceOnDisk = onDisk_;
        auto* card = show<PhraseTakeResult>([&](QWidget* p) { return new PhraseTakeResult(result, p); });
        EXPECT_EQ(labelOf(chipUnder(card)), r.chip);
        EXPECT_EQ(markOf(chipUnder(card)), r.mark);

        // The reading-voice dropdown: the stored mode, and under it who reads.
        ReadingVoiceServices services;
        services.supportsEnhancedVoice = [this](const QString& l) {
            // Asks whether the language has an artefact at all, which is a different question from
            // whether it is on disk. The future is already finished, so the control gets its
            // answer without a lookup running.
            return QtFuture::makeReadyFuture(coordinator_->artifactForLocale(l).has_value());
        };
        services.voiceOnDisk = onDisk_;
        show<ReadingVoiceControl>([&](QWidget* p) { return new ReadingVoiceControl(*store_, services, p); });
        settle();
        auto* box = shown<QComboBox>("reading-voice-dropdown");
        ASSERT_NE(box, nullptr);
        auto* voiceNote = shown<TvText>("reading-voice-note");
        EXPECT_EQ(box->currentText() + " | " + (voiceNote ? voiceNote->config().text : QString()),
                  r.dropdown);

        // The More sheet's line and the sidebar's tooltip name the voice in effect alike.
        EXPECT_EQ(activeTtsOfficialName(en, store_.get(), onDisk_), r.shell);
        // The tooltip puts the same name into a sentence, so "System voice" becomes "Voice: System
        // voice".
        EXPECT_EQ(en.engineRowPronunciation(activeTtsOfficialName(en, store_.get(), onDisk_)),
                  "Voice: " + r.shell);
    }
}

// A voice that arrives, or fails, renames the places already shown.
TEST_F(ReadingVoiceLabels, AVoiceThatArrivesOrFailsRenamesWhatIsShown) {
    // The prompt is built once and stays on screen. From here on the test changes only the queue
    // and the disk, so a new label has to come from the prompt's own listening.
    arrange(ReadingVoiceMode::enhanced, A::downloading);
    auto* prompt = showPrompt("fr-FR");
    // Fetched anew for each check, since the controls may put another chip in place when the voice
    // changes.
    const auto chip = [&] { return dynamic_cast<ExampleVoiceChip*>(prompt->voiceChip()); };
    EXPECT_EQ(markOf(chip()), "loading");
    EnhancedVoiceQueueEntry failed{.artifactId = "tts.piper.fr-fr-siwis-medium"};
    failed.state = EnhancedVoiceQueueState::failed;
    coordinator_->queue.set({failed});
    settle();
    EXPECT_EQ(labelOf(chip()), "System voice · French (France)");
    EXPECT_EQ(markOf(chip()), "fallback");
    // The file is in place before the queue changes, because the queue's change is what makes the
    // prompt ask again. In the opposite order it would ask while the voice was still absent.
    putOnDisk("tts.piper.fr-fr-siwis-medium");
    failed.state = EnhancedVoiceQueueState::ready;
    coordinator_->queue.set({failed});
    settle();
    EXPECT_EQ(labelOf(chip()), "Enhanced voice · French (France)");
    EXPECT_EQ(markOf(chip()), "");
}

}  // namespace
}  // namespace tarvello::app
