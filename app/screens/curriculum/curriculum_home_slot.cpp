/*
 * Shows one continue card and replaces the path on it as answers arrive. The constructor fills it
 * from the language and level without the library, then a load resolves the plan there. A launched
 * step that ends raises the revision counter, whose listener starts the next load. Loads can
 * overlap, so a generation number decides whose answer is used.
 */
#include "screens/curriculum/curriculum_home_slot.hpp"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "data/cefr_levels.hpp"
#include "services/curriculum/curriculum_plan.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/settings/settings_store.hpp"

namespace tarvello::app {

namespace {

std::pair<QString, QString> trackOf(const SettingsStore* store) {
    if (!store) return {QStringLiteral("en-US"), QStringLiteral("B1")};
    const QString language = store->l2Language.value();
    return {language, normalizePracticeLevel(store->practiceLevelForL2(language))};
}

}  // namespace

// The listener base reads env.libraryRevision before env_ takes env over: bases are initialised
// ahead of members, so the pointer is still there.
CurriculumContinueSlot::CurriculumContinueSlot(Env env, QWidget* parent)
    : QWidget(parent),
      LibraryRevisionListener(env.libraryRevision ? *env.libraryRevision
                                                  : LibraryEvents::instance().libraryRevision),
      env_(std::move(env)) {
    setObjectName(QStringLiteral("home-curriculum-continue"));
    auto* column = new QVBoxLayout(this);
    // The card takes the home body's width; the body pads it like its other sections.
    column->setContentsMargins(0, 8, 0, 8);
    const auto [language, level] = trackOf(env_.settings);
    showPath(resolvedCurriculumFor(language, {}, level).value_or(CurriculumPath{}));
    load();
}

Notifier<std::int64_t>& CurriculumContinueSlot::revision() const {
    return env_.libraryRevision ? *env_.libraryRevision : LibraryEvents::instance().libraryRevision;
}

// The card is built once and later paths go into it. Its launch callback reads path_ at the tap,
// so path_ has to change together with the card's path, or a step would be launched against an
// earlier one.
void CurriculumContinueSlot::showPath(const CurriculumPath& path) {
    path_ = path;
    if (card_) {
        card_->setPath(path);
        return;
    }
    QPointer<CurriculumContinueSlot> self(this);
    CurriculumContinueCard::Config config{.path = path, .interactive = true, .previews = env_.previews};
    if (env_.launchStep)
        config.onOpenStep = [self](const CurriculumUnit&, const CurriculumStep& step) {
            if (!self) return;
            // Whatever the step's outcome, its sessions are in the library now: every listening
            // view reloads once, this card too (also when the learner left the home meanwhile).
            Notifier<std::int64_t>* revision = &self->revision();
            // The continuation holds the notifier and not the slot, so the notifier has to outlive
            // the running step.
            thenOn(self->env_.launchStep(self->path_, step), QCoreApplication::instance(),
                   [revision](QFuture<bool>) { revision->set(revision->value() + 1); });
        };
    card_ = new CurriculumContinueCard(std::move(config), this);
    layout()->addWidget(card_);
}

void CurriculumContinueSlot::load() {
    ++loads_;
    const int generation = ++generation_;
    const auto [language, level] = trackOf(env_.settings);
    QFuture<ResolvedCurriculumPlan> read = usingCurriculumLibrary<ResolvedCurriculumPlan>(
        env_.openLibrary, [language, level](ErrorLibrary& library) {
            return CurriculumPlanResolver(library).resolve(language, level);
        });
    QPointer<CurriculumContinueSlot> self(this);
    thenOn(read, this, [self, generation](QFuture<ResolvedCurriculumPlan> f) {
        // Of two overlapping loads, generations 1 and 2, only the second passes here, even when
        // the first answers last; the first is not counted in answered_ either.
        if (!self || generation != self->generation_) return;
        ++self->answered_;
        try {
            if (f.isCanceled()) return;
            // A failed load rethrows from result(); like an answer without a path, it leaves the
            // card as it is.
            if (const auto path = f.result().path) self->showPath(*path);
        } catch (...) {
            // The preview stays.
        }
    });
}

}  // namespace tarvello::app
