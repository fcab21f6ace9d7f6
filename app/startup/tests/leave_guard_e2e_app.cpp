// The leave guard's driver in the practice test's own App library: a stand-in boundary exercise
// is registered as the App's launcher of that kind; the learner opens Library, its "All
// exercises", starts the boundary kind, answers twice, presses Escape and keeps practising
// (wide and narrow), then chooses History and leaves. Test-only code.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "screens/home/routed_shell.hpp"
#include "screens/practice_session/practice_interjections.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "startup/app_boot.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "widgets/exercises/exercise_catalog_page.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

QWidget* shownIn(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

QWidget* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("practice-leave-dialog") && w->isVisible()) return w;
    return nullptr;
}

void click(QWidget* w) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Five junctions to say; each answer is work the session would lose, and the third pass in a
// row has the mascot say so over the footer.
class StandInBoundaryScreen final : public QWidget {
  public:
    StandInBoundaryScreen(PracticeSessionHost& host, int* leaves, QWidget* parent)
        : QWidget(parent), host_(&host) {
        setObjectName("stand-in-screen");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        progress_ = new QLabel(body);
        progress_->setObjectName("stand-in-progress");
        column->addStretch(1);
        column->addWidget(new QLabel("les amis · vous avez · un ami", body), 0, Qt::AlignCenter);
        column->addWidget(progress_, 0, Qt::AlignCenter);
        column->addStretch(1);
        auto* footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(24, 12, 24, 20);
        auto* answer = new QPushButton("Answer", footer);
        answer->setObjectName("stand-in-answer");
        row->addStretch(1);
        row->addWidget(answer);
        connect(answer, &QPushButton::clicked, this, [this] { this->answer(); });
        config_.eyebrow = "Link words together";
        config_.total = kJunctions;
        config_.body = body;
        config_.footer = footer;
        config_.maxContentWidth = 720;
        config_.titleKey = "boundary-progress";
        config_.onLeave = [leaves] { ++*leaves; };
        sync();
        scaffold_ = new PracticeSessionScaffold(config_, this);
        layout->addWidget(scaffold_);
    }

  private:
    static constexpr int kJunctions = 5;
    void answer() {
        if (answered_ >= kJunctions) return;
        PracticeAttempt a;
        a.target = QString("junction-%1").arg(answered_);
        a.score = 92;
        a.scored = true;
        a.passed = true;
        a.status = "passed";
        a.spokenMs = 1600;
        a.payload = {{"evidence", "production"}};
        host_->recordAttempt(a);
        ++answered_;
        outcomes_ << true;
        interjections_.considerInterjection(outcomes_, false, kJunctions);
        rebuild();
    }
    void rebuild() {
        sync();
        config_.interjection = interjections_.interjectionToast(this);
        scaffold_->setConfig(config_);
    }
    void sync() {
        config_.title = QString("%1 of %2").arg(std::min(answered_ + 1, kJunctions)).arg(kJunctions);
        config_.current = std::min(answered_, kJunctions - 1);
        config_.hasWork = answered_ > 0;
        progress_->setText(QString("%1 of %2 answered").arg(answered_).arg(kJunctions));
        progress_->setAccessibleName(QString::number(answered_));
    }
    PracticeSessionHost* host_;
    PracticeSessionScaffold::Config config_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    QLabel* progress_;
    int answered_ = 0;
    QList<bool> outcomes_;
    PracticeInterjectionHost interjections_{{.rebuild = [this] {
        if (scaffold_) rebuild();
    }}};
};

