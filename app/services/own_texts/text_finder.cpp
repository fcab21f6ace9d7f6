/*
 * Fetches texts over HTTP, describes the text sources and spreads searches over them. The
 * composite looks up the finder that lists a source id and hands the search or import to it, while
 * searchAcrossSources runs one search per id and merges the answers. httpGetString walks a request
 * through sending, head, body and decoding, with one shared state object that the reply's signal
 * handlers fill. Failures travel in the returned futures, so the composite and the search fan-out
 * turn a thrown exception into a failed future as well.
 */
#include "services/own_texts/text_finder.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "util/core/then_on.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {
namespace {

TextFinderSource source(const char* id, const char* label, const char* description, const char* license,
                        QSet<QString> languages) {
    return {QString::fromUtf8(id), QString::fromUtf8(label), QString::fromUtf8(description),
            QString::fromUtf8(license), std::move(languages)};
}

}  // namespace

// The base class is built before the members, so uri and cause are still whole when the message
// reads them; the moves come afterwards.
TextFinderDownloadException::TextFinderDownloadException(QUrl uri, std::exception_ptr cause)
    : std::runtime_error(("Download failed for " + uri.host() + ": " + errorText(cause)).toStdString()),
      uri_(std::move(uri)),
      cause_(std::move(cause)) {}

TextFinderHttpError::TextFinderHttpError(int status)
    : std::runtime_error("HTTP " + std::to_string(status)), status_(status) {}

// The division drops the remainder: 8,388,608 bytes reads as 8 MiB, and so would a limit half a
// mebibyte higher.
TextFinderTooLargeError::TextFinderTooLargeError(qint64 maxBytes)
    : TextFinderExtractionException("The text is larger than " + std::to_string(maxBytes / (1024 * 1024)) +
                                    " MiB, the most an import takes."),
      maxBytes_(maxBytes) {}

// The local static is built on the first call, thread-safely, and lives until the program ends, so
// callers may keep the reference. The other source functions work the same way.
const TextFinderSource& projectGutenbergSource() {
    static const TextFinderSource s =
        source("project-gutenberg", "Project Gutenberg",
               "Public-domain books via Gutendex, trimmed to short excerpts.", "Public domain in the USA",
               {"en", "fr", "de", "es", "it", "nl", "pt", "fi", "hu", "sv", "da", "pl", "ru", "el"});
    return s;
}

const TextFinderSource& wikisourceSource() {
    static const TextFinderSource s = source(
        "wikisource", "Wikisource", "Public-domain literary texts, trimmed to short excerpts.",
        "Public domain / CC BY-SA", {"en", "fr", "de", "es", "it", "ru", "pl", "pt", "nl", "uk", "cs",
                                     "hu", "el", "fi", "sv", "da", "ar", "zh", "ja", "ko", "ro", "tr"});
    return s;
}

const TextFinderSource& wikivoyageSource() {
    static const TextFinderSource s =
        source("wikivoyage", "Wikivoyage", "Practical travel guides in your target language.", "CC BY-SA 4.0",
               {"en", "fr", "de", "it", "nl", "pl", "pt", "ru", "es", "sv", "fi", "el", "ro", "uk", "zh"});
    return s;
}

const TextFinderSource& wikibooksSource() {
    static const TextFinderSource s = source(
        "wikibooks", "Wikibooks", "Open textbooks and readers in your target language.", "CC BY-SA 4.0",
        {"en", "fr", "de", "es", "it", "pt", "nl", "pl", "ru", "ja", "hu", "fi", "cs", "sv", "da", "el"});
    return s;
}

const TextFinderSource& wikipediaSource() {
    static const TextFinderSource s = source(
        "wikipedia", "Wikipedia", "Short article excerpts in your target language.", "CC BY-SA 4.0", {});
    return s;
}

QString TextFinderHosts::mediaWikiOrigin(const QString& languageCode, const QString& site) const {
    // Works on a copy, so the template keeps its placeholders for the next language and site.
    QString origin = mediaWikiOriginTemplate;
    origin.replace(QStringLiteral("{lang}"), languageCode).replace(QStringLiteral("{site}"), site);
    while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    return origin;
}

QString TextFinderHosts::libraryDomain() const {
    // QUrl finds a host only after a scheme and two slashes; an origin written as a bare domain
    // gives an empty host and ends in the fallback below.
    QString host = QUrl(libraryOrigin).host();
    if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
    return host.isEmpty() ? QStringLiteral("gutenberg.org") : host;
}

