#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>

#include "engine/client/async.hpp"
#include "services/own_texts/tests/own_texts_support.hpp"
#include "services/own_texts/text_finder.hpp"
#include "testsupport/local_http_server.hpp"

namespace tarvello::app {
namespace {

using namespace testing;
using testsupport::HttpRoute;
using testsupport::LocalHttpServer;

QString prose(int sentences, const QString& word) {
    QStringList out;
    for (int i = 0; i < sentences; ++i) out.append(QStringList(10, word).join(' ') + '.');
    return out.join(' ');
}

// The query keys of a logged request, in the order sent, and their decoded values.
QList<QPair<QString, QString>> queryOf(const QString& target) {
    return QUrlQuery(QUrl("http://h" + target).query()).queryItems(QUrl::FullyDecoded);
}

QStringList keysOf(const QString& target) {
    QStringList keys;
    for (const auto& [k, v] : queryOf(target)) keys.append(k);
    return keys;
}

template <typename T>
std::string failureOfFuture(const QFuture<T>& f) {
    settle(f);
    return failureText(f);
}

struct FinderFixture : ::testing::Test {
    LocalHttpServer server;
    TextFinderHosts hosts;
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        hosts = {server.url(""), QStringLiteral("https://www.gutenberg.org"), server.url("/{site}/{lang}")};
    }
    void serveJson(const QString& path, const QByteArray& json) {
        HttpRoute r = HttpRoute::answer(200, json);
        r.contentType = "application/json";
        server.setRoute(path, r);
    }
};

TEST_F(FinderFixture, CatalogueSearchAsksForPlainTextBooksAndKeepsOnlyWebAddresses) {
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    const QByteArray books = QString(R"({"results": [
        7,
        {"id": 1, "title": "Zip only", "formats": {"text/plain; charset=us-ascii": "%1/1.zip",
                                                    "text/plain": "%1/files/README.txt"}},
        {"id": 2, "title": "Audio", "media_type": "Sound", "formats": {"text/plain": "%1/2.txt"}},
        {"id": 3, "title": "Local", "formats": {"text/plain": "file://%2"}},
        {"id": 4, "title": "Inline", "formats": {"text/plain": "data:text/plain,Hello"}},
        {"id": 84, "title": "Frankenstein", "media_type": "Text",
         "authors": [{"name": " Shelley, Mary "}, {"name": ""}, {"name": "Anon"}],
         "summaries": ["  ", "A scientist builds a creature."], "subjects": ["Horror"],
         "formats": {"application/epub+zip": "%1/84.epub", "text/plain; charset=utf-8": "%1/84.txt"}}]})")
                                 .arg(server.url(""), secret)
                                 .toUtf8();
    serveJson("/books/", books);
    GutendexTextFinder finder(hosts);
    TextFinderRequest request{"en-GB", "project-gutenberg", "  ", 20, false, 140};
    const auto proposals = await(finder.search(request));
    ASSERT_EQ(proposals.size(), 1);
    const TextFinderProposal& p = proposals.first();
    EXPECT_EQ(p.id, "84");
    EXPECT_EQ(p.languageCode, "en");
    EXPECT_EQ(p.downloadUrl, QUrl(server.url("/84.txt")));
    EXPECT_EQ(p.pageUrl, QUrl("https://www.gutenberg.org/ebooks/84"));
    EXPECT_EQ(p.authors, "Shelley, Mary, Anon");
    EXPECT_EQ(p.summary, "A scientist builds a creature.");
    EXPECT_EQ(p.license, "Public domain in the USA");
    EXPECT_EQ(p.targetUnits, 140);

    const QString target = server.requests().last().path;
    EXPECT_EQ(keysOf(target), QStringList({"languages", "copyright", "mime_type", "sort"}));
    EXPECT_EQ(queryOf(target).last().second, "popular");
    request.query = "moby dick";
    await(finder.search(request));
    EXPECT_EQ(queryOf(server.requests().last().path).last(),
              (QPair<QString, QString>{"search", "moby dick"}));
    request.surprise = true;
    request.languageCode = "fr-CA";
    GutendexTextFinder picking(hosts, {}, [](int count) { return count - 1; });
    await(picking.search(request));
    EXPECT_EQ(queryOf(server.requests().last().path).first().second, "fr");
    EXPECT_EQ(queryOf(server.requests().last().path).last().second, "lettres");
    for (const auto& r : server.requests()) EXPECT_FALSE(r.path.contains("secret"));
}

