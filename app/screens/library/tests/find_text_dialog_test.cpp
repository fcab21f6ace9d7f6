#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "screens/library/find_text_dialog.hpp"
#include "screens/library/tests/shelf_fixture.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_search_field.hpp"

namespace tarvello::app {
namespace {

using namespace shelf_test;
using testsupport::HttpRoute;
using testsupport::LocalHttpServer;

TvDialogHost* findShownDialog(const QString& name) {
    spinUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* h = dynamic_cast<TvDialogHost*>(w); h && h->objectName() == name && h->isVisible())
                    return true;
            return false;
        },
        5000);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = dynamic_cast<TvDialogHost*>(w); h && h->objectName() == name && h->isVisible())
            return h;
    return nullptr;
}

QString prose(int sentences) {
    QStringList out;
    for (int i = 0; i < sentences; ++i) out << QStringList(10, "sea").join(' ') + '.';
    return out.join(' ');
}

// The shelf with the library's five sources, all served by one local server: the book
// catalogue answers, the MediaWiki sites have no routes and so fail.
struct FinderWorld {
    ShelfAccount account;
    LocalHttpServer server;
    std::shared_ptr<CompositeTextFinder> finder;
    FinderWorld() {
        EXPECT_TRUE(server.listen());
        finder = CompositeTextFinder::standard(
            {server.url(""), QStringLiteral("https://www.gutenberg.org"), server.url("/{site}/{lang}")});
    }
    void serveBooks(const QList<int>& ids) {
        QStringList results;
        for (int id : ids)
            results
                << QString(
                       R"({"id": %1, "title": "Book %1", "media_type": "Text", "authors": [{"name": "Anon"}],
                                  "formats": {"text/plain; charset=utf-8": "%2/%1.txt"}})")
                       .arg(id)
                       .arg(server.url(""));
        HttpRoute r = HttpRoute::answer(200, ("{\"results\": [" + results.join(',') + "]}").toUtf8());
        r.contentType = "application/json";
        server.setRoute("/books/", r);
    }
    void serveText(int id) {
        server.setRoute(
            QString("/%1.txt").arg(id),
            HttpRoute::answer(200, ("*** START OF THE PROJECT GUTENBERG EBOOK X ***\n\n" + prose(12) +
                                    "\n\n*** END OF THE PROJECT GUTENBERG EBOOK X ***\n")
                                       .toUtf8()));
    }
};

QAbstractButton* namedButton(QWidget* root, const QString& name) {
    return root->findChild<QAbstractButton*>(name);
}

