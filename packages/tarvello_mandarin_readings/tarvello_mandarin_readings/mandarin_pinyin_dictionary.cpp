/*
 * Gives each token of a text a dictionary reading. Neighbouring known characters are gathered into
 * a run and converted together, so that the facility sees them in context; the numbered pinyin it
 * returns is split, parsed and matched back to the tokens by position. When that match fails,
 * every character of the run gets its own first listed reading instead.
 */
#include "tarvello_mandarin_readings/mandarin_pinyin_dictionary.hpp"

#include <QPromise>

namespace tarvello::mandarin {
namespace {

// Looks only at the start of the text and ignores the rest; empty text gives 0.
char32_t firstCodePoint(const QString& text) {
    if (text.isEmpty()) return 0;
    if (text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(text[0], text[1]);
    }
    return text[0].unicode();
}

QStringList splitOnWhitespace(const QString& text) {
    QStringList pieces;
    qsizetype start = -1;
    // Runs one step past the end, which counts as whitespace and closes a last piece such as
    // "hao3" in "ni3 hao3".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text[i].isSpace();
        if (space && start >= 0) {
            pieces.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return pieces;
}

}  // namespace

QString MandarinReading::toString() const {
    return QStringLiteral("MandarinReading(") + pinyin + QString::number(tone) + QLatin1Char(')');
}

std::optional<MandarinReading> parseMandarinReading(const QString& numbered) {
    // Letters a–z, ü or v, then exactly one tone digit; runs once per syllable of a text.
    const qsizetype letters = numbered.size() - 1;
    // Empty input gives -1 and a lone digit gives 0; both must leave before the indexing below.
    if (letters < 1) return std::nullopt;
    const QChar digit = numbered[letters];
    if (digit < u'1' || digit > u'5') return std::nullopt;
    // The buffer may start uninitialised because the loop either writes every position or returns
    // without using it.
    QString pinyin(letters, Qt::Uninitialized);
    for (qsizetype i = 0; i < letters; ++i) {
        const QChar c = numbered[i].toLower();
        if (c == u'v' || c == u'ü') {
            pinyin[i] = QChar(u'ü');
        } else if (c >= u'a' && c <= u'z') {
            pinyin[i] = c;
        } else {
            return std::nullopt;
        }
    }
    const int tone = digit.unicode() - u'0';
    return MandarinReading{pinyin, tone == 5 ? 0 : tone};
}

const MandarinPinyinDictionary& MandarinPinyinDictionary::instance() {
    static const MandarinPinyinDictionary dictionary;
    return dictionary;
}

QFuture<const MandarinPinyinDictionary*> MandarinPinyinDictionary::load() {
    QPromise<const MandarinPinyinDictionary*> promise;
    promise.start();
    promise.addResult(&instance());
    // The promise must be finished before it goes out of scope, as destroying an unfinished one
    // cancels its future.
    promise.finish();
    return promise.future();
}

QList<std::optional<MandarinReading>> MandarinPinyinDictionary::readingsFor(
    const QString& text, const QList<MandarinToken>& tokens) const {
    // Every entry starts as none, so tokens that never join a run need no further handling.
    QList<std::optional<MandarinReading>> result(tokens.size());
    QList<qsizetype> run;  // token indexes
    const auto firstReading = [this](const QString& character) -> std::optional<MandarinReading> {
        const QStringList all = facility_->readingsOf(firstCodePoint(character));
        return all.isEmpty() ? std::nullopt : parseMandarinReading(all.front());
    };
    const auto flush = [&] {
        if (run.isEmpty()) return;
        QString characters;
        for (qsizetype index : run) characters += tokens[index].text;
        const QStringList pieces = splitOnWhitespace(facility_->convertRun(characters));
        QList<MandarinReading> parsed;
        for (const QString& piece : pieces) {
            const auto reading = parseMandarinReading(piece);
            // Leaving early makes parsed shorter than pieces, which fails the alignment test
            // below.
            if (!reading) break;
            parsed.append(*reading);
        }
        // Both comparisons matter: with two tokens and three pieces of which the last does not
        // parse, parsed would match the run in size although the conversion did not line up.
        const bool aligned = parsed.size() == pieces.size() && parsed.size() == run.size();
        for (qsizetype k = 0; k < run.size(); ++k) {
            result[run[k]] = aligned ? std::optional(parsed[k]) : firstReading(tokens[run[k]].text);
        }
        run.clear();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const MandarinToken& token = tokens[i];
        const bool known =
            token.kind == MandarinTokenKind::syllable && facility_->hasCharacter(firstCodePoint(token.text));
        if (!known) {
            flush();
            continue;
        }
        // Only whitespace may stand between two characters of one run.
        if (!run.isEmpty()) {
            const MandarinToken& previous = tokens[run.back()];
            // A comma between two characters ends the run, while a space does not. The gap is
            // taken from the text itself, so characters outside the tokens count too.
            if (!text.mid(previous.end, token.start - previous.end).trimmed().isEmpty()) flush();
        }
        run.append(i);
    }
    // A run that reaches the last token has nothing after it to end it, so without this call its
    // tokens would stay without readings.
    flush();
    return result;
}

bool MandarinPinyinDictionary::isPolyphone(const QString& character) const {
    return facility_->readingCount(firstCodePoint(character)) >= 2;
}

}  // namespace tarvello::mandarin
