// The language panel: the pair (with its swap and fallback in the store), the learner level,
// the practised pairs to switch to, the accent target and the interface language.
#include "data/app_languages.hpp"
#include "data/cefr_levels.hpp"
#include "data/language_registry.hpp"
#include "data/target_accent.hpp"
#include "engine/dao/error_library.hpp"
#include "l10n/localization.hpp"
#include "screens/context/workspace_overview.hpp"
#include "screens/curriculum/practice_level_switch.hpp"
#include "screens/practice_settings/panel_parts.hpp"
#include "screens/practice_settings/practice_settings_panels.hpp"
#include "screens/settings/settings_screen.hpp"
#include "services/audio/audio_futures.hpp"
#include "services/models/tts_model_catalog.hpp"
#include "services/settings/settings_store.hpp"
#include "services/workspace/active_workspace.hpp"
#include "widgets/language/language_flags.hpp"
#include "widgets/language/language_pickers.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/tv_text.hpp"

#include <QGraphicsOpacityEffect>

#include <map>

namespace tarvello::app {

using audio_detail::failureOf;
using audio_detail::startedPromise;
using audio_detail::whenDone;
using namespace panel_parts;

namespace {

// Any code without a branch, "en" included, is named English. A language added to
// uiLanguageOrder() therefore needs a branch here too, or the list shows it as a second English.
QString uiLanguageLabel(const AppLocalizations& t, const QString& code) {
    if (code == u"fr") return t.uiLanguageFrench();
    if (code == u"ru") return t.l1Russian();
    if (code == u"lt") return t.uiLanguageLithuanian();
    if (code == u"nl") return t.uiLanguageDutch();
    if (code == u"zh") return t.uiLanguageChinese();
    if (code == u"pt") return t.uiLanguagePortuguese();
    if (code == u"de") return t.uiLanguageGerman();
    if (code == u"ja") return t.uiLanguageJapanese();
    if (code == u"ko") return t.uiLanguageKorean();
    if (code == u"it") return t.uiLanguageItalian();
    if (code == u"tr") return t.uiLanguageTurkish();
    if (code == u"es") return t.uiLanguageSpanish();
    return t.uiLanguageEnglish();
}

// The standard accent of a language, named in the interface language ("Standard French
// (France)", "Standart Fransızca (Fransa)"): with its region where the table names one. A named
// variety ("Received Pronunciation") keeps the table's name.
QString accentLabel(const AppLocalizations& t, const TargetAccentProfile& p) {
    if (p.id != u"standard") return p.displayName;
    // A bracket in the table's name marks a standard accent that has a region. With one, "fr-FR"
    // is passed whole and the label names the country; without one it is cut at the first hyphen
    // to "fr".
    const QString tag = p.displayName.contains(QLatin1Char('('))
                            ? p.languageCode
                            : p.languageCode.section(QLatin1Char('-'), 0, 0);
    return t.languagePanelStandardAccent(l10n::languageDisplayName(t.localeName(), tag));
}

// The order of the interface language drop-down; rebuildUi() makes one entry from each code.
QStringList uiLanguageOrder() {
    return {u"en"_qs, u"fr"_qs, u"ru"_qs, u"lt"_qs, u"nl"_qs, u"zh"_qs, u"pt"_qs,
            u"de"_qs, u"ja"_qs, u"ko"_qs, u"it"_qs, u"tr"_qs, u"es"_qs};
}

// Makes the empty host for one row and hands its slot back through the reference. The rebuild
// methods later swap what is in that slot, so a changed setting renews one row and leaves the card
// standing.
QWidget* holder(QVBoxLayout*& into) {
    auto* host = new QWidget;
    into = slotIn(host);
    return host;
}

}  // namespace

// Built on first use and kept for the whole run, so the returned reference stays valid.
// rebuildLevel() offers exactly these, in this order.
const QStringList& LanguagePanel::levels() {
    static const QStringList all{u"A1"_qs, u"A2"_qs, u"B1"_qs, u"B2"_qs, u"C1"_qs};
    return all;
}

// Puts the active workspace first and the others in the order they were loaded, one entry for each
// id. With A active and B, A, B loaded, the result is A, B, where A carries its loaded row and B
// the later of its two.
WorkspaceSummaries quickSelectSummaries(const WorkspaceSummaries& loaded, const SettingsStore& settings) {
    const ActiveWorkspace active = ActiveWorkspace::fromSettings(settings);
    std::vector<std::string> order{active.id.toStdString()};
    std::map<std::string, WorkspaceSummary> byKey;
    // A row made from the settings alone, so the active pair is listed even when nothing was
    // loaded.
    byKey[active.id.toStdString()] = {active.id.toStdString(), active.l1Code.toStdString(),
                                      active.l2Code.toStdString()};
    for (const auto& s : loaded) {
        // A row whose target language is empty or blank names no pair to switch to, so it is
        // dropped. If it is the active one, the row made from the settings stays.
        if (QString::fromStdString(s.l2Code).trimmed().isEmpty()) continue;
        // The test must come before the assignment below, which creates the key; the other way
        // round, new ids would never enter the order. A known id only has its row replaced and
        // keeps its place.
        if (!byKey.contains(s.workspaceId)) order.push_back(s.workspaceId);
        byKey[s.workspaceId] = s;
    }
    WorkspaceSummaries out;
    for (const auto& key : order) out.push_back(byKey[key]);
    return out;
}

// Sets up the empty slots, fills each from the store, subscribes to later changes and last asks
// the library for the practised pairs. The settings pointer is dereferenced at once and must not
// be null. It is read from the member, since the parameter has been moved from by then.
LanguagePanel::LanguagePanel(LanguagePanelEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), store_(*env_.settings) {
    setObjectName(QStringLiteral("settings-language-panel"));
    const AppLocalizations& t = AppLocalizations::of(parent ? parent : this);
    // Braced lists are evaluated left to right, so the rows stand in the order written here. Every
    // slot must be set before the first rebuild call below uses it.
    auto* practice = new SetCard({.title = t.languagePanelPracticeTitle(),
                                  .subtitle = t.languagePanelPracticeSubtitle(),
                                  .key = QStringLiteral("language-panel-practice-card")},
                                 {holder(nativeSlot_), holder(practiceSlot_), holder(levelSlot_),
                                  holder(quickSlot_), holder(accentSlot_)});
    auto* ui = new SetCard(
        {.title = t.languagePanelInterfaceTitle(), .key = QStringLiteral("language-panel-ui-card")},
        {holder(uiSlot_)});
    auto* tip = new TvText({.text = t.languagePanelTip(),
                            .style = tokens::TvTextStyle{}.withSize(13),
                            .color = onSurfaceVariant(),
                            .wrap = true});
    tip->setObjectName(QStringLiteral("language-panel-tip"));
    auto *gap1 = new QWidget, *gap2 = new QWidget;
    gap1->setFixedHeight(16);
    gap2->setFixedHeight(16);
    slotIn(this)->addWidget(new SettingsPanelList({practice, gap1, ui, gap2, tip}, this));
    rebuildNative();
    rebuildPractice();
    rebuildLevel();
    rebuildQuick();
    rebuildAccent();
    rebuildUi();
    // Turns a list of rebuild methods into a listener that ignores the new value, as each rebuild
    // reads the store again. The work goes through later() because the change may come from a
    // picker's own onChanged, and the rebuild replaces that very picker.
    auto again = [this](std::vector<void (LanguagePanel::*)()> fns) {
        return [this, fns](auto) {
            later(this, [this, fns] {
                for (auto fn : fns) (this->*fn)();
            });
        };
    };
    subs_.push_back(
        store_.l1Language.listen(again({&LanguagePanel::rebuildNative, &LanguagePanel::rebuildQuick})));
    // The target language also decides which accents exist, so the accent row is renewed with it.
    // The native language touches only its own row and the quick cards.
    subs_.push_back(store_.l2Language.listen(again(
        {&LanguagePanel::rebuildPractice, &LanguagePanel::rebuildQuick, &LanguagePanel::rebuildAccent})));
    subs_.push_back(store_.targetProficiencyLevel.listen(again({&LanguagePanel::rebuildLevel})));
    subs_.push_back(store_.accent.listen(again({&LanguagePanel::rebuildAccent})));
    subs_.push_back(store_.uiLanguage.listen(again({&LanguagePanel::rebuildUi})));

    // The practised pairs, once per opening; a failure leaves the active pair alone.
    if (env_.openLibrary && env_.querySummaries) {
        QFuture<std::shared_ptr<ErrorLibrary>> opening;
        try {
            opening = env_.openLibrary();
        } catch (...) {
            // An opener that throws at once becomes a failed future, so both kinds of failure end
            // in the same handler.
            opening =
                QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(std::current_exception());
        }
        whenDone(opening, [this, alive = alive_](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
            if (failureOf(opened)) return;
            std::shared_ptr<ErrorLibrary> lib = opened.result();
            QFuture<WorkspaceSummaries> query;
            try {
                query = env_.querySummaries(lib);
            } catch (...) {
                query = QtFuture::makeExceptionalFuture<WorkspaceSummaries>(std::current_exception());
            }
            // The handler holds the library, which keeps it open for as long as the query runs.
            whenDone(query, [this, alive, lib](QFuture<WorkspaceSummaries> done) {
                // Closed before any early return, so a failed query or a closed panel does not
                // leave the library open. The inner handler holds it until the closing is done.
                whenDone(lib->close(), [lib](QFuture<void>) {});
                if (!*alive || failureOf(done)) return;
                summaries_ = done.result();
                rebuildQuick();
            });
        });
    }
}

// Callbacks still waiting hold their own copy of this shared flag, so they can read it after the
// panel is gone and leave its members alone.
LanguagePanel::~LanguagePanel() {
    *alive_ = false;
}

// Choosing a language only writes the setting; the l1Language listener then rebuilds this row. The
// row therefore shows what is stored, whoever changed it.
void LanguagePanel::rebuildNative() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* picker = new SearchableLanguagePicker(
        {.value = activeNativeLanguageSelection(store_.l1Language.value()),
         .options = activeNativeLanguageOptions(t.interfaceTexts()),
         .onChanged = [this](const QString& code) { (void)store_.setL1Language(code); }},
        this);
    picker->setObjectName(QStringLiteral("language-l1-dropdown"));
    replace(nativeSlot_, new SetRow({.label = t.languagePanelNativeL1(),
                                     .hint = t.languagePanelNativeHint(),
                                     .key = QStringLiteral("language-native-row")},
                                    picker));
}