TEST_F(FinderFixture, ImportingABookCutsAnExcerptAndReportsFailedDownloads) {
    const QString body = prose(12, "sea");
    server.setRoute("/84.txt",
                    HttpRoute::answer(200, ("*** START OF THE PROJECT GUTENBERG EBOOK X ***\n\n" + body +
                                            "\n\n*** END OF THE PROJECT GUTENBERG EBOOK X ***\n")
                                               .toUtf8()));
    GutendexTextFinder finder(hosts);
    TextFinderProposal p;
    p.sourceId = "project-gutenberg";
    p.languageCode = "en";
    p.targetUnits = 30;
    p.downloadUrl = QUrl(server.url("/84.txt"));
    const TextFinderImport imported = await(finder.importProposal(p));
    EXPECT_EQ(imported.text, prose(3, "sea"));
    EXPECT_EQ(server.requests().last().path, "/84.txt");

    p.downloadUrl = QUrl(server.url("/missing.txt"));
    EXPECT_EQ(failureOfFuture(finder.importProposal(p)), "Download failed for 127.0.0.1: HTTP 404");

    // A book that came whole in another encoding is no download failure: it says what it is.
    server.setRoute("/latin1.txt",
                    HttpRoute::answer(200, "*** START OF THE PROJECT GUTENBERG EBOOK X ***\n\nCaf\xE9 " +
                                               prose(12, "sea").toLatin1()));
    p.downloadUrl = QUrl(server.url("/latin1.txt"));
    const auto latin1 = finder.importProposal(p);
    settle(latin1);
    EXPECT_THROW(latin1.result(), TextFinderNotUtf8Error);

    // Over the import's limit, announced by its length or not (a body without one): what it is,
    // not a download failure.
    QByteArray big(50 * 1024 * 1024, 'a');
    HttpRoute chunked = HttpRoute::answer(200, big);
    chunked.declaredLength = -1;
    server.setRoute("/big.txt", HttpRoute::answer(200, big));
    server.setRoute("/big-chunked.txt", chunked);
    for (const char* path : {"/big.txt", "/big-chunked.txt"}) {
        SCOPED_TRACE(path);
        p.downloadUrl = QUrl(server.url(path));
        const auto refused = finder.importProposal(p);
        settle(refused);
        EXPECT_THROW(refused.result(), TextFinderTooLargeError);
    }

    QTemporaryDir dir;
    p.downloadUrl = QUrl::fromLocalFile(dir.filePath("book.txt"));
    const auto local = finder.importProposal(p);
    settle(local);
    EXPECT_THROW(local.result(), TextFinderDownloadException) << "a local file is never read";
}

TEST_F(FinderFixture, AWebPageIsRefusedAsAPracticeTextByItsTypeAndByItsContent) {
    const QByteArray book = "*** START OF THE PROJECT GUTENBERG EBOOK X ***\n\n" + prose(12, "sea").toUtf8() +
                            "\n\n*** END OF THE PROJECT GUTENBERG EBOOK X ***\n";
    const QByteArray portal =
        "<!DOCTYPE html>\n<html><head><title>Sign in to the network</title></head>"
        "<body>" +
        prose(12, "wifi").toUtf8() + "</body></html>";
    struct Case {
        const char* name;
        QByteArray contentType;
        QByteArray body;
        bool refused;
    } cases[] = {
        {"a page served as a page", "text/html; charset=utf-8", portal, true},
        {"a page served as text", "text/plain; charset=utf-8", portal, true},
        {"a page after a byte-order mark and blank lines", "text/plain",
         "\xEF\xBB\xBF\n\n  <HTML lang=en>" + book, true},
        {"an XHTML page", "application/xhtml+xml", book, true},
        {"an XHTML page served as text", "text/plain", "<?xml version=\"1.0\"?>\n<html>" + book + "</html>",
         true},
        {"a page with no type at all", "", "<html><body>" + book + "</body></html>", true},
        {"a book", "text/plain; charset=utf-8", book, false},
        {"a book with angle brackets inside", "text/plain", book + "\n<html> is how a page begins.\n", false},
    };
    GutendexTextFinder finder(hosts);
    TextFinderProposal p;
    p.sourceId = "project-gutenberg";
    p.languageCode = "en";
    p.targetUnits = 30;
    p.downloadUrl = QUrl(server.url("/84.txt"));
    for (const Case& c : cases) {
        HttpRoute route = HttpRoute::answer(200, c.body);
        route.contentType = c.contentType;
        server.setRoute("/84.txt", route);
        const auto imported = finder.importProposal(p);
        settle(imported);
        if (!c.refused) {
            EXPECT_EQ(imported.result().text, prose(3, "sea")) << c.name;
            continue;
        }
        EXPECT_THROW(imported.result(), TextFinderNotPlainTextError) << c.name;
    }
    // An error page keeps its status: the learner hears that the source failed.
    HttpRoute error = HttpRoute::answer(503, portal);
    error.contentType = "text/html";
    server.setRoute("/84.txt", error);
    EXPECT_EQ(failureOfFuture(finder.importProposal(p)), "Download failed for 127.0.0.1: HTTP 503");
}

