// A test's own build of the App library: the whole App as the host loads it, plus a driver
// that runs a stand-in exercise screen through the practice session runner in the running
// shell, reports its attempts, finishes, and steps through the debrief. Exercise screens of
// their own do not exist yet; everything around them is the App's. Test-only code.
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include "engine/db/app_database.hpp"
#include "screens/context/active_workspace_chip.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/practice_session/session_debrief_flow.hpp"
#include "screens/rewards/reward_chips.hpp"
#include "startup/app_boot.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "util/account/active_account.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {
namespace {

// The scores a round reports, item by item ("a" … "e").
const int kRoughRound[] = {40, 55, 30, 62, 48};
const int kCleanRound[] = {92, 95, 90, 97, 91};

// One answer button and one finish button; a busy round answers its first two items at once,
// before the session row can have opened.
class StandInExerciseScreen final : public QWidget {
  public:
    StandInExerciseScreen(PracticeSessionHost& host, const int* scores, bool answerAtOnce, QWidget* parent)
        : QWidget(parent), host_(&host), scores_(scores) {
        setObjectName("stand-in-screen");
        auto* layout = new QVBoxLayout(this);
        progress_ = new QLabel(this);
        progress_->setObjectName("stand-in-progress");
        auto* answer = new QPushButton("Answer", this);
        answer->setObjectName("stand-in-answer");
        auto* finish = new QPushButton("Finish", this);
        finish->setObjectName("stand-in-finish");
        layout->addStretch(1);
        layout->addWidget(progress_, 0, Qt::AlignCenter);
        layout->addWidget(answer, 0, Qt::AlignCenter);
        layout->addWidget(finish, 0, Qt::AlignCenter);
        layout->addStretch(1);
        connect(answer, &QPushButton::clicked, this, [this] { this->answer(); });
        connect(finish, &QPushButton::clicked, this, [this] { host_->finish(); });
        if (answerAtOnce) {
            this->answer();
            this->answer();
        }
        showProgress();
    }
    int answered() const { return answered_; }

