#pragma once

// What the shell reads from the rest of the application, handed in by whoever builds
// it (the start-up chain, a test, the gallery). Everything is optional: a missing
// settings store is "no settings scope", a missing hook takes the neutral answer.

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/home/nav_items.hpp"
#include "services/workout/workout_plan.hpp"
#include "state/app_health.hpp"
#include "state/engine_state.hpp"
#include "util/core/notifier.hpp"
#include "util/core/route_telemetry.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class SettingsStore;
class ErrorLibrary;
class ActiveAccount;

// The language pair a launcher runs in.
struct LauncherWorkspace {
    QString key;
    QString nativeLanguage;
    QString targetLanguage;
    bool operator==(const LauncherWorkspace&) const = default;

    // From the store's pair; the French-for-English workspace without a store.
    static LauncherWorkspace fromSettings(const SettingsStore* store);
};

// What the workout page is built from; the page owns the opened library and closes it.
struct WorkoutPageInputs {
    std::shared_ptr<ErrorLibrary> library;
    TodayWorkout workout;
    int dailyTargetMinutes = 15;
    LauncherWorkspace workspace;
    // The shell's block launcher (ShellEnv::launchWorkoutBlock); none: a block opens nothing.
    std::function<QFuture<void>(QWidget* context, const WorkoutBlock& block)> launchBlock;
    std::optional<QString> openBlockId;  // a block to run as soon as the page shows
};

using WidgetFactory = std::function<QWidget*(QWidget* parent)>;

// What the home destination's screen asks of the shell.
struct HomeShellOps {
    // Selects a destination, recorded as a home-card choice with the action id when given.
    std::function<void(NavItem item, const std::optional<QString>& actionId)> selectNav;
    std::function<QFuture<void>()> startWorkout;
    // Today's workout with one of its blocks started at once.
    std::function<QFuture<void>(const QString& blockId)> startBlock;
    std::function<void(const QString& actionId, const QString& label, const QString& screen)> recordHomeCard;
};

// What the shell's chrome offers of the learner's language pairs.
struct LanguagePairChoices {
    bool several = false;  // more than one practised pair
    // The picker sheet over the pairs already loaded; completes when it closed and any switch finished.
    std::function<QFuture<void>(QWidget* context, std::function<void()> onChanged,
                                std::function<void()> onManage)>
        openSheet;
};

struct ShellLanguagePairs {
    // The pop-up of every pair with its summary below `anchor`, then the manage entry.
    std::function<QFuture<void>(QWidget* anchor, std::function<void()> onChanged,
                                std::function<void()> onManage)>
        openMenu;
    // Loads the pairs afresh.
    std::function<QFuture<LanguagePairChoices>()> load;
    // The current pair's badges.
    WidgetFactory badges;
};

struct ShellEnv {
    SettingsStore* settings = nullptr;
    // The application's health; the process-wide one when null.
    AppHealthNotifier* health = nullptr;
    // True while first-launch set-up still downloads or warms (its own screens show it then).
    Notifier<bool>* firstLaunchBusy = nullptr;
    WarmupContext warmupContext = WarmupContext::returning;
    RouteTelemetry telemetry;
    // Whether the target language has a curriculum; none: it has not.
    std::function<bool(const QString& targetLanguage)> curriculumAvailable;
    // The innermost running practice session may refuse leaving; none: leaving is allowed.
    std::function<QFuture<bool>()> requestLeave;
    QString displayVersion;
    // Names of the models in effect and the loaded tier's label.
    std::function<QString()> engineTierLabel, recognitionModelName, voiceModelName;
    // Tells when the voice in effect may have changed (a download ended or failed); none: never.
    std::function<Subscription(std::function<void()>)> listenVoiceModel;
    // Whether on-device coaching can run here; none while it is being resolved.
    Notifier<std::optional<bool>>* onDeviceCoachingAvailable = nullptr;
    // Controls of other areas placed in the shell's chrome; absent ones leave their slot empty.
    WidgetFactory workspaceChip, micChip, crystalWallet, mobileLanguageRow;
    // The language pairs' menu, sheet and badges; absent: the pill lists the current pair alone
    // and the More sheet has no practice-language row.
    ShellLanguagePairs languagePairs;
    // The microphone picker over `context`'s window; absent: the Audio row opens the audio settings.
    std::function<void(QWidget* context)> openMicPicker;
    // The History destination's screen; absent: its placeholder.
    WidgetFactory historyScreen;
    // The Drills destination's screen (the exercise catalogue); absent: its placeholder.
    WidgetFactory drillsScreen;
    // The Library destination's screen (the script shelf); absent: its placeholder.
    WidgetFactory libraryScreen;
    // The workspace overview (the pair's phoneme map and problem sounds) that a long press on the
    // sidebar's workspace chip pushes under the language destination; absent: nothing is pushed.
    WidgetFactory workspaceHomeScreen;
    // The Together destination's screen (partners and invitations); absent: its placeholder.
    WidgetFactory togetherScreen;
    // The Language destination's screen (the sounds catalogue); absent: its placeholder.
    WidgetFactory languageScreen;
    // The Words & errors destination's screen; absent: its placeholder.
    WidgetFactory errorsScreen;
    // The home destination's cards under its header, given the shell's start of today's workout;
    // absent: the header alone.
    // `startWorkout` opens today's workout, running the block of the given id at once when there is one.
    std::function<QWidget*(QWidget* parent,
                           std::function<QFuture<void>(const std::optional<QString>& blockId)> startWorkout)>
        homeCards;
    // The home destination's whole screen (header and dashboard) over the shell's operations;
    // absent: the header with the home cards.
    std::function<QWidget*(QWidget* parent, HomeShellOps ops)> homeScreen;
    // The My Pitch destination's screen, given the shell's one-shot request to open the editor for
    // a new pitch and the call that clears it; absent: its placeholder.
    std::function<QWidget*(QWidget* parent, bool openNewPitch, std::function<void()> handled)> myPitchScreen;
    // The settings destination's screen, opened on a panel (none: its first); absent: the
    // destination's title alone.
    std::function<QWidget*(QWidget* parent, std::optional<SettingsPanel> panel)> settingsScreen;
    // The capture destination's screen, made once for the shell's lifetime; absent: a placeholder.
    WidgetFactory captureScreen;
    // The curriculum destination's screen (the learner's path); absent: its placeholder.
    WidgetFactory curriculumScreen;
    // The curriculum's continue card on the home destination's page; absent: none.
    WidgetFactory homeContinueCard;
    // Launchers: today's workout and its page.
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    std::function<QFuture<void>(const std::shared_ptr<ErrorLibrary>&)> closeLibrary;
    std::function<QFuture<TodayWorkout>(const std::shared_ptr<ErrorLibrary>&, const LauncherWorkspace&,
                                        int dailyTargetMinutes)>
        loadTodayWorkout;
    std::function<QWidget*(const WorkoutPageInputs&)> workoutScreen;
    // Opens the practice of one workout block above `context`; completes when the learner is back.
    std::function<QFuture<void>(QWidget* context, const WorkoutBlock& block)> launchWorkoutBlock;
    // The account whose books a practice session keeps (its rewards); none: nothing is granted.
    const ActiveAccount* account = nullptr;
    // Stores one usage event ("workout_started", ...); never waited for.
    std::function<void(const QString& kind, const UsagePayload& payload)> recordEvent;

    AppHealthNotifier& healthNotifier() const { return health ? *health : AppHealthNotifier::instance(); }
};

using ShellEnvPtr = std::shared_ptr<const ShellEnv>;

}  // namespace tarvello::app