TextFinderHosts TextFinderHosts::forThisBuild() {
    // A deployment may name a catalogue of its own (a mirror on the local network).
    const QString catalogue = qEnvironmentVariable("TARVELLO_TEXT_CATALOGUE_ORIGIN").trimmed();
    // A variable that is unset, empty or only white space leaves the build's catalogue in place.
    // The library and MediaWiki origins come from the build alone.
    return {catalogue.isEmpty() ? QStringLiteral(TARVELLO_TEXT_CATALOGUE_ORIGIN) : catalogue,
            QStringLiteral(TARVELLO_TEXT_LIBRARY_ORIGIN), QStringLiteral(TARVELLO_MEDIAWIKI_ORIGIN_TEMPLATE)};
}

bool looksLikeWebPage(const QString& body) {
    qsizetype at = 0;
    while (at < body.size() && (body[at].isSpace() || body[at] == QChar(0xFEFF))) ++at;
    // Plain prose, JSON and an empty or blank body leave here, before anything is copied.
    if (at >= body.size() || body[at] != QLatin1Char('<')) return false;
    // Only the first 1024 characters are copied and lower-cased, so the cost stays the same for a
    // book of megabytes and upper-case tags match too.
    const QString head = body.mid(at, 1024).toLower();
    for (const char* mark : {"<!doctype html", "<html", "<head", "<body", "<meta", "<title", "<!--"})
        if (head.startsWith(QLatin1String(mark))) return true;
    // An XML prolog opens XHTML pages too.
    return head.startsWith(QLatin1String("<?xml")) && head.contains(QLatin1String("<html"));
}

// Returns at once; the reply's signals do the rest, so the calling thread needs a running event
// loop. The clock is kept by address and must outlive the request.
QFuture<QString> httpGetString(const QUrl& url, const HttpGetLimits& limits, Clock& clock) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return failedFuture<QString>(std::make_exception_ptr(
            std::runtime_error("only absolute http and https addresses are fetched")));

    // Shared by the handlers below, which outlive this call; each holds a shared_ptr to it.
    struct Get {
        Completer<QString> done;
        // One slot for two limits in turn: first the time to send the request, then the time to
        // the answer's head.
        Subscription limit;
        QByteArray body;
        QString failure;  // set when the GET gave up by itself (time, size)
        bool tooLarge = false;
        bool headArrived = false;
    };
    auto get = std::make_shared<Get>();
    // A client of its own, closed with the request.
    auto* manager = new QNetworkAccessManager;
    QNetworkRequest request(url);
    request.setRawHeader("user-agent", "Tarvello/1.0");
    // Covers pauses in the transfer. When it strikes, failure stays empty and the finished handler
    // reports the reply's own error.
    request.setTransferTimeout(limits.stallMs);
    QNetworkReply* reply = manager->get(request);

    // The reason is stored before abort(), because abort() makes the reply finish and the finished
    // handler reads it. The first reason stays if a second limit strikes.
    const auto giveUp = [get, reply](const QString& why) {
        if (get->failure.isEmpty()) get->failure = why;
        reply->abort();
    };
    get->limit = clock.startTimer(limits.connectMs, [giveUp, ms = limits.connectMs] {
        giveUp(QStringLiteral("the request could not be sent within %1 s").arg(ms / 1000.0));
    });
    QObject::connect(
        reply, &QNetworkReply::requestSent, manager, [get, giveUp, c = &clock, ms = limits.responseMs] {
            // A head that is already here needs no time limit; starting one now would cut off a
            // body that is still arriving.
            if (get->headArrived) return;
            // Dividing by 1000.0 keeps fractions: 20,000 ms reads as 20 s and 1,500 ms as 1.5 s.
            get->limit = c->startTimer(
                ms, [giveUp, ms] { giveUp(QStringLiteral("no answer within %1 s").arg(ms / 1000.0)); });
        });
    const auto headCame = [get, reply, giveUp, max = limits.maxBytes] {
        get->headArrived = true;
        get->limit.reset();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length over the limit ends the request before the body is taken. Without a
        // Content-Length the count in readyRead has to catch it. A length equal to the limit
        // passes.
        if (length.isValid() && length.toLongLong() > max) {
            // Set before giveUp, since the finished handler chooses the exception type by this
            // flag.
            get->tooLarge = true;
            giveUp(QStringLiteral("the text is larger than %1 MiB").arg(max / (1024 * 1024)));
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, manager, headCame);
    QObject::connect(reply, &QNetworkReply::readyRead, manager, [get, reply, giveUp, max = limits.maxBytes] {
        if (!get->failure.isEmpty()) return;
        get->body += reply->readAll();
        if (get->body.size() > max) {
            get->tooLarge = true;
            giveUp(QStringLiteral("the text is larger than %1 MiB").arg(max / (1024 * 1024)));
        }
    });
    // Success, network errors and aborts all end here, and this is where the future gets its
    // result or the decoding starts.
    QObject::connect(reply, &QNetworkReply::finished, manager, [get, reply, manager, max = limits.maxBytes] {
        get->limit.reset();
        // Takes the bytes still buffered since the last readyRead; after giving up, the body no
        // longer matters.
        if (get->failure.isEmpty()) get->body += reply->readAll();
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Zero stands for no HTTP answer at all, for instance when the host was not found; the
        // status check then leaves the report to the network error.
        const int status = statusValue.isValid() ? statusValue.toInt() : 0;
        // Cuts off parameters and evens out case: "Text/HTML; charset=utf-8" becomes "text/html".
        const QString mediaType = reply->header(QNetworkRequest::ContentTypeHeader)
                                      .toString()
                                      .section(QLatin1Char(';'), 0, 0)
                                      .trimmed()
                                      .toLower();
        const QNetworkReply::NetworkError error = reply->error();
        const QString errorText = reply->errorString();
        // Deleted later because this code runs inside the reply's own signal. Everything needed
        // from the reply has been read above.
        reply->deleteLater();
        manager->deleteLater();
        // Checked before failure, because an oversized text sets both and would otherwise lose its
        // own exception type.
        if (get->tooLarge) return get->done.fail(std::make_exception_ptr(TextFinderTooLargeError(max)));
        if (!get->failure.isEmpty())
            return get->done.fail(std::make_exception_ptr(std::runtime_error(get->failure.toStdString())));
        // Comes before the network error, since Qt reports a 404 as an error too and the caller
        // would get only its text, not the status number.
        if (status != 0 && (status < 200 || status > 299))
            return get->done.fail(std::make_exception_ptr(TextFinderHttpError(status)));
        // A transfer broken off midway can carry status 200, so a good status alone does not prove
        // a whole body.
        if (error != QNetworkReply::NoError)
            return get->done.fail(std::make_exception_ptr(std::runtime_error(errorText.toStdString())));
        if (mediaType == QLatin1String("text/html") || mediaType == QLatin1String("application/xhtml+xml"))
            return get->done.fail(std::make_exception_ptr(TextFinderNotPlainTextError()));
        // Decoding a book of megabytes is no work for the window's thread. The worker hands its
        // failure back as a value: a thrown one would reach the future as another type.
        struct Decoded {
            QString text;
            std::exception_ptr failure;
        };
        thenOn(QtConcurrent::run([body = std::move(get->body)] {
                   // Stateless makes a character cut off at the end of the body an error instead
                   // of a remainder kept for a next call.
                   QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                   // decode() is lazy: the bytes are converted when the QString member is filled
                   // here, so hasError() has an answer only after this line.
                   Decoded out{decoder.decode(body), {}};
                   if (decoder.hasError())
                       out.failure = std::make_exception_ptr(TextFinderNotUtf8Error());
                   else if (looksLikeWebPage(out.text))
                       out.failure = std::make_exception_ptr(TextFinderNotPlainTextError());
                   return out;
               }),
               processContext(), [get](QFuture<Decoded> done) {
                   // Two failures are possible: the worker itself failing, seen in the future, and
                   // a rejected text, carried in the value.
                   if (auto failure = failureOf(done)) return get->done.fail(failure);
                   Decoded d = done.result();
                   if (d.failure) return get->done.fail(d.failure);
                   get->done.complete(std::move(d.text));
               });
    });
    return get->done.future();
}

