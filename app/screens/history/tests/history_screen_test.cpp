#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "engine/db/app_database.hpp"
#include "screens/history/history_screen.hpp"
#include "widgets/tv_search_field.hpp"

namespace tarvello::app {
namespace {

template <class Done>
bool spin(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class HistoryScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opening = AppDatabase::openAt(dir_.filePath(AppDatabase::fileName()));
        ASSERT_TRUE(spin([&] { return opening.isFinished(); }));
        db_ = opening.result();
    }
    void TearDown() override {
        auto closing = AppDatabase::closeAllShared();
        db_.reset();
        spin([&] { return closing.isFinished(); });
    }
    void addTakes(int n) {
        auto opening = ErrorLibrary::openOn(db_, {});
        ASSERT_TRUE(spin([&] { return opening.isFinished(); }));
        auto library = opening.result();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < n; ++i) {
            Capture c;
            c.title = "Take " + std::to_string(i);
            c.startedAt = now.addSecs(-600LL * i);
            c.l2Code = std::string("fr-FR");
            c.transcriptJson = "{}";
            auto adding = library->addCapture(c);
            ASSERT_TRUE(spin([&] { return adding.isFinished(); }));
        }
        auto closing = library->close();
        spin([&] { return closing.isFinished(); });
    }
    HistoryScreenEnv env() {
        HistoryScreenEnv e;
        e.openLibrary = [this] { return ErrorLibrary::openOn(db_, {}); };
        e.confirmDelete = [](const QString&, const QString&) { return QtFuture::makeReadyFuture(true); };
        e.notify = [this](const QString& m) { messages_ << m; };
        return e;
    }
    QString text(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

    QTemporaryDir dir_;
    std::shared_ptr<AppDatabase> db_;
    QStringList messages_;
};

TEST_F(HistoryScreenTest, PagesThroughTakesAndHidesThePagerForOnePage) {
    addTakes(21);
    HistoryScreen screen(env());
    screen.resize(1200, 800);
    screen.show();
    ASSERT_TRUE(spin([&] { return screen.isLoaded(); }));
    auto* pager = screen.findChild<QWidget*>("history-pager");
    EXPECT_TRUE(pager->isVisible());
    EXPECT_EQ(text(screen, "history-page-range"), QStringLiteral("1-20 of 21"));
    EXPECT_EQ(text(screen, "history-page-count"), QStringLiteral("1/2"));
    auto* previous = screen.findChild<QToolButton*>("history-page-previous");
    auto* next = screen.findChild<QToolButton*>("history-page-next");
    EXPECT_FALSE(previous->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(text(screen, "history-page-range"), QStringLiteral("21-21 of 21"));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    if (const QString gallery = qEnvironmentVariable("TARVELLO_GALLERY_DIR"); !gallery.isEmpty()) {
        QDir().mkpath(gallery + "/history");
        QTest::mouseClick(previous, Qt::LeftButton);
        screen.grab().save(gallery + "/history/history-screen-light-1200.png");
    }

    // A search resets the page; one that matches nothing leaves a single empty page.
    HistoryView v = screen.view();
    v.searchQuery = QStringLiteral("take 2");
    v.pageIndex = 0;
    screen.setView(v);
    EXPECT_FALSE(pager->isVisible()) << "take 2 and take 20 fit one page: "
                                     << text(screen, "history-page-range").toStdString();
}

TEST_F(HistoryScreenTest, DeletingADayReportsItsCountThenAlreadyDeleted) {
    addTakes(3);
    HistoryScreen screen(env());
    screen.show();
    ASSERT_TRUE(spin([&] { return screen.isLoaded(); }));
    EXPECT_FALSE(screen.findChild<QWidget*>("history-pager")->isVisible()) << "no pager for one page";
    const auto [day, takes] = screen.list()->days().front();
    ASSERT_EQ(takes.size() + (screen.list()->days().size() > 1 ? screen.list()->days()[1].second.size() : 0),
              3u);
    screen.deleteDay(day, takes);
    ASSERT_TRUE(spin([&] { return messages_.size() == 1; }));
    EXPECT_EQ(
        messages_[0],
        QStringLiteral("Deleted %1 %2.").arg(takes.size()).arg(takes.size() == 1 ? "capture" : "captures"));
    screen.deleteDay(day, takes);
    ASSERT_TRUE(spin([&] { return messages_.size() == 2; }));
    EXPECT_EQ(messages_[1], QStringLiteral("Recording was already deleted."));

    ASSERT_TRUE(spin([&] {
        return screen.list() && screen.list()->page({.filterKey = "all"}).total == 3 - int(takes.size());
    }));
    if (screen.list()->page({.filterKey = "all"}).total > 0) {
        const Capture left = screen.list()->days().front().second.front();
        screen.deleteCapture(left);
        ASSERT_TRUE(spin([&] { return messages_.size() == 3; }));
        EXPECT_EQ(messages_[2], QStringLiteral("Recording deleted."));
    }
}

}  // namespace
}  // namespace tarvello::app