// The query's clear button is there only while there is a query; the results pane takes the
// dialog's height, so a wide window shows several proposals at once.
TEST(FindTextDialogTest, TheClearButtonFollowsTheQueryAndTheResultsFillTheDialog) {
    for (const QSize size : {QSize(1600, 900), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        FinderWorld world;
        world.serveBooks({84, 85, 86, 87, 88, 89});
        ShelfWindow window(size);
        ScriptShelfEnv env = world.account.env();
        env.finder = world.finder;
        auto* shelf = window.hold(new ScriptShelfScreen(env, {}, &window));
        ASSERT_TRUE(spinUntil([&] { return shelf->isLoaded(); }));
        QTest::mouseClick(namedButton(&window, "shelf-find-text"), Qt::LeftButton);
        TvDialogHost* host = findShownDialog("find-text-dialog-host");
        ASSERT_NE(host, nullptr);
        auto* query = host->findChild<QLineEdit*>("find-text-query");
        QAbstractButton* clear = namedButton(host, "find-text-query-clear");
        ASSERT_NE(query, nullptr);
        ASSERT_NE(clear, nullptr);
        EXPECT_FALSE(clear->isVisible());
        QTest::keyClicks(query, "garden");
        EXPECT_TRUE(clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_EQ(query->text(), "");
        EXPECT_FALSE(clear->isVisible());

        QTest::mouseClick(namedButton(host, "find-text-search"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil(
            [&] { return namedButton(host, "find-proposal-action-project-gutenberg::89") != nullptr; }));
        testing::settle();
        auto* results = host->findChild<QWidget*>("find-text-results");
        ASSERT_NE(results, nullptr);
        const QWidget* pane = results->parentWidget();  // the scroll area's viewport
        const QWidget* card = host->findChild<FindTextDialog*>()->parentWidget();
        // The dialog stands at its full height: 760 where the window allows, the window's less
        // its margins where not.
        EXPECT_GE(card->height(), std::min(760, size.height() - 80)) << card->height();
        if (size.width() >= 1000) {
            int shown = 0;
            for (int id = 84; id <= 89; ++id) {
                QWidget* action =
                    namedButton(host, QString("find-proposal-action-project-gutenberg::%1").arg(id));
                const QRect inPane(action->mapTo(pane, QPoint(0, 0)), action->size());
                if (pane->rect().contains(inPane)) ++shown;
            }
            EXPECT_GE(shown, 3) << "pane " << pane->height() << " px";
        } else {
            EXPECT_GE(pane->height(), 80);
        }
        saveGallery(*host, QString("find-text-results-light-%1").arg(size.width()));
        host->reject();
        testing::settle();
    }
}

TEST(FindTextDialogTest, SearchImportOpenAndTheImportJoinsTheShelf) {
    FinderWorld world;
    world.serveBooks({84, 85});
    world.serveText(84);  // 85's download fails
    ShelfWindow window({1280, 900});
    ScriptShelfEnv env = world.account.env();
    env.finder = world.finder;
    auto* shelf = window.hold(new ScriptShelfScreen(env, {}, &window));
    ASSERT_TRUE(spinUntil([&] { return shelf->isLoaded(); }));
    QTest::mouseClick(namedButton(&window, "shelf-find-text"), Qt::LeftButton);
    TvDialogHost* host = findShownDialog("find-text-dialog-host");
    ASSERT_NE(host, nullptr);
    auto* dialog = host->findChild<FindTextDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->selectedSources().size(), 5) << "every source serves English";
    EXPECT_EQ(host->findChild<QLabel*>("find-text-empty")->text(),
              "Search by topic, or ask for a random readable excerpt.");
    saveGallery(*host, "find-text-light-1280");

    // Deselecting every source disables the search and says why; the choice is remembered.
    for (const auto& source : dialog->availableSources())
        QTest::mouseClick(namedButton(host, "find-source-" + source.id), Qt::LeftButton);
    EXPECT_EQ(host->findChild<QLabel*>("find-text-sources")->text(), "Select at least one source to search.");
    ASSERT_NE(host->findChild<QLineEdit*>("find-text-query"), nullptr);
    EXPECT_FALSE(host->findChild<QLineEdit*>("find-text-query")->isEnabled());
    EXPECT_FALSE(namedButton(host, "find-text-search")->isEnabled());
    EXPECT_FALSE(namedButton(host, "find-text-surprise")->isEnabled());
    QTest::mouseClick(namedButton(host, "find-source-wikipedia"), Qt::LeftButton);
    QTest::mouseClick(namedButton(host, "find-source-project-gutenberg"), Qt::LeftButton);
    EXPECT_EQ(world.account.prefs->getStringList(FindTextDialog::kSourcesKey),
              QStringList({"project-gutenberg", "wikipedia"}))
        << "in the sources' order";
    EXPECT_EQ(host->findChild<QLabel*>("find-text-sources")->text(),
              "Searching Project Gutenberg, Wikipedia.");

    QTest::mouseClick(namedButton(host, "find-text-search"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] { return namedButton(host, "find-proposal-action-project-gutenberg::84") != nullptr; }));
    saveGallery(*host, "find-text-results-light-1280");

    // A failed download keeps the proposal and says the source failed.
    QTest::mouseClick(namedButton(host, "find-proposal-action-project-gutenberg::85"), Qt::LeftButton);
    TvDialogHost* alert = findShownDialog("find-text-alert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->findChild<QLabel*>("find-text-alert-body")->text(),
              "Source search failed. Check connection and try again.");
    QTest::mouseClick(namedButton(alert, "find-text-alert-ok"), Qt::LeftButton);
    EXPECT_NE(namedButton(host, "find-proposal-action-project-gutenberg::85"), nullptr);

    // Import, then Open: the text is stored, the shelf shows it under Imported and reads it.
    QTest::mouseClick(namedButton(host, "find-proposal-action-project-gutenberg::84"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        auto* b = namedButton(host, "find-proposal-action-project-gutenberg::84");
        return b && b->isEnabled() && static_cast<TvDialogButton*>(b)->config().label == "Open";
    }));
    const auto stored = awaitShelf(world.account.ownTexts->load());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.first().id.startsWith("imported-project-gutenberg-84-"));
    EXPECT_EQ(stored.first().folder, "Imported texts");
    ASSERT_TRUE(spinUntil([&] { return shelf->shownEntries().size() == 1; }));
    EXPECT_EQ(shelf->filter().category, "Imported");
    EXPECT_EQ(shelf->shownEntries().first().script.id, stored.first().id);
    EXPECT_EQ(TvSnackBar::shownIn(shelf)->text(), "Imported \"Book 84\".");
    QTest::mouseClick(namedButton(host, "find-proposal-action-project-gutenberg::84"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return world.account.read.size() == 1; }));
    EXPECT_EQ(world.account.read.first().id, stored.first().id);

    // Every selected source failing fails the search.
    world.server.removeRoute("/books/");
    QTest::mouseClick(namedButton(&window, "shelf-find-text"), Qt::LeftButton);
    host = findShownDialog("find-text-dialog-host");
    ASSERT_NE(host, nullptr);
    QTest::mouseClick(namedButton(host, "find-text-surprise"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return host->findChild<QLabel*>("find-text-failed") != nullptr; }));
    EXPECT_EQ(host->findChild<QLabel*>("find-text-failed")->text(),
              "Source search failed. Check connection and try again.");
    host->reject();
}

