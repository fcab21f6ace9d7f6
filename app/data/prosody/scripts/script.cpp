#include "data/prosody/scripts/script.hpp"

namespace tarvello::app {

namespace {
bool isSeparator(char32_t c) {
    return QChar::isSpace(c) || c == U'-' || (c >= 0x2010 && c <= 0x2015);
}

bool isIdeograph(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2FA1F);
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
    QString current;
    bool afterIdeograph = false;  // `current` is one ideograph and its trailing punctuation
    const auto flush = [&] {
        if (!current.isEmpty()) {
            tokens.append(current);
        }
        current.clear();
        afterIdeograph = false;
    };
    for (uint codePoint : text.toUcs4()) {
        const char32_t c = codePoint;
        const QString character = QString::fromUcs4(&c, 1);
        if (isSeparator(c)) {
            flush();
        } else if (isIdeograph(c)) {
            flush();
            current = character;
            afterIdeograph = true;
        } else if (afterIdeograph && !isPunctuation(c)) {
            flush();
            current = character;
        } else {
            current += character;
        }
    }
    flush();
    return tokens;
}

}  // namespace tarvello::app