// A choice here does not go straight to the store, since a new practice language brings a question
// about voices with it; changePracticeLanguage() asks it first.
void LanguagePanel::rebuildPractice() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const QList<PracticeLanguageOption> options = activePracticeLanguageOptions();
    // Shown when the stored language is not among the options. This affects the picker alone;
    // nothing is written to the store.
    QString selected = QStringLiteral("fr-FR");
    for (const auto& o : options)
        if (o.code == store_.l2Language.value()) selected = o.code;
    auto* picker = new SearchableLanguagePicker(
        {.value = selected,
         .options = options,
         .onChanged = [this](const QString& code) { (void)changePracticeLanguage(code); },
         .showStage = true},
        this);
    picker->setObjectName(QStringLiteral("language-l2-dropdown"));
    replace(practiceSlot_, new SetRow({.label = t.languagePanelActiveL2(),
                                       .hint = t.languagePanelActiveHint(),
                                       .key = QStringLiteral("language-practice-row")},
                                      picker));
}

// Asks about the enhanced voice, then writes the settings one after another, each started when the
// last is done. The returned future finishes after the final step. The answer decides only the
// voice: the language changes even if the offer is declined, and only a panel closed meanwhile
// stops it.
QFuture<void> LanguagePanel::changePracticeLanguage(const QString& code) {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    // The name is only for the question. An unknown code or a lookup that throws leaves it empty,
    // and the question is asked all the same.
    std::optional<QString> label;
    try {
        if (auto entry = LanguageRegistry::instance().lookup(code)) label = entry->displayName;
    } catch (...) {
    }
    QFuture<OptionalVoicePolicy> asking = env_.chooseVoicePolicy
                                              ? env_.chooseVoicePolicy(this, code, label)
                                              : chooseEnhancedVoiceDownloadPolicy(this, code, label);
    whenDone(asking, [this, alive = alive_, promise, code](QFuture<OptionalVoicePolicy> answer) {
        // A panel closed during the question changes nothing.
        if (!*alive) return promise->finish();
        OptionalVoicePolicy policy;
        // A failed or cancelled question has no result to read. It leaves the policy empty, which
        // below means the same as a refusal.
        if (!failureOf(answer) && answer.resultCount() > 0) policy = answer.result();
        // From here on the callbacks use the store and a copy of the reconcile hook, never the
        // panel, so the remaining writes go on if it closes halfway. The store has to outlive
        // them.
        SettingsStore* store = &store_;
        auto reconcile = env_.reconcileVoice;
        whenDone(store->setL2Language(code), [store, promise, code, policy, reconcile](QFuture<void>) {
            whenDone(store->markL2Chosen(), [store, promise, code, policy, reconcile](QFuture<void>) {
                if (!policy) {
                    // Without a policy both voice settings are reset, so a model picked for the
                    // previous language does not stay behind.
                    whenDone(store->setReadingVoiceMode(ReadingVoiceMode::system),
                             [store, promise](QFuture<void>) {
                                 whenDone(store->setTtsModelId(QStringLiteral("automatic")),
                                          [promise](QFuture<void>) { promise->finish(); });
                             });
                    return;
                }
                whenDone(store->setReadingVoiceMode(ReadingVoiceMode::enhanced),
                         [store, promise, code, policy, reconcile](QFuture<void>) {
                             const QString backend =
                                 TtsModelCatalog::readingVoiceRouteForLocale(code, ReadingVoiceMode::enhanced)
                                     .profile.backend;
                             // Only these three backends are stored by name. If the route for the
                             // new language gives "piper", that is the model id; for any other
                             // backend the id becomes "automatic".
                             const bool known =
                                 backend == u"supertonic" || backend == u"piper" || backend == u"kokoro";
                             whenDone(store->setTtsModelId(known ? backend : QStringLiteral("automatic")),
                                      [promise, policy, reconcile](QFuture<void>) {
                                          // Comes last, so the language, voice mode and model are
                                          // already written when the hook runs. Without a hook the
                                          // change is complete here.
                                          if (!reconcile) return promise->finish();
                                          whenDone(reconcile(*policy),
                                                   [promise](QFuture<void>) { promise->finish(); });
                                      });
                         });
            });
        });
    });
    return out;
}

