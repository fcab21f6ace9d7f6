#pragma once
// A practice text and its word tokens, which every position in a script take refers to.

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvello::app {

// A practice text with its word tokens, which every script position indexes.
struct Script {
    QString id;
    QString title;
    QString text;
    QStringList words;               // the analysis words given, else the text's word tokens
    QStringList pronunciationWords;  // reading aid per word (Japanese), else empty
    std::optional<QString> intonationIntent;

    Script(QString id, QString text, QString title, std::optional<QString> intonationIntent = std::nullopt,
           std::optional<QStringList> analysisWords = std::nullopt, QStringList pronunciationWords = {});
    bool operator==(const Script&) const = default;

    // The reading units of the text (countReadingUnits).
    int wordCount() const;
    // The reading time at 165 reading units a minute, in whole seconds.
    int readAloudSeconds() const;
    // The same script with the words and readings of a Japanese reading analysis.
    Script withAnalysis(QStringList pronunciationWords, QStringList analysisWords) const;

    // The script the capture screen opens with when it is given none.
    static const Script& builtInDefault();
};

// How long a text is to read: every Han or kana character is one unit and every spaced word
// around them one more; text without such characters counts its words as the tokens below
// split them (a piece without a letter or digit is punctuation, no word).
int countReadingUnits(const QString& text);

// White space, hyphens and the dashes U+2010–U+2015 separate tokens; every CJK
// ideograph is a token of its own, taking the punctuation that directly follows it. Punctuation
// set apart by a space is no token: an opening mark ("«", "(", "¿") joins the word after it,
// any other the word before it, each with the space between as written.
QStringList scriptWordTokens(const QString& text);

}  // namespace tarvello::app
