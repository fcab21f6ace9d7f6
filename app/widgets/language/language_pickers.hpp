#pragma once

// Choosing languages: the searchable practice-language picker over the type-ahead
// dropdown, and the compact interface-language menu of the sign-in, set-up and
// engine-blocked screens.

#include "data/app_languages.hpp"
#include "l10n/app_localizations.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"
#include "widgets/type_ahead_dropdown.hpp"

#include <QWidget>

#include <functional>

class QMenu;
class QToolButton;

namespace tarvello::app {

// What a language entry shows: the language's flag label (its flag and `name`) in the
// dropdown's entry style and, for a stage that is not blank, 8 of space and its stage badge;
// the flag label takes at most the room the badge leaves.
TypeAheadContent languageEntryContent(const QString& languageCode, const QString& name,
                                      const QString& stage = {});

// One dropdown entry per option, in order: the filter matches the option's label, its
// code and (with `showStage`) the stage's localised word.

std::vector<TypeAheadDropdownEntry<QString>> searchableLanguagePickerEntries(
    const AppLocalizations& texts, const QList<PracticeLanguageOption>& options, bool showStage);

class SearchableLanguagePicker final : public QWidget {
  public:
    struct Config {
        QString value;
        QList<PracticeLanguageOption> options;
        std::function<void(const QString&)> onChanged;
        bool isExpanded = false;
        bool showStage = false;
    };
    explicit SearchableLanguagePicker(Config config, QWidget* parent = nullptr);
    TypeAheadDropdown<QString>* dropdown() const { return dropdown_; }

  private:
    TypeAheadDropdown<QString>* dropdown_;
};

// The interface language shown for a stored code: itself when it is one of the 13
// interface languages, else "en".
QString currentUiLanguage(const QString& stored);

inline constexpr int kUiLanguageMenuRowHeight = 48;

class UiLanguageSelector final : public QWidget {
  public:
    struct Config {
        // The settings store's interface language; without it the selector shows nothing.
        Notifier<QString>* uiLanguage = nullptr;
        std::function<void(const QString&)> setUiLanguage;
    };
    explicit UiLanguageSelector(Config config, QWidget* parent = nullptr);
    QToolButton* button() const { return button_; }
    QString shownCode() const;
    // The menu a press opens under the button: one checked item per interface language.
    QMenu* buildMenu();

  protected:
    void changeEvent(QEvent*) override;

  private:
    void refresh();
    Config config_;
    QToolButton* button_ = nullptr;
    Subscription sub_;
};

}  // namespace tarvello::app
