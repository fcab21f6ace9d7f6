#include "l10n/localization.hpp"
#include "l10n/scope_faults.hpp"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <mutex>
#include <vector>

#include "data/app_languages.hpp"

namespace tarvello::app {

namespace {

// The deprecated language subtags of the IANA language-subtag registry with their
// preferred values. None leads to an interface language; the table decides only what
// an unsupported locale is called.
const QHash<QString, QString>& deprecatedLanguageCodes() {
    static const QHash<QString, QString> table = {
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
        {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
        {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
        {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
        {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
        {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
        {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
        {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
        {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
        {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
        {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
        {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return table;
}

std::shared_ptr<const AppLocalizations> create(const QString& code) {
    if (code == u"de") return std::make_shared<AppLocalizationsDe>();
    if (code == u"en") return std::make_shared<AppLocalizationsEn>();
    if (code == u"es") return std::make_shared<AppLocalizationsEs>();
    if (code == u"fr") return std::make_shared<AppLocalizationsFr>();
    if (code == u"it") return std::make_shared<AppLocalizationsIt>();
    if (code == u"ja") return std::make_shared<AppLocalizationsJa>();
    if (code == u"ko") return std::make_shared<AppLocalizationsKo>();
    if (code == u"lt") return std::make_shared<AppLocalizationsLt>();
    if (code == u"nl") return std::make_shared<AppLocalizationsNl>();
    if (code == u"pt") return std::make_shared<AppLocalizationsPt>();
    if (code == u"ru") return std::make_shared<AppLocalizationsRu>();
    if (code == u"tr") return std::make_shared<AppLocalizationsTr>();
    if (code == u"zh") return std::make_shared<AppLocalizationsZh>();
    return nullptr;
}

template <typename Test>
bool allOf(QStringView s, Test test) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), test);
}

bool isLetters(QStringView s) {
    return allOf(s, [](QChar c) { return c.isLetter(); });
}
bool isDigits(QStringView s) {
    return allOf(s, [](QChar c) { return c.isDigit(); });
}

}  // namespace

AppLocale AppLocale::fromTag(QStringView tag) {
    AppLocale locale;
    const QList<QStringView> parts =
        tag.split(QChar(u'_')).size() > 1 ? tag.split(QChar(u'_')) : tag.split(QChar(u'-'));
    if (parts.isEmpty()) return locale;
    locale.languageCode = parts[0].toString();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        if (part.size() == 4 && isLetters(part) && locale.scriptCode.isEmpty() &&
            locale.countryCode.isEmpty()) {
            locale.scriptCode = part.toString();
        } else if ((part.size() == 2 && isLetters(part)) || (part.size() == 3 && isDigits(part))) {
            if (locale.countryCode.isEmpty()) locale.countryCode = part.toString();
        }
    }
    return locale;
}

AppLocale AppLocale::fromQLocale(const QLocale& locale) {
    AppLocale out;
    out.languageCode = QLocale::languageToCode(locale.language());
    return out;
}

QString AppLocale::toString() const {
    return countryCode.isEmpty() ? languageCode : languageCode + u'_' + countryCode;
}

const QStringList& supportedLocaleCodes() {
    static const QStringList codes = {"de", "en", "es", "fr", "it", "ja", "ko",
                                      "lt", "nl", "pt", "ru", "tr", "zh"};
    return codes;
}

QString canonicalLanguageCode(const QString& code) {
    return deprecatedLanguageCodes().value(code, code);
}

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale& locale) {
    AppLocale canonical = locale;
    canonical.languageCode = canonicalLanguageCode(locale.languageCode);
    for (const QString& code : supportedLocaleCodes()) {
        if (canonical.languageCode == code) return create(code);
    }
    throw LocalizationError(
        QStringLiteral(
            "AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely an issue "
            "with the catalogue generator (app/l10n/generate_catalogue.py). Please file an issue with a "
            "reproducible sample and the catalogue files that were used.")
            .arg(locale.toString())  // as asked for: "iw" names itself, not "he"
            .toStdString());
}

bool AppLocalizationsDelegate::isSupported(const AppLocale& locale) const {
    return supportedLocaleCodes().contains(canonicalLanguageCode(locale.languageCode));
}

namespace {

// Installed on the UI thread at start-up; a fault may be reported from any thread.
std::mutex& scopeFaultMutex() {
    static std::mutex mutex;
    return mutex;
}

ScopeFaultReporter& scopeFaultReporter() {
    static ScopeFaultReporter reporter;
    return reporter;
}

// How a widget is named in a report: its key, else its class, with the keys of the first
// named ancestors so that the builder can be found.
// Off the UI thread only the widget's class is read: its ancestors may be the UI thread's.
QString describe(const QWidget* widget) {
    if (widget == nullptr) return QStringLiteral("(null)");
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" (thread ") +
               QThread::currentThread()->objectName() + u')';
    QStringList names;
    for (const QWidget* w = widget; w && names.size() < 3; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty())
            names.append(name);
        else if (w == widget || !w->parentWidget())  // the widget, and the window it is in
            names.append(QString::fromLatin1(w->metaObject()->className()));
    }
    // An unnamed widget outside every window is found by the first named widget it holds.
    if (names.size() == 1 && widget->objectName().isEmpty() && !widget->parentWidget()) {
        for (const QObject* child : widget->findChildren<QObject*>()) {
            if (!child->objectName().isEmpty() && child->isWidgetType())
                return names.front() + QStringLiteral(" > ") + child->objectName();
        }
    }
    return names.join(QStringLiteral(" < "));
}

}  // namespace

ScopeFaultReporter setScopeFaultReporter(ScopeFaultReporter reporter) {
    std::lock_guard lock(scopeFaultMutex());
    ScopeFaultReporter previous = std::move(scopeFaultReporter());
    scopeFaultReporter() = std::move(reporter);
    return previous;
}

void reportScopeFault(const QString& scope, const QWidget* widget) {
    const QString name = describe(widget);
    ScopeFaultReporter reporter;
    {
        std::lock_guard lock(scopeFaultMutex());
        reporter = scopeFaultReporter();
    }
    if (reporter) {
        reporter(scope, name);
        return;
    }
    qWarning().noquote() << "tarvello: no" << scope << "scope above widget" << name;
}

namespace {

struct Published {
    std::mutex mutex;
    std::shared_ptr<const AppLocalizations> current;
    std::vector<std::shared_ptr<const AppLocalizations>> kept;  // every one handed out, for good
};

Published& published() {
    static Published* p = new Published;  // never torn down: widgets may ask during exit
    return *p;
}

QWidget* topOf(const QWidget* widget) {
    auto* top = const_cast<QWidget*>(widget);
    while (top->parentWidget()) top = top->parentWidget();
    return top;
}

// Pages and cards are often built before they are put into the window, so while they are being
// built no scope is above them yet. That is no fault: they read the published catalogue, and
// should their tree join a scope of another language it is sent a language change, so every
// widget in it builds its texts from the scope it ended up in (the root's scope is the published
// one: nothing is built twice in the App). A tree that is shown as a window of its own, or put
// into a shown window, without a scope above it is the fault, and is reported then. UI thread
// only.
class DetachedTrees : public QObject {
  public:
    static DetachedTrees& instance() {
        static auto* trees = new DetachedTrees;  // never torn down: widgets may ask during exit
        return *trees;
    }

    // `asked` found no scope while its tree, under `top`, is in no shown window, and was answered
    // in `locale`.
    void watch(QWidget* top, const QWidget* asked, const QString& locale) {
        if (auto it = trees_.find(top); it != trees_.end()) {
            if (it->locale != locale) it->locale.clear();  // answered in two languages: build again
            return;
        }
        trees_.insert(top, {QPointer<const QWidget>(asked), locale});
        top->installEventFilter(this);
        connect(top, &QObject::destroyed, this, [this, top] { trees_.remove(top); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::ParentChange && type != QEvent::Show) || !trees_.contains(watched) ||
            !watched->isWidgetType())
            return false;
        auto* tree = static_cast<QWidget*>(watched);
        if (LocalizationScope* scope = LocalizationScope::nearest(tree)) {
            // After the reparenting is done: the tree's widgets may rebuild their children.
            if (unwatch(tree).locale != scope->catalogue().localeName())
                QCoreApplication::postEvent(tree, new QEvent(QEvent::LanguageChange));
            return false;
        }
        QWidget* top = topOf(tree);
        if (type == QEvent::Show || top->isVisible()) {
            const Tree was = unwatch(tree);
            reportScopeFault(QStringLiteral("localization"), was.asked ? was.asked.data() : tree);
        } else if (top != tree) {
            // Put into another tree that is still being built: that one takes the watch.
            const Tree was = unwatch(tree);
            watch(top, was.asked ? was.asked.data() : tree, was.locale);
        }
        return false;
    }

  private:
    struct Tree {
        QPointer<const QWidget> asked;  // the first widget that asked, named if it is a fault
        QString locale;                 // what it was answered in; empty: more than one
    };

    Tree unwatch(QWidget* tree) {
        tree->removeEventFilter(this);
        disconnect(tree, &QObject::destroyed, this, nullptr);
        return trees_.take(tree);
    }

    QHash<const QObject*, Tree> trees_;
};

// Qt's own words that the App's controls show (the close of a dialog or a search field, the
// buttons of Qt's dialogs, the keys of a shortcut as QKeySequence's native text names them),
// answered from the published catalogue: in the interface language, and in the new one after a
// change, without a translator file of Qt's.
class ToolkitTexts final : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (source == nullptr) return {};
        const std::shared_ptr<const AppLocalizations> t = LocalizationScope::published();
        if (!t) return {};
        if (qstrcmp(context, "QPlatformTheme") == 0) {
            if (qstrcmp(source, "Close") == 0) return t->commonClose();
            if (qstrcmp(source, "Cancel") == 0) return t->commonCancel();
            if (qstrcmp(source, "OK") == 0) return t->commonOk();
        } else if (qstrcmp(context, "QShortcut") == 0) {
            using Key = QString (AppLocalizations::*)() const;
            static const std::pair<const char*, Key> keys[] = {
                {"Ctrl", &AppLocalizations::shortcutKeyCtrl},
                {"Shift", &AppLocalizations::shortcutKeyShift},
                {"Alt", &AppLocalizations::shortcutKeyAlt},
                {"Meta", &AppLocalizations::shortcutKeyMeta},
                {"Space", &AppLocalizations::shortcutKeySpace},
                {"Esc", &AppLocalizations::shortcutKeyEsc},
                {"Tab", &AppLocalizations::shortcutKeyTab},
                {"Del", &AppLocalizations::shortcutKeyDel},
                {"Enter", &AppLocalizations::shortcutKeyEnter},
                {"Return", &AppLocalizations::shortcutKeyEnter}};
            for (const auto& [name, key] : keys)
                if (qstrcmp(source, name) == 0) return ((*t).*key)();
        }
        return {};
    }
};

void installToolkitTexts() {
    static bool installed = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app || QThread::currentThread() != app->thread()) return;
    installed = true;
    QCoreApplication::installTranslator(new ToolkitTexts(app));
}

}  // namespace

std::shared_ptr<const AppLocalizations> publishedAppLocalizations() {
    // The catalogue's own default, only before any root view has published one.
    static const std::shared_ptr<const AppLocalizations> fallback = std::make_shared<AppLocalizationsEn>();
    std::shared_ptr<const AppLocalizations> current = LocalizationScope::published();
    return current ? current : fallback;
}

std::shared_ptr<const AppLocalizations> sharedAppLocalizationsOf(const QWidget* widget) {
    // No widget to find a scope from (a control built before it has a parent): the process's.
    if (!widget) return publishedAppLocalizations();
    // Scopes live on the UI thread: a widget elsewhere (a fault of its own) does not walk them.
    const QCoreApplication* app = QCoreApplication::instance();
    const bool onUiThread = !app || QThread::currentThread() == app->thread();
    if (onUiThread) {
        if (LocalizationScope* scope = LocalizationScope::nearest(widget)) return scope->sharedCatalogue();
    }
    // The interface language the learner chose, not English by accident.
    const std::shared_ptr<const AppLocalizations> answer = publishedAppLocalizations();
    QWidget* top = onUiThread && app && widget ? topOf(widget) : nullptr;
    if (top && !top->isVisible())
        DetachedTrees::instance().watch(top, widget, answer->localeName());
    else
        reportScopeFault(QStringLiteral("localization"), widget);
    return answer;
}

const AppLocalizations& AppLocalizations::of(const QWidget* widget) {
    if (!widget) reportScopeFault(QStringLiteral("localization"), widget);
    // The scope's, a published or the default catalogue: each outlives the reference.
    return *sharedAppLocalizationsOf(widget);
}

void LocalizationScope::publish() {
    published_ = true;
    {
        Published& p = tarvello::app::published();
        std::lock_guard lock(p.mutex);
        p.current = catalogue_;
        if (std::find(p.kept.begin(), p.kept.end(), catalogue_) == p.kept.end()) p.kept.push_back(catalogue_);
    }
    installToolkitTexts();
}

std::shared_ptr<const AppLocalizations> LocalizationScope::published() {
    Published& p = tarvello::app::published();
    std::lock_guard lock(p.mutex);
    return p.current;
}

LocalizationScope::LocalizationScope(QWidget* root, const AppLocale& locale)
    : QObject(root), root_(root), locale_(locale), catalogue_(delegate_.load(locale)) {
    setObjectName(QStringLiteral("tarvello-localization-scope"));
    applyTextLocale_();
}

void LocalizationScope::followInterfaceLanguage(Notifier<QString>& uiLanguage) {
    const auto apply = [this](const QString& code) {
        setLocale(AppLocale::fromQLocale(localeForUiLanguage(code)));
    };
    apply(uiLanguage.value());
    uiLanguageSubscription_ = uiLanguage.listen(apply);
}

void LocalizationScope::setLocale(const AppLocale& locale) {
    // Only a change of locale loads a catalogue; the delegate never asks to reload.
    if (locale == locale_) return;
    auto catalogue = delegate_.load(locale);
    locale_ = locale;
    catalogue_ = std::move(catalogue);
    if (published_) publish();
    applyTextLocale_();
    retranslate_();
}

void LocalizationScope::applyTextLocale_() {
    // The design kit's capitals and Qt's own controls read the language from the widget tree.
    if (root_) root_->setLocale(QLocale(catalogue_->localeName()));
}

void LocalizationScope::retranslate_() {
    if (!root_) return;
    // QWidget hands a LanguageChange on to each of its children, so the root is enough.
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(root_, &event);
}

LocalizationScope* LocalizationScope::nearest(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        for (QObject* child : w->children()) {
            if (auto* scope = dynamic_cast<LocalizationScope*>(child)) return scope;
        }
    }
    return nullptr;
}

}  // namespace tarvello::app
