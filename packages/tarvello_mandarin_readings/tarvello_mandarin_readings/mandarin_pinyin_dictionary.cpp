#include "tarvello_mandarin_readings/mandarin_pinyin_dictionary.hpp"

#include <QPromise>
#include <QRegularExpression>

namespace tarvello::mandarin {
namespace {

char32_t firstCodePoint(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    return ucs4.isEmpty() ? 0 : char32_t(ucs4.front());
}

}  // namespace

QString MandarinReading::toString() const {
    return QStringLiteral("MandarinReading(") + pinyin + QString::number(tone) + QLatin1Char(')');
}

std::optional<MandarinReading> parseMandarinReading(const QString& numbered) {
    static const QRegularExpression kPattern(QStringLiteral("^([a-zü]+)([1-5])$"));
    const QString lower = numbered.toLower();
    const QRegularExpressionMatch match = kPattern.match(lower);
    if (!match.hasMatch()) return std::nullopt;
    QString pinyin = match.captured(1);
    pinyin.replace(QLatin1Char('v'), QChar(u'ü'));
    const int tone = match.captured(2).toInt();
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
    promise.finish();
    return promise.future();
}

QList<std::optional<MandarinReading>> MandarinPinyinDictionary::readingsFor(
    const QString& text, const QList<MandarinToken>& tokens) const {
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
        static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
        const QStringList pieces = facility_->convertRun(characters).split(kSpaces, Qt::SkipEmptyParts);
        QList<MandarinReading> parsed;
        for (const QString& piece : pieces) {
            const auto reading = parseMandarinReading(piece);
            if (!reading) break;
            parsed.append(*reading);
        }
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
            if (!text.mid(previous.end, token.start - previous.end).trimmed().isEmpty()) flush();
        }
        run.append(i);
    }
    flush();
    return result;
}

bool MandarinPinyinDictionary::isPolyphone(const QString& character) const {
    return facility_->readingsOf(firstCodePoint(character)).size() >= 2;
}

}  // namespace tarvello::mandarin
