/*
 * Exercises the stored queue of pronunciation reports against a local HTTP server. A report goes
 * in through enqueue(), rests as JSON text in one preference list, and leaves when flush() posts
 * it and gets a success answer. The fixture reads both ends, pending() for the stored list and
 * sentIds() or the recorded requests for the posted bodies, so a test can tell sent, kept and
 * dropped reports apart. Replacing the server's handler, or passing another client to flush(),
 * sets up the failures.
 */
#include "services/account/signin/pronunciation_feedback_queue.hpp"
#include "services/account/signin/tests/signin_test_support.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/local_http_server.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace tarvello::app {
namespace {

using signin_test::await;
using testsupport::HttpRoute;

QJsonObject report(const QString& id, QJsonValue sounds = QJsonArray{}) {
    return {{"syncId", id}, {"word", "chat"}, {"reason", "wrong_verdict"}, {"selectedSounds", sounds}};
}

// Stored entries are compared as whole strings, so this compact form has to match the queue's own
// output byte for byte. QJsonObject keeps its keys sorted, which makes the text independent of
// insertion order.
QString text(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

class FeedbackQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<AccountApiClient>(AccountApiConfig{server.url(QString()), "stable"},
                                                    AccountApiClient::SessionChanged());
        // Without a session flush() sends nothing, so each test begins with one restored.
        client->restoreSession(SessionTokens{"tok"});
        accept(200);
    }
    // Answers each report by its syncId: `refused` ones get 500.
    void accept(int status, QStringList refused = {}) {
        server.setHandler("POST", "/api/pronunciation-feedback/reports",
                          [status, refused](const testsupport::HttpRequestRecord& r) {
                              const QString id =
                                  QJsonDocument::fromJson(r.body).object().value("syncId").toString();
                              return HttpRoute::answer(refused.contains(id) ? 500 : status, "{}");
                          });
    }
    QStringList pending() const {
        // A list that was never written reads as an empty one.
        return prefs.getStringList("pronunciation.feedback.pending").value_or(QStringList());
    }
    QStringList sentIds() const {
        QStringList ids;
        for (const auto& r : server.requests())
            ids << QJsonDocument::fromJson(r.body).object().value("syncId").toString();
        return ids;
    }

    // Declaration order matters: prefs takes its path from dir and queue is built on prefs, so
    // each must follow what it uses.
    QTemporaryDir dir;
    PreferenceStore prefs{dir.filePath("prefs.json")};
    testsupport::LocalHttpServer server;
    std::unique_ptr<AccountApiClient> client;  // made once the server listens
    PronunciationFeedbackQueue queue{prefs};
};

TEST_F(FeedbackQueue, KeepsTheNewestFifty) {
    // enqueue() yields the length after trimming: the 50th call gives 50, and so does the 51st,
    // which pushes out report "1".
    for (int i = 1; i <= 51; ++i)
        EXPECT_EQ(await(queue.enqueue(report(QString::number(i)))), std::min(i, 50));
    const QStringList list = pending();
    ASSERT_EQ(list.size(), 50);
    EXPECT_EQ(list.first(), text(report("2")));
    EXPECT_EQ(list.last(), text(report("51")));
}

TEST_F(FeedbackQueue, FlushSendsObjectsDropsOtherJsonAndKeepsWhatItCannotRead) {
    // Of the five entries two are sent ("a" and "b"), "42" is dropped as JSON that is no object,
    // and two stay: the unparsable text and the object without a syncId.
    prefs.setStringList("pronunciation.feedback.pending",
                        {"42", "{not json", text(report("a", QJsonArray{QJsonObject{{"ipa", "a"}}, 5, "x"})),
                         text(QJsonObject{{"word", "no id"}}), text(report("b", "not a list"))});
    EXPECT_EQ(await(queue.flush(*client)), 2);
    EXPECT_EQ(pending(), (QStringList{"{not json", text(QJsonObject{{"word", "no id"}})}));
    const auto posted = server.requests();
    ASSERT_EQ(posted.size(), 2);
    // Only the object among the three sounds is posted; 5 and "x" are filtered out.
    EXPECT_EQ(QJsonDocument::fromJson(posted[0].body).object().value("selectedSounds").toArray(),
              (QJsonArray{QJsonObject{{"ipa", "a"}}}));
    EXPECT_EQ(QJsonDocument::fromJson(posted[1].body).object().value("selectedSounds").toArray(),
              QJsonArray{});
}

TEST_F(FeedbackQueue, RefusedReportsStayInOrder) {
    for (const char* id : {"first", "second", "third"}) await(queue.enqueue(report(id)));
    // The refusal of "first" must not end the flush, as "second" behind it still has to go out.
    accept(200, {"first", "third"});
    EXPECT_EQ(await(queue.flush(*client)), 1);
    EXPECT_EQ(pending(), (QStringList{text(report("first")), text(report("third"))}));
}

TEST_F(FeedbackQueue, SignedOutOrUnconfiguredSendsNothing) {
    await(queue.enqueue(report("a")));
    AccountApiClient signedOut{{server.url(QString()), "stable"}, {}};
    EXPECT_EQ(await(queue.flush(signedOut)), 0);
    // This client has a session but an empty origin, so it tests the other condition by itself.
    AccountApiClient unconfigured{{"", "stable"}, {}};
    unconfigured.restoreSession(SessionTokens{"t"});
    EXPECT_EQ(await(queue.flush(unconfigured)), 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(pending().size(), 1);
}

TEST_F(FeedbackQueue, AReportQueuedDuringAFlushSurvivesTheWriteBack) {
    await(queue.enqueue(report("early")));
    server.setHandler("POST", "/api/pronunciation-feedback/reports",
                      [](const testsupport::HttpRequestRecord&) {
                          HttpRoute slow = HttpRoute::answer(200, "{}");
                          // The delay holds the flush open long enough for a second report to be
                          // queued.
                          slow.delayMs = 200;
                          return slow;
                      });
    QFuture<int> flushing = queue.flush(*client);
    // Once the request has arrived, the flush has already taken up its list; queueing "late"
    // sooner could let it be sent as well.
    ASSERT_TRUE(signin_test::spinUntil([&] { return !server.requests().isEmpty(); }));
    await(queue.enqueue(report("late")));
    EXPECT_EQ(await(flushing), 1);
    // Writing back the list as it stood when the flush began would lose "late"; only the sent
    // entry may be removed.
    EXPECT_EQ(pending(), (QStringList{text(report("late"))}));
    EXPECT_EQ(sentIds(), (QStringList{"early"}));
}

TEST_F(FeedbackQueue, AFailedRequestKeepsTheReport) {
    await(queue.enqueue(report("a")));
    // The test counts on nothing answering at this loopback port, so the post fails without any
    // HTTP status, unlike the 500s from accept().
    AccountApiClient offline{{"http://127.0.0.1:9", "stable"}, {}};
    offline.restoreSession(SessionTokens{"t"});
    EXPECT_EQ(await(queue.flush(offline)), 0);
    EXPECT_EQ(pending().size(), 1);
}

}  // namespace
}  // namespace tarvello::app