// The drop-down gets the normalized level, while changeLevel() is given the stored value as it is.
void LanguagePanel::rebuildLevel() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const QString level = normalizePracticeLevel(store_.targetProficiencyLevel.value());
    std::vector<std::pair<QString, QVariant>> items;
    for (const QString& l : levels()) items.emplace_back(l, l);
    auto* box = dropDown(
        items, level,
        [this](const QVariant& v) {
            const QString chosen = v.toString();
            // The previous level is read when the choice is made, not when the row was built. An
            // empty choice is ignored.
            if (!chosen.isEmpty()) (void)changeLevel(store_.targetProficiencyLevel.value(), chosen);
        },
        QStringLiteral("language-level-dropdown"), 180);
    replace(levelSlot_, new SetRow({.label = t.languagePanelLevel(),
                                    .hint = t.languagePanelLevelHint(),
                                    .key = QStringLiteral("language-level-row")},
                                   box));
}

// Writes the new level only after a clear yes. A refusal, a failure and a question that ends
// without an answer all leave the store as it was, and the future still finishes normally.
QFuture<void> LanguagePanel::changeLevel(const QString& previous, const QString& next) {
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    const QString language = store_.l2Language.value();
    QFuture<bool> asking = env_.confirmLevel
                               ? env_.confirmLevel(this, previous, language, next)
                               : confirmPracticeLevelSwitch(this, env_.openLibrary, previous, language, next);
    whenDone(asking, [this, alive = alive_, promise, next](QFuture<bool> answer) {
        // The order of the tests matters: result() may be read only once failure and a missing
        // result are ruled out, and nothing of the panel may be touched unless the flag still
        // holds.
        if (!*alive || failureOf(answer) || answer.resultCount() == 0 || !answer.result()) {
            if (*alive) rebuildLevel();  // the drop-down shows the stored level again
            return promise->finish();
        }
        // No rebuild is needed here, as the listener on the stored level renews the row.
        whenDone(store_.setTargetProficiencyLevel(next), [promise](QFuture<void>) { promise->finish(); });
    });
    return out;
}

