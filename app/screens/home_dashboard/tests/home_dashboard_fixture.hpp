#pragma once
// What the dashboard's tests, gallery and benchmark share: a themed window with the English
// catalogue, and dashboard records made the way the error library makes them.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimeZone>
#include <QWidget>

#include <functional>

#include "../../../engine/db/tests/db_test_support.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/home_dashboard.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/motion/reduced_motion.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app::home_dashboard_testing {

class DashWindow final : public QWidget {
  public:
    explicit DashWindow(QSize size = {1200, 900}, tokens::ThemeMode mode = tokens::ThemeMode::light,
                        QStringView locale = u"en")
        : scopes_(this, AppLocale::fromTag(locale), {.mode = mode}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        ReducedMotionScope::install(this, &reduced);
        resize(size);
        show();
    }
    Notifier<bool> reduced{true};

  private:
    AppScopes scopes_;
};

inline bool waitFor(const std::function<bool()>& done, int ms = 8000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

using testing::await;

inline void settle(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A guest account in a temporary data folder with its real learner database and settings.
struct LearnerAccount {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    LearnerAccount() {
        account.setKey("acct_home");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(
            *prefs, account, [this] { return open(); }, log));
    }
    ~LearnerAccount() {
        store.reset();
        await(AppDatabase::closeAllShared());
    }
    QFuture<std::shared_ptr<ErrorLibrary>> open() const {
        return ErrorLibrary::open(account, NotationServices{});
    }
};

// A local time and the key of its day.
inline QDateTime at(int y, int m, int d, int hour = 10) {
    return QDateTime(QDate(y, m, d), QTime(hour, 0));
}
inline QDateTime dayKey(const QDateTime& local) {
    return QDateTime(local.date(), QTime(0, 0), QTimeZone::utc());
}

// A practice day `daysAgo` before `now` with `entries` of `seconds` each.
inline PracticeActivityDay practiceDay(const QDateTime& now, int daysAgo, int entries, double seconds,
                                       int sessionsEach = 1) {
    PracticeActivityDay day;
    day.day = dayKey(now).addDays(-daysAgo);
    for (int i = 0; i < entries; ++i)
        day.entries.push_back({now.addDays(-daysAgo).addSecs(-600 * (i + 1)), seconds,
                               "Take " + std::to_string(i + 1), sessionsEach});
    return day;
}

inline Capture take(std::int64_t id, const std::string& title, double seconds,
                    std::optional<std::int64_t> score, const QDateTime& when) {
    Capture c;
    c.id = id;
    c.title = title;
    c.durationS = seconds;
    c.score = score;
    c.startedAt = when.toUTC();
    c.transcriptJson = "{}";
    return c;
}

// A learner with a year of practice: 84 days of the calendar, three takes, three of each error.
inline HomeDashboard yearOfHistory(const QDateTime& now) {
    HomeDashboard d;
    for (int i = 0; i < 84; ++i)
        if (i % 3 != 1) d.activityByDay.push_back(practiceDay(now, i, 1 + i % 5, 180 + 30 * (i % 7)));
    d.protectedDays = {QDate(now.date().addDays(-1)).toString(Qt::ISODate).toStdString()};
    d.recentCaptures = {take(3, "Le petit prince", 12.6, 82, now.addSecs(-600)),
                        take(2, "Au marché", 30, 74, now.addSecs(-7200)),
                        take(1, "Bonjour", 8, std::nullopt, now.addDays(-1))};
    d.topSounds = {{"ʁ", PhonemeFamily::other, 12, now, {"rouge", "rue"}},
                   {"y", PhonemeFamily::other, 7, now, {"tu"}},
                   {"ɛ̃", PhonemeFamily::other, 3, now, {}}};
    d.topWords = {
        {"bonjour", "", "", 5, now, {}}, {"grenouille", "", "", 3, now, {}}, {"œuf", "", "", 1, now, {}}};
    d.grammarPatterns = {{"Article agreement", 4, now, {}, ""},
                         {"Verb tense", 2, now, {}, ""},
                         {"Word order", 1, now, {}, ""}};
    d.streak = 12;
    d.avgScore = 78.4;
    return d;
}

}  // namespace tarvello::app::home_dashboard_testing
