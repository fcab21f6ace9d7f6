/*
 * Cuts Japanese text into words with parallel readings. Loading fills one process-wide state with
 * a dictionary and a set of curated script records, both taken from gzip-compressed JSON. Analysis
 * prefers a script's record when its hash fits the text and otherwise walks the text against the
 * dictionary, falling back to character classes where no entry matches. Call ensureLoaded before
 * analyze to have the tables in use; prepare does so itself. Words and readings must keep equal
 * length throughout, as they are matched by index.
 */
#include "data/prosody/japanese/japanese_readings.hpp"

#include <QCryptographicHash>
#include <QPromise>

#include "data/prosody/bundle/prosody_asset_loader.hpp"
#include "data/prosody/japanese/gzip_json.hpp"
#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

namespace {
// One curated script. The two lists have the same length, which readContexts checks before storing
// a record.
struct ContextRecord {
    QString bodySha256;
    QStringList words;
    QStringList pronunciations;
};

// A null readings pointer means that nothing has been loaded yet; an empty map means that loading
// ran but found no entries. Contexts are keyed by script id.
struct ReadingsState {
    std::shared_ptr<const JapaneseReadingMap> readings;
    QHash<QString, ContextRecord> contexts;
};

ReadingsState& state() {
    static ReadingsState instance;
    return instance;
}

// The last range lies beyond the 16-bit code units of QString, which is why the analysis works on
// UTF-32 code points.
bool isKanji(char32_t c) {
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F);
}

// The range includes the long-vowel mark "ー" but also "・", which is punctuation, so callers that
// care must test for punctuation first.
bool isKana(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || c == 0xFF70;
}

bool isSmallKana(char32_t c) {
    static const std::u32string small = U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ";
    return small.find(c) != std::u32string::npos;
}

// These three are pronounced differently as particles than their spelling suggests, so the walk
// gives them no reading instead of echoing the kana.
bool isParticle(const QString& word) {
    return word == QString::fromUtf8("は") || word == QString::fromUtf8("へ") ||
           word == QString::fromUtf8("を");
}

bool isPunctuationOrSymbol(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        default:
            return false;
    }
}

QList<char32_t> codePointsOf(const QString& text) {
    QList<char32_t> codePoints;
    for (uint c : text.toUcs4()) {
        codePoints.append(char32_t(c));
    }
    return codePoints;
}

// There is no bounds check: from + count must not exceed the size of the list.
QString fromCodePoints(const QList<char32_t>& codePoints, qsizetype from, qsizetype count) {
    return QString::fromUcs4(codePoints.constData() + from, count);
}

bool containsKanji(const QList<char32_t>& codePoints, qsizetype from, qsizetype count) {
    return std::any_of(codePoints.begin() + from, codePoints.begin() + from + count, isKanji);
}

// Failures at each stage, from the loader's exception to a JSON root that is not an object, end as
// none.
std::optional<nlohmann::json> gzipJson(const AssetLoader& loader, const char* path) {
    try {
        const auto bytes = gunzip(loader(QString::fromLatin1(path)));
        if (!bytes) {
            return std::nullopt;
        }
        nlohmann::json json = parseJsonOrDiscarded(*bytes);
        if (json.is_discarded() || !json.is_object()) {
            return std::nullopt;
        }
        return json;
    } catch (...) {
        // A missing or unreadable asset leaves its map empty; the other one still loads.
        return std::nullopt;
    }
}

JapaneseReadingMap readReadings(const AssetLoader& loader) {
    JapaneseReadingMap readings;
    const auto json = gzipJson(loader, kJapaneseReadingsAsset);
    const nlohmann::json* members = json ? jsonMember(*json, "readings") : nullptr;
    if (members == nullptr || !members->is_object()) {
        return readings;
    }
    // An entry whose value is not a string is skipped by itself and the others are kept.
    for (auto it = members->begin(); it != members->end(); ++it) {
        if (it.value().is_string()) {
            readings.insert(QString::fromStdString(it.key()),
                            QString::fromStdString(it.value().get<std::string>()));
        }
    }
    return readings;
}

