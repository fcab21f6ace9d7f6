#include "host/system/appcast.hpp"

#include <QXmlStreamReader>

namespace tarvello::host {

namespace {

const QString kSparkleNs = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

bool isSparkle(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.name() == name &&
           (xml.namespaceUri() == kSparkleNs || xml.qualifiedName() == QString("sparkle:" + name));
}

QString sparkleAttribute(const QXmlStreamAttributes& attributes, const QString& name) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name &&
            (a.namespaceUri() == kSparkleNs || a.qualifiedName() == QString("sparkle:" + name)))
            return a.value().toString().trimmed();
    return {};
}

constexpr qsizetype kMaxTitleChars = 200;
constexpr qsizetype kMaxVersionChars = 64;
constexpr qsizetype kMaxAddressChars = 2048;

bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Feed text is shown in a dialog: no control, line-breaking or direction-changing
// characters, runs of space made one, and at most `limit` characters.
QString displayText(const QString& text, qsizetype limit) {
    QString clean;
    bool space = false;
    for (const char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || category == QChar::Separator_Space) {
            space = true;
            continue;
        }
        if (isBidiControl(c)) continue;
        if (space && !clean.isEmpty()) clean += QLatin1Char(' ');
        space = false;
        clean += QString::fromUcs4(&c, 1);
    }
    if (clean.size() <= limit) return clean;
    qsizetype cut = limit - 1;
    if (cut > 0 && clean.at(cut - 1).isHighSurrogate()) --cut;
    return clean.left(cut) + QChar(0x2026);
}

QUrl webPage(const QString& text) {
    if (text.trimmed().size() > kMaxAddressChars) return {};
    QUrl url(text.trimmed(), QUrl::StrictMode);
    // The page is opened in a browser: nothing but a web address is taken from the feed.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().isEmpty())
        return {};
    // A user name in the address can make a page look like another site's.
    url.setUserInfo({});
    return url;
}

enum class Part { number, text, separator };

struct VersionPart {
    Part kind;
    QString text;
};

std::vector<VersionPart> splitVersion(const QString& v) {
    std::vector<VersionPart> parts;
    for (const QChar c : v) {
        const Part kind = c.isDigit() ? Part::number : c.isLetter() ? Part::text : Part::separator;
        if (!parts.empty() && parts.back().kind == kind && kind != Part::separator)
            parts.back().text += c;
        else
            parts.push_back({kind, QString(c)});
    }
    return parts;
}

int compareNumbers(const QString& a, const QString& b) {
    QString x = a, y = b;
    while (x.size() > 1 && x.startsWith('0')) x.remove(0, 1);
    while (y.size() > 1 && y.startsWith('0')) y.remove(0, 1);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

}  // namespace

std::vector<AppcastItem> parseAppcast(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    std::vector<AppcastItem> items;
    bool sawRss = false;
    std::optional<AppcastItem> item;
    bool otherPlatform = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rss"))
                sawRss = true;
            else if (xml.name() == QLatin1String("item")) {
                item = AppcastItem{};
                otherPlatform = false;
            } else if (item) {
                if (xml.name() == QLatin1String("enclosure")) {
                    const QString os = sparkleAttribute(xml.attributes(), "os");
                    if (!os.isEmpty() && os != QLatin1String("linux")) otherPlatform = true;
                    if (item->version.isEmpty())
                        item->version = sparkleAttribute(xml.attributes(), "version");
                    if (item->displayVersion.isEmpty())
                        item->displayVersion = sparkleAttribute(xml.attributes(), "shortVersionString");
                } else if (isSparkle(xml, QLatin1String("version"))) {
                    item->version = xml.readElementText().trimmed();
                } else if (isSparkle(xml, QLatin1String("shortVersionString"))) {
                    item->displayVersion = xml.readElementText().trimmed();
                } else if (xml.name() == QLatin1String("title") && xml.namespaceUri().isEmpty()) {
                    item->title = xml.readElementText().trimmed();
                } else if (xml.name() == QLatin1String("link") && xml.namespaceUri().isEmpty()) {
                    item->releasePage = webPage(xml.readElementText());
                } else if (isSparkle(xml, QLatin1String("releaseNotesLink")) && item->releasePage.isEmpty()) {
                    item->releasePage = webPage(xml.readElementText());
                }
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item") && item) {
            item->title = displayText(item->title, kMaxTitleChars);
            item->displayVersion = displayText(item->displayVersion, kMaxVersionChars);
            // A version is compared, not shown cut: one that is not a plain short text is no release.
            const bool plainVersion = displayText(item->version, kMaxVersionChars + 1) == item->version &&
                                      item->version.size() <= kMaxVersionChars;
            if (!item->version.isEmpty() && plainVersion && !otherPlatform) {
                if (item->displayVersion.isEmpty()) item->displayVersion = item->version;
                items.push_back(*item);
            }
            item.reset();
        }
    }
    if (xml.hasError())
        throw AppcastError("The update feed is not valid XML: " + xml.errorString().toStdString());
    if (!sawRss) throw AppcastError("The update feed is not an RSS feed.");
    return items;
}

int compareVersions(const QString& a, const QString& b) {
    const auto x = splitVersion(a), y = splitVersion(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i].kind == y[i].kind) {
            int c = 0;
            if (x[i].kind == Part::number)
                c = compareNumbers(x[i].text, y[i].text);
            else if (x[i].kind == Part::text)
                c = x[i].text.compare(y[i].text);
            if (c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        // A number where the other has text or a separator: the number is newer;
        // text against a separator: the text (a pre-release) is older.
        if (x[i].kind == Part::number) return 1;
        if (y[i].kind == Part::number) return -1;
        return x[i].kind == Part::text ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    // The longer one: a further text part marks a pre-release (older), else it is newer.
    const bool xLonger = x.size() > y.size();
    const VersionPart& next = xLonger ? x[n] : y[n];
    std::size_t k = n;
    const auto& longer = xLonger ? x : y;
    while (k < longer.size() && longer[k].kind == Part::separator) ++k;
    const bool prerelease = (k < longer.size() ? longer[k].kind : next.kind) == Part::text;
    return (xLonger != prerelease) ? 1 : -1;
}

std::optional<AppcastItem> newerRelease(const std::vector<AppcastItem>& items,
                                        const QString& currentVersion) {
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : items)
        if (compareVersions(item.version, currentVersion) > 0 &&
            (!best || compareVersions(item.version, best->version) > 0))
            best = item;
    return best;
}

}  // namespace tarvello::host
