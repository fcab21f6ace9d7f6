// The Speech models panel clicked through over a real settings store, with downloads from
// the local HTTP server into a temporary home; the engine restart is recorded, not run.
// Gallery pictures go to gallery/settings in the build tree.
#include "screens/engine_settings/engine_panel.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "screens/engine_settings/tests/engine_rig.hpp"
#include "screens/settings/settings_screen.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace engine_test;

// The texts are looked up once and kept in a function static, so the returned reference stays
// valid for the whole run and the tests share one object.
const AppLocalizations& en() {
    static const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    return *texts;
}

// The id is fixed at "a", so these cases turn on status and progress alone. A total of 0, the
// default, is the case where no size is known.
RuntimeModelDownloadSnapshot snapshot(RuntimeModelDownloadStatus status, qint64 received = 0,
                                      qint64 total = 0) {
    return {"a", status, ArtifactDownloadProgress{received, total}};
}

TEST(EngineNames, StateTextsAndProductNames) {
    using S = RuntimeModelDownloadStatus;
    // The four inputs are passed to runtimeModelState in this order, so a case can combine flags
    // that disagree with each other.
    struct Case {
        bool ready, downloading, failed;
        std::optional<RuntimeModelDownloadSnapshot> snap;
        QString text;
    };
    // The percentage is received over total: 30,000 of 60,000 reads 50%. With a total of 0 it must
    // read 0% rather than divide by zero. The third case sets ready and failed together, and the
    // failure wins. A cancelled download reads the same as a file that was never fetched.
    for (const Case& c :
         std::vector<Case>{{false, true, false, snapshot(S::downloading, 30'000, 60'000), "Downloading 50%"},
                           {false, true, false, snapshot(S::downloading, 500, 0), "Downloading 0%"},
                           {true, false, true, snapshot(S::failed), "Download failed"},
                           {true, false, false, std::nullopt, "Ready"},
                           {false, false, false, snapshot(S::cancelled), "Not downloaded"}})
        EXPECT_EQ(runtimeModelState(en(), c.ready, c.downloading, c.failed, c.snap), c.text)
            << c.text.toStdString();

    EXPECT_EQ(phonemeTierLabel(en(), "int8"), "Standard");
    EXPECT_EQ(phonemeTierLabel(en(), "fp16"), "Precision");
    EXPECT_EQ(asrOfficialName("large-v3-turbo"), "Whisper Large v3 Turbo");
    // An id without a known product name comes back unchanged, so a new model still gets a
    // readable label.
    EXPECT_EQ(asrOfficialName("whisper-next"), "whisper-next");

    struct Bundle {
        QString status;
        std::optional<QString> source;
        std::optional<QString> line;
    };
    // An inactive component shows "disabled" in place of its runtime, an active one shows the
    // runtime itself. A source of blanks counts as no source, and the separator goes with it: "  "
    // gives "disabled", not "disabled · ".
    for (const Bundle& b :
         std::vector<Bundle>{{"inactive", QString("hf:wav2vec2"), QString("disabled · hf:wav2vec2")},
                             {"inactive", QString("  "), QString("disabled")},
                             {"active", QString("hf:wav2vec2"), QString("onnx · hf:wav2vec2")}}) {
        // The values are positional. The lookup below matches the third one, "pronun", not the
        // leading "w2v", so asking for "asr" finds no component and gives nullopt rather than an
        // empty string.
        const EngineModelBundle bundle{{{"w2v", b.source, "pronun", "onnx", b.status}}};
        EXPECT_EQ(bundleComponentDetail(bundle, "pronun"), b.line);
        EXPECT_EQ(bundleComponentDetail(bundle, "asr"), std::nullopt);
    }
    // No bundle at all gives the same answer as a bundle without the component, so callers need no
    // check of their own.
    EXPECT_EQ(bundleComponentDetail(std::nullopt, "pronun"), std::nullopt);
}

