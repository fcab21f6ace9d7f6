#include "startup/app_boot.hpp"

#include "data/content/content_assets.hpp"
#include "engine/client/transport_cache.hpp"
#include "engine/coaching/llm_provider.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/scope_faults.hpp"
#include "screens/capture/capture_wiring.hpp"
#include "screens/curriculum/curriculum_wiring.hpp"
#include "screens/history/history_wiring.hpp"
#include "screens/home/shell_env.hpp"
#include "screens/home_dashboard/home_wiring.hpp"
#include "screens/library/library_wiring.hpp"
#include "screens/practice_session/session_leave_guard.hpp"
#include "screens/settings/settings_wiring.hpp"
#include "screens/sound_practice/practice_wiring.hpp"
#include "screens/together/social_scope.hpp"
#include "screens/together/together_screen.hpp"
#include "screens/word_coach/word_coach_wiring.hpp"
#include "screens/workout/workout_wiring.hpp"
#include "services/account/account_wiring.hpp"
#include "services/account/social/social_service.hpp"
#include "services/account/sync/account_data_migrator.hpp"
#include "services/account/sync/learner_data_sync_service.hpp"
#include "services/account/sync/path_progress_sync_service.hpp"
#include "services/account/usage/activity_sync_service.hpp"
#include "services/account/usage/usage_sync_service.hpp"
#include "services/activity/activity_hub.hpp"
#include "services/activity/usage_metrics.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/models/first_launch_setup.hpp"
#include "services/rewards/reward_service.hpp"
#include "startup/app_services.hpp"
#include "startup/onboarding_wiring.hpp"
#include "startup/startup_failure.hpp"
#include "startup/startup_hooks.hpp"
#include "state/app_version.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "util/capture_log/detached_failure.hpp"
#include "util/core/future_chain.hpp"
#include "util/core/then_on.hpp"
#include "widgets/notice/low_volume_notice.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvello::app {

AppServices& services() {
    static auto* s = new AppServices;  // lives until the process ends
    return *s;
}

namespace {

// A usage payload of texts as a JSON object.
nlohmann::ordered_json usagePayloadJson(const UsagePayload& payload) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : payload) json[key.toStdString()] = value.toStdString();
    return json;
}

// Runs one continuation of the start-up; what it throws is logged, reported and shown,
// never lost.
void guardedContinuation(AppServices& s, QWidget* window, const std::function<void()>& step) {
    runStartupContinuation(window, CaptureLog::instance(), step, [&s](const QString& error) {
        if (s.crash) (void)s.crash->captureException(QStringLiteral("startup"), error);
    });
}

void runTarvelloApp(AppServices& s, QWidget* content);

}  // namespace

void startTarvelloApp(channels::BinaryMessenger* messenger, QWidget* content) {
    registerContentAssets();
    // The App's own fonts first, so every screen built later finds its families.
    const auto fonts = tokens::loadTvFonts(tokens::tvFontFolders());
    for (const QString& file : fonts.failedFiles)
        qWarning().noquote() << "tarvello: unreadable font file" << file;
    if (!fonts.missingFamilies.isEmpty())
        qWarning().noquote() << "tarvello: fonts not found, using fallbacks:"
                             << fonts.missingFamilies.join(", ");
    bootTarvelloApp(messenger, content);
}

QFuture<void> appFactoryReset() {
    AppServices& s = services();
    // The voice queue's writer stops before the preferences are cleared: its next save would
    // otherwise bring the erased learner's queue back.
    if (s.voices) s.voices->stop();
    return eraseAllAccounts(s);
}

void bootTarvelloApp(channels::BinaryMessenger* messenger, QWidget* content) {
    AppServices& s = services();
    s.messenger = messenger;
    wirePracticeLaunchers(s);
    // A widget built where the App's scopes cannot be found shows English; the fault goes
    // to the capture log, where tests and support look for it.
    setScopeFaultReporter([](const QString& scope, const QString& widget) {
        CaptureLog::instance().log(QStringLiteral("app.scope.missing"),
                                   {{"scope", scope}, {"widget", widget}});
    });
    AppVersion::init();
    // The log follows the active account: after a switch its lines go to that account's file.
    CaptureLog::instance().attachAccount(&s.account);
    CrashReportOptions crash = CrashReportOptions::forThisBuild();
    // A deployment names its own crash-report endpoint, or switches sending off with an empty one.
    if (qEnvironmentVariableIsSet("TARVELLO_CRASH_REPORT_ENDPOINT"))
        crash.endpoint = qEnvironmentVariable("TARVELLO_CRASH_REPORT_ENDPOINT").trimmed();
    s.crash = std::make_unique<CrashReporter>(std::move(crash));
    QPointer<QWidget> window(content);
    (void)bootWithCrashReporting(
        *s.crash,
        [&s, window] { guardedContinuation(s, window, [&s, window] { runTarvelloApp(s, window); }); },
        [](int accepted) {
            CaptureLog::instance().log(QStringLiteral("crash.markers.sent"), {{"accepted", accepted}});
        });
}