// -- composite -----------------------------------------------------------------------------

CompositeTextFinder::CompositeTextFinder(std::vector<std::shared_ptr<TextFinder>> finders)
    : finders_(std::move(finders)) {}

// The order set here is the order of sources(), and the first match wins when a source is looked
// up by id.
std::shared_ptr<CompositeTextFinder> CompositeTextFinder::standard(const TextFinderHosts& hosts,
                                                                   TextFetch fetch) {
    std::vector<std::shared_ptr<TextFinder>> finders;
    finders.push_back(std::make_shared<GutendexTextFinder>(hosts, fetch));
    finders.push_back(makeWikisourceTextFinder(hosts, fetch));
    finders.push_back(makeWikivoyageTextFinder(hosts, fetch));
    finders.push_back(makeWikibooksTextFinder(hosts, fetch));
    finders.push_back(makeWikipediaTextFinder(hosts, fetch));
    return std::make_shared<CompositeTextFinder>(std::move(finders));
}

QList<TextFinderSource> CompositeTextFinder::sources() const {
    QList<TextFinderSource> out;
    for (const auto& f : finders_) out += f->sources();
    return out;
}

// The pointer is borrowed: finders_ owns the finder, so it holds only as long as this composite.
// It is never null, as an unknown id throws.
TextFinder* CompositeTextFinder::finderForSource(const QString& id) const {
    for (const auto& f : finders_)
        for (const TextFinderSource& s : f->sources())
            if (s.id == id) return f.get();
    throw TextFinderUnsupportedError(("Unknown source: " + id).toStdString());
}