// Builds the panel's services with counters in place of outside effects. The lambdas capture the
// fixture and read its fields when they are called, so a test can change policy_ or
// enhancedLocales_ after the services exist.
class EnginePanelTest : public EngineRig {
  protected:
    EnginePanelServices services(bool withStore = true) {
        EnginePanelServices s;
        // A null store is how a test asks for the read-only panel; the other services stay the
        // same.
        s.settings = withStore ? store_.get() : nullptr;
        s.health = &health_;
        s.engine = &engine_;
        s.downloads = &downloads();
        // The count goes up before the failed future is returned, so a test sees that the retry
        // was made and also takes the path where it fails.
        s.retryWarmup = [this] {
            ++retries_;
            return failedFuture<void>(std::make_exception_ptr(std::runtime_error("still broken")));
        };
        s.openUrl = [this](const QString& url) {
            opened_ << url;
            return QtFuture::makeReadyFuture(true);
        };
        // Starts from the live hooks over the given store, so a composition switch really writes
        // its settings. Just the restart, the warm-up state and the log are replaced: the restart
        // is counted and finishes at once, and the engine reports ready, so no real engine is
        // needed.
        s.compositionHooks = [this](SettingsStore& store) {
            ModelCompositionHooks h = ModelCompositionHooks::live(store);
            h.restartEngine = [this] {
                ++restarts_;
                return doneFuture();
            };
            h.warmupState = [] { return EngineWarmupState::ready; };
            h.log = [](const QString&, const CaptureLogData&) {};
            return h;
        };
        // Support is decided by the exact locale text. With the default list "fr-FR" is supported,
        // while "ja-JP" is not.
        s.voice.supportsEnhancedVoice = [this](const QString& locale) {
            return QtFuture::makeReadyFuture(enhancedLocales_.contains(locale));
        };
        // Stands in for the prompt that asks how a voice may be downloaded. An empty policy_ is
        // the learner declining; a value is the choice made.
        s.voice.chooseDownloadPolicy = [this](QWidget*, const QString&) {
            ++prompts_;
            return QtFuture::makeReadyFuture(policy_);
        };
        // The policy passed in is ignored; tests check just how often the coordinator was called.
        s.voice.reconcile = [this](EnhancedVoiceNetworkPolicy) {
            ++reconciles_;
            return doneFuture();
        };
        return s;
    }
    // Shows a fresh panel with newly built services. The height is fixed at 1100, so layout tests
    // vary the width alone.
    EnginePanel* panel(int width = 900, bool withStore = true,
                       tokens::ThemeMode mode = tokens::ThemeMode::light) {
        return show<EnginePanel>([&](QWidget* p) { return new EnginePanel(services(withStore), p); }, width,
                                 1100, mode);
    }
    // A name may belong to a TvText or a plain QLabel, so both are tried in turn. A missing widget
    // gives an empty string, the same as an empty label: use shown() where absence itself is the
    // point.
    QString textOf(const QString& name) const {
        if (auto* t = shown<TvText>(name)) return t->config().text;
        if (auto* l = shown<QLabel>(name)) return l->text();
        return {};
    }
    // The combo box inside a dropdown carries the dropdown's name plus "-box": "engine-asr-select"
    // becomes "engine-asr-select-box".
    QComboBox* box(const char* name) const { return shown<QComboBox>(QString::fromLatin1(name) + "-box"); }
    RuntimeModelDropdown* dropdown(const char* name) const { return shown<RuntimeModelDropdown>(name); }
    // Returns the stored values, not the visible labels, so the expectations do not depend on
    // wording. A null box gives an empty list, which makes the comparison fail instead of
    // crashing.
    QStringList items(QComboBox* b) const {
        QStringList out;
        for (int i = 0; b && i < b->count(); ++i) out << b->itemData(i).toString();
        return out;
    }

    // The services hold plain pointers to these two, so they have to stay in place as long as a
    // panel uses them.
    AppHealthNotifier health_;
    EngineState engine_;
    int retries_ = 0, restarts_ = 0, prompts_ = 0, reconciles_ = 0;
    QStringList opened_;
    QStringList enhancedLocales_{"fr-FR"};
    // By default the prompt is accepted with any network; a test sets nullopt to decline.
    std::optional<EnhancedVoiceNetworkPolicy> policy_ = EnhancedVoiceNetworkPolicy::any;
};

TEST_F(EnginePanelTest, TheStatusCardFollowsTheHealth) {
    struct Case {
        AppHealth health;
        QString detail, pill;
        bool errorBox;
    };
    // The panel is made once, before the loop, so the later cases prove that an open card follows
    // the notifier rather than reading the health at construction.
    panel();
    for (const Case& c :
         std::vector<Case>{{AppHealth::ready, "Ready", "Ready", false},
                           {AppHealth::warming, "Preparing model", "Warming up", false},
                           {AppHealth::error, "engined exited with 3", "Needs attention", true}}) {
        health_.setNow(makeAppHealth(c.health, c.detail));
        settle();
        EXPECT_EQ(textOf("engine-status-pill-text"), c.pill);
        auto* row = shown<SetRow>("engine-status-row");
        ASSERT_NE(row, nullptr);
        // A ready engine says so in its pill alone; otherwise the engine's detail stands beside it.
        EXPECT_EQ(row->hint() ? row->hint()->config().text : QString(),
                  c.health == AppHealth::ready ? QString() : c.detail);
        // The detail box belongs to the error state alone: warming has a detail text too, but it
        // stays in the row's hint.
        EXPECT_EQ(shown("engine-status-detail") != nullptr, c.errorBox) << c.pill.toStdString();
    }
    // Retry warms again and swallows the failure; the box stays until the health changes.
    ASSERT_TRUE(click("engine-status-retry"));
    // Lets the failed future reach its handler before the checks, so a failure that removed the
    // box would be seen.
    settle();
    EXPECT_EQ(retries_, 1);
    EXPECT_NE(shown("engine-status-detail"), nullptr);
}