TEST_F(FinderFixture, TheGetRefusesOversizedMalformedAndSilentAnswers) {
    server.setRoute("/big", HttpRoute::answer(200, QByteArray(8 * 1024 * 1024 + 1, 'a')));
    server.setRoute("/bad", HttpRoute::answer(200, QByteArray("caf\xC3", 4)));
    HttpRoute slow = HttpRoute::answer(200, "late");
    slow.delayMs = 2000;
    server.setRoute("/slow", slow);
    server.setRoute("/ok", HttpRoute::answer(200, "caf\xC3\xA9"));
    EXPECT_NE(failureOfFuture(httpGetString(QUrl(server.url("/big")))).find("larger than 8 MiB"),
              std::string::npos);
    EXPECT_NE(failureOfFuture(httpGetString(QUrl(server.url("/bad")))).find("UTF-8"), std::string::npos);
    HttpGetLimits quick;
    quick.responseMs = 200;
    EXPECT_NE(failureOfFuture(httpGetString(QUrl(server.url("/slow")), quick)).find("no answer within"),
              std::string::npos);
    EXPECT_EQ(await(httpGetString(QUrl(server.url("/ok")))), QStringLiteral("café"));
    EXPECT_FALSE(failureOfFuture(httpGetString(QUrl("qrc:/assets/languages.json"))).empty());
}

TEST_F(FinderFixture, WikiSearchSendsItsQueryAndProposesPagesInIndexOrder) {
    const QString extract181 = QString(181, 'x');
    const QByteArray reply = QString(R"({"query": {"pages": {
        "10": {"pageid": 10, "title": "Second", "index": 2, "extract": "%1", "fullurl": "https://fr.wikipedia.org/wiki/Second"},
        "11": {"pageid": 11, "title": "First page", "index": 1},
        "12": {"pageid": 12, "title": "Short", "index": 3, "extract": "%2"},
        "13": {"pageid": 13, "title": "Judgment of the court", "index": 4, "extract": "%1"},
        "14": {"title": "No id", "index": 0}}}})")
                                 .arg(extract181, QString(59, 'y'))
                                 .toUtf8();
    serveJson("/wikipedia/fr/w/api.php", reply);
    auto finder = makeWikipediaTextFinder(hosts);
    const auto proposals = await(finder->search({"fr-FR", "wikipedia", " Paris ", 20, false, 70}));
    ASSERT_EQ(proposals.size(), 2);
    EXPECT_EQ(proposals[0].title, "First page");
    EXPECT_EQ(proposals[0].summary, std::nullopt) << "a page without an extract is proposed";
    EXPECT_EQ(proposals[0].pageUrl.toString(QUrl::FullyEncoded),
              server.url("/wikipedia/fr/wiki/First%20page"));
    EXPECT_EQ(proposals[1].summary->size(), 180);
    EXPECT_TRUE(proposals[1].summary->endsWith("..."));
    EXPECT_EQ(proposals[1].pageUrl, QUrl("https://fr.wikipedia.org/wiki/Second"));
    EXPECT_EQ(proposals[1].languageCode, "fr");

    const QString search = server.requests().last().path;
    EXPECT_TRUE(search.startsWith("/wikipedia/fr/w/api.php?"));
    EXPECT_EQ(keysOf(search),
              QStringList({"action", "format", "prop", "inprop", "explaintext", "exintro", "exlimit",
                           "redirects", "generator", "gsrsearch", "gsrnamespace", "gsrlimit"}));
    EXPECT_EQ(queryOf(search)[2].second, "extracts|info");
    EXPECT_EQ(queryOf(search)[9].second, "Paris");
    serveJson("/wikivoyage/fr/w/api.php", "{}");
    EXPECT_TRUE(await(makeWikivoyageTextFinder(hosts)->search({"fr", "wikivoyage", "Paris", 20, true, 70}))
                    .isEmpty());
    EXPECT_EQ(keysOf(server.requests().last().path).mid(8),
              QStringList({"generator", "grnnamespace", "grnlimit"}));
    EXPECT_TRUE(server.requests().last().path.startsWith("/wikivoyage/fr/"));
    EXPECT_EQ(keysOf(proposals[0].downloadUrl.toString(QUrl::FullyEncoded).mid(server.url("").size())),
              QStringList({"action", "format", "prop", "explaintext", "exlimit", "redirects", "pageids"}));
}

