#pragma once
// Finding a practice text in public sources: a public-domain book catalogue (Gutendex) and
// four MediaWiki sites. A search gives proposals; importing one downloads the text and cuts
// a clean excerpt of about the learner's practice length from it.

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "util/core/clock.hpp"

namespace tarvello::app {

struct TextFinderSource {
    QString id;
    QString label;
    QString description;
    QString license;
    QSet<QString> languages;  // base codes served; empty: every language
    bool operator==(const TextFinderSource&) const = default;
};

struct TextFinderRequest {
    QString languageCode;
    QString sourceId;
    QString query;
    int limit = 20;
    bool surprise = false;  // ignore the query and pick something
    int targetUnits = 70;   // wanted excerpt length in reading units

    TextFinderRequest copyWith(const QString& source) const {
        TextFinderRequest r = *this;
        r.sourceId = source;
        return r;
    }
};

struct TextFinderProposal {
    QString id;  // the book or page id of the source
    QString sourceId;
    QString sourceLabel;
    QString title;
    QString languageCode;  // base code, lower case
    QUrl downloadUrl;
    QUrl pageUrl;
    QString license;
    std::optional<QString> authors;
    std::optional<QString> summary;
    int targetUnits = 70;
    bool operator==(const TextFinderProposal&) const = default;
};

struct TextFinderImport {
    TextFinderProposal proposal;
    QString text;  // the cleaned excerpt
};

// The fetch of a text failed: network, time limit, status, size or encoding.
class TextFinderDownloadException : public std::runtime_error {
  public:
    TextFinderDownloadException(QUrl uri, std::exception_ptr cause);
    const QUrl& uri() const { return uri_; }
    std::exception_ptr cause() const { return cause_; }

  private:
    QUrl uri_;
    std::exception_ptr cause_;
};

// The text downloaded, but no practice excerpt could be cut from it.
class TextFinderExtractionException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// The answer is a web page (an error page, a network's sign-in page), not a plain text: by
// its content type or by its first bytes.
class TextFinderNotPlainTextError : public TextFinderExtractionException {
  public:
    TextFinderNotPlainTextError()
        : TextFinderExtractionException("The address sent a web page, not a plain text.") {}
};

// The text arrived whole but is not UTF-8 (a book in another encoding): nothing to cut from it.
class TextFinderNotUtf8Error : public TextFinderExtractionException {
  public:
    TextFinderNotUtf8Error() : TextFinderExtractionException("The text is not valid UTF-8.") {}
};

// The text is larger than the import takes: it is never downloaded again for that.
class TextFinderTooLargeError : public TextFinderExtractionException {
  public:
    explicit TextFinderTooLargeError(qint64 maxBytes);
    // The limit in whole megabytes (MiB), as the learner reads it.
    int limitMb() const { return static_cast<int>(maxBytes_ / (1024 * 1024)); }

  private:
    qint64 maxBytes_;
};

// Whether a body is a web page: after white space and a byte-order mark it opens with a
// markup declaration or one of a page's first elements.
bool looksLikeWebPage(const QString& body);

// A status outside 200–299: "HTTP 404".
class TextFinderHttpError : public std::runtime_error {
  public:
    explicit TextFinderHttpError(int status);
    int status() const { return status_; }

  private:
    int status_;
};

// A source id no finder serves ("Unknown source: …", "Source is not wired yet: …").
class TextFinderUnsupportedError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// A reply that is not JSON at all.
class TextFinderReplyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where the sources live; settings of the build.
struct TextFinderHosts {
    QString catalogueOrigin;  // the book catalogue's API
    QString libraryOrigin;    // the library's web site: book pages, and its domain marks front matter
    // A MediaWiki site's origin: "{lang}" becomes the base language code, "{site}" the site word.
    QString mediaWikiOriginTemplate;