// One element that is not a string rejects the whole array. Dropping just that element would shift
// the later words against their pronunciations.
std::optional<QStringList> textArray(const nlohmann::json& object, const char* key) {
    const nlohmann::json* array = jsonMember(object, key);
    if (array == nullptr || !array->is_array()) {
        return std::nullopt;
    }
    QStringList texts;
    for (const auto& element : *array) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        texts.append(QString::fromStdString(element.get<std::string>()));
    }
    return texts;
}

QHash<QString, ContextRecord> readContexts(const AssetLoader& loader) {
    QHash<QString, ContextRecord> contexts;
    const auto json = gzipJson(loader, kJapaneseContextualAsset);
    if (!json) {
        return contexts;
    }
    // A version other than the number 1 discards the whole asset, and scripts are then analysed
    // with the dictionary.
    const nlohmann::json* version = jsonMember(*json, "version");
    const nlohmann::json* scripts = jsonMember(*json, "scripts");
    if (version == nullptr || !version->is_number() || version->get<double>() != 1.0 || scripts == nullptr ||
        !scripts->is_object()) {
        return contexts;
    }
    for (auto it = scripts->begin(); it != scripts->end(); ++it) {
        const nlohmann::json* sha = jsonMember(it.value(), "body_sha256");
        const auto words = textArray(it.value(), "words");
        const auto pronunciations = textArray(it.value(), "pronunciations");
        // A malformed record is left out alone; its script falls back to the dictionary walk.
        if (sha == nullptr || !sha->is_string() || !words || !pronunciations ||
            words->size() != pronunciations->size()) {
            continue;
        }
        // A kanji in a pronunciation means that it is not a plain kana reading, so the whole
        // record is refused.
        const bool kanjiInReading =
            std::any_of(pronunciations->begin(), pronunciations->end(), [](const QString& p) {
                const QList<char32_t> codePoints = codePointsOf(p);
                return containsKanji(codePoints, 0, codePoints.size());
            });
        if (kanjiInReading) {
            continue;
        }
        contexts.insert(QString::fromStdString(it.key()),
                        {QString::fromStdString(sha->get<std::string>()), *words, *pronunciations});
    }
    return contexts;
}
}  // namespace

bool JapaneseReadings::supportsLanguage(const std::optional<QString>& languageCode) {
    if (!languageCode) {
        return false;
    }
    const QString code = languageCode->trimmed().toLower();
    return code == QLatin1String("ja") || code == QLatin1String("ja-jp");
}

AssetLoader JapaneseReadings::defaultLoader() {
    return prosodyAssetLoader();
}