// Runs first in the constructor, before the practised pairs are there; the empty list then gives a
// single card for the active pair. It runs again when the pairs arrive or either language changes.
void LanguagePanel::rebuildQuick() {
    auto* wrap = new QuickLanguagePairCardWrap(
        {.summaries = quickSelectSummaries(summaries_.value_or(WorkspaceSummaries{}), store_),
         .activeId = ActiveWorkspace::fromSettings(store_).id,
         .onSelect = [this](const WorkspaceSummary& s) { (void)switchWorkspace(s); },
         .title = AppLocalizations::of(this).languagePanelQuickSelect(),
         .store = &store_},
        quickSlot_->parentWidget());
    wrap->setObjectName(QStringLiteral("settings-language-pair-wrap"));
    replace(quickSlot_, wrap);
}

// Switches to a practised pair without the voice question, so voice mode and model keep their
// values.
QFuture<void> LanguagePanel::switchWorkspace(const WorkspaceSummary& summary) {
    const QString l2 = QString::fromStdString(summary.l2Code).trimmed();
    // With no target language there is nothing to switch to, so the caller gets a finished future
    // and the store is not touched.
    if (l2.isEmpty()) return audio_detail::readyVoid();
    QString l1 = QString::fromStdString(summary.l1Code).trimmed();
    // A row without a native language keeps the current one: an empty l1Code with "de-DE", while
    // "ru" is stored, sets the pair "ru" and "de-DE".
    if (l1.isEmpty()) l1 = store_.l1Language.value();
    auto promise = startedPromise<void>();
    QFuture<void> out = promise->future();
    // The second write starts after the first is done, when the panel may be closed, so the
    // callbacks hold the store and not this.
    SettingsStore* store = &store_;
    whenDone(store->setLanguagePair(l1, l2), [store, promise](QFuture<void>) {
        whenDone(store->markL2Chosen(), [promise](QFuture<void>) { promise->finish(); });
    });
    return out;
}

