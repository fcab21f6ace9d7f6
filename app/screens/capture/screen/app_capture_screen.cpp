#include "engine/capture/capture_refiner.hpp"
#include "engine/capture/capture_writer.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/client/transport_cache.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/capture/screen/app_capture_peers.hpp"
#include "screens/capture/screen/capture_screen.hpp"
#include "screens/capture/screen/diagnostic_result_screen.hpp"
#include "screens/gates/gates.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/home/shell_env.hpp"
#include "screens/sound_drill/app_drill.hpp"
#include "services/account/usage/activity_sync_service.hpp"
#include "services/account/usage/usage_sync_service.hpp"
#include "services/activity/activity_hub.hpp"
#include "services/activity/usage_metrics.hpp"
#include "services/own_texts/take_titles.hpp"
#include "services/settings/settings_store.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/take_summary/capture_controls.hpp"

namespace tarvello::app {

std::function<QWidget*(QWidget* parent)> captureMicPillFactory(SettingsStore& settings, MicDevicesEnv devices,
                                                               std::function<void()> openAudioSettings,
                                                               int pollIntervalMs) {
    return [store = &settings, devices, openAudioSettings, pollIntervalMs](QWidget* parent) -> QWidget* {
        auto anchor = std::make_shared<QPointer<QWidget>>();
        MicPillServices s;
        s.loadDevices = [devices] {
            return MicPicker::loadDevices(devices).then([](const QList<AudioInputDevice>& list) {
                return std::optional<QList<AudioInputDevice>>(list);
            });
        };
        s.storedId = [store] { return store->micDeviceId.value(); };
        s.storedName = [store] { return store->micDeviceName.value(); };
        s.setMicDevice = [store](const std::optional<QString>& id, const std::optional<QString>& label) {
            return store->setMicDevice(id, label);
        };
        s.openSheet = [anchor, store, devices, openAudioSettings] {
            if (*anchor) (void)showMicPickerSheet(*anchor, *store, devices, openAudioSettings);
        };
        // The window's snack bar carries the notice; its closer hides it only while it still
        // shows that message.
        s.showNotice = [anchor](const QString& message, const QString&, std::function<void()>,
                                std::function<void()>) -> std::function<void()> {
            if (!*anchor) return {};
            TvSnackBar::show(*anchor, message, 6000);
            return [anchor, message] {
                if (!*anchor) return;
                if (TvSnackBar* bar = TvSnackBar::shownIn(*anchor); bar && bar->text() == message)
                    TvSnackBar::hideIn(*anchor);
            };
        };
        auto* pill = new CaptureMicPill(std::move(s), store, pollIntervalMs, parent);
        *anchor = pill;
        return pill;
    };
}

// A stored take, once: its usage event, the learner activity the rings and observers see, the
// heartbeat's counter and an upload. None of it is waited for.
void reportAppCaptureCompletion(const CaptureCompletionReport& report) {
    (void)UsageMetrics::recordEvent(
        QStringLiteral("capture_complete"), std::nullopt,
        nlohmann::ordered_json{{"seconds_in_capture", report.secondsInCapture}, {"words", report.words}});
    LearnerActivity activity;
    activity.activityKind = QStringLiteral("capture");
    activity.source = QStringLiteral("capture");
    activity.at = QDateTime::currentDateTimeUtc();
    activity.seconds = report.wholeSeconds;
    activity.spokenMs = report.spokenMs;
    activity.items = 1;
    activity.itemsPassed = report.itemsPassed;
    activity.itemsScored = report.itemsScored;
    activity.averageScore = report.averageScore;
    activity.tier = ExerciseTier::passage;
    activity.completed = true;
    ActivityHub::report(activity);
    if (UsageSyncService* usage = UsageSyncService::current()) usage->recordCaptureComplete();
    if (ActivitySyncService* upload = ActivitySyncService::current()) (void)upload->sync();
}

QWidget* makeAppCaptureScreen(channels::BinaryMessenger& messenger, const ActiveAccount& account,
                              SettingsStore* settings, QWidget* parent,
                              std::function<void(const BundledScript&)> startScriptTake,
                              std::function<void(QWidget* screen, const Capture&)> openTakeDetail,
                              std::optional<Script> script, std::function<void()> back,
                              std::function<void(QWidget* screen, const AccentMarker&)> openCaughtWord,
                              std::function<void(QWidget* screen, const LiveCoachedWord&)> openLiveWord) {
    auto* holder = new QObject;
    // The screen is made after its session; the routing reaches it through this slot.
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto* peers = new AppCapturePeers(messenger, account, settings, holder);
    CaptureServices services;
    services.settings = settings;
    services.persist = capturePersistWith(peers->writer);
    services.reportCompletion = reportAppCaptureCompletion;
    services.recordExercise = [acc = &account, host = &messenger](const CaptureExerciseRecord& record) {
        recordCaptureExercise([acc, host] { return ErrorLibrary::open(*acc, *host); }, record);
    };
    // A cold engine holds the take behind the warm-up blocker over the screen's window.
    services.awaitWarmup = [shown]() -> QFuture<bool> {
        if (!*shown) return QtFuture::makeReadyFuture(false);
        return awaitEngineWarmupOrShowBlocker(*shown, QStringLiteral("capture"), appWarmupBlockerEnv());
    };
    // A take without a script is titled from what was said.
    services.summarise = [host = &messenger](const QString& language, const QString& transcript,
                                             double seconds) {
        return summariseTakeWithLlm(language, transcript, seconds, defaultTitleInvoker(*host));
    };
    usePreviewsOf(peers->writer, services);
    services.analyze = [peers](const QString& path, const AnalyzeOptions& options) {
        return peers->client.analyze(path, options);
    };
    // A stored take is analysed again as a whole, in the background.
    useRefinerOf(peers->refiner, services.analyze, services);
    if (openTakeDetail)
        services.openTakeDetail = [shown, openTakeDetail](const Capture& take) {
            if (*shown) openTakeDetail(*shown, take);
        };
    channels::BinaryMessenger* host = &messenger;
    const ActiveAccount* acc = &account;
    // The screen the diagnostic result is pushed from, known once it exists.
    auto screenRef = std::make_shared<QPointer<CaptureScreen>>();
    services.openDiagnostic = shellDiagnosticOpener(
        [acc, host] { return ErrorLibrary::open(*acc, *host); }, settings,
        [screenRef]() -> QWidget* { return screenRef->data(); },
        [screenRef] { return *screenRef ? (*screenRef)->drillRouting() : DrillRouting{}; });
    const LiveTakeCopy copy =
        parent ? LiveTakeCopy::of(AppLocalizations::of(parent)) : LiveTakeCopy::published();
    const CaptureScreenMode mode = script ? CaptureScreenMode::script : CaptureScreenMode::freeSpeech;
    auto session = std::make_unique<CaptureSession>(
        mode, script, services,
        [peers, host, settings, copy, script](LiveTakeController::FinishHook finish,
                                              LiveTakeController::EngineFailure failure) {
            LiveTakeController::Services s;
            s.microphone = TakeMicrophone::production(host);
            s.engine = TakeEngineLink::of(TransportCache::instance(), peers->client);
            s.client = &peers->client;
            return std::make_unique<LiveTakeController>(copy, script, settings, std::move(s),
                                                        std::move(finish), std::move(failure));
        });
    CaptureScreen::Config config;
    config.mode = mode;
    config.script = script;
    config.settings = settings;
    config.back = std::move(back);
    // A take's caught error opens the sound drill of its sound.
    config.drill.openDrill = [screenRef, host, acc, settings](const QString& target,
                                                              const DrillCatalog& catalog) {
        if (*screenRef) openAppSoundDrill(*screenRef, *host, *acc, settings, target, catalog);
    };
    if (openCaughtWord)
        config.drill.openWord = [screenRef, openCaughtWord](const AccentMarker& marker) {
            if (*screenRef) openCaughtWord(*screenRef, marker);
        };
    if (openLiveWord)
        config.openLiveWord = [screenRef, openLiveWord](const LiveCoachedWord& word) {
            if (*screenRef) openLiveWord(*screenRef, word);
        };
    if (settings) {
        MicDevicesEnv devices;
        devices.host = host;
        config.micPill = captureMicPillFactory(*settings, devices, [screenRef] {
            if (*screenRef) openShellSettings(*screenRef, SettingsPanel::audio);
        });
    }
    auto* screen = new CaptureScreen(std::move(config), std::move(session), parent);
    *shown = screen;
    *screenRef = screen;
    QPointer<CaptureScreen> self(screen);
    screen->setPickScript([self, acc, host, settings, startScriptTake] {
        if (!self) return;
        const QString language = settings ? settings->l2Language.value().trimmed() : QStringLiteral("en-US");
        std::optional<std::string> workspace;
        if (settings) workspace = LauncherWorkspace::fromSettings(settings).key.toStdString();
        ScriptPickerSheet::Config config;
        config.language = language;
        config.scripts = ScriptRepository::loadForLanguage(language);
        config.loadStats = [acc, host, workspace, language] {
            return ErrorLibrary::open(*acc, *host)
                .then([workspace, language](std::shared_ptr<ErrorLibrary> library) {
                    return loadScriptPracticeStats(std::move(library), workspace, language.toStdString());
                })
                .unwrap()
                .onFailed([] { return ScriptPracticeStats{}; });
        };
        config.onClosed = [startScriptTake](std::optional<BundledScript> choice) {
            if (choice && startScriptTake) startScriptTake(*choice);
        };
        showScriptPicker(self, std::move(config));
    });
    holder->setParent(screen);
    return screen;
}

}  // namespace tarvello::app
