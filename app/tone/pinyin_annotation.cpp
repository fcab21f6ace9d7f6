#include "tone/pinyin_annotation.hpp"

#include "engine/takes/tone_analysis_json.hpp"
#include "tarvello_mandarin_readings/mandarin_ipa.hpp"
#include "tone/tone_targets.hpp"

namespace tarvello::app {
namespace {

const QString& vowelMarks(QChar vowel) {
    // Marked forms for tones 1 to 4, in that order.
    static const QString a = QStringLiteral("āáǎà"), e = QStringLiteral("ēéěè"), i = QStringLiteral("īíǐì"),
                         o = QStringLiteral("ōóǒò"), u = QStringLiteral("ūúǔù"), v = QStringLiteral("ǖǘǚǜ"),
                         none;
    switch (vowel.unicode()) {
        case u'a':
            return a;
        case u'e':
            return e;
        case u'i':
            return i;
        case u'o':
            return o;
        case u'u':
            return u;
        case u'ü':
            return v;
        default:
            return none;
    }
}

qsizetype markPosition(const QString& syllable) {
    if (const qsizetype a = syllable.indexOf(QLatin1Char('a')); a >= 0) return a;
    if (const qsizetype e = syllable.indexOf(QLatin1Char('e')); e >= 0) return e;
    if (const qsizetype ou = syllable.indexOf(QStringLiteral("ou")); ou >= 0) return ou;
    for (qsizetype i = syllable.size() - 1; i >= 0; --i) {
        if (!vowelMarks(syllable[i]).isEmpty()) return i;
    }
    return -1;
}

// Syllables with targets, each with the start offset of the word that holds it.
struct WordSpans {
    QString joined;
    QList<qsizetype> starts;
};

WordSpans joinWords(const QStringList& words) {
    WordSpans spans;
    for (const QString& word : words) {
        if (!spans.starts.isEmpty()) spans.joined += QLatin1Char(' ');
        spans.starts.append(spans.joined.size());
        spans.joined += word;
    }
    return spans;
}

struct Contour {
    const char16_t* letters;
    int tone;
    const char16_t* example;
};
constexpr Contour kContours[] = {
    {u"˥", 1, u"mā"}, {u"˥˥", 1, u"mā"}, {u"˧˥", 2, u"má"}, {u"˨˩˦", 3, u"mǎ"}, {u"˥˩", 4, u"mà"},
};

bool isToneLetter(QChar c) {
    return c.unicode() >= 0x02E5 && c.unicode() <= 0x02E9;  // ˥ ˦ ˧ ˨ ˩
}

}  // namespace

QString PinyinAnnotation::toString() const {
    return QStringLiteral("PinyinAnnotation(") + hanzi + QLatin1Char(' ') + pinyin + QStringLiteral(" u") +
           QString::number(underlyingTone) + QStringLiteral(" s") + QString::number(surfaceTone) +
           QLatin1Char(')');
}

QString toStored(ToneOverlayMode mode) {
    switch (mode) {
        case ToneOverlayMode::compare:
            return QStringLiteral("compare");
        case ToneOverlayMode::observed:
            return QStringLiteral("observed");
        case ToneOverlayMode::target:
            return QStringLiteral("target");
    }
    return {};
}

ToneOverlayMode toneOverlayModeFromStored(const QString& stored) {
    for (ToneOverlayMode mode :
         {ToneOverlayMode::compare, ToneOverlayMode::observed, ToneOverlayMode::target}) {
        if (toStored(mode) == stored) return mode;
    }
    return ToneOverlayMode::compare;
}

bool isMandarinTargetLanguage(const std::optional<QString>& languageCode) {
    return isMandarinTargetLanguage(languageCode ? std::optional(languageCode->toStdString()) : std::nullopt);
}

QString pinyinWithToneMark(const QString& syllable, int tone) {
    if (syllable.isEmpty() || tone < 1 || tone > 4) return syllable;
    const qsizetype position = markPosition(syllable);
    if (position < 0) return syllable;
    QString marked = syllable;
    marked[position] = vowelMarks(syllable[position])[tone - 1];
    return marked;
}

QList<PinyinAnnotation> pinyinAnnotationsFor(const QString& text, const MandarinLexicon& lexicon) {
    const ToneTargetResult result = toneTargetsFor(text, lexicon);
    QList<PinyinAnnotation> annotations;
    annotations.reserve(result.items.size());
    for (const ToneTargetItem& item : result.items) {
        if (item.target && !item.target->pinyin.isEmpty()) {
            const ToneTarget& target = *item.target;
            annotations.append({target.hanzi, target.pinyin, target.underlyingTone, target.surfaceTone});
        }
    }
    return annotations;
}

QList<QList<PinyinAnnotation>> pinyinAnnotationsForWords(const QStringList& words,
                                                         const MandarinLexicon& lexicon) {
    QList<QList<PinyinAnnotation>> perWord(words.size());
    if (words.isEmpty()) return perWord;
    const WordSpans spans = joinWords(words);
    qsizetype word = 0;  // targets come in text order, so the holding word only moves forward
    const ToneTargetResult result = toneTargetsFor(spans.joined, lexicon);
    for (const ToneTargetItem& item : result.items) {
        if (!item.target || item.target->pinyin.isEmpty()) continue;
        const ToneTarget& target = *item.target;
        while (word < words.size() && spans.starts[word] + words[word].size() <= target.sourceStart) ++word;
        if (word == words.size()) break;
        if (target.sourceStart >= spans.starts[word]) {
            perWord[word].append({target.hanzi, target.pinyin, target.underlyingTone, target.surfaceTone});
        }
    }
    return perWord;
}

QStringList mandarinExpectedIpaForWords(const QStringList& words, const MandarinLexicon& lexicon) {
    QStringList ipas;
    for (const QList<PinyinAnnotation>& annotations : pinyinAnnotationsForWords(words, lexicon)) {
        QStringList syllables;
        for (const PinyinAnnotation& annotation : annotations) {
            const QString ipa = mandarin::mandarinSyllableIpa(annotation.pinyin, annotation.surfaceTone);
            if (!ipa.isEmpty()) syllables.append(ipa);
        }
        ipas.append(syllables.join(QLatin1Char(' ')));
    }
    return ipas;
}

QString toneShapeLabel(const InterfaceTexts& texts, int tone) {
    switch (tone) {
        case 1:
            return texts.text(TextKey::toneShapeLevel);
        case 2:
            return texts.text(TextKey::toneShapeRising);
        case 3:
            return texts.text(TextKey::toneShapeDipping);
        case 4:
            return texts.text(TextKey::toneShapeFalling);
        default:
            return texts.text(TextKey::toneShapeNeutral);
    }
}

QString toneSandhiNote(const InterfaceTexts& texts, int surfaceTone, int underlyingTone) {
    return texts.text(TextKey::toneSandhiNote,
                      {QString::number(underlyingTone), toneShapeLabel(texts, surfaceTone)});
}

std::optional<QString> mandarinToneCurriculumLabel(const InterfaceTexts& texts, const QString& contour) {
    for (const Contour& row : kContours) {
        if (contour == QStringView(row.letters)) {
            return texts.text(TextKey::curriculumMandarinToneLabel,
                              {QString::number(row.tone), QString::fromUtf16(row.example)});
        }
    }
    return std::nullopt;
}

QString explainMandarinToneContours(const InterfaceTexts& texts, const QString& text) {
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isToneLetter(text[i])) {
            out += text[i++];
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isToneLetter(text[i])) ++i;
        const QString run = text.mid(start, i - start);
        out += mandarinToneCurriculumLabel(texts, run).value_or(run);
    }
    return out;
}

}  // namespace tarvello::app