QFuture<QList<TextFinderProposal>> CompositeTextFinder::search(const TextFinderRequest& request) {
    // Catches both the unknown id and a finder that throws before it returns a future, so callers
    // handle failures in one place.
    try {
        return finderForSource(request.sourceId)->search(request);
    } catch (...) {
        return failedFuture<QList<TextFinderProposal>>(std::current_exception());
    }
}

QFuture<TextFinderImport> CompositeTextFinder::importProposal(const TextFinderProposal& proposal) {
    try {
        return finderForSource(proposal.sourceId)->importProposal(proposal);
    } catch (...) {
        return failedFuture<TextFinderImport>(std::current_exception());
    }
}

// With lists [A, B, C], [D] and [A, E] the result is A, D, B, E, C: the second A is skipped, and
// shorter lists drop out while longer ones go on.
QList<TextFinderProposal> mergeProposals(const QList<QList<TextFinderProposal>>& lists) {
    QList<TextFinderProposal> out;
    QSet<QString> seen;
    for (qsizetype at = 0;; ++at) {
        bool any = false;
        for (const auto& list : lists) {
            if (at >= list.size()) continue;
            any = true;
            const TextFinderProposal& p = list[at];
            // The source is part of the key, so book 12 of one source and page 12 of another both
            // stay.
            const QString key = p.sourceId + QStringLiteral("::") + p.id;
            if (seen.contains(key)) continue;
            seen.insert(key);
            out.append(p);
        }
        // A round in which no list reached this index means they are all used up; a round of
        // nothing but duplicates still counts and goes on.
        if (!any) return out;
    }
}

QFuture<QList<TextFinderProposal>> searchAcrossSources(const std::shared_ptr<TextFinder>& finder,
                                                       const TextFinderRequest& request,
                                                       const QStringList& sourceIds) {
    using Proposals = QList<TextFinderProposal>;
    if (sourceIds.isEmpty()) return QtFuture::makeReadyFuture(Proposals());
    struct Gather {
        Completer<Proposals> done;
        QList<Proposals> lists;
        std::exception_ptr firstFailure;
        int pending = 0;
    };
    auto gather = std::make_shared<Gather>();
    // Each source has its own slot, so the merged order follows sourceIds and not the order in
    // which the answers come.
    gather->lists.resize(sourceIds.size());
    // Set to the full count before the first search starts, so an early answer cannot bring it to
    // zero while others are still to be sent.
    gather->pending = int(sourceIds.size());
    const auto settleOne = [gather](qsizetype at, QFuture<Proposals> done) {
        if (auto failure = failureOf(done)) {
            // First means first to settle, not first in sourceIds.
            if (!gather->firstFailure) gather->firstFailure = failure;
        } else {
            gather->lists[at] = done.result();
        }
        // A plain int, so the callbacks must not run in parallel; they are all sent to the one
        // process context.
        if (--gather->pending > 0) return;
        const bool allEmpty = std::all_of(gather->lists.cbegin(), gather->lists.cend(),
                                          [](const Proposals& l) { return l.isEmpty(); });
        // One failure beside three proposals gives the three proposals; one failure beside empty
        // lists gives the failure; empty lists without a failure give an empty result.
        if (gather->firstFailure && allEmpty) return gather->done.fail(gather->firstFailure);
        gather->done.complete(mergeProposals(gather->lists));
    };
    for (qsizetype i = 0; i < sourceIds.size(); ++i) {
        QFuture<Proposals> one;
        try {
            one = finder->search(request.copyWith(sourceIds[i]));
        } catch (...) {
            // A throwing search must still settle its slot, or pending would never reach zero and
            // the future would never finish.
            one = failedFuture<Proposals>(std::current_exception());
        }
        thenOn(one, processContext(), [settleOne, i](QFuture<Proposals> done) { settleOne(i, done); });
    }
    return gather->done.future();
}

QString gutendexLanguageCode(const QString& languageTag) {
    const QString base = baseLanguageCode(languageTag, QStringLiteral("en"));
    // Only the length is checked, so a three-letter base such as "fil" gives "en".
    return base.size() == 2 ? base : QStringLiteral("en");
}

// The Chinese terms match anywhere in a title, as that script puts no spaces between words. The
// English ones need word boundaries: "Judgment of 1920" matches, "Judgmental" does not.
bool looksLikeLegalDocumentTitle(const QString& title) {
    static const QRegularExpression legal(
        QStringLiteral("(判决书|判決書|裁定书|裁定書|裁决书|裁決書|调解书|調解書|起诉书|起訴書|决定书|決定書|"
                       "通知书|通知書|"
                       "判决要旨|判決要旨|\\b(?:judgment|judgement|indictment|writ of summons)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return legal.match(title).hasMatch();
}

}  // namespace tarvello::app
