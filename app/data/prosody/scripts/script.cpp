#include "data/prosody/scripts/script.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {
bool isSeparator(char32_t c) {
    return QChar::isSpace(c) || c == U'-' || (c >= 0x2010 && c <= 0x2015);
}

bool isHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2EBEF);
}

// Han, compatibility ideographs, hiragana and katakana, one UTF-16 unit each.
bool isUnspacedScriptUnit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0x3040 && u <= 0x30FF);
}

// A letter, a combining mark or a digit: what a word has and punctuation lacks.
bool hasWordCharacter(const QString& token) {
    const QList<uint> codePoints = token.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(),
                       [](uint c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); });
}

// Every character opens ("«", "(", "¿"): it belongs to the word after it.
bool isOpeningPunctuation(const QString& token) {
    const QList<uint> codePoints = token.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](uint c) {
        const QChar::Category category = QChar::category(c);
        return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote ||
               c == U'¿' || c == U'¡';
    });
}

bool containsHan(const QString& token) {
    const QList<uint> codePoints = token.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(), [](uint c) { return isHan(c); });
}

bool isPunctuation(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category >= QChar::Punctuation_Connector && category <= QChar::Punctuation_Other;
}
}  // namespace

Script::Script(QString id, QString text, QString title, std::optional<QString> intonationIntent,
               std::optional<QStringList> analysisWords, QStringList pronunciationWords)
    : id(std::move(id)),
      title(std::move(title)),
      text(std::move(text)),
      words(analysisWords ? *analysisWords : scriptWordTokens(this->text)),
      pronunciationWords(std::move(pronunciationWords)),
      intonationIntent(std::move(intonationIntent)) {}

QStringList scriptWordTokens(const QString& text) {
    QStringList tokens;
    QString pending;
    QString gap;      // the separators since the last token or opening punctuation
    QString opening;  // opening punctuation standing alone, waiting for its word
    const auto append = [&](const QString& word) {
        tokens.append(opening.isEmpty() ? word : opening + gap + word);
        opening.clear();
        gap.clear();
    };
    const auto emitPending = [&] {
        if (pending.isEmpty()) return;
        if (hasWordCharacter(pending)) {
            append(pending);
        } else if (tokens.isEmpty() || !opening.isEmpty() || isOpeningPunctuation(pending)) {
            // Punctuation set apart by a space ("Pardon ?", "« Oui »") is no word: it stays
            // with the word it belongs to, as written.
            opening += (opening.isEmpty() ? QString() : gap) + pending;
            gap.clear();
        } else {
            tokens.last() += gap + pending;
            gap.clear();
        }
        pending.clear();
    };
    for (uint codePoint : text.toUcs4()) {
        const char32_t c = codePoint;
        const QString character = QString::fromUcs4(&c, 1);
        if (isSeparator(c)) {
            emitPending();
            if (!tokens.isEmpty() || !opening.isEmpty()) gap += character;
        } else if (isHan(c)) {
            emitPending();
            append(character);
        } else if (pending.isEmpty() && isPunctuation(c) && !tokens.isEmpty() && containsHan(tokens.last())) {
            // Punctuation after a Han character, also across a space, belongs to it.
            tokens.last() += character;
            gap.clear();
        } else {
            pending += character;
        }
    }
    emitPending();
    return tokens;
}

int countReadingUnits(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression wordish(QStringLiteral("[\\p{L}\\p{N}]"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return 0;
    int units = 0;
    QString spaced = trimmed;
    for (QChar& c : spaced) {
        if (isUnspacedScriptUnit(c)) {
            ++units;
            c = QLatin1Char(' ');
        }
    }
    // Words as the reader counts them: split where its tokens split (at hyphens and dashes too);
    // a piece without a letter or digit ("?" set apart by a space) is punctuation, not a word.
    for (QChar& c : spaced)
        if (isSeparator(c.unicode())) c = QLatin1Char(' ');
    const QStringList pieces = spaced.split(space, Qt::SkipEmptyParts);
    for (const QString& piece : pieces)
        if (piece.contains(wordish)) ++units;
    return units;
}

int Script::wordCount() const {
    return countReadingUnits(text);
}

int Script::readAloudSeconds() const {
    const int units = wordCount();
    if (units == 0) return 0;
    return int(std::lround(double(units) * 60.0 / 165.0));
}

Script Script::withAnalysis(QStringList pronunciationWords, QStringList analysisWords) const {
    return Script(id, text, title, intonationIntent, std::move(analysisWords), std::move(pronunciationWords));
}

const Script& Script::builtInDefault() {
    static const Script script(
        QStringLiteral("investor-pitch-opening"),
        QStringLiteral("Hello everyone \u2014 thanks for having me. I'd like to show you three numbers."),
        QStringLiteral("Investor pitch \u2014 opening"));
    return script;
}

}  // namespace tarvello::app