    QString mediaWikiOrigin(const QString& languageCode, const QString& site) const;
    // The library's web domain without "www.", for the front-matter markers.
    QString libraryDomain() const;
    // TARVELLO_TEXT_CATALOGUE_ORIGIN, TARVELLO_TEXT_LIBRARY_ORIGIN and
    // TARVELLO_MEDIAWIKI_ORIGIN_TEMPLATE of the build.
    static TextFinderHosts forThisBuild();
};

// The limits of one GET: until the request is sent, until the answer's head arrives, the
// longest pause while the body comes, and the largest body taken.
struct HttpGetLimits {
    std::int64_t connectMs = 12'000;
    std::int64_t responseMs = 20'000;
    int stallMs = 20'000;
    qint64 maxBytes = 8 * 1024 * 1024;
};

// GET of an absolute http or https address with "user-agent: Tarvello/1.0"; the body
// decoded as strict UTF-8. Other schemes, statuses outside 200–299, time-outs, a body over
// the limit and malformed UTF-8 fail; so does a web page (TextFinderNotPlainTextError),
// since every source answers in JSON or plain text. Each request has a client of its own.
QFuture<QString> httpGetString(const QUrl& url, const HttpGetLimits& limits = {},
                               Clock& clock = Clock::system());

using TextFetch = std::function<QFuture<QString>(const QUrl&)>;

class TextFinder {
  public:
    virtual ~TextFinder() = default;
    virtual QList<TextFinderSource> sources() const = 0;
    virtual QFuture<QList<TextFinderProposal>> search(const TextFinderRequest& request) = 0;
    virtual QFuture<TextFinderImport> importProposal(const TextFinderProposal& proposal) = 0;
};

// The five sources, in the composite's order.
const TextFinderSource& projectGutenbergSource();
const TextFinderSource& wikisourceSource();
const TextFinderSource& wikivoyageSource();
const TextFinderSource& wikibooksSource();
const TextFinderSource& wikipediaSource();

class GutendexTextFinder : public TextFinder {
  public:
    // Picks one of `count` surprise words.
    using Pick = std::function<int(int count)>;
    explicit GutendexTextFinder(TextFinderHosts hosts, TextFetch fetch = {}, Pick pick = {});
    QList<TextFinderSource> sources() const override { return {projectGutenbergSource()}; }
    QFuture<QList<TextFinderProposal>> search(const TextFinderRequest& request) override;
    QFuture<TextFinderImport> importProposal(const TextFinderProposal& proposal) override;

    // The catalogue request of a search (exposed for the tests).
    QUrl searchUrl(const TextFinderRequest& request) const;

  private:
    TextFinderHosts hosts_;
    TextFetch fetch_;
    Pick pick_;
};

// One MediaWiki site: its site word ("wikipedia") and its source.
class MediaWikiTextFinder : public TextFinder {
  public:
    MediaWikiTextFinder(QString site, TextFinderSource source, TextFinderHosts hosts, TextFetch fetch = {});
    QList<TextFinderSource> sources() const override { return {source_}; }
    QFuture<QList<TextFinderProposal>> search(const TextFinderRequest& request) override;
    QFuture<TextFinderImport> importProposal(const TextFinderProposal& proposal) override;

  private:
    QString site_;
    TextFinderSource source_;
    TextFinderHosts hosts_;
    TextFetch fetch_;
};

std::unique_ptr<MediaWikiTextFinder> makeWikisourceTextFinder(const TextFinderHosts& hosts,
                                                              TextFetch fetch = {});
std::unique_ptr<MediaWikiTextFinder> makeWikivoyageTextFinder(const TextFinderHosts& hosts,
                                                              TextFetch fetch = {});
std::unique_ptr<MediaWikiTextFinder> makeWikibooksTextFinder(const TextFinderHosts& hosts,
                                                             TextFetch fetch = {});
std::unique_ptr<MediaWikiTextFinder> makeWikipediaTextFinder(const TextFinderHosts& hosts,
                                                             TextFetch fetch = {});

class CompositeTextFinder : public TextFinder {
  public:
    explicit CompositeTextFinder(std::vector<std::shared_ptr<TextFinder>> finders);
    // The library's finder: Gutendex, Wikisource, Wikivoyage, Wikibooks, Wikipedia.
    static std::shared_ptr<CompositeTextFinder> standard(const TextFinderHosts& hosts, TextFetch fetch = {});

    QList<TextFinderSource> sources() const override;
    // Delegated to the finder that owns the source; "Unknown source: …" otherwise.
    QFuture<QList<TextFinderProposal>> search(const TextFinderRequest& request) override;
    QFuture<TextFinderImport> importProposal(const TextFinderProposal& proposal) override;

  private:
    TextFinder* finderForSource(const QString& id) const;
    std::vector<std::shared_ptr<TextFinder>> finders_;
};

// Searches the sources at once and interleaves their results; fails only when every source
// failed or found nothing and one failed, with the first failure.
QFuture<QList<TextFinderProposal>> searchAcrossSources(const std::shared_ptr<TextFinder>& finder,
                                                       const TextFinderRequest& request,
                                                       const QStringList& sourceIds);
// The first of every list, then the second of every list, …; a source and id seen before
// is skipped.
QList<TextFinderProposal> mergeProposals(const QList<QList<TextFinderProposal>>& lists);

// The base code when it has two letters, else "en".
QString gutendexLanguageCode(const QString& languageTag);
bool looksLikeLegalDocumentTitle(const QString& title);

}  // namespace tarvello::app
