// Compiled-in table data, one row per entry, in table order.
#include "data/target_accent_rows.hpp"

namespace tarvello::app {

namespace {

// The table row in a form that can be constexpr: plain pointers to string literals, with lists
// packed into one string each. targetAccentRowSources unpacks it into TargetAccentRowSource, and
// targetAccentProfiles later replaces the kind and its two source columns with one finished
// phoneme list. Rows are filled by position, so a new field must be added at the same place in
// each row.
struct AccentRowData {
    // Unique within one languageCode, not across the table: "standard" appears for many languages
    // and "mandarin" for two. An id identifies a row once the language has been chosen.
    const char* id;
    // Must be spelled exactly as canonicalTargetLanguageCode returns it, because the profile
    // filter compares with ==. A row with different letter case would never be selected.
    const char* languageCode;
    const char* displayName;
    // Decides where the symbols come from. targetAccentProfiles reads phonemes for explicitSet and
    // tableLanguage for tableSet; for mexicanSpanish it reads neither and derives the set from
    // Spanish.
    TargetAccentRowSource::Kind kind;
    // A bare language such as "fr", unlike the region-bearing "fr-FR" in languageCode, since it is
    // the key handed to phonemeSymbolsForLanguage.
    const char* tableLanguage;
    const char* phonemes;  // blank-separated
    // Kept in lower case and compared exactly, so callers must pass the same spelling. An alias
    // has to be unambiguous just among the rows of its own language.
    const char* aliases;   // blank-separated
};

// Row order is kept all the way to the profiles, and the first row of a language is the
// last-resort choice of targetAccentProfileFor. This matters for "en-US", the one code with two
// rows, where "ga" comes before "business-us"; those two share the same phonemes and differ in id,
// name and aliases. Where a phoneme string is continued on a second line, the first part must end
// in a blank: the compiler joins adjacent literals directly, so without it "ɪə" and "ʊə" in the
// "rp" row would merge into the single symbol "ɪəʊə".
constexpr AccentRowData kAccentRows[] = {
    {"ga", "en-US", "General American", TargetAccentRowSource::Kind::explicitSet, "",
     "p b t d k g tʃ dʒ f v θ ð s z ʃ ʒ x h m n ŋ l ɹ j w ɪ i ʊ u ɛ eɪ ə ɝ ɚ ʌ oʊ æ ɑ ɔ aɪ ɔɪ aʊ",
     "en-us genam american"},
    {"business-us", "en-US", "Business American", TargetAccentRowSource::Kind::explicitSet, "",
     "p b t d k g tʃ dʒ f v θ ð s z ʃ ʒ x h m n ŋ l ɹ j w ɪ i ʊ u ɛ eɪ ə ɝ ɚ ʌ oʊ æ ɑ ɔ aɪ ɔɪ aʊ",
     "business business-american corporate-american"},
    {"rp", "en-GB", "Received Pronunciation", TargetAccentRowSource::Kind::explicitSet, "",
     "p b t d k g tʃ dʒ f v θ ð s z ʃ ʒ x h m n ŋ l ɹ j w ɪ iː ʊ uː ɔː e ɛː ə ɜː ʌ ɒ æ ɑː eɪ aɪ ɔɪ aʊ əʊ ɪə "
     "ʊə eɪə aɪə ɔɪə aʊə əʊə",
     "en-gb british uk"},
    {"aus", "en-AU", "General Australian", TargetAccentRowSource::Kind::explicitSet, "",
     "p b t d k g tʃ dʒ f v θ ð s z ʃ ʒ x h m n ŋ l ɹ j w ɪ iː ʉː ʊ oː e eː ə ɜː ɔ æ æː a aː æɪ ɑɪ oɪ æɔ əʉ "
     "ɑɪə æɪə oɪə æɔə əʉə ɪə ʊə",
     "en-au australian"},
    {"standard", "fr-FR", "Standard French (France)", TargetAccentRowSource::Kind::tableSet, "fr", "",
     "fr-fr french france"},
    {"standard", "ru-RU", "Standard Russian", TargetAccentRowSource::Kind::tableSet, "ru", "",
     "ru-ru russian"},
    {"standard", "es-ES", "Standard Spanish (Spain)", TargetAccentRowSource::Kind::tableSet, "es", "",
     "es-es spanish spain"},
    {"mexican", "es-MX", "Mexican Spanish", TargetAccentRowSource::Kind::mexicanSpanish, "", "",
     "es-mx mexican-spanish mexico"},
    {"standard", "lt-LT", "Standard Lithuanian", TargetAccentRowSource::Kind::tableSet, "lt", "",
     "lt-lt lithuanian lietuviu lietuvių"},
    {"standard", "nl-NL", "Standard Dutch (Netherlands)", TargetAccentRowSource::Kind::tableSet, "nl", "",
     "nl-nl dutch netherlands nederlands"},
    {"standard", "de-DE", "Standard German", TargetAccentRowSource::Kind::explicitSet, "",
     "p b t d k g pf ts tʃ dʒ f v s z ʃ ʒ ç x h m n ŋ l j ʁ iː ɪ yː ʏ eː ɛ ɛː øː œ uː ʊ oː ɔ aː a ə ɐ aɪ aʊ "
     "ɔʏ",
     "de de-de german standard-german"},
    {"austrian", "de-AT", "Austrian German", TargetAccentRowSource::Kind::explicitSet, "",
     "p b t d k g pf ts tʃ dʒ f v s z ʃ ʒ ç x h m n ŋ l j ʁ r iː ɪ yː ʏ eː ɛ ɛː øː œ uː ʊ oː ɔ aː a ə ɐ aɪ "
     "aʊ ɔʏ",
     "de-at austrian austrian-german"},
    {"standard", "it-IT", "Standard Italian", TargetAccentRowSource::Kind::tableSet, "it", "",
     "it-it italian"},
    {"european", "pt-PT", "European Portuguese", TargetAccentRowSource::Kind::explicitSet, "",
     "p b t d k g f v s z ʃ ʒ m n ɲ l ʎ ɫ ɾ ʁ j w i e ɛ ɐ a ɔ o u ɨ ə ĩ ẽ ɐ̃ õ ũ ɐ̃ʊ̃ ẽĩ õĩ ũĩ eɪ oɪ",
     "pt pt-pt portuguese portugal european-portuguese"},
    {"brazilian", "pt-BR", "Brazilian Portuguese", TargetAccentRowSource::Kind::explicitSet, "",
     "p b t d k g tʃ dʒ f v s z ʃ ʒ x h m n ɲ l ʎ ɾ ʁ j w i e ɛ ɐ a ɔ o u ə ĩ ẽ ɐ̃ õ ũ ɐ̃ʊ̃ ẽĩ õĩ ũĩ eɪ oɪ",
     "pt-br brazilian brazilian-portuguese brazil"},
    {"standard", "tr-TR", "Standard Turkish", TargetAccentRowSource::Kind::tableSet, "tr", "",
     "tr-tr turkish"},
    {"msa", "ar-SA", "Modern Standard Arabic", TargetAccentRowSource::Kind::explicitSet, "",
     "b t tˤ d dˤ k q ʔ dʒ f θ ð ðˤ s sˤ z ʃ x χ ɣ ʁ ħ ʕ h m n l ɫ r j w a aː i iː u uː",
     "ar ar-sa arabic msa modern-standard-arabic"},
    {"egyptian", "ar-EG", "Egyptian Arabic", TargetAccentRowSource::Kind::explicitSet, "",
     "b t tˤ d dˤ k g ʔ q dʒ f s sˤ z zˤ ʃ x ɣ ħ ʕ h m n l ɫ r j w a aː i iː u uː e eː o oː",
     "ar-eg egyptian egyptian-arabic"},
    {"standard", "ja-JP", "Standard Japanese", TargetAccentRowSource::Kind::tableSet, "ja", "",
     "ja-jp japanese"},
    {"standard", "ko-KR", "Standard Korean", TargetAccentRowSource::Kind::tableSet, "ko", "", "ko-kr korean"},
    {"mandarin", "zh-CN", "Mandarin Chinese (Simplified)", TargetAccentRowSource::Kind::explicitSet, "",
     "p pʰ t tʰ k kʰ ts tsʰ ʈʂ ʈʂʰ tɕ tɕʰ f s ʂ ɕ x ʐ m n ŋ l j w ɥ i y u ɤ ə a o ɔ ʊ ɛ ɚ ɹ̩ ɻ̩ ai̯ ei̯ au̯ ou̯ ˥ "
     "˧˥ ˨˩˦ ˥˩ ·",
     "zh zh-cn mandarin cmn chinese zh-hans zh-sg"},
    {"mandarin", "zh-TW", "Mandarin Chinese (Traditional)", TargetAccentRowSource::Kind::explicitSet, "",
     "p pʰ t tʰ k kʰ ts tsʰ ʈʂ ʈʂʰ tɕ tɕʰ f s ʂ ɕ x ʐ m n ŋ l j w ɥ i y u ɤ ə a o ɔ ʊ ɛ ɚ ɹ̩ ɻ̩ ai̯ ei̯ au̯ ou̯ ˥ "
     "˧˥ ˨˩˦ ˥˩ ·",
     "zh-tw zh-hant zh-mo taiwan"},
    {"cantonese", "zh-HK", "Cantonese", TargetAccentRowSource::Kind::explicitSet, "",
     "p pʰ t tʰ k kʰ kʷ kʷʰ ts tsʰ f s h m n ŋ l j w i y u e o ɛ œ ɔ ɵ aː ɐ ŋ̩ m̩", "zh-hk cantonese yue"},
    {"standard", "pl-PL", "Standard Polish", TargetAccentRowSource::Kind::tableSet, "pl", "", "pl polish"},
    {"standard", "ro-RO", "Standard Romanian", TargetAccentRowSource::Kind::tableSet, "ro", "",
     "ro romanian"},
    {"standard", "hu-HU", "Standard Hungarian", TargetAccentRowSource::Kind::tableSet, "hu", "",
     "hu hungarian"},
    {"standard", "cs-CZ", "Standard Czech", TargetAccentRowSource::Kind::tableSet, "cs", "", "cs czech"},
    {"standard", "fi-FI", "Standard Finnish", TargetAccentRowSource::Kind::tableSet, "fi", "", "fi finnish"},
    {"standard", "hr-HR", "Standard Croatian", TargetAccentRowSource::Kind::tableSet, "hr", "",
     "hr croatian"},
    {"standard", "sk-SK", "Standard Slovak", TargetAccentRowSource::Kind::tableSet, "sk", "", "sk slovak"},
    {"standard", "sl-SI", "Standard Slovene", TargetAccentRowSource::Kind::tableSet, "sl", "",
     "sl slovene slovenian"},
    {"standard", "et-EE", "Standard Estonian", TargetAccentRowSource::Kind::tableSet, "et", "",
     "et estonian"},
    {"standard", "da-DK", "Standard Danish", TargetAccentRowSource::Kind::tableSet, "da", "", "da danish"},
    {"standard", "el-GR", "Standard Modern Greek", TargetAccentRowSource::Kind::tableSet, "el", "",
     "el greek"},
    {"standard", "lv-LV", "Standard Latvian", TargetAccentRowSource::Kind::tableSet, "lv", "", "lv latvian"},
    {"standard", "nb-NO", "Urban East Norwegian (Bokmål)", TargetAccentRowSource::Kind::tableSet, "nb", "",
     "nb no norwegian"},
    {"standard", "sv-SE", "Central Standard Swedish", TargetAccentRowSource::Kind::tableSet, "sv", "",
     "sv swedish"},
    {"standard", "uk-UA", "Standard Ukrainian", TargetAccentRowSource::Kind::tableSet, "uk", "",
     "uk ukrainian"},
};

// Splits on the plain space character alone, so a symbol made of several code points, such as "tʃ"
// or "ɐ̃ʊ̃", stays in one piece and the written order is kept. For example "de-at austrian
// austrian-german" gives three entries. SkipEmptyParts makes an empty text give an empty list
// rather than a list holding one empty string, and lets doubled blanks pass. Decoding as UTF-8 is
// needed for the IPA symbols and for aliases such as "lietuvių".
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

// Builds a fresh list on each call and decodes the whole table again. targetAccentProfiles calls
// it inside its static initialiser, so that path pays the cost once.
QList<TargetAccentRowSource> targetAccentRowSources() {
    QList<TargetAccentRowSource> rows;
    for (const AccentRowData& data : kAccentRows) {
        // The values must follow the field order of TargetAccentRowSource. Most are strings, so
        // swapping two of them, such as id and languageCode, would still compile and give rows
        // that no lookup finds.
        rows.append({QString::fromUtf8(data.id), QString::fromUtf8(data.languageCode),
                     QString::fromUtf8(data.displayName), data.kind, QString::fromUtf8(data.tableLanguage),
                     words(data.phonemes), words(data.aliases)});
    }
    return rows;
}

}  // namespace tarvello::app
