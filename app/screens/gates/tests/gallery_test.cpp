// Every gate state, light and dark, into <build>/gallery/gates/<name>-<theme>-<width>.png.
#include "gates_fixture.hpp"
#include "screens/gates/auth_form.hpp"
#include "screens/gates/enhanced_voice_prompt.hpp"
#include "screens/gates/update_gate.hpp"
#include "services/models/artifact_download.hpp"
#include "state/app_version.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/tv_dialog.hpp"

#include <QDir>
#include "util/core/typed_children.hpp"

namespace tarvello::app {
namespace {

using namespace testing;
using tokens::Brightness;

// Starts from the fixture's model(), adds the size and runs `change` last, so the callback can set
// or override anything, such as the received bytes, the ready flag or the stage. The default is an
// empty function, which is skipped because calling it would throw.
ModelDownloadProgress row(RuntimeModelKind kind, std::optional<double> fraction, qint64 bytes,
                          std::function<void(ModelDownloadProgress&)> change = {}) {
    ModelDownloadProgress m = model(kind, fraction);
    m.totalBytes = bytes;
    if (change) change(m);
    return m;
}

// Pending events are handled first, so the grab sees the settled layout. The width in the name is
// the window's own, which keeps two sizes of one state apart: "provisioning-failed" in dark at 390
// wide becomes provisioning-failed-dark-390.png. A second shot with the same name, theme and width
// replaces the first.
void save(QWidget& window, const char* name, Brightness b) {
    settle();
    const QString dir = tokens::galleryDirFor(QStringLiteral("gates"));
    // Saving a pixmap creates no folders, so it is done here; mkpath also succeeds when the folder
    // exists. The update and voice shots further down write to the same folder without this step
    // and rely on an earlier save() in the test.
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                                .arg(QString::fromLatin1(name))
                                                .arg(b == Brightness::dark ? "dark" : "light")
                                                .arg(window.width()));
    // A failed write is reported with its path, and the remaining pictures are still taken.
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

TEST(GatesGallery, EveryGateStateLightAndDark) {
    AppVersion::initWith({"tarvello", "1.4.2", "87", "app.tarvello"});
    // The received bytes agree with the fractions, so a row's percentage and size match: 0.27 of
    // 635093650 is about 171475285, and 0.42 of 574041195 is about 241097302.
    FirstLaunchStatus downloading =
        // The default pack's sizes: the phoneme model with its vocabulary, the speech model.
        statusOf(
            FirstLaunchPhase::downloading,
            {row(RuntimeModelKind::phoneme, 0.27, 635093650, [](auto& m) { m.receivedBytes = 171475285; }),
             row(RuntimeModelKind::asr, 0.42, 574041195, [](auto& m) { m.receivedBytes = 241097302; })});
    // statusOf() fills in the phase and the models and nothing else, so the status's own kind is
    // set by hand.
    downloading.kind = RuntimeModelKind::asr;
    // The exception gets a message and no flags, which makes it the refused kind: the screen
    // explains it with a general line about the server's file, not with these names and sizes.
    FirstLaunchStatus failed = statusOf(FirstLaunchPhase::failed);
    failed.error = std::make_exception_ptr(ArtifactDownloadException(
        "Failed to download phoneme.wav2vec2-lv-60-espeak-cv-ft.onnx.fp16/model.onnx: Size mismatch for "
        "model.onnx: got more than 635089013 bytes (635154549 so far)."));
    // A transfer the server cut off half-way: interrupted, resumed by Retry.
    FirstLaunchStatus interrupted = statusOf(FirstLaunchPhase::failed);
    // The trailing false and true make this the interrupted kind, where the page's title gives the
    // reason and no separate error line is added.
    interrupted.error = std::make_exception_ptr(ArtifactDownloadException(
        "Failed to download phoneme.wav2vec2-lv-60-espeak-cv-ft.onnx.fp16/model.onnx: Connection closed "
        "after 81920 of 163840 bytes (https://huggingface.co/sadda-speech/wav2vec2-espeak-ctc/resolve/"
        "fce273e5ab08dcc6090fdf51b5893cf76b038e70/model.onnx)",
        false, true));
    // One model is ready and the other still loading, so a single picture shows both row states.
    // The same status serves the preparing sheet, the stalled sheet and the checklist at the end.
    FirstLaunchStatus warming =
        statusOf(FirstLaunchPhase::warming,
                 {row(RuntimeModelKind::phoneme, 1.0, 0, [](auto& m) { m.ready = true; }),
                  row(RuntimeModelKind::asr, 1.0, 0, [](auto& m) { m.stage = WarmupModelStage::loading; })});

    for (Brightness b : {Brightness::light, Brightness::dark}) {
        for (QSize size : {QSize(1200, 800), QSize(390, 844)}) {
            {
                GateWindow window(size, b);
                CaptureLog log;
                auto* blocked = window.hold(new DependencyBlockedScreen(
                    {DependencyComponent::engineBinary, "engined: not found"}, log, &window));
                // Shot once the log's path has come back from the pool and its lines show.
                EXPECT_TRUE(test_wait::waitUntil(
                    [&] {
                        // Looked up again on every poll, because the widget may not exist until
                        // the path has arrived; a null result just means waiting on. After ten
                        // seconds the wait fails the test, but the picture is still saved.
                        auto* where = blocked->findChild<QWidget*>("dependency-log");
                        return where && where->isVisible();
                    },
                    10'000));
                settle();
                save(window, "dependency-blocked", b);
            }
            const std::pair<const char*, FirstLaunchStatus> screens[] = {
                {"provisioning-downloading", downloading},
                {"provisioning-failed", failed},
                {"provisioning-interrupted", interrupted},
                {"provisioning-offline", statusOf(FirstLaunchPhase::offline)}};
            for (const auto& [name, status] : screens) {
                GateWindow window(size, b);
                window.hold(new ProvisioningScreen(
                    status, [] {}, &window));
                save(window, name, b);
            }
        }
        // A first launch in German: the language chosen from the screen's own selector.
        for (QSize size : {QSize(1600, 900), QSize(390, 844)}) {
            // Declared before the window, so it is destroyed after it: the gate in that window
            // gets a raw pointer to the store.
            GuestSettings settings;
            (void)await(settings.store->setUiLanguage(QStringLiteral("de")));
            GateWindow window(size, b);
            // Storing "de" does not switch this window's catalogue, so the test does what the
            // app's root does on a stored choice.
            window.setLocale("de");
            ScriptedSetup rig;
            auto* gate = window.hold(new ProvisioningGate(
                *rig.setup, [](QWidget* p) { return new QWidget(p); }, &window, settings.store.get()));
            // Set after hold(), because showing the gate starts the set-up and that run publishes
            // a status of its own, which would replace one set earlier.
            rig.setup->status.set(downloading);
            gate->setGeometry(window.rect());
            save(window, "provisioning-german", b);
        }
        const std::pair<const char*, FirstLaunchStatus> sheets[] = {{"warmup-preparing", warming},
                                                                    {"warmup-downloading", downloading},
                                                                    {"warmup-failed", failed},
                                                                    {"warmup-stalled", warming}};
        for (const auto& [name, status] : sheets) {
            GateWindow window({520, 420}, b);
            ScriptedSetup rig;
            rig.setup->status.set(status);
            Notifier<EngineWarmupState> warmup{EngineWarmupState::running};
            CaptureLog log;
            // The last value is the quiet time in milliseconds after which the sheet counts as
            // stalled. A tick adds 5000, so with a limit of 5000 the single tick below is enough,
            // while 240000 would need 48 of them.
            auto* sheet = window.hold(new WarmupBlockerSheet(
                {rig.setup.get(), &warmup, WarmupContext::firstInstall, &log,
                 QString(name) == "warmup-stalled" ? 5000 : 240000},
                [](bool) {}, &window));
            // hold() stretches the sheet over the whole window, so the 24 pixel margin has to be
            // set afterwards; 520 by 420 leaves 472 by 372 for the sheet.
            sheet->setGeometry(window.rect().adjusted(24, 24, -24, -24));
            if (QString(name) == "warmup-stalled") sheet->tick();
            save(window, name, b);
        }
        {
            // The first argument being true gives the create-account mode, and the empty form
            // config leaves the optional sign-in parts at their defaults.
            GateWindow window({1200, 800}, b);
            window.hold(new LoginScreen(true, {}, &window));
            save(window, "sign-in", b);
        }
        for (QSize size : {QSize(1200, 800), QSize(390, 844)}) {
            // A returning learner with an account server: sign-in mode, the browser sign-ins,
            // the recovery link and the method used last time.
            GateWindow window(size, b);
            AuthForm::Config form;
            form.submit = [](bool, const QString&, const QString&) {
                return QtFuture::makeReadyFuture(AuthOutcome{});
            };
            form.showGoogle = form.showApple = true;
            form.onGoogle = form.onApple = [] {};
            form.lastAuthMethod = QStringLiteral("google");
            form.accountOrigin = QStringLiteral("https://accounts.example.org");
            window.hold(new LoginScreen(false, form, &window));
            // The width decides the name: 390 is below 600 and gives the narrow one, 1200 the
            // plain one; save() then appends the width as well.
            save(window, size.width() < 600 ? "sign-in-returning-narrow" : "sign-in-returning", b);
        }
        for (bool required : {false, true}) {
            GateWindow window({900, 700}, b);
            FakeClock clock;
            DesktopUpdateResult r;
            r.status = DesktopUpdateStatus::updateAvailable;
            r.required = required;
            r.message = DesktopUpdateResult::messageFor(r.status);
            r.latestVersion = "1.5.0";
            r.latestBuild = "91";
            r.downloadUrl = "https://tarvello.app/download";
            // The check returns a finished future holding a copy of `r`, so the answer needs no
            // network and settle() is enough to bring the dialog up.
            auto* gate =
                window.hold(new DesktopUpdateGate({.check = [r] { return QtFuture::makeReadyFuture(r); },
                                                   .currentLabel = "1.4.2+87",
                                                   .clock = &clock},
                                                  new QWidget, &window));
            settle();
            // The pointer is used right below, so a missing dialog ends the whole test here,
            // including the pictures that would follow.
            ASSERT_NE(gate->dialog(), nullptr);
            // The dialog is grabbed itself, not the window, so it is first given the window's size
            // and its card is laid out for that size. The 900 in the file name is written out and
            // has to follow the window's width.
            gate->dialog()->resize(window.size());
            gate->dialog()->layoutCard();
            settle();
            const QString dir = tokens::galleryDirFor(QStringLiteral("gates"));
            EXPECT_TRUE(gate->dialog()->grab().save(QDir(dir).filePath(
                QStringLiteral("update-%1-%2-900.png")
                    .arg(required ? "required" : "available", b == Brightness::dark ? "dark" : "light"))));
        }
        for (VoiceNetworkEligibility network :
             {VoiceNetworkEligibility::metered, VoiceNetworkEligibility::offline}) {
            GateWindow window({900, 600}, b);
            // Nothing is passed to hold() in this scene, so the window is shown by hand before the
            // prompt opens over it.
            window.show();
            // A supported language whose voice is not ready yet is the case in which the prompt
            // has something to ask. Its future is dropped, since nobody answers; the dialog is
            // found by its object name instead.
            EnhancedVoicePromptEnv env;
            env.hasCoordinator = true;
            env.supportsLocale = [](const QString&) { return true; };
            env.isReadyForLocale = [](const QString&) { return false; };
            env.networkEligibility = [network] { return QtFuture::makeReadyFuture(network); };
            env.sizeLabel = [](const QString&) { return QStringLiteral("63 MB"); };
            (void)chooseEnhancedVoiceDownloadPolicy(&window, "fr-FR", QStringLiteral("French"), env);
            settle();
            auto* dialog = childOfType<TvDialogHost>(&window, "enhanced-voice-dialog");
            ASSERT_NE(dialog, nullptr);
            dialog->resize(window.size());
            dialog->layoutCard();
            settle();
            const QString dir = tokens::galleryDirFor(QStringLiteral("gates"));
            EXPECT_TRUE(dialog->grab().save(QDir(dir).filePath(
                QStringLiteral("enhanced-voice-%1-%2-900.png")
                    .arg(network == VoiceNetworkEligibility::offline ? "offline" : "metered",
                         b == Brightness::dark ? "dark" : "light"))));
        }
        // Drawn straight from the warming models without a sheet around it, with the same 24 pixel
        // margin: 520 by 200 leaves 472 by 152.
        GateWindow window({520, 200}, b);
        auto* list =
            window.hold(new WarmupStageChecklist(warming.models, WarmupContext::firstInstall, true, &window));
        list->setGeometry(window.rect().adjusted(24, 24, -24, -24));
        save(window, "warmup-checklist", b);
    }
}

}  // namespace
}  // namespace tarvello::app
