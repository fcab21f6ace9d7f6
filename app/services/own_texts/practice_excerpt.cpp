#include "services/own_texts/practice_excerpt.hpp"

#include <QRegularExpression>

#include <cmath>

#include "data/prosody/scripts/script.hpp"
#include "services/own_texts/pasted_passage.hpp"
#include "services/own_texts/text_finder.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {
namespace {

using RE = QRegularExpression;

// "\s" of the patterns means Unicode white space, as in the patterns' ECMAScript origin.
QString ws(const char* pattern) {
    return QString::fromUtf8(pattern).replace(QStringLiteral("\\s"), kUnicodeSpaceClass);
}

const RE& re(const char* pattern, RE::PatternOptions options = RE::NoPatternOption);

int countMatches(const RE& pattern, const QString& text) {
    int n = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next()) ++n;
    return n;
}

// Emphasis marks around 2 to 120 characters, unwrapped to the trimmed inner text.
QString unwrapEmphasis(const QString& text, const RE& pattern) {
    QString out;
    qsizetype last = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += m.captured(1) + m.captured(2).trimmed();
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

QString joinerFor(const QString& languageCode) {
    return isUnspacedLanguage(languageCode) ? QString() : QStringLiteral(" ");
}

const QString& frontMatterAlternatives() {
    static const QString list = QStringLiteral(
        "|gutenberg-tm|public domain|creative commons|\\bcopyright\\b|all rights reserved|distributed "
        "proofread"
        "|transcrib|\\bdedicator\\b|\\bcertifier\\b|work of authorship|this ebook is|release date"
        "|character set encoding|produced by");
    return list;
}

bool looksLikeFrontMatter(const QString& paragraph, const QString& libraryDomain) {
    const RE pattern(
        QStringLiteral("project gutenberg|") + RE::escape(libraryDomain) + frontMatterAlternatives(),
        RE::CaseInsensitiveOption);
    return pattern.match(paragraph).hasMatch();
}

}  // namespace

namespace {
const RE& re(const char* pattern, RE::PatternOptions options) {
    // Each pattern is compiled once per process (keyed by its text and options).
    static thread_local QHash<QPair<const char*, int>, RE*> cache;
    auto& slot = cache[{pattern, int(options)}];
    if (!slot) slot = new RE(ws(pattern), options);
    return *slot;
}
}  // namespace

bool isUnspacedLanguage(const QString& languageCode) {
    static const QSet<QString> unspaced{"zh", "ja", "yue", "wuu", "lzh"};
    return unspaced.contains(baseLanguageCode(languageCode, QStringLiteral("en")));
}

int targetUnitsFor(int targetUnits, const QString& languageCode) {
    return isUnspacedLanguage(languageCode) ? int(std::lround(targetUnits * 1.6)) : targetUnits;
}

QString leftWithoutSplittingPairs(const QString& text, qsizetype maxUnits) {
    if (text.size() <= maxUnits) return text;
    if (maxUnits > 0 && text[maxUnits - 1].isHighSurrogate() && text[maxUnits].isLowSurrogate()) --maxUnits;
    return text.left(maxUnits);
}

QString stripGutenbergBoilerplate(const QString& book) {
    QString text = book;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const auto start = re("\\*\\*\\*\\s*START OF (?:THE|THIS) PROJECT GUTENBERG EBOOK.*?\\*\\*\\*",
                          RE::CaseInsensitiveOption)
                           .match(text);
    if (start.hasMatch()) text = text.mid(start.capturedEnd());
    const auto end =
        re("\\*\\*\\*\\s*END OF (?:THE|THIS) PROJECT GUTENBERG EBOOK.*?\\*\\*\\*", RE::CaseInsensitiveOption)
            .match(text);
    if (end.hasMatch()) text = text.left(end.capturedStart());
    return text;
}

