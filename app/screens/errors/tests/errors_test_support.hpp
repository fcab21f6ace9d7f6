/*
 * Stores slips in a real database, builds the Env through which an ErrorsScreen reads them, and
 * records what the screen hands out. addSlip() and storedMyWords() each open a library of their
 * own and close it again, so a test and the screen meet only in the stored data. The callbacks of
 * env() hold the address of the world, which therefore has to outlive every screen built from it.
 * After creating a screen, wait with loaded() before looking at its tabs or clicking.
 */
#pragma once
// The review's world in tests: a real settings store and learner database of a guest account,
// slips written for each case, and what the screen handed on recorded.

#include <QLineEdit>

#include "engine/client/async.hpp"
#include "screens/errors/errors_screen.hpp"
#include "screens/training_hub/tests/hub_test_support.hpp"

namespace tarvello::app::testing {

// The switches are read at different times. `failMyWords` and the presence of `common` decide
// inside env() whether a callback is set, so set them before calling it. `failOpen` and `flagsOn`
// are read at each call and can change while the screen lives.
struct ErrorsWorld : StoreAccount {
    QStringList flagsOn;
    QList<QList<WordAggregate>> trained;
    QStringList practised;
    QList<ErrorsSoundCardRequest> soundCards;
    int historyOpened = 0;
    int drillSets = 0;
    bool failMyWords = false;
    bool failOpen = false;
    Notifier<std::int64_t> revision{0};
    std::optional<QList<CommonVocabularyWord>> common;  // none: the bundled vocabulary

    explicit ErrorsWorld(const QString& l2 = QStringLiteral("en-US")) {
        store->l1Language.set(QStringLiteral("de"));
        store->l2Language.set(l2);
    }
    // Worked out from the settings on each call, so it follows a change of language made by the
    // test.
    QString workspaceId() const { return ActiveWorkspace::fromSettings(*store).id; }
    // `times` accent slips of a word in the store's workspace, `daysAgo` days back.
    void addSlip(const char* token, const char* expected, const char* actual, int times = 1,
                 int daysAgo = 0) {
        // Closed again below before the method returns, so the slips are written by the time a
        // screen opens its own library.
        auto library = await(ErrorLibrary::open(account, NotationServices{}));
        engine::AccentMarker marker;
        marker.word = token;
        marker.expectedIpa = expected;
        marker.actualIpa = actual;
        marker.editDistance = 1;
        // Languages and workspace come from the same settings that storedMyWords() and the screen
        // use, so the slips land in the workspace being shown.
        PersistedCaptureContext context;
        context.l1Code = store->l1Language.value().toStdString();
        context.l2Code = store->l2Language.value().toStdString();
        context.workspaceId = workspaceId().toStdString();
        // The copies go in with one call and share one timestamp. `times` must not be negative,
        // since the cast would turn it into a huge size.
        std::vector<engine::AccentMarker> markers(std::size_t(times), marker);
        (void)await(library->addAccentMarkers(markers, QDateTime::currentDateTimeUtc().addDays(-daysAgo),
                                              std::nullopt, context));
        await(library->close());
    }
    // Reads the keys back through a fresh library, so a test sees what was really stored and not
    // what the screen holds in memory.
    std::set<std::string> storedMyWords() {
        auto library = await(ErrorLibrary::open(account, NotationServices{}));
        const std::set<std::string> keys = await(library->personalTrainingWordKeys(
            store->l2Language.value().toStdString(), workspaceId().toStdString()));
        await(library->close());
        return keys;
    }
    ErrorsScreen::Env env() {
        ErrorsScreen::Env e;
        e.settings = store.get();
        e.openLibrary = [this]() -> QFuture<std::shared_ptr<ErrorLibrary>> {
            // The error arrives through the future and is not thrown from the call. A test can
            // clear `failOpen` between two openings to go from a failure to a success.
            if (failOpen)
                return failedFuture<std::shared_ptr<ErrorLibrary>>(
                    std::make_exception_ptr(std::runtime_error("database is locked")));
            return ErrorLibrary::open(account, NotationServices{});
        };
        // An empty list still counts as set and gives an empty vocabulary. The list is read when
        // the callback runs, so `common` must not be reset after env().
        if (common)
            e.commonWords = [this](const QString&, const QString&) {
                return QtFuture::makeReadyFuture(*common);
            };
        e.featureEnabled = [this](const QString& f) { return flagsOn.contains(f); };
        e.trainWords = [this](QWidget*, const ActiveWorkspace&, const QList<WordAggregate>& words) {
            trained << words;
            return QtFuture::makeReadyFuture();
        };
        e.practiseWord = [this](QWidget*, const ActiveWorkspace&, const WordAggregate& w) {
            practised << QString::fromStdString(w.token);
            return QtFuture::makeReadyFuture();
        };
        // Without a failure the screen stores through the error library itself.
        if (failMyWords)
            e.setPersonalWord = [](bool, const WordAggregate&, const ActiveWorkspace&,
                                   const std::shared_ptr<std::set<std::string>>&) {
                return failedFuture<void>(std::make_exception_ptr(std::runtime_error("disk full")));
            };
        e.openSoundCard = [this](QWidget*, const ErrorsSoundCardRequest& r) {
            soundCards << r;
            return QtFuture::makeReadyFuture();
        };
        e.openTrainingHistory = [this](QWidget*) { ++historyOpened; };
        e.buildDrillSet = [this](QWidget*) { ++drillSets; };
        e.libraryRevision = &revision;
        return e;
    }
};

// The current load shown and laid out.
inline bool loaded(ErrorsScreen* screen) {
    // Waits for both the finished load and the removal of the loading widget, since the future
    // alone says nothing about what is on display. The result of the wait goes back to the test to
    // be checked.
    const bool done = spinUntil([screen] {
        return screen->currentLoad().isFinished() && named(screen, "errors-loading") == nullptr;
    });
    settle();
    return done;
}

inline QStringList visibleTabs(ErrorsScreen* screen) {
    // Only widgets that also carry a "count" property are taken as tabs. The prefix is cut off, so
    // "errors-tab-words" is listed as "words".
    QStringList out;
    for (QWidget* w : screen->findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1String("errors-tab-")) && w->property("count").isValid())
            out << w->objectName().mid(QStringLiteral("errors-tab-").size());
    return out;
}

inline void click(QWidget* w) {
    // On null this leaves click() before the pointer is used, but the calling test runs on.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

}  // namespace tarvello::app::testing