class LeaveGuardDriver final : public wholeapp::StepDriver {
  public:
    explicit LeaveGuardDriver(QWidget* window) : StepDriver(window, QStringLiteral("leave")) {
        window_->resize(1280, 860);
        // The stand-in's own junctions make the boundary kind available.
        appExerciseBankChecks().boundaryItems = [](const QString& language) {
            return QtFuture::makeReadyFuture(language == QLatin1String("fr-FR"));
        };
        appExerciseLaunchers().boundary = [this](QWidget* context, int, Seed, const ExerciseSpec& spec) {
            ShellNavigator* nav = ShellNavigator::of(context);
            SettingsStore* settings = nav ? nav->env()->settings : nullptr;
            outcome_ =
                runPracticeSession(context, "stand_in",
                                   [this](QWidget* parent, PracticeSessionHost& host) -> QWidget* {
                                       return new StandInBoundaryScreen(host, &leaves_, parent);
                                   },
                                   {"les amis", "vous avez", "un ami", "deux enfants", "nous allons"}, 5,
                                   "stand_in", settings, spec, ExerciseTier::phrase,
                                   LauncherWorkspace::fromSettings(settings), {.navItem = NavItem::library});
            return outcome_;
        };
        // The shell fills the table after this driver: the stand-in stays.
        pinExerciseLaunchers();
        add(
            "home", [this] { return shown("home-shell") && shown("nav-library") && active(); },
            [this] { click(shown("nav-library")); }, 90'000);
        add(
            "library", [this] { return shown("library-section-exercises"); },
            [this] { click(shown("library-section-exercises")); });
        add(
            "catalogue",
            [this] { return catalogueResolved() && boundaryLabel() == "Link words together (liaison)"; },
            [this] {
                shoot("catalogue-1280");
                window_->resize(390, 844);
            },
            60'000);
        add(
            "catalogue-narrow",
            [this] { return window_->width() <= 400 && shown("exercise-start-link.boundary"); },
            [this] {
                shoot("catalogue-390");
                window_->resize(1280, 860);
            },
            20'000);
        add(
            "start", [this] { return window_->width() >= 1200 && shown("exercise-start-link.boundary"); },
            [this] { click(shown("exercise-start-link.boundary")); }, 20'000);
        add(
            "session", [this] { return onTop("stand-in-answer") != nullptr; },
            [this] {
                for (int i = 0; i < 3; ++i) click(onTop("stand-in-answer"));
            },
            30'000);
        add(
            "worked", [this] { return answered() == 3 && interjectionHeld() && active(); },
            [this] {
                sawInterjection_ = interjectionText();
                shoot("session-interjection-1280");
            },
            20'000);
        add(
            "toast-gone", [this] { return !onTop("practice-interjection"); },
            [this] {
                shoot("session-1280");
                escape();
            },
            20'000);
        add(
            "dialog", [this] { return shownDialog() != nullptr; },
            [this] {
                shoot("dialog-1280");
                click(shownIn(shownDialog(), "practice-leave-dialog-stay"));
            },
            20'000);
        add(
            "kept", [this] { return !shownDialog() && onTop("stand-in-answer"); },
            [this] {
                keptPracticing_ = answered() == 3;
                window_->resize(390, 844);
            },
            20'000);
        add(
            "narrow", [this] { return window_->width() <= 400 && onTop("stand-in-answer") && active(); },
            [this] { escape(); }, 20'000);
        add(
            "dialog-narrow", [this] { return shownDialog() != nullptr; },
            [this] {
                shoot("dialog-390");
                click(shownIn(shownDialog(), "practice-leave-dialog-stay"));
                window_->resize(1280, 860);
            },
            20'000);
        add(
            "history", [this] { return !shownDialog() && window_->width() >= 1200 && shown("nav-history"); },
            [this] { click(shown("nav-history")); }, 20'000);
        add(
            "dialog-history", [this] { return shownDialog() != nullptr; },
            [this] {
                shoot("dialog-history-1280");
                click(shownIn(shownDialog(), "practice-leave-dialog-confirm"));
            },
            20'000);
        add(
            "left", [this] { return outcome_.isFinished() && !shownDialog(); },
            [this] {
                shoot("history-1280");
                finish({});
            },
            20'000);
    }

  private:
    QJsonObject result() const override {
        ShellNavigator* nav = navigator();
        return {{"outcome", outcome_.isFinished() ? exerciseOutcomeName(outcome_.result()) : QString()},
                {"leaves", leaves_},
                {"keptPracticing", keptPracticing_},
                {"interjection", sawInterjection_},
                {"pagesLeft", nav ? nav->pageCount() : -1},
                {"active", NavItemMeta::name(ShellState::instance().activeNavItem.value())}};
    }

    void add(const char* name, std::function<bool()> ready, std::function<void()> act,
             int timeoutMs = 30'000) {
        steps_.append(Step{QString::fromLatin1(name), std::move(ready), std::move(act), timeoutMs});
    }
    ShellNavigator* navigator() const { return window_ ? window_->findChild<ShellNavigator*>() : nullptr; }
    QWidget* shown(const char* name) const { return shownIn(window_, QString::fromLatin1(name)); }
    // The interjection has slid in and holds still.
    bool interjectionHeld() const {
        const auto* toast = dynamic_cast<const InterjectionToast*>(onTop("practice-interjection"));
        return toast && toast->phase() == InterjectionToast::Phase::held;
    }
    QWidget* onTop(const char* name) const {
        ShellNavigator* nav = navigator();
        return nav ? shownIn(nav->topPage(), QString::fromLatin1(name)) : nullptr;
    }
    QString interjectionText() const {
        QWidget* toast = onTop("practice-interjection");
        return toast ? toast->accessibleName() : QString();
    }
    int answered() const {
        QWidget* p = onTop("stand-in-progress");
        return p ? p->accessibleName().toInt() : -1;
    }
    bool catalogueResolved() const {
        auto* page = dynamic_cast<ExerciseCatalogPage*>(shown("exercise-catalog-page"));
        return page && page->isResolved();
    }
    QString boundaryLabel() const {
        QWidget* tile = shown("exercise-tile-link.boundary");
        if (!tile) return {};
        for (QWidget* w : tile->findChildren<QWidget*>())
            if (auto* text = dynamic_cast<TvText*>(w); text && text->config().text.startsWith("Link words"))
                return text->config().text;
        return {};
    }
    // The display has no window manager to make the window active, as a desktop does.
    bool active() const {
        if (QApplication::activeWindow() == window_->window()) return true;
        window_->window()->activateWindow();
        return false;
    }
    // Escape as the learner presses it, to the window's focus.
    void escape() {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.data();
        QTest::keyClick(target, Qt::Key_Escape);
    }

    QFuture<ExerciseOutcome> outcome_;
    int leaves_ = 0;
    bool keptPracticing_ = false;
    QString sawInterjection_;
};

}  // namespace

QObject* startLeaveGuardDriver(QWidget* window) {
    return new LeaveGuardDriver(window);
}

}  // namespace tarvello::app