QString stripParentheticalNoise(const QString& text, const QString& languageCode) {
    QString out = text;
    out.replace(re("\\s*\\([^()]*\\d{3,4}[^()]*\\)"), QString());
    out.replace(re("\\s*\\([^()]*[/\\[\\]][^()]*\\)"), QString());
    const QString base = baseLanguageCode(languageCode, QStringLiteral("en"));
    if (!isUnspacedLanguage(languageCode) && base != QLatin1String("ko"))
        out.replace(
            re("\\s*\\([^()]*[\\x{0590}-\\x{05FF}\\x{0600}-\\x{06FF}\\x{0900}-\\x{097F}\\x{0980}-\\x{09FF}"
               "\\x{0E00}-\\x{0E7F}\\x{3000}-\\x{9FFF}\\x{AC00}-\\x{D7AF}][^()]*\\)"),
            QString());
    out.replace(re("\\s+([,.;:!?])"), QStringLiteral("\\1"));
    return out;
}

QString cleanReaderMarkup(const QString& text, const QString& languageCode) {
    QString out = stripParentheticalNoise(text, languageCode);
    out.replace(re("\\s*;?\\s*--+\\s*"), QStringLiteral(" \u2014 "));
    out.replace(re("_{2,}"), QStringLiteral(" "));
    out.replace(re("\\*{2,}"), QStringLiteral(" "));
    out.replace(re("={2,}"), QStringLiteral(" "));
    out = collapseUnicodeSpaces(out);
    out = unwrapEmphasis(out, re("(^|\\s)=([^=\\n]{2,120})=(?=\\s|$)"));
    out = unwrapEmphasis(out, re("(^|\\s)_([^_\\n]{2,120})_(?=\\s|$)"));
    out = unwrapEmphasis(out, re("(^|\\s)\\*([^*\\n]{2,120})\\*(?=\\s|$)"));
    return collapseUnicodeSpaces(out);
}

QString cleanParagraph(const QString& paragraph, const QString& languageCode) {
    QStringList kept;
    for (const QString& raw : paragraph.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) continue;
        if (line.startsWith(QLatin1String("Produced by ")) ||
            line.startsWith(QLatin1String("Transcribed from ")))
            continue;
        kept.append(line);
    }
    return cleanReaderMarkup(kept.join(joinerFor(languageCode)), languageCode);
}

bool looksLikeCatalogueCopy(const QString& paragraph) {
    const QString lower = paragraph.toLower();
    const RE& vols = re("\\bvols?\\.?\\b");
    const int volumes = countMatches(vols, lower);
    if (volumes >= 2) return true;
    if (re("\\b\\d+\\s+vols?\\.?\\b").match(lower).hasMatch()) return true;
    if (lower.contains(QLatin1String("catalog"))) return true;
    int marks = 0;
    for (const QChar c : lower)
        if (c == u'=' || c == u'*' || c == u'_') ++marks;
    if (marks >= 7) return true;
    return countMatches(re("\\b(prix|price|édition|edition|tome)\\b",
                           RE::CaseInsensitiveOption | RE::UseUnicodePropertiesOption),
                        lower) >= 3 &&
           volumes >= 1;
}

bool usableParagraph(const QString& paragraph) {
    if (looksLikeCatalogueCopy(paragraph)) return false;
    const int units = countReadingUnits(paragraph);
    if (units < 35) return false;
    if (!re("[.!?;:。！？；：]").match(paragraph).hasMatch()) return false;
    if (!re("[A-Za-zÀ-ÖØ-öø-ÿА-Яа-я\\x{0370}-\\x{03FF}\\x{1F00}-\\x{1FFF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{"
            "9FFF}"
            "\\x{F900}-\\x{FAFF}\\x{3040}-\\x{30FF}\\x{AC00}-\\x{D7AF}]")
             .match(paragraph)
             .hasMatch())
        return false;
    int upper = 0, lower = 0;
    for (const QChar c : paragraph) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'À' && u <= u'Ö') || (u >= u'А' && u <= u'Я'))
            ++upper;
        else if ((u >= u'a' && u <= u'z') || (u >= u'à' && u <= u'ö') || (u >= u'ø' && u <= u'ÿ') ||
                 (u >= u'а' && u <= u'я'))
            ++lower;
    }
    return upper <= 2 * lower || units >= 90;
}

