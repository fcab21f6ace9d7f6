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
};

// White space, hyphens and the dashes U+2010–U+2015 separate tokens; every CJK
// ideograph is a token of its own, taking the punctuation that directly follows it.
QStringList scriptWordTokens(const QString& text);

}  // namespace tarvello::app
