#pragma once

// The front of the interface catalogue: choosing the catalogue of a locale, the delegate
// that loads it, and the localisation scope through which every screen reads it
// (`AppLocalizations::of`). A scope lives on the UI thread; catalogues are immutable.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <stdexcept>

#include "l10n/app_localizations.hpp"
#include "util/core/notifier.hpp"

class QLocale;
class QWidget;

namespace tarvello::app {

// A locale as language, optional script and optional country codes, exactly as written
// ("de_AT", "zh_Hant_TW"); no case is changed.
struct AppLocale {
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    // Parses "de", "de_AT", "pt-BR", "zh_Hant_TW".
    static AppLocale fromTag(QStringView tag);
    static AppLocale fromQLocale(const QLocale& locale);
    // Language, then "_" and the country where there is one.
    QString toString() const;
    bool operator==(const AppLocale&) const = default;
};

// The lookup failed for a locale that has no catalogue.
class LocalizationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The thirteen interface languages, in the order the lookup tests them.
const QStringList& supportedLocaleCodes();

// The language code after the table of deprecated language subtags ("iw" → "he").
QString canonicalLanguageCode(const QString& code);

// A new catalogue for the locale's language (country and script ignored); throws
// LocalizationError for a language without one.
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale& locale);

// The catalogue `widget` reads, as `AppLocalizations::of` finds it (its scope's, else the one the
// root view published), kept alive for as long as the caller holds it: for texts that are read
// later or on another thread. Without a widget: the published one.
std::shared_ptr<const AppLocalizations> sharedAppLocalizationsOf(const QWidget* widget);
// The catalogue the root view published, for code that holds no widget (a reader on a pool
// thread, a session's texts before it has a screen); the catalogue's own default before any.
// Safe from any thread.
std::shared_ptr<const AppLocalizations> publishedAppLocalizations();

// How the UI loads catalogues: synchronously, and only when the locale changes.
class AppLocalizationsDelegate {
  public:
    bool isSupported(const AppLocale& locale) const;
    std::shared_ptr<const AppLocalizations> load(const AppLocale& locale) const {
        return lookupAppLocalizations(locale);
    }
    bool shouldReload(const AppLocalizationsDelegate&) const { return false; }
};

// Holds the catalogue for the widget tree under `root`. Changing the locale loads the new
// catalogue and sends QEvent::LanguageChange to the root and every widget below it before
// returning, so open screens show the new texts in the same turn of the event loop.
class LocalizationScope : public QObject {
  public:
    LocalizationScope(QWidget* root, const AppLocale& locale);

    // Follows the interface-language setting ("de", "ja", ...); a code without a
    // catalogue gives English, as the interface-language mapping does.
    void followInterfaceLanguage(Notifier<QString>& uiLanguage);

    void setLocale(const AppLocale& locale);
    const AppLocale& locale() const { return locale_; }
    const AppLocalizations& catalogue() const { return *catalogue_; }
    std::shared_ptr<const AppLocalizations> sharedCatalogue() const { return catalogue_; }

    // The scope on `widget` or its nearest ancestor, or null.
    static LocalizationScope* nearest(const QWidget* widget);

    // Makes this scope's catalogue, now and after each change of locale, the process's
    // current one: what a widget outside every scope reads (the root view publishes its own), and
    // what Qt's own words ("Close", "Cancel", "OK") are translated from.
    void publish();
    // The catalogue published last; null before any. Safe from any thread; a catalogue once
    // published stays alive, so the reference `AppLocalizations::of` hands out never dangles.
    static std::shared_ptr<const AppLocalizations> published();

  private:
    void retranslate_();
    void applyTextLocale_();

    QPointer<QWidget> root_;
    AppLocale locale_;
    AppLocalizationsDelegate delegate_;
    std::shared_ptr<const AppLocalizations> catalogue_;
    bool published_ = false;
    Subscription uiLanguageSubscription_;
};

}  // namespace tarvello::app