TEST_F(EnginePanelTest, APickedModelIsDownloadedFirstAndAppliedWhenPickedAgain) {
    panel();
    ASSERT_TRUE(waitFor([&] { return dropdown("engine-phoneme-select") != nullptr; }));
    settle(60);
    // Used while the panel is untouched. After the download the dropdown is looked up by name
    // again, so those checks do not rely on this pointer.
    RuntimeModelDropdown* d = dropdown("engine-phoneme-select");
    // The order matters to the next line, which takes the option at index 1 as int8.
    EXPECT_EQ(items(d->box()), (QStringList{"fp16", "int8"}));
    const RuntimeModelOption int8 = d->visibleOptions()[1];
    EXPECT_EQ(d->statusLabel(int8), "Download");

    // Not downloaded: a preview with the size and Download; the setting stays.
    d->pick("int8");
    settle();
    EXPECT_EQ(store_->phonemePrecision.value(), QString());
    EXPECT_EQ(d->preview(), QString("int8"));
    // The box shows the previewed value while the store still holds the old one: what is displayed
    // and what is set differ on purpose until the model is applied.
    EXPECT_EQ(box("engine-phoneme-select")->currentData().toString(), "int8");
    EXPECT_TRUE(textOf("engine-phoneme-select-preview-detail")
                    .startsWith(int8.artifact->approxSizeLabel(QStringLiteral("en"))));
    EXPECT_TRUE(textOf("engine-phoneme-select-preview-detail").endsWith("Download"));
    // The row grows to hold the preview: its button is not cut off.
    QWidget* row = shown("engine-phoneme-row");
    QWidget* button = shown("engine-phoneme-select-preview-download");
    ASSERT_TRUE(row && button);
    // Maps the button's bottom-left corner into the row's coordinates. A result greater than the
    // row's height would mean the button is cut off at the bottom.
    EXPECT_LE(button->mapTo(row, QPoint(0, button->height())).y(), row->height());
    EXPECT_GE(d->height(), d->sizeHint().height());
    ASSERT_TRUE(click("engine-phoneme-select-preview-download"));
    ASSERT_TRUE(waitFor([&] { return onDisk("ph-int8"); }));
    // The file on disk and the label are awaited separately, since the label follows the download
    // with a delay of its own.
    ASSERT_TRUE(waitFor([&] { return dropdown("engine-phoneme-select")->statusLabel(int8) == "Ready"; }));
    // Downloading a model neither applies it nor restarts the engine; the restart comes with the
    // second pick.
    EXPECT_EQ(restarts_, 0);

    // Picked again once ready: the composition switch applies it.
    putOnDisk("asr-626");
    dropdown("engine-phoneme-select")->pick("fp16");  // back to the selected value drops the preview
    EXPECT_EQ(dropdown("engine-phoneme-select")->preview(), std::nullopt);
    // The preview was dropped just before, so this counts as a new pick. The file is ready now,
    // and the pick goes to the composition switch instead of opening a download preview.
    dropdown("engine-phoneme-select")->pick("int8");
    ASSERT_TRUE(waitFor([&] { return store_->phonemePrecision.value() == "int8"; }));
    // The switch stores the model pack that goes with the chosen precision as well as the
    // precision itself.
    EXPECT_EQ(store_->modelPackId.value(), "TestInt8");
    // The restart is awaited on its own, because the setting can be visible before the engine is
    // restarted.
    ASSERT_TRUE(waitFor([&] { return restarts_ == 1; }));
}

