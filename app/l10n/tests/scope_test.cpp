#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <mutex>
#include <thread>

#include "l10n/localization.hpp"
#include "l10n/scope_faults.hpp"
#include "qt_print.hpp"

namespace tarvello::app {
namespace {

// A label that reads its text from the catalogue, as every screen does.
class ProbeLabel : public QLabel {
  public:
    explicit ProbeLabel(QWidget* parent) : QLabel(parent) {}
    void retranslate() { setText(AppLocalizations::of(this).navHome()); }
    int retranslations = 0;

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++retranslations;
            retranslate();
        }
        QLabel::changeEvent(event);
    }
};

class LocalizationScopeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "app_l10n_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

TEST_F(LocalizationScopeTest, RetranslatesAnOpenWidgetInTheSameTurnWhenTheInterfaceLanguageChanges) {
    QWidget root;
    auto* scope = new LocalizationScope(&root, AppLocale::fromTag(u"en"));
    auto* page = new QWidget(&root);
    auto* probe = new ProbeLabel(page);
    new QVBoxLayout(page);
    probe->retranslate();
    root.show();
    ASSERT_EQ(probe->text(), lookupAppLocalizations(AppLocale::fromTag(u"en"))->navHome());

    Notifier<QString> uiLanguage(QStringLiteral("en"));
    scope->followInterfaceLanguage(uiLanguage);
    EXPECT_EQ(probe->retranslations, 0);  // the same language loads nothing

    uiLanguage.set(QStringLiteral("de"));
    // No event processing in between: the text changed inside set().
    EXPECT_EQ(probe->text(), "Start");
    EXPECT_EQ(probe->retranslations, 1);
    EXPECT_EQ(AppLocalizations::of(probe).localeName(), "de");

    uiLanguage.set(QStringLiteral("xx"));  // no such interface language: English
    EXPECT_EQ(probe->text(), lookupAppLocalizations(AppLocale::fromTag(u"en"))->navHome());
}

TEST_F(LocalizationScopeTest, KeepsItsCatalogueUntilTheLocaleChanges) {
    QWidget root;
    LocalizationScope* scope = new LocalizationScope(&root, AppLocale::fromTag(u"fr"));
    const auto before = scope->sharedCatalogue();
    scope->setLocale(AppLocale::fromTag(u"fr"));
    EXPECT_EQ(scope->sharedCatalogue(), before);
    // A locale without a catalogue is refused and leaves the scope as it was.
    EXPECT_THROW(scope->setLocale(AppLocale::fromTag(u"iw")), LocalizationError);
    EXPECT_EQ(scope->sharedCatalogue(), before);
    EXPECT_EQ(scope->locale(), AppLocale::fromTag(u"fr"));
}

TEST_F(LocalizationScopeTest, OfFindsTheNearestScopeThroughWindowsAndFallsBackToEnglishWhereThereIsNone) {
    QWidget outer;
    new LocalizationScope(&outer, AppLocale::fromTag(u"ja"));
    auto* inner = new QWidget(&outer);
    new LocalizationScope(inner, AppLocale::fromTag(u"it"));
    auto* leaf = new QLabel(inner);
    auto* sibling = new QLabel(&outer);
    // A dialog is a window of its own whose parent is the window it opens over.
    auto* dialog = new QDialog(&outer);
    auto* inDialog = new QLabel(dialog);
    EXPECT_EQ(AppLocalizations::of(leaf).localeName(), "it");
    EXPECT_EQ(AppLocalizations::of(sibling).localeName(), "ja");
    EXPECT_EQ(AppLocalizations::of(inDialog).localeName(), "ja");

    QStringList faults;
    const ScopeFaultReporter previous = setScopeFaultReporter(
        [&faults](const QString& scope, const QString& widget) { faults << scope + ": " + widget; });
    // A window of its own with no scope above it.
    QWidget orphan;
    orphan.setObjectName("orphan");
    auto* orphanChild = new QLabel(&orphan);
    orphan.show();
    EXPECT_EQ(AppLocalizations::of(orphanChild).localeName(), "en");
    EXPECT_EQ(AppLocalizations::of(nullptr).localeName(), "en");
    EXPECT_EQ(faults, QStringList({"localization: QLabel < orphan", "localization: (null)"}));
    setScopeFaultReporter(previous);
}

