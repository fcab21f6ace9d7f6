#include "widgets/exercises/exercise_catalog_page.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "services/exercises/future_fallback.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"
#include "widgets/notice/snack_bar.hpp"

namespace tarvello::app {
namespace {

ExerciseAvailability declaredOrNone(const QString& code) {
    try {
        return declaredExerciseAvailability(code);
    } catch (...) {
        return ExerciseAvailability::noneOnly();
    }
}

}  // namespace

ExerciseCatalogPage::ExerciseCatalogPage(Env env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("exercise-catalog-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content hangs below the page before the section is built, so the section finds the
    // window's localisation scope.
    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(content);
    if (env_.scrolls) {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        layout->addWidget(scroll);
        inner->setContentsMargins(24, 24, 24, 24);
        scroll->setWidget(content);
    } else {
        inner->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    QPointer<ExerciseCatalogPage> self(this);
    section_ = new ExerciseCatalogSection(
        {.availability =
             env_.provisionalNoneOnly ? ExerciseAvailability::noneOnly() : declaredOrNone(env_.languageCode),
         .languageCode = env_.languageCode,
         .onStart =
             [self](const ExerciseKind& kind) {
                 if (self) (void)self->start(kind);
             }},
        content);
    inner->addWidget(section_);

    if (env_.hasTwisters) {
        QFuture<bool> twisters;
        try {
            twisters = orFallback(env_.hasTwisters(), false);
        } catch (...) {
            twisters = QtFuture::makeReadyFuture(false);
        }
        thenOn(twisters, this, [this](bool yes) {
            if (yes == section_->config().hasTwisters) return;
            ExerciseCatalogSection::Config c = section_->config();
            c.hasTwisters = yes;
            section_->setConfig(std::move(c));
        });
    }
    if (!env_.resolveAvailability) return;
    QFuture<ExerciseAvailability> resolved;
    try {
        resolved = env_.resolveAvailability();
    } catch (...) {
        return;
    }
    thenOn(resolved, this, [this](const ExerciseAvailability& availability) {
        ExerciseCatalogSection::Config c = section_->config();
        c.availability = availability;
        c.resolved = true;
        section_->setConfig(std::move(c));
    });
}

OutcomeFuture ExerciseCatalogPage::start(const ExerciseKind& kind) {
    CaptureLog* log = env_.log ? env_.log : &CaptureLog::instance();
    const QString id = kind.id;
    const ExerciseLaunchers& launchers = env_.launcherTable ? *env_.launcherTable : env_.launchers;
    const QString label = exerciseKindLabel(AppLocalizations::of(this), kind, env_.languageCode,
                                            section_->config().hasTwisters);
    return thenOn(
        launchExerciseSpec(this, ExerciseSpec::standalone(kind), launchers, env_.launchOptions, log), this,
        [this, log, id, label](ExerciseOutcome outcome) {
            log->log(
                QStringLiteral("exercise.catalog.outcome"),
                {{QStringLiteral("kind"), id}, {QStringLiteral("outcome"), exerciseOutcomeName(outcome)}});
            if (outcome == ExerciseOutcome::unavailable)
                TvSnackBar::show(this, label + QStringLiteral(" · ") +
                                           AppLocalizations::of(this).curriculumComingSoonBadge());
            return outcome;
        });
}

}  // namespace tarvello::app