TEST_F(EnginePanelTest, ACancelledDownloadIsSilentAndOffersDownloadAgain) {
    // The right file, sent slowly enough to be interrupted: 1,024 bytes every 25 ms is about 40 KB
    // a second.
    testsupport::HttpRoute slow = testsupport::HttpRoute::answer(200, body("asr-turbo"));
    slow.chunkBytes = 1024;
    slow.chunkDelayMs = 25;
    serve("asr-turbo", slow);
    panel();
    ASSERT_TRUE(waitFor([&] { return dropdown("engine-asr-select") != nullptr; }));
    dropdown("engine-asr-select")->pick("large-v3-turbo");
    settle();
    ASSERT_TRUE(click("engine-asr-select-preview-download"));
    // Cancel is clicked once the text says the download is running; clicking straight after
    // Download could come before the cancel button is there.
    ASSERT_TRUE(waitFor([&] { return textOf("engine-asr-select-preview-detail").contains("Downloading"); }));
    ASSERT_TRUE(click("engine-asr-select-preview-cancel"));
    ASSERT_TRUE(waitFor([&] { return shown("engine-asr-select-preview-download") != nullptr; }));
    EXPECT_TRUE(textOf("engine-asr-select-preview-detail").endsWith("Download"));
    // The learner cancelled on purpose, so no notice appears, and neither a file nor a changed
    // setting is left behind.
    EXPECT_EQ(TvSnackBar::shownIn(window_), nullptr);
    EXPECT_FALSE(onDisk("asr-turbo"));
    EXPECT_EQ(store_->asrVariant.value(), QString());
}

