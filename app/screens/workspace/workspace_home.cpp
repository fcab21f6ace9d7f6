/*
 * Runs the workspace home and the routes it pushes for the phoneme map and the problem sounds. The
 * home screen has a header, rebuilt when the language pair or interface language changes, and a
 * body that showBody picks from summaries_ and failed_. Both the home and a route number their
 * loads with generation_, and an answer whose number is no longer current is dropped. Both also
 * put off building widgets until a localization scope is above them, and catch up in showEvent. A
 * route does not use the home's library: it opens one for its own load and closes it afterwards.
 */
#include "screens/workspace/workspace_home.hpp"

#include "data/language_display.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/context/workspace_overview.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/sentence_case.hpp"
#include "util/core/then_on.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvello::app {

// A phoneme can occur under several families, so counts are added instead of assigned; an entry
// seen for the first time starts from 0.
SlipsByPhoneme slipsFromFamilies(const PhonemeFamilyMap& byFamily) {
    SlipsByPhoneme slips;
    for (const auto& [family, sounds] : byFamily)
        for (const PhonemeAggregate& a : sounds) slips[QString::fromStdString(a.phoneme)] += int(a.count);
    return slips;
}

// The steps run in a chain: open, query by family, load the catalogue, close. The arguments are
// captured by value because the continuations can run after the caller's references have gone. If
// opening itself fails, the inner steps are skipped and the failure goes to the caller, with no
// library to close.
QFuture<PhonemeMapData> loadPhonemeMapData(const LibraryOpener& open, const CatalogLoader& catalog,
                                           const QString& language, const QString& workspaceId) {
    // Plain continuations: the library is closed even when the asking view has gone.
    return open()
        .then([catalog, language, workspaceId](std::shared_ptr<ErrorLibrary> library) {
            // Passes the result through unchanged and closes the library on the way. The captured
            // pointer also keeps the library alive while the query and the catalogue load are
            // still running.
            const auto closeThen = [library](auto value) {
                (void)library->close();
                return value;
            };
            return library->queryByFamily(language.toStdString(), workspaceId.toStdString())
                .then([catalog, language](PhonemeFamilyMap byFamily) {
                    const SlipsByPhoneme slips = slipsFromFamilies(byFamily);
                    return catalog(language).then([slips](DrillCatalog c) {
                        return PhonemeMapData{c, slips};
                    });
                })
                .unwrap()
                .then([closeThen](PhonemeMapData data) { return closeThen(data); })
                .onFailed([library](const std::exception&) -> PhonemeMapData {
                    (void)library->close();
                    // Rethrows so that the caller still sees a failed future. Returning a value
                    // here would turn the failure into a successful load with empty data.
                    throw;
                });
        })
        .unwrap();
}

// Loading starts in the constructor, before the route has been pushed, so the data may arrive
// while the route is still outside the window.
PairViewRoute::PairViewRoute(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(config_.view == PairView::phonemeMap ? QStringLiteral("phoneme-map-route")
                                                       : QStringLiteral("problem-sounds-route"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    reload();
}

// Starts over from the bare view: the old data is dropped first, so loaded() is false until the
// new answer comes. The view is requested before the check for a loader, so a route without one
// still gets its form without slips.
void PairViewRoute::reload() {
    const int generation = ++generation_;
    data_.reset();
    show(false);
    if (!config_.load) return;
    (void)thenOn(config_.load(config_.targetLanguage, config_.workspaceId), this,
                 [this, generation](QFuture<PhonemeMapData> done) {
                     // A second reload() has raised generation_ since, so this older answer must
                     // not overwrite its data or show its error.
                     if (generation != generation_) return;
                     try {
                         // result() rethrows what the load threw, which is how a failed load
                         // reaches the catch below.
                         data_ = done.result();
                         show(false);
                     } catch (...) {
                         show(true);
                     }
                 });
}

// Builds what show(bool) had to put off. Data or a failure that arrived in the meantime is already
// in data_ and failed_, so the first view built can be the filled one.
void PairViewRoute::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (builtDetached_) show(failed_);
}

void PairViewRoute::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Views get their texts when they are built, so a new interface language needs a new view.
    // Passing failed_ on keeps an error an error, and with no view yet the pending build will pick
    // up the language.
    if (event->type() == QEvent::LanguageChange && view_) show(failed_);
}

