// One full re-plan of the daily reminders on a real database file: 15 days of practice records,
// the ladder, the return days and the fallback, armed through a host on an in-process channel.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/notifications/daily_reminder_scheduler.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/settled.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/clock.hpp"

using namespace tarvello;
using namespace tarvello::app;

namespace {

template <typename T>
T reminderBenchAwait(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if constexpr (std::is_void_v<T>) {
        f.waitForFinished();
    } else {
        return f.result();
    }
}

void BM_FullReplan(benchmark::State& state) {
    const tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    CaptureLog log;
    PreferenceStore prefs(ActiveAccount::preferencesPath());
    const auto noLibrary = [] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("none")));
    };
    auto store = reminderBenchAwait(SettingsStore::load(prefs, account, noLibrary, log));
    reminderBenchAwait(store->setRemindersEnabled(true));
    reminderBenchAwait(store->setStreakRemindersEnabled(true));
    FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc()));
    auto db = reminderBenchAwait(AppDatabase::openAt(QDir(dir.path()).filePath(AppDatabase::fileName())));
    auto library = reminderBenchAwait(ErrorLibrary::openOn(db, NotationServices{}));
    db->lazyDao<PracticeCalendarClock>().setClock([&clock] { return clock.now().toMSecsSinceEpoch(); });
    const std::string workspace = ActiveWorkspace::fromSettings(*store).id.toStdString();
    // Three takes on each of the 15 days before today, but for the last one.
    for (int day = 2; day <= 15; ++day)
        for (int i = 0; i < 3; ++i) {
            Capture c;
            c.title = "take";
            c.startedAt = clock.now().addDays(-day).addSecs(i * 600);
            c.durationS = 45;
            c.score = 70;
            c.transcriptJson = R"({"words":[{},{}]})";
            c.workspaceId = workspace;
            c.l2Code = "fr-FR";
            reminderBenchAwait(library->addCapture(c));
        }
    channels::LocalMessengerPair pair;
    channels::MethodChannel(pair.host(), QString::fromLatin1(NativeNotifications::kChannel))
        .setMethodCallHandler(
            [](const channels::MethodCall&, const channels::MethodResult& r) { r.success(true); });
    DailyReminderDependencies deps;
    deps.openLibrary = [db] { return ErrorLibrary::openOn(db, NotationServices{}); };
    deps.account = &account;
    deps.clock = &clock;
    deps.log = &log;
    DailyReminderScheduler scheduler(*store, NativeNotifications(pair.app()), deps);
    scheduler.start();
    reminderBenchAwait(DailyReminderScheduler::rearmQueueIdle());
    for (auto _ : state) {
        scheduler.reschedule();
        reminderBenchAwait(DailyReminderScheduler::rearmQueueIdle());
    }
    scheduler.dispose();
    reminderBenchAwait(library->close());
    reminderBenchAwait(AppDatabase::closeAllShared());
}
BENCHMARK(BM_FullReplan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // database answers and channel replies arrive on this loop
    settled(LanguageRegistry::ensureLoaded());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
