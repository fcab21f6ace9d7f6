#pragma once

// How the whole-app walks move a running window about: a click on a sidebar destination, and a
// change of interface language through Settings → Language in place. Test-only code.

#include <QHash>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>

#include "startup/tests/language_faults.hpp"
#include "startup/tests/layout_seed.hpp"
#include "startup/tests/walk_input.hpp"
#include "startup/tests/whole_app_steps.hpp"

namespace tarvello::app::wholeapp {

// The catalogue key of each interface language's name, as another language's list names it.
inline const QHash<QString, QString>& interfaceLanguageNameKeys() {
    static const QHash<QString, QString> keys{{"de", "uiLanguageGerman"},  {"en", "uiLanguageEnglish"},
                                              {"es", "uiLanguageSpanish"}, {"fr", "uiLanguageFrench"},
                                              {"it", "uiLanguageItalian"}, {"ja", "uiLanguageJapanese"},
                                              {"ko", "uiLanguageKorean"},  {"lt", "uiLanguageLithuanian"},
                                              {"nl", "uiLanguageDutch"},   {"pt", "uiLanguagePortuguese"},
                                              {"ru", "l1Russian"},         {"tr", "uiLanguageTurkish"},
                                              {"zh", "uiLanguageChinese"}};
    return keys;
}

// A click on a destination of the desktop's sidebar.
inline StepDriver::Step navStep(QWidget* window, const QString& name) {
    return {"nav-" + name, [window, name] { return visibleNamed(window, "nav-" + name) != nullptr; },
            [window, name] { click(visibleNamed(window, "nav-" + name)); }};
}

// Settings → Language → the interface language `to`, as `from`'s list names it; done once the
// window speaks `to`. A list without that name is said in `faults`.
inline QList<StepDriver::Step> switchLanguageSteps(QWidget* window, const QString& from, const QString& to,
                                                   QStringList* faults) {
    const QString name = catalogue(from).value(interfaceLanguageNameKeys().value(to)).toString();
    const QString prefix = "switch-" + to + "/";
    QList<StepDriver::Step> steps{navStep(window, "settings")};
    steps.last().name = prefix + steps.last().name;
    steps << StepDriver::Step{
                 prefix + "language",
                 [window] { return visibleNamed(window, "settings-panel-row-language") != nullptr; },
                 [window] { click(visibleNamed(window, "settings-panel-row-language")); }}
          << StepDriver::Step{prefix + "dropdown",
                              [window] { return visibleNamed(window, "language-ui-dropdown") != nullptr; },
                              [window] {
                                  QWidget* box = visibleNamed(window, "language-ui-dropdown");
                                  reveal(box);
                                  click(box);
                              }}
          << StepDriver::Step{
                 prefix + "pick",
                 [window] {
                     return qobject_cast<QListWidget*>(visibleNamed(window, "TypeAheadDropdown list"));
                 },
                 [window, name, to, faults] {
                     auto* list = qobject_cast<QListWidget*>(visibleNamed(window, "TypeAheadDropdown list"));
                     for (int i = 0; i < list->count(); ++i)
                         if (list->item(i)->text() == name) {
                             emit list->itemClicked(list->item(i));
                             return;
                         }
                     *faults << to + ": \"" + name + "\" is not in the list of interface languages";
                 }}
          << StepDriver::Step{prefix + "shown",
                              [window, to] {
                                  const QString settings = catalogue(to).value("navSettings").toString();
                                  for (QWidget* w : window->findChildren<QWidget*>())
                                      if (w->isVisible() && shownText(w) == settings) return true;
                                  return false;
                              },
                              [] {}, 30'000, 800};
    return steps;
}

// The learner a walk over `languages` launches as (prepareWalkedLearner, in the first of them),
// under `root`, its result in root/`result`; an error is said in the result.
inline QString prepareLanguageWalk(const QTemporaryDir& root, const QString& display,
                                   QProcessEnvironment& env, const QStringList& languages,
                                   const QString& result) {
    const QString prepared = prepareWalkedLearner(root.path(), display, env, languages.first());
    env.insert("E2E_PREFIX", root.filePath("prefix"));
    env.insert("E2E_RESULT", root.filePath(result));
    env.insert("E2E_LANGUAGES", languages.join(u','));
    return prepared;
}

// The faults the launched side wrote into its result.
inline QStringList faultsOf(const QJsonObject& result) {
    QStringList faults;
    for (const QJsonValue& f : result.value("faults").toArray()) faults << f.toString();
    return faults;
}

// The "<language>/<screen>" of `screens` in each of `languages` that the result does not list as covered.
inline QStringList uncovered(const QJsonObject& result, const QStringList& languages,
                             const QStringList& screens) {
    const QJsonArray covered = result.value("covered").toArray();
    QStringList out;
    for (const QString& locale : languages)
        for (const QString& screen : screens)
            if (!covered.contains(locale + "/" + screen)) out << locale + "/" + screen;
    return out;
}

}  // namespace tarvello::app::wholeapp