// A file refused by its size or digest: the notice says why in one sentence, the refusal's own
// words (the file, the digests) go to the log.
TEST_F(EnginePanelTest, AFailedDownloadSaysSoAndOffersRetry) {
    // The server answers 200 with 60,000 bytes of the wrong content. The transfer itself succeeds,
    // so the failure comes from checking the received file.
    serve("asr-turbo", testsupport::HttpRoute::answer(200, QByteArray(60'000, '!')));
    panel();
    ASSERT_TRUE(waitFor([&] { return dropdown("engine-asr-select") != nullptr; }));
    dropdown("engine-asr-select")->pick("large-v3-turbo");
    settle();
    ASSERT_TRUE(click("engine-asr-select-preview-download"));
    ASSERT_TRUE(waitFor([&] { return TvSnackBar::shownIn(window_) != nullptr; }));
    EXPECT_EQ(TvSnackBar::shownIn(window_)->text(),
              "Model download failed: the server did not send the file that was expected.");
    const CaptureLogEntry logged = CaptureLog::instance().snapshot().front();
    EXPECT_EQ(logged.event, "model.download.failed");
    EXPECT_TRUE(logged.data.value(0).second.toString().contains("mismatch"))
        << logged.toIdeLine().toStdString();
    // After a failure the preview offers "Retry", where a cancelled download goes back to
    // "Download".
    ASSERT_TRUE(waitFor([&] { return textOf("engine-asr-select-preview-detail").endsWith("Retry"); }));
    // The refused bytes must not be left under the model's name, or the next readiness check could
    // take them for a finished download.
    EXPECT_FALSE(onDisk("asr-turbo"));
}

TEST_F(EnginePanelTest, WithoutRuntimeDownloadsOnlyFilesOnDiskAreListed) {
    // Has to come before panel(), because building the services takes the address of downloads()
    // at that moment.
    useSource<NoRuntimeDownloads>();
    panel();
    ASSERT_TRUE(waitFor([&] { return dropdown("engine-asr-select") != nullptr; }));
    settle(60);
    // The selected one stays listed though it is not on disk.
    EXPECT_EQ(items(box("engine-asr-select")), QStringList{"large-v3-626mb"});
    putOnDisk("asr-turbo");
    // The file was put on disk without a download, so the dropdown is told to look again. The
    // newly found model then joins the list after the selected one.
    dropdown("engine-asr-select")->refreshReadiness();
    settle();
    EXPECT_EQ(items(box("engine-asr-select")), (QStringList{"large-v3-626mb", "large-v3-turbo"}));
}

TEST_F(EnginePanelTest, ReadOnlyWithoutAStore) {
    // Without a store there is nothing to write a choice to, so fixed texts take the place of the
    // selectors.
    panel(900, false);
    EXPECT_EQ(textOf("engine-phoneme-fixed"), "Precision");
    EXPECT_EQ(textOf("engine-asr-fixed"), "Whisper Large v3");
    EXPECT_EQ(textOf("reading-voice-fixed"), "Tarvello Voice v1");
    ASSERT_TRUE(click("engine-advanced-toggle"));
    // The controls that change something are left out of the advanced section, while the rows
    // naming what is running remain.
    EXPECT_EQ(shown("engine-debug-metrics"), nullptr);
    EXPECT_EQ(shown("engine-file-voice"), nullptr);
    EXPECT_EQ(textOf("engine-running-voice"), "Tarvello Voice v1");
}

TEST_F(EnginePanelTest, TheAdvancedSectionListsFilesAndRunningModels) {
    // Set before the panel exists, so the section must pick up a bundle that was already there,
    // not just a later change.
    engine_.engineModelBundle.set(
        EngineModelBundle{{{"w2v", QString("hf:w2v"), "pronun", "onnx", "inactive"}}});
    auto* p = panel();
    EXPECT_FALSE(p->advancedExpanded());
    EXPECT_EQ(shown("engine-advanced-box"), nullptr);
    ASSERT_TRUE(click("engine-advanced-toggle"));
    ASSERT_NE(shown("engine-advanced-box"), nullptr);
    EXPECT_EQ(textOf("engine-running-pronun-detail"), "disabled · hf:w2v");
    // The bundle has no "asr" component, yet the row still names the listening model.
    EXPECT_EQ(textOf("engine-running-asr"), "Tarvello Listen v1");
    // The voice is on disk here (the rig names no availability): the enhanced voice reads.
    EXPECT_EQ(textOf("engine-running-voice"), "Enhanced voice (Piper)");
    EXPECT_NE(shown("engine-debug-metrics"), nullptr);
    int dropdowns = 0;
    // An answer already there when asked does not leave a second control behind.
    for (QWidget* w : window_->findChildren<QWidget*>("reading-voice-dropdown")) dropdowns += w->isVisible();
    // findChildren also returns hidden widgets, so the loop adds up the visible ones: true counts
    // as 1, and a leftover second control would make 2.
    EXPECT_EQ(dropdowns, 1);
}

// The running-voice row names the voice in effect while the panel is open: the system voice while
// the enhanced voice downloads, the enhanced voice once it arrives, the system voice again when the
// learner switches the reading mode.
TEST_F(EnginePanelTest, TheRunningVoiceRowFollowsAVoiceThatArrivesWhileItIsOpen) {
    // Held by shared pointers because the lambdas are copied into the panel's services: the test
    // and the panel must see the same value and the same list.
    auto availability = std::make_shared<EnhancedVoiceAvailability>(EnhancedVoiceAvailability::downloading);
    auto listeners = std::make_shared<std::vector<std::function<void()>>>();
    EnginePanelServices s = services();
    s.voice.voiceOnDisk.availability = [availability](const QString&) { return *availability; };
    // Keeps the callback so that the test can announce a change itself. The subscription's cancel
    // does nothing, so callbacks stay in the list until the test ends.
    s.voice.voiceOnDisk.listen = [listeners](std::function<void()> changed) {
        listeners->push_back(std::move(changed));
        return Subscription([] {});
    };
    await(store_->setReadingVoiceMode(ReadingVoiceMode::enhanced));
    show<EnginePanel>([&](QWidget* p) { return new EnginePanel(s, p); }, 900, 1100, tokens::ThemeMode::light);
    ASSERT_TRUE(click("engine-advanced-toggle"));
    const QString whileLoading = textOf("engine-running-voice");
    // The exact text while loading is left open; what counts is that the enhanced voice is not
    // named before it has arrived.
    EXPECT_NE(whileLoading, "Enhanced voice (Piper)");
    *availability = EnhancedVoiceAvailability::ready;
    // The callbacks carry no value. The new availability is therefore set first, so that a
    // listener asking again gets "ready".
    for (const auto& changed : *listeners) changed();
    ASSERT_TRUE(waitFor([&] { return textOf("engine-running-voice") == "Enhanced voice (Piper)"; }))
        << textOf("engine-running-voice").toStdString();
    // Here the change comes through the store rather than the availability listeners, so the row
    // has to follow both.
    await(store_->setReadingVoiceMode(ReadingVoiceMode::system));
    ASSERT_TRUE(waitFor([&] { return textOf("engine-running-voice") == "System voice"; }))
        << textOf("engine-running-voice").toStdString();
}

// A row reads its readiness from the disk one turn later; a ready mandatory file has no
// Remove, a ready optional one has.
TEST_F(EnginePanelTest, FileRowsShowTheirStateAndControls) {
    putOnDisk("ph-fp16");
    QString firstHint;
    bool firstDownload = false;
    // The first hint and button are read inside the factory, before the event loop runs again.
    // Read after show() returns, they might already have the disk's answer.
    auto* row = show<RuntimeModelFileRow>([&](QWidget* p) {
        auto* made = new RuntimeModelFileRow({.label = "x", .artifact = artifactOf("ph-fp16"), .key = "row"},
                                             downloads(), p);
        firstHint = made->hintText();
        firstDownload = made->findChild<QWidget*>("row-download") != nullptr;
        return made;
    });
    // The file is on disk already, but a new row starts from "Not downloaded" until its check has
    // run.
    EXPECT_TRUE(firstHint.endsWith("Not downloaded")) << firstHint.toStdString();
    EXPECT_TRUE(firstDownload);
    settle();
    EXPECT_TRUE(row->hintText().endsWith("Ready"));
    EXPECT_EQ(shown("row-remove"), nullptr);  // mandatory
    putOnDisk("asr-turbo");
    row = show<RuntimeModelFileRow>([&](QWidget* p) {
        return new RuntimeModelFileRow({.label = "x", .artifact = artifactOf("asr-turbo"), .key = "row"},
                                       downloads(), p);
    });
    settle();
    // Goes through the whole cycle on one row: remove, download, ready again. The row must update
    // itself each time, as it is not rebuilt in between.
    ASSERT_TRUE(click("row-remove"));
    ASSERT_TRUE(waitFor([&] { return !onDisk("asr-turbo"); }));
    ASSERT_TRUE(waitFor([&] { return row->hintText().endsWith("Not downloaded"); }));
    EXPECT_NE(shown("row-download"), nullptr);
    ASSERT_TRUE(click("row-download"));
    ASSERT_TRUE(waitFor([&] { return onDisk("asr-turbo") && row->hintText().endsWith("Ready"); }));
    EXPECT_FALSE(downloads().snapshotFor("asr-turbo"));  // cleared after success
    // No artefact for this platform: the hint, no control.
    row = show<RuntimeModelFileRow>([&](QWidget* p) {
        // No artifact is given, so the hint comes from unavailableHint and there is nothing a
        // download button could fetch.
        return new RuntimeModelFileRow({.label = "x",
                                        .unavailableHint = "No runtime download is available for this device",
                                        .key = "row"},
                                       downloads(), p);
    });
    EXPECT_EQ(row->hintText(), "No runtime download is available for this device");
    EXPECT_EQ(shown("row-download"), nullptr);
}

TEST_F(EnginePanelTest, RemovingTheVoiceInUseFallsBackToTheSystemVoice) {
    struct Case {
        const char* language;
        const char* removed;
        const char* after;
    };
    // Both cases study French with "piper" selected. Removing the French voice takes away the one
    // in use, so the model id falls back to "automatic". Removing the German voice leaves the
    // French choice alone, and "piper" stays.
    for (const Case& c : std::vector<Case>{{"fr-FR", "tts.piper.fr-fr-siwis-medium", "automatic"},
                                           {"fr-FR", "tts.piper.de-de-thorsten-medium", "piper"}}) {
        await(store_->setL2Language(c.language));
        await(store_->setTtsModelId("piper"));
        // Placed anew for each case, so that the onDisk check after the removal proves something
        // was deleted.
        putOnDisk(c.removed);
        await(removeTtsModelForSettings(*store_, artifactOf(c.removed), downloads()));
        EXPECT_FALSE(onDisk(c.removed));
        EXPECT_EQ(store_->ttsModelId.value(), c.after) << c.removed;
    }
}

TEST_F(EnginePanelTest, TheLicenceOpensOnlyThroughTheOpener) {
    RuntimeModelArtifact voice = artifactOf("tts.piper.fr-fr-siwis-medium");
    auto* dialog = show<VoiceLegalDialog>([&](QWidget* p) {
        return new VoiceLegalDialog(
            voice,
            [this](const QString& url) {
                opened_ << url;
                return QtFuture::makeReadyFuture(true);
            },
            p);
    });
    // The body joins the licence name, revision, size and attribution note with blank lines. The
    // size is computed from the same artifact, so the test does not fix its format.
    EXPECT_EQ(
        dialog->body(),
        "CC BY 4.0\n\nRevision: abc123\n\nDownload size: " + voice.approxSizeLabel(QStringLiteral("en")) +
            "\n\nCurated example-audio sources are recorded in the app's bundled attribution file.");
    // Searches inside the given dialog rather than the window, so a widget of an earlier dialog
    // cannot satisfy a check on the second one.
    const auto in = [](QWidget* d, const char* name) { return d->findChild<QWidget*>(name); };
    QWidget* open = in(dialog, "voice-legal-open");
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    settle();
    // Compares the whole list, so a second opening or another address would fail too.
    EXPECT_EQ(opened_, QStringList{"https://voices.example/licence"});
    // Changes the local copy of the artifact. Without a licence address there is nothing to open
    // or copy, so both buttons go and just Close is left; the empty opener is then never needed.
    voice.licenseUrl.reset();
    dialog = show<VoiceLegalDialog>([&](QWidget* p) { return new VoiceLegalDialog(voice, {}, p); });
    EXPECT_EQ(in(dialog, "voice-legal-open"), nullptr);
    EXPECT_EQ(in(dialog, "voice-legal-copy"), nullptr);
    EXPECT_NE(in(dialog, "voice-legal-close"), nullptr);
}

TEST_F(EnginePanelTest, TheReadingVoiceChoice) {
    // A stored enhanced mode where the language has no enhanced voice shows the system voice only.
    await(store_->setL2Language("ja-JP"));
    await(store_->setReadingVoiceMode(ReadingVoiceMode::enhanced));
    auto* control = show<ReadingVoiceControl>(
        [&](QWidget* p) { return new ReadingVoiceControl(*store_, services().voice, p); });
    settle();
    EXPECT_EQ(control->shownEntry(), "system");
    EXPECT_EQ(items(shown<QComboBox>("reading-voice-dropdown")), QStringList{"system"});

    struct Route {
        const char* name;
        std::optional<EnhancedVoiceNetworkPolicy> policy;
        ReadingVoiceMode mode;
        const char* modelId;
        int reconciles;
    };
    // Declining leaves the mode at system, the model id at "automatic" and the coordinator
    // uncalled. Accepting stores the enhanced mode and "piper", and calls the coordinator once.
    for (const Route& r : std::vector<Route>{
             {"declined", std::nullopt, ReadingVoiceMode::system, "automatic", 0},
             {"allowed", EnhancedVoiceNetworkPolicy::any, ReadingVoiceMode::enhanced, "piper", 1}}) {
        SCOPED_TRACE(r.name);
        await(store_->setL2Language("fr-FR"));
        // Puts the mode back to system, so that picking the enhanced entry is a real change in
        // both routes.
        await(store_->setReadingVoiceMode(ReadingVoiceMode::system));
        policy_ = r.policy;
        reconciles_ = prompts_ = 0;
        control = show<ReadingVoiceControl>(
            [&](QWidget* p) { return new ReadingVoiceControl(*store_, services().voice, p); });
        // Support for the language is answered through a future, so the enhanced entry can appear
        // a turn after the control is shown.
        settle();
        auto* b = shown<QComboBox>("reading-voice-dropdown");
        ASSERT_EQ(items(b), (QStringList{"system", "enhanced"}));
        b->setCurrentIndex(1);
        // Qt sends activated for a user's choice, not for setCurrentIndex, so the test emits it to
        // act as the learner.
        emit b->activated(1);
        // The coordinator hears the choice after the model id's write has ended, later than the
        // value shows: wait for it too rather than for a quiet spell.
        ASSERT_TRUE(waitFor([&] {
            return prompts_ == 1 && store_->ttsModelId.value() == r.modelId && reconciles_ >= r.reconciles;
        })) << prompts_
            << " " << store_->ttsModelId.value().toStdString() << " " << reconciles_;
        // The wait above accepts one call too many, since it tests with >=. This pause gives a
        // surplus call time to arrive before the exact count is checked.
        settle();
        EXPECT_EQ(store_->readingVoiceMode.value(), r.mode);
        EXPECT_EQ(reconciles_, r.reconciles);
        // The box shows what is stored, a declined choice too.
        EXPECT_EQ(shown<QComboBox>("reading-voice-dropdown")->currentData().toString(),
                  r.mode == ReadingVoiceMode::system ? "system" : "enhanced");
    }
    // The enhanced Piper voice of French shows one face.
    ASSERT_TRUE(waitFor([&] { return shown<EnhancedVoiceCast>("enhanced-voice-cast") != nullptr; }));
    EXPECT_EQ(shown<EnhancedVoiceCast>("enhanced-voice-cast")->faceNames(), QStringList{"Piper voice"});
    EXPECT_EQ(textOf("reading-voice-note"), "More natural, consistent examples for this language.");
    // A persona-capable voice shows the four readers; a system route none.
    EXPECT_EQ(EnhancedVoiceCast("de-DE").faceNames(),
              (QStringList{"Leo voice", "Maya voice", "Milo voice", "Nora voice"}));
    EXPECT_EQ(EnhancedVoiceCast("ja-JP").faceNames(), QStringList());
    // A language without an enhanced voice has no model to name, so the id is the automatic one.
    EXPECT_EQ(enhancedReadingVoiceModelId("ja-JP"), "automatic");
    // With the voice already downloaded the prompt answers at once; the coordinator gets the choice.
    EXPECT_EQ(reconciles_, 1);
}

TEST_F(EnginePanelTest, AdvancedRowsStackBelow400) {
    // The two widths sit on either side of the limit: at 399 the row stacks, and at 400 it is
    // already side by side.
    for (int width : {399, 400}) {
        auto* row = show<AdvancedModelRow>(
            [&](QWidget* p) {
                return new AdvancedModelRow("*", "Runtime", "Selected automatically for this device",
                                            new QLabel("Linux · hardware-adaptive local runtime"), "row", p);
            },
            width, 200);
        settle();
        EXPECT_EQ(row->stacked(), width == 399) << width;
        // Checks the real geometry as well as the flag: a stacked control starts more than 40
        // pixels down, under the texts, while one beside them starts higher.
        EXPECT_EQ(row->control()->geometry().top() > 40, width == 399) << width;
    }
}

TEST_F(EnginePanelTest, Gallery) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("settings"));
    QDir().mkpath(dir);
    putOnDisk("ph-fp16");
    putOnDisk("tts.piper.fr-fr-siwis-medium");
    engine_.engineModelBundle.set(EngineModelBundle{{{"w2v", QString("hf:w2v"), "pronun", "onnx", "active"},
                                                     {"whisper", std::nullopt, "asr", "ggml", "active"}}});
    // Each theme gives six pictures at each of two widths, plus one of the licence dialog: 2 × 6 +
    // 1 = 13, so 26 when every popup is there.
    for (tokens::ThemeMode mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark}) {
        const QString theme = mode == tokens::ThemeMode::light ? "light" : "dark";
        for (int width : {900, 420}) {
            for (const auto& [name, health] :
                 std::vector<std::pair<QString, AppHealth>>{{"ready", AppHealth::ready},
                                                            {"warming", AppHealth::warming},
                                                            {"error", AppHealth::error}}) {
                // Set before the panel is built, so the picture shows this state from the start.
                // The last state, error, stays in force for the advanced and dropdown pictures
                // below.
                health_.setNow(
                    makeAppHealth(health, health == AppHealth::error ? "engined exited with 3" : "Ready"));
                panel(width, true, mode);
                settle(80);
                // The first arg call fills %1 to %3 and the second fills %4, giving names such as
                // engine-ready-light-900.png.
                EXPECT_TRUE(window_->grab().save(
                    QStringLiteral("%1/engine-%2-%3-%4.png").arg(dir, name, theme).arg(width)));
            }
            auto* p = panel(width, true, mode);
            p->setAdvancedExpanded(true);
            settle(80);
            // The whole column, advanced section open.
            auto* list = childOfType<SettingsPanelList>(p);
            // Grabs the scrolled content itself, since a picture of the window would stop at its
            // height of 1100. Without a list the panel is taken instead.
            QWidget* column = list ? list->column() : p;
            EXPECT_TRUE(column->grab().save(
                QStringLiteral("%1/engine-advanced-%2-%3.png").arg(dir, theme).arg(width)));
            // The int8 file was not put on disk above, so this pick leaves a download preview open
            // in the picture.
            dropdown("engine-phoneme-select")->pick("int8");
            settle(40);
            auto* b = box("engine-asr-select");
            b->showPopup();
            settle(80);
            EXPECT_TRUE(window_->grab().save(
                QStringLiteral("%1/engine-dropdown-open-%2-%3.png").arg(dir, theme).arg(width)));
            // The popup is a window of its own, so a grab of the main window does not contain it
            // and it is saved separately.
            if (QWidget* popup = b->view()->window())
                popup->grab().save(
                    QStringLiteral("%1/engine-dropdown-menu-%2-%3.png").arg(dir, theme).arg(width));
            // Closed before the next round replaces the panel that the popup belongs to.
            b->hidePopup();
        }
        auto* dialog = show<VoiceLegalDialog>(
            [&](QWidget* p) {
                return new VoiceLegalDialog(artifactOf("tts.piper.fr-fr-siwis-medium"), {}, p);
            },
            520, 360, mode);
        EXPECT_TRUE(dialog->grab().save(QStringLiteral("%1/engine-licence-%2.png").arg(dir, theme)));
    }
}

}  // namespace
}  // namespace tarvello::app
