#pragma once
// What the curriculum views' tests share: small paths built by hand, a themed window with an
// English catalogue, and a guest account with a real learner database and settings store.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"

#include "../../../engine/db/tests/db_test_support.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"

namespace tarvello::app::curriculumtest {

using testing::await;

inline void settle(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs the event loop until `done` holds (at most `ms`).
template <typename F>
bool settleUntil(F done, int ms = 10000) {
    (void)test_wait::waitUntil(done, ms);
    settle();
    return done();
}

inline CurriculumStep stepOf(const QString& id, CurriculumStepState state,
                             std::optional<QString> kindId = QStringLiteral("sound.drill"), int sessions = 1,
                             int completedSessions = 0, QStringList phonemes = {}) {
    CurriculumStep s;
    s.id = id;
    s.state = state;
    s.kindId = std::move(kindId);
    s.targetPhonemes = std::move(phonemes);
    for (int i = 0; i < sessions; ++i) {
        ExerciseSpec spec;
        spec.id = QStringLiteral("%1-s%2").arg(id).arg(i + 1);
        spec.kindId = s.kindId.value_or(QString());
        spec.targetPhonemes = s.targetPhonemes;
        spec.sessionIndex = i;
        spec.sessionCount = sessions;
        s.sessions.append(spec);
    }
    s.completedSessions = completedSessions;
    return s;
}

inline CurriculumUnit unitOf(const QString& id, QList<CurriculumStep> steps) {
    CurriculumUnit u;
    u.id = id;
    u.steps = std::move(steps);
    return u;
}

inline CurriculumPath pathOf(QList<CurriculumUnit> units, const QString& language = QStringLiteral("en-US")) {
    CurriculumPath p;
    p.language = language;
    p.units = std::move(units);
    return p;
}

// A path of `n` steps in units of `perUnit`: the first `done` completed, then current, unlocked, locked.
inline CurriculumPath linearPath(int n, int perUnit, int done,
                                 const QString& language = QStringLiteral("en-US")) {
    QList<CurriculumUnit> units;
    for (int i = 0; i < n; ++i) {
        if (i % perUnit == 0) units.append(unitOf(QStringLiteral("u%1").arg(i / perUnit + 1), {}));
        const CurriculumStepState state = i < done        ? CurriculumStepState::completed
                                          : i == done     ? CurriculumStepState::current
                                          : i == done + 1 ? CurriculumStepState::unlocked
                                                          : CurriculumStepState::locked;
        units.last().steps.append(stepOf(QStringLiteral("s%1").arg(i + 1), state,
                                         QStringLiteral("sound.drill"), i % 3 == 0 ? 2 : 1, 0,
                                         {QStringLiteral("θ")}));
    }
    return pathOf(units, language);
}

// A top-level window with the theme and a catalogue, English unless named.
class Window final : public QWidget {
  public:
    explicit Window(QSize size, bool dark = false, QStringView locale = u"en")
        : scopes_(this, AppLocale::fromTag(locale),
                  {.mode = dark ? tokens::ThemeMode::dark : tokens::ThemeMode::light}) {
        setAttribute(Qt::WA_DontShowOnScreen, qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen");
        resize(size);
    }
    template <typename W>
    W* hold(W* child) {
        child->setParent(this);
        child->setGeometry(rect());
        child_ = child;
        show();
        child->show();
        settle();
        return child;
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (child_) child_->setGeometry(rect());
    }

  private:
    AppScopes scopes_;
    QPointer<QWidget> child_;
};

// A guest account in a temporary data folder with its learner database and settings.
struct LearnerAccount {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    LearnerAccount() {
        account.setKey("acct_curriculum");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(
            *prefs, account, [this] { return open(); }, log));
    }
    ~LearnerAccount() {
        // A screen's load goes on past the screen on the application's loop (the path's progress
        // report writes at its end), and a job of it that opened the database as the folder was
        // removed made the folder again with a new database in it: it ends first, and nothing
        // runs on the pool after the close.
        test_wait::waitForRest();
        store.reset();
        await(AppDatabase::closeAllShared());
        test_wait::waitForRest();
    }
    QFuture<std::shared_ptr<ErrorLibrary>> open() const {
        return ErrorLibrary::open(account, NotationServices{});
    }
};

// Clicks a widget found by object name under `root` (visible ones first).
inline bool clickNamed(QWidget* root, const QString& name) {
    QWidget* target = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) target = w;
    if (!target) return false;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    settle();
    return true;
}

inline QWidget* named(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

}  // namespace tarvello::app::curriculumtest
