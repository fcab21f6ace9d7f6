#pragma once
// What the practice session tests share: a learner database in a temporary data folder, a
// themed window laid out as the App's root with a shell navigator over it, the session
// services of that navigator, and a stand-in exercise screen. Test-only code.

#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/practice_session/practice_session_host.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "util/account/active_account.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app::session_testing {

inline void deleteDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline bool spinUntil(const std::function<bool()>& done, int ms = 8000) {
    return test_wait::waitUntil(done, ms, deleteDeferred);
}

template <class T>
T settled(QFuture<T> future) {
    EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }, 15000));
    if constexpr (!std::is_void_v<T>) return future.result();
}

inline PracticeAttempt sessionAttempt(const char* target, std::optional<int> score, bool passed,
                                      bool counted = true, int spokenMs = 1500) {
    PracticeAttempt a;
    a.status = score ? (passed ? "passed" : "failed") : "unscored";
    a.target = target;
    a.score = score;
    a.scored = score.has_value();
    a.passed = passed;
    a.counted = counted;
    a.spokenMs = spokenMs;
    a.payload = {{"evidence", "production"}};
    return a;
}

// A guest learner of its own, with its database file.
struct SessionLearner {
    testsupport::ScopedDataHome dir{{.templatePath = QDir::tempPath() + "/tv-session-XXXXXX"}};
    ActiveAccount account;
    ~SessionLearner() { settled(AppDatabase::closeAllShared()); }
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> opener() const {
        return [this] { return ErrorLibrary::open(account, NotationServices{}); };
    }
    std::shared_ptr<AppDatabase> database() const {
        return settled(AppDatabase::openForActiveAccount(account));
    }
    std::vector<ExerciseSessionRow> sessions() const {
        auto library = settled(opener()());
        auto rows = settled(library->queryExerciseSessions({}, 20));
        settled(library->close());
        return rows;
    }
    std::vector<ExerciseAttemptRow> attempts(std::int64_t sessionId) const {
        auto library = settled(opener()());
        auto rows = settled(library->queryExerciseAttempts(sessionId));
        settled(library->close());
        return rows;
    }
    std::vector<RewardTransactionRow> ledger() const {
        auto library = settled(opener()());
        auto rows = settled(library->queryRewardTransactions("fr-FR", std::string("fr-fr")));
        settled(library->close());
        return rows;
    }
};

// The App's root as a test lays it out: scopes on the window, the shell navigator inside.
class SessionWindow final : public QWidget {
  public:
    explicit SessionWindow(const SessionLearner* learner, QSize size = {1024, 768},
                           tokens::ThemeMode mode = tokens::ThemeMode::light, QStringView locale = u"en")
        : scopes_(this, AppLocale::fromTag(locale), {.mode = mode}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        auto env = std::make_shared<ShellEnv>();
        if (learner) {
            env->openLibrary = learner->opener();
            env->account = &learner->account;
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new ShellNavigator(env, this);
        root = new QWidget;
        root->setObjectName("session-test-root");
        nav->setRoot(root);
        layout->addWidget(nav);
        resize(size);
        show();
    }
    // The named widget shown in the window, or null.
    QWidget* shown(const QString& name) const {
        for (QWidget* w : findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // The debrief being shown that has not finished yet (one that did may still fade out).
    SessionDebriefFlow* openDebrief() const {
        SessionDebriefFlow* open = nullptr;
        spinUntil([&] {
            for (QWidget* w : findChildren<QWidget*>("session-debrief")) {
                auto* flow = static_cast<SessionDebriefFlow*>(w);
                if (w->isVisible() && !flow->finished()) open = flow;
            }
            return open != nullptr;
        });
        return open;
    }
    ShellNavigator* nav;
    QWidget* root;

  private:
    AppScopes scopes_;
};

}  // namespace tarvello::app::session_testing