TEST_F(FinderFixture, WikiImportReadsTheFirstPageWithAnExtract) {
    auto finder = makeWikibooksTextFinder(hosts);
    TextFinderProposal p;
    p.sourceId = "wikibooks";
    p.languageCode = "en";
    p.targetUnits = 20;
    p.downloadUrl = QUrl(server.url("/page"));
    serveJson("/page", QString(R"({"query": {"pages": {"1": {"pageid": 1}, "2": {"extract": "%1"}}}})")
                           .arg(prose(5, "book"))
                           .toUtf8());
    EXPECT_EQ(await(finder->importProposal(p)).text, prose(2, "book"));
    serveJson("/page", R"({"query": {"pages": {"1": {"extract": "  "}}}})");
    EXPECT_EQ(failureOfFuture(finder->importProposal(p)),
              "The page downloaded, but it carries no plain-text body to read.");
    serveJson("/page", "<html>");
    EXPECT_FALSE(failureOfFuture(finder->importProposal(p)).empty());
}

// A finder of one source answering from a list, or failing.
class ScriptedFinder : public TextFinder {
  public:
    ScriptedFinder(QString id, QList<TextFinderProposal> answer, bool fails = false)
        : id_(std::move(id)), answer_(std::move(answer)), fails_(fails) {}
    QList<TextFinderSource> sources() const override { return {{id_, id_, {}, {}, {}}}; }
    QFuture<QList<TextFinderProposal>> search(const TextFinderRequest& r) override {
        EXPECT_EQ(r.sourceId, id_);
        if (fails_)
            return failedFuture<QList<TextFinderProposal>>(
                std::make_exception_ptr(std::runtime_error(id_.toStdString() + " is down")));
        return QtFuture::makeReadyFuture(answer_);
    }
    QFuture<TextFinderImport> importProposal(const TextFinderProposal& p) override {
        return QtFuture::makeReadyFuture(TextFinderImport{p, id_});
    }

  private:
    QString id_;
    QList<TextFinderProposal> answer_;
    bool fails_;
};

TextFinderProposal proposal(const char* source, const char* id) {
    TextFinderProposal p;
    p.sourceId = source;
    p.id = id;
    return p;
}

QStringList keysOfProposals(const QList<TextFinderProposal>& ps) {
    QStringList out;
    for (const auto& p : ps) out.append(p.sourceId + ':' + p.id);
    return out;
}

TEST(TextFinderSearchAcrossSources, InterleavesResultsAndFailsOnlyWhenNothingCameBack) {
    EXPECT_EQ(keysOfProposals(mergeProposals({{proposal("a", "1"), proposal("a", "2"), proposal("a", "3")},
                                              {proposal("b", "1"), proposal("a", "2")}})),
              QStringList({"a:1", "b:1", "a:2", "a:3"}));
    auto composite = std::make_shared<CompositeTextFinder>(std::vector<std::shared_ptr<TextFinder>>{
        std::make_shared<ScriptedFinder>("a", QList{proposal("a", "1")}),
        std::make_shared<ScriptedFinder>("down", QList<TextFinderProposal>{}, true),
        std::make_shared<ScriptedFinder>("empty", QList<TextFinderProposal>{})});
    TextFinderRequest request;
    EXPECT_EQ(keysOfProposals(await(searchAcrossSources(composite, request, {"down", "a"}))),
              QStringList({"a:1"}));
    EXPECT_EQ(failureOfFuture(searchAcrossSources(composite, request, {"empty", "down"})), "down is down");
    EXPECT_TRUE(await(searchAcrossSources(composite, request, {"empty"})).isEmpty());
    EXPECT_TRUE(await(searchAcrossSources(composite, request, {})).isEmpty());
    EXPECT_EQ(failureOfFuture(composite->search(request.copyWith("nowhere"))), "Unknown source: nowhere");
    EXPECT_EQ(await(composite->importProposal(proposal("empty", "9"))).text, "empty");
}

TEST(TextFinderSources, TheLibrarysFinderHoldsTheFiveSourcesInOrder) {
    const auto composite = CompositeTextFinder::standard(TextFinderHosts::forThisBuild());
    QStringList ids;
    for (const auto& s : composite->sources()) ids.append(s.id);
    EXPECT_EQ(ids, QStringList({"project-gutenberg", "wikisource", "wikivoyage", "wikibooks", "wikipedia"}));
    EXPECT_TRUE(wikipediaSource().languages.isEmpty());
    EXPECT_TRUE(projectGutenbergSource().languages.contains("el"));
    GutendexTextFinder gutendex(TextFinderHosts::forThisBuild());
    EXPECT_EQ(failureOfFuture(gutendex.search(TextFinderRequest{}.copyWith("wikipedia"))),
              "Source is not wired yet: wikipedia");
    EXPECT_EQ(gutendexLanguageCode("pt_BR"), "pt");
    EXPECT_EQ(gutendexLanguageCode("yue-HK"), "en");
    EXPECT_TRUE(looksLikeLegalDocumentTitle("民事判决书"));
    EXPECT_TRUE(looksLikeLegalDocumentTitle("The JUDGEMENT"));
    EXPECT_FALSE(looksLikeLegalDocumentTitle("Judgmental cats"));
}

}  // namespace
}  // namespace tarvello::app