  private:
    void answer() {
        if (answered_ >= 5) return;
        PracticeAttempt a;
        const int score = scores_[answered_];
        a.target = QString(QChar('a' + answered_));
        a.score = score;
        a.scored = true;
        a.passed = score >= 90;
        a.status = a.passed ? "passed" : "failed";
        a.spokenMs = 1800;
        a.payload = {{"evidence", "production"}, {"round_id", answered_}};
        host_->recordAttempt(a);
        ++answered_;
        showProgress();
    }
    void showProgress() {
        progress_->setText(QString("%1 of 5 answered").arg(answered_));
        progress_->setAccessibleName(QString::number(answered_));
    }
    PracticeSessionHost* host_;
    const int* scores_;
    QLabel* progress_;
    int answered_ = 0;
};

QWidget* shownPracticeWidget(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

class PracticeSessionDriver final : public wholeapp::StepDriver {
  public:
    explicit PracticeSessionDriver(QWidget* window)
        : StepDriver(window, QStringLiteral("practice")), busy_(qEnvironmentVariableIsSet("E2E_BUSY")) {
        window_->resize(1280, 860);
        // The shell's figures before any practice, once the sidebar card and the wallet have read them.
        steps_.append(Step{"home",
                           [this] {
                               return navigator() && shown("home-shell") && card() && wallet() &&
                                      !wallet()->loading();
                           },
                           [this] {
                               before_ = figures();
                               start();
                           },
                           // The card may show before it has read its figures; nothing marks that
                           // it has, so the figures are read a while after both show.
                           90'000, 600});
        round(1);
        if (busy_) {
            debriefToTheEnd("r1", false);
        } else {
            // The session's lines are in the ledger once its debrief opens: the card and the wallet
            // show them with no resize or restart (the window is resized only after this step).
            steps_.append(Step{"r1-figures",
                               [this] {
                                   const QJsonObject now = figures();
                                   return debriefOn(0) &&
                                          now.value("xp").toInt() > before_.value("xp").toInt() &&
                                          now.value("wallet").toString() !=
                                              before_.value("wallet").toString();
                               },
                               [this] { after_ = figures(); }, 10'000, 300});
            // The first round: every page wide, the verdict and the close narrow too; then try again.
            steps_.append(Step{"r1-verdict", [this] { return debriefOn(0); },
                               [this] {
                                   shoot("r1-verdict-1280");
                                   window_->resize(390, 844);
                               },
                               30'000, 1500});
            steps_.append(Step{"r1-verdict-narrow",
                               [this] { return window_->width() <= 400 && debriefOn(0); },
                               [this] {
                                   shoot("r1-verdict-390");
                                   window_->resize(1600, 900);
                               },
                               20'000, 1200});
            // The rest of the first debrief at the widest layout.
            steps_.append(Step{"r1-wide", [this] { return window_->width() >= 1600 && debriefOn(0); },
                               [this] {
                                   pageTexts_.append(pageTexts(openFlow()));
                                   shoot("r1-verdict-1600");
                                   press("debrief-primary");
                               },
                               20'000, 1000});
            debriefToTheEnd("r1", true);
            round(2);
            debriefToTheEnd("r2", false);
        }
        steps_.append(Step{"outcome", [this] { return outcome_.isFinished(); },
                           [this] {
                               outcomeName_ = exerciseOutcomeName(outcome_.result());
                               finish({});
                           }});
    }

  private:
    QJsonObject result() const override {
        return {{"outcome", outcomeName_},  {"pagesSeen", pagesSeen_}, {"busy", busy_},
                {"figuresBefore", before_}, {"figuresAfter", after_},  {"figuresLast", figures()},
                {"pageTexts", pageTexts_}};
    }

    // What a page says: its headline, its body and the names of its stat tiles and tally, as a
    // reader of the page (or a screen reader) gets them.
    static QJsonObject pageTexts(SessionDebriefFlow* flow) {
        QJsonObject out;
        QJsonArray tiles;
        for (QWidget* w : flow->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            const QString name = w->objectName();
            if (name == QLatin1String("debrief-headline") || name == QLatin1String("debrief-body"))
                out.insert(name.mid(8), w->accessibleName());
            else if (name.startsWith(QLatin1String("debrief-stat-")) ||
                     name == QLatin1String("debrief-tally"))
                tiles.append(w->accessibleName());
        }
        out.insert("tiles", tiles);
        return out;
    }

    ActiveWorkspaceChip* card() const {
        return window_ ? window_->findChild<ActiveWorkspaceChip*>("active-workspace-chip") : nullptr;
    }
    CrystalWalletChip* wallet() const {
        return window_ ? window_->findChild<CrystalWalletChip*>("crystal-wallet-chip") : nullptr;
    }
    // The points of the sidebar card and the wallet chip's balance, as shown now.
    QJsonObject figures() const {
        ActiveWorkspaceChip* c = card();
        CrystalWalletChip* w = wallet();
        return {{"xp", c ? static_cast<int>(c->pathXp()) : -1}, {"wallet", w ? w->balanceText() : QString()}};
    }

    ShellNavigator* navigator() const { return window_ ? window_->findChild<ShellNavigator*>() : nullptr; }
    QWidget* shown(const char* name) const { return shownPracticeWidget(window_, QString::fromLatin1(name)); }
    // On the page on top only: a session page that is leaving still shows while it fades.
    QWidget* onTop(const char* name) const {
        ShellNavigator* nav = navigator();
        return nav ? shownPracticeWidget(nav->topPage(), QString::fromLatin1(name)) : nullptr;
    }
    SessionDebriefFlow* openFlow() const {
        if (!window_) return nullptr;
        for (QWidget* w : window_->findChildren<QWidget*>("session-debrief")) {
            auto* flow = static_cast<SessionDebriefFlow*>(w);
            if (w->isVisible() && !flow->finished()) return flow;
        }
        return nullptr;
    }
    bool debriefOn(int index) const {
        SessionDebriefFlow* flow = openFlow();
        return flow && flow->index() == index;
    }
    void press(const char* key) {
        SessionDebriefFlow* flow = openFlow();
        QWidget* target = nullptr;
        if (flow)
            for (QWidget* w : flow->findChildren<QWidget*>(QString::fromLatin1(key)))
                if (w->isVisible()) target = w;
        if (!target) target = onTop(key);
        if (target) QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    void start() {
        if (!busy_) {
            launch();
            return;
        }
        // The database worker is held busy while the first answers arrive.
        thenOn(AppDatabase::openForActiveAccount(guest_), this, [this](std::shared_ptr<AppDatabase> db) {
            (void)db->run<int>([](Connection&) {
                QThread::msleep(2500);
                return 0;
            });
            launch();
        });
    }

    void launch() {
        ShellNavigator* nav = navigator();
        SettingsStore* settings = nav->env()->settings;
        const bool busy = busy_;
        outcome_ = runPracticeSession(
            nav->currentWidget(), "stand_in",
            [this, busy](QWidget* parent, PracticeSessionHost& host) -> QWidget* {
                ++rounds_;
                return new StandInExerciseScreen(host, rounds_ == 1 && !busy ? kRoughRound : kCleanRound,
                                                 busy && rounds_ == 1, parent);
            },
            {"a", "b", "c", "d", "e"}, 5, "stand_in", settings, std::nullopt, ExerciseTier::word,
            LauncherWorkspace::fromSettings(settings));
    }

    // Answers the round's five items and finishes it.
    void round(int number) {
        const QString tag = QStringLiteral("r%1").arg(number);
        steps_.append(
            Step{tag + "-screen",
                 [this, number] { return rounds_ == number && onTop("stand-in-answer") && !openFlow(); },
                 [this, number] {
                     if (number == 1) shoot("r1-screen-1280");
                     answerUntilFive();
                 },
                 30'000, 800});
        steps_.append(Step{tag + "-answered",
                           [this] {
                               QWidget* p = onTop("stand-in-progress");
                               return p && p->accessibleName() == QLatin1String("5");
                           },
                           [this] { press("stand-in-finish"); }, 20'000, 300});
    }
    void answerUntilFive() {
        QWidget* p = onTop("stand-in-progress");
        for (int i = 0; i < 5 && p && p->accessibleName() != QLatin1String("5"); ++i)
            press("stand-in-answer");
    }

    // Through the rest of the debrief, shooting each page; the last page's primary action.
    void debriefToTheEnd(const QString& tag, bool narrowClose) {
        for (int page = 0; page < 6; ++page) {
            steps_.append(
                Step{QStringLiteral("%1-page-%2").arg(tag).arg(page),
                     [this, page] {
                         SessionDebriefFlow* flow = openFlow();
                         // A later page is taken once its cross-fade is over.
                         return (flow && flow->index() >= page &&
                                 (page == 0 || wholeapp::debriefPageStill(flow))) ||
                                (!flow && page > 0);
                     },
                     [this, tag, page, narrowClose] {
                         SessionDebriefFlow* flow = openFlow();
                         if (!flow || flow->index() != page) return;  // fewer pages than steps
                         ++pagesSeen_;
                         pageTexts_.append(pageTexts(flow));
                         const bool last = flow->index() == flow->pageCount() - 1;
                         shoot(QStringLiteral("%1-page%2-%3").arg(tag).arg(page).arg(window_->width()));
                         if (last && narrowClose) {
                             window_->resize(390, 844);
                             QTimer::singleShot(1500, this, [this, tag, page] {
                                 shoot(QStringLiteral("%1-page%2-390").arg(tag).arg(page));
                                 window_->resize(1280, 860);
                                 QTimer::singleShot(1200, this, [this] { press("debrief-primary"); });
                             });
                             return;
                         }
                         press("debrief-primary");
                     },
                     // The first page's entrance has no end to wait on.
                     30'000, page == 0 ? 1300 : 0});
        }
        steps_.append(Step{tag + "-closed", [this] { return !openFlow(); }, [] {}, 30'000, 800});
    }

    bool busy_;
    ActiveAccount guest_;  // the learner of a fresh data folder
    int rounds_ = 0;
    int pagesSeen_ = 0;
    QJsonObject before_, after_;
    QJsonArray pageTexts_;
    QString outcomeName_;
    QFuture<ExerciseOutcome> outcome_;
};

}  // namespace

// The leave guard's scenario (leave_guard_e2e_app.cpp).
QObject* startLeaveGuardDriver(QWidget* window);

}  // namespace tarvello::app

extern "C" __attribute__((visibility("default"))) int tarvello_app_main(void* messenger, QWidget* content) {
    tarvello::app::startTarvelloApp(static_cast<tarvello::channels::BinaryMessenger*>(messenger), content);
    QObject* driver = qEnvironmentVariable("E2E_SCENARIO") == QLatin1String("leave")
                          ? tarvello::app::startLeaveGuardDriver(content->window())
                          : new tarvello::app::PracticeSessionDriver(content->window());
    driver->setParent(content->window());
    return 0;
}