// A widget outside every scope (in a window of its own, or on a worker) reads the catalogue
// the root published, in the learner's language, and the fault is still reported,
// from whichever thread it happened on.
TEST(LocalizationFallback, OutsideEveryScopeTheRootsPublishedCatalogueAnswers) {
    QWidget window;
    LocalizationScope root(&window, AppLocale::fromTag(u"de"));
    root.publish();
    QStringList faults;
    std::mutex faultsMutex;
    const ScopeFaultReporter previous =
        setScopeFaultReporter([&](const QString& scope, const QString& widget) {
            std::lock_guard lock(faultsMutex);
            faults << scope + ": " + widget;
        });
    QWidget orphan;
    orphan.setObjectName("training-set-screen");
    orphan.show();
    const AppLocalizations& before = AppLocalizations::of(&orphan);
    EXPECT_EQ(before.localeName(), "de");
    EXPECT_EQ(before.navHome(), AppLocalizations::of(&window).navHome());

    root.setLocale(AppLocale::fromTag(u"fr"));  // the published catalogue follows the root
    EXPECT_EQ(AppLocalizations::of(&orphan).localeName(), "fr");
    EXPECT_EQ(before.localeName(), "de") << "a catalogue handed out stays alive";

    QString onWorker;
    std::thread worker([&onWorker] { onWorker = AppLocalizations::of(nullptr).localeName(); });
    worker.join();
    EXPECT_EQ(onWorker, "fr");
    EXPECT_EQ(faults, QStringList({"localization: training-set-screen", "localization: training-set-screen",
                                   "localization: (null)"}));
    setScopeFaultReporter(previous);
}

// Pages and cards are built before they are put into the window: while no scope is above them
// they read the published catalogue, and once their tree is under a scope of another language
// they build their texts again from it. Only a tree that ends up shown without a scope is reported, naming
// the widget that asked.
TEST_F(LocalizationScopeTest, ATreeBuiltAwayFromTheWindowTakesTheScopeItJoinsAndOnlyAShownOneIsAFault) {
    struct Case {
        const char* name;
        const char16_t* windowLocale;
        // Builds the page's tree away from `window`, then puts it wherever the case says.
        std::function<void(QWidget& window, QWidget* page, QWidget* bareWindow)> place;
        bool rebuilt;  // the probe built its text again, in German
        QStringList faults;
    };
    // The root published English, and the window the page goes into is German.
    QWidget publisher;
    LocalizationScope published(&publisher, AppLocale::fromTag(u"en"));
    published.publish();
    const QString german = AppLocalizationsDe().navHome();
    const QString english = AppLocalizationsEn().navHome();
    const QList<Case> cases{
        {"put into the window",
         u"de",
         [](QWidget& window, QWidget* page, QWidget*) { page->setParent(&window); },
         true,
         {}},
        {"into a card, then into the window",
         u"de",
         [](QWidget& window, QWidget* page, QWidget*) {
             auto* card = new QWidget;
             page->setParent(card);
             card->setParent(&window);
         },
         true,
         {}},
        {"into a layout of the window",
         u"de",
         [](QWidget& window, QWidget* page, QWidget*) { window.layout()->addWidget(page); },
         true,
         {}},
        {"shown as a window of its own",
         u"de",
         [](QWidget&, QWidget* page, QWidget*) { page->show(); },
         false,
         {"localization: probe < page"}},
        {"put into a shown window without a scope",
         u"de",
         [](QWidget&, QWidget* page, QWidget* bareWindow) { page->setParent(bareWindow); },
         false,
         {"localization: probe < page < bare-window"}},
        {"put into a window in the published language: nothing is built twice",
         u"en",
         [](QWidget& window, QWidget* page, QWidget*) { page->setParent(&window); },
         false,
         {}},
        {"never placed", u"de", [](QWidget&, QWidget*, QWidget*) {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList faults;
        const ScopeFaultReporter previous = setScopeFaultReporter(
            [&faults](const QString& scope, const QString& widget) { faults << scope + ": " + widget; });
        QWidget window;
        new LocalizationScope(&window, AppLocale::fromTag(c.windowLocale));
        new QVBoxLayout(&window);
        window.show();
        QWidget bareWindow;
        bareWindow.setObjectName("bare-window");
        bareWindow.show();
        auto* page = new QWidget;
        page->setObjectName("page");
        auto* probe = new ProbeLabel(page);
        probe->setObjectName("probe");
        probe->retranslate();
        EXPECT_EQ(probe->text(), english);
        c.place(window, page, &bareWindow);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        EXPECT_EQ(probe->text(), c.rebuilt ? german : english);
        EXPECT_EQ(probe->retranslations, c.rebuilt ? 1 : 0);
        EXPECT_EQ(faults, c.faults);
        if (!page->parent()) delete page;
        setScopeFaultReporter(previous);
    }
}

}  // namespace
}  // namespace tarvello::app