// Picks the marked segment in three steps, each overriding the last: the plain standard entry if
// the table gives nothing, the language's default, then the stored accent if this language offers
// it.
void LanguagePanel::rebuildAccent() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const QString l2 = store_.l2Language.value();
    std::vector<SegmentedOption<QString>> options;
    QString selected;
    try {
        for (const auto& p : targetAccentProfilesForLanguage(l2))
            options.push_back({p.id, accentLabel(t, p)});
        selected = defaultAccentForLanguage(l2);
    } catch (...) {
        // The lookup may throw after some entries were added. Clearing them leads to the single
        // standard entry below, not to half a list.
        options.clear();
    }
    if (options.empty()) {
        options.push_back({QStringLiteral("standard"), t.languagePanelStandard()});
        selected = QStringLiteral("standard");
    }
    // An accent stored for another language matches no option here, so the default stays marked.
    // The stored value itself is not changed.
    for (const auto& o : options)
        if (o.value == store_.accent.value()) selected = o.value;
    auto* seg = new Segmented<QString>({.options = options,
                                        .value = selected,
                                        .onChanged = [](const QString&) {},
                                        .key = QStringLiteral("language-accent")});
    // Shown, not chosen yet: drawn faint and deaf to input.
    auto* effect = new QGraphicsOpacityEffect(seg);
    effect->setOpacity(0.55);
    seg->setGraphicsEffect(effect);
    // This attribute covers the mouse only, so keyboard focus is refused separately on the next
    // line.
    seg->setAttribute(Qt::WA_TransparentForMouseEvents);
    seg->setFocusPolicy(Qt::NoFocus);
    seg->setToolTip(t.appearanceComingSoon());
    replace(accentSlot_, new SetRow({.label = t.languagePanelAccent(),
                                     .hint = t.appearanceComingSoon(),
                                     .key = QStringLiteral("language-accent-row")},
                                    seg));
}

// Labels are looked up afresh on every call, so after a change of interface language the entries
// are built again with the names that then apply.
void LanguagePanel::rebuildUi() {
    const AppLocalizations& t = AppLocalizations::of(this);
    std::vector<TypeAheadDropdownEntry<QString>> entries;
    for (const QString& code : uiLanguageOrder()) {
        const QString name = uiLanguageLabel(t, code);
        // The joined text holds the translated name, the language's own name and the code, so a
        // reader who cannot read the current interface language still has something to type. The
        // translated name is passed again by itself.
        entries.push_back({code, name + u' ' + uiLanguageNativeName(code) + u' ' + code, name,
                           languageEntryContent(code, name)});
    }
    auto* box = new TypeAheadDropdown<QString>(
        {.value = currentUiLanguage(store_.uiLanguage.value()),
         .entries = entries,
         .onChanged = [this](const QString& c) { (void)store_.setUiLanguage(c); },
         .key = QStringLiteral("language-ui-dropdown")},
        this);
    replace(uiSlot_, new SetRow({.label = t.languagePanelUiLanguage(),
                                 .hint = t.languagePanelUiHint(),
                                 .key = QStringLiteral("language-ui-row")},
                                box));
}

}  // namespace tarvello::app