// A text that arrives whole but cannot be practised is not a network failure: a book in another
// encoding says so by name, an empty file and a web page say theirs, each in the interface
// language (what the cutting said goes to the log), and each leaves the list, so Import does not
// fetch it again. The import goes through the library's real sources against the local server.
TEST(FindTextDialogTest, ATextThatCameButCannotBeReadLeavesTheListWithItsReason) {
    FinderWorld world;
    world.serveBooks({84, 85, 86});
    const QByteArray latin1 = "*** START OF THE PROJECT GUTENBERG EBOOK X ***\n\nCaf\xE9 " +
                              prose(12).toLatin1() + "\n\n*** END OF THE PROJECT GUTENBERG EBOOK X ***\n";
    world.server.setRoute("/84.txt", HttpRoute::answer(200, latin1));
    world.server.setRoute("/85.txt", HttpRoute::answer(200, QByteArray()));
    HttpRoute page = HttpRoute::answer(200, "<!DOCTYPE html><html><body>Sign in</body></html>");
    page.contentType = "text/html";
    world.server.setRoute("/86.txt", page);
    ShelfWindow window({1280, 900});
    ScriptShelfEnv env = world.account.env();
    env.finder = world.finder;
    auto* shelf = window.hold(new ScriptShelfScreen(env, {}, &window));
    ASSERT_TRUE(spinUntil([&] { return shelf->isLoaded(); }));
    QTest::mouseClick(namedButton(&window, "shelf-find-text"), Qt::LeftButton);
    TvDialogHost* host = findShownDialog("find-text-dialog-host");
    ASSERT_NE(host, nullptr);
    QTest::mouseClick(namedButton(host, "find-text-search"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] { return namedButton(host, "find-proposal-action-project-gutenberg::86") != nullptr; }));
    const struct {
        int book;
        QString reason;
    } cases[] = {
        {84,
         "\"Book 84\" is not written in UTF-8, the text encoding Tarvello reads, so it cannot be imported. "
         "Choose another text."},
        {85,
         "The source file did not download or did not contain a readable practice excerpt. That result has "
         "been removed from this list.\n\nThis text has no passage of prose long enough to practise with."},
        {86,
         "This source sent a web page instead of a plain text: perhaps an error page, or a network asking "
         "you to sign in. Try again later or choose another text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        const QString action = QString("find-proposal-action-project-gutenberg::%1").arg(c.book);
        const int fetchesBefore = int(world.server.requests().size());
        QTest::mouseClick(namedButton(host, action), Qt::LeftButton);
        TvDialogHost* alert = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (alert = findShownDialog("find-text-alert")) != nullptr; }));
        const QString body = alert->findChild<QLabel*>("find-text-alert-body")->text();
        EXPECT_EQ(body, c.reason);
        EXPECT_EQ(int(world.server.requests().size()), fetchesBefore + 1);
        QTest::mouseClick(namedButton(alert, "find-text-alert-ok"), Qt::LeftButton);
        testing::settle();
        EXPECT_EQ(namedButton(host, action), nullptr) << "the proposal left the list";
    }
    const QList<CaptureLogEntry> log = CaptureLog::instance().snapshot();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const CaptureLogEntry& e) {
        return e.event == u"find_text.import.failed" &&
               e.data.value(0).second.toString().contains("no prose");
    })) << "the cutting's own words are logged";
    saveGallery(*host, "find-text-refused-light-1280");
    host->reject();
}