// The work is finished before this returns, so the future is already complete and the caller's
// thread bears the loading time.
QFuture<void> JapaneseReadings::ensureLoadedAsync(const AssetLoader& loader) {
    // The assets are small: read on the calling thread, like the language registry.
    ensureLoaded(loader);
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

void JapaneseReadings::ensureLoaded(const AssetLoader& loader) {
    ReadingsState& current = state();
    // The first load settles the state: later calls return here, even with another loader or after
    // a load that gave empty maps.
    if (current.readings) {
        return;
    }
    JapaneseReadingMap readings = readReadings(loader);
    current.contexts = readContexts(loader);
    // Set last, because this pointer is what marks the state as loaded.
    current.readings = std::make_shared<const JapaneseReadingMap>(std::move(readings));
}

// The returned pointer shares ownership, so the map lives as long as a caller holds it.
std::shared_ptr<const JapaneseReadingMap> JapaneseReadings::value() {
    return state().readings;
}

QFuture<std::optional<JapaneseAnalysisText>> JapaneseReadings::prepare(
    const QString& text, const QString& languageCode, const std::optional<QString>& scriptId) {
    QPromise<std::optional<JapaneseAnalysisText>> promise;
    promise.start();
    // Another language or a blank text is answered without loading the assets. The text itself is
    // passed on untrimmed, since its hash has to match the script's.
    if (supportsLanguage(languageCode) && !text.trimmed().isEmpty()) {
        ensureLoaded();
        promise.addResult(analyze(text, scriptId));
    } else {
        promise.addResult(std::nullopt);
    }
    promise.finish();
    return promise.future();
}

JapaneseAnalysisText JapaneseReadings::analyze(const QString& text, const std::optional<QString>& scriptId) {
    const ReadingsState& current = state();
    if (scriptId) {
        const auto found = current.contexts.constFind(*scriptId);
        // The hash covers the exact text, so an edited script, even by one space, no longer gets
        // its curated words.
        if (found != current.contexts.cend() && found->bodySha256 == sha256Hex(text)) {
            return {found->words, found->pronunciations};
        }
    }
    // Being a const object like the loaded map, it lets the conditional below bind a reference
    // without copying either map.
    static const JapaneseReadingMap empty;
    return analyzeWithReadings(text, current.readings ? *current.readings : empty);
}

// Takes the longest dictionary match at each position. With entries for 日本 and 日本語 (にほんご), the
// text "日本語は。" first yields 日本語 with にほんご, as the longer entry is tried first. Then は is added
// with an empty reading, and "。" is attached to it. The result is the words 日本語 and "は。" with the
// readings にほんご and empty.
JapaneseAnalysisText analyzeWithReadings(const QString& text, const JapaneseReadingMap& readings) {
    // Counted in code points; a dictionary key longer than this can never match.
    constexpr qsizetype kLongestMatch = 24;
    const QList<char32_t> cps = codePointsOf(text);
    JapaneseAnalysisText result;
    qsizetype i = 0;
    while (i < cps.size()) {
        bool matched = false;
        for (qsizetype length = std::min(kLongestMatch, cps.size() - i); length >= 1 && !readings.isEmpty();
             --length) {
            const QString candidate = fromCodePoints(cps, i, length);
            const auto found = readings.constFind(candidate);
            // Entries without kanji, or whose reading equals the spelling, are ignored, so pure
            // kana is left to the character rules below.
            if (found != readings.cend() && *found != candidate && containsKanji(cps, i, length)) {
                result.words.append(candidate);
                result.pronunciations.append(*found);
                i += length;
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        // The order of these tests matters: "・" is in the kana range as well and must be caught as
        // punctuation first.
        const char32_t c = cps.at(i);
        if (QChar::isSpace(c)) {
            ++i;
        } else if (isPunctuationOrSymbol(c)) {
            // Punctuation joins the previous word, even across a space, and so adds no word
            // without a reading. Before the first word it is dropped.
            if (!result.words.isEmpty()) {
                result.words.last() += fromCodePoints(cps, i, 1);
            }
            ++i;
        } else if (isKanji(c)) {
            // A kanji that no entry covers becomes a word of its own, with an empty reading to
            // keep the lists aligned.
            result.words.append(fromCodePoints(cps, i, 1));
            result.pronunciations.append(QString());
            ++i;
        } else if (isKana(c)) {
            // A full-size kana takes one following small kana with it: "きゃっ" becomes "きゃ" and "っ".
            // A small kana at the start of a unit stands alone.
            const qsizetype length =
                !isSmallKana(c) && i + 1 < cps.size() && isSmallKana(cps.at(i + 1)) ? 2 : 1;
            const QString word = fromCodePoints(cps, i, length);
            result.words.append(word);
            result.pronunciations.append(isParticle(word) ? QString() : word);
            i += length;
        } else {
            // Whatever is left, such as Latin letters and digits, is gathered up to the next
            // space, kanji, kana or punctuation and serves as its own reading: "ABC123" is one
            // word. Starting at i + 1 ensures that the walk advances.
            qsizetype end = i + 1;
            while (end < cps.size() && !QChar::isSpace(cps.at(end)) && !isKanji(cps.at(end)) &&
                   !isKana(cps.at(end)) && !isPunctuationOrSymbol(cps.at(end))) {
                ++end;
            }
            const QString run = fromCodePoints(cps, i, end - i);
            result.words.append(run);
            result.pronunciations.append(run);
            i = end;
        }
    }
    return result;
}

// The stored script hashes are compared with this as plain strings, so they must be in lower case
// too.
QString sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace tarvello::app