bool matchesTargetScript(const QString& text, const QString& languageCode) {
    const QString base = baseLanguageCode(languageCode, QStringLiteral("en"));
    const auto inRanges = [](char16_t u, std::initializer_list<std::pair<char16_t, char16_t>> ranges) {
        for (const auto& [from, to] : ranges)
            if (u >= from && u <= to) return true;
        return false;
    };
    std::function<bool(char16_t)> script;
    static const QSet<QString> cyrillic{"ru", "uk", "be", "bg", "sr", "mk"};
    static const QSet<QString> han{"zh", "yue", "wuu", "lzh"};
    if (cyrillic.contains(base)) {
        script = [](char16_t u) {
            return (u >= u'А' && u <= u'я') || u == u'Ё' || u == u'ё' || u == u'Ї' || u == u'ї' ||
                   u == u'І' || u == u'і' || u == u'Є' || u == u'є' || u == u'Ґ' || u == u'ґ';
        };
    } else if (base == QLatin1String("el")) {
        script = [inRanges](char16_t u) { return inRanges(u, {{0x0370, 0x03FF}, {0x1F00, 0x1FFF}}); };
    } else if (han.contains(base)) {
        script = [inRanges](char16_t u) {
            return inRanges(u, {{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}});
        };
    } else if (base == QLatin1String("ja")) {
        script = [inRanges](char16_t u) {
            return inRanges(u, {{0x3040, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}});
        };
    } else if (base == QLatin1String("ko")) {
        script = [inRanges](char16_t u) { return inRanges(u, {{0xAC00, 0xD7AF}}); };
    } else {
        return true;
    }
    int inScript = 0, ascii = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (script(u)) ++inScript;
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) ++ascii;
    }
    return inScript >= ascii;
}

QString takeSentencesUpTo(const QString& paragraph, int budget, const QString& languageCode) {
    QString marked = paragraph;
    marked.replace(re("([。！？]+[」』”’）】]*)"), QStringLiteral("\\1 "));
    QStringList sentences;
    for (const QString& piece : marked.split(re("(?<=[.!?。！？…」』”’）])\\s+"))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty()) sentences.append(t);
    }
    const QString joiner = joinerFor(languageCode);
    QString out;
    for (const QString& sentence : sentences) {
        out = out.isEmpty() ? sentence : out + joiner + sentence;
        if (countReadingUnits(out) >= budget) break;
    }
    out = out.trimmed();
    return out.isEmpty() ? paragraph.trimmed() : out;
}

QString practiceExcerptFromBody(const QString& body, const QString& languageCode, int targetUnits,
                                const QString& libraryDomain) {
    QStringList usable;
    for (const QString& raw : body.split(re("\\n\\s*\\n"))) {
        const QString paragraph = cleanParagraph(raw, languageCode);
        if (usableParagraph(paragraph)) usable.append(paragraph);
    }
    if (usable.isEmpty())
        throw TextFinderExtractionException(
            "The text downloaded, but it has no prose paragraphs long enough to practise with (tables, "
            "lists, or "
            "front matter only).");
    QStringList preferred;
    for (const QString& p : usable)
        if (!looksLikeFrontMatter(p, libraryDomain) && matchesTargetScript(p, languageCode))
            preferred.append(p);
    const QStringList& paragraphs = preferred.isEmpty() ? usable : preferred;

    const int budget = targetUnitsFor(targetUnits, languageCode);
    QString taken;
    for (const QString& p : paragraphs) {
        const int have = countReadingUnits(taken);
        if (have >= budget) break;
        const QString piece = takeSentencesUpTo(p, budget - have, languageCode);
        taken = taken.isEmpty() ? piece : taken + QStringLiteral("\n\n") + piece;
    }
    if (taken.isEmpty()) taken = takeSentencesUpTo(paragraphs.first(), budget, languageCode);
    taken = taken.trimmed();
    if (taken.isEmpty())
        throw TextFinderExtractionException(
            "The text downloaded, but no continuous passage could be cut from it.");
    return taken;
}

QString practiceExcerptFromGutenbergText(const QString& book, const QString& languageCode, int targetUnits,
                                         const QString& libraryDomain) {
    return practiceExcerptFromBody(stripGutenbergBoilerplate(book), languageCode, targetUnits, libraryDomain);
}

}  // namespace tarvello::app
