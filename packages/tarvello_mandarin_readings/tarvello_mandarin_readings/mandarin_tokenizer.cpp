/*
 * Scans UTF-16 text once from left to right and cuts it into tokens. Each step classifies a code
 * point, then skips it as whitespace, emits it alone as a Han syllable, or stretches it into a run
 * of its own class. Offsets are taken from the scan position, so skipped whitespace still counts
 * towards them.
 */
#include "tarvello_mandarin_readings/mandarin_tokenizer.hpp"

#include <string_view>

#include "tarvello_mandarin_readings/han_script.hpp"

namespace tarvello::mandarin {
namespace {

constexpr std::u32string_view kBoundaries =
    U"，。！？；：、·「」『』（）《》〈〉…—～“”‘’【】〔〕"
    U".,!?;:()[]{}\"'-–&/\\";

// The code point at `i` and its length in UTF-16 code units.
char32_t codePointAt(const QString& text, qsizetype i, qsizetype& units) {
    const QChar c = text[i];
    // A high surrogate with no low one after it falls through and comes back as its own value with
    // length 1, so the caller's scan still moves on.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    units = 1;
    return c.unicode();
}

}  // namespace

QString MandarinToken::toString() const {
    // Indexed by the enum's value, so the order must follow MandarinTokenKind.
    static const char* const kNames[] = {"syllable", "boundary", "foreign"};
    return QStringLiteral("MandarinTokenKind.") + QLatin1String(kNames[int(kind)]) + QLatin1Char(':') + text +
           QLatin1Char('[') + QString::number(start) + QLatin1Char(',') + QString::number(end) +
           QLatin1Char(')');
}

bool isMandarinBoundary(char32_t codePoint) {
    return kBoundaries.find(codePoint) != std::u32string_view::npos;
}

QList<MandarinToken> tokenizeMandarin(const QString& text) {
    enum class Class { han, space, boundary, other };
    const auto classify = [](char32_t c) {
        if (isHanRune(c)) return Class::han;
        if (QChar::isSpace(c)) return Class::space;
        if (isMandarinBoundary(c)) return Class::boundary;
        return Class::other;
    };
    QList<MandarinToken> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype units = 0;
        const Class kind = classify(codePointAt(text, i, units));
        if (kind == Class::space) {
            i += units;
            continue;
        }
        const qsizetype start = i;
        i += units;
        if (kind != Class::han) {
            // A run goes on while the characters keep their class.
            while (i < text.size()) {
                qsizetype next = 0;
                // The character that ends the run is not consumed: `i` stays on it and the outer
                // loop classifies it again. In "abc-def" the first run stops at i = 3, and the
                // hyphen then starts a token there.
                if (classify(codePointAt(text, i, next)) != kind) break;
                i += next;
            }
        }
        const MandarinTokenKind tokenKind = kind == Class::han        ? MandarinTokenKind::syllable
                                            : kind == Class::boundary ? MandarinTokenKind::boundary
                                                                      : MandarinTokenKind::foreign;
        tokens.append({tokenKind, text.mid(start, i - start), start, i});
    }
    return tokens;
}

}  // namespace tarvello::mandarin