namespace {

void showRootView(AppServices& s, QWidget* window);

void runTarvelloApp(AppServices& s, QWidget* content) {
    channels::BinaryMessenger* messenger = s.messenger;
    s.health = std::make_unique<DependencyHealthCheck>(setupView, [](std::function<void()> f) {
        return FirstLaunchSetup::instance().status.listen([f](const FirstLaunchStatus&) { f(); });
    });
    s.sequence = std::make_unique<StartupSequence>(realHooks(s), s.settings, CaptureLog::instance());
    // Usage events land in the database of the account active when each is recorded; every
    // finished practice activity becomes one.
    UsageMetrics::configure({[&s](const QString& scope) {
                                 ActiveAccount owner;
                                 owner.setAccountKey(scope);
                                 return ErrorLibrary::open(owner, *s.messenger);
                             },
                             [&s] { return s.account.key(); },
                             [] { return std::optional<QString>(AppVersion::current().diaryTag()); }});
    ActivityHub::installDefaults();
    // Each call works on the account active at that moment.
    s.curriculum = std::make_unique<CurriculumService>(
        [&s] { return ErrorLibrary::open(s.account, *s.messenger); },
        [&s](const QString& kind, const nlohmann::ordered_json& payload) {
            // A recorded position goes up with the next upload, started now.
            return chainFuture(storeUsageEvent(s, kind, payload), QCoreApplication::instance(), [&s] {
                if (s.activitySync) (void)s.activitySync->sync();
                return QtFuture::makeReadyFuture();
            });
        });
    s.rewards = std::make_unique<RewardService>([&s] { return ErrorLibrary::open(s.account, *s.messenger); },
                                                s.account);
    // The host's channels end with its event loop. What listens on them is let go while
    // they still exist: the engine bridge is a process-wide slot that would otherwise be
    // torn down after them, at exit, and touch a messenger that is gone.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&s] {
        CaptureLog::instance().log(QStringLiteral("app.lifecycle"), {{"state", QStringLiteral("detached")}});
        s.subscriptions.clear();
        s.deepLinks.cancel();
        if (s.reminders) s.reminders->dispose();
        CurriculumProgressHooks::remove();
        TransportCache::install(nullptr);
        // A last upload starts while closing; what does not make it stays for the next run.
        if (s.activitySync) (void)s.activitySync->sync();
        if (s.learnerSync) s.learnerSync->dispose();
        if (s.pathSync) s.pathSync->dispose();
        UsageSyncService::setCurrent(nullptr);
        ActivitySyncService::setCurrent(nullptr);
    });
    // The application's lifecycle as the platform reports it: returns to the foreground are
    // followed by the gates that re-check then (the release check); the rest is only logged.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, QCoreApplication::instance(),
                     [&s](Qt::ApplicationState state) {
                         // Back in front: the day's reminders are planned again.
                         if (state == Qt::ApplicationActive && s.reminders) s.reminders->reschedule();
                         const char* name = state == Qt::ApplicationActive     ? "resumed"
                                            : state == Qt::ApplicationInactive ? "inactive"
                                            : state == Qt::ApplicationHidden   ? "hidden"
                                                                               : "paused";
                         CaptureLog::instance().log(QStringLiteral("app.lifecycle"),
                                                    {{"state", QString::fromLatin1(name)}});
                     });
    // Asked once: the shell's coach row says "Checking" until this answers (false on no
    // answer within its limit, as on a machine without an on-device model).
    thenOn(AppleIntelligenceLlmProvider(*messenger).available(), QCoreApplication::instance(),
           [&s](QFuture<bool> f) {
               bool available = false;
               try {
                   available = f.result();
               } catch (...) {
               }
               s.coachingAvailable.set(available);
           });
    // Asked now so the answer is in before the first animated view; views follow its changes.
    s.motion = std::make_unique<PortalReducedMotion>();
    // On the top window, so dialogs parented to it see it as well.
    ReducedMotionScope::install(content->window(), &s.motion->reduced());
    // The window's overlay shows the low-volume banner; the volume is read through the host.
    s.volume = std::make_unique<SystemVolume>(*messenger);
    SystemVolume::setInstance(s.volume.get());
    LowVolumeNotice::setOverlayHost(content);
    QPointer<QWidget> window(content);
    // A step that may not fail did: reported, and the failure screen in place of the root view.
    thenOn(s.sequence->run(), content, [&s, window](QFuture<StartupOutcome> done) {
        guardedContinuation(s, window, [&s, window, done]() mutable {
            done.waitForFinished();  // rethrows the step's failure
            showRootView(s, window);
        });
    });
}

