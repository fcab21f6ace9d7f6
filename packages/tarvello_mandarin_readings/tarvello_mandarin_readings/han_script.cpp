/*
 * Detects Han characters and folds them to simplified forms taken from a PinyinFacility. Detection
 * walks code points, joining surrogate pairs, while folding walks single UTF-16 units and so never
 * changes the length. The variants function runs the fold once on the text and, if its own table
 * matches, again on a changed copy.
 */
#include "tarvello_mandarin_readings/han_script.hpp"

namespace tarvello::mandarin {

bool isHanRune(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2EBEF);
}

bool containsHanScript(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // An unpaired surrogate is tested as it stands and matches no Han range; the bound check
        // keeps a trailing one from reading past the end.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (isHanRune(c)) return true;
    }
    return false;
}

QString foldHanScript(const QString& text, const PinyinFacility& facility) {
    if (!containsHanScript(text)) return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t unit = out[i].unicode();
        // Non-BMP Han characters are kept: their simplified form would change the length.
        if (QChar::isSurrogate(unit) || !isHanRune(unit)) continue;
        const char32_t simplified = facility.simplifiedOf(unit);
        // A simplified form outside the BMP would need two units and shift later offsets, so the
        // original character stays.
        if (simplified <= 0xFFFF && !QChar::isSurrogate(simplified)) out[i] = QChar(char16_t(simplified));
    }
    return out;
}

QStringList hanFoldVariants(const QString& text, const PinyinFacility& facility) {
    static const char16_t kPairs[][2] = {
        {u'著', u'着'}, {u'乾', u'干'}, {u'週', u'周'}, {u'佔', u'占'}, {u'佈', u'布'}, {u'餘', u'余'},
        {u'檯', u'台'}, {u'瞭', u'了'}, {u'纔', u'才'}, {u'託', u'托'}, {u'覈', u'核'}, {u'籤', u'签'},
        {u'揹', u'背'}, {u'徵', u'征'}, {u'侷', u'局'}, {u'覆', u'复'}, {u'俱', u'具'}, {u'座', u'坐'},
    };
    const QString first = foldHanScript(text, facility);
    // Called for every syllable of a text: copy only when a character of the table occurs.
    QString changed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        for (const auto& pair : kPairs) {
            // Matches against the original text, not the copy, so one replacement cannot trigger
            // another.
            if (text[i] == QChar(pair[0])) {
                if (changed.isNull()) changed = text;
                changed[i] = QChar(pair[1]);
                break;
            }
        }
    }
    if (!changed.isNull()) {
        const QString second = foldHanScript(changed, facility);
        // If the facility already folds 週 to 周, both results are equal and only one is returned.
        if (second != first) return {first, second};
    }
    return {first};
}

}  // namespace tarvello::mandarin
