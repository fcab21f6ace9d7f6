/*
 * Makes a card by one of two routes. A phone that splits into a vowel and an English r gets a card
 * composed from two table rows. Any other phone is canonicalised for the target locale, reduced to
 * a table symbol and looked up. On both routes the transliteration follows the learner's first
 * language, while the tip follows the reader's language. A phone that ends without a table row
 * gives no card.
 */
#include "data/phoneme_sound_cards.hpp"

#include <QHash>
#include <QRegularExpression>

#include "data/ipa_transliteration.hpp"
#include "data/language_display.hpp"
#include "data/phone_canonical.hpp"
#include "data/phoneme_card_texts.hpp"
#include "data/phoneme_definition.hpp"

namespace tarvello::app {

namespace {

// Null when the table has no such symbol, so callers test the pointer before use.
const PhonemeDef* rowFor(const QString& symbol) {
    return phonemeDefinitionsByIpa().value(symbol, nullptr);
}

}  // namespace

// Codes other than the three tested here, "en" among them, get the English label.
QString firstLanguageLabel(const QString& cardLanguage) {
    if (cardLanguage == QStringLiteral("fr")) return QStringLiteral("French");
    if (cardLanguage == QStringLiteral("ru")) return QStringLiteral("Russian");
    if (cardLanguage == QStringLiteral("es")) return QStringLiteral("Spanish");
    return QStringLiteral("English (rough)");
}

// White space is dropped anywhere in the symbol, so "ə l" becomes "əl" and then "l". The fixed
// spellings are tried before the table and win when a spelling is in both. Their result is not
// checked against the table here, so a caller still has to look up its row.
std::optional<QString> representativeIpaFor(const QString& symbol) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QHash<QString, QString> kFixed{
        {QStringLiteral("əl"), QStringLiteral("l")}, {QStringLiteral("ja"), QStringLiteral("j")},
        {QStringLiteral("ju"), QStringLiteral("j")}, {QStringLiteral("əɹ"), QStringLiteral("ɚ")},
        {QStringLiteral("ɜɹ"), QStringLiteral("ɝ")}, {QStringLiteral("ɝ"), QStringLiteral("ɝ")},
        {QStringLiteral("ɚ"), QStringLiteral("ɚ")}};
    QString s = symbol;
    s.remove(whiteSpace);
    if (s.isEmpty()) {
        return std::nullopt;
    }
    if (auto it = kFixed.constFind(s); it != kFixed.cend()) {
        return *it;
    }
    if (rowFor(s)) {
        return s;
    }
    return std::nullopt;
}

std::optional<PhonemeSoundCard> soundCardFor(const QString& phone, const QString& firstLanguage,
                                             const QString& targetLocale, const QString& readerLanguage) {
    const QString sound = phone.trimmed();
    const QString l1 = cardFirstLanguage(firstLanguage);

    // When either the vowel or "ɹ" has no row, control falls through to the ordinary route below
    // instead of giving up.
    if (const auto parts = englishRhoticParts(sound, targetLocale)) {
        const PhonemeDef* vowel = rowFor(representativeIpaFor(parts->first).value_or(QString()));
        const PhonemeDef* rhotic = rowFor(QStringLiteral("ɹ"));
        if (vowel && rhotic) {
            QStringList labels;
            // The vowel comes first because the labels are joined in this order. A row without a
            // label for the first language is passed over, so a single label stands alone without
            // a plus sign.
            for (const PhonemeDef* row : {vowel, rhotic}) {
                if (auto t = row->transliterationFor(l1)) {
                    labels.append(t->label);
                }
            }
            PhonemeSoundCard card;
            // The symbol keeps both parts of the split, not the representative symbol used for the
            // lookup. Substitution notes, the other notes and minimal pairs stay empty on this
            // card.
            card.symbol = parts->first + parts->second;
            card.name = vowel->description + QStringLiteral(" + English r");
            card.firstLanguage = l1;
            card.firstLanguageLabel = firstLanguageLabel(l1);
            card.tip = soundCardTip(QString::fromUtf8(kRhoticCardTipSymbol), readerLanguage);
            if (!labels.isEmpty()) {
                card.transliteration = labels.join(QStringLiteral(" + "));
            }
            return card;
        }
    }

    // Tone symbols bypass the phone canonicalisation and go to the lookup as they are.
    const QString canonical = isToneSymbol(sound) ? sound : canonicalPhone(sound, targetLocale, true);
    const QString representative = representativeIpaFor(canonical).value_or(canonical);
    const PhonemeDef* row = rowFor(representative);
    if (!row) {
        return std::nullopt;
    }
    const auto translit = row->transliterationFor(l1);
    PhonemeSoundCard card;
    card.symbol = representative;
    card.name = row->description;
    card.firstLanguage = l1;
    card.firstLanguageLabel = firstLanguageLabel(l1);
    card.tip = soundCardTip(representative, readerLanguage);
    if (translit) {
        // A note takes the place of the label when the row has one.
        card.transliteration = translit->note ? *translit->note : translit->label;
    }
    card.substitutionNotes = soundCardSubstitutionNotes(representative, readerLanguage);
    card.firstLanguageNote = row->firstLanguageNoteFor(l1);
    card.omissionNote = soundCardOmissionNote(representative, readerLanguage);
    // A pair is practice for the language its words are of: an English pair on a French sound
    // would have the learner read English.
    const QString target = languageFamilyForDisplay(targetLocale);
    // The pair languages run parallel to the pairs by index. Reading them with value() yields a
    // default string, not an out-of-range access, should the language list be shorter.
    for (qsizetype i = 0; i < row->minimalPairs.size(); ++i)
        if (row->minimalPairLanguages.value(i) == target) card.minimalPairs.append(row->minimalPairs[i]);
    return card;
}

}  // namespace tarvello::app
