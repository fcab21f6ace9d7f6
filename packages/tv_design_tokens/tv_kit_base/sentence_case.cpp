#include "tv_kit_base/sentence_case.hpp"

#include <QRegularExpression>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tarvello::app {
namespace {

bool hasLetter(const QString& word) {
    for (const QChar c : word)
        if (c.isLetter()) return true;
    // Letters outside the basic plane arrive as surrogate pairs.
    for (qsizetype i = 0; i + 1 < word.size(); ++i)
        if (word[i].isHighSurrogate() && QChar::isLetter(QChar::surrogateToUcs4(word[i], word[i + 1])))
            return true;
    return false;
}

bool endsSentence(const QString& word) {
    static const QRegularExpression terminal(
        QStringLiteral("[.!?\u2026\u3002\uFF01\uFF1F][\u00BB\"\u201D\u2019)\\]}\u00AB]*$"));
    return terminal.match(word.trimmed()).hasMatch();
}

}  // namespace

QString upperFirstLetter(const QString& word) {
    for (qsizetype i = 0; i < word.size(); ++i) {
        const bool pair = word[i].isHighSurrogate() && i + 1 < word.size() && word[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(word[i], word[i + 1]) : word[i].unicode();
        if (!QChar::isLetter(code)) {
            if (pair) ++i;
            continue;
        }
        const qsizetype length = pair ? 2 : 1;
        const QString letter = word.mid(i, length);
        const QString upper = letter.toUpper();
        if (upper == letter) return word;
        QString out = word;
        out.replace(i, length, upper);
        return out;
    }
    return word;
}

QStringList sentenceCaseWords(const QStringList& words) {
    QStringList out;
    out.reserve(words.size());
    bool capital = true;
    for (const QString& word : words) {
        out.append(capital ? upperFirstLetter(word) : word);
        if (hasLetter(word))
            capital = endsSentence(word);
        else if (endsSentence(word))
            capital = true;
    }
    return out;
}

QString localeUpperCase(const QString& localeName, const QString& text) {
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    s.toUpper(icu::Locale(localeName.toUtf8().constData()));
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

QString upperCaseKeepingIpa(const QString& label, const QString& localeName) {
    QString out;
    qsizetype done = 0;
    for (qsizetype at = 0; at < label.size(); ++at) {
        const QChar open = label[at];
        if (open != u'/' && open != u'[') continue;
        const qsizetype close = label.indexOf(open == u'/' ? u'/' : u']', at + 1);
        if (close < 0) break;
        out += localeUpperCase(localeName, label.mid(done, at - done));
        out += label.mid(at, close + 1 - at);
        done = close + 1;
        at = close;
    }
    return out + localeUpperCase(localeName, label.mid(done));
}

}  // namespace tarvello::app