// In a phone-size window the query row stacks: the card is as tall as the stacked rows need,
// so the field, the length box and the buttons each keep their own band.
TEST(FindTextDialogTest, ThePhoneSizeCardHoldsTheStackedQueryRows) {
    FinderWorld world;
    // Opened in a wide window, then narrowed, as a learner resizing it would.
    ShelfWindow window({1600, 900});
    ScriptShelfEnv env = world.account.env();
    env.finder = world.finder;
    auto* shelf = window.hold(new ScriptShelfScreen(env, {}, &window));
    ASSERT_TRUE(spinUntil([&] { return shelf->isLoaded(); }));
    namedButton(&window, "shelf-find-text")->click();
    TvDialogHost* host = findShownDialog("find-text-dialog-host");
    ASSERT_NE(host, nullptr);
    testing::settle();
    window.resize(390, 720);
    testing::settle();
    auto* card = childOfType<TvDialog>(host);
    ASSERT_NE(card, nullptr);
    EXPECT_GE(card->height(), card->minimumSizeHint().height());
    QList<QRect> bands;
    for (const char* key :
         {"find-text-query", "find-text-length", "find-text-search", "find-text-surprise"}) {
        QWidget* w = host->findChild<QWidget*>(key);
        ASSERT_NE(w, nullptr) << key;
        // The search field's key names its line edit; its box is the field around it.
        if (qobject_cast<QLineEdit*>(w))
            while (w && !dynamic_cast<TvSearchField*>(w)) w = w->parentWidget();
        ASSERT_NE(w, nullptr) << key;
        const QRect r(w->mapTo(card, QPoint(0, 0)), w->size());
        EXPECT_TRUE(card->rect().contains(r)) << key;
        EXPECT_GE(r.height(), w->minimumSizeHint().height()) << key;
        for (const QRect& b : bands) EXPECT_FALSE(b.intersects(r)) << key;
        bands << r;
    }
}

TEST(FindTextDialogTest, StoredSourcesNoLongerAvailableLeaveEverySourceSelected) {
    FinderWorld world;
    (void)world.account.prefs->setStringList(FindTextDialog::kSourcesKey, {"gone"});
    (void)world.account.prefs->setString(FindTextDialog::kLengthKey, "twoMinutes");
    ShelfWindow window({900, 800});
    FindTextDialog dialog(
        {world.finder, "fr-FR", world.account.prefs.get(), {}}, [](std::optional<Script>) {}, &window);
    EXPECT_EQ(dialog.selectedSources().size(), dialog.availableSources().size());
    EXPECT_EQ(dialog.length(), PracticeLength::twoMinutes);
    EXPECT_EQ(world.account.prefs->getStringList(FindTextDialog::kSourcesKey), QStringList({"gone"}))
        << "opening never writes";
}

}  // namespace
}  // namespace tarvello::app