// Replaces the current view with one that matches data_ and the failure flag. This overload hides
// QWidget::show(), so code that wants to show the route itself has to call it through a QWidget
// pointer, as the page host does.
void PairViewRoute::show(bool failed) {
    failed_ = failed;
    // Outside the window there are no texts or theme to build with: built once shown.
    builtDetached_ = !LocalizationScope::nearest(this);
    if (builtDetached_) return;
    // The call can come from inside the old view, when the retry of the load error runs reload().
    // Deleting it at once would destroy a widget whose handler is still running, so it is hidden
    // now and deleted later.
    if (view_) {
        view_->hide();
        view_->deleteLater();
    }
    // Just the problem sounds have an error form. A failed map load falls through to the other
    // branch, where data_ is empty and the map is built without slips or drills.
    if (failed && config_.view == PairView::problemSounds) {
        view_ = new WorkspaceLoadError([this] { reload(); }, this);
    } else {
        PairViewConfig c{.firstLanguage = config_.firstLanguage,
                         .targetLanguage = config_.targetLanguage,
                         .accent = config_.accent};
        if (data_) {
            c.slips = data_->slips;
            // A drill needs both loaded data and a callback; otherwise c.drill stays empty. The
            // handler keeps its own copy of the catalogue, since reload() clears data_ while the
            // old view may still exist.
            if (config_.openDrill)
                c.drill = [this, catalog = data_->catalog](const QString& symbol) {
                    config_.openDrill(this, symbol, catalog);
                };
        }
        if (config_.view == PairView::phonemeMap)
            view_ = new PhonemeMapScreen(std::move(c), this);
        else
            view_ = new ProblemSoundsScreen(std::move(c), this);
    }
    layout_->addWidget(view_);
    view_->show();
}

WorkspaceHomeScreen::WorkspaceHomeScreen(WorkspaceHomeEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
    setObjectName(QStringLiteral("workspace-home"));
    if (!env_.loadCatalog)
        env_.loadCatalog = [](const QString& language) { return DrillContentRepository(language).load(); };
    library_ = std::make_unique<OwnedErrorLibrary>(env_.openLibrary ? env_.openLibrary : LibraryOpener([] {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(
            std::make_exception_ptr(std::runtime_error("no library")));
    }));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("workspace-home-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(32, 24, 32, 32);
    column_->setSpacing(16);
    // The column starts with this stretch. The header and body are inserted ahead of it at 0 and
    // 1, and the footer is appended after it, which holds the footer at the bottom of a page with
    // little content.
    column_->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    if (env_.footer)
        if (QWidget* footer = env_.footer(content)) column_->addWidget(footer);
    if (env_.settings) {
        // A changed language rebuilds but does not reload: the query takes no language pair, so
        // the summaries stay valid, and just the header texts and the active workspace need
        // renewing.
        subs_.push_back(env_.settings->l1Language.listen([this](const QString&) { rebuild(); }));
        subs_.push_back(env_.settings->l2Language.listen([this](const QString&) { rebuild(); }));
    }
    // Builds before loading, so the progress bar is there while the first query runs.
    rebuild();
    load();
}

WorkspaceHomeScreen::~WorkspaceHomeScreen() {
    library_->dispose();
}

// Read from the settings on each call, so a rebuild sees the current choice. Surrounding spaces
// are cut, since the value also goes into the workspace id.
QString WorkspaceHomeScreen::l1() const {
    return env_.settings ? env_.settings->l1Language.value().trimmed() : QStringLiteral("en");
}

QString WorkspaceHomeScreen::l2() const {
    return env_.settings ? env_.settings->l2Language.value().trimmed() : QStringLiteral("en-US");
}

// Takes a snapshot of the pair and accent, so a route already open keeps its languages when the
// settings change. It is returned without a parent: the caller has to place it in a window, and
// its view is built once it is shown there.
PairViewRoute* WorkspaceHomeScreen::makeRoute(PairView view) const {
    PairViewRoute::Config c;
    c.view = view;
    c.firstLanguage = l1();
    c.targetLanguage = l2();
    c.workspaceId = ActiveWorkspace::fromLanguages(l1(), l2()).id;
    if (env_.settings) c.accent = env_.settings->accent.value();
    // Copies the two loaders instead of capturing this, so the load does not reach back into the
    // home screen.
    c.load = [open = env_.openLibrary, catalog = env_.loadCatalog](const QString& language,
                                                                   const QString& workspaceId) {
        // Calling an empty std::function would throw straight out of reload(). A failed future
        // goes through the route's normal failure path instead.
        if (!open)
            return QtFuture::makeExceptionalFuture<PhonemeMapData>(
                std::make_exception_ptr(std::runtime_error("no library")));
        return loadPhonemeMapData(open, catalog, language, workspaceId);
    };
    c.openDrill = env_.openDrill;
    return new PairViewRoute(std::move(c));
}

// Has a side effect: a false answer also records that a build is owed, which showEvent then
// carries out. Callers therefore just return.
bool WorkspaceHomeScreen::inWindow() {
    if (LocalizationScope::nearest(this)) return true;
    buildPending_ = true;
    return false;
}

void WorkspaceHomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!buildPending_) return;
    // Cleared before rebuild(), because rebuild() sets it again if there is still no scope above
    // the screen.
    buildPending_ = false;
    rebuild();
}

void WorkspaceHomeScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && top_) rebuild();
}

// Makes a new header from the current languages and texts, then lets showBody() renew the part
// below it.
void WorkspaceHomeScreen::rebuild() {
    if (!inWindow()) return;
    const auto& l10n = AppLocalizations::of(this);
    // Deleted later rather than at once, since a rebuild may be set off while one of the header's
    // own buttons is handling a click.
    if (top_) {
        top_->hide();
        top_->deleteLater();
    }
    top_ = new QWidget(column_->parentWidget());
    auto* v = new QVBoxLayout(top_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    const QString name = localizedPracticeLanguageDisplayName(l10n.interfaceTexts(), l2());
    auto* eyebrow = new TvText({.text = localeUpperCase(l10n.localeName(), l10n.workspaceHomeEyebrow(name)),
                                .style = tokens::tvMonoStyle().withSize(11).withLetterSpacing(1.2),
                                .color = [](const tokens::TvTheme& t) { return t.scheme.onSurfaceVariant; }},
                               top_);
    eyebrow->setObjectName(QStringLiteral("workspace-home-eyebrow"));
    v->addWidget(eyebrow);
    v->addWidget(new TvText(
        {.text = l10n.workspaceHomeTitle(), .style = tokens::tvTheme().text.headlineSmall.withWeight(700)},
        top_));
    auto* buttonRow = new QWidget(top_);
    // The three buttons wrap on a narrow page.
    auto* buttons = new FlowLayout(buttonRow, 8, 8, false);
    buttons->setContentsMargins(0, 12, 0, 0);
    // Makes a click handler for one view. The route is created on the click and just when pushPage
    // exists, so no route without an owner is left behind and the languages are those of that
    // moment.
    const auto open = [this](PairView view) {
        return [this, view] {
            if (env_.pushPage) env_.pushPage(this, makeRoute(view));
        };
    };
    buttons->addWidget(new TvButton({.onPressed = open(PairView::problemSounds),
                                     .label = l10n.workspaceOpenProblemSounds(),
                                     .kind = TvButtonKind::outline,
                                     .key = QStringLiteral("workspace-open-problem-sounds")},
                                    buttonRow));
    buttons->addWidget(new TvButton({.onPressed = open(PairView::phonemeMap),
                                     .label = l10n.workspaceOpenPhonemeMap(),
                                     .kind = TvButtonKind::outline,
                                     .key = QStringLiteral("workspace-open-phoneme-map")},
                                    buttonRow));
    buttons->addWidget(new TvButton(
        {.onPressed =
             [this] {
                 if (env_.continueRecording) env_.continueRecording(this);
             },
         .label = l10n.workspaceHomeContinue(localizedLanguageShortLabel(l10n.interfaceTexts(), l2())),
         .kind = TvButtonKind::primary,
         .key = QStringLiteral("workspace-home-continue")},
        buttonRow));
    v->addWidget(buttonRow);
    // Old widgets hidden above stay in the layout until they are deleted. Inserting at 0 here and
    // at 1 in showBody() puts the new pair ahead of them, and hidden widgets take up no room.
    column_->insertWidget(0, top_);
    showBody();
}

// Chooses among four bodies: the error when a load failed and no list is held, the progress bar
// when no list is held yet, the empty text for a list without entries, and otherwise the overview.
// A held list wins over a failure.
void WorkspaceHomeScreen::showBody() {
    if (!inWindow()) return;
    const auto& l10n = AppLocalizations::of(this);
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    QWidget* parent = column_->parentWidget();
    if (failed_ && !summaries_) {
        body_ = new WorkspaceLoadError([this] { retry(); }, parent);
    } else if (!summaries_) {
        auto* busy = new QProgressBar(parent);
        // A range of 0 to 0 makes Qt draw a busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(240);
        busy->setObjectName(QStringLiteral("workspace-home-loading"));
        body_ = busy;
    } else if (summaries_->empty()) {
        auto* empty = new TvText({.text = l10n.workspaceHomeEmpty(),
                                  .style = tokens::tvTheme().text.bodyLarge,
                                  .color = [](const tokens::TvTheme& t) { return t.scheme.onSurfaceVariant; },
                                  .wrap = true},
                                 parent);
        empty->setObjectName(QStringLiteral("workspace-home-empty"));
        body_ = empty;
    } else {
        body_ = new CrossLanguageOverview(*summaries_, ActiveWorkspace::fromLanguages(l1(), l2()).id,
                                          env_.settings, languageCardFrameLookup(), parent);
    }
    column_->insertWidget(1, body_);
}

// Opens the library if needed, queries it and shows the answer. Several loads may overlap: with
// numbers 1, 2 and 3 started in quick succession, just the answer to 3 matches generation_, in
// whatever order they arrive.
void WorkspaceHomeScreen::load() {
    const int generation = ++generation_;
    // The account's query is filled in as a default, so one supplied in the environment takes
    // precedence. With neither, the function stays empty and is checked before the call below.
    if (!env_.querySummaries && env_.account)
        env_.querySummaries = [account = env_.account](const std::shared_ptr<ErrorLibrary>& library) {
            return library->queryWorkspaceSummaries(*account);
        };
    QFuture<WorkspaceSummaries> answer =
        thenOn(library_->ensure(), this, [this](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
            std::shared_ptr<ErrorLibrary> library;
            // A failed open is caught and leaves library null. The answer is then the list already
            // held, or an empty one, so failed_ is set by a failing query and not by a failing
            // open.
            try {
                library = opened.result();
            } catch (...) {
            }
            // A library that failed to open keeps what is shown.
            if (!library || !env_.querySummaries)
                return QtFuture::makeReadyFuture(summaries_.value_or(WorkspaceSummaries{}));
            return env_.querySummaries(library);
        }).unwrap();
    (void)thenOn(answer, this, [this, generation](QFuture<WorkspaceSummaries> done) {
        // Only the newest load may change the page.
        if (generation != generation_) return;
        try {
            summaries_ = done.result();
            failed_ = false;
        } catch (...) {
            // Once a list has been held, a failing reload leaves both it and the flag as they
            // were, and the page keeps its content.
            if (!summaries_) failed_ = true;
        }
        showBody();
    });
}

// The flag is cleared first so that showBody() swaps the error for the progress bar before the new
// load starts.
void WorkspaceHomeScreen::retry() {
    failed_ = false;
    showBody();
    load();
}

// Loads again even if an earlier load is still running; the generation number sorts out which
// answer counts.
void WorkspaceHomeScreen::onLibraryRevisionChanged() {
    load();
}

bool WorkspaceHomeScreen::isLibraryScreenMounted() const {
    return true;
}

}  // namespace tarvello::app