void showRootView(AppServices& s, QWidget* window) {
    if (!window) return;
    {
        RootEnv env;
        env.settings = &s.settings;
        env.health = s.health.get();
        env.setup = &FirstLaunchSetup::instance();
        env.log = &CaptureLog::instance();
        env.account = &s.account;
        env.auth = s.auth.get();
        // A newly signed-in account gets the guest's data when it is the first on this machine.
        env.adoptGuest = [&s](const QString& key) {
            return AccountDataMigrator::adoptGuestIfNeeded(*s.prefs, key, CaptureLog::instance());
        };
        // An account switch reloads the now active account's settings and composition
        // through the same steps as the start-up.
        env.reloadSettings = [&s] {
            // The account key has changed: the social state is the new account's.
            if (s.social) (void)s.social->resetForAccountChange();
            const StartupHooks h = realHooks(s);
            return reloadAccountSettings({h.loadSettings, h.loadModelCatalog, h.applyComposition},
                                         CaptureLog::instance(), QCoreApplication::instance());
        };
        // The new account's captures folder is swept as the start-up sweeps the first one.
        env.storeReloaded = [&s](const std::shared_ptr<SettingsStore>& store) {
            if (store) startReminderScheduler(s, *store);
            // The learner-data sync follows the new account's database and settings.
            if (s.learnerSync && store) {
                s.learnerSync->updateSettings(store.get());
                logDetachedFailure(QCoreApplication::instance(), QStringLiteral("learner_sync.start"),
                                   s.learnerSync->start(), CaptureLog::instance());
            }
            if (s.pathSync) (void)s.pathSync->sync();
            logDetachedFailure(QCoreApplication::instance(), QStringLiteral("captures.sweep_stale"),
                               sweepCaptures(s), CaptureLog::instance());
        };
        env.shellEnv = [&s](SettingsStore* store) {
            installWordCoachEntry(s, store);
            auto e = std::make_shared<ShellEnv>();
            wireHome(s, store, *e);
            e->settings = store;
            if (s.launchWarmup) {
                e->firstLaunchBusy = &s.launchWarmup->busy;
                e->warmupContext = s.launchWarmup->context();
            }
            // The shell's start action: today's workout of the workspace the shell is in.
            e->openLibrary = [&s] { return ErrorLibrary::open(s.account, *s.messenger); };
            e->account = &s.account;
            e->closeLibrary = [](const std::shared_ptr<ErrorLibrary>& library) { return library->close(); };
            wireWorkout(s, store, *e);
            // The shell's events and its route selections go through the one writer of usage events;
            // a route selection also asks for an upload.
            e->recordEvent = [](const QString& kind, const UsagePayload& payload) {
                (void)UsageMetrics::recordEvent(kind, std::nullopt, usagePayloadJson(payload));
            };
            e->telemetry.recordUsage = [](const QString& kind, const UsagePayload& payload) {
                return UsageMetrics::recordEvent(kind, std::nullopt, usagePayloadJson(payload));
            };
            e->telemetry.syncNow = [&s] {
                if (s.activitySync) (void)s.activitySync->sync();
            };
            wireCapture(s, store, *e);
            e->displayVersion = AppVersion::current().displayVersion();
            e->onDeviceCoachingAvailable = &s.coachingAvailable;
            wireHistory(s, store, *e);
            wireExercises(s, store, *e);
            wireLibrary(s, store, *e);
            e->togetherScreen = [](QWidget* parent) -> QWidget* { return new TogetherScreen(parent); };
            wireSettings(s, store, *e, [] { return appFactoryReset(); });
            // A practice page with unsaved work asks the learner before the shell leaves it.
            e->requestLeave = [] { return SessionLeaveGuard::requestLeave(); };
            wireCurriculum(s, store, *e);
            return e;
        };
        const DesktopUpdateConfig updates = DesktopUpdateConfig::forThisDeployment();
        s.update = std::make_unique<DesktopUpdateService>(updates, AppVersion::current(), Clock::system());
        env.update.check = [&s] { return s.update->check(); };
        env.update.openUrl = [](const QString& url) { return openExternalUrl(url); };
        env.update.currentLabel = currentLabel(AppVersion::current());
        env.update.clock = &Clock::system();
        env.update.log = &CaptureLog::instance();
        env.onboardingEnv = [&s, siteOrigin = updates.siteOrigin](SettingsStore* store) {
            return appOnboardingEnv(s, store, siteOrigin);
        };
        // The social service reaches the views through its scope on the window.
        if (s.social) SocialScope::install(window, s.social.get());
        s.root = new RootView(std::move(env), window);
        auto* layout = window->layout() ? window->layout() : new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(s.root);
        s.root->show();
        CaptureLog::instance().log(QStringLiteral("app.root.shown"));
    }
}

}  // namespace

}  // namespace tarvello::app
